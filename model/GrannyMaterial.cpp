/*
 * Loads materials with two texture slots, sets them on the device for a draw and swaps their
 * images per palette. CreateFromContainer normalises the match names, FindTextureSlot finds a slot
 * by them, and the palette puts a changed copy in place when an image is replaced, since palettes
 * can share materials. SetSpecularInfo chooses the apply and restore pair; apply must run before
 * the draw and restore after it, on the same material. Images and materials are held by reference
 * count.
 */
#include "model/GrannyMaterial.h"

#include "base/ResourceManager.h"
#include "graphics/GraphicMath.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/SpecularTransform.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"
#include "model/K4GContainer.h"

#include <array>
#include <cctype>

namespace
{
	// Put before a relative name without a separator, so it has to end with one.
	std::string s_strTextureFolder;
	float       s_afSpecularColor[3] = {1.0f, 1.0f, 1.0f};

	// The states a specular pass changed, put back by RestoreSpecular after the draw.
	CStateSaveGuard& SpecularStates()
	{
		// One guard for all materials, so a specular apply needs its restore before the next
		// specular apply.
		static CStateSaveGuard s_kStates;
		return s_kStates;
	}

	// A name longer than 2 characters whose second is not ':' is relative: it is looked up under
	// the model texture folder while the whole stays below 255 characters.
	CGraphicImage* LoadTexture(const std::string& c_strName)
	{
		if (c_strName.empty() || !CResourceManager::IsInstance())
			return nullptr;
		std::string strName = c_strName;
		// With a folder of 20 characters, a name of 233 makes 254 and is joined; one of 234 makes
		// 255 and is looked up as it stands.
		if (c_strName.size() > 2 && c_strName[1] != ':' && s_strTextureFolder.size() + c_strName.size() + 1 < 255)
			strName = s_strTextureFolder + c_strName;
		CGraphicImage* pkImage = CGraphicImage::Find(strName.c_str());
		if (!pkImage)
			return nullptr;
		// The reference is taken before the emptiness test and dropped again if the image is
		// empty; otherwise it passes to the caller, who must release it.
		pkImage->AddRef();
		if (pkImage->IsEmpty())
		{
			pkImage->Release();
			return nullptr;
		}
		return pkImage;
	}
}

// Both sides of a name comparison go through this, so "Hair\Red.DDS" and "hair/red.dds" match.
std::string NormalizeMaterialName(const std::string& c_strName)
{
	std::string str = c_strName;
	// The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
	for (char& c : str)
		c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
	return str;
}

void               SetModelTextureFolder(const std::string& c_strFolder) { s_strTextureFolder = c_strFolder; }

// Read at each specular apply, so a change shows from the next one on.
void SetSpecularColor(float r, float g, float b)
{
	s_afSpecularColor[0] = r;
	s_afSpecularColor[1] = g;
	s_afSpecularColor[2] = b;
}

void GetSpecularColor(float* pr, float* pg, float* pb)
{
	*pr = s_afSpecularColor[0];
	*pg = s_afSpecularColor[1];
	*pb = s_afSpecularColor[2];
}

CGrannyMaterial::CGrannyMaterial() = default;

CGrannyMaterial::~CGrannyMaterial()
{
	for (STextureSlot& rkSlot : m_akSlot)
		ReleaseReference(rkSlot.pkImage);
}

// A failed read returns before anything is changed. A texture that cannot be loaded is no failure:
// its slot only has a null image.
bool CGrannyMaterial::CreateFromContainer(const SK4GView& c_rkView, uint32_t dwMatlIndex)
{
	SK4GMaterialRecord kRecord;
	if (!ReadK4GMaterial(c_rkView, dwMatlIndex, &kRecord))
		return false;
	m_iMatlIndex = int32_t(dwMatlIndex);
	const std::string* c_apstrFile[2]  = {&kRecord.strTexture1, &kRecord.strTexture2};
	const std::string* c_apstrMatch[2] = {&kRecord.strMatch1, &kRecord.strMatch2};
	for (int i = 0; i < TEXTURE_SLOT_COUNT; ++i)
	{
		STextureSlot& rkSlot = m_akSlot[i];
		rkSlot.strMatchName = NormalizeMaterialName(*c_apstrMatch[i]);
		// Does not depend on the image, so a slot whose texture did not load can still be found by
		// name and given another.
		rkSlot.bPresent     = !c_apstrFile[i]->empty() || !rkSlot.strMatchName.empty();
		ReleaseReference(rkSlot.pkImage);
		rkSlot.pkImage = LoadTexture(*c_apstrFile[i]);
	}
	// The second texture must really have loaded for type 1; its name alone is not enough.
	m_iType     = m_akSlot[1].pkImage ? 1 : 0;
	m_bTwoSided = (kRecord.dwFlags & 1) != 0;
	return true;
}

