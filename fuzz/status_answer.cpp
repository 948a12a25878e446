// The server state checker's answer reader over arbitrary input, with two channels registered.
#include "net/ServerStateChecker.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	CServerStateChecker kChecker;
	kChecker.AddChannel(1, "127.0.0.1", 13001);
	kChecker.AddChannel(2, "127.0.0.1", 13002);
	std::vector<uint8_t> kInput(c_pbData, c_pbData + uSize);
	kChecker.ReadAnswerBytes(kInput.data(), kInput.size());
	return 0;
}
