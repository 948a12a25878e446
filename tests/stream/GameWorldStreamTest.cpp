// The game phase's world packets through the stream's packet path (framed bytes in, calls on
// the GAME window and stored values out): server time and affects, character details that need
// no character, the mini-map's marks, way points and guild areas, the chat packet's server
// commands with the tokeniser, and the header-3 chat sender. Characters in view are the
// character world's (GameWorldCharacterTest.cpp).
#include "GameStreamTestSupport.h"

#include "stream/PythonNetworkStream.h"
#include "base/Timer.h"
#include "game/PythonPlayer.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "social/GuildMarkDownloader.h"
#include "tools/testserver/CharacterPackets.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/GameWorldPackets.h"
#include "world/PythonMiniMap.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{
	// The GAME window records every call; its server-command hook answers RUN_RESULT (None by
	// default: the script then handles every command).
	const char c_szRecorders[] = R"(
class Game(Recorder):
    run_result = None
    def BINARY_ServerCommand_Run(self, text):
        calls.append('run(%s)' % text)
        return self.run_result
game = Game('game')
parser = Game('parser')
)";

	struct SStream
	{
		k4test::CSteppedClock        kClock{50000, CPythonNetworkStream::REFRESH_HOLD_OFF_MS};
		CPythonPlayer        kPlayer;
		CPythonMiniMap       kMiniMap;
		CGuildMarkDownloader kMarks;
		CPythonNetworkStream kStream;

		SStream()
		{
			EXPECT_TRUE(k4test::RunRecorders(c_szRecorders));
			kStream.SetRecvBufferSize(65536);
			kStream.SetSendBufferSize(65536);
			kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("game"));
			Feed(fake::Phase(5));
			Raised();
			Calls();
		}
		~SStream() { kStream.ResetScriptObjects(); }

		void Feed(const std::vector<uint8_t>& c_rkBytes) { kStream.ProcessPacketBytes(c_rkBytes.data(), c_rkBytes.size()); }
		void Feed(std::initializer_list<std::vector<uint8_t>> kPackets) { k4test::FeedTogether(kStream, kPackets); }
		std::string Calls() { return k4test::TakeCalls(); }
		std::vector<uint8_t> Sent()
		{
			const uint8_t* c_pb = kStream.GetSendData();
			return std::vector<uint8_t>(c_pb, c_pb + kStream.GetSendBufferSize());
		}
		// The refreshes raised since the last look (bits of RefreshBits), then none: the clock
		// stands, so the refresh step holds them until this look moves it past the hold-off and
		// lets one pass serve them; the pass's GAME window calls stay out of the transcript.
		uint32_t Raised()
		{
			uint32_t dwRaised = 0;
			for (int i = 0; i < CPythonNetworkStream::REFRESH_NUM; ++i)
				if (kStream.IsRefreshRaised(i))
					dwRaised |= 1u << i;
			if (dwRaised)
			{
				k4test::Run("calls_before_pass = list(calls)");
				kClock.Step();
				Feed(fake::EmptyNotice());
				k4test::Run("calls[:] = calls_before_pass");
				for (int i = 0; i < CPythonNetworkStream::REFRESH_NUM; ++i)
					EXPECT_FALSE(kStream.IsRefreshRaised(i)) << "the pass serves refresh " << i;
			}
			return dwRaised;
		}
	};

	void StartErrors() { testing::internal::CaptureStderr(); }
	std::string Errors() { return testing::internal::GetCapturedStderr(); }
	bool Has(const std::string& c_rstrText, const std::string& c_rstrPart) { return c_rstrText.find(c_rstrPart) != std::string::npos; }
}

