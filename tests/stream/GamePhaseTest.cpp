// The game-phase call over input buffered as from the socket: its per-call bound and backlog rule,
// the phase packets that end a call, what an unhandled or refused packet costs, the deferred
// refreshes of the GAME window on a stepped clock, and the profiler zones of the call.
#include "GameStreamTestSupport.h"

#include "stream/PythonNetworkStream.h"
#include "base/Profiler.h"
#include "base/Timer.h"
#include "tests/stream/GamePhaseFuzzInput.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "platform/Time.h"
#include "tools/testserver/CharacterPackets.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/GameWorldPackets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
	const char c_szRecorders[] = R"(
game_window = Recorder('game')
)";

	enum { MAIN_VID = 1234 };

	// A stream in the Game phase of the main character MAIN_VID, with a GAME window that records.
	struct SGameStream
	{
		CPythonPlayer        kPlayer;
		CPythonNetworkStream kStream;

		explicit SGameStream(int iRecv = 262144)
		{
			EXPECT_TRUE(k4test::RunRecorders(c_szRecorders));
			kStream.SetRecvBufferSize(iRecv);
			kStream.SetSendBufferSize(262144);
			kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, PyDict_GetItemString(k4test::Launcher().GetMainDict(), "game_window"));
			kStream.ProcessPacketBytes(fake::Phase(4).data(), 2);
			kStream.ProcessPacketBytes(fake::Phase(5).data(), 2);
			// The main character's VID as its packet would have told the player (the packet itself
			// would send the loading reports, whose device text is made once per process).
			kPlayer.SetMainCharacterIndex(MAIN_VID);
			Calls();
			Pongs();
		}
		~SGameStream() { kStream.ResetScriptObjects(); }

		// Buffers the packets as the socket would, without handling them.
		void Queue(const std::vector<std::vector<uint8_t>>& c_rkPackets)
		{
			for (const std::vector<uint8_t>& c_rk : c_rkPackets)
				ASSERT_TRUE(kStream.AppendInputBytes(c_rk.data(), c_rk.size()));
		}
		std::string Calls() { return k4test::TakeCalls(); }
		// The pongs (one byte each) sent since the last look; other packets are not expected.
		size_t Pongs()
		{
			const uint8_t* c_pb = kStream.GetSendData();
			size_t uPongs = 0;
			for (int i = m_iSeen; i < kStream.GetSendBufferSize(); ++i)
				uPongs += c_pb[i] == 254 ? 1 : 0;
			m_iSeen = kStream.GetSendBufferSize();
			return uPongs;
		}
		int m_iSeen = 0;
	};

	std::vector<std::vector<uint8_t>> Pings(size_t uCount) { return std::vector<std::vector<uint8_t>>(uCount, fake::Ping()); }

	// Header 114 (6 bytes) of a type no special effect has: its line, nothing else.
	std::vector<uint8_t> UnknownSpecialEffect() { return fake::SpecialEffect(25, MAIN_VID); }

	void StartErrors() { testing::internal::CaptureStderr(); }
	std::string Errors() { return testing::internal::GetCapturedStderr(); }
}

TEST(GamePhaseBound, ThirtyNinePacketsACallUnlessABacklogWaits)
{
	struct SCase
	{
		const char* c_szName;
		size_t      uPings;
		size_t      uFirstCall;
	};
	const SCase c_akCases[] = {
		{"39 small packets: all in one call", 39, 39},
		{"40 small packets: the 40th waits", 40, 39},
		{"100 small packets under 8192 bytes", 100, 39},
	};
	for (const SCase& c : c_akCases)
	{
		SGameStream s;
		s.Queue(Pings(c.uPings));
		s.kStream.ReceiveOnce();
		EXPECT_EQ(s.Pongs(), c.uFirstCall) << c.c_szName;
		s.kStream.ReceiveOnce();
		EXPECT_EQ(s.Pongs(), std::min<size_t>(c.uPings - c.uFirstCall, 39)) << c.c_szName << ": the next call";
	}

	// A backlog: the call goes on past 39 while 8192 bytes or more wait, and stops at the first
	// packet that finds fewer waiting (10000 pings: after 1808 of them 8192 bytes wait, after
	// 1809 8191).
	SGameStream s;
	s.Queue(Pings(10000));
	s.kStream.ReceiveOnce();
	EXPECT_EQ(s.Pongs(), 1809u);
	EXPECT_EQ(s.kStream.GetRecvBufferSize(), 8191);
}

TEST(GamePhaseBound, LoadingHandlesEveryWholePacketInOneCall)
{
	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	kStream.EnterPhaseLoading();
	for (int i = 0; i < 100; ++i)
		ASSERT_TRUE(kStream.AppendInputBytes(fake::Ping().data(), 1));
	kStream.ReceiveOnce();
	EXPECT_EQ(kStream.GetSendBufferSize(), 100);
	EXPECT_EQ(kStream.GetRecvBufferSize(), 0);
}

