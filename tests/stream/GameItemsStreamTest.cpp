// The item side of the game stream over the character tests' world (race 1 players): the item
// requests byte for byte with their guard, the refusals and a full output buffer; the flying
// objects, the server transfer and the item windows the server drives, with the GAME window's
// calls; the net module's item methods in both argument forms.
#include "GameStreamTestSupport.h"

#include "actor/FlyingManager.h"
#include "stream/PythonNetworkStream.h"
#include "game/ItemManager.h"
#include "game/PythonCubeRenewal.h"
#include "game/PythonItem.h"
#include "game/PythonPlayer.h"
#include "social/PythonExchange.h"
#include "social/PythonShop.h"
#include "tests/stream/GamePhaseFuzzInput.h"
#include "tests/game/CharacterHarness.h"
#include "tools/k4proto/ProtoWriter.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/ItemPackets.h"
#include "tools/testserver/PlayerPackets.h"
#include "tools/testserver/Scenario.h"
#include "tests/net/TrustedServer.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace
{
	// The script makes three recorders with the prefixes game, handler and cube, so a call text
	// shows which object the client spoke to. The fixture and the scenario test both run it.
	const char c_szRecorders[] = R"(
items_game_window = Recorder('game')
items_handler = Recorder('handler')
items_cube = Recorder('cube')
)";

	// The tests use 4242 as a VID or vnum that nothing was created for, next to these known ones.
	enum { MAIN_VID = 1, OTHER_VID = 6, PLAYER_RACE = 1, SWORD = 10, POTION = 27001 };

	using k4test::Bytes;

	class CGameItemsStreamTest : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite() { k4test::Launcher(); }
		void SetUp() override
		{
			// A skip in SetUp keeps the test body from running, but GoogleTest still calls
			// TearDown, which then works on a stream and managers that were not filled.
			if (!m_kWorld.HasSample())
				GTEST_SKIP() << "no sample data in this build";
			ASSERT_TRUE(k4test::RunRecorders(c_szRecorders));
			// The sword is a weapon (type 1): an equipment item in an equipment cell.
			m_kItems.FindOrCreateItemData(SWORD)->SetRecord(ProtoWriter::MakeItem(SWORD, "sword", "Kilic", 1, 0));
			// Type 3 makes the potion the item that is not equipment, the counterpart to the
			// sword. Its shown name, "Iksir", comes back in the fishing calls.
			m_kItems.FindOrCreateItemData(POTION)->SetRecord(ProtoWriter::MakeItem(POTION, "potion", "Iksir", 3, 0));
			m_kStream.SetRecvBufferSize(65536);
			m_kStream.SetSendBufferSize(65536);
			m_kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("items_game_window"));
			m_kStream.SetHandler(k4test::MainObject("items_handler"));
			k4test::EnterGameAs(m_kStream, MAIN_VID, PLAYER_RACE, "hero");
			k4test::AppendActor(m_kStream, OTHER_VID, PLAYER_RACE, "pal");
			// Actor() dereferences the character without a check, so both characters are made sure
			// of here before a test uses it.
			ASSERT_NE(Character(MAIN_VID), nullptr);
			ASSERT_NE(Character(OTHER_VID), nullptr);
			// Entering the game records calls and may send bytes. Both looks drop them, so a test
			// compares just what it caused itself.
			Calls();
			Sent();
		}
		void TearDown() override
		{
			// The script objects are released first, then the network actors go before the
			// characters in the world's manager, and the item data goes last.
			m_kStream.ResetScriptObjects();
			m_kCube.SetCubeRenewalHandler(nullptr);
			m_kStream.GetNetworkActorManager().Destroy();
			m_kWorld.Manager().Destroy();
			m_kItems.Destroy();
			// The remembered main character is kept by the class and outlives this stream, so
			// without this line the next test would start with it.
			CNetworkActorManager::ForgetRememberedMain();
		}

		void Feed(const std::vector<uint8_t>& c_rk) { m_kStream.ProcessPacketBytes(c_rk.data(), c_rk.size()); }
		// The capture holds what one feed writes to stderr. GoogleTest allows a single capture at
		// a time, so this cannot be used inside another one.
		std::string FeedErrors(const std::vector<uint8_t>& c_rk)
		{
			testing::internal::CaptureStderr();
			Feed(c_rk);
			return testing::internal::GetCapturedStderr();
		}
		// The calls since the last look; the deferred refreshes of the stream's refresh step stay out.
		std::string Calls()
		{
			// The filter matches the beginning of a call, so game.RefreshStatus would be left out
			// while game.BINARY_RefreshChestDropInfo stays. The clear removes the filtered calls
			// too, and they do not turn up in a later look.
			k4test::Run("calls_text = '|'.join(c for c in calls if not c.startswith('game.Refresh'))\ncalls.clear()");
			return k4test::Global("calls_text");
		}
		// The needle ends with the opening parenthesis, so a method whose name merely begins the
		// same is not counted. A call without arguments is recorded without parentheses and counts
		// as none.
		int CallCount(const std::string& c_rstrCalls, const char* c_szMethod)
		{
			int    iCount = 0;
			const std::string c_strNeedle = std::string("game.") + c_szMethod + "(";
			for (size_t u = c_rstrCalls.find(c_strNeedle); u != std::string::npos; u = c_rstrCalls.find(c_strNeedle, u + 1))
				++iCount;
			return iCount;
		}
		// Returns the bytes added to the send buffer since the last look. This works because
		// nothing in these tests takes bytes out of the buffer; if it shrank, the remembered
		// position would lie beyond its end.
		std::vector<uint8_t> Sent()
		{
			const int c_iSize = m_kStream.GetSendBufferSize();
			std::vector<uint8_t> k(m_kStream.GetSendData() + m_iSentSeen, m_kStream.GetSendData() + c_iSize);
			m_iSentSeen = c_iSize;
			return k;
		}
		// May return null. Actor() below does not check for it, so it is meant for characters
		// known to exist.
		CInstanceBase*  Character(uint32_t dwVID) { return m_kWorld.Manager().GetInstancePtr(dwVID); }
		CActorInstance& Actor(uint32_t dwVID) { return Character(dwVID)->GetActorInstanceRef(); }
		// Puts an item in place the way the server does, by an item packet through the stream. The
		// player's cells are thus filled by the same path that the game uses.
		void SetItem(uint8_t byWindow, uint16_t wCell, uint32_t dwVnum)
		{
			SFakeItem kItem;
			kItem.byWindow = byWindow;
			kItem.wCell    = wCell;
			kItem.dwVnum   = dwVnum;
			Feed(fake::ItemSet(kItem));
		}

		// The stream is declared last and so destroyed first, while the world, the items and the
		// player are still there.
		chartest::CCharacterWorld m_kWorld;
		CItemManager              m_kItems;
		CPythonPlayer             m_kPlayer;
		CPythonCubeRenewal        m_kCube;
		CFlyingManager            m_kFlying;
		CPythonNetworkStream      m_kStream;
		// How many bytes of the send buffer Sent() has handed out so far.
		int                       m_iSentSeen = 0;
	};
}

