// The render bridge's readers of image data from files: the uncompressed DDS reader on any bytes,
// and the block-compressed level preparation with sizes taken from the first bytes (as a DDS or
// KTX header would give them). Never an over-read, an over-sized allocation or a crash.
#include "render_bridge/BgfxCompressedTexture.h"
#include "render_bridge/BgfxTexture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	Bgfx::SDecodedImage k;
	const char* c_szReason = nullptr;
	const uint32_t dwKey = uSize > 0 ? (c_pData[0] & 1 ? 0xFFFF00FF : 0) : 0;
	if (Bgfx::DecodeDDS(c_pData, uSize, dwKey, 4096, &k, &c_szReason))
	{
		// Each level holds exactly its pixels, and missing levels can be built from the last one.
		uint32_t w = k.uWidth, h = k.uHeight;
		for (size_t i = 0; i < k.vecLevels.size(); ++i)
		{
			if (k.vecLevels[i].size() != size_t(w) * h * 4)
				__builtin_trap();
			w = w > 1 ? w / 2 : 1;
			h = h > 1 ? h / 2 : 1;
		}
		if (k.uWidth <= 64 && k.uHeight <= 64)
			Bgfx::HalveBGRA8(k.vecLevels[0], k.uWidth, k.uHeight);
	}
	else if (!c_szReason)
		__builtin_trap();
	if (uSize >= 8)
	{
		static const uint32_t s_adwFormats[4] = {0x31545844, 0x33545844, 0x35545844, 0x32435445};
		const uint32_t w = 1u + (uint32_t(c_pData[0]) << 4 | c_pData[1]) % 1024, h = 1u + (uint32_t(c_pData[2]) << 4 | c_pData[3]) % 1024;
		SCompressedImageData kPrepared;
		Bgfx::CreateCompressedTexture(s_adwFormats[c_pData[4] & 3], w, h, c_pData[5] % 20, c_pData + 8, uint32_t(uSize - 8), c_pData[6] % 20,
		                              (c_pData[7] & 1) ? 4 : 0, &kPrepared);
	}
	return 0;
}