TEST(GameWorldTime, ServerTimeAndAffectsReachTheGameWindowAndTheEnergyEnd)
{
	SStream s;
	const int32_t c_iServerTime = 1700000000;
	s.Feed(fake::ServerTime(c_iServerTime));
	EXPECT_EQ(s.Calls(), "game.OnServerTimeSync");

	struct SCase
	{
		const char* c_szName;
		uint8_t     byPoint;
		int32_t     iDuration;
		bool        bEnergyEnd;
	};
	const SCase c_akCases[] = {
		{"energy for 600 s", 128, 600, true},
		{"another point", 1, 900, false},
		{"a negative duration passes through", 128, -5, true},
	};
	for (const SCase& c : c_akCases)
	{
		s.kPlayer.SetStatus(129, 7);
		s.Feed(fake::AffectAdd(200, c.byPoint, 35, 4, c.iDuration, 12));
		EXPECT_EQ(s.Calls(), "game.BINARY_NEW_AddAffect(200, " + std::to_string(c.byPoint) + ", 35, 4, " + std::to_string(c.iDuration) + ", 12)")
			<< c.c_szName;
		const int64_t c_qwEnd = int64_t(int32_t(s.kPlayer.GetStatus(129)));
		if (c.bEnergyEnd)
		{
			// The stamp counts the seconds since header 106: at most one more here.
			EXPECT_GE(c_qwEnd, int64_t(c_iServerTime) + c.iDuration) << c.c_szName;
			EXPECT_LE(c_qwEnd, int64_t(c_iServerTime) + c.iDuration + 1) << c.c_szName;
			EXPECT_EQ(s.Raised(), k4test::RefreshBits({CPythonNetworkStream::REFRESH_STATUS})) << c.c_szName;
		}
		else
		{
			EXPECT_EQ(c_qwEnd, 7) << c.c_szName;
			EXPECT_EQ(s.Raised(), 0u) << c.c_szName;
		}
	}
	s.kPlayer.SetStatus(129, 9);
	s.Feed(fake::AffectRemove(200, 128));
	EXPECT_EQ(s.Calls(), "game.BINARY_NEW_RemoveAffect(200, 128)");
	EXPECT_EQ(s.kPlayer.GetStatus(129), 9u) << "a removal leaves the energy end alone";
	EXPECT_EQ(s.Raised(), 0u);
}

TEST(GameWorldDetails, ErrorLinesTargetDirectionSkillGroupAndUpdates)
{
	SStream s;
	SFakeCharacterAdd2 kAdd2;
	kAdd2.dwVID = 40;
	kAdd2.wRace = 20038;	// an ignored race: still the line
	SFakeCharacterDetails kDetails;
	kDetails.dwVID   = 41;	// the pending record is empty: a VID that differs
	kDetails.strName = "stranger";
	StartErrors();
	s.Feed({fake::CharacterAdd2(kAdd2), fake::CharacterDetails(kDetails), fake::Damage(999, 0, 50), fake::EmptyNotice()});
	const std::string c_strErrors = Errors();
	EXPECT_TRUE(Has(c_strErrors, "TPacketGCCharacterAdd2는 쓰지 않는 패킷입니다.")) << c_strErrors;
	EXPECT_TRUE(Has(c_strErrors, "TPacketGCCharacterAdditionalInfo name=stranger vid=41 race=0 Error")) << c_strErrors;
	EXPECT_FALSE(Has(c_strErrors, "does not handle")) << "every record was whole";
	EXPECT_EQ(s.kStream.GetNetworkActorManager().FindActor(40), nullptr) << "race 20038 is never shown";
	EXPECT_EQ(s.kStream.GetNetworkActorManager().FindActor(41), nullptr);

	// Header 110: type 1 sets the player's target point; another type reads only its head,
	// its body consumed with the packet.
	int32_t iX = 0, iY = 0;
	s.Feed(fake::TargetDirection(2, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}));
	EXPECT_FALSE(s.kPlayer.GetTargetDirection(&iX, &iY));
	s.Feed(fake::TargetDirection(1, 1234, -5678));
	ASSERT_TRUE(s.kPlayer.GetTargetDirection(&iX, &iY));
	EXPECT_EQ(iX, 1234);
	EXPECT_EQ(iY, -5678);
	std::vector<uint8_t> kShort = fake::TargetDirection(1, 1, 1);
	kShort.resize(8);
	kShort[1] = 8;
	StartErrors();
	s.Feed({kShort, fake::SkillGroup(3)});
	EXPECT_TRUE(Has(Errors(), "does not handle this header (header: 110")) << "a point cut short is refused";
	EXPECT_EQ(s.kStream.GetMainActorSkillGroup(), 3u) << "the packet behind it is handled";
	EXPECT_EQ(s.Raised(), k4test::RefreshBits({CPythonNetworkStream::REFRESH_CHARACTER}));

	// Header 117 of the main character raises the status, equipment and inventory refreshes;
	// another character's raises none.
	s.Feed(fake::CharacterUpdate2(77, 1, 2));
	EXPECT_EQ(s.Raised(), 0u);
	s.Feed(fake::Phase(4));
	s.Feed(fake::MainCharacter(77, 1, "hero", 0, 0, 1, 0));
	s.Feed(fake::Phase(5));
	s.Raised();
	s.Feed(fake::CharacterUpdate2(77, 1, 2));
	EXPECT_EQ(s.Raised(), k4test::RefreshBits({CPythonNetworkStream::REFRESH_STATUS, CPythonNetworkStream::REFRESH_EQUIPMENT,
	                                           CPythonNetworkStream::REFRESH_INVENTORY}));
}