// The images gain a reference each and the match names come along, so a copy with a replaced image
// still answers to the original name. The saved cull mode and the specular flag belong to a draw
// in progress and are not copied.
void CGrannyMaterial::CopyFrom(const CGrannyMaterial& c_rkOther)
{
	m_iMatlIndex = c_rkOther.m_iMatlIndex;
	for (int i = 0; i < TEXTURE_SLOT_COUNT; ++i)
	{
		m_akSlot[i].bPresent     = c_rkOther.m_akSlot[i].bPresent;
		m_akSlot[i].strMatchName = c_rkOther.m_akSlot[i].strMatchName;
		SetImagePointer(i, c_rkOther.m_akSlot[i].pkImage);
	}
	m_iType     = c_rkOther.m_iType;
	m_bTwoSided = c_rkOther.m_bTwoSided;
	SetSpecularInfo(c_rkOther.m_iSpecularMode, c_rkOther.m_fSpecularPower, c_rkOther.m_bySphereMap);
}

// Returns the first match, or -1. Slots not present are passed over, so an empty name cannot match
// an unused slot.
int CGrannyMaterial::FindTextureSlot(const char* c_szName) const
{
	if (!c_szName)
		return -1;
	const std::string c_strName = NormalizeMaterialName(c_szName);
	for (int i = 0; i < TEXTURE_SLOT_COUNT; ++i)
		if (m_akSlot[i].bPresent && m_akSlot[i].strMatchName == c_strName)
			return i;
	return -1;
}

void CGrannyMaterial::SetImagePointer(int iSlot, CGraphicImage* pkImage)
{
	if (iSlot < 0 || iSlot >= TEXTURE_SLOT_COUNT)
		return;
	// Added before the old one is released: setting the same image again could otherwise free it
	// in between. Null just empties the slot.
	if (pkImage)
		pkImage->AddRef();
	ReleaseReference(m_akSlot[iSlot].pkImage);
	m_akSlot[iSlot].pkImage = pkImage;
}

CGraphicImage* CGrannyMaterial::GetImagePointer(int iSlot) const
{
	return iSlot >= 0 && iSlot < TEXTURE_SLOT_COUNT ? m_akSlot[iSlot].pkImage : nullptr;
}

void CGrannyMaterial::SetSpecularInfo(int iMode, float fPower, uint8_t bySphereMap)
{
	m_iSpecularMode  = iMode;
	m_fSpecularPower = fPower;
	m_bySphereMap    = bySphereMap;
	// Any mode but 0 is specular. The two pointers must change together, or a restore would undo
	// states that its apply never set.
	m_pfnApply   = iMode == 0 ? ApplyPlain : ApplySpecular;
	m_pfnRestore = iMode == 0 ? RestorePlain : RestoreSpecular;
}

// A null material, image or texture clears the stage, so the draw does not pick up the previous
// texture.
void SetTextureStageFromImage(const CGrannyMaterial* c_pkMaterial, int iSlot, uint32_t dwStage)
{
	CGraphicImage* pkImage = c_pkMaterial ? c_pkMaterial->GetImagePointer(iSlot) : nullptr;
	CGraphicImageTexture* pkTexture = pkImage ? pkImage->GetTexturePointer() : nullptr;
	STATEMANAGER.SetTexture(dwStage, pkTexture ? pkTexture->GetBridgeTexture() : nullptr);
}

