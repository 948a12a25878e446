#pragma once
// The bridge's texture object: a layer texture (or a render target's frame buffer), its format
// row, levels, and for lockable textures a CPU copy of each level with lock and dirty rectangles.
#include <cstdint>
#include <string>
#include <vector>

struct SBgfxTextureFormat
{
	uint32_t dwD3DFormat;	// Direct3D 9 number or four-character code
	int      iBgfxFormat;	// bgfx::TextureFormat::Enum
	int      iFixup;		// 0 none, 1 alpha byte 255, 2 bit 15 set, 3 top four bits set
	uint32_t uBlockBytes;	// 0 for uncompressed
	uint32_t uPixelBytes;	// 0 for compressed
};

struct SBgfxRect
{
	int32_t iLeft = 0, iTop = 0, iRight = 0, iBottom = 0;
	bool IsEmpty() const { return iRight <= iLeft || iBottom <= iTop; }
};

struct SBgfxTexture
{
	uint32_t AddRef() { return ++m_uRefCount; }
	uint32_t Release();												// destroys at zero

	// 0 or the invalid-call code. No rectangle: the whole level.
	int32_t  LockRect(uint32_t uLevel, int32_t* piPitch, void** ppvBits, const SBgfxRect* c_pkRect);
	int32_t  UnlockRect(uint32_t uLevel);
	void     ReleaseMirrors();									// no more locks will come
	bool     HasHandle() const { return m_wHandle != 0xFFFF; }

	uint32_t m_uRefCount   = 1;
	uint16_t m_wHandle     = 0xFFFF;
	uint16_t m_wFrameBuffer = 0xFFFF;
	bool     m_bOpaqueTarget = false;
	const SBgfxTextureFormat* m_c_pkFormat = nullptr;
	uint32_t m_uWidth      = 0;
	uint32_t m_uHeight     = 0;
	uint32_t m_uStoredLevels = 1;
	uint32_t m_uTotalLevels  = 1;
	uint32_t m_uGpuBytes   = 0;
	uint32_t m_uMirrorBytes = 0;
	std::vector<std::vector<uint8_t>> m_vecMirrors;
	std::vector<SBgfxRect> m_vecLockRects;
	std::vector<SBgfxRect> m_vecDirtyRects;
	bool     m_bQueued      = false;
	bool     m_bRegenerateMips = false;
	bool     m_bReleaseMirrorsAfterUpload = false;
	std::string m_strName;
	uint64_t m_qwLastRingSeq = 0;

	SBgfxTexture() = default;
private:
	~SBgfxTexture();
};

namespace Bgfx
{
	const SBgfxTextureFormat* FindTextureFormat(uint32_t dwD3DFormat);	// null when unsupported

	// Image files in memory through the image entry (base/ImageFile.h): "DDS " or PNG, BMP, JPEG,
	// TGA. Pixels equal to the colour key (ARGB) become transparent black. Width and height are
	// written on success only.
	SBgfxTexture* CreateTextureFromFile(const void* c_pvData, uint32_t uSize, uint32_t dwColorKey, uint32_t* puWidth, uint32_t* puHeight,
	                                    const char* c_szName);
	SBgfxTexture* CreateLockableTexture(uint32_t uWidth, uint32_t uHeight, uint32_t uLevels, uint32_t dwD3DFormat);

	struct STextureCounters { uint32_t uTextures, uGpuBytes, uMirrorBytes, uRenderTargets, uErrors, uQueueTail, uUpdates; };
	const STextureCounters& GetTextureCounters();
	STextureCounters& MutableTextureCounters();
}
