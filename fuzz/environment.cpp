// Environment files (".msenv" group texts) from arbitrary bytes: the reader must accept or
// refuse without reading past the text, and a record it fills must answer its fog distances.
#include "world/EnvironmentData.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	std::vector<uint8_t> kCopy(pbyData, pbyData + uSize);
	SEnvironmentData kData;
	if (!__LoadEnvironmentDataFromMemory(&kData, "fuzz.msenv", kCopy.empty() ? nullptr : kCopy.data(), uint32_t(kCopy.size())))
		return 0;
	SetFogDistanceLimit(10000.0f);
	volatile float fSum = kData.GetFogNearDistance() + kData.GetFogFarDistance();
	SetFogDistanceLimit(25600.0f);
	for (const SEnvironmentColorPair& c_rkPair : kData.SkyBoxGradientColorVector)
		fSum = fSum + c_rkPair.kFrom.r + c_rkPair.kTo.a;
	(void)fSum;
	return 0;
}
