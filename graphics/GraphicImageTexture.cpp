/*
 * Turns image bytes, a prepared load job, another texture or a bare size into a bridge texture
 * with its width, height and empty flag. File bytes pass through CreateFromMemory, which reads the
 * layout once and picks the KTX, DDS or decoder path; the first two meet in __CreateFromBlocks.
 * The paths that load an image make the new bridge texture before releasing the old one, so a
 * failure keeps the previous picture. The file name steers reloading and the choice of levels to
 * drop, so it must be set before the load.
 */
#include "graphics/GraphicImageTexture.h"

#include "base/Debug.h"
#include "base/UldaPackManager.h"
#include "graphics/AsyncTextureLoader.h"
#include "base/ImageFile.h"
#include "graphics/StateManager.h"
#include "render_bridge/BgfxCompressedTexture.h"
#include "render_bridge/BgfxTexture.h"

#include <algorithm>
#include <cctype>

CGraphicImageTexture::CGraphicImageTexture() { CGraphicImageTexture::Initialize(); }

CGraphicImageTexture::~CGraphicImageTexture() { CGraphicImageTexture::Destroy(); }

// Initialize also clears the file name and format, so after Destroy the object can no longer
// reload its file. DestroyDeviceObjects is the call for releasing just the device side.
void CGraphicImageTexture::Destroy()
{
	CGraphicTexture::Destroy();
	Initialize();
}

void CGraphicImageTexture::Initialize()
{
	CGraphicTexture::Initialize();
	m_strFileName.clear();
	m_dwFormat = 0;
}

bool CGraphicImageTexture::CreateFromMemory(uint32_t uSize, const void* c_pvData)
{
	if (!c_pvData || uSize == 0)
		return false;
	// One read of the container; the block-compressed levels go up as stored, the rest through
	// the bridge's decoding.
	SImageLayout       kLayout;
	// A bad result does not end the load here: the layout still tells which container it was, and
	// that container's method writes the error line. When neither branch takes the data, the
	// result is ignored and the decoder decides.
	const EImageLayoutResult c_eResult = ReadImageLayout(c_pvData, uSize, &kLayout);
	if (kLayout.eFormat == IMAGE_FILE_KTX)
		return CreateKTXTexture(kLayout, c_eResult, c_pvData);
	if (kLayout.dwFourCC != 0)
		return CreateDDSTexture(kLayout, c_eResult, c_pvData);
	uint32_t uWidth = 0, uHeight = 0;
	SBgfxTexture* pk = Bgfx::CreateTextureFromFile(c_pvData, uSize, COLOR_KEY, &uWidth, &uHeight, m_strFileName.c_str());
	if (!pk)
		return false;
	DestroyDeviceObjects();
	m_pkTexture = pk;
	m_iWidth    = int32_t(uWidth);
	m_iHeight   = int32_t(uHeight);
	m_bEmpty    = false;
	return true;
}

bool CGraphicImageTexture::CreateKTXTexture(const SImageLayout& c_rkLayout, EImageLayoutResult eResult, const void* c_pvData)
{
	switch (eResult)
	{
		case IMAGE_LAYOUT_OK: break;
		case IMAGE_LAYOUT_BAD_FORMAT:
			TraceError("CreateKTXTexture: desteklenmeyen bicim 0x%x (%s)", c_rkLayout.dwInternalFormat, m_strFileName.c_str());
			return false;
		case IMAGE_LAYOUT_BAD_LEVEL:
			TraceError("CreateKTXTexture: seviye %u bozuk (%s)", c_rkLayout.uBadLevel, m_strFileName.c_str());
			return false;
		default:
			TraceError("CreateKTXTexture: gecersiz baslik (%s)", m_strFileName.c_str());
			return false;
	}
	return __CreateFromBlocks(c_rkLayout, c_pvData);
}

