#pragma once
// A texture made from the bytes of an image file (KTX 1.1 with ETC2 or ASTC 4x4 blocks, DDS with
// DXT1, DXT3 or DXT5 blocks, every other format through the bridge's decoder) or created empty
// and lockable for the CPU (font pages, text-bar blocks).
#include "graphics/GraphicTexture.h"

#include <cstdint>
#include <string>

struct SImageLayout;
enum EImageLayoutResult : uint8_t;
struct SBgfxRect;
struct SPreparedImage;

class CGraphicImageTexture : public CGraphicTexture
{
public:
	enum { D3DFMT_A8R8G8B8 = 21, COLOR_KEY = 0xFFFF00FF };

	CGraphicImageTexture();
	~CGraphicImageTexture() override;

	void Destroy() override;
	void Initialize() override;

	// A whole file in memory: KTX first, then a DXT1/3/5 DDS header, then the bridge's decoder
	// (magenta key pixels become transparent black). False, and nothing changed, on failure.
	bool CreateFromMemory(uint32_t uSize, const void* c_pvData);
	bool CreateKTXTexture(const SImageLayout& c_rkLayout, EImageLayoutResult eResult, const void* c_pvData);
	bool CreateDDSTexture(const SImageLayout& c_rkLayout, EImageLayoutResult eResult, const void* c_pvData);
	bool __CreateFromBlocks(const SImageLayout& c_rkLayout, const void* c_pvData);	// the stored levels as they are

	bool CreateLockable(uint32_t uWidth, uint32_t uHeight, uint32_t dwFormat, uint32_t uLevels);	// uLevels 0: the full chain
	bool Create(uint32_t uWidth, uint32_t uHeight, uint32_t dwFormat);	// one lockable level
	// The rectangle (none: the whole level) of a level's CPU copy; false when the bridge refuses.
	bool Lock(int32_t* piPitch, void** ppvBits, uint32_t uLevel = 0, const SBgfxRect* c_pkRect = nullptr);
	void Unlock(uint32_t uLevel = 0);

	// Shares another texture's bridge object (one more reference) and its size.
	void CreateFromTexturePointer(const CGraphicTexture* c_pkSource);
	// The block prepared on a worker becomes the texture (the bridge takes it over).
	bool CreateFromLoadJob(SPreparedImage* pkPrepared);

	bool __LoadFile();	// re-creates the device texture from the file name, or lockable without one

	void               SetFileName(const std::string& c_rstrName) { m_strFileName = c_rstrName; }
	const std::string& GetFileNameString() const                 { return m_strFileName; }
	uint32_t           GetFormat() const                         { return m_dwFormat; }

private:
	uint32_t    m_dwFormat = 0;
	std::string m_strFileName;
};

void SetFileNameString(CGraphicImageTexture* pkTexture, const char* c_szName);
void SetTextureStage(const CGraphicTexture* c_pkTexture, uint32_t dwStage);	// none clears the stage

// The device's low-texture-memory flag (the settings' TEX_HALF_ACTIVE).
bool GetGraphicsOptionFlag();
// Leading levels a texture drops: 1 for a multi-level world texture under "d:/vesk work/" (and
// outside a "/ui/" folder) on a low-texture-memory device, else 0.
uint32_t IsSpecialTexturePath(const char* c_szFileName, uint32_t uLevels);
// The top levels a loaded block-compressed chain drops: those of IsSpecialTexturePath, or more by
// the global texture quality (0 every level; 1 and 2 drop up to that many levels of a texture
// outside the interface while its shorter side stays at least 256).
uint32_t GetTopLevelsToSkip(const char* c_szFileName, uint32_t uLevels, uint32_t uWidth, uint32_t uHeight);