// Header 136 completes the pending record of header 1 (a player waits for its details) and
// appends it to the network actor list with the details' name and look.
TEST(GameWorldDetails, TheDetailsCompleteThePendingCharacter)
{
	SStream s;
	SFakeCharacterAdd kAdd;
	kAdd.dwVID  = 51;
	kAdd.byType = 6;
	kAdd.wRace  = 2;
	kAdd.lX     = 500000;	// out of view: the record stays in the list without a character
	kAdd.lY     = 500000;
	s.Feed(fake::CharacterAdd(kAdd));
	EXPECT_EQ(s.kStream.GetNetworkActorManager().FindActor(51), nullptr) << "a player waits for its details";
	EXPECT_EQ(s.kStream.GetPendingCharacterRecord().m_dwVID, 51u);
	SFakeCharacterDetails kDetails;
	kDetails.dwVID   = 51;
	kDetails.strName = "gezgin";
	kDetails.dwArmor = 11;
	StartErrors();
	s.Feed(fake::CharacterDetails(kDetails));
	const std::string c_strErrors = Errors();
	EXPECT_FALSE(Has(c_strErrors, "TPacketGCCharacterAdditionalInfo")) << c_strErrors;
	const SNetworkActorRecord* c_pkRecord = s.kStream.GetNetworkActorManager().FindActor(51);
	ASSERT_NE(c_pkRecord, nullptr);
	EXPECT_EQ(c_pkRecord->m_stName, "gezgin");
	EXPECT_EQ(c_pkRecord->m_dwArmor, 11u);
	EXPECT_EQ(c_pkRecord->m_dwRace, 2u);
}

// Header 208 names a file from the server: a ".." folder is refused before anything is looked
// up; names under the asset root and plain pack names pass on.
TEST(GameWorldDetails, ASpecialEffectFileWithAParentFolderIsRefused)
{
	SStream s;
	struct SCase
	{
		const char* c_szFile;
		bool        bRefused;
	};
	const SCase c_akCases[] = {
		{"../x.mse", true},
		{"d:/vesk work/../../etc/x.mse", true},
		{"d:\\vesk work\\..\\x.mse", true},
		{"effect/..", true},
		{"d:/vesk work/effect/etc/x.mse", false},
		{"effect/x..y.mse", false},
		{"..x.mse", false},
	};
	for (const SCase& c : c_akCases)
	{
		StartErrors();
		s.Feed({fake::SpecialEffectFile(5, c.c_szFile), fake::Ping()});
		const std::string c_strErrors = Errors();
		EXPECT_EQ(Has(c_strErrors, "RecvSpecialEffectFilePacket - the effect file name"), c.bRefused) << c.c_szFile << "\n" << c_strErrors;
		EXPECT_FALSE(Has(c_strErrors, "does not handle")) << c.c_szFile;
	}
	EXPECT_EQ(s.Sent(), std::vector<uint8_t>(std::size(c_akCases), 254)) << "every ping behind it answered";
}

