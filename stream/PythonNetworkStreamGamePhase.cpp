// The game-phase call: whole packets from the input to their handlers within the call's bound,
// each timed under its header's profiler zone, then the deferred refreshes of the GAME window.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/Timer.h"

#include <cstdio>

namespace
{
	enum
	{
		HEADER_GC_HANDSHAKE_OK = 252,
		HEADER_GC_PHASE        = 253,
		HEADER_GC_HANDSHAKE    = 255,
		ZONE_NAME_SIZE         = 16,
	};

	// The GAME window's method of each refresh flag, in the refresh step's order.
	const char* const c_aszRefreshMethod[CPythonNetworkStream::REFRESH_NUM] = {
		"RefreshCharacter", "RefreshEquipment", "RefreshInventory", "RefreshExchange", "RefreshSkill", "RefreshSafebox",
		"RefreshMall", "RefreshStatus", "RefreshMessenger", "RefreshGuildInfoPage", "RefreshGuildBoardPage",
		"RefreshGuildMemberPage", "RefreshGuildMemberPageGradeComboBox", "RefreshGuildSkillPage", "RefreshGuildGradePage",
	};

	// Every header the game phase has a case for, its handler built or still to come. A framed
	// header outside this list is unknown to the game phase.
	const uint8_t c_abyGameHeaders[] = {
		1, 2, 3, 4, 5, 13, 14, 16, 17, 18, 19, 20, 21, 22, 25, 26, 27, 28, 29, 30, 31, 34, 36, 38, 39, 40, 41, 42, 43, 44, 45,
		46, 47, 48, 49, 50, 51, 61, 62, 63, 65, 69, 70, 71, 72, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89,
		91, 92, 95, 96, 97, 98, 99, 106, 110, 111, 112, 114, 115, 117, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129,
		130, 131, 132, 134, 135, 136, 171, 208, 209, 214, 216, 217, 218, 219, 220, 222, 223, 228, 229, 230, 231, 232, 233, 235,
		236, 237, 238, 239, 240, 252, 253, 255,
	};

	bool IsGameHeader(uint8_t byHeader)
	{
		for (uint8_t by : c_abyGameHeaders)
		{
			if (by == byHeader)
				return true;
		}
		return false;
	}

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
	if (!IsGameHeader(byHeader))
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
