// The DDS header reader of the block-compressed path with its level check, then the loader's
// preparation: level offsets are 64-bit and checked against the bytes present, never pointers
// past them.
#include "graphics/AsyncTextureLoader.h"
#include "graphics/DXTCImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	CDXTCImage kHeader;
	if (kHeader.LoadHeaderFromMemory(c_pData, uSize))
	{
		if (kHeader.m_uLevelCount < 1 || kHeader.m_uLevelCount > CDXTCImage::MAX_LEVELS || kHeader.GetLevelOffset(0) != 128)
			__builtin_trap();
		if (kHeader.IsLevelZeroInside() != (uSize > 128))
			__builtin_trap();
	}
	SPreparedImage kPrepared;
	PrepareCompressedImage(uint32_t(uSize), c_pData, &kPrepared, "d:/vesk work/ui/fuzz.dds");
	return 0;
}
