// Motion lists ("motlist.txt"): any bytes read without fault; every registered motion lands in
// the general mode, under a motion index of the name table (or the spawn fallback).
#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/RaceMotionTable.h"

#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	static CUldaPackManager s_kPacks;
	static bool s_bMotion = [] {
		// One motion data file the fuzzed lines may name.
		FILE* fp = std::fopen("a.msd", "wb");
		if (fp)
		{
			std::fputs("MotionFileName \"a.msa\"\nMotionDuration 1\n", fp);
			std::fclose(fp);
		}
		return fp != nullptr;
	}();
	(void)s_bMotion;
	FILE* fp = std::fopen("motlist.txt", "wb");
	if (!fp)
		return 0;
	std::fwrite(c_pbyData, 1, uSize, fp);
	std::fclose(fp);
	{
		CRaceManager kRaces;
		CRaceData*   pkRace = CRaceData::New();
		kRaces.LoadMotionList(pkRace, "", "motlist.txt");
		for (const auto& c_rkMode : pkRace->GetMotionModeDataMap())
		{
			if (c_rkMode.first != MOTION_MODE_GENERAL)
				std::abort();
			for (const auto& c_rkMotion : c_rkMode.second->MotionVectorMap)
				if (c_rkMotion.second.size() > CRaceData::MAX_MOTION_VARIANT)
					std::abort();
		}
		CRaceData::Delete(pkRace);
	}
	ClearTextFileLoaderCache();
	return 0;
}