TEST(GameWorldMiniMap, AtlasMarksBoundedByTheirBytes)
{
	SStream s;
	s.kMiniMap.SetAtlasGeometry(51200.0f, 51200.0f, 256.0f, 256.0f);
	s.Feed(fake::AtlasMarks({{1, "guard", 1000, 2000}, {3, "gate to town", 3000, 4000}, {2, "other", 1, 1}}));
	ASSERT_EQ(s.kMiniMap.GetAtlasNPCMarks().size(), 1u);
	ASSERT_EQ(s.kMiniMap.GetAtlasWarpMarks().size(), 1u);
	EXPECT_EQ(s.kMiniMap.GetAtlasWarpMarks()[0].m_strName, "gate");
	EXPECT_FLOAT_EQ(s.kMiniMap.GetAtlasNPCMarks()[0].m_fAtlasX, 5.0f);

	s.Feed(fake::AtlasMarks({}));
	EXPECT_TRUE(s.kMiniMap.GetAtlasNPCMarks().empty()) << "count 0 clears both lists";
	EXPECT_TRUE(s.kMiniMap.GetAtlasWarpMarks().empty());

	// A count past the body reads only the records that came; the packet behind is handled.
	StartErrors();
	s.Feed({fake::AtlasMarks({{1, "one", 1, 1}, {1, "two", 2, 2}}, 500), fake::Ping()});
	const std::string c_strErrors = Errors();
	EXPECT_TRUE(Has(c_strErrors, "RecvAtlasMarkInfoPacket - count 500, but the packet of 73 bytes holds 2 records")) << c_strErrors;
	EXPECT_EQ(s.kMiniMap.GetAtlasNPCMarks().size(), 2u);
	EXPECT_EQ(s.Sent(), std::vector<uint8_t>{254});
}

TEST(GameWorldMiniMap, WayPointsRegisterMoveAndLeave)
{
	SStream s;
	s.kMiniMap.SetAtlasGeometry(51200.0f, 51200.0f, 256.0f, 256.0f);
	s.Feed({fake::WayPointRegister(7, "quest", 99, 1), fake::WayPointRegister(8, "follow", 55, 4), fake::WayPointRegister(7, "again", 1, 2)});
	EXPECT_EQ(s.Calls(), "game.BINARY_OpenAtlasWindow|game.BINARY_OpenAtlasWindow|game.BINARY_OpenAtlasWindow");
	CPythonMiniMap::SWayPoint k;
	ASSERT_TRUE(s.kMiniMap.GetWayPoint(7, &k));
	EXPECT_EQ(k.m_byType, 13);
	EXPECT_EQ(k.m_strName, "quest");
	EXPECT_EQ(k.m_dwVID, 0u) << "kind 1 keeps value 0";
	ASSERT_TRUE(s.kMiniMap.GetWayPoint(8, &k));
	EXPECT_EQ(k.m_dwVID, 55u);

	s.Feed({fake::WayPointPosition(7, 3000, 4000, 1), fake::WayPointPosition(7, 60000, 1, 0)});
	ASSERT_TRUE(s.kMiniMap.GetWayPoint(7, &k));
	EXPECT_FLOAT_EQ(k.m_fX, 3000.0f) << "a position off the atlas is not taken";
	EXPECT_FLOAT_EQ(k.m_fY, 4000.0f);
	s.Feed(fake::WayPointRemove(7));
	EXPECT_FALSE(s.kMiniMap.GetWayPoint(7, &k));
	EXPECT_TRUE(s.kMiniMap.GetWayPoint(8, &k));
}