TEST(GamePhaseBound, APhasePacketEndsTheCallWithoutTheRefreshStep)
{
	SGameStream s;
	EXPECT_TRUE(s.kStream.IsRefreshRaised(CPythonNetworkStream::REFRESH_STATUS)) << "entering Game raises it";
	s.Queue({fake::Ping(), fake::Ping(), fake::Phase(5), fake::Ping(), fake::Ping()});
	s.kStream.ReceiveOnce();
	EXPECT_EQ(s.Pongs(), 2u) << "the packets behind the phase packet wait";
	EXPECT_EQ(s.Calls(), "game.SetApplicationText") << "no refresh call in the call that took it";
	EXPECT_TRUE(s.kStream.IsRefreshRaised(CPythonNetworkStream::REFRESH_STATUS));
	s.kStream.ReceiveOnce();
	EXPECT_EQ(s.Pongs(), 2u);
	EXPECT_EQ(s.Calls(), "game.RefreshStatus");
	EXPECT_FALSE(s.kStream.IsRefreshRaised(CPythonNetworkStream::REFRESH_STATUS));
}

// An unknown header and a refused packet cost exactly themselves: the packets around them are
// handled, the refresh step still runs.
TEST(GamePhaseFailures, AnUnknownHeaderAndARefusedPacketCostOnlyThemselves)
{
	SGameStream s;
	std::vector<uint8_t> kUnknown = fake::LoginFailure("X", 0);	// header 7: no case in the Game phase
	StartErrors();
	s.Queue({fake::Ping(), fake::PairLookup(999, 0), fake::Ping(), kUnknown, fake::Ping(), fake::DuelStart({5})});
	s.kStream.ReceiveOnce();
	const std::string c_strErrors = Errors();
	EXPECT_EQ(s.Pongs(), 3u);
	EXPECT_NE(c_strErrors.find("CPythonNetworkStream::RecvCharacterPairLookupPacket - VID 999 has no character"), std::string::npos)
	    << "36 for an unknown VID names what it refused";
	EXPECT_NE(c_strErrors.find(": 7, state Game"), std::string::npos);
	EXPECT_NE(c_strErrors.find("RecvDuelStartPacket - MainCharacter is NULL"), std::string::npos);
	EXPECT_EQ(c_strErrors.find("does not handle this header"), std::string::npos) << "the phase handles both: " << c_strErrors;
	EXPECT_EQ(s.Calls(), "game.RefreshStatus");
	EXPECT_EQ(s.kStream.GetRecvBufferSize(), 0);
}

TEST(GamePhaseFailures, ADynamicTotalBelowItsHeadDropsTheInput)
{
	SGameStream s;
	StartErrors();
	s.Queue({std::vector<uint8_t>{5, 2, 0}, fake::Ping()});
	s.kStream.ReceiveOnce();
	Errors();
	EXPECT_EQ(s.Pongs(), 0u);
	EXPECT_EQ(s.kStream.GetRecvBufferSize(), 0) << "the framing cannot resynchronise: the input goes";
}

TEST(GamePhaseFailures, ShortEntriesAndUnknownSpecialEffectsCostALineEach)
{
	SGameStream s;
	StartErrors();
	s.Queue({fake::SyncPosition({{77, 1, 2}}, 5), UnknownSpecialEffect(), fake::SpecialEffect(0, MAIN_VID), fake::Ping()});
	s.kStream.ReceiveOnce();
	const std::string c_strErrors = Errors();
	EXPECT_NE(c_strErrors.find("RecvSyncPositionPacket - 5 bytes after the last whole entry skipped"), std::string::npos);
	EXPECT_NE(c_strErrors.find("25 \xb4\xc2 \xbe\xf8\xb4\xc2 "), std::string::npos) << c_strErrors;
	EXPECT_NE(c_strErrors.find("0 \xb4\xc2 \xbe\xf8\xb4\xc2 "), std::string::npos) << c_strErrors;
	EXPECT_EQ(s.kStream.GetUnhandledGamePackets(), 0u) << "header 114 has its handler";
	EXPECT_EQ(s.Pongs(), 1u);
}

