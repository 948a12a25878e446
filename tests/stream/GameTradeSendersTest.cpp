// The guarded trade requests (shop 50, own-shop edit 36, trade 27) over the character tests' world,
// where the main character can act: byte for byte, with the guard, the 8-bit shop slot refused
// above 255, a full output buffer, and the net module's methods that send them; the test server's
// "trade" scenario played against the stream.
#include "GameStreamTestSupport.h"

#include "stream/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
#include "social/PythonExchange.h"
#include "social/PythonSafeBox.h"
#include "social/PythonShop.h"
#include "social/PythonSwitchbot.h"
#include "tests/game/CharacterHarness.h"
#include "tools/testserver/GamePackets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// Calls the stream's shop and trade senders and compares what lands in its output buffer with
	// records written out by hand. The fixture brings a stream into the Game phase with a main
	// character and remembers how far the output buffer has been read, so a test sees just the
	// bytes added since its last look. The closing test builds its own world, plays a scripted
	// server over loopback and works from a callback run after each turn. That callback copies the
	// trade and shop state when the favourite list arrives, because later steps of the play clear
	// much of it, and the checks then compare both the copies and the final state.
	enum { TRADE_MAIN_VID = 1, TRADE_PLAYER_RACE = 1 };

	using k4test::Bytes;

	class CGameTradeSendersTest : public ::testing::Test
	{
	protected:
		// gtest runs this before it constructs the first fixture object, so the launcher is up
		// before the world, player and stream members are built.
		static void SetUpTestSuite() { k4test::Launcher(); }
		// A skip or a failed assertion here keeps the test body from running, but gtest still
		// calls TearDown, which must therefore cope with a stream that never entered the game.
		void SetUp() override
		{
			if (!m_kWorld.HasSample())
				GTEST_SKIP() << "no sample data in this build";
			m_kStream.SetRecvBufferSize(65536);
			m_kStream.SetSendBufferSize(65536);
			k4test::EnterGameAs(m_kStream, TRADE_MAIN_VID, TRADE_PLAYER_RACE, "hero");
			ASSERT_NE(m_kWorld.Manager().GetInstancePtr(TRADE_MAIN_VID), nullptr);
			// Entering the game may itself write to the output buffer. Reading it once moves the
			// mark past those bytes, so a test's first Sent() returns its own records alone.
			Sent();
		}
		void TearDown() override
		{
			// Script objects are released first, then the network actors, then the character
			// instances. The last call is made on the class and not on an object, so what it
			// forgets would otherwise carry over into the next test.
			m_kStream.ResetScriptObjects();
			m_kStream.GetNetworkActorManager().Destroy();
			m_kWorld.Manager().Destroy();
			CNetworkActorManager::ForgetRememberedMain();
		}
		// Returns the bytes appended since the last call and moves the mark to the end. If the
		// mark stands at 20 and a 4-byte buy request follows, the size is 24 and bytes 20 to 23
		// come back. This relies on nothing draining the buffer between calls, which holds here
		// because the fixture's stream is never connected.
		std::vector<uint8_t> Sent()
		{
			const int c_iSize = m_kStream.GetSendBufferSize();
			std::vector<uint8_t> k(m_kStream.GetSendData() + m_iSentSeen, m_kStream.GetSendData() + c_iSize);
			m_iSentSeen = c_iSize;
			return k;
		}

		// Members are destroyed in reverse order, so the stream goes before the player and the
		// world that it works on.
		chartest::CCharacterWorld m_kWorld;
		CPythonPlayer             m_kPlayer;
		CPythonNetworkStream      m_kStream;
		int                       m_iSentSeen = 0;
	};
}

