// Compressed texture data comes from files: the CPU decoders take any bytes of the right length.
// Input: one byte of format and size, then the blocks.
#include "platform/gfx/GfxTextureDecode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
	if (uSize < 1)
		return 0;
	static const bgfx::TextureFormat::Enum s_ae[] = {bgfx::TextureFormat::BC1, bgfx::TextureFormat::BC2, bgfx::TextureFormat::BC3,
	                                                 bgfx::TextureFormat::ETC2, bgfx::TextureFormat::ASTC4x4};
	bgfx::TextureFormat::Enum e = s_ae[(pData[0] & 7) % 5];
	uint32_t w = 1u + ((pData[0] >> 3) & 3) * 5, h = 1u + ((pData[0] >> 5) & 7) * 3;	// odd sizes: partial blocks
	uint32_t uBlock = (e == bgfx::TextureFormat::BC1 || e == bgfx::TextureFormat::ETC2) ? 8 : 16;
	size_t uNeed = size_t((w + 3) / 4) * ((h + 3) / 4) * uBlock;
	if (uSize - 1 < uNeed)
		return 0;
	std::vector<uint8_t> vecBlocks(pData + 1, pData + 1 + uNeed);	// exactly the bytes the decoder may read
	std::vector<uint8_t> vecOut(size_t(w) * h * 4);
	gfx::DecodeBlocksToBGRA8(e, vecBlocks.data(), w, h, vecOut.data());
	return 0;
}
