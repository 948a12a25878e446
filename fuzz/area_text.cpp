// The area block's two key files from arbitrary bytes: each line's first token is a key, the
// rest its tokens; both readers take the map and every line goes through the record parsers.
#include "base/MemoryTextFileLoader.h"
#include "world/Area.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	CMemoryTextFileLoader kLoader;
	kLoader.Bind(uint32_t(uSize), uSize ? pbyData : nullptr);
	CTokenVectorMap kMap;
	TTokenVector    kTokens;
	for (uint32_t i = 0; i < kLoader.GetLineCount(); ++i)
	{
		kTokens.clear();
		if (!kLoader.SplitLine(i, kTokens) || kTokens.empty())
			continue;
		std::string strKey = kTokens[0];
		for (char& ch : strKey)
			if (ch >= 'A' && ch <= 'Z')
				ch = char(ch - 'A' + 'a');
		kTokens.erase(kTokens.begin());
		CArea::SObjectData kData;
		CArea::ParseObjectLine(kTokens, &kData);
		CArea::ParseAmbienceLine(kTokens, &kData);
		kMap.emplace(strKey, kTokens);
	}
	CArea kArea;
	kArea.LoadObjectData(kMap, "fuzz/AreaData.txt");
	kArea.LoadAmbienceData(kMap, "fuzz/AreaAmbienceData.txt");
	if (kArea.GetObjectCount() != 0)	// no property manager: every record is dropped
		std::abort();
	return 0;
}