void CGrannyMaterial::ApplyPlain(CGrannyMaterial* pk)
{
	SetTextureStageFromImage(pk, 0, 0);
	if (pk->m_bTwoSided)
	{
		// Kept in the material, so a second apply before the restore would save D3DCULL_NONE and
		// lose the real mode.
		pk->m_dwSavedCull = STATEMANAGER.GetRenderState(D3DRS_CULLMODE);
		STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	}
}

void CGrannyMaterial::RestorePlain(CGrannyMaterial* pk)
{
	if (pk->m_bTwoSided)
		STATEMANAGER.SetRenderState(D3DRS_CULLMODE, pk->m_dwSavedCull);
}

// Stage 0 modulates the texture by the diffuse colour and its alpha by the strength (the texture
// factor's alpha); stage 1 adds the sphere map, looked up by the camera-space reflection vector
// moved by the frame's specular offsets (wrapped), weighted by that alpha. While alpha blending
// is on the pair draws as the plain one.
void CGrannyMaterial::ApplySpecular(CGrannyMaterial* pk)
{
	ApplyPlain(pk);
	// Remembered for RestoreSpecular, which must undo what was set here even if alpha blending has
	// changed since.
	pk->m_bSpecularActive = STATEMANAGER.GetRenderState(D3DRS_ALPHABLENDENABLE) == 0;
	if (!pk->m_bSpecularActive)
		return;
	// An index outside the sphere maps gives no texture instead of reading past the array.
	CGraphicTexture* pkSphere = pk->m_bySphereMap < SPHERE_MAP_INSTANCE_COUNT ? GetSphereMapInstances()[pk->m_bySphereMap].GetTexturePointer() : nullptr;
	STATEMANAGER.SetTexture(1, pkSphere ? pkSphere->GetBridgeTexture() : nullptr);
	STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, PackColorARGBClamped(s_afSpecularColor[0], s_afSpecularColor[1], s_afSpecularColor[2], pk->m_fSpecularPower));
	CStateSaveGuard& rkStates = SpecularStates();
	rkStates.SaveTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
	rkStates.SaveTextureStageStates(0, {{D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {D3DTSS_COLOROP, D3DTOP_MODULATE},
	                                    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_TFACTOR}, {D3DTSS_ALPHAOP, D3DTOP_MODULATE}});
	// These stage 1 settings bypass the guard: the restore switches the stage off instead of
	// putting them back.
	STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
	// Gives argument 1 plus its alpha times argument 2: colour 0.5 with alpha 0.4 and sphere map
	// 0.5 makes 0.7. Swapping the arguments would weight by the sphere map's alpha.
	STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATEALPHA_ADDCOLOR);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
	STATEMANAGER.SetTransform(D3DTS_TEXTURE1, &GetSphereMapMatrix());
	// Without this flag the stage ignores the matrix set above.
	rkStates.SaveTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
	rkStates.SaveSamplerStates(1, {{D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP}});
}

// Puts the saved states back and switches stage 1 off; the sphere map leaves stage 1 so that no
// draw after keeps naming its texture.
void CGrannyMaterial::RestoreSpecular(CGrannyMaterial* pk)
{
	if (pk->m_bSpecularActive)
	{
		SpecularStates().Restore();
		STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
		STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
		STATEMANAGER.SetTexture(1, nullptr);
		pk->m_bSpecularActive = false;
	}
	// Runs in either case, because ApplyPlain ran before the alpha-blend test.
	RestorePlain(pk);
}

// ---------------------------------------------------------------------------------------------

int CGrannyMaterialPalette::RegisterMaterial(const SK4GView& c_rkView, uint32_t dwMatlIndex)
{
	// Only the index is compared, not the container, so one palette should be filled from one
	// view. Registering an index again returns its first position.
	for (size_t i = 0; i < m_vecMaterials.size(); ++i)
		if (m_vecMaterials[i]->GetMatlIndex() == int32_t(dwMatlIndex))
			return int(i);
	CGrannyMaterial* pkMaterial = new CGrannyMaterial;
	// Held before loading, so that the Release on failure gives the object up.
	pkMaterial->AddRef();
	if (!pkMaterial->CreateFromContainer(c_rkView, dwMatlIndex))
	{
		pkMaterial->Release();
		return -1;
	}
	m_vecMaterials.push_back(pkMaterial);
	return int(m_vecMaterials.size() - 1);
}

