/*
 * Reads a list of ground textures from keyed text, finds their images in the packs and serves them
 * by index. Load parses the file and hands the map to Read, which sizes the entry list and calls
 * SetTexture for each line; HoldImage ties an entry to its image. GetTexture falls back to an
 * error entry for an index out of range. A file-wide pointer names the current set without owning
 * it, and a set that is destroyed while current withdraws itself.
 */
#include "world/TextureSet.h"

#include "base/Debug.h"
#include "base/MultipleTextData.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"

#include <cstdio>

namespace
{
	const char c_szErrorImage[] = "d:/vesk work/special/error.tga";

	CTextureSet* s_pkCurrentTextureSet = nullptr;

	CTextureSet& DefaultTextureSet()
	{
		static CTextureSet s_kDefault;
		return s_kDefault;
	}

	// pkTexture is a cached copy of what the image instance reports, so the two are set together
	// here whenever the image changes.
	void HoldImage(CTextureSet::STexture& rkTexture, CGraphicImage* pkImage)
	{
		if (!rkTexture.pkImageInstance)
			rkTexture.pkImageInstance = std::make_unique<CGraphicImageInstance>();
		rkTexture.pkImageInstance->SetImage(pkImage);
		rkTexture.pkTexture = rkTexture.pkImageInstance->GetTexturePointer();
	}
}

// These are defaulted here and not in the header, where CGraphicImageInstance is only declared:
// unique_ptr needs the complete type to delete it.
CTextureSet::STexture::STexture()                               = default;
CTextureSet::STexture::~STexture()                              = default;
CTextureSet::STexture::STexture(STexture&&) noexcept            = default;
CTextureSet::STexture& CTextureSet::STexture::operator=(STexture&&) noexcept = default;

CTextureSet::CTextureSet()
{
	__SetPlaceholder(m_kErrorTexture);
}

CTextureSet::~CTextureSet()
{
	Clear();
	// Without this the current pointer would dangle; once it is null, GetCurrentTextureSet selects
	// the default set again.
	if (s_pkCurrentTextureSet == this)
		s_pkCurrentTextureSet = nullptr;
}

void CTextureSet::__SetPlaceholder(STexture& rkTexture)
{
	// Assigning a fresh entry also releases an image instance held before.
	rkTexture = STexture();
	rkTexture.bSplat = true;
}

void CTextureSet::Clear()
{
	// The error entry keeps its emptied instance, which HoldImage can fill again. The list drops
	// to no entries at all, so until the next Read every index yields the error entry.
	if (m_kErrorTexture.pkImageInstance)
		m_kErrorTexture.pkImageInstance->Destroy();
	m_kErrorTexture.pkTexture = nullptr;
	m_vecTextures.clear();
}

bool CTextureSet::Load(const char* c_szFileName, float fTerrainTexCoordBase)
{
	// Read clears as well, but clearing here makes sure a file that cannot be loaded leaves no old
	// textures behind.
	Clear();
	TTokenVectorMap kMap;
	if (!LoadMultipleTextData(c_szFileName, kMap))
	{
		TraceError("TextureSet::Load : cannot load %s", c_szFileName);
		return false;
	}
	return Read(kMap, c_szFileName, fTerrainTexCoordBase);
}