TEST_F(CGameTradeSendersTest, ShopOwnShopAndTradeRequestsLeaveByteForByte)
{
	struct SCase
	{
		const char*          c_szName;
		bool                 bResult;
		std::vector<uint8_t> kBytes;
	};
	// Elements of a braced list are evaluated from left to right, so the requests are sent in
	// table order while the table is built. Numbers are little-endian: 3000000000 is 0xB2D05E00
	// and leaves as 00 5E D0 B2, 70000 is 0x11170 and leaves as 70 11 01 00. A trade record is
	// always 10 bytes here; requests without an item fill its last four with 0, 1... as in 1, FF,
	// FF after the zero count. The item request puts its third argument before the first, and the
	// second goes last as 16 bits.
	const SCase c_akCases[] = {
		{"shop end", m_kStream.SendShopEndPacket(), Bytes({0x32, 0})},
		{"shop buy slot 5", m_kStream.SendShopBuyPacket(5), Bytes({0x32, 1, 1, 5})},
		{"shop sell", m_kStream.SendShopSellPacket(255), Bytes({0x32, 2, 255})},
		{"shop sell new", m_kStream.SendShopSellPacketNew(7, 3), Bytes({0x32, 3, 7, 3})},
		{"own shop edit", m_kStream.SendMyShopEditPacket(1, 2, 3, 0x0405, 3000000000u, 0x01020304),
		 Bytes({36, 1, 2, 3, 5, 4, 0x00, 0x5E, 0xD0, 0xB2, 4, 3, 2, 1})},
		{"trade start vid 1234", m_kStream.SendExchangeStartPacket(1234), Bytes({0x1B, 0, 0xD2, 4, 0, 0, 0, 1, 0xFF, 0xFF})},
		{"trade item", m_kStream.SendExchangeItemAddPacket(2, 0x0103, 7), Bytes({0x1B, 1, 0, 0, 0, 0, 7, 2, 3, 1})},
		{"trade gold", m_kStream.SendExchangeElkAddPacket(70000), Bytes({0x1B, 3, 0x70, 0x11, 1, 0, 0, 1, 0xFF, 0xFF})},
		{"trade cheque", m_kStream.SendExchangeChequeAddPacket(9), Bytes({0x1B, 4, 9, 0, 0, 0, 0, 1, 0xFF, 0xFF})},
		{"trade accept", m_kStream.SendExchangeAcceptPacket(), Bytes({0x1B, 5, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF})},
		{"trade exit", m_kStream.SendExchangeExitPacket(), Bytes({0x1B, 6, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF})},
	};
	std::vector<uint8_t> kAll;
	for (const SCase& c : c_akCases)
	{
		// A true result does not prove that a record left, since a request held by the guard also
		// returns true. The comparison of the bytes after the loop settles that.
		EXPECT_TRUE(c.bResult) << c.c_szName;
		kAll.insert(kAll.end(), c.kBytes.begin(), c.kBytes.end());
	}
	EXPECT_EQ(fake::Hex(Sent()), fake::Hex(kAll));
}

TEST_F(CGameTradeSendersTest, AShopSlotAbove255AndAFullBufferSendNothing)
{
	testing::internal::CaptureStderr();
	// Cut to eight bits, 256 would become slot 0, 300 slot 44 and 0xFFFFFFFF slot 255, so a
	// request that was not refused would name a different, valid-looking slot. Unlike the guard,
	// this refusal returns false.
	EXPECT_FALSE(m_kStream.SendShopSellPacket(256));
	EXPECT_FALSE(m_kStream.SendShopSellPacketNew(300, 1));
	EXPECT_FALSE(m_kStream.SendShopBuyPacket(0xFFFFFFFFu));
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strErrors.find("SendShopSellPacket: slot 256 does not fit the shop packet's 8-bit slot, nothing sent"), std::string::npos)
	    << c_strErrors;
	EXPECT_NE(c_strErrors.find("SendShopSellPacketNew: slot 300 does not fit"), std::string::npos) << c_strErrors;
	EXPECT_TRUE(Sent().empty());

	// The output buffer filled up to 4 free bytes (the stream keeps one free): the buy request's 4
	// bytes do not fit, the sell request's 3 do; then nothing fits and nothing is appended.
	while (65536 - m_kStream.GetSendBufferSize() > 4 + 6)
		m_kStream.SendFavoritePacket(2, 0);
	// The 6-byte favourite requests stop with 5 to 10 bytes free. These 1-byte requests then bring
	// the gap down to exactly 4, wherever the first loop ended.
	while (65536 - m_kStream.GetSendBufferSize() > 4)
		m_kStream.SendPrivateShopSearchClosePacket();
	const int c_iFilled = m_kStream.GetSendBufferSize();
	// With one byte kept back, 4 free bytes leave room for 3. The buy request needs 4 and is
	// refused, the sell request takes the 3, and after it a single byte is free, which no request
	// can use.
	EXPECT_FALSE(m_kStream.SendShopBuyPacket(4));
	EXPECT_EQ(m_kStream.GetSendBufferSize(), c_iFilled);
	EXPECT_TRUE(m_kStream.SendShopSellPacket(4));
	EXPECT_EQ(m_kStream.GetSendBufferSize(), c_iFilled + 3);
	EXPECT_FALSE(m_kStream.SendShopSellPacket(4));
	EXPECT_FALSE(m_kStream.SendShopSellPacketNew(4, 1));
	EXPECT_FALSE(m_kStream.SendExchangeStartPacket(1));
	EXPECT_FALSE(m_kStream.SendMyShopEditPacket(1, 2, 3, 4, 5, 6));
	// The size is unchanged after the four refusals, so a request that does not fit leaves no
	// partial record that would shift the packets behind it.
	EXPECT_EQ(m_kStream.GetSendBufferSize(), c_iFilled + 3);
}

