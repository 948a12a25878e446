// The image layout reader on any bytes (KTX first of all: its header and level checks), then the
// background loader's preparation of the same bytes: the chain the bridge would upload. Never an
// over-read, an over-sized allocation or a crash; a layout read whole fits the bytes given, and a
// prepared chain fits the sides the header gave.
#include "base/ImageFile.h"
#include "graphics/AsyncTextureLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	SImageLayout k;
	const EImageLayoutResult c_eResult = ReadImageLayout(c_pData, uSize, &k);
	if (c_eResult == IMAGE_LAYOUT_OK)
	{
		if (k.uWidth == 0 || k.uHeight == 0 || k.uWidth > 16384 || k.uHeight > 16384 || k.uLevels == 0 ||
		    uint64_t(k.uDataOffset) + k.uDataSize > uSize)
			__builtin_trap();
		if (k.eFormat == IMAGE_FILE_KTX && (k.dwFourCC == 0 || k.uLevelPrefix != 4))
			__builtin_trap();
	}
	if (IsKTXFile(c_pData, uSize) != (k.eFormat == IMAGE_FILE_KTX))
		__builtin_trap();
	SPreparedImage kPrepared;
	if (PrepareCompressedImage(uint32_t(uSize), c_pData, &kPrepared, "d:/vesk work/fuzz.ktx"))
	{
		if (c_eResult != IMAGE_LAYOUT_OK || k.dwFourCC == 0)
			__builtin_trap();
		if (kPrepared.uImageWidth == 0 || kPrepared.kData.uDataSize == 0 || !kPrepared.kData.pData)
			__builtin_trap();
	}
	return 0;
}
