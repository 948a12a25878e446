// The local player's packets through the game stream over the character tests' world (race 1 a
// player over the sample wolf): the requests byte for byte with the character-state filter, the
// guard and a full output buffer; the points, items, quick slots and skill levels the server
// sends, with the GAME window's calls and the deferred refreshes; and the Game phase's leave step.
#include "GameStreamTestSupport.h"

#include "stream/PythonNetworkStream.h"
#include "base/Timer.h"
#include "game/ItemManager.h"
#include "game/PythonItem.h"
#include "game/PythonPlayer.h"
#include "game/PythonTextTail.h"
#include "graphics/GraphicTextInstance.h"
#include "net/PairKey.h"
#include "net/SecureChannel.h"
#include "platform/Time.h"
#include "tests/stream/GamePhaseFuzzInput.h"
#include "tests/game/CharacterHarness.h"
#include "tools/k4proto/ProtoWriter.h"
#include "tools/testserver/CharacterPackets.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/GameWorldPackets.h"
#include "tools/testserver/PlayerPackets.h"
#include "tools/testserver/Scenario.h"
#include "tests/net/TrustedServer.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
	const char c_szRecorders[] = R"(
player_game_window = Recorder('game')
player_handler = Recorder('handler')
)";

	enum { MAIN_VID = 1, PLAYER_RACE = 1, SWORD = 10, BOW = 11, ARROW = 12 };

	using k4test::Bytes;
	void PutU32(std::vector<uint8_t>& r, uint32_t dw)
	{
		for (int i = 0; i < 4; ++i)
			r.push_back(uint8_t(dw >> (8 * i)));
	}

	class CGamePlayerStreamTest : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite() { k4test::Launcher(); }
		void SetUp() override
		{
			m_pkClock = std::make_unique<k4test::CSteppedClock>(40000, 1);
			if (!m_kWorld.HasSample())
				GTEST_SKIP() << "no sample data in this build";
			ASSERT_TRUE(k4test::RunRecorders(c_szRecorders));
			for (uint32_t dwVnum : {uint32_t(SWORD), uint32_t(BOW), uint32_t(ARROW)})
				m_kItems.FindOrCreateItemData(dwVnum)->SetRecord(ProtoWriter::MakeItem(dwVnum, "item", "item", 1, 0));
			m_kStream.SetRecvBufferSize(65536);
			m_kStream.SetSendBufferSize(65536);
			m_kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, PyDict_GetItemString(k4test::Launcher().GetMainDict(), "player_game_window"));
			k4test::EnterGameAs(m_kStream, MAIN_VID, PLAYER_RACE, "hero");
			ASSERT_NE(Main(), nullptr);
			Raised();
			Calls();
			Sent();
		}
		void TearDown() override
		{
			m_kStream.ResetScriptObjects();
			m_kStream.GetNetworkActorManager().Destroy();
			m_kWorld.Manager().Destroy();
			m_kItems.Destroy();
			CInstanceBase::ClearPVPKeys();
			CNetworkActorManager::ForgetRememberedMain();
			m_pkClock.reset();
		}

		void Feed(const std::vector<uint8_t>& c_rk) { m_kStream.ProcessPacketBytes(c_rk.data(), c_rk.size()); }
		std::string FeedErrors(const std::vector<uint8_t>& c_rk)
		{
			testing::internal::CaptureStderr();
			Feed(c_rk);
			return testing::internal::GetCapturedStderr();
		}
		std::string Calls() { return k4test::TakeCalls(); }
		// What the stream appended since the last look.
		std::vector<uint8_t> Sent()
		{
			const int c_iSize = m_kStream.GetSendBufferSize();
			std::vector<uint8_t> k(m_kStream.GetSendData() + m_iSentSeen, m_kStream.GetSendData() + c_iSize);
			m_iSentSeen = c_iSize;
			return k;
		}
		// The refreshes raised since the last look; then a pass past the hold-off serves them
		// (its calls stay out of the transcript).
		uint32_t Raised()
		{
			uint32_t dw = 0;
			for (int i = 0; i < CPythonNetworkStream::REFRESH_NUM; ++i)
				if (m_kStream.IsRefreshRaised(i))
					dw |= 1u << i;
			if (dw)
			{
				k4test::Run("calls_before_pass = list(calls)");
				m_pkClock->Step(CPythonNetworkStream::REFRESH_HOLD_OFF_MS + 1);
				Feed(fake::EmptyNotice());
				k4test::Run("calls[:] = calls_before_pass");
			}
			return dw;
		}
		CInstanceBase*  Main() { return m_kWorld.Manager().GetInstancePtr(MAIN_VID); }
		CActorInstance& MainActor() { return Main()->GetActorInstanceRef(); }

		std::unique_ptr<k4test::CSteppedClock> m_pkClock;
		chartest::CCharacterWorld m_kWorld;
		CItemManager              m_kItems;
		CPythonPlayer             m_kPlayer;
		CPythonNetworkStream      m_kStream;
		int                       m_iSentSeen = 0;
	};

	// A character state as it must leave: function, argument, direction, x, y, the server clock.
	std::vector<uint8_t> StateBytes(int iFunc, int iArg, int iDirection, int32_t lX, int32_t lY)
	{
		std::vector<uint8_t> k = Bytes({7, iFunc, iArg, iDirection});
		PutU32(k, uint32_t(lX));
		PutU32(k, uint32_t(lY));
		PutU32(k, GetServerMillisecond());
		return k;
	}
}