TEST(GameWorldMiniMap, GuildAreasAndTheSymbolRequest)
{
	SStream s;
	s.kMiniMap.RegisterGuildArea(1, 1, 0, 0, 10, 10);
	s.Feed(fake::GuildAreas({}));
	EXPECT_TRUE(s.kMiniMap.GetGuildAreas().empty()) << "no records: the list is cleared";
	EXPECT_EQ(s.kMarks.GetSymbolRequestCount(), 1u) << "and the download still starts";
	EXPECT_TRUE(s.kMarks.GetSymbolRequest().empty());

	// A partial record after two whole ones is skipped with its line; the guilds of the whole
	// ones, owners only and duplicates kept, go to the download.
	StartErrors();
	s.Feed({fake::GuildAreas({{10, 100, 200, 300, 400, 77}, {11, 1, 2, 3, 4, 0}, {12, 5, 6, 7, 8, 77}}, 10), fake::Ping()});
	const std::string c_strErrors = Errors();
	EXPECT_TRUE(Has(c_strErrors, "RecvGuildAreaListPacket - a partial area record of 10 bytes skipped")) << c_strErrors;
	ASSERT_EQ(s.kMiniMap.GetGuildAreas().size(), 3u);
	EXPECT_EQ(s.kMiniMap.GetGuildAreas()[0].m_iID, 10);
	EXPECT_EQ(s.kMiniMap.GetGuildAreas()[0].m_dwGuildID, 77u);
	EXPECT_EQ(s.kMiniMap.GetGuildAreas()[0].m_iHeight, 400);
	EXPECT_EQ(s.kMarks.GetSymbolRequest(), (std::vector<uint32_t>{77, 77}));
	EXPECT_EQ(s.kMarks.GetSymbolRequestCount(), 2u);
	EXPECT_EQ(s.Sent(), std::vector<uint8_t>{254});
}

// Header 4: the server command type goes to the command parser with its text cut at 1024
// bytes; a line from a VID nobody has costs nothing, a notice goes to the GAME window, types 12
// and above are consumed and counted (the other types: tests/app/GameChatTest.cpp).
TEST(GameWorldChat, TheCommandTypeGoesToTheParserAndItsTextIsBounded)
{
	SStream s;
	s.Feed({fake::Chat(0, 5, "hero: hello"), fake::Chat(2, 0, "notice"), fake::Chat(12, 0, "later"), fake::ServerCommand("gift")});
	EXPECT_EQ(s.Calls(), "game.BINARY_SetTipMessage('notice',)|run(gift)");
	EXPECT_EQ(s.kStream.GetSkippedChatPackets(), 1u);
	s.Feed(fake::ServerCommand(std::string(1500, 'x')));
	EXPECT_EQ(s.Calls(), "run(" + std::string(1024, 'x') + ")");
	s.Feed(fake::ServerCommand(std::string("ab\0cd", 5)));
	EXPECT_EQ(s.Calls(), "run(ab)") << "the text ends at a zero byte";
}

TEST(ServerCommandTokens, SplitLineAndItsQuoteRule)
{
	struct SCase
	{
		const char*              c_szText;
		bool                     bResult;
		std::vector<std::string> kTokens;
	};
	const SCase c_akCases[] = {
		{"a b  c", true, {"a", "b", "c"}},
		{"  lead and trail  ", true, {"lead", "and", "trail"}},
		{"", false, {}},
		{"    ", false, {}},
		{"\"x y\" z", true, {"x y", "z"}},
		{"\"\"", true, {""}},
		{"a \"b c", false, {"a"}},	// an unclosed quote: false, the tokens before it stay
		{"\"ab\"cd", true, {"ab", "cd"}},
		{"a\"b c\"", true, {"a\"b", "c\""}},
	};
	for (const SCase& c : c_akCases)
	{
		std::vector<std::string> kTokens{"old"};
		EXPECT_EQ(SplitLine(c.c_szText, kTokens, " "), c.bResult) << c.c_szText;
		EXPECT_EQ(kTokens, c.kTokens) << c.c_szText;
	}
}

