#pragma once
// Model materials: up to two texture images matched by name, a specular mode and the draw
// callbacks it selects; and the palette, an ordered list of shared materials in which a change
// for one name copies the material first, so other palettes that share it keep the old one.
#include "base/ReferenceObject.h"

#include <cstdint>
#include <string>
#include <vector>

class CGraphicImage;
struct SK4GView;

// Lower case with '/' separators: the form matching names are kept and compared in.
std::string NormalizeMaterialName(const std::string& c_strName);

// The process-wide folder relative texture names of the model being built are taken from.
void               SetModelTextureFolder(const std::string& c_strFolder);

// The global specular colour (app.testSetSpecularColor keeps it).
void SetSpecularColor(float r, float g, float b);
void GetSpecularColor(float* pr, float* pg, float* pb);

// The specular pair binds the sphere map of the material's number from the graphics core's table
// of sphere-map instances (GetSphereMapInstances, filled by the application at its creation); a
// number without an image leaves stage 1 empty.

struct SMaterialData
{
	CGraphicImage* pImage            = nullptr;
	float          fSpecularPower    = 0.0f;
	int            iSpecularMode     = 0;
	uint8_t        bSphereMapIndex   = 0;
};

class CGrannyMaterial : public CReferenceObject
{
public:
	enum { TEXTURE_SLOT_COUNT = 2 };
	using TRenderCallback = void (*)(CGrannyMaterial*);

	CGrannyMaterial();
	~CGrannyMaterial() override;

	// From a MATL record: matching names normalised, images loaded through the resource manager
	// (a relative name under the model texture folder), type 1 when the second image exists.
	bool CreateFromContainer(const SK4GView& c_rkView, uint32_t dwMatlIndex);
	void CopyFrom(const CGrannyMaterial& c_rkOther);

	int            FindTextureSlot(const char* c_szName) const;	// -1 when no present slot matches
	void           SetImagePointer(int iSlot, CGraphicImage* pkImage);	// holds a reference
	CGraphicImage* GetImagePointer(int iSlot) const;
	void           SetSpecularInfo(int iMode, float fPower, uint8_t bySphereMap);

	int32_t  GetMatlIndex() const     { return m_iMatlIndex; }
	int32_t  GetType() const          { return m_iType; }
	int32_t  GetSpecularMode() const  { return m_iSpecularMode; }
	float    GetSpecularPower() const { return m_fSpecularPower; }
	const std::string& GetMatchName(int iSlot) const { return m_akSlot[iSlot].strMatchName; }

	void Apply()   { m_pfnApply(this); }
	void Restore() { m_pfnRestore(this); }

	static void ApplyPlain(CGrannyMaterial* pkMaterial);
	static void RestorePlain(CGrannyMaterial* pkMaterial);
	static void ApplySpecular(CGrannyMaterial* pkMaterial);
	static void RestoreSpecular(CGrannyMaterial* pkMaterial);

private:
	struct STextureSlot
	{
		bool           bPresent = false;
		std::string    strMatchName;
		CGraphicImage* pkImage  = nullptr;
	};

	int32_t         m_iMatlIndex    = -1;
	STextureSlot    m_akSlot[TEXTURE_SLOT_COUNT];
	int32_t         m_iType         = 0;
	int32_t         m_iSpecularMode = 0;
	float           m_fSpecularPower = 0.0f;
	uint8_t         m_bySphereMap   = 0;
	bool            m_bTwoSided     = false;
	uint32_t        m_dwSavedCull   = 0;
	bool            m_bSpecularActive = false;	// the specular states were set by this apply
	TRenderCallback m_pfnApply      = ApplyPlain;
	TRenderCallback m_pfnRestore    = RestorePlain;
};

// Puts the material's image of that slot on the texture stage, or empties the stage.
void SetTextureStageFromImage(const CGrannyMaterial* c_pkMaterial, int iSlot, uint32_t dwStage);

class CGrannyMaterialPalette
{
public:
	CGrannyMaterialPalette() = default;
	~CGrannyMaterialPalette() { Clear(); }
	CGrannyMaterialPalette(const CGrannyMaterialPalette&)            = delete;
	CGrannyMaterialPalette& operator=(const CGrannyMaterialPalette&) = delete;

	// The palette index of the MATL record; one already registered keeps its index. -1 when the
	// record cannot be read.
	int              RegisterMaterial(const SK4GView& c_rkView, uint32_t dwMatlIndex);
	int              AddMaterial(CGrannyMaterial* pkMaterial);	// takes a reference
	CGrannyMaterial* GetMaterialPointer(size_t uIndex) const;	// null out of range
	size_t           GetMaterialCount() const { return m_vecMaterials.size(); }
	void             Copy(const CGrannyMaterialPalette& c_rkOther);	// shares the other's materials
	void             Clear();

	void SetMaterialImagePointer(const char* c_szName, CGraphicImage* pkImage);
	void SetMaterialData(const char* c_szName, const SMaterialData& c_rkData);
	void SetSpecularInfo(const char* c_szName, int iMode, float fPower);

private:
	void __Replace(size_t uIndex, CGrannyMaterial* pkNew);

	std::vector<CGrannyMaterial*> m_vecMaterials;
};
