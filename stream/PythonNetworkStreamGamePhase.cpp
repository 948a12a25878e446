// The game-phase call: whole packets from the input to their handlers within the call's bound,
// each timed under its header's profiler zone, then the deferred refreshes of the GAME window.
#include "stream/PythonNetworkStream.h"
#include "net/PacketHeaders.h"
#include "stream/PacketTable.h"

#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/Timer.h"

#include <cstdio>

namespace
{
	enum { ZONE_NAME_SIZE = 16 };

	// The GAME window's method of each refresh flag, in the refresh step's order.
	const char* const c_aszRefreshMethod[CPythonNetworkStream::REFRESH_NUM] = {
		"RefreshCharacter", "RefreshEquipment", "RefreshInventory", "RefreshExchange", "RefreshSkill", "RefreshSafebox",
		"RefreshMall", "RefreshStatus", "RefreshMessenger", "RefreshGuildInfoPage", "RefreshGuildBoardPage",
		"RefreshGuildMemberPage", "RefreshGuildMemberPageGradeComboBox", "RefreshGuildSkillPage", "RefreshGuildGradePage",
	};

	// One profiler zone name per header value, formatted the first time the header comes and
	// kept: the profiler matches zones by the address of their name.
	const char* HeaderZoneName(uint8_t byHeader)
	{
		static char s_aszZone[256][ZONE_NAME_SIZE] = {};
		char* szZone = s_aszZone[byHeader];
		if (!szZone[0])
			std::snprintf(szZone, ZONE_NAME_SIZE, "Net::Hdr%u", unsigned(byHeader));
		return szZone;
	}

	void MarkZone(const char* c_szZone)
	{
		ProfAccumulateStep(c_szZone, 0);
	}
}

bool CPythonNetworkStream::GamePhase()
{
	const bool c_isGame = m_strPhase == "Game";
	for (int iCount = 1;; ++iCount)
	{
		if (iCount > GAME_PACKETS_PER_CALL && c_isGame)
		{
			const int c_iWaiting = GetRecvBufferSize();
			if (c_iWaiting < GAME_BACKLOG_BYTES)
			{
				if (IsProfilerOn() && c_iWaiting >= 1)
				{
					MarkZone("Net::Sinir durus");
					if (c_iWaiting >= 2048) MarkZone("Net::Sinir >=2KB");
					if (c_iWaiting >= 4096) MarkZone("Net::Sinir >=4KB");
					if (c_iWaiting >= 6144) MarkZone("Net::Sinir >=6KB");
				}
				break;
			}
			if (iCount == GAME_PACKETS_PER_CALL + 1 && IsProfilerOn())
				MarkZone("Net::Sinir 8KB asim");
		}

		const int c_iSize = GetRecvBufferSize();
		if (c_iSize <= 0)
			break;
		const CPacketFraming::SCheck c_kCheck = m_kFraming.Inspect(GetRecvData(), c_iSize, GetRecvBufferCapacity());
		RecvSkip(c_kCheck.iSkip);
		if (c_kCheck.eResult == CPacketFraming::PACKET_DISCARD || c_kCheck.eResult == CPacketFraming::PACKET_CLOSE)
		{
			ClearRecvBuffer();
			if (c_kCheck.eResult == CPacketFraming::PACKET_CLOSE)
				BreakConnection();
			break;
		}
		if (c_kCheck.eResult != CPacketFraming::PACKET_READY)
			break;
		// The packet leaves the input before its handler runs: a handler that refuses its record
		// costs only that packet.
		std::vector<uint8_t> kPacket(c_kCheck.dwSize);
		if (!Recv(int(kPacket.size()), kPacket.data()))
			break;

		const uint8_t  c_byHeader = c_kCheck.byHeader;
		const char*    c_szZone   = HeaderZoneName(c_byHeader);
		const bool     c_isTimed  = IsProfilerOn();
		const uint64_t c_qwStart  = c_isTimed ? ProfileNow() : 0;
		CByteReader    kReader(kPacket.data(), kPacket.size());
		const bool     c_isDone   = m_kPhaseRecv.Run(c_byHeader, kReader);
		if (c_isTimed)
			ProfAccumulateStep(c_szZone, ProfileNow() - c_qwStart);
		if (c_byHeader == HEADER_GC_HANDSHAKE_OK || c_byHeader == HEADER_GC_PHASE || c_byHeader == HEADER_GC_HANDSHAKE)
			return true;
		if (!c_isDone)
			__ReportUnhandledHeader(c_byHeader);
	}
	__RunRefreshStep();
	return true;
}

// Every raised flag in its order, at most one pass every 300 ms; the hold-off is compared by
// signed difference, so it holds across the millisecond clock's wrap.
void CPythonNetworkStream::__RunRefreshStep()
{
	const uint32_t c_dwNow = ElapsedMSec();
	if (!m_isRefreshHoldOffSet)
	{
		m_isRefreshHoldOffSet = true;
		m_dwRefreshHoldOff    = c_dwNow;
	}
	if (int32_t(m_dwRefreshHoldOff - c_dwNow) > 0)
		return;
	for (int i = 0; i < REFRESH_NUM; ++i)
	{
		if (!m_abRefresh[i])
			continue;
		m_abRefresh[i] = false;
		__CallPhaseWindow(PHASE_WINDOW_GAME, c_aszRefreshMethod[i], "()");
		m_dwRefreshHoldOff = c_dwNow + REFRESH_HOLD_OFF_MS;
	}
}

bool CPythonNetworkStream::__SkipGamePacket(uint8_t byHeader)
{
	if (byHeader == 0)
		return true;
	if (!GetPacketTable(PACKET_PHASE_GAME).Find(byHeader))
	{
		__ReportUnknownLoginHeader(byHeader);
		return true;
	}
	++m_dwGameSkipped;
	if (!m_abGameSkipNoted[byHeader])
	{
		m_abGameSkipNoted[byHeader] = true;
		TraceDebugError("CPythonNetworkStream::GamePhase - header %d skipped (no game handler)", byHeader);
	}
	return true;
}

void CPythonNetworkStream::ReceiveOnce()
{
	if (m_strPhase == "Game" || m_strPhase == "Loading")
		GamePhase();
	else
		__RecvOnePacket();
}
