// The mark server's replies through the download stream's message step: the first byte chooses
// the work (bit 0: symbols for guild 1, else marks) and whether phase 2 was reached (bit 1); the
// rest is the unread input. The mark manager lives for the whole run, as the client's does.
#include "social/GuildMarkDownloader.h"
#include "social/GuildMarkManager.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize < 1)
		return 0;
	static CGuildMarkManager    s_kMarks;
	static CGuildMarkDownloader s_kDownloader;
	const int c_iWork = (c_pbData[0] & 1) ? CGuildMarkDownloader::WORK_SYMBOLS : CGuildMarkDownloader::WORK_MARKS;
	std::vector<uint8_t> kInput(c_pbData + 1, c_pbData + uSize);
	s_kDownloader.ProcessBytes(c_iWork, (c_pbData[0] & 2) != 0, kInput.data(), kInput.size(), 4096, {1});
	return 0;
}