// Takes its own reference and does not look for duplicates; the pointer must not be null.
int CGrannyMaterialPalette::AddMaterial(CGrannyMaterial* pkMaterial)
{
	pkMaterial->AddRef();
	m_vecMaterials.push_back(pkMaterial);
	return int(m_vecMaterials.size() - 1);
}

CGrannyMaterial* CGrannyMaterialPalette::GetMaterialPointer(size_t uIndex) const
{
	return uIndex < m_vecMaterials.size() ? m_vecMaterials[uIndex] : nullptr;
}

// Shares the material objects rather than cloning them. Copying onto itself has to stop early,
// since Clear would empty the source.
void CGrannyMaterialPalette::Copy(const CGrannyMaterialPalette& c_rkOther)
{
	if (&c_rkOther == this)
		return;
	Clear();
	for (CGrannyMaterial* pk : c_rkOther.m_vecMaterials)
		AddMaterial(pk);
}

void CGrannyMaterialPalette::Clear()
{
	for (CGrannyMaterial*& rpk : m_vecMaterials)
		ReleaseReference(rpk);
	m_vecMaterials.clear();
}

// The position stays, so indices returned by RegisterMaterial remain good. The caller must pass an
// index in range.
void CGrannyMaterialPalette::__Replace(size_t uIndex, CGrannyMaterial* pkNew)
{
	pkNew->AddRef();
	ReleaseReference(m_vecMaterials[uIndex]);
	m_vecMaterials[uIndex] = pkNew;
}

// Works on a copy, so palettes sharing the material keep their image. Only the first material with
// a matching slot changes; an unknown name does nothing.
void CGrannyMaterialPalette::SetMaterialImagePointer(const char* c_szName, CGraphicImage* pkImage)
{
	for (size_t i = 0; i < m_vecMaterials.size(); ++i)
	{
		const int iSlot = m_vecMaterials[i]->FindTextureSlot(c_szName);
		if (iSlot < 0)
			continue;
		CGrannyMaterial* pkCopy = new CGrannyMaterial;
		pkCopy->CopyFrom(*m_vecMaterials[i]);
		pkCopy->SetImagePointer(iSlot, pkImage);
		__Replace(i, pkCopy);
		return;
	}
}

void CGrannyMaterialPalette::SetMaterialData(const char* c_szName, const SMaterialData& c_rkData)
{
	// Without a name each material gets the specular values and pImage is ignored.
	if (!c_szName || !*c_szName)
	{
		for (CGrannyMaterial* pk : m_vecMaterials)
			pk->SetSpecularInfo(c_rkData.iSpecularMode, c_rkData.fSpecularPower, c_rkData.bSphereMapIndex);
		return;
	}
	for (size_t i = 0; i < m_vecMaterials.size(); ++i)
	{
		const int iSlot = m_vecMaterials[i]->FindTextureSlot(c_szName);
		if (iSlot < 0)
			continue;
		CGrannyMaterial* pkCopy = new CGrannyMaterial;
		pkCopy->CopyFrom(*m_vecMaterials[i]);
		// A null pImage empties the slot here; it does not mean keep the old image.
		pkCopy->SetImagePointer(iSlot, c_rkData.pImage);
		pkCopy->SetSpecularInfo(c_rkData.iSpecularMode, c_rkData.fSpecularPower, c_rkData.bSphereMapIndex);
		__Replace(i, pkCopy);
		return;
	}
}

// A name limits the change to the first material that has it; null or empty reaches all of them.
// The sphere map goes back to index 0 either way.
void CGrannyMaterialPalette::SetSpecularInfo(const char* c_szName, int iMode, float fPower)
{
	for (CGrannyMaterial* pk : m_vecMaterials)
	{
		if (c_szName && *c_szName)
		{
			if (pk->FindTextureSlot(c_szName) < 0)
				continue;
			pk->SetSpecularInfo(iMode, fPower, 0);
			return;
		}
		pk->SetSpecularInfo(iMode, fPower, 0);
	}
}