// ---- requests ------------------------------------------------------------------------------

TEST_F(CGamePlayerStreamTest, RequestsLeaveByteForByte)
{
	struct SCase
	{
		const char*          c_szName;
		bool                 bResult;
		std::vector<uint8_t> kBytes;
	};
	const SCase c_akCases[] = {
		{"attack", m_kStream.SendBattleAttackPacket(5, 0x01020304), Bytes({2, 5, 4, 3, 2, 1, 0, 0})},
		{"quick slot add", m_kStream.SendQuickSlotAddPacket(35, 2, 0x0102), Bytes({16, 35, 0, 2, 2, 1})},
		{"quick slot del", m_kStream.SendQuickSlotDelPacket(0x0203), Bytes({17, 3, 2})},
		{"quick slot swap", m_kStream.SendQuickSlotSwapPacket(1, 9), Bytes({18, 1, 0, 9, 0})},
		{"click", m_kStream.SendOnClickPacket(0x11223344, 7), Bytes({26, 0x44, 0x33, 0x22, 0x11, 7})},
		{"click of the player", m_kStream.SendOnClickPacket(9), Bytes({26, 9, 0, 0, 0, 0})},
		{"stance", m_kStream.SendCharacterPositionPacket(1), Bytes({28, 1})},
		{"fly target, truncated", m_kStream.SendFlyTargetingPacket(6, 100.9f, -5.7f, 3.0f), Bytes({51, 6, 0, 0, 0, 100, 0, 0, 0, 0xfb, 0xff, 0xff, 0xff})},
		{"use skill", m_kStream.SendUseSkillPacket(3, 6), Bytes({52, 3, 0, 0, 0, 6, 0, 0, 0})},
		{"add fly target", m_kStream.SendAddFlyTargetingPacket(0, 8000.5f, 2.0f, 0.0f), Bytes({53, 0, 0, 0, 0, 0x40, 0x1f, 0, 0, 2, 0, 0, 0})},
		{"shoot", m_kStream.SendShootPacket(0), Bytes({54, 0})},
		{"target", m_kStream.SendTargetPacket(6), Bytes({61, 6, 0, 0, 0})},
		{"fishing 359 as 71", m_kStream.SendFishingPacket(359), Bytes({82, 71})},
		{"fishing bite", m_kStream.SendFishingPacket(0), Bytes({82, 0})},
		{"fly target of no number", m_kStream.SendFlyTargetingPacket(6, std::nanf(""), 0.0f, 0.0f), {}},
	};
	std::vector<uint8_t> kAll;
	for (const SCase& c : c_akCases)
	{
		EXPECT_EQ(c.bResult, !c.kBytes.empty()) << c.c_szName;
		kAll.insert(kAll.end(), c.kBytes.begin(), c.kBytes.end());
	}
	EXPECT_EQ(fake::Hex(Sent()), fake::Hex(kAll));
}

TEST_F(CGamePlayerStreamTest, TheCharacterStateTurnsItsDirectionAndTakesTheActorsPlace)
{
	struct SCase
	{
		float       fRotation;
		uint32_t    eFunc, uArg;
		int         iDirection;	// -1: not sent
		const char* c_szWhy;
	};
	const SCase c_akCases[] = {
		{-90.0f, 0, 0, 54, "-90 + 360 = 270"},
		{362.0f, 1, 0, 0, "362 mod 360 = 2, 2/5 + 0.5 = 0.9"},
		{360.0f, 0, 0, 0, "72 wraps to 0"},
		{92.6f, 3, 21, 19, "a combo of 21 goes"},
		{92.6f, 3, 22, -1, "a combo above 21 never goes"},
		{-400.0f, 1, 0, 64, "below one turn: still a direction on the circle"},
	};
	float fX = 100.0f;
	for (const SCase& c : c_akCases)
	{
		fX += 10.0f;
		MainActor().SetPixelPosition(fX, 250.0f, 0.0f);
		m_pkClock->Step(20);
		EXPECT_TRUE(m_kStream.SendCharacterStatePacket(1.0f, 2.0f, 0.0f, c.fRotation, c.eFunc, c.uArg)) << c.c_szWhy;
		const std::vector<uint8_t> c_kExpected = c.iDirection < 0 ? std::vector<uint8_t>{} : StateBytes(int(c.eFunc), int(c.uArg), c.iDirection, int32_t(fX), 250);
		EXPECT_EQ(fake::Hex(Sent()), fake::Hex(c_kExpected)) << c.c_szWhy;
	}

	// An actor not placed yet stands at the origin: the caller's destination goes instead.
	MainActor().SetPixelPosition(0.0f, 0.0f, 0.0f);
	m_pkClock->Step(20);
	EXPECT_TRUE(m_kStream.SendCharacterStatePacket(321.7f, 45.2f, 0.0f, 0.0f, 1, 0));
	EXPECT_EQ(fake::Hex(Sent()), fake::Hex(StateBytes(1, 0, 0, 321, 45)));
	// A position or rotation that is no number sends nothing.
	m_pkClock->Step(20);
	EXPECT_FALSE(m_kStream.SendCharacterStatePacket(std::nanf(""), 0.0f, 0.0f, 0.0f, 1, 0));
	EXPECT_FALSE(m_kStream.SendCharacterStatePacket(0.0f, 0.0f, 0.0f, INFINITY, 1, 0));
	EXPECT_TRUE(Sent().empty());
}

