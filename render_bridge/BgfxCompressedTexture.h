#pragma once
// Block-compressed textures (DXT1, DXT3, DXT5, ETC2, ASTC 4x4) from supplied mip levels: the
// levels are measured against the data present, leading levels may be skipped, the base size is
// rounded up to whole blocks and the rest of the chain is made by picking blocks of the smallest
// supplied level.
#include <cstdint>

struct SBgfxTexture;

// A chain prepared on a decode worker; the block is C-heap memory owned by the record until a
// texture takes it.
struct SCompressedImageData
{
	uint32_t dwFormat      = 0;
	uint32_t uWidth        = 0;
	uint32_t uHeight       = 0;
	uint32_t uContentWidth  = 0;	// the first used level's size before the rounding
	uint32_t uContentHeight = 0;
	uint32_t uStoredLevels = 0;
	uint32_t uTotalLevels  = 0;
	uint32_t uDataSize     = 0;
	uint8_t* pData         = nullptr;
	~SCompressedImageData();
};

namespace Bgfx
{
	// Level i (i below 16 and the level count) starts at prefix + the sum of the earlier levels'
	// (size + prefix); measuring stops at the first level that does not fit in the data.
	SBgfxTexture* CreateTextureFromMips(uint32_t dwFormat, uint32_t uWidth, uint32_t uHeight, uint32_t uLevels, const void* c_pvData,
	                                    uint32_t uDataSize, uint32_t uSkipLevels, const char* c_szName, uint32_t uLevelPrefix);
	// The same preparation without the bridge (any thread); false when the record already holds a
	// block, an argument is 0, the format is not block-compressed, no level fits or a side of the
	// base is above 16384.
	bool CreateCompressedTexture(uint32_t dwFormat, uint32_t uWidth, uint32_t uHeight, uint32_t uLevels, const void* c_pvData,
	                             uint32_t uDataSize, uint32_t uSkipLevels, uint32_t uLevelPrefix, SCompressedImageData* pkOut);
	// Main thread: a texture that takes the record's block (the record's pointer becomes null).
	SBgfxTexture* CreateTextureFromCompressedData(SCompressedImageData* pkData, const char* c_szName);
}
