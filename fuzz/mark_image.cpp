// The mark images' readers over arbitrary bytes: with the first byte even, the rest is a mark
// image file read from disk and decoded (the blank fallback of a refused file, which writes and
// compresses a whole page, is left to the unit tests); odd, the rest is a received block's LZO1X
// data for block (first byte / 2) % 81 (80: refused).
#include "social/GuildMarkManager.h"

#include "platform/File.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize < 1)
		return 0;
	static CGuildMarkImage s_kImage;
	if ((c_pbData[0] & 1) == 0)
	{
		if (!platform::WriteFileAtomic("fuzz_mark.tga", c_pbData + 1, uSize - 1))
			return 0;
		std::vector<uint32_t> kPixels;
		uint32_t dwWidth = 0, dwHeight = 0;
		if (LoadImageRGBA("fuzz_mark.tga", kPixels, dwWidth, dwHeight) && kPixels.size() != size_t(dwWidth) * dwHeight)
			__builtin_trap();
		return 0;
	}
	s_kImage.CopyBlockFromCompressedData(uint32_t(c_pbData[0] / 2) % 81, c_pbData + 1, uint32_t(uSize - 1));
	return 0;
}