TEST_F(CGamePlayerStreamTest, TheCharacterStateFilterDropsRepeatsAndBursts)
{
	MainActor().SetPixelPosition(500.0f, 500.0f, 0.0f);
	m_pkClock->Step(2000);
	// Two identical waits within 10 ms: the second stays.
	m_kStream.SendCharacterStatePacket(0.0f, 0.0f, 0.0f, 90.0f, 0, 0);
	EXPECT_EQ(Sent().size(), 16u);
	MainActor().SetPixelPosition(501.0f, 500.0f, 0.0f);
	m_pkClock->Step(5);
	EXPECT_TRUE(m_kStream.SendCharacterStatePacket(0.0f, 0.0f, 0.0f, 90.0f, 0, 0));
	EXPECT_TRUE(Sent().empty()) << "a wait after a wait in the same direction within 10 ms";
	// The same place, direction and function within a second.
	m_pkClock->Step(2000);
	m_kStream.SendCharacterStatePacket(0.0f, 0.0f, 0.0f, 90.0f, 1, 0);
	EXPECT_EQ(Sent().size(), 16u);
	m_pkClock->Step(500);
	m_kStream.SendCharacterStatePacket(0.0f, 0.0f, 0.0f, 90.0f, 1, 0);
	EXPECT_TRUE(Sent().empty()) << "nothing changed within a second";
	m_pkClock->Step(600);
	m_kStream.SendCharacterStatePacket(0.0f, 0.0f, 0.0f, 90.0f, 1, 0);
	EXPECT_EQ(Sent().size(), 16u) << "after a second it goes again";

	// Five waits at different places within 500 ms: the fifth stays; after 500 ms one goes again.
	m_pkClock->Step(2000);
	for (int i = 0; i < 5; ++i)
	{
		MainActor().SetPixelPosition(600.0f + float(i), 500.0f, 0.0f);
		m_pkClock->Step(20);
		m_kStream.SendCharacterStatePacket(0.0f, 0.0f, 0.0f, 90.0f, 0, 0);
		EXPECT_EQ(Sent().size(), i < 4 ? 16u : 0u) << "wait " << i;
	}
	m_pkClock->Step(501);
	MainActor().SetPixelPosition(700.0f, 500.0f, 0.0f);
	m_kStream.SendCharacterStatePacket(0.0f, 0.0f, 0.0f, 90.0f, 0, 0);
	EXPECT_EQ(Sent().size(), 16u);

	// Nine moves within 500 ms: the ninth stays; sixteen states of any kind fill the ring.
	m_pkClock->Step(2000);
	for (int i = 0; i < 9; ++i)
	{
		MainActor().SetPixelPosition(800.0f + float(i), 500.0f, 0.0f);
		m_pkClock->Step(20);
		m_kStream.SendCharacterStatePacket(0.0f, 0.0f, 0.0f, 90.0f, 1, 0);
		EXPECT_EQ(Sent().size(), i < 8 ? 16u : 0u) << "move " << i;
	}
	for (int i = 0; i < 9; ++i)
	{
		MainActor().SetPixelPosition(900.0f + float(i), 500.0f, 0.0f);
		m_pkClock->Step(5);
		m_kStream.SendCharacterStatePacket(0.0f, 0.0f, 0.0f, 90.0f, 3, uint32_t(i));
		EXPECT_EQ(Sent().size(), i < 8 ? 16u : 0u) << "attack " << i << ": 8 moves and 8 attacks fill the ring";
	}
}

