#pragma once
// The bridge's texture object as the graphics core sees it: opaque, reached only through these
// functions. A layer texture (or a render target's frame buffer) with its format, levels and, for
// lockable textures, a CPU copy of each level locked and written here and uploaded at frame end.
#include <cstdint>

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
	uint32_t AddRef();
	uint32_t Release();												// destroys at zero, after the worker has passed its last draw

	// 0 or the invalid-call code. No rectangle: the whole level (the worker never reads the mirrors).
	int32_t  LockRect(uint32_t uLevel, int32_t* piPitch, void** ppvBits, const SBgfxRect* c_pkRect);
	int32_t  UnlockRect(uint32_t uLevel);
	void     ReleaseMirrors();									// no more locks will come

	bool        HasHandle() const;								// a layer texture exists
	bool        IsOpaqueTarget() const;							// a render target whose format has no alpha
	uint32_t    GetWidth() const;
	uint32_t    GetHeight() const;
	// The pixels of the base level that hold the picture: a block-compressed level is rounded up
	// to whole 4 x 4 blocks, so its width and height may exceed these; otherwise the same.
	uint32_t    GetContentWidth() const;
	uint32_t    GetContentHeight() const;
	uint32_t    GetStoredLevels() const;
	uint32_t    GetTotalLevels() const;
	uint32_t    GetRefCount() const;
	const char* GetName() const;

protected:
	SBgfxTexture() = default;
	~SBgfxTexture() = default;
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

	// uEmulatedBytes: the decoded BGRA8 size of the block-compressed textures whose format the
	// driver lacks (the layer decodes them on the CPU).
	struct STextureCounters { uint32_t uTextures, uGpuBytes, uMirrorBytes, uRenderTargets, uErrors, uQueueTail, uUpdates, uEmulatedBytes; };
	const STextureCounters& GetTextureCounters();
}