bool CGraphicImageTexture::CreateDDSTexture(const SImageLayout& c_rkLayout, EImageLayoutResult eResult, const void* c_pvData)
{
	if (eResult == IMAGE_LAYOUT_DATA_OUTSIDE)
	{
		TraceError("CreateDDSTexture: DDS verisi dosya disinda (%s)", m_strFileName.c_str());
		return false;
	}
	if (eResult != IMAGE_LAYOUT_OK)
	{
		TraceError("CreateDDSTexture: gecersiz boyut %ux%u (%s)", c_rkLayout.uWidth, c_rkLayout.uHeight, m_strFileName.c_str());
		return false;
	}
	return __CreateFromBlocks(c_rkLayout, c_pvData);
}

// The width and height stay those of the file even when top levels are dropped: a 1024 x 1024
// image that loses one level still reports 1024. Rectangles in file texels divided by this size
// therefore keep giving the same texture coordinates at every quality setting.
bool CGraphicImageTexture::__CreateFromBlocks(const SImageLayout& c_rkLayout, const void* c_pvData)
{
	SBgfxTexture* pk = Bgfx::CreateTextureFromMips(c_rkLayout.dwFourCC, c_rkLayout.uWidth, c_rkLayout.uHeight, c_rkLayout.uLevels,
		static_cast<const uint8_t*>(c_pvData) + c_rkLayout.uDataOffset, c_rkLayout.uDataSize,
		GetTopLevelsToSkip(m_strFileName.c_str(), c_rkLayout.uLevels, c_rkLayout.uWidth, c_rkLayout.uHeight), m_strFileName.c_str(), c_rkLayout.uLevelPrefix);
	if (!pk)
		return false;
	DestroyDeviceObjects();
	m_pkTexture = pk;
	m_iWidth    = int32_t(c_rkLayout.uWidth);
	m_iHeight   = int32_t(c_rkLayout.uHeight);
	m_bEmpty    = false;
	return true;
}

bool CGraphicImageTexture::CreateLockable(uint32_t uWidth, uint32_t uHeight, uint32_t dwFormat, uint32_t uLevels)
{
	// Destroy must come before the assignments, since it resets the format and would wipe the new
	// one.
	Destroy();
	m_iWidth   = int32_t(uWidth);
	m_iHeight  = int32_t(uHeight);
	m_dwFormat = dwFormat;
	if (uWidth == 0 || uHeight == 0)
		return false;
	m_pkTexture = Bgfx::CreateLockableTexture(uWidth, uHeight, uLevels, dwFormat);
	m_bEmpty    = m_pkTexture == nullptr;
	return !m_bEmpty;
}

bool CGraphicImageTexture::Create(uint32_t uWidth, uint32_t uHeight, uint32_t dwFormat)
{
	// Destroy empties the file name, which sends __LoadFile to its lockable branch; that branch
	// also refuses a zero size.
	Destroy();
	m_iWidth   = int32_t(uWidth);
	m_iHeight  = int32_t(uHeight);
	m_dwFormat = dwFormat;
	return __LoadFile();
}

bool CGraphicImageTexture::Lock(int32_t* piPitch, void** ppvBits, uint32_t uLevel, const SBgfxRect* c_pkRect)
{
	if (!m_pkTexture || !piPitch || !ppvBits)
		return false;
	return m_pkTexture->LockRect(uLevel, piPitch, ppvBits, c_pkRect) == 0;
}

void CGraphicImageTexture::Unlock(uint32_t uLevel)
{
	if (m_pkTexture)
		m_pkTexture->UnlockRect(uLevel);
}

void CGraphicImageTexture::CreateFromTexturePointer(const CGraphicTexture* c_pkSource)
{
	DestroyDeviceObjects();
	if (!c_pkSource)
		return;
	m_iWidth    = c_pkSource->GetImageDescWidth();
	m_iHeight   = c_pkSource->GetImageDescHeight();
	m_pkTexture = c_pkSource->GetBridgeTexture();
	// Both textures now hold the bridge object, and this reference lets either release it without
	// taking it from the other.
	if (m_pkTexture)
		m_pkTexture->AddRef();
	m_bEmpty = false;
}

