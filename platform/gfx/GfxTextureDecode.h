#pragma once
// CPU decoding of the block-compressed formats that a driver may not sample: BC1, BC2, BC3,
// ETC2 (RGB) and ASTC 4x4 (LDR). Used when the format is reported emulated.
#include "platform/gfx/bgfx.h"

namespace gfx
{
	// Decodes ceil(w/4) x ceil(h/4) blocks (rows of blocks, top first) into w x h BGRA8 pixels.
	// Blocks that are illegal for their format decode to the format's error colour (magenta).
	void DecodeBlocksToBGRA8(bgfx::TextureFormat::Enum eFormat, const uint8_t* pBlocks, uint32_t w, uint32_t h, uint8_t* pOut);

	// One 4x4 block to 16 RGBA8 texels (row-major).
	void DecodeBC1(const uint8_t* pBlock, uint8_t* pRGBA, bool bAlpha);
	void DecodeBC2(const uint8_t* pBlock, uint8_t* pRGBA);
	void DecodeBC3(const uint8_t* pBlock, uint8_t* pRGBA);
	void DecodeETC2(const uint8_t* pBlock, uint8_t* pRGBA);
	bool DecodeASTC4x4(const uint8_t* pBlock, uint8_t* pRGBA);	// false: illegal block (error colour written)
}
