// The presence IPC frame reader over an arbitrary byte run: frames are taken until it waits or
// refuses; every frame must lie inside the run.
#include "platform/PresenceClient.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	std::vector<uint8_t> kInput(c_pbData, c_pbData + uSize);
	size_t uAt = 0;
	for (;;)
	{
		uint32_t dwOpcode = 0;
		size_t   uFrame   = 0;
		bool     bBad     = false;
		if (!platform::ReadPresenceFrame(kInput.data() + uAt, kInput.size() - uAt, &dwOpcode, &uFrame, &bBad))
			break;
		if (uFrame < 8 || uFrame > kInput.size() - uAt)
			std::abort();
		uAt += uFrame;
	}
	return 0;
}
