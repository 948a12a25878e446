// The framing over arbitrary input: the first two bytes choose the input buffer's capacity; the
// rest is the unread input. Packets are taken as the framing reports them, until it waits or
// refuses; every reported size must lie inside the input.
#include "net/PacketFraming.h"
#include "stream/PacketTable.h"
#include "base/ByteReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize < 2)
		return 0;
	uint16_t wChoice = 0;
	CByteReader(c_pbData, 2).ReadU16(&wChoice);
	const int iCapacity = 1 + wChoice % 20000;
	// A copy of exactly the input bytes, so that any over-read is caught.
	std::vector<uint8_t> kInput(c_pbData + 2, c_pbData + uSize);
	CPacketFraming kFraming(GetMainPacketHeaderMap());
	size_t uPos = 0;
	for (int iTurn = 0; iTurn < 100000; ++iTurn)
	{
		const int iLeft = int(kInput.size() - uPos);
		const CPacketFraming::SCheck kCheck = kFraming.Inspect(kInput.data() + uPos, iLeft, iCapacity);
		if (kCheck.iSkip < 0 || kCheck.iSkip > iLeft)
			std::abort();
		uPos += size_t(kCheck.iSkip);
		if (kCheck.eResult != CPacketFraming::PACKET_READY)
			break;
		if (kCheck.dwSize == 0 || kCheck.dwSize > uint32_t(iLeft - kCheck.iSkip) || kCheck.dwSize > uint32_t(iCapacity) ||
		    kFraming.GetLastHeader() != kCheck.byHeader || kInput[uPos] != kCheck.byHeader)
			std::abort();
		uPos += kCheck.dwSize;
	}
	return 0;
}
