// The account connection's chains over arbitrary input: the first byte chooses the state
// (handshake or authentication), the rest is the unread input.
#include "net/AccountConnector.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize < 1)
		return 0;
	CAccountConnector kConnector;
	std::vector<uint8_t> kInput(c_pbData + 1, c_pbData + uSize);
	kConnector.ProcessStateBytes((c_pbData[0] & 1) ? CAccountConnector::STATE_AUTH : CAccountConnector::STATE_HANDSHAKE,
	                             kInput.data(), kInput.size());
	return 0;
}
