/*
 * Orders the two ids before folding their bytes, so (2, 1) and (1, 2) both hash the sequence 1 0 0
 * 0 2 0 0 0.
 */
#include "net/PairKey.h"

uint32_t HashPairKey(uint32_t dwFirstID, uint32_t dwSecondID)
{
	const uint32_t c_adwID[2] = {dwFirstID < dwSecondID ? dwFirstID : dwSecondID, dwFirstID < dwSecondID ? dwSecondID : dwFirstID};
	uint32_t       dwHash     = 0;
	for (uint32_t dwID : c_adwID)
	{
		for (int i = 0; i < 4; ++i)
			dwHash = (dwHash * 16777619u) ^ ((dwID >> (8 * i)) & 0xFFu);
	}
	return dwHash;
}
