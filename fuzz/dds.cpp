// The image entry on any bytes: the header query, the uncompressed DDS reader with the box
// filter, and stb_image's picture decoding. Never an over-read, an over-sized allocation or a
// crash; every refusal has its reason.
#include "base/ImageFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	SImageFileInfo kInfo;
	const bool     c_bInfo = GetImageFileInfo(c_pData, uSize, &kInfo);
	SDecodedImage  k;
	const char*    c_szReason = nullptr;
	const uint32_t dwKey = uSize > 0 ? (c_pData[0] & 1 ? 0xFFFF00FF : 0) : 0;
	if (IsDDSFile(c_pData, uSize))
	{
		if (DecodeDDS(c_pData, uSize, dwKey, 4096, &k, &c_szReason))
		{
			// The header query saw the same sides, and each level holds exactly its pixels.
			if (!c_bInfo || kInfo.eFormat != IMAGE_FILE_DDS || kInfo.uWidth != k.uWidth || kInfo.uHeight != k.uHeight)
				__builtin_trap();
			uint32_t w = k.uWidth, h = k.uHeight;
			for (size_t i = 0; i < k.vecLevels.size(); ++i)
			{
				if (k.vecLevels[i].size() != size_t(w) * h * 4)
					__builtin_trap();
				w = w > 1 ? w / 2 : 1;
				h = h > 1 ? h / 2 : 1;
			}
			if (k.uWidth <= 64 && k.uHeight <= 64)
				HalveBGRA8(k.vecLevels[0], k.uWidth, k.uHeight);
		}
		else if (!c_szReason)
			__builtin_trap();
	}
	else
	{
		// The picture path only for headers that fit a fuzzing run's memory.
		if (c_bInfo && uint64_t(kInfo.uWidth) * kInfo.uHeight > (1u << 22))
			return 0;
		if (DecodeImage(c_pData, uint32_t(uSize), dwKey, &k, &c_szReason))
		{
			if (k.vecLevels.size() != 1 || k.vecLevels[0].size() != size_t(k.uWidth) * k.uHeight * 4 ||
			    k.uWidth > IMAGE_MAX_PICTURE_SIDE || k.uHeight > IMAGE_MAX_PICTURE_SIDE)
				__builtin_trap();
		}
		else if (!c_szReason)
			__builtin_trap();
	}
	// Not a DDS run through the DDS reader: refused with a reason, never read.
	if (!IsDDSFile(c_pData, uSize) && (DecodeDDS(c_pData, uSize, 0, 4096, &k, &c_szReason) || !c_szReason))
		__builtin_trap();
	return 0;
}
