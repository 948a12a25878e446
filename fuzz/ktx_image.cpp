// The KTX reader on any bytes, then the background loader's preparation of the same bytes: the
// header and level checks and the chain the bridge would upload. Never an over-read, an
// over-sized allocation or a crash; a prepared chain fits the sides the header gave.
#include "graphics/AsyncTextureLoader.h"
#include "graphics/DXTCImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	SKTXInfo k;
	const EKTXResult c_eResult = ReadKTX(c_pData, uSize, &k);
	if (c_eResult == KTX_OK)
	{
		if (k.uWidth == 0 || k.uHeight == 0 || k.uWidth > 16384 || k.uHeight > 16384 || uint64_t(k.uDataOffset) + k.uDataSize > uSize)
			__builtin_trap();
	}
	SPreparedImage kPrepared;
	if (PrepareCompressedImage(uint32_t(uSize), c_pData, &kPrepared, "d:/vesk work/fuzz.ktx"))
	{
		if (c_eResult != KTX_OK && IsKTXFile(c_pData, uSize))
			__builtin_trap();
		if (kPrepared.uImageWidth == 0 || kPrepared.kData.uDataSize == 0 || !kPrepared.kData.pData)
			__builtin_trap();
	}
	return 0;
}
