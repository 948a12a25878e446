// Race definitions (".msm"): any bytes load or fail without fault; the attaching list read back
// holds exactly the payload its type names.
#include "actor/RaceData.h"

#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	static CUldaPackManager s_kPacks;
	FILE* fp = std::fopen("fuzz.msm", "wb");
	if (!fp)
		return 0;
	std::fwrite(c_pbyData, 1, uSize, fp);
	std::fclose(fp);
	CRaceData* pkRace = CRaceData::New();
	pkRace->LoadRaceData("fuzz.msm");
	for (uint32_t i = 0; i < pkRace->GetAttachingDataCount(); ++i)
	{
		const NRaceData::SAttachingData* pk = pkRace->GetAttachingDataEntry(i);
		if (!pk || (pk->pCollisionData && pk->dwType != 1) || (pk->pEffectData && pk->dwType != 2) || (pk->pObjectData && pk->dwType != 3))
			std::abort();
	}
	if (pkRace->GetAttachingDataEntry(pkRace->GetAttachingDataCount()))
		std::abort();
	pkRace->GetHairDataPointer(0);
	CRaceData::Delete(pkRace);
	CRaceData::DestroySystem();
	ClearTextFileLoaderCache();
	return 0;
}