// ---- requests ------------------------------------------------------------------------------

TEST_F(CGameItemsStreamTest, ItemRequestsLeaveByteForByte)
{
	SetItem(1, 3, POTION);
	const uint8_t  c_abyWindows[15] = {1, 2, 3};
	const uint16_t c_awCells[15]    = {0x0102, 7, 65535};
	const uint32_t c_adwVIDs[2]     = {0x01020304, 9};
	struct SCase
	{
		const char*          c_szName;
		bool                 bResult;
		std::vector<uint8_t> kBytes;
	};
	// The request has a fixed size of 47: header, subheader and 15 cells of 3 bytes. The three
	// given cells are window 1 cell 0x0102, window 2 cell 7 and window 3 cell 65535; the resize
	// fills the other twelve with zeros.
	std::vector<uint8_t> kDragonSoul = Bytes({205, 3, 1, 2, 1, 2, 7, 0, 3, 0xff, 0xff});
	kDragonSoul.resize(47, 0);
	// The requests are sent while the table is being built. A braced list is evaluated from left
	// to right, so the bytes leave in row order. Numbers are little-endian: 70000 is 0x00011170
	// and goes as 0x70, 0x11, 1, 0, and the cube's -1 goes as four 0xff.
	const SCase c_akCases[] = {
		{"use", m_kStream.SendItemUsePacket(1, 3), Bytes({11, 1, 3, 0})},
		{"use to item", m_kStream.SendItemUseToItemPacket(1, 3, 2, 0x0110), Bytes({60, 1, 3, 0, 2, 0x10, 1})},
		{"drop", m_kStream.SendItemDropPacket(1, 3, 0), Bytes({12, 1, 3, 0, 0, 0, 0, 0})},
		{"drop gold", m_kStream.SendItemDropPacket(0, 0, 1000), Bytes({12, 0, 0, 0, 0xe8, 3, 0, 0})},
		{"drop new", m_kStream.SendItemDropPacketNew(1, 3, 0, 5), Bytes({20, 1, 3, 0, 0, 0, 0, 0, 5})},
		{"gold drop new", m_kStream.SendItemDropPacketNew(0, 0, 1000, 0), Bytes({20, 0, 0, 0, 0xe8, 3, 0, 0, 0})},
		{"expansion", m_kStream.SendInventoryExpansionPacket(), Bytes({23})},
		{"destroy", m_kStream.SendItemDestroyPacket(1, 300), Bytes({24, 1, 0x2c, 1})},
		{"sell", m_kStream.SendItemSellPacket(1, 3), Bytes({25, 1, 3, 0})},
		{"move", m_kStream.SendItemMovePacket(1, 3, 1, 4, 2), Bytes({13, 1, 3, 0, 1, 4, 0, 2})},
		{"money move", m_kStream.SendMoneyMovePacket(1, 3, 70000), Bytes({14, 1, 3, 0, 0x70, 0x11, 1, 0})},
		{"pick up", m_kStream.SendItemPickUpPacket(0x01020304), Bytes({15, 4, 3, 2, 1})},
		{"pick up two", m_kStream.SendItemPickUpMultiPacket(c_adwVIDs, 2), Bytes({35, 12, 0, 2, 4, 3, 2, 1, 9, 0, 0, 0})},
		{"give", m_kStream.SendGiveItemPacket(OTHER_VID, 1, 3, 4), Bytes({83, 6, 0, 0, 0, 1, 3, 0, 4})},
		{"refine", m_kStream.SendRefinePacket(0x0203, 1), Bytes({96, 3, 2, 1})},
		{"select", m_kStream.SendSelectItemPacket(0x0a0b0c0d), Bytes({114, 0x0d, 0x0c, 0x0b, 0x0a})},
		{"chest drops", m_kStream.SendChestDropInfoPacket(0x1234), Bytes({215, 0x34, 0x12})},
		{"dragon soul", m_kStream.SendDragonSoulRefinePacket(3, c_abyWindows, c_awCells), kDragonSoul},
		{"cube make", m_kStream.CubeRenewalMakeItem(1, -1, 0x0100), Bytes({207, 4, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 1, 0, 0})},
		{"cube close", m_kStream.CubeRenewalClose(), Bytes({207, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
	};
	// The rows are joined and compared in one piece, so a stray byte between two requests fails as
	// well. The hex text makes the difference readable.
	std::vector<uint8_t> kAll;
	for (const SCase& c : c_akCases)
	{
		EXPECT_TRUE(c.bResult) << c.c_szName;
		kAll.insert(kAll.end(), c.kBytes.begin(), c.kBytes.end());
	}
	EXPECT_EQ(fake::Hex(Sent()), fake::Hex(kAll));
}

TEST_F(CGameItemsStreamTest, APickUpListGoesAsItsFirst32AndAnEmptyOneNotAtAll)
{
	// Of 40 VIDs, 1000 to 1039, the first 32 go out. The packet has 4 + 32 x 4 = 132 bytes, and
	// its last VID, at offset 128, is 1031.
	std::vector<uint32_t> kVIDs(40);
	for (size_t i = 0; i < kVIDs.size(); ++i)
		kVIDs[i] = uint32_t(1000 + i);
	EXPECT_TRUE(m_kStream.SendItemPickUpMultiPacket(kVIDs.data(), kVIDs.size()));
	const std::vector<uint8_t> c_kSent = Sent();
	ASSERT_EQ(c_kSent.size(), 132u);
	EXPECT_EQ(c_kSent[0], 35);
	EXPECT_EQ(size_t(c_kSent[1]) | size_t(c_kSent[2]) << 8, 132u);
	EXPECT_EQ(c_kSent[3], 32);
	EXPECT_EQ(fake::U32(c_kSent, 4), 1000u);
	EXPECT_EQ(fake::U32(c_kSent, 128), 1031u);
	// A count of 0 and a null list both answer true with nothing sent, so true means that nothing
	// went wrong, not that a packet left.
	EXPECT_TRUE(m_kStream.SendItemPickUpMultiPacket(kVIDs.data(), 0));
	EXPECT_TRUE(m_kStream.SendItemPickUpMultiPacket(nullptr, 3));
	EXPECT_TRUE(Sent().empty());
}

// The guarded requests need a main character that can act; give, refine, select, the chest list
// and the dragon soul refine do not.
TEST_F(CGameItemsStreamTest, TheGuardHoldsTheGuardedItemRequests)
{
	const uint32_t c_dwVID = 5;
	// The stun is what makes the main character unable to act here. It has to be set before the
	// array below, whose entries send as they are evaluated.
	Actor(MAIN_VID).SetStun(true);
	const bool c_abGuarded[] = {
		m_kStream.SendItemUsePacket(1, 3),
		m_kStream.SendItemUseToItemPacket(1, 3, 1, 4),
		m_kStream.SendItemDropPacket(1, 3, 0),
		m_kStream.SendItemDropPacketNew(1, 3, 0, 1),
		m_kStream.SendInventoryExpansionPacket(),
		m_kStream.SendItemDestroyPacket(1, 3),
		m_kStream.SendItemSellPacket(1, 3),
		m_kStream.SendItemMovePacket(1, 3, 1, 4, 1),
		m_kStream.SendMoneyMovePacket(1, 3, 1),
		m_kStream.SendItemPickUpPacket(5),
		m_kStream.SendItemPickUpMultiPacket(&c_dwVID, 1),
		m_kStream.CubeRenewalMakeItem(1, 2, 3),
		m_kStream.CubeRenewalClose(),
	};
	// A request held back by the guard still answers true. A caller cannot tell it from a sent one
	// by the result, so the empty output is checked separately.
	for (bool b : c_abGuarded)
		EXPECT_TRUE(b);
	EXPECT_TRUE(Sent().empty()) << "a stunned character sends nothing guarded";
	EXPECT_TRUE(m_kStream.SendGiveItemPacket(OTHER_VID, 1, 3, 1));
	EXPECT_TRUE(m_kStream.SendRefinePacket(3, 0));
	EXPECT_TRUE(m_kStream.SendSelectItemPacket(1));
	EXPECT_TRUE(m_kStream.SendChestDropInfoPacket(1));
	// Null arrays are accepted and the packet still has its full 47 bytes, as the sum below shows:
	// 9 + 4 + 5 + 3 + 47 = 68.
	EXPECT_TRUE(m_kStream.SendDragonSoulRefinePacket(2, nullptr, nullptr));
	EXPECT_EQ(Sent().size(), size_t(9 + 4 + 5 + 3 + 47));
	Actor(MAIN_VID).SetStun(false);
}

// An equipped sword is used and moved normally while no trade and no shop is open.
TEST_F(CGameItemsStreamTest, EquipmentItemsGoWhileNoTradeOrShopIsOpen)
{
	SetItem(1, 274, SWORD);
	// The test depends on cell 274 being an equipment cell and the sword counting as equipment. In
	// the bytes below the cell is 0x0112, written as 0x12, 1.
	ASSERT_TRUE(m_kPlayer.IsEquipItem(SItemPos(1, 274)));
	EXPECT_TRUE(m_kStream.SendItemUsePacket(1, 274));
	EXPECT_TRUE(m_kStream.SendItemMovePacket(1, 274, 1, 5, 1));
	EXPECT_EQ(fake::Hex(Sent()), fake::Hex(Bytes({11, 1, 0x12, 1, 13, 1, 0x12, 1, 1, 5, 0, 1})));
	EXPECT_EQ(Calls(), "") << "no notice";
}

// While a trade is open an equipped item is neither used nor moved, and gold does not go to an
// equipment cell: the handler gets the trade notice and nothing is sent. Other items go, and so
// does an item of the bag (equipment only counts in its cells: the server judges that move).
// An open shop gives its own notice.
TEST_F(CGameItemsStreamTest, EquipmentWaitsWhileATradeOrAShopIsOpen)
{
	SetItem(1, 274, SWORD);
	SetItem(1, 3, SWORD);
	SetItem(1, 2, POTION);
	// Placing the items may leave calls of its own; they are dropped so that the notices can be
	// compared exactly.
	Calls();
	{
		// The exchange lives in its own block, so the shop part below starts with no trade open
		// and its notice can come from the shop alone.
		CPythonExchange kExchange;
		kExchange.StartTrading();
		// The three refused requests answer true as well. What tells the player is the notice in
		// the handler, one for each request.
		EXPECT_TRUE(m_kStream.SendItemUsePacket(1, 274));
		EXPECT_TRUE(m_kStream.SendItemMovePacket(1, 274, 1, 5, 1));
		EXPECT_TRUE(m_kStream.SendMoneyMovePacket(1, 274, 5));
		EXPECT_EQ(Sent(), std::vector<uint8_t>());
		EXPECT_EQ(Calls(), "handler.BINARY_AppendNotifyMessage('CANNOT_EQUIP_EXCHANGE',)|"
		                   "handler.BINARY_AppendNotifyMessage('CANNOT_EQUIP_EXCHANGE',)|"
		                   "handler.BINARY_AppendNotifyMessage('CANNOT_EQUIP_EXCHANGE',)");
		EXPECT_TRUE(m_kStream.SendItemUsePacket(1, 2));
		EXPECT_TRUE(m_kStream.SendItemMovePacket(1, 2, 1, 6, 1));
		// The sword lies in bag cell 3 and its target is the equipment cell 274. It is sent, so
		// for a move the source cell decides and not the target.
		EXPECT_TRUE(m_kStream.SendItemMovePacket(1, 3, 1, 274, 1));
		EXPECT_EQ(fake::Hex(Sent()), fake::Hex(Bytes({11, 1, 2, 0, 13, 1, 2, 0, 1, 6, 0, 1, 13, 1, 3, 0, 1, 0x12, 1, 1})));
		EXPECT_EQ(Calls(), "") << "no notice for these";
		kExchange.End();
	}
	{
		// The shop holds back the same use and move but with a different notice text.
		CPythonShop kShop;
		kShop.Open(0, 0);
		EXPECT_TRUE(m_kStream.SendItemUsePacket(1, 274));
		EXPECT_TRUE(m_kStream.SendItemMovePacket(1, 274, 1, 5, 1));
		EXPECT_EQ(Sent(), std::vector<uint8_t>());
		EXPECT_EQ(Calls(), "handler.BINARY_AppendNotifyMessage('CANNOT_EQUIP_SHOP',)|"
		                   "handler.BINARY_AppendNotifyMessage('CANNOT_EQUIP_SHOP',)");
		kShop.Close();
	}
	EXPECT_TRUE(m_kStream.SendItemUsePacket(1, 274));
	EXPECT_EQ(fake::Hex(Sent()), fake::Hex(Bytes({11, 1, 0x12, 1}))) << "both closed: it goes again";
}

TEST_F(CGameItemsStreamTest, AFullOutputBufferKeepsNothingOfAnItemRequest)
{
	int iFill = 0;
	// The buffer is filled with 3-byte requests until one is refused. What is left is then too
	// little for the requests below, the smallest of which has 4 bytes. The limit on the count
	// keeps the loop from running on if no refusal came.
	while (iFill < 65536 && m_kStream.SendChestDropInfoPacket(1))
		++iFill;
	ASSERT_LT(iFill, 65536);
	// Marks the filling as seen, so that the last check looks at later bytes alone.
	Sent();
	const uint32_t c_adwVIDs[3] = {1, 2, 3};
	// The refusals may write errors, which are captured and dropped here because the results are
	// what counts.
	testing::internal::CaptureStderr();
	const bool c_abResults[] = {
		m_kStream.SendItemUsePacket(1, 3),
		m_kStream.SendItemMovePacket(1, 3, 1, 4, 1),
		m_kStream.SendItemPickUpMultiPacket(c_adwVIDs, 3),
		m_kStream.SendGiveItemPacket(OTHER_VID, 1, 3, 1),
		m_kStream.SendDragonSoulRefinePacket(2, nullptr, nullptr),
		m_kStream.CubeRenewalMakeItem(1, 2, 3),
	};
	testing::internal::GetCapturedStderr();
	for (size_t i = 0; i < sizeof(c_abResults) / sizeof(c_abResults[0]); ++i)
		EXPECT_FALSE(c_abResults[i]) << "request " << i;
	// Nothing was added, not even the beginning of a request. A part left behind would shift the
	// server's reading of the packets after it.
	EXPECT_TRUE(Sent().empty());
}

// ---- what the server sends -----------------------------------------------------------------

TEST_F(CGameItemsStreamTest, FlyTargetsAimAtCharactersOrAtTheGround)
{
	// 71 replaces the target: a character, else the ground point 60 above the terrain (no map: 0).
	Feed(fake::SetFlyTarget(MAIN_VID, OTHER_VID, 0, 0));
	EXPECT_TRUE(Actor(MAIN_VID).GetFlyTarget().IsObject());
	EXPECT_EQ(Actor(MAIN_VID).GetFlyTarget().GetObject(), &Actor(OTHER_VID));
	// Target 0 and an unknown VID both fall back to the ground point. The packet's y of 400
	// becomes -400 in the world, and the height is the terrain's 0 plus 60.
	for (uint32_t dwTarget : {0u, 4242u})
	{
		Feed(fake::SetFlyTarget(MAIN_VID, dwTarget, 300, 400));
		const CFlyTarget& c_rk = Actor(MAIN_VID).GetFlyTarget();
		ASSERT_TRUE(c_rk.IsPosition()) << dwTarget;
		EXPECT_FLOAT_EQ(c_rk.GetLastPosition().x, 300.0f);
		EXPECT_FLOAT_EQ(c_rk.GetLastPosition().y, -400.0f);
		EXPECT_FLOAT_EQ(c_rk.GetLastPosition().z, 60.0f);
	}
	// The packet with header 71 drops an unknown shooter silently, unlike 69 below, which writes a
	// line with the VID.
	EXPECT_EQ(FeedErrors(fake::SetFlyTarget(4242, 0, 1, 1)).find("NOT EXIST"), std::string::npos) << "71 ignores an unknown shooter";

	// 69 adds a target and names an unknown shooter.
	Actor(OTHER_VID).ClearFlyTarget();
	// The target was cleared just before, so the object found afterwards can only come from this
	// packet.
	Feed(fake::AddFlyTarget(OTHER_VID, MAIN_VID, 0, 0));
	EXPECT_EQ(Actor(OTHER_VID).GetFlyTarget().GetObject(), &Actor(MAIN_VID));
	EXPECT_NE(FeedErrors(fake::AddFlyTarget(4242, 0, 0, 0)).find("dwShooterVID[4242] NOT EXIST"), std::string::npos);
	EXPECT_EQ(m_kStream.GetPhaseName(), "Game");
}

TEST_F(CGameItemsStreamTest, AnIndexedFlyNeedsBothCharacters)
{
	// No launch recipe is registered: the manager names the index only when it is asked.
	EXPECT_NE(FeedErrors(fake::CreateFly(3, MAIN_VID, OTHER_VID)).find("CreateIndexedFly(dwIndex=3) - Not registered index"), std::string::npos);
	// The manager's complaint about index 3 serves as a probe. If the shooter or the target is
	// unknown, the complaint is missing, so the manager was not asked.
	EXPECT_EQ(FeedErrors(fake::CreateFly(3, MAIN_VID, 4242)).find("CreateIndexedFly"), std::string::npos);
	EXPECT_EQ(FeedErrors(fake::CreateFly(3, 4242, OTHER_VID)).find("CreateIndexedFly"), std::string::npos);
}

TEST_F(CGameItemsStreamTest, FishingMovesTheCharacterAndTellsTheWindow)
{
	struct SCase
	{
		std::vector<uint8_t> kPacket;
		const char*          c_szCalls;
	};
	// The second value depends on the subheader: for 5 it is the vnum of the catch, for the others
	// a VID. A failure, 4, reaches the window just for the main character; for another character
	// or an unknown one there is no call.
	const SCase c_akCases[] = {
		{fake::Fishing(5, 0, 0), "game.OnFishingNotifyUnknown"},
		{fake::Fishing(5, POTION, 0), "game.OnFishingSuccess(0, 'Iksir')"},	// not waiting: success
		{fake::Fishing(5, 4242, 0), ""},										// an unknown catch
		{fake::Fishing(4, MAIN_VID, 0), "game.OnFishingFailure"},
		{fake::Fishing(4, OTHER_VID, 0), ""},
		{fake::Fishing(4, 4242, 0), ""},
		{fake::Fishing(1, MAIN_VID, 0), ""},
		{fake::Fishing(2, MAIN_VID, 0), ""},
		{fake::Fishing(9, MAIN_VID, 0), ""},
	};
	for (const SCase& c : c_akCases)
	{
		Feed(c.kPacket);
		EXPECT_EQ(Calls(), c.c_szCalls) << fake::Hex(c.kPacket);
	}
	// The start turns the character to the direction in units of 5 degrees.
	Feed(fake::Fishing(0, OTHER_VID, 18));
	// 18 units of 5 degrees are 90.
	EXPECT_FLOAT_EQ(Actor(OTHER_VID).GetTargetRotation(), 90.0f);
	EXPECT_EQ(m_kStream.GetPhaseName(), "Game");
}

TEST_F(CGameItemsStreamTest, RefineDialogsAnnounceAtMostFiveMaterials)
{
	SFakeRefine kRefine;
	kRefine.wCell    = 7;
	kRefine.adwValue[0] = 11;
	kRefine.adwValue[1] = 22;
	kRefine.adwValue[2] = 33;
	kRefine.adwValue[3] = 44;
	Feed(fake::RefineInformation(kRefine));
	EXPECT_EQ(Calls(), "game.OpenRefineDialog(7, 11, 22, 33, 44)") << "count 0: only the dialog";

	// The list holds three materials but the packet announces two, so the 99 must not reach the
	// dialog. The newer form of the packet adds one value, here 4, as the last argument of
	// OpenRefineDialog.
	kRefine.byCount    = 2;
	kRefine.kMaterials = {{POTION, 3}, {SWORD, 1}, {99, 9}};
	Feed(fake::RefineInformationNew(kRefine, 4));
	EXPECT_EQ(Calls(), "game.OpenRefineDialog(7, 11, 22, 33, 44, 4)|game.AppendMaterialToRefineDialog(27001, 3)|"
	                   "game.AppendMaterialToRefineDialog(10, 1)");

	// The announced 9 is more than the five places of the packet. It is reported with a line, and
	// the five that exist are still shown.
	kRefine.byCount = 9;
	kRefine.kMaterials.assign(5, {POTION, 2});
	EXPECT_NE(FeedErrors(fake::RefineInformation(kRefine)).find("9 materials announced"), std::string::npos);
	EXPECT_EQ(CallCount(Calls(), "AppendMaterialToRefineDialog"), 5);
}

TEST_F(CGameItemsStreamTest, AnEquipmentViewCallsForEverySlot)
{
	// Values are put at the last index of their lists: socket 2, attribute 6 and blood 1. Negative
	// numbers show that the sign survives, and 70000 that the blood value is wider than 16 bits.
	SFakeEquipEntry kSword;
	kSword.dwVnum        = SWORD;
	kSword.byCount       = 1;
	kSword.alSockets[2]  = -5;
	kSword.abyAttrType[6] = 3;
	kSword.asAttrValue[6] = -200;
	kSword.dwChangeLook  = 77;
	kSword.abyBloodType[1] = 2;
	kSword.alBloodValue[1] = 70000;
	// Two entries are given, yet 16 slots are reported, the empty ones with zeros. The counts
	// below follow from that: 16 x 3 sockets, 16 x 7 attributes and 16 x 2 blood entries.
	Feed(fake::ViewEquip(OTHER_VID, {SFakeEquipEntry(), kSword}));
	const std::string c_strCalls = Calls();
	// Searching backwards from position 0 matches at the very beginning or not at all. The dialog
	// must be opened before its slots are filled.
	EXPECT_EQ(c_strCalls.rfind("game.OpenEquipmentDialog(6,)", 0), 0u) << c_strCalls;
	EXPECT_EQ(CallCount(c_strCalls, "SetEquipmentDialogItem"), 16);
	EXPECT_EQ(CallCount(c_strCalls, "SetEquipmentDialogSocket"), 48);
	EXPECT_EQ(CallCount(c_strCalls, "SetEquipmentDialogAttr"), 112);
	EXPECT_EQ(CallCount(c_strCalls, "SetEquipmentDialogBlood"), 32);
	for (const char* c_sz : {"game.SetEquipmentDialogItem(6, 0, 0, 0, 0)", "game.SetEquipmentDialogItem(6, 1, 10, 1, 77)",
	                         "game.SetEquipmentDialogSocket(6, 1, 2, -5)", "game.SetEquipmentDialogAttr(6, 1, 6, 3, -200)",
	                         "game.SetEquipmentDialogBlood(6, 1, 1, 2, 70000)"})
		EXPECT_NE(c_strCalls.find(c_sz), std::string::npos) << c_sz;
}

TEST_F(CGameItemsStreamTest, DragonSoulRefineAnswersByTheirSubHeader)
{
	struct SCase
	{
		uint8_t     bySub;
		const char* c_szCalls;
	};
	// Subheaders 5 and 10 are failures and pass their own number on, so the window can tell them
	// apart. 11 is the success and passes the two values alone. 4 and 12, just outside, give no
	// call.
	const SCase c_akCases[] = {
		{0, "game.BINARY_DragonSoulRefineWindow_Open"},
		{1, ""},
		{4, ""},
		{5, "game.BINARY_DragonSoulRefineWindow_RefineFail(5, 2, 300)"},
		{10, "game.BINARY_DragonSoulRefineWindow_RefineFail(10, 2, 300)"},
		{11, "game.BINARY_DragonSoulRefineWindow_RefineSucceed(2, 300)"},
		{12, ""},
	};
	for (const SCase& c : c_akCases)
	{
		Feed(fake::DragonSoulRefine(c.bySub, 2, 300));
		EXPECT_EQ(Calls(), c.c_szCalls) << int(c.bySub);
	}
}

TEST_F(CGameItemsStreamTest, TheCubeListIsFilledBetweenItsClearAndItsLoadingDone)
{
	m_kCube.SetCubeRenewalHandler(k4test::MainObject("items_cube"));
	// A recipe is 248 bytes. The 42 at offset 8 is the low byte of a number that comes back as
	// dwFirst in the check at the end.
	std::vector<uint8_t> kRecipe(248, 0);
	kRecipe[8] = 42;
	Feed(fake::CubeRenewal(0));
	EXPECT_EQ(Calls(), "game.BINARY_CUBE_RENEWAL_OPEN");
	// This recipe is added before the clear on purpose: without it the empty list after subheader
	// 1 would show nothing.
	Feed(fake::CubeRenewal(2, kRecipe));
	Feed(fake::CubeRenewal(1));
	EXPECT_EQ(m_kCube.GetRecipeCount(), 0u) << "the clear empties the list";
	// Two recipes come with subheader 2, the second with the helper's default content. The 7
	// carries a recipe too but adds none, so the count ends at 2.
	Feed(fake::CubeRenewal(2, kRecipe));
	Feed(fake::CubeRenewal(2));
	Feed(fake::CubeRenewal(7, kRecipe));
	EXPECT_EQ(Calls(), "");
	// The end of loading goes to the cube handler and not to the GAME window, which was told of
	// the opening alone.
	Feed(fake::CubeRenewal(3));
	EXPECT_EQ(Calls(), "cube.BINARY_CUBE_RENEWAL_LOADING");
	ASSERT_EQ(m_kCube.GetRecipeCount(), 2u);
	CPythonCubeRenewal::SRecipeFields kFields;
	ASSERT_TRUE(m_kCube.GetRecipe(0, &kFields));
	EXPECT_EQ(kFields.dwFirst, 42u);
}

TEST_F(CGameItemsStreamTest, ChestDropListsReadWholeEntriesOnly)
{
	// An empty list still gives the refresh call. With entries, the refresh follows the last of
	// them, so the window draws a complete list.
	Feed(fake::ChestDropInfo(50001, {}));
	EXPECT_EQ(Calls(), "game.BINARY_RefreshChestDropInfo(50001,)");
	Feed(fake::ChestDropInfo(50001, {{1, 2, 3, 4}, {5, 6, 70000, 0}}));
	EXPECT_EQ(Calls(), "game.BINARY_AddChestDropInfo(50001, 1, 2, 3, 4)|game.BINARY_AddChestDropInfo(50001, 5, 6, 70000, 0)|"
	                   "game.BINARY_RefreshChestDropInfo(50001,)");
	// 7 + 10 x 2 + 3 bytes: the two entries, a line, and the next packet is read.
	EXPECT_NE(FeedErrors(fake::ChestDropInfo(50002, {{1, 1, 1, 1}, {2, 2, 2, 2}}, 3)).find("3 bytes after the last whole entry"),
	          std::string::npos);
	// The three stray bytes do not cost the two whole entries before them.
	EXPECT_EQ(CallCount(Calls(), "BINARY_AddChestDropInfo"), 2);
	// Shows that the stream stands at the right place after the stray bytes: a packet with another
	// header is read normally.
	Feed(fake::DragonSoulRefine(0, 0, 0));
	EXPECT_EQ(Calls(), "game.BINARY_DragonSoulRefineWindow_Open");
}

TEST_F(CGameItemsStreamTest, TheEventDisplayGetsItsPairsInOrder)
{
	// The IDs and values arrive as two lists and are passed on as pairs. 4000000000 is above the
	// signed 32-bit range and must reach the script as a positive number.
	Feed(fake::EventHud(65535, {1, 2, 3, 255}, {10, 20, 4000000000u, 0}));
	EXPECT_EQ(Calls(), "game.BINARY_EventHud(65535, 1, 10, 2, 20, 3, 4000000000, 255, 0)");
}

// The transfer to another server keeps the selected slot for the direct enter.
TEST_F(CGameItemsStreamTest, ATransferEntersDirectlyOnTheNewServer)
{
	EXPECT_FALSE(m_kStream.IsDirectEnter());
	Feed(fake::Transfer(0x0100007F, 1));	// 127.0.0.1, a port nothing listens on
	EXPECT_TRUE(m_kStream.IsDirectEnter());
	// No slot was chosen in this test, so the kept one is 0.
	EXPECT_EQ(m_kStream.GetSelectedSlot(), 0);
}

// The item packets of the fuzz corpus and random ones through the game phase with both
// characters present: nothing is read past a packet and the stream stays in the Game phase.
TEST_F(CGameItemsStreamTest, RandomItemPacketsWithTheCharactersPresent)
{
	std::vector<std::vector<uint8_t>> kInputs;
	for (const auto& c_rkEntry : std::filesystem::directory_iterator(std::filesystem::path(K4_SOURCE_DIR) / "fuzz/corpus/game_phase_items"))
	{
		std::ifstream kIn(c_rkEntry.path(), std::ios::binary);
		kInputs.emplace_back(std::istreambuf_iterator<char>(kIn), std::istreambuf_iterator<char>());
	}
	// Guards against a corpus folder with too few files, with which the loop would still pass but
	// try hardly anything.
	EXPECT_GE(kInputs.size(), 5u);
	// The fixed seed gives the same 200 inputs on each run, so a failure can be repeated. Their
	// lengths go from 0 to 2999 bytes.
	std::mt19937 kRandom(47);
	for (int i = 0; i < 200; ++i)
	{
		std::vector<uint8_t> kBytes(kRandom() % 3000);
		for (uint8_t& rby : kBytes)
			rby = uint8_t(kRandom());
		kInputs.push_back(std::move(kBytes));
	}
	testing::internal::CaptureStderr();
	// The raw bytes are not fed directly. BuildPackets forms packets from them with the item
	// headers, so the input reaches the item handlers.
	for (const std::vector<uint8_t>& c_rkInput : kInputs)
		Feed(gamephasefuzz::BuildPackets(c_rkInput.data(), c_rkInput.size(), gamephasefuzz::c_abyItemHeaders, sizeof(gamephasefuzz::c_abyItemHeaders)));
	testing::internal::GetCapturedStderr();
	Calls();
	EXPECT_EQ(m_kStream.GetPhaseName(), "Game");
	EXPECT_NE(Character(MAIN_VID), nullptr);
}

// ---- the net module's item methods ---------------------------------------------------------

TEST_F(CGameItemsStreamTest, NetItemMethodsInBothForms)
{
	// The short forms leave out the window and mean window 1: SendItemUsePacket(3) sends 11, 1, 3,
	// 0, while SendItemUsePacket(2, 3) sends 11, 2, 3, 0. The requests reach the fixture's stream
	// although the script is not given it.
	ASSERT_TRUE(k4test::Run(R"(
import net
net.SendItemUsePacket(3)
net.SendItemUsePacket(2, 3)
net.SendItemUseToItemPacket(3, 4)
net.SendItemUseToItemPacket(2, 3, 1, 4)
net.Envanter_genislet()
net.SendItemDropPacket(3)
net.SendItemDropPacket(2, 3)
net.SendElkDropPacket(1000)
net.SendItemDropPacketNew(3, 5)
net.SendItemDropPacketNew(2, 3, 5)
net.SendGoldDropPacketNew(1000)
net.SendItemDestroyPacket(3)
net.SendItemSellPacket(3)
net.SendItemMovePacket(3, 4, 2)
net.SendItemMovePacket(2, 3, 1, 4, 2)
net.SendMoneyMovePacket(3, 9)
net.SendItemPickUpPacket(77)
net.SendGiveItemPacket(6, 3, 1)
net.SendGiveItemPacket(6, 2, 3, 1)
net.SendRequestRefineInfoPacket(3)
net.SendRefinePacket(3, 1)
net.SendSelectItemPacket(5)
net.SendChestDropInfo(70000)
)"));
	// The script makes 23 calls but 22 packets are expected: SendRequestRefineInfoPacket sends
	// nothing. The last one shows a cut to 16 bits, as 70000 is 0x11170 and leaves as 0x70, 0x11.
	const std::vector<uint8_t> c_kExpected = [] {
		std::vector<uint8_t> k;
		for (const std::vector<uint8_t>& c_r : {
		         Bytes({11, 1, 3, 0}), Bytes({11, 2, 3, 0}), Bytes({60, 1, 3, 0, 1, 4, 0}), Bytes({60, 2, 3, 0, 1, 4, 0}), Bytes({23}),
		         Bytes({12, 1, 3, 0, 0, 0, 0, 0}), Bytes({12, 2, 3, 0, 0, 0, 0, 0}), Bytes({12, 0, 0, 0, 0xe8, 3, 0, 0}),
		         Bytes({20, 1, 3, 0, 0, 0, 0, 0, 5}), Bytes({20, 2, 3, 0, 0, 0, 0, 0, 5}), Bytes({20, 0, 0, 0, 0xe8, 3, 0, 0, 0}),
		         Bytes({24, 1, 3, 0}), Bytes({25, 1, 3, 0}), Bytes({13, 1, 3, 0, 1, 4, 0, 2}), Bytes({13, 2, 3, 0, 1, 4, 0, 2}),
		         Bytes({14, 1, 3, 0, 9, 0, 0, 0}), Bytes({15, 77, 0, 0, 0}), Bytes({83, 6, 0, 0, 0, 1, 3, 0, 1}),
		         Bytes({83, 6, 0, 0, 0, 2, 3, 0, 1}), Bytes({96, 3, 0, 1}), Bytes({114, 5, 0, 0, 0}), Bytes({215, 0x70, 0x11})})
			k.insert(k.end(), c_r.begin(), c_r.end());
		return k;
	}();
	EXPECT_EQ(fake::Hex(Sent()), fake::Hex(c_kExpected));

	// Bad arguments and other argument counts send nothing.
	ASSERT_TRUE(k4test::Run(R"(
bad_results = []
for name, args in (("SendItemUsePacket", (1, 2, 3)), ("SendItemUsePacket", ("a",)), ("SendItemUseToItemPacket", (1, 2, 3)),
                   ("SendItemDropPacket", ()), ("SendElkDropPacket", ("x",)), ("SendItemDropPacketNew", (3,)),
                   ("SendGoldDropPacketNew", ()), ("SendItemDestroyPacket", ("x",)), ("SendItemSellPacket", ()),
                   ("SendItemMovePacket", (1, 2, 3, 4)), ("SendMoneyMovePacket", (3,)), ("SendItemPickUpPacket", ("v",)),
                   ("SendGiveItemPacket", (6, 1, 2, 3, 4)), ("SendGiveItemPacket", (6, 3)), ("SendRequestRefineInfoPacket", ()),
                   ("SendRefinePacket", (3,)), ("SendSelectItemPacket", ()), ("SendChestDropInfo", ("x",)), ("Warp", (1,))):
    try:
        bad_results.append(getattr(net, name)(*args))
    except TypeError:
        bad_results.append("TypeError")
bad_text = repr(bad_results)
)"));
	// Wrong counts and types are answered with None and without an exception. The exception to
	// this is SendChestDropInfo, the 18th of the 19 rows, which raises TypeError for a text. A
	// script that calls it must expect that.
	EXPECT_TRUE(Sent().empty());
	EXPECT_EQ(k4test::Global("bad_text"), "[None, None, None, None, None, None, None, None, None, None, None, None, None, None, None, None, "
	                                      "None, 'TypeError', None]");
}

// A warp to a position no map holds answers 0 and shows no map name.
TEST_F(CGameItemsStreamTest, NetWarpWithoutAMapAnswersZero)
{
	testing::internal::CaptureStderr();
	// The repr keeps the number 0 apart from None, which the methods above answer for bad
	// arguments.
	ASSERT_TRUE(k4test::Run("import net\nwarp_result = repr(net.Warp(1000000, 5))"));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(k4test::Global("warp_result"), "0");
	EXPECT_EQ(Calls(), "");
}

// The test server's "items" scenario against the client over a real loopback connection: the
// sword is used and equipped, the bag falls and is picked up (one and many), the refine dialogs,
// the recipes and a chest list reach the GAME window, the arrow and fly targets are taken, the
// runs with bad values change nothing, and every request leaves byte for byte. The scenario is
// the one the client program plays after its login: the stream stands in Game with the login's
// main character (777, "Kahraman") before the server starts; race 0 is the wolf here.
TEST(ItemsScenario, TheClientPassesTheItemsScenario)
{
	// This test stands outside the fixture because it needs another main character and race, so it
	// builds the world, the items and the stream by itself.
	k4test::Launcher();
	chartest::CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	kWorld.Actors().Races().RegisterRaceName(0, "wolf");
	ASSERT_TRUE(k4test::RunRecorders(c_szRecorders));
	enum { LOGIN_MAIN_VID = 777, BAG_VID = 500 };
	CItemManager kItems;
	kItems.FindOrCreateItemData(SWORD)->SetRecord(ProtoWriter::MakeItem(SWORD, "sword", "Kilic", 1, 0));
	kItems.FindOrCreateItemData(POTION)->SetRecord(ProtoWriter::MakeItem(POTION, "potion", "Iksir", 3, 0));
	CPythonPlayer        kPlayer;
	CPythonItem          kGround;
	CPythonCubeRenewal   kCube;
	CFlyingManager       kFlying;
	// Declared last so that it is destroyed first, before the managers it works on.
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("items_game_window"));
	// The Game phase is reached by the server's phase packets, here fed by hand before the
	// connection exists.
	for (const std::vector<uint8_t>& c_rk : {fake::Phase(4), fake::Phase(5)})
		kStream.ProcessPacketBytes(c_rk.data(), c_rk.size());
	// Both the network actor manager and the player must know the main VID. The login normally
	// gives it to them, and this test has none.
	kStream.GetNetworkActorManager().SetMainVID(LOGIN_MAIN_VID);
	kPlayer.SetMainCharacterIndex(LOGIN_MAIN_VID);
	kPlayer.SetName("Kahraman");	// the bag's owner
	// The callback below is run again and again while the scenario plays. These flags make the
	// client's actions happen once and remember that the bag was seen.
	bool bUsed = false, bPicked = false, bLanded = false;
	const k4test::SScenarioRun c_kRun = k4test::PlayScenario(kStream, "items.scenario", [&]
	{
		// The sword came after the second ping: its pong went first.
		if (!bUsed && kPlayer.GetItemIndex(SItemPos(1, 0)) == SWORD)
		{
			// The scenario expects the bytes in a fixed order, so the use waits for the sword to
			// be in cell 0 and does not go out at the start.
			bUsed = true;
			kStream.SendItemUsePacket(1, 0);
		}
		// The bag is gone by the end of the run, so it has to be noticed while it lies on the
		// ground.
		if (!bLanded && kGround.GetItemVnum(BAG_VID) == POTION)
			bLanded = true;
		// The recipe came after the third ping: the bag beside the character is picked up by
		// the close-item search, as the sample picks it.
		if (bUsed && !bPicked && kCube.GetRecipeCount() == 1)
		{
			// The condition needs the sword used first and exactly one recipe present. The flag is
			// set before the requests, and they follow in the order in which the server compares
			// them: one pick-up, the pick-up of many, then the cube request.
			bPicked = true;
			kPlayer.PickCloseItem();
			kPlayer.PickCloseItemVector();
			kStream.CubeRenewalMakeItem(0, 1, 0);
		}
	}, {30000, 0, true});
	const std::string& c_strErrors = c_kRun.strErrors;
	// On a failure the state and the captured errors are printed, which tell how far the scenario
	// came.
	EXPECT_TRUE(c_kRun.bFinished) << c_kRun.strState << "\n" << c_strErrors;
	EXPECT_EQ(kStream.GetPhaseName(), "Game");
	// The server moves the sword from cell 0 to the weapon cell after the use, so both cells are
	// checked.
	EXPECT_EQ(kPlayer.GetItemIndex(SItemPos(1, 274)), uint32_t(SWORD)) << "the sword in the weapon cell";
	EXPECT_EQ(kPlayer.GetItemIndex(SItemPos(1, 0)), 0u);
	EXPECT_TRUE(bLanded) << "the bag lay on the ground";
	EXPECT_EQ(kGround.GetItemVnum(BAG_VID), 0u) << "and was taken away";
	// These two lines show that the packets with the bad values really arrived, and the unchanged
	// phase above that they did no harm to the stream.
	EXPECT_NE(c_strErrors.find("9 materials announced"), std::string::npos);
	EXPECT_NE(c_strErrors.find("3 bytes after the last whole entry"), std::string::npos);
	// The same filter as in the fixture's Calls(), repeated here because this test has no fixture.
	ASSERT_TRUE(k4test::Run("calls_text = '|'.join(c for c in calls if not c.startswith('game.Refresh'))\ncalls.clear()"));
	const std::string c_strCalls = k4test::Global("calls_text");
	// Within one text the calls must follow each other without a gap. Between the four texts no
	// order is asked for, as each is searched from the beginning.
	for (const char* c_sz : {"game.OpenRefineDialog(274, 0, 0, 0, 0)|game.AppendMaterialToRefineDialog(27001, 1)|"
	                         "game.AppendMaterialToRefineDialog(0, 0)|game.AppendMaterialToRefineDialog(0, 0)|"
	                         "game.AppendMaterialToRefineDialog(0, 0)|game.AppendMaterialToRefineDialog(0, 0)|"
	                         "game.OpenRefineDialog(274, 19, 1000, 50, 0)|game.AppendMaterialToRefineDialog(27001, 3)|"
	                         "game.AppendMaterialToRefineDialog(10, 1)|game.OpenRefineDialog(274, 19, 2000, 40, 0, 1)",
	                         "game.AppendMaterialToRefineDialog(27001, 5)|game.BINARY_CUBE_RENEWAL_OPEN",
	                         "game.BINARY_AddChestDropInfo(50001, 1, 2, 3, 4)|game.BINARY_RefreshChestDropInfo(50001,)",
	                         "game.BINARY_AddChestDropInfo(50002, 1, 2, 3, 4)|game.BINARY_RefreshChestDropInfo(50002,)"})
		EXPECT_NE(c_strCalls.find(c_sz), std::string::npos) << c_sz << "\n" << c_strCalls;
	CInstanceBase* pkSecond = kWorld.Manager().GetInstancePtr(20);
	// Character 20 comes from the scenario itself, so it is checked before its actor is used.
	ASSERT_NE(pkSecond, nullptr);
	EXPECT_TRUE(pkSecond->GetActorInstanceRef().GetFlyTarget().IsPosition()) << "the fly target replaced";
	// The clean-up follows the fixture's TearDown: script objects, network actors, characters,
	// then the ground and item data.
	kStream.ResetScriptObjects();
	kStream.GetNetworkActorManager().Destroy();
	kWorld.Manager().Destroy();
	kGround.Destroy();
	kItems.Destroy();
	// The remembered main character would otherwise be carried over into tests that run later in
	// the same process.
	CNetworkActorManager::ForgetRememberedMain();
}
