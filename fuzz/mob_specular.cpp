// "mob_specular.txt" from arbitrary bytes: it reads to the end, and every entry is found under
// its own vnum.
#include "GameTableFuzz.h"

#include "game/PythonNonPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	gametablefuzz::Prepare();
	gametablefuzz::WriteInput(pbyData, uSize, "fuzz_mob_specular.txt");
	CPythonNonPlayer kMobs;
	if (!LoadMobSpecular(kMobs, "fuzz_mob_specular.txt") && uSize)
		std::abort();	// only unreadable (and empty) files are refused
	for (const auto& c_rkEntry : kMobs.GetSpecularMap())
		if (kMobs.FindTable(c_rkEntry.first) != &c_rkEntry.second)
			std::abort();
	return 0;
}
