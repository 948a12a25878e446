#pragma once
// A pooled screen-space quad of one image resource: position, colour and scale. It holds one
// reference on its image. While the board pass batches images, its quad joins the batch.
#include "base/Pool.h"

#include <cstdint>

class CGraphicImage;
class CGraphicImageTexture;
class CGraphicTexture;
struct SPDTVertex;

class CGraphicImageInstance
{
public:
	CGraphicImageInstance();
	virtual ~CGraphicImageInstance();

	CGraphicImageInstance(const CGraphicImageInstance&)            = delete;
	CGraphicImageInstance& operator=(const CGraphicImageInstance&) = delete;

	static uint32_t Type();	// CRC-32 of "CGraphicImageInstance"

	// The pool: the most recently freed object, else a new one; Delete resets and frees.
	static CGraphicImageInstance* New();
	static void                   Delete(CGraphicImageInstance* pkInstance);
	static void                   ReservePool(uint32_t uCount);
	static void                   DestroyPool();		// deletes every pooled object
	static CDynamicPool<CGraphicImageInstance>& GetPool();

	// Null unless the name is an image resource (NewFromPackFile also needs the file to exist;
	// NewFromPackFile2's object is the caller's, outside the pool).
	static CGraphicImageInstance* NewFromFile(const char* c_szFileName);
	static CGraphicImageInstance* NewFromPackFile(const char* c_szFileName);
	static CGraphicImageInstance* NewFromPackFile2(const char* c_szFileName);

	void Initialize();		// colour white, position 0, scale 1; the image stays
	void Destroy();			// the image reference dropped, then Initialize

	void SetImage(CGraphicImage* pkImage);
	void SetPosition(float x, float y)                  { m_fX = x; m_fY = y; }
	void SetDiffuseColor(float r, float g, float b, float a);
	void SetScale(float x, float y)                     { m_fScaleX = x; m_fScaleY = y; }

	void Render();			// nothing while empty
	// The fraction fPercent / 100 of the image as a sector from the top centre, growing toward
	// the left; nothing for 0, NaN or a value outside 0..100. A fan of at most ten vertices.
	void RenderRadial(float fPercent);
	bool IsEmpty() const    { return __IsImageEmpty(); }
	bool IsType(uint32_t dwType) const { return OnIsType(dwType); }

	int32_t               GetWidth() const;		// 0 while empty; unscaled
	int32_t               GetHeight() const;
	CGraphicTexture*      GetTexturePointer() const;	// null without an image
	CGraphicImageTexture& GetImageTexture() const;		// callers guarantee an image
	CGraphicImage*        GetGraphicImagePointer() const { return m_pkImage; }
	float GetPositionX() const { return m_fX; }
	float GetPositionY() const { return m_fY; }
	float GetScaleX() const    { return m_fScaleX; }
	float GetScaleY() const    { return m_fScaleY; }

protected:
	virtual void OnRender();
	virtual void OnSetImage() {}
	virtual bool OnIsType(uint32_t dwType) const;

	bool     __IsImageEmpty() const;
	uint32_t __GetPackedColor() const;

	float          m_fR = 1.0f, m_fG = 1.0f, m_fB = 1.0f, m_fA = 1.0f;
	float          m_fX = 0.0f, m_fY = 0.0f;
	float          m_fScaleX = 1.0f, m_fScaleY = 1.0f;
	CGraphicImage* m_pkImage = nullptr;
};

// Each channel 255 at 1 or more, 0 at 0 or less (NaN too), else channel x 255 + 0.5 truncated.
uint32_t PackColorARGBClamped(float r, float g, float b, float a);
// The quad: into the board batch while it is active, else drawn at once.
void RenderImageQuad(const CGraphicTexture* c_pkTexture, const SPDTVertex* c_pkCorners, bool bMayBatch);

// The radial sector's fan: centre, top centre, then the reached corners and edge middles and the
// partial edge point; 0 when nothing is shown. The texture rectangle is in texture coordinates.
enum { RADIAL_FAN_MAX_VERTICES = 10 };
struct SRadialFanInput
{
	float    fPercent;
	float    fX, fY, fHalfWidth, fHalfHeight;
	float    fLeftU, fTopV, fRightU, fBottomV;
	uint32_t dwColor;
};
uint32_t BuildRadialFan(const SRadialFanInput& c_rkInput, SPDTVertex* pkOut);	// room for RADIAL_FAN_MAX_VERTICES

// The ten sphere-map instances the specular material binds (entries 0 and 1 are loaded).
enum { SPHERE_MAP_INSTANCE_COUNT = 10 };
CGraphicImageInstance* GetSphereMapInstances();