TEST_F(CGameTradeSendersTest, TheGuardHoldsTheShopAndTradeRequests)
{
	// Stun on the main character's actor is what makes the guard hold the requests. They still
	// return true, so a caller cannot tell a held request from a sent one by the result.
	m_kWorld.Manager().GetInstancePtr(TRADE_MAIN_VID)->GetActorInstanceRef().SetStun(true);
	EXPECT_TRUE(m_kStream.SendShopEndPacket());
	EXPECT_TRUE(m_kStream.SendShopBuyPacket(5));
	EXPECT_TRUE(m_kStream.SendShopSellPacketNew(5, 1));
	EXPECT_TRUE(m_kStream.SendMyShopEditPacket(1, 2, 3, 4, 5, 6));
	EXPECT_TRUE(m_kStream.SendExchangeStartPacket(1234));
	EXPECT_TRUE(m_kStream.SendExchangeItemAddPacket(1, 2, 3));
	EXPECT_TRUE(m_kStream.SendExchangeExitPacket());
	EXPECT_TRUE(Sent().empty());
	// The storage, search and change-look requests are not guarded.
	EXPECT_TRUE(m_kStream.SendFavoritePacket(2, 0));
	EXPECT_EQ(Sent(), Bytes({0xDB, 2, 0, 0, 0, 0}));
}