bool CTextureSet::Read(const TTokenVectorMap& kMap, const char* c_szFileName, float fTerrainTexCoordBase)
{
	Clear();
	if (!FindTokens(kMap, "textureset"))
	{
		TraceError("TextureSet::Load : syntax error, TextureSet (filename: %s)", c_szFileName);
		return false;
	}
	const TTokenVector* c_pkCount = FindTokens(kMap, "texturecount");
	int iCount = 0;
	if (!c_pkCount)
	{
		TraceError("TextureSet::Load : syntax error, TextureCount (filename: %s)", c_szFileName);
		return false;
	}
	// An empty or unparsable count becomes 0, which is accepted and yields a set with only the
	// placeholder.
	if (!c_pkCount->empty() && !ParseTokenInt(c_pkCount->front(), &iCount))
		iCount = 0;
	if (iCount > MAX_TEXTURE_COUNT)
	{
		TraceError("TextureSet::Load : TextureCount %d is above %d (filename: %s)", iCount, int(MAX_TEXTURE_COUNT), c_szFileName);
		return false;
	}

	// If the image is not found, the error entry simply keeps a null pkTexture.
	if (CGraphicImage* pkError = CGraphicImage::Find(c_szErrorImage))
		HoldImage(m_kErrorTexture, pkError);
	m_vecTextures.emplace_back();
	__SetPlaceholder(m_vecTextures.back());
	if (iCount <= 0)
	{
		m_strFileName = c_szFileName;
		return true;
	}
	// One more than the count, because entry 0 is the placeholder: a count of 3 gives indices
	// 0..3.
	m_vecTextures.resize(size_t(iCount) + 1);

	for (int i = 1; i <= iCount; ++i)
	{
		char szKey[32];
		// Index 7 looks up "texture007". A missing line is skipped without a log and leaves its
		// entry unset.
		std::snprintf(szKey, sizeof(szKey), "texture%03d", i);
		const TTokenVector* c_pkLine = FindTokens(kMap, szKey);
		if (!c_pkLine)
			continue;
		float afValue[4] = {};
		int   aiValue[3] = {};
		// A line holds the name, four floats at 1..4 and three integers at 5..7; further tokens
		// are ignored, and the first bad number stops the parsing.
		bool  bParsed    = c_pkLine->size() >= 8;
		for (int k = 0; bParsed && k < 4; ++k)
			bParsed = ParseTokenFloat((*c_pkLine)[1 + k], &afValue[k]);
		for (int k = 0; bParsed && k < 3; ++k)
			bParsed = ParseTokenInt((*c_pkLine)[5 + k], &aiValue[k]);
		// A key without tokens has no name to report either.
		const char* c_szName = c_pkLine->empty() ? "" : (*c_pkLine)[0].c_str();
		if (!bParsed || !SetTexture(uint32_t(i), c_szName, afValue[0], afValue[1], afValue[2], afValue[3], aiValue[0] != 0,
		                            uint16_t(aiValue[1]), uint16_t(aiValue[2]), fTerrainTexCoordBase))
			TraceError("CTextureSet::Load : SetTexture failed : Filename: %s", c_szName);
	}
	m_strFileName = c_szFileName;
	return true;
}

bool CTextureSet::SetTexture(uint32_t uIndex, const char* c_szFileName, float fUScale, float fVScale, float fUOffset, float fVOffset,
                             bool bSplat, uint16_t wBegin, uint16_t wEnd, float fTerrainTexCoordBase)
{
	if (uIndex >= m_vecTextures.size())
	{
		TraceError("CTextureSet::SetTexture : Index Error : Index(%u) is Larger than TextureSet Size(%u)", uIndex, GetTextureCount());
		return false;
	}
	// A name the packs do not hold is no image either (the resource manager would make an empty one).
	const bool c_bExists = c_szFileName && CUldaPackManager::IsInstance() && CUldaPackManager::Instance().IsExist(c_szFileName);
	CGraphicImage* pkImage = c_bExists ? CGraphicImage::Find(c_szFileName) : nullptr;
	if (!pkImage)
	{
		TraceError("CTerrainImpl::GenerateTexture : %s is NOT Image File", c_szFileName);
		return false;
	}
	// The entry is touched only after the image is found, so a failed call leaves it as it was.
	STexture& rkTexture   = m_vecTextures[uIndex];
	rkTexture.strFileName = c_szFileName;
	rkTexture.bSplat      = bSplat;
	rkTexture.wBegin      = wBegin;
	rkTexture.wEnd        = wEnd;
	rkTexture.fUScale     = fUScale;
	rkTexture.fVScale     = fVScale;
	rkTexture.fUOffset    = fUOffset;
	rkTexture.fVOffset    = fVOffset;
	HoldImage(rkTexture, pkImage);

	// The result is u = x * base * fUScale + fUOffset and v = -(y * base * fVScale + fVOffset).
	// With base 0.005, scale 4 and offset 0.5, x = 100 gives u = 2.5. The zero z scale drops the
	// height.
	MatrixScaling(&rkTexture.kTransform, fTerrainTexCoordBase * fUScale, -fTerrainTexCoordBase * fVScale, 0.0f);
	rkTexture.kTransform.m[3][0] = fUOffset;
	rkTexture.kTransform.m[3][1] = -fVOffset;
	return true;
}

const CTextureSet::STexture& CTextureSet::GetTexture(uint32_t uIndex) const
{
	// The reference lasts only until the next Clear, Load or Read empties the list.
	return uIndex < m_vecTextures.size() ? m_vecTextures[uIndex] : m_kErrorTexture;
}

CTextureSet* GetCurrentTextureSet()
{
	if (!s_pkCurrentTextureSet)
		s_pkCurrentTextureSet = &DefaultTextureSet();
	return s_pkCurrentTextureSet;
}

void SetCurrentTextureSet(CTextureSet* pkSet)
{
	s_pkCurrentTextureSet = pkSet ? pkSet : &DefaultTextureSet();
}