TEST(ServerCommandTokens, DirectionEffectsTurnByTheServersAngle)
{
	const struct { float fAngle, fRotation; } c_akCases[] = {{180.0f, 0.0f}, {0.0f, 180.0f}, {90.0f, 90.0f}, {270.0f, 270.0f}, {540.0f, 0.0f}};
	for (const auto& c : c_akCases)
		EXPECT_FLOAT_EQ(DirectionEffectRotation(c.fAngle), c.fRotation) << c.fAngle;
}

// Every edge of the command interpreter where the script does not handle the command.
TEST(ServerCommandTable, CommandsCallsAndLines)
{
	SStream s;
	k4test::Run("game.run_result = 0");
	struct SCase
	{
		const char* c_szText;
		const char* c_szCalls;		// after the script's run(...) call
		const char* c_szError;		// a part of the error output, or null for none
	};
	const SCase c_akCases[] = {
		{"gift", "game.Gift_Show", nullptr},
		{"GIFT", "game.Gift_Show", nullptr},
		{"cube open 5", "game.BINARY_Cube_Open(5,)", nullptr},
		{"cube OPEN 5", "", nullptr},	// sub-commands keep their case
		{"cube open", "", "Strange Parameter Count : 2"},
		{"cube", "", "Strange Parameter Count : 1"},
		{"cube close", "game.BINARY_Cube_Close", nullptr},
		{"cube info 1 2 3", "game.BINARY_Cube_UpdateInfo(1, 2, 3)", nullptr},
		{"cube info 1 2", "", "Strange Parameter Count : 4"},
		{"cube success 1 2", "game.BINARY_Cube_Succeed(1, 2)", nullptr},
		{"cube fail", "game.BINARY_Cube_Failed", nullptr},
		{"cube r_list 20383 4 result", "game.BINARY_Cube_ResultList(20383, 'result')", nullptr},
		{"cube r_list 20383 4", "", "Strange Parameter Count : 5"},
		{"cube m_info 1 2 text", "game.BINARY_Cube_MaterialInfo(1, 2, 'text')", nullptr},
		{"cube m_info 1", "", "Strange Parameter Count : 5"},
		{"cube other", "", nullptr},
		{"BettingMoney 5", "", nullptr},
		{"BettingMoney 5 6", "", "(c_szCommand=BettingMoney 5 6) - Strange Parameter Count : 3"},
		{"ObserverCount 12", "game.BINARY_BettingGuildWar_UpdateObserverCount(12,)", nullptr},
		{"Seperate 1 2 3", "game.BINARY_ArenaSeperate(1, 2, 3)", nullptr},
		{"ArenaInfo 4 5 x", "game.BINARY_ArenaInfo(4, 5, 0)", nullptr},	// no number reads as 0
		{"ArenaIndex 1 2", "", "Strange Parameter Count : 3"},
		{"Ranking a 1 b 2 c 3 d 4 e 5", "game.BINARY_UpdateRankingCount('a', 1, 'b', 2, 'c', 3, 'd', 4, 'e', 5)", nullptr},
		{"Ranking a 1 b 2 c 3 d 4 e", "", "Strange Parameter Count : 11"},
		{"ObserverMode 1", "game.BINARY_BettingGuildWar_SetObserverMode(1,)", nullptr},
		{"SanalEvrenMode 2", "game.BINARY_SetSanalEvrenMode(2,)", nullptr},
		{"DiceMode 1", "", nullptr},
		{"ObserverTeamInfo whatever here", "", nullptr},
		{"StartStaminaConsume 3 100", "", nullptr},
		{"StoneDetect 5 4 90", "", "(c_szCommand=StoneDetect 5 4 90) - Not Exist Instance"},
		{"ShopDetect 5 0 90", "", "Not Exist Instance"},
		{"StoneDetect 5 4", "", "Strange Parameter Count : 3"},
		{"GuildCompass 5 1 90 0", "", nullptr},	// no character: no line
		{"sms", "", nullptr},
		{"mobile_auth", "game.OnMobileAuthority", nullptr},
		{"messenger_auth bob", "game.OnMessengerAddFriendQuestion('bob',)", nullptr},
		{"messenger_auth", "", "Strange Parameter Count : 1"},
		{"setblockmode 3", "game.OnBlockMode(3,)", nullptr},
		{"setblockmode", "", "Strange Parameter Count : 1"},
		{"kiss 5", "", "Strange Parameter Count : 2"},
		{"kiss 5 6", "", nullptr},	// nobody there: nothing
		{"dance1", "", "Strange Parameter Count : 1"},
		{"DANCE1 5", "", nullptr},
		{"dance3 5", "", nullptr},
		{"Dance3 5", "", "Unknown Server Command Dance3 5 | Dance3"},
		{"joy", "", "Strange Parameter Count : 1"},
		{"xyz", "", "Unknown Server Command xyz | xyz"},
		{"gift \"open", "", nullptr},	// an unclosed quote: nothing
		{"\"gift\"", "game.Gift_Show", nullptr},
	};
	for (const SCase& c : c_akCases)
	{
		StartErrors();
		s.Feed(fake::ServerCommand(c.c_szText));
		const std::string c_strErrors = Errors();
		const std::string c_strCalls  = std::string("run(") + c.c_szText + ")" + (*c.c_szCalls ? "|" : "") + c.c_szCalls;
		EXPECT_EQ(s.Calls(), c_strCalls) << c.c_szText;
		if (c.c_szError)
			EXPECT_TRUE(Has(c_strErrors, c.c_szError)) << c.c_szText << "\n" << c_strErrors;
		else
			EXPECT_FALSE(Has(c_strErrors, "SYSERR")) << c.c_szText << "\n" << c_strErrors;
	}
	EXPECT_TRUE(s.kPlayer.IsObserverMode());
	EXPECT_TRUE(s.kPlayer.IsSanalEvrenMode());
	EXPECT_TRUE(s.kPlayer.IsDiceMode());
	EXPECT_TRUE(s.kPlayer.IsConsumingStamina());
	EXPECT_EQ(s.kPlayer.GetStatus(9), 100u);
	EXPECT_TRUE(s.kPlayer.GetMobileFlag());
	s.Feed(fake::ServerCommand("nosms"));
	s.Feed(fake::ServerCommand("StopStaminaConsume 40"));
	EXPECT_FALSE(s.kPlayer.GetMobileFlag());
	EXPECT_FALSE(s.kPlayer.IsConsumingStamina());
	EXPECT_EQ(s.kPlayer.GetStatus(9), 40u);
}