// The guarded requests need a main character that can act; the others do not.
TEST_F(CGamePlayerStreamTest, TheGuardHoldsTheMainCharactersRequests)
{
	MainActor().SetStun(true);
	EXPECT_TRUE(m_kStream.SendBattleAttackPacket(1, 6));
	EXPECT_TRUE(m_kStream.SendCharacterStatePacket(1.0f, 1.0f, 0.0f, 0.0f, 1, 0));
	EXPECT_TRUE(m_kStream.SendQuickSlotAddPacket(1, 1, 1));
	EXPECT_TRUE(m_kStream.SendQuickSlotDelPacket(1));
	EXPECT_TRUE(m_kStream.SendQuickSlotSwapPacket(1, 2));
	EXPECT_TRUE(Sent().empty()) << "a stunned character sends nothing guarded";
	EXPECT_TRUE(m_kStream.SendTargetPacket(6));
	EXPECT_EQ(Sent().size(), 5u);
	MainActor().SetStun(false);
	EXPECT_TRUE(m_kStream.SendQuickSlotDelPacket(1));
	EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(CGamePlayerStreamTest, PositionSyncsGoWholeAndSplitAtTheirTotal)
{
	m_kStream.SetSendBufferSize(1 << 18);	// room for the longest list's two requests
	m_iSentSeen = 0;
	EXPECT_TRUE(m_kStream.SendSyncPositionPacket(nullptr, 0));
	EXPECT_TRUE(Sent().empty()) << "an empty list sends nothing";

	IAbstractGameStream::SSyncPositionElement akTwo[2];
	akTwo[0] = {7, 100, 200, 150, 250};
	akTwo[1] = {8, -1, 0, 0, 65536};
	EXPECT_TRUE(m_kStream.SendSyncPositionPacket(akTwo, 2));
	std::vector<uint8_t> kExpected = Bytes({190, 43, 0});
	for (const auto& c_rk : akTwo)
		for (uint32_t dw : {c_rk.dwVID, uint32_t(c_rk.lStartX), uint32_t(c_rk.lStartY), uint32_t(c_rk.lDestX), uint32_t(c_rk.lDestY)})
			PutU32(kExpected, dw);
	EXPECT_EQ(fake::Hex(Sent()), fake::Hex(kExpected));

	// 3277 elements do not fit one 16-bit total: 3276 in the first request, one in the second.
	std::vector<IAbstractGameStream::SSyncPositionElement> kMany(3277);
	for (size_t i = 0; i < kMany.size(); ++i)
		kMany[i].dwVID = uint32_t(i + 1);
	EXPECT_TRUE(m_kStream.SendSyncPositionPacket(kMany.data(), kMany.size()));
	const std::vector<uint8_t> c_kSent = Sent();
	ASSERT_EQ(c_kSent.size(), size_t(3 + 20 * 3276 + 3 + 20));
	EXPECT_EQ(c_kSent[0], 190);
	EXPECT_EQ(size_t(c_kSent[1]) | size_t(c_kSent[2]) << 8, size_t(3 + 20 * 3276));
	const size_t c_uSecond = 3 + 20 * 3276;
	EXPECT_EQ(c_kSent[c_uSecond], 190);
	EXPECT_EQ(c_kSent[c_uSecond + 1], 23);
	EXPECT_EQ(fake::U32(c_kSent, c_uSecond + 3), 3277u);
}

TEST_F(CGamePlayerStreamTest, AFullOutputBufferKeepsNothingOfARequest)
{
	// Two-byte requests until the buffer holds no more: no longer request fits then.
	int iFill = 0;
	while (iFill < 65536 && m_kStream.SendShootPacket(1))
		++iFill;
	ASSERT_LT(iFill, 65536);
	Sent();
	IAbstractGameStream::SSyncPositionElement kElement{7, 1, 1, 1, 1};
	MainActor().SetPixelPosition(10.0f, 10.0f, 0.0f);
	m_pkClock->Step(2000);
	const bool c_abResults[] = {
		m_kStream.SendBattleAttackPacket(1, 6),
		m_kStream.SendQuickSlotAddPacket(1, 1, 1),
		m_kStream.SendFlyTargetingPacket(6, 1.0f, 1.0f, 0.0f),
		m_kStream.SendUseSkillPacket(1, 6),
		m_kStream.SendTargetPacket(6),
		m_kStream.SendCharacterStatePacket(1.0f, 1.0f, 0.0f, 0.0f, 1, 0),
		m_kStream.SendSyncPositionPacket(&kElement, 1),
		m_kStream.SendOnClickPacket(6, 0),
	};
	for (size_t i = 0; i < sizeof(c_abResults) / sizeof(c_abResults[0]); ++i)
		EXPECT_FALSE(c_abResults[i]) << "request " << i;
	EXPECT_TRUE(Sent().empty());
}

// ---- what the server sends -----------------------------------------------------------------

TEST_F(CGamePlayerStreamTest, AllPointsAtOnceRefreshTheStatusAtOnce)
{
	std::vector<int32_t> kPoints(255, 0);
	kPoints[1]   = 42;
	kPoints[5]   = 900;
	kPoints[254] = -7;
	Feed(fake::Points(kPoints));
	EXPECT_EQ(m_kPlayer.GetStatus(1), 42u);
	EXPECT_EQ(m_kPlayer.GetStatus(5), 900u);
	EXPECT_EQ(int32_t(m_kPlayer.GetStatus(254)), -7);
	EXPECT_EQ(Calls(), "game.RefreshStatus");
	EXPECT_EQ(Raised(), 0u) << "not deferred";
}

TEST_F(CGamePlayerStreamTest, APointChangeSetsThePointAndRaisesItsRefreshes)
{
	using R = CPythonNetworkStream;
	struct SCase
	{
		uint32_t    dwVID;
		uint8_t     byType;
		int32_t     iAmount, iValue;
		uint32_t    dwRaised;
		const char* c_szCalls;
	};
	const SCase c_akCases[] = {
		{MAIN_VID, 11, 0, 5000, k4test::RefreshBits({R::REFRESH_STATUS}), ""},	// no money picked: no call
		{MAIN_VID, 11, 250, 5250, k4test::RefreshBits({R::REFRESH_STATUS}), "game.OnPickMoney(250,)"},
		{MAIN_VID, 145, 3, 10, k4test::RefreshBits({R::REFRESH_STATUS}), "game.OnPickCheque(3,)"},
		{MAIN_VID, 1, 1, 12, k4test::RefreshBits({R::REFRESH_STATUS, R::REFRESH_SKILL}), ""},
		{MAIN_VID, 15, 1, 9, k4test::RefreshBits({R::REFRESH_STATUS, R::REFRESH_SKILL}), ""},
		{MAIN_VID, 27, 1, 4, k4test::RefreshBits({R::REFRESH_SKILL}), ""},
		{MAIN_VID, 113, 1, 2, k4test::RefreshBits({R::REFRESH_SKILL}), ""},
		{MAIN_VID, 100, 1, 77, k4test::RefreshBits({R::REFRESH_STATUS}), ""},
		{6, 1, 1, 99, 0, ""},	// another character: only its point effect
		{MAIN_VID, 255, 1, 99, k4test::RefreshBits({R::REFRESH_STATUS}), ""},	// no such point: the line, the refresh
	};
	for (const SCase& c : c_akCases)
	{
		const std::string c_strErrors = FeedErrors(fake::PointChange(c.dwVID, c.byType, c.iAmount, c.iValue));
		EXPECT_EQ(Raised(), c.dwRaised) << int(c.byType);
		EXPECT_EQ(Calls(), c.c_szCalls) << int(c.byType);
		if (c.dwVID == MAIN_VID && c.byType < 255)
		{
			EXPECT_EQ(int32_t(m_kPlayer.GetStatus(c.byType)), c.iValue) << int(c.byType);
		}
		if (c.byType == 255)
		{
			EXPECT_NE(c_strErrors.find("Set Status Type Error"), std::string::npos) << c_strErrors;
		}
	}
	EXPECT_EQ(m_kPlayer.GetStatus(1), 12u) << "VID 6's change left the player's level";

	// Polymorph 0 ends the polymorph's value too.
	m_kPlayer.SetStatus(128, 5);
	m_kPlayer.SetStatus(129, 8);
	Feed(fake::PointChange(MAIN_VID, 128, -5, 0));
	EXPECT_EQ(m_kPlayer.GetStatus(128), 0u);
	EXPECT_EQ(m_kPlayer.GetStatus(129), 0u);
	Feed(fake::PointChange(MAIN_VID, 128, 1, 3));
	EXPECT_EQ(m_kPlayer.GetStatus(129), 0u);
	EXPECT_EQ(Raised(), k4test::RefreshBits({R::REFRESH_STATUS}));
}

TEST_F(CGamePlayerStreamTest, ItemsAreSetIntoTheirCells)
{
	using R = CPythonNetworkStream;
	SFakeItem kHighlighted;
	kHighlighted.wCell       = 5;
	kHighlighted.dwVnum      = SWORD;
	kHighlighted.byCount     = 1;
	kHighlighted.dwFlags     = 0x44;
	kHighlighted.dwValue     = 0x55;
	kHighlighted.byHighlight = 1;
	kHighlighted.alSockets[2] = -3;
	Feed(fake::ItemSetNew(kHighlighted));
	const SItemCell* c_pkCell = m_kPlayer.GetItemDataPtr(SItemPos(1, 5));
	ASSERT_NE(c_pkCell, nullptr);
	EXPECT_EQ(+c_pkCell->vnum, uint32_t(SWORD));
	EXPECT_EQ(+c_pkCell->flags, 0x44u);
	EXPECT_EQ(+c_pkCell->reserved, 0x55u);
	EXPECT_EQ(+c_pkCell->alSockets[2], -3);
	EXPECT_EQ(Calls(), "game.BINARY_Highlight_Item(1, 5)");
	EXPECT_EQ(Raised(), k4test::RefreshBits({R::REFRESH_INVENTORY}));

	// Header 20 leaves the flags and the further value at 0, whatever they were.
	SFakeItem kArrows;
	kArrows.wCell   = 5;
	kArrows.dwVnum  = ARROW;
	kArrows.byCount = 200;
	kArrows.dwBind  = 9;
	kArrows.abyAttrType[6] = 4;
	kArrows.asAttrValue[6] = -12;
	kArrows.dwChangeLook   = 77;
	kArrows.abyBloodType[1] = 2;
	kArrows.alBloodValue[1] = -100000;
	Feed(fake::ItemSet(kArrows));
	EXPECT_EQ(+c_pkCell->vnum, uint32_t(ARROW));
	EXPECT_EQ(+c_pkCell->count, 200);
	EXPECT_EQ(+c_pkCell->bind, 9u);
	EXPECT_EQ(+c_pkCell->flags, 0u);
	EXPECT_EQ(+c_pkCell->reserved, 0u);
	EXPECT_EQ(+c_pkCell->alSockets[2], 0);
	EXPECT_EQ(+c_pkCell->aAttr[6].bType, 4);
	EXPECT_EQ(+c_pkCell->aAttr[6].sValue, -12);
	EXPECT_EQ(+c_pkCell->dwChangeLookVnum, 77u);
	EXPECT_EQ(+c_pkCell->aBlood[1].lValue, -100000);
	EXPECT_EQ(Calls(), "");
	EXPECT_EQ(Raised(), k4test::RefreshBits({R::REFRESH_INVENTORY}));

	// The switchbot window refreshes at once and raises nothing.
	SFakeItem kSwitchbot = kArrows;
	kSwitchbot.byWindow = 8;
	kSwitchbot.wCell    = 4;
	kSwitchbot.byHighlight = 1;
	for (const std::vector<uint8_t>& c_rk : {fake::ItemSet(kSwitchbot), fake::ItemSetNew(kSwitchbot)})
	{
		Feed(c_rk);
		EXPECT_EQ(Calls(), "game.RefreshSwitchbotWindow");
		EXPECT_EQ(Raised(), 0u);
	}
	EXPECT_EQ(m_kPlayer.GetItemIndex(SItemPos(8, 4)), uint32_t(ARROW));

	// An unknown vnum, window 9 and a cell out of range store nothing; the refresh is raised.
	SFakeItem kUnknown = kArrows;
	kUnknown.wCell  = 6;
	kUnknown.dwVnum = 4242;
	EXPECT_NE(FeedErrors(fake::ItemSet(kUnknown)).find("Failed to item data"), std::string::npos);
	EXPECT_EQ(m_kPlayer.GetItemIndex(SItemPos(1, 6)), 0u);
	SFakeItem kWindow9 = kArrows;
	kWindow9.byWindow = 9;
	Feed(fake::ItemSet(kWindow9));
	SFakeItem kFar = kArrows;
	kFar.wCell = 348;
	Feed(fake::ItemSet(kFar));
	EXPECT_EQ(m_kPlayer.GetItemIndex(SItemPos(1, 348)), 0u);
	EXPECT_EQ(Raised(), k4test::RefreshBits({R::REFRESH_INVENTORY}));
	Feed(fake::InventoryRefresh());
	EXPECT_EQ(Raised(), k4test::RefreshBits({R::REFRESH_INVENTORY}));
}

TEST_F(CGamePlayerStreamTest, AnItemUpdateChangesTheCellInPlace)
{
	SFakeItem kSword;
	kSword.wCell  = 270;
	kSword.byWindow = 2;
	kSword.dwVnum = SWORD;
	Feed(fake::ItemSet(kSword));
	SFakeItem kUpdate;
	kUpdate.byWindow = 2;
	kUpdate.wCell    = 270;
	kUpdate.byCount  = 3;
	kUpdate.dwBind   = 11;
	kUpdate.alSockets[0] = 1;
	kUpdate.alSocketsEx[2] = 6;
	kUpdate.abyAttrType[0] = 9;
	kUpdate.asAttrValue[0] = 300;
	kUpdate.dwChangeLook = 12;
	kUpdate.abyBloodType[0] = 1;
	kUpdate.alBloodValue[0] = 70000;
	Feed(fake::ItemUpdate(kUpdate));
	const SItemCell* c_pk = m_kPlayer.GetItemDataPtr(SItemPos(1, 270));
	ASSERT_NE(c_pk, nullptr) << "equipment cell 270 is inventory cell 270";
	EXPECT_EQ(+c_pk->vnum, uint32_t(SWORD)) << "the vnum stays";
	EXPECT_EQ(+c_pk->count, 3);
	EXPECT_EQ(+c_pk->bind, 11u);
	EXPECT_EQ(+c_pk->alSockets[0], 1);
	EXPECT_EQ(+c_pk->alSocketsEx[2], 6);
	EXPECT_EQ(+c_pk->aAttr[0].sValue, 300);
	EXPECT_EQ(+c_pk->dwChangeLookVnum, 12u);
	EXPECT_EQ(+c_pk->aBlood[0].lValue, 70000);
	EXPECT_EQ(Raised(), k4test::RefreshBits({CPythonNetworkStream::REFRESH_INVENTORY}));
}

TEST_F(CGamePlayerStreamTest, QuickSlotsFollowTheServer)
{
	struct SCase
	{
		std::vector<uint8_t> kPacket;
		uint32_t             dwSlot;
		uint8_t              byType;
		uint16_t             wPosition;
	};
	const SCase c_akCases[] = {
		{fake::QuickSlotAdd(3, 2, 5), 3, 2, 5},
		{fake::QuickSlotAdd(35, 1, 279), 35, 1, 279},
		{fake::QuickSlotAdd(36, 1, 1), 36, 0, 0},		// no slot 36: nothing changes
		{fake::QuickSlotSwap(3, 35), 3, 1, 279},
		{fake::QuickSlotSwap(3, 36), 3, 1, 279},		// a swap needs both in range
		{fake::QuickSlotDel(3), 3, 0, 0},
		{fake::QuickSlotDel(65535), 35, 2, 5},
	};
	for (const SCase& c : c_akCases)
	{
		Feed(c.kPacket);
		EXPECT_EQ(m_kPlayer.GetGlobalQuickSlot(c.dwSlot).Type, c.byType) << fake::Hex(c.kPacket);
		EXPECT_EQ(m_kPlayer.GetGlobalQuickSlot(c.dwSlot).Position, c.wPosition) << fake::Hex(c.kPacket);
		EXPECT_EQ(Raised(), k4test::RefreshBits({CPythonNetworkStream::REFRESH_INVENTORY})) << "raised in any case";
	}
}

TEST_F(CGamePlayerStreamTest, SkillLevelsReachTheSkillSlots)
{
	using R = CPythonNetworkStream;
	m_kPlayer.SetSkill(1, 3);
	m_kPlayer.SetSkill(2, 4);
	// Header 72 keeps the level and an unknown grade; the grade's lookups take it as the first.
	Feed(fake::SkillLevels({{3, 17}, {5, 9}}));
	EXPECT_EQ(m_kPlayer.__GetSkillLevel(1), 17);
	EXPECT_EQ(m_kPlayer.__GetSkillGrade(1), 0xFFFFFFFFu);
	EXPECT_EQ(m_kPlayer.__GetSkillGradeIndex(1), 0u);
	EXPECT_EQ(m_kPlayer.__GetSkillLevel(2), 0);
	EXPECT_EQ(Raised(), k4test::RefreshBits({R::REFRESH_SKILL, R::REFRESH_STATUS}));

	// Header 76: slot 7 takes the last of 112..115 with a level, slot 8 stays at skill 0.
	Feed(fake::SkillLevelsNew({{3, 1, 25}, {113, 0, 1}, {115, 0, 2}, {4, 2, 31}}));
	EXPECT_EQ(m_kPlayer.__GetSkillIndex(7), 115u);
	EXPECT_EQ(m_kPlayer.__GetSkillIndex(8), 0u);
	EXPECT_EQ(m_kPlayer.__GetSkillGrade(1), 1u);
	EXPECT_EQ(m_kPlayer.__GetSkillLevel(1), 25 - 19);
	EXPECT_EQ(m_kPlayer.__GetSkillGrade(2), 2u);
	EXPECT_EQ(Raised(), k4test::RefreshBits({R::REFRESH_SKILL, R::REFRESH_STATUS}));
	Feed(fake::SkillLevelsNew({{117, 0, 1}}));
	EXPECT_EQ(m_kPlayer.__GetSkillIndex(7), 0u);
	EXPECT_EQ(m_kPlayer.__GetSkillIndex(8), 117u);
}

// The ground items hold nothing yet: the packets are read whole and the stream goes on.
// The ground item's three packets reach the ground items: it lies where the server put it with
// its vnum, takes its owner (a name filling the field is cut before the field's last byte) and
// goes; each is read whole, so the packet behind it is read too.
TEST_F(CGamePlayerStreamTest, GroundItemPacketsAreReadWhole)
{
	CPythonItem kGround;
	std::string strErrors = FeedErrors(fake::ItemGroundAdd(1000, 2000, 10, 500, SWORD));
	EXPECT_EQ(kGround.GetItemVnum(500), uint32_t(SWORD));
	SVector3 kAt;
	ASSERT_TRUE(kGround.GetGroundItemPosition(500, &kAt));
	EXPECT_EQ(kAt.x, 1000.0f);
	EXPECT_EQ(kAt.y, -2000.0f) << "the world's y";
	strErrors += FeedErrors(fake::ItemOwnership(500, std::string(25, 'x')));
	const char* c_szOwner = nullptr;
	ASSERT_TRUE(kGround.GetOwnership(500, &c_szOwner));
	EXPECT_EQ(std::string(c_szOwner), std::string(24, 'x'));
	strErrors += FeedErrors(fake::ItemGroundDel(500));
	EXPECT_EQ(kGround.GetItemVnum(500), 0u) << "gone";
	EXPECT_FALSE(kGround.GetOwnership(500, &c_szOwner));
	EXPECT_EQ(strErrors.find("does not handle"), std::string::npos) << strErrors;
	EXPECT_EQ(m_kStream.GetUnhandledGamePackets(), 0u);
	Feed(fake::QuickSlotAdd(0, 2, 1));
	EXPECT_EQ(m_kPlayer.GetGlobalQuickSlot(0).Type, 2) << "the next packet is read";
	kGround.Destroy();
}

// Header 31 writes the owner line on the ground item's text tail; an empty name takes the line
// away, and an owner for a VID with no ground item changes nothing.
TEST_F(CGamePlayerStreamTest, AGroundItemsOwnerIsWrittenOnItsTextTail)
{
	CPythonTextTail kTails;
	kTails.Initialize();
	CPythonItem kGround;
	Feed(fake::ItemGroundAdd(1000, 2000, 10, 500, SWORD));
	const auto& c_rkTails = kTails.GetItemTextTailMap();
	ASSERT_EQ(c_rkTails.count(500), 1u);
	const CPythonTextTail::STextTail* c_p = c_rkTails.at(500);
	EXPECT_EQ(c_p->pOwnerTextInstance, nullptr);
	Feed(fake::ItemOwnership(500, "Ayse"));
	ASSERT_NE(c_p->pOwnerTextInstance, nullptr);
	EXPECT_EQ(c_p->pOwnerTextInstance->GetValueRef(), "Ayse's");
	Feed(fake::ItemOwnership(501, "Baska"));
	EXPECT_EQ(c_rkTails.count(501), 0u);
	EXPECT_EQ(c_p->pOwnerTextInstance->GetValueRef(), "Ayse's");
	Feed(fake::ItemOwnership(500, ""));
	EXPECT_EQ(c_p->pOwnerTextInstance, nullptr);
	Feed(fake::ItemGroundDel(500));
	EXPECT_EQ(c_rkTails.count(500), 0u);
	kGround.Destroy();
	kTails.Clear();
}

// Leaving the Game phase runs the player's leave step: the pairs and the target board go.
TEST_F(CGamePlayerStreamTest, LeavingTheGameRunsThePlayersLeaveStep)
{
	CInstanceBase::InsertPVPKey(1, 6);
	Feed(fake::Phase(4));
	EXPECT_FALSE(CInstanceBase::FindPVPKey(1, 6));
	EXPECT_EQ(m_kStream.GetTargetBoardVID(), 0u);
}

// net's three methods of the player; a bad argument sends nothing.
TEST_F(CGamePlayerStreamTest, NetMethodsOfThePlayer)
{
	ASSERT_TRUE(k4test::Run(R"(
import net
net.SetHandler(player_handler)
net.SendOnClickPacket(7, 2)
net.SendCharacterPositionPacket(1)
net.SetSkillGroupFake(2)
net.SendOnClickPacket(7)
net.SendCharacterPositionPacket('a')
net.SetSkillGroupFake()
)"));
	EXPECT_EQ(fake::Hex(Sent()), fake::Hex(Bytes({26, 7, 0, 0, 0, 2, 28, 1})));
	EXPECT_EQ(m_kStream.GetMainActorSkillGroup(), 2u);
	EXPECT_NE(Calls().find("handler.RefreshCharacter"), std::string::npos);
}

// The player's packets of the fuzz corpus and random ones through the game phase, with the main
// character present: nothing is read past a packet and the stream stays in the Game phase.
TEST_F(CGamePlayerStreamTest, RandomPlayerPacketsWithTheMainCharacterPresent)
{
	const std::vector<std::vector<uint8_t>> kInputs = k4test::CorpusAndRandomInputs("game_phase_player", 46, 200, 3000);
	EXPECT_GE(kInputs.size(), 5u + 200);
	testing::internal::CaptureStderr();
	for (const std::vector<uint8_t>& c_rkInput : kInputs)
	{
		const std::vector<uint8_t> c_kPackets =
		    gamephasefuzz::BuildPackets(c_rkInput.data(), c_rkInput.size(), gamephasefuzz::c_abyPlayerHeaders, sizeof(gamephasefuzz::c_abyPlayerHeaders));
		Feed(c_kPackets);
		m_pkClock->Step(50);
	}
	testing::internal::GetCapturedStderr();
	Calls();
	EXPECT_EQ(m_kStream.GetPhaseName(), "Game");
	EXPECT_NE(Main(), nullptr);
	Feed(fake::QuickSlotAdd(0, 2, 7));
	EXPECT_EQ(m_kPlayer.GetGlobalQuickSlot(0).Position, 7) << "the next whole packet is read";
}

// The test server's "player" scenario against the client over a real loopback connection: the
// player's points, items, quick slot and skill level arrive, the runs with bad values change
// nothing, and the client's requests leave byte for byte after the pong.
TEST(PlayerScenario, TheClientPassesThePlayerScenario)
{
	k4test::Launcher();
	chartest::CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CItemManager kItems;
	for (uint32_t dwVnum : {uint32_t(SWORD), uint32_t(BOW), uint32_t(ARROW)})
		kItems.FindOrCreateItemData(dwVnum)->SetRecord(ProtoWriter::MakeItem(dwVnum, "item", "item", 1, 0));
	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	bool bMainShown = false, bActed = false;
	const k4test::SScenarioRun c_kRun = k4test::PlayScenario(kStream, "player.scenario", [&]
	{
		if (!bMainShown && kStream.GetPhaseName() == "Game")
		{
			// The main character as the loading packet and its detail packet would make it (the
			// loading packet would also send the client's reports, which differ by build).
			kStream.GetNetworkActorManager().SetMainVID(MAIN_VID);
			kPlayer.SetMainCharacterIndex(MAIN_VID);
			k4test::AppendActor(kStream, MAIN_VID, PLAYER_RACE, "hero");
			bMainShown = true;
		}
		// Once the quick slot is there (the ping came before it, so its pong goes first), the player acts.
		if (bMainShown && !bActed && kPlayer.GetGlobalQuickSlot(3).Type == 2 && kWorld.Manager().GetInstancePtr(20))
		{
			bActed = true;
			kPlayer.SetTarget(20, true);
			kStream.SendBattleAttackPacket(0, 20);
			kPlayer.RequestAddLocalQuickSlot(1, 2, 1);
			kPlayer.RequestMoveGlobalQuickSlotToLocalQuickSlot(3, 2);
			kPlayer.RequestDeleteGlobalQuickSlot(3);
			kStream.SendOnClickPacket(20, 0);
		}
	}, {8000, 0, true});
	const std::string& c_strErrors = c_kRun.strErrors;
	EXPECT_TRUE(c_kRun.bFinished) << c_kRun.strState << "\n" << c_strErrors;
	EXPECT_EQ(kStream.GetPhaseName(), "Game");
	EXPECT_EQ(kPlayer.GetStatus(5), 900u);
	EXPECT_EQ(kPlayer.GetStatus(11), 5000u);
	EXPECT_EQ(kPlayer.GetItemIndex(SItemPos(1, 0)), uint32_t(SWORD));
	EXPECT_EQ(kPlayer.GetItemIndex(SItemPos(1, 1)), uint32_t(BOW));
	EXPECT_EQ(kPlayer.GetItemCount(SItemPos(1, CPythonPlayer::ARROW_CELL)), 200u);
	EXPECT_EQ(kPlayer.GetItemIndex(SItemPos(1, 2)), 0u) << "the unknown vnum";
	EXPECT_NE(c_strErrors.find("Failed to item data"), std::string::npos);
	EXPECT_EQ(kPlayer.GetStatus(1), 12u) << "another character's level change";
	kStream.GetNetworkActorManager().Destroy();
	kWorld.Manager().Destroy();
	kItems.Destroy();
	CNetworkActorManager::ForgetRememberedMain();
}
