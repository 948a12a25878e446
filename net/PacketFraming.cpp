/*
 * Decides whether the next packet in the plain input is complete and how long it is. Inspect
 * passes over zero bytes, looks the header up in the map, works out the total size and checks it
 * against its bounds. CheckPacket applies the verdict to the stream: it consumes only the zeros,
 * so a ready packet is left whole for the caller to read, and it empties the input when the packet
 * is refused.
 */
#include "net/PacketFraming.h"
#include "net/NetworkStream.h"
#include "net/PacketHeaderMap.h"
#include "net/PacketHeaders.h"

#include "base/ByteReader.h"
#include "base/Debug.h"

namespace
{
	enum
	{
		GUILDWAR_RANKING_HEADER  = 7,	// header, count (16-bit), total length (32-bit)
		GUILDWAR_RANKING_RECORD  = 44,
		DYNAMIC_HEADER           = 3,	// header, total length (16-bit)
		WHISPER_TOTAL_MAX        = 541,	// the head of 29 bytes and at most 512 of text
	};

	// The most a dynamic packet of that header may ever hold; 0 for no bound beyond its field.
	uint32_t DynamicTotalMax(uint8_t byHeader)
	{
		return byHeader == HEADER_GC_WHISPER ? uint32_t(WHISPER_TOTAL_MAX) : 0;
	}
}

CPacketFraming::SCheck CPacketFraming::Inspect(const uint8_t* c_pbData, int iSize, int iCapacity)
{
	SCheck kCheck;
	// Zero bytes between packets are filler: for 0, 0, 5 the skip is 2 and the header is 5.
	while (kCheck.iSkip < iSize && c_pbData[kCheck.iSkip] == 0)
		++kCheck.iSkip;
	if (kCheck.iSkip >= iSize)
		return kCheck;

	const uint8_t* c_pbPacket = c_pbData + kCheck.iSkip;
	const int      iLeft      = iSize - kCheck.iSkip;
	const uint8_t  byHeader   = c_pbPacket[0];

	SPacketHeaderEntry kEntry;
	if (!m_pkMap->Get(byHeader, kEntry))
	{
		TraceError("Unknown packet header: %d, last: %d %d", byHeader, m_dwBeforeLastHeader, m_dwLastHeader);
		kCheck.eResult = PACKET_CLOSE;
		return kCheck;
	}

	uint64_t qwSize = kEntry.dwSize;
	// Tested before the dynamic case because its total is a 32-bit field behind the count, not the
	// 16-bit field right after the header.
	if (byHeader == HEADER_GC_GUILD_WAR_RANKING)
	{
		if (iLeft < GUILDWAR_RANKING_HEADER)
			return kCheck;
		CByteReader kFields(c_pbPacket + 1, GUILDWAR_RANKING_HEADER - 1);
		uint16_t    wCount  = 0;
		uint32_t    dwTotal = 0;
		kFields.ReadU16(&wCount);
		kFields.ReadU32(&dwTotal);
		const uint32_t dwCount = wCount;
		// The count and the total must agree: 2 records need 2 * 44 + 7 = 95 bytes.
		if (uint64_t(dwTotal) != uint64_t(dwCount) * GUILDWAR_RANKING_RECORD + GUILDWAR_RANKING_HEADER)
		{
			TraceError("CheckPacket - invalid guildwar ranking packet: count %u size %u", dwCount, dwTotal);
			kCheck.eResult = PACKET_DISCARD;
			return kCheck;
		}
		qwSize = dwTotal;
	}
	else if (kEntry.isDynamic)
	{
		if (iLeft < DYNAMIC_HEADER)
			return kCheck;
		uint16_t wSize = 0;
		CByteReader(c_pbPacket + 1, DYNAMIC_HEADER - 1).ReadU16(&wSize);
		qwSize = wSize;
		// At least the three bytes just read, even if the map holds less; a total of 0 would
		// otherwise be ready without moving the reader forward.
		const uint64_t qwMinimum = kEntry.dwSize > DYNAMIC_HEADER ? kEntry.dwSize : uint32_t(DYNAMIC_HEADER);
		if (qwSize < qwMinimum)
		{
			TraceError("CheckPacket - dynamic packet too short: header %d size %u (at least %u)", byHeader,
			           unsigned(qwSize), unsigned(qwMinimum));
			kCheck.eResult = PACKET_CLOSE;
			return kCheck;
		}
		// A total beyond what the packet may ever hold is refused before its bytes are awaited:
		// waiting for them would stall the stream.
		const uint32_t c_dwMaximum = DynamicTotalMax(byHeader);
		if (c_dwMaximum && qwSize > c_dwMaximum)
		{
			TraceError("CheckPacket - dynamic packet too long: header %d size %u (at most %u)", byHeader, unsigned(qwSize),
			           unsigned(c_dwMaximum));
			kCheck.eResult = PACKET_CLOSE;
			return kCheck;
		}
	}

	// Such a packet could never be complete in the buffer, and waiting for it would block
	// everything behind it.
	if (qwSize > uint64_t(iCapacity > 0 ? iCapacity : 0))
	{
		TraceError("CheckPacket - packet larger than the input buffer: header %d size %llu (room %d)", byHeader,
		           static_cast<unsigned long long>(qwSize), iCapacity);
		kCheck.eResult = PACKET_CLOSE;
		return kCheck;
	}
	if (uint64_t(iLeft) < qwSize)
	{
		if (kEntry.isDynamic && byHeader != HEADER_GC_GUILD_WAR_RANKING)
			Tracef("CPythonNetworkStream::CheckPacket - Not enough dynamic packet size: header %d packet size: %d\n", byHeader,
			       int(qwSize));
		return kCheck;
	}

	kCheck.eResult       = PACKET_READY;
	kCheck.byHeader      = byHeader;
	kCheck.dwSize        = uint32_t(qwSize);
	// Only a ready packet moves this history, so incomplete ones leave it alone; inspecting the
	// same unread packet twice enters it twice.
	m_dwBeforeLastHeader = m_dwLastHeader;
	m_dwLastHeader       = byHeader;
	return kCheck;
}

bool CPacketFraming::CheckPacket(CNetworkStream& rkStream, uint8_t& rbyHeader, uint32_t* pdwSize)
{
	const SCheck kCheck = Inspect(rkStream.GetRecvData(), rkStream.GetRecvBufferSize(), rkStream.GetRecvBufferCapacity());
	// Done for every verdict, so the zeros are not scanned again and a ready packet starts at the
	// first unread byte.
	rkStream.RecvSkip(kCheck.iSkip);
	switch (kCheck.eResult)
	{
	case PACKET_READY:
		rbyHeader = kCheck.byHeader;
		if (pdwSize)
			*pdwSize = kCheck.dwSize;
		return true;
	case PACKET_WAIT:
		return false;
	case PACKET_DISCARD:
		// Drops all unread input, including packets behind the bad one, but keeps the connection.
		rkStream.ClearRecvBuffer();
		return false;
	case PACKET_CLOSE:
		rkStream.ClearRecvBuffer();
		// Only marks the connection; Process closes it once OnProcess has returned.
		rkStream.BreakConnection();
		return false;
	}
	return false;
}