TEST(ServerCommandTable, TheScriptDecidesFirst)
{
	SStream s;
	struct SCase
	{
		const char* c_szResult;
		const char* c_szCalls;
	};
	const SCase c_akCases[] = {
		{"None", "run(gift)"},		// nothing returned: handled
		{"1", "run(gift)"},
		{"'text'", "run(gift)"},
		{"True", "run(gift)"},
		{"0", "run(gift)|game.Gift_Show"},
		{"False", "run(gift)|game.Gift_Show"},
	};
	for (const SCase& c : c_akCases)
	{
		k4test::Run(std::string("game.run_result = ") + c.c_szResult);
		s.Feed(fake::ServerCommand("gift"));
		EXPECT_EQ(s.Calls(), c.c_szCalls) << c.c_szResult;
	}
	// "ConsoleEnable" in any case never reaches the script.
	s.Feed({fake::ServerCommand("CONSOLEENABLE"), fake::ServerCommand("consoleenable")});
	EXPECT_EQ(s.Calls(), "");

	// Without a GAME window the parser window sees the command; the table's calls then go
	// nowhere.
	s.kStream.ClearPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("game"));
	s.kStream.SetServerCommandParserWindow(k4test::MainObject("parser"));
	k4test::Run("parser.run_result = 0");
	s.Feed(fake::ServerCommand("gift"));
	EXPECT_EQ(s.Calls(), "run(gift)");
}

