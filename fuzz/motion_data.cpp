// Motion data files: any bytes load or fail without fault; every event read back has a class of
// its type and a starting frame that is never negative.
#include "actor/RaceMotionData.h"

#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	static CUldaPackManager s_kPacks;
	FILE* fp = std::fopen("fuzz.msd", "wb");
	if (!fp)
		return 0;
	std::fwrite(c_pbyData, 1, uSize, fp);
	std::fclose(fp);
	CRaceMotionData* pk = CRaceMotionData::New();
	if (pk->LoadMotionData("fuzz.msd"))
	{
		for (const auto& c_rkEvent : pk->GetMotionEvents())
			if (!c_rkEvent || c_rkEvent->iStartingFrame < 0 || c_rkEvent->iType < 1 || c_rkEvent->iType > 10 || c_rkEvent->iType == 3)
				std::abort();
		for (const NRaceData::SHitData& c_rkHit : pk->GetMotionAttackDataReference().HitDataContainer)
			for (const auto& c_rkPosition : c_rkHit.mapHitPosition)
				if (c_rkPosition.first != c_rkPosition.first)
					std::abort();
	}
	pk->SetName(uint32_t(uSize));
	CRaceMotionData::Delete(pk);
	CRaceMotionData::DestroySystem();
	ClearTextFileLoaderCache();
	return 0;
}