bool CGraphicImageTexture::CreateFromLoadJob(SPreparedImage* pkPrepared)
{
	if (!pkPrepared)
		return false;
	SBgfxTexture* pk = Bgfx::CreateTextureFromCompressedData(&pkPrepared->kData, m_strFileName.c_str());
	if (!pk)
		return false;
	DestroyDeviceObjects();
	m_pkTexture = pk;
	m_iWidth    = int32_t(pkPrepared->uImageWidth);
	m_iHeight   = int32_t(pkPrepared->uImageHeight);
	m_bEmpty    = false;
	return true;
}

bool CGraphicImageTexture::__LoadFile()
{
	if (!m_strFileName.empty())
	{
		// The mapping lives in this block until CreateFromMemory has returned, because the bytes
		// are read through it.
		CMappedFile kFile;
		const void* c_pvData = nullptr;
		if (!CUldaPackManager::Instance().Get(kFile, m_strFileName.c_str(), &c_pvData))
			return false;
		return CreateFromMemory(uint32_t(kFile.Size()), c_pvData);
	}
	if (m_iWidth <= 0 || m_iHeight <= 0)
		return false;
	// The size and format are used again just below, so this relies on the release leaving them in
	// place.
	DestroyDeviceObjects();
	m_pkTexture = Bgfx::CreateLockableTexture(uint32_t(m_iWidth), uint32_t(m_iHeight), 1, m_dwFormat);
	m_bEmpty    = m_pkTexture == nullptr;
	return !m_bEmpty;
}

void SetFileNameString(CGraphicImageTexture* pkTexture, const char* c_szName)
{
	if (pkTexture)
		pkTexture->SetFileName(c_szName ? c_szName : "");
}

void SetTextureStage(const CGraphicTexture* c_pkTexture, uint32_t dwStage)
{
	if (c_pkTexture)
		c_pkTexture->SetTextureStage(dwStage);
	else
		STATEMANAGER.SetTexture(dwStage, nullptr);
}

bool GetGraphicsOptionFlag() { return CGraphicBase::ms_bLowTextureMemory; }

namespace
{
	// The search for the terminator stops after 255 characters, so a longer name is cut there. The
	// cast to uint8_t is needed because tolower is undefined for negative values. "D:\Vesk
	// Work\A.DDS" becomes "d:/vesk work/a.dds". The name must not be null.
	std::string NormalizedTextureName(const char* c_szFileName)
	{
		std::string strName(c_szFileName, std::find(c_szFileName, c_szFileName + 255, '\0'));
		for (char& c : strName)
			c = c == '\\' ? '/' : char(std::tolower(uint8_t(c)));
		return strName;
	}
}

uint32_t IsSpecialTexturePath(const char* c_szFileName, uint32_t uLevels)
{
	if (!GetGraphicsOptionFlag() || uLevels <= 1 || !c_szFileName)
		return 0;
	const std::string strName = NormalizedTextureName(c_szFileName);
	return strName.rfind("d:/vesk work/", 0) == 0 && strName.find("/ui/") == std::string::npos ? 1 : 0;
}

uint32_t GetTopLevelsToSkip(const char* c_szFileName, uint32_t uLevels, uint32_t uWidth, uint32_t uHeight)
{
	const uint32_t c_uSpecial = IsSpecialTexturePath(c_szFileName, uLevels);
	const uint32_t c_uQuality = uint32_t(std::clamp(CGraphicBase::ms_iTextureQuality, 0, 2));
	if (c_uQuality == 0 || uLevels <= 1 || !c_szFileName || NormalizedTextureName(c_szFileName).find("/ui/") != std::string::npos)
		return c_uSpecial;
	// The interface is drawn pixel for pixel; a small texture has little to give.
	uint32_t uSkip = 0;
	// Each pass asks whether the shorter side would still be 256 after one more level goes. At
	// quality 2, 2048 x 1024 passes with 512 and 256 and drops two levels; 512 x 512 passes with
	// 256, fails with 128 and drops one. The test against uLevels keeps at least one level in the
	// chain.
	while (uSkip < c_uQuality && uSkip + 1 < uLevels && (std::min(uWidth, uHeight) >> (uSkip + 1)) >= 256)
		++uSkip;
	// The larger of the two counts, not their sum: 1 and 2 give 2.
	return std::max(uSkip, c_uSpecial);
}
