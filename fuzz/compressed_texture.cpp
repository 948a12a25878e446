// The render bridge's block-compressed level preparation with sizes taken from the first bytes
// (as a DDS or KTX header would give them). Never an over-read, an over-sized allocation or a
// crash.
#include "render_bridge/BgfxCompressedTexture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	if (uSize < 8)
		return 0;
	static const uint32_t s_adwFormats[4] = {0x31545844, 0x33545844, 0x35545844, 0x32435445};
	const uint32_t w = 1u + (uint32_t(c_pData[0]) << 4 | c_pData[1]) % 1024, h = 1u + (uint32_t(c_pData[2]) << 4 | c_pData[3]) % 1024;
	SCompressedImageData kPrepared;
	Bgfx::CreateCompressedTexture(s_adwFormats[c_pData[4] & 3], w, h, c_pData[5] % 20, c_pData + 8, uint32_t(uSize - 8), c_pData[6] % 20,
	                              (c_pData[7] & 1) ? 4 : 0, &kPrepared);
	return 0;
}
