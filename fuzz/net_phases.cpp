// The game stream's non-game phases over arbitrary input: the first byte chooses the phase, the
// rest is fed as framed input; every handler reads from a copy of exactly its packet.
#include "stream/PythonNetworkStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize < 1)
		return 0;
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(16384);
	kStream.SetSendBufferSize(65536);
	switch (c_pbData[0] % 6)
	{
	case 1: kStream.EnterPhaseHandShake(); break;
	case 2: kStream.EnterPhaseLogin(); break;
	case 3: kStream.EnterPhaseSelect(); break;
	case 4: kStream.EnterPhaseLoading(); break;
	case 5: kStream.EnterPhaseGame(); break;
	default: break;
	}
	std::vector<uint8_t> kInput(c_pbData + 1, c_pbData + uSize);
	kStream.ProcessPacketBytes(kInput.data(), kInput.size());
	return 0;
}
