// A map's spawn table ("regen.txt") from arbitrary bytes: every line is tokenised, short lines
// and refused counts are skipped, and what is accepted keeps its positions inside its edges.
#include "world/MonsterAreaInfo.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	std::vector<uint8_t> kCopy(pbyData, pbyData + uSize);
	CDynamicPool<CMonsterAreaInfo> kPool;
	TMonsterAreaInfoPtrVector      kList;
	ReadMonsterAreaInfo(kCopy.empty() ? nullptr : kCopy.data(), kCopy.size(), kPool, kList);
	for (const CMonsterAreaInfo* c_pkInfo : kList)
	{
		if (c_pkInfo->GetMonsterCount() > CMonsterAreaInfo::MAX_MONSTER_COUNT || c_pkInfo->GetLeft() > c_pkInfo->GetRight() ||
		    c_pkInfo->GetTop() > c_pkInfo->GetBottom())
			std::abort();
		for (const CMonsterAreaInfo::SPixelPosition& c_rkPosition : c_pkInfo->GetPositions())
			if (c_rkPosition.fX < float(c_pkInfo->GetLeft()) || c_rkPosition.fX > float(c_pkInfo->GetRight()) ||
			    c_rkPosition.fY < float(c_pkInfo->GetTop()) || c_rkPosition.fY > float(c_pkInfo->GetBottom()))
				std::abort();
	}
	kPool.Destroy();
	return 0;
}
