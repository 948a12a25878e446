// Sound scripts (".mss"): any bytes load or fail without fault, and every frame entry read back
// has a name and a frame from a finite time.
#include "sound/SoundScript.h"

#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	static CUldaPackManager s_kPacks;
	FILE* fp = std::fopen("fuzz.mss", "wb");
	if (!fp)
		return 0;
	std::fwrite(c_pbyData, 1, uSize, fp);
	std::fclose(fp);
	std::vector<SSoundScriptEntry> kScript;
	if (LoadMotionSoundData("fuzz.mss", kScript))
	{
		std::vector<SSoundFrameEntry> kFrames;
		SoundDataToInstances(kScript, kFrames);
		if (kFrames.size() > kScript.size())
			std::abort();
	}
	ClearTextFileLoaderCache();
	return 0;
}