TEST(ServerCommandTable, QuitEndsTheLoopAndComboIsRemembered)
{
	SStream s;
	k4test::Run("game.run_result = 0");
	platform::SWindowEvent kEvent;
	while (platform::PollWindowEvent(kEvent))
		;
	s.Feed(fake::ServerCommand("QUIT"));
	bool bQuit = false;
	while (platform::PollWindowEvent(kEvent))
		bQuit = bQuit || kEvent.eType == platform::WINDOW_EVENT_QUIT;
	EXPECT_TRUE(bQuit) << "command words ignore case";

	s.Feed(fake::ServerCommand("combo 1"));
	EXPECT_TRUE(s.kStream.IsComboSkillFlag());
	StartErrors();
	s.Feed(fake::ServerCommand("combo"));
	EXPECT_TRUE(Has(Errors(), "(c_szCommand=combo) - Strange Parameter Count : 1"));
	EXPECT_TRUE(s.kStream.IsComboSkillFlag()) << "a command without its token changes nothing";
	s.Feed(fake::Phase(5));
	EXPECT_FALSE(s.kStream.IsComboSkillFlag()) << "entering the game forgets it";
	s.Feed(fake::ServerCommand("combo 1"));
	s.Feed(fake::ServerCommand("combo 0"));
	EXPECT_FALSE(s.kStream.IsComboSkillFlag()) << "a zero forgets it";
}

TEST(GameStreamChatSender, LengthsAndTheRememberedCommand)
{
	SStream s;
	struct SCase
	{
		std::string strText;
		uint8_t     byType;
		bool        bSent;
		std::string strWire;	// the text the packet carries
	};
	const SCase c_akCases[] = {
		{std::string(511, 'a'), 0, true, std::string(511, 'a')},
		{std::string(512, 'a'), 0, false, ""},
		{"", 0, false, ""},
		{"/", 0, true, "/"},			// nothing remembered yet: sent as it is
		{"/ride", 6, true, "/ride"},
		{"/", 0, true, "/ride"},
		{"hello", 1, true, "hello"},
		{"/", 0, true, "/ride"},		// plain talk does not replace it
		{"/x", 0, true, "/x"},
		{"/", 0, true, "/x"},
	};
	for (const SCase& c : c_akCases)
	{
		const size_t c_uBefore = s.Sent().size();
		EXPECT_TRUE(s.kStream.SendChatPacket(c.strText.c_str(), c.byType)) << c.strText.size();
		const std::vector<uint8_t> c_kAll = s.Sent();
		const std::vector<uint8_t> c_kPacket(c_kAll.begin() + long(c_uBefore), c_kAll.end());
		if (!c.bSent)
		{
			EXPECT_TRUE(c_kPacket.empty()) << c.strText.size();
			continue;
		}
		uint8_t     byType = 0xFF;
		std::string strText;
		ASSERT_TRUE(fake::ReadClientChat(c_kPacket, &byType, &strText)) << c.strText.size();
		EXPECT_EQ(byType, c.byType);
		EXPECT_EQ(strText, c.strWire);
		EXPECT_EQ(c_kPacket.size(), c.strWire.size() + 5) << "total size = text + 5";
	}
}