// Header 19 of the main character raises three flags and calls "RefreshAlignment" at once; the
// refresh passes are 300 ms apart on the stepped clock (100 ms a step).
TEST(GamePhaseRefresh, PassesServeEveryFlagInOrderAtMostEvery300Ms)
{
	k4test::CSteppedClock kClock(50000);
	SGameStream   s;
	SFakeCharacterUpdate kUpdate;
	kUpdate.dwVID = MAIN_VID;
	const std::vector<uint8_t> c_kUpdate = fake::CharacterUpdate(kUpdate);

	struct SStep
	{
		int         iSteps;		// clock steps before the call
		bool        bUpdate;	// a header 19 of the main character in the call
		const char* c_szCalls;
	};
	const SStep c_akSteps[] = {
		{0, true, "game.SetApplicationText2|game.RefreshAlignment|game.RefreshEquipment|game.RefreshInventory|game.RefreshStatus"},
		{1, true, "game.SetApplicationText2|game.RefreshAlignment"},	// 100 ms after the pass: held
		{1, true, "game.SetApplicationText2|game.RefreshAlignment"},	// 200 ms
		{1, false, "game.RefreshEquipment|game.RefreshInventory|game.RefreshStatus"},	// 300 ms: one call each
		{1, false, ""},													// nothing raised
		{5, false, ""},
	};
	for (size_t i = 0; i < sizeof(c_akSteps) / sizeof(c_akSteps[0]); ++i)
	{
		kClock.Step(c_akSteps[i].iSteps);
		if (c_akSteps[i].bUpdate)
			s.Queue({c_kUpdate});
		s.kStream.ReceiveOnce();
		EXPECT_EQ(s.Calls(), c_akSteps[i].c_szCalls) << "step " << i;
	}

	// A header 19 of another character touches no flag.
	kUpdate.dwVID = 99;
	s.Queue({fake::CharacterUpdate(kUpdate)});
	s.kStream.ReceiveOnce();
	EXPECT_EQ(s.Calls(), "game.SetApplicationText2");
}

TEST(GamePhaseRefresh, TheHoldOffHoldsAcrossTheClockWrap)
{
	k4test::CSteppedClock kClock(0u - 150u);	// 150 ms before the millisecond clock wraps
	SGameStream   s;
	SFakeCharacterUpdate kUpdate;
	kUpdate.dwVID = MAIN_VID;
	s.Queue({fake::CharacterUpdate(kUpdate)});
	s.kStream.ReceiveOnce();
	s.Calls();
	kClock.Step(2);	// 50 ms after the wrap, 200 ms after the pass
	s.Queue({fake::CharacterUpdate(kUpdate)});
	s.kStream.ReceiveOnce();
	EXPECT_EQ(s.Calls(), "game.SetApplicationText2|game.RefreshAlignment") << "held: the pass was 200 ms ago";
	kClock.Step(1);
	s.kStream.ReceiveOnce();
	EXPECT_EQ(s.Calls(), "game.RefreshEquipment|game.RefreshInventory|game.RefreshStatus");
}

TEST(GamePhaseProfiler, EveryHeaderHasItsZoneAndTheBoundItsMarks)
{
	SGameStream s;
	SetProfilerEnabled(true, true);
	ClearProfileZones();
	s.Queue(Pings(45));
	s.kStream.ReceiveOnce();
	std::vector<std::string> kNames;
	for (uint32_t i = 0; i < GetProfileZoneCount(); ++i)
		kNames.push_back(GetProfileZones()[i].c_szName);
	const uint32_t c_dwCount = GetProfileZoneCount();
	uint32_t dwPingCalls = 0;
	for (uint32_t i = 0; i < c_dwCount; ++i)
		if (!std::strcmp(GetProfileZones()[i].c_szName, "Net::Hdr44"))
			dwPingCalls = GetProfileZones()[i].dwCalls;
	ClearProfileZones();
	SetProfilerEnabled(false, false);
	EXPECT_EQ(dwPingCalls, 39u);
	EXPECT_NE(std::find(kNames.begin(), kNames.end(), "Net::Sinir durus"), kNames.end());
	EXPECT_EQ(std::find(kNames.begin(), kNames.end(), "Net::Sinir >=2KB"), kNames.end()) << "6 bytes wait";
}

// The fuzz target itself over random input: unbuilt characters (no race data) under the VIDs the
// handlers name.
TEST(GamePhaseFuzzing, RandomFramedPacketsWithUnbuiltCharacters)
{
	std::mt19937 kRandom(33);
	testing::internal::CaptureStderr();
	for (int i = 0; i < 200; ++i)
	{
		std::vector<uint8_t> kBytes(kRandom() % 600);
		for (uint8_t& rby : kBytes)
			rby = uint8_t(kRandom() % 4 == 0 ? kRandom() % 4 : kRandom());	// small values name the VIDs 1 to 3
		CPythonCharacterManager kCharacters;
		CPythonPlayer           kPlayer;
		for (uint32_t dwVID : {1u, 2u, 3u})
			kCharacters.RegisterInstance(dwVID);
		kCharacters.SetMainInstance(1);
		CPythonNetworkStream kStream;
		kStream.SetRecvBufferSize(65536);
		kStream.SetSendBufferSize(65536);
		gamephasefuzz::Run(kStream, kBytes.data(), kBytes.size());
		kCharacters.Destroy();
	}
	testing::internal::GetCapturedStderr();
}
