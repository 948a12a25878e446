// "mob_proto" from arbitrary bytes, as the whole file or (odd first byte) as a table body under
// the header and the fixed key with the count from the next four bytes. A loaded table holds at
// most as many records as the block held, each under its own vnum with a bounded name.
#include "GameTableFuzz.h"

#include "game/PythonNonPlayer.h"
#include "tools/k4proto/ProtoWriter.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	gametablefuzz::Prepare();
	const uint8_t c_byMode = uSize ? pbyData[0] : 0;
	if (uSize)
	{
		++pbyData;
		--uSize;
	}
	size_t uBodySize = 0;
	if (c_byMode & 1)
	{
		uint32_t dwCount = 0;
		for (size_t i = 0; i < 4 && i < uSize; ++i)
			dwCount |= uint32_t(pbyData[i]) << (8 * i);
		const size_t c_uSkip = uSize < 4 ? uSize : 4;
		const std::vector<uint8_t> c_kBody(pbyData + c_uSkip, pbyData + uSize);
		uBodySize = c_kBody.size();
		uint32_t adwKey[4];
		gametablefuzz::MobKey(adwKey);
		std::string strFile;
		if (!ProtoWriter::WrapMobBlock(c_kBody, dwCount % 64, (c_byMode & 4) ? nullptr : adwKey, &strFile))
			return 0;
		gametablefuzz::WriteInput(reinterpret_cast<const uint8_t*>(strFile.data()), strFile.size(), "fuzz_mob_proto");
	}
	else
		gametablefuzz::WriteInput(pbyData, uSize, "fuzz_mob_proto");

	CPythonNonPlayer kMobs;
	const bool c_bLoaded = kMobs.LoadNonPlayerData("fuzz_mob_proto");
	if (!c_bLoaded && kMobs.GetTableCount() != 0)
		std::abort();
	if ((c_byMode & 1) && kMobs.GetTableCount() > uBodySize / MOB_TABLE_RECORD_SIZE)
		std::abort();
	for (const auto& c_rkEntry : kMobs.GetTableMap())
		if (c_rkEntry.first != c_rkEntry.second->dwVnum || std::strlen(c_rkEntry.second->szLocaleName) > MOB_NAME_MAX_LEN)
			std::abort();
	return 0;
}
