#pragma once
// What the game table targets share: the input written as a loose file of the fuzzer's working
// folder (the tables are read by name through the pack manager), and a fixed key set with both
// table keys.
#include "base/LZObject.h"
#include "base/PackKeys.h"
#include "base/UldaPackManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace gametablefuzz
{
	inline const char* WriteInput(const uint8_t* c_pbyData, size_t uSize, const char* c_szName)
	{
		FILE* fp = std::fopen(c_szName, "wb");
		if (!fp)
			std::abort();
		if (uSize && std::fwrite(c_pbyData, 1, uSize, fp) != uSize)
			std::abort();
		std::fclose(fp);
		return c_szName;
	}

	// The process's pack manager, compressed-object reader and key source, made once.
	inline void Prepare()
	{
		static CUldaPackManager s_kPacks;
		static CLZO             s_kLZO;
		static bool             s_bKeys = []
		{
			SPackKeySet kKeys;
			for (int i = 0; i < 16; ++i)
			{
				kKeys.abyItemTableKey[i] = uint8_t(0x11 * i + 1);
				kKeys.abyMobTableKey[i]  = uint8_t(0x13 * i + 7);
			}
			kKeys.bHasItemTableKey = kKeys.bHasMobTableKey = true;
			SetPackKeySource(&kKeys);
			return true;
		}();
		(void)s_bKeys;
	}

	inline void ItemKey(uint32_t (&adwOut)[4]) { BuildItemTableKey(adwOut); }
	inline void MobKey(uint32_t (&adwOut)[4])  { BuildMobTableKey(adwOut); }
}
