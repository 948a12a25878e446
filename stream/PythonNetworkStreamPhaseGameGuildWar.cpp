// The game phase's guild creation request (82), the guild war ranking (233), the guild war's
// target statistics and markers (236, 237) and the imperial war's statistics (238, 239). Each
// handler reads through a reader over exactly its framed packet. The ranking is kept by the guild;
// everything else goes to the GAME window as it came.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "net/PacketText.h"
#include "social/PythonGuild.h"

#include <memory>
#include <string>

namespace
{
	enum
	{
		WAR_RANKING_HEAD_SIZE   = 7,	// header, count (16-bit), total size (32-bit)
		WAR_RANKING_RECORD_SIZE = 44,
		WAR_NAME_FIELD          = 25,	// its first 24 characters are used
		IMPWAR_PAGE_HEAD_SIZE   = 5,	// header, total size (16-bit), page, count
		IMPWAR_ENTRY_SIZE       = 32,
	};
}

// Header 82: the server asks for the name of a guild to found.
bool CPythonNetworkStream::RecvRequestMakeGuild(CByteReader& rkPacket)
{
	if (!rkPacket.Skip(1))
	{
		Tracen("RecvRequestMakeGuild Packet Error");
		return false;
	}
	__CallPhaseWindow(PHASE_WINDOW_GAME, "AskGuildName", "()");
	return true;
}

// Header 233: the ranking replaces the guild's list. The list is emptied first, so a packet that
// does not fit the 44-byte grid leaves it empty.
bool CPythonNetworkStream::RecvGuildWarRankingPacket(CByteReader& rkPacket)
{
	uint16_t wCount  = 0;
	uint32_t dwTotal = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wCount) || !rkPacket.ReadU32(&dwTotal))
		return false;
	CPythonGuild* pkGuild = CPythonGuild::IsInstance() ? &CPythonGuild::Instance() : nullptr;
	if (pkGuild)
		pkGuild->ClearEnemyGuildList();
	if (dwTotal < WAR_RANKING_HEAD_SIZE || (dwTotal - WAR_RANKING_HEAD_SIZE) % WAR_RANKING_RECORD_SIZE != 0)
		return false;
	// The records the total names; the framing has made sure the packet holds them.
	const uint32_t c_dwRecords = (dwTotal - WAR_RANKING_HEAD_SIZE) / WAR_RANKING_RECORD_SIZE;
	for (uint32_t i = 0; i < c_dwRecords; ++i)
	{
		auto pkRecord = std::make_unique<CPythonGuild::SGuildWarRankingRecord>();
		std::string strName;
		uint32_t    adwValue[3] = {};
		uint16_t    awValue[3]  = {};
		uint8_t     byValue     = 0;
		if (!ReadPacketText(rkPacket, WAR_NAME_FIELD, &strName))
			return false;
		for (uint32_t& rdw : adwValue)
			if (!rkPacket.ReadU32(&rdw))
				return false;
		for (uint16_t& rw : awValue)
			if (!rkPacket.ReadU16(&rw))
				return false;
		if (!rkPacket.ReadU8(&byValue))
			return false;
		// Field by field into the packed record: no reference to a member is taken.
		strName.copy(pkRecord->szGuildName, CPythonGuild::WAR_RANKING_NAME_MAX_LEN);
		for (int j = 0; j < 3; ++j)
		{
			pkRecord->adwValue[j] = adwValue[j];
			pkRecord->awValue[j]  = awValue[j];
		}
		pkRecord->byValue = byValue;
		if (pkGuild)
			pkGuild->AppendEnemyRecord(std::move(pkRecord));
	}
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshGuildWarRanking", "()");
	return true;
}

// Header 236: the guild war's target statistics, the five fields in record order.
bool CPythonNetworkStream::RecvGuildWarTargetStatsPacket(CByteReader& rkPacket)
{
	uint32_t dwFirst = 0, dwLast = 0;
	uint16_t awValue[3] = {};
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwFirst) || !rkPacket.ReadU16(&awValue[0]) || !rkPacket.ReadU16(&awValue[1]) ||
	    !rkPacket.ReadU16(&awValue[2]) || !rkPacket.ReadU32(&dwLast))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_GAME, "GuildWarTargetStats", "(iiiii)", int(dwFirst), int(awValue[0]), int(awValue[1]),
	                  int(awValue[2]), int(dwLast));
	return true;
}

// Header 237: a guild war marker; of its name field the first 24 characters.
bool CPythonNetworkStream::RecvGuildWarMarkerPacket(CByteReader& rkPacket)
{
	uint8_t     byKind = 0;
	uint32_t    dwFirst = 0, dwSecond = 0;
	std::string strName;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&byKind) || !rkPacket.ReadU32(&dwFirst) || !rkPacket.ReadU32(&dwSecond) ||
	    !ReadPacketText(rkPacket, WAR_NAME_FIELD, &strName))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_GAME, "GuildWarMarker", "(iiis)", int(byKind), int(dwFirst), int(dwSecond), strName.c_str());
	return true;
}

// Header 238: the player's own imperial war statistics, the six fields in record order.
bool CPythonNetworkStream::RecvImpWarStatSelfPacket(CByteReader& rkPacket)
{
	uint8_t  byFirst = 0, abyValue[3] = {};
	uint32_t dwValue = 0;
	uint16_t wLast   = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&byFirst) || !rkPacket.ReadU32(&dwValue) || !rkPacket.ReadU8(&abyValue[0]) ||
	    !rkPacket.ReadU8(&abyValue[1]) || !rkPacket.ReadU8(&abyValue[2]) || !rkPacket.ReadU16(&wLast))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_ImpWarStatSelf", "(iiiiii)", int(byFirst), int(dwValue), int(abyValue[0]),
	                  int(abyValue[1]), int(abyValue[2]), int(wLast));
	return true;
}

// Header 239: one page of the imperial war's statistics. The count is checked against the body
// before the page begins, so the script never sees a Begin without its End.
bool CPythonNetworkStream::RecvImpWarStatPagePacket(CByteReader& rkPacket)
{
	uint8_t byPage = 0, byCount = 0;
	if (!rkPacket.Skip(3) || !rkPacket.ReadU8(&byPage) || !rkPacket.ReadU8(&byCount))
		return false;
	if (rkPacket.Left() < size_t(byCount) * IMPWAR_ENTRY_SIZE)
	{
		TraceError("CPythonNetworkStream::RecvImpWarStatPagePacket - page %d counts %d entries, the packet holds %d bytes of them",
		           int(byPage), int(byCount), int(rkPacket.Left()));
		return false;
	}
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_ImpWarStatPageBegin", "(i)", int(byPage));
	for (uint8_t i = 0; i < byCount; ++i)
	{
		std::string strName;
		uint32_t    dwValue = 0;
		uint8_t     abyValue[3] = {};
		if (!ReadPacketText(rkPacket, WAR_NAME_FIELD, &strName) || !rkPacket.ReadU32(&dwValue) || !rkPacket.ReadU8(&abyValue[0]) ||
		    !rkPacket.ReadU8(&abyValue[1]) || !rkPacket.ReadU8(&abyValue[2]))
			return false;	// cannot happen: the body was measured above
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_ImpWarStatPageEntry", "(isiiii)", int(byPage), strName.c_str(), int(dwValue),
		                  int(abyValue[0]), int(abyValue[1]), int(abyValue[2]));
	}
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_ImpWarStatPageEnd", "(i)", int(byPage));
	return true;
}
