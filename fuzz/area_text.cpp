// The area block's two key files from arbitrary bytes, read by the map's key reader: both
// readers take the map and every key's tokens go through the record parsers.
#include "base/MultipleTextData.h"
#include "world/Area.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	std::vector<uint8_t> kCopy(pbyData, pbyData + uSize);
	TTokenVectorMap kMap;
	ReadMultipleTextData(kCopy.empty() ? nullptr : kCopy.data(), kCopy.size(), kMap);
	for (const auto& c_rkPair : kMap)
	{
		CArea::SObjectData kData;
		CArea::ParseObjectLine(c_rkPair.second, &kData);
		CArea::ParseAmbienceLine(c_rkPair.second, &kData);
	}
	CArea kArea;
	kArea.LoadObjectData(kMap, "fuzz/AreaData.txt");
	kArea.LoadAmbienceData(kMap, "fuzz/AreaAmbienceData.txt");
	if (kArea.GetObjectCount() != 0)	// no property manager: every record is dropped
		std::abort();
	return 0;
}