// The net methods of the guarded family: the int arguments, the own-shop edit's long price.
TEST_F(CGameTradeSendersTest, NetShopAndTradeMethodsSendTheirRecords)
{
	// Three of these calls must send nothing and still not raise, or the script would stop and Run
	// would fail: slot 256, the price given as text, and the item request with two arguments. The
	// price 3000000000 lies above the signed 32-bit range, so it must not pass through a signed
	// int.
	ASSERT_TRUE(k4test::Run(R"(
import net
net.SendShopEndPacket()
net.SendShopBuyPacket(5)
net.SendShopSellPacket(6)
net.SendShopSellPacket(256)
net.SendShopSellPacketNew(6, 2)
net.SendMyShopEditPacket(1, 2, 3, 4, 3000000000, 5)
net.SendMyShopEditPacket(1, 2, 3, 4, 'price', 5)
net.SendExchangeStartPacket(1234)
net.SendExchangeItemAddPacket(1, 300, 2)
net.SendExchangeItemAddPacket(1, 300)
net.SendExchangeElkAddPacket(100)
net.SendExchangeChequeAddPacket(2)
net.SendExchangeAcceptPacket()
net.SendExchangeExitPacket()
)"));
	// The refused calls leave no gap between the records. In the item record, arguments 1, 300 and
	// 2 appear as 2, 1, 2C 01, because 300 is 0x012C.
	const std::vector<uint8_t> c_kExpected = {
		0x32, 0, 0x32, 1, 1, 5, 0x32, 2, 6, 0x32, 3, 6, 2,
		36, 1, 2, 3, 4, 0, 0x00, 0x5E, 0xD0, 0xB2, 5, 0, 0, 0,
		0x1B, 0, 0xD2, 4, 0, 0, 0, 1, 0xFF, 0xFF,
		0x1B, 1, 0, 0, 0, 0, 2, 1, 0x2C, 1,
		0x1B, 3, 100, 0, 0, 0, 0, 1, 0xFF, 0xFF,
		0x1B, 4, 2, 0, 0, 0, 0, 1, 0xFF, 0xFF,
		0x1B, 5, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF,
		0x1B, 6, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF,
	};
	EXPECT_EQ(fake::Hex(Sent()), fake::Hex(c_kExpected));
}

// The test server's "trade" scenario against the client over a real loopback connection: the NPC
// shop (plain, then with tabs), the signs, a trade with a second character up to both accepts,
// the storage box, the mall, the search, the shop list, the switchbot and the change-look window
// are filled, the failure runs change nothing but their lines, and on the favourite list the
// client's requests leave byte for byte (the server compares them); then the trade ends and the
// main character's sign goes down.
TEST(TradeScenario, TheClientPassesTheTradeScenario)
{
	k4test::Launcher();
	chartest::CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	// Recorder answers through __getattr__, which Python consults just for names it cannot find.
	// The method defined here is therefore called directly: it stores the list's length and adds
	// nothing to the record. The global starts at 0 so that it can be read before the list has
	// come.
	ASSERT_TRUE(k4test::RunRecorders(R"(
trade_scenario_favorites = 0
class TradeScenarioWindow(Recorder):
    def OnRecvFavoriteList(self, entries):
        global trade_scenario_favorites
        trade_scenario_favorites = len(entries)
trade_scenario_window = TradeScenarioWindow('game')
)"));
	// None of these holders is handed to the stream; they have to exist before packets arrive.
	// Being declared earlier, they also outlive the stream.
	CPythonPlayer        kPlayer;
	CPythonExchange      kExchange;
	CPythonShop          kShop;
	CPythonSafeBox       kSafeBox;
	CPythonSwitchbot     kSwitchbot;
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("trade_scenario_window"));
	// The callback runs after each turn, so these two flags make its setup and its requests happen
	// once.
	bool bMainShown = false, bAsked = false;
	// What the first burst left, taken when the favourites come (before the client's requests).
	CPythonExchange::SExchangeSideData kSelf, kTarget;
	bool     bTradingThen = false, bShopSignThen = false;
	size_t   uResultsThen = 0;
	uint8_t  byTabsThen = 0;
	std::string astrTabNames[3];
	uint8_t  abyCoinTypes[3] = {};
	std::vector<std::pair<uint32_t, uint32_t>> kShopItems;	// vnum, second-currency price
	// The limit is 8000 turns, no turns are added after the end, and the stream is disconnected.
	// If no fixed clock is running, the play steps its own by 1 ms a turn.
	const k4test::SScenarioRun c_kRun = k4test::PlayScenario(kStream, "trade.scenario", [&]
	{
		// The main character can be added only once the stream is in the Game phase. The manager
		// and the player are told its VID first, so it is already known as the main one when its
		// record is appended.
		if (!bMainShown && kStream.GetPhaseName() == "Game")
		{
			kStream.GetNetworkActorManager().SetMainVID(TRADE_MAIN_VID);
			kPlayer.SetMainCharacterIndex(TRADE_MAIN_VID);
			k4test::AppendActor(kStream, TRADE_MAIN_VID, TRADE_PLAYER_RACE, "hero");
			bMainShown = true;
		}
		if (bMainShown && !bAsked && k4test::Global("trade_scenario_favorites") == "2")
		{
			// Set before anything else, because the condition above stays true on later turns and
			// the requests would be sent again. A failed assertion below leaves just this
			// callback, not the test.
			bAsked = true;
			// The module's slots by their low byte, with both sides holding items: slot 256 is
			// slot 0 (not an empty slot), 258 the target's slot 2, 304 slot 48 (past the end).
			ASSERT_TRUE(k4test::Run("import exchange\nexchange_slots = repr([exchange.GetItemVnumFromSelf(256), exchange.GetItemCountFromSelf(256), "
			                        "exchange.GetItemVnumFromTarget(258), exchange.GetItemCountFromTarget(258), exchange.GetItemVnumFromSelf(304), "
			                        "exchange.GetItemVnumFromTarget(256), exchange.GetItemVnumFromSelf(-256)])"));
			// Copies are needed, since the server ends the trade before the play returns.
			kSelf         = kExchange.Self();
			kTarget       = kExchange.Target();
			bTradingThen  = kExchange.IsTrading();
			bShopSignThen = kPlayer.IsOpenPrivateShop();
			uResultsThen  = kShop.GetSearchResultCount();
			byTabsThen    = kShop.GetTabCount();
			for (uint32_t i = 0; i < 3; ++i)
			{
				const std::string* c_pstrName = kShop.GetTabName(i);
				astrTabNames[i] = c_pstrName ? *c_pstrName : "?";
				abyCoinTypes[i] = kShop.GetTabCoinType(i);
			}
			// Tabs start 40 positions apart, so 45 is slot 5 of tab 1 and 80 is slot 0 of tab 2. A
			// null item is noted as the pair 1, 1, which keeps a missing position apart from an
			// empty slot's 0, 0.
			for (uint32_t dwPos : {0u, 5u, 6u, 40u, 45u, 80u})
			{
				const SShopItemData* c_pkItem = kShop.GetItemDataByPos(dwPos);
				kShopItems.emplace_back(c_pkItem ? c_pkItem->vnum : 1u, c_pkItem ? c_pkItem->cheque : 1u);
			}
			// From here on the order is part of the test, because the server compares the requests
			// one after another with its scenario.
			kStream.SendSafeboxCheckoutPacket(2, 1, 5);
			kStream.SendMallCheckoutPacket(1, 1, 6);
			kStream.SendSafeboxCheckinPacket(1, 8, 7);
			kStream.SendSafeboxItemMovePacket(2, 4, 1);
			kStream.SendShopBuyPacket(5);
			kStream.SendShopSellPacket(3);
			kStream.SendMyShopEditPacket(1, 2, 3, 0x0405, 1000, 6);
			// The stock is emptied first, so the shop is built from the single item placed on the
			// next line.
			kShop.ClearPrivateShopStock();
			kShop.SetPrivateShopItemStock({1, 2}, 0, 5000, 3);
			kShop.BuildPrivateShop("Dukkan", "Ikinci");
			kStream.SendExchangeStartPacket(20);
			kStream.SendExchangeElkAddPacket(1000);
			kStream.SendExchangeAcceptPacket();
			CPythonNetworkStream::SPrivateShopSearchInfo kInfo;
			// Nearly all the fields get different values, so two swapped fields would show in the
			// server's comparison.
			kInfo.abyFirst[0] = 1;
			kInfo.abyFirst[1] = 2;
			for (uint32_t i = 0; i < 4; ++i)
				kInfo.adwValues[i] = 10 * (i + 1);
			kInfo.abyLast[0] = 3;
			kInfo.abyLast[1] = 4;
			kInfo.abyLast[2] = 5;
			kInfo.bFlag      = true;
			kStream.SendPrivateShopSearchInfoPacket(kInfo);
			// The buy request takes its data from a search result, so it has to go before the
			// close that ends the search.
			kStream.SendPrivateShopSearchBuyPacket(0);
			kStream.SendPrivateShopSearchClosePacket();
			kStream.SendFavoritePacket(2, 0);
			kStream.SendChangeLookAcceptPacket();
		}
	}, {8000, 0, true});
	const std::string& c_strErrors = c_kRun.strErrors;
	EXPECT_TRUE(c_kRun.bFinished) << c_kRun.strState << "\n" << c_strErrors;
	EXPECT_TRUE(bAsked);
	EXPECT_EQ(kSafeBox.GetCurrentSafeboxSize(), 15u);
	EXPECT_EQ(kSafeBox.GetMoney(), 500u);
	// Starts at 1 so that the 0 expected below must have been written by the lookup.
	uint32_t dwVnum = 1;
	EXPECT_TRUE(kSafeBox.GetSlotItemID(2, &dwVnum));
	EXPECT_EQ(dwVnum, 0u) << "the server cleared the slot at the end";
	EXPECT_TRUE(kSafeBox.GetMallSlotItemID(1, &dwVnum));
	EXPECT_EQ(dwVnum, 50300u);
	EXPECT_EQ(uResultsThen, 23u);
	EXPECT_EQ(kShop.GetSearchResultCount(), 0u) << "closing the search cleared its results";
	// The shop with tabs the last start left (position 45: tab 1, slot 5, from the item update).
	EXPECT_EQ(int(byTabsThen), 3);
	EXPECT_EQ(astrTabNames[0] + "|" + astrTabNames[1] + "|" + astrTabNames[2], "Silahlar|Zirhlar|Iksirler");
	// The three coin types are read as digits of one number: 0, 1, 0 gives 10, so just the middle
	// tab uses type 1.
	EXPECT_EQ(int(abyCoinTypes[0]) * 100 + int(abyCoinTypes[1]) * 10 + int(abyCoinTypes[2]), 10);
	const std::vector<std::pair<uint32_t, uint32_t>> c_kShopExpected = {{10, 0}, {2000, 0}, {0, 0}, {11200, 40}, {73001, 3}, {27001, 0}};
	EXPECT_EQ(kShopItems, c_kShopExpected);
	// The trade at both accepts: the item of each side (48 not kept), gold, cheques, the trader.
	EXPECT_TRUE(bTradingThen);
	// Index 304 has low byte 48 and gives 0, index 256 is the target's empty slot 0, and -256 also
	// has low byte 0 and finds the 27001 again.
	EXPECT_EQ(k4test::Global("exchange_slots"), "[27001, 3, 10, 1, 0, 0, 27001]");
	EXPECT_EQ(kSelf.item_vnum[0], 27001u);
	EXPECT_EQ(int(kSelf.item_count[0]), 3);
	EXPECT_EQ(kTarget.item_vnum[2], 10u);
	// Both amounts are packed into one number, 1000 for the main character and 2500 for the
	// trader; the cheques below do the same with 2 and 5.
	EXPECT_EQ(kSelf.elk * 10000 + kTarget.elk, 1000u * 10000 + 2500u);
	EXPECT_EQ(kSelf.cheque * 100 + kTarget.cheque, 205u);
	EXPECT_EQ(int(kSelf.accept) + int(kTarget.accept), 2);
	EXPECT_EQ(kTarget.name, "Tuccar");
	EXPECT_EQ(kTarget.level, 30u);
	EXPECT_EQ(kTarget.race, 1u);
	EXPECT_FALSE(kExchange.IsTrading()) << "the server ended the trade";
	// The main character's sign went up, then down again with the empty text.
	EXPECT_TRUE(bShopSignThen);
	EXPECT_FALSE(kPlayer.IsOpenPrivateShop());
	EXPECT_EQ(kShop.GetChildShopCount(), 1u) << "the refused list changed nothing, the long one kept its whole shop";
	EXPECT_EQ(kSwitchbot.IsActive(1), 1) << "the refused tables stored nothing";
	EXPECT_EQ(kSwitchbot.IsFinished(3), 1);
	EXPECT_EQ(kPlayer.GetItemCount(SItemPos(8, 0)), 2u);
	CPythonPlayer::SChangeLookEntry kEntry;
	ASSERT_TRUE(kPlayer.GetChangeLookEntry(0, &kEntry));
	EXPECT_EQ(kEntry.wCell, 7);
	// The lines are looked for in any order. The totals 65541 and 65727 are 65536 above the real
	// lengths 5 and 191, so a check of their low 16 bits alone would accept them.
	for (const char* c_szLine : {"SetItemData(dwSlotIndex=65535) - Strange slot index", "SetItemData(dwSlotIndex=1) - Strange slot index",
	                             "RecvShopPacket: 255 tabs, the shop keeps 3", "RecvShopPacket: 4 tabs, the shop keeps 3",
	                             "RecvShopPacket: subheader 0 with a body of 0 bytes, ignored", "RecvShopPacket: subheader 2 with a body of 0 bytes",
	                             "RecvShopPacket: subheader 3 with a body of 0 bytes", "RecvShopPacket: subheader 10 with a body of 0 bytes",
	                             "RecvShopPacket: Unknown subheader", "RecvPrivateShopSearchPacket: 120 results, the record holds 99",
	                             "total size 65541, but the packet is 5 bytes",
	                             "30 bytes after the last whole shop skipped", "a table of 183 bytes", "an item of 13 bytes",
	                             "total size 65727, but the packet is 191 bytes"})
		EXPECT_NE(c_strErrors.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strErrors;
	ASSERT_TRUE(k4test::Run("calls_text = '|'.join(calls)\ncalls.clear()"));
	const std::string c_strCalls = k4test::Global("calls_text");
	// The record prints arguments as a Python tuple, hence the comma after a single one, and
	// prints no brackets when there are none.
	for (const char* c_sz : {"game.StartShop(21, 'Demirci', 1, 77, 'Usta')", "game.StartShop(21,)", "game.RefreshShop",
	                         "game.SetShopSellingPrice(750,)", "game.OnShopError('NOT_ENOUGH_MONEY',)", "game.OnShopError('SOLDOUT',)",
	                         "game.OnShopError('INVENTORY_FULL',)", "game.OnShopError('INVALID_POS',)",
	                         "game.OnShopError('NOT_ENOUGH_MONEY_EX',)", "game.EndShop",
	                         "game.BINARY_PrivateShop_Appear(20, 'Tuccarin Dukkani', 2, 9)", "game.BINARY_PrivateShop_Appear(1, 'Benim Dukkanim', 0, 0)",
	                         "game.BINARY_PrivateShop_Disappear(1,)", "game.StartExchange", "game.ExChangeSetSlot(0, 1)",
	                         "game.ExChangeSetSlot(2, 0)", "game.ExChangeSetSlot(48, 1)", "game.EndExchange",
	                         "game.OpenSafeboxWindow(3,)", "game.RefreshSafeboxMoney", "game.OpenMallWindow(2,)",
	                         "game.RefreshPShopSearchDialog(3, 1)", "game.RefreshPShopShowDialog", "game.RefreshSwitchbotWindow",
	                         "game.RefreshSwitchbotItem(0,)", "game.OnRecvFavoriteSummary([(1, 2, 3, 4, 5, 6, 7, 8, 9)],)"})
		EXPECT_NE(c_strCalls.find(c_sz), std::string::npos) << c_sz << "\n" << c_strCalls;
	// The slot and cell changes' refreshes: served, or still waiting for the refresh step's hold-off.
	const struct
	{
		int         iFlag;
		const char* c_szCall;
	} c_akRefreshes[] = {
		{CPythonNetworkStream::REFRESH_SAFEBOX, "game.RefreshSafebox|"},
		{CPythonNetworkStream::REFRESH_MALL, "game.RefreshMall"},
		{CPythonNetworkStream::REFRESH_INVENTORY, "game.RefreshInventory"},
	};
	// The added separator lets a call at the very end match. The safebox entry includes it because
	// RefreshSafeboxMoney would otherwise match as well.
	for (const auto& c : c_akRefreshes)
		EXPECT_TRUE(kStream.IsRefreshRaised(c.iFlag) || (c_strCalls + "|").find(c.c_szCall) != std::string::npos) << c.c_szCall;
	kStream.ResetScriptObjects();
	kStream.GetNetworkActorManager().Destroy();
	kWorld.Manager().Destroy();
	CNetworkActorManager::ForgetRememberedMain();
}
