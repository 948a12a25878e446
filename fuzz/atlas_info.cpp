// "AtlasInfo.txt" from arbitrary bytes: every kept entry has a positive size and an end that is
// its base plus the size in blocks, with no overflow.
#include "world/AtlasInfo.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	std::vector<uint8_t> kCopy(pbyData, pbyData + uSize);
	for (const SMapInfo& c_rk : ReadAtlasInfo(kCopy.empty() ? nullptr : kCopy.data(), kCopy.size()))
	{
		if (c_rk.m_strName.empty() || c_rk.m_lSizeX <= 0 || c_rk.m_lSizeY <= 0 ||
		    int64_t(c_rk.m_lEndX) != int64_t(c_rk.m_lBaseX) + int64_t(c_rk.m_lSizeX) * 25600 ||
		    int64_t(c_rk.m_lEndY) != int64_t(c_rk.m_lBaseY) + int64_t(c_rk.m_lSizeY) * 25600)
			std::abort();
	}
	return 0;
}
