// The fixed frame clock's step value over arbitrary text: a valid answer is a whole number of
// 1 to the maximum written in digits only, the same number the text spells; anything else is
// refused with 0.
#include "app/FrameLimiter.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	std::string strValue(reinterpret_cast<const char*>(pbyData), uSize);
	strValue.resize(strValue.find('\0') == std::string::npos ? strValue.size() : strValue.find('\0'));

	bool bValid = true;
	const uint32_t c_dwStep = ParseFixedFrameStep(strValue.c_str(), &bValid);
	if (!bValid)
	{
		if (c_dwStep != 0)
			std::abort();
		return 0;
	}
	if (c_dwStep == 0 || c_dwStep > FIXED_FRAME_MS_MAX || strValue.find_first_not_of("0123456789") != std::string::npos ||
		std::strtoul(strValue.c_str(), nullptr, 10) != c_dwStep)
		std::abort();
	return 0;
}
