// The trade windows' state: the exchange sides, the shop's tabs, stock, build order and search
// pages, the storage and mall boxes sized by the server's rows, and the switchbot's table and
// attribute sets over the player's switchbot window and a small item table. Requests go to a
// recording game stream.
#include "game/ItemManager.h"
#include "game/PythonPlayer.h"
#include "net/AbstractGameStream.h"
#include "social/PythonExchange.h"
#include "social/PythonSafeBox.h"
#include "social/PythonShop.h"
#include "social/PythonSwitchbot.h"
#include "tools/k4proto/ProtoWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
	// Records what the trade code sends.
	class CRecordingStream : public IAbstractGameStream
	{
	public:
		// The interface demands these login calls, but no trade code under test needs them. They
		// do nothing, and the connect call reports failure.
		void SetLoginKey(uint32_t) override {}
		void ClearLoginSecrets() override {}
		bool ConnectToGameServer(const char*, int) override { return false; }
		bool SendBuildPrivateShopPacket(const char* c_szTitle, const char* c_szSecondText, const uint8_t* c_pbyEntries, size_t uCount) override
		{
			m_strTitle  = c_szTitle;
			m_strSecond = c_szSecondText;
			// The entries are copied into the recorder, so a test can read them after the shop's
			// own buffer is gone. The vector must have its size before memcpy writes into it.
			m_kEntries.assign(uCount, SPrivateShopStockItem());
			// An empty vector's data() may be null, and memcpy must not be given a null pointer
			// even for zero bytes.
			if (uCount)
				std::memcpy(static_cast<void*>(m_kEntries.data()), c_pbyEntries, uCount * sizeof(SPrivateShopStockItem));
			// A refused build leaves this count unchanged, which is how the stock test proves that
			// nothing was sent.
			++m_iBuilds;
			return true;
		}
		bool SendSwitchbotStartPacket(uint8_t bySlot, const uint8_t* c_pbyRecords, size_t uCount) override
		{
			m_kSwitchbot.push_back("start " + std::to_string(bySlot) + " " + std::to_string(uCount));
			// Each combination takes 15 bytes: five records of three bytes, a type byte followed
			// by a 16-bit value. A count of 2 therefore copies 30 bytes.
			m_kRecords.assign(c_pbyRecords, c_pbyRecords + uCount * 15);
			return true;
		}
		bool SendSwitchbotStopPacket(uint8_t bySlot) override
		{
			m_kSwitchbot.push_back("stop " + std::to_string(bySlot));
			return true;
		}

		std::string                        m_strTitle, m_strSecond;
		std::vector<SPrivateShopStockItem> m_kEntries;
		int                                m_iBuilds = 0;
		std::vector<std::string>           m_kSwitchbot;
		std::vector<uint8_t>               m_kRecords;
	};

	// Captures stderr from construction until Take. Googletest allows one capture at a time and
	// there is no destructor to end it, so Take must run before another SErrors is made.
	struct SErrors
	{
		SErrors() { testing::internal::CaptureStderr(); }
		std::string Take() { return testing::internal::GetCapturedStderr(); }
	};

	// Looks for a part of the text, so whatever the logger puts before or after the message does
	// not matter.
	bool Has(const std::string& c_rstrText, const char* c_szPart) { return c_rstrText.find(c_szPart) != std::string::npos; }
}

TEST(Exchange, ClearEmptiesBothSidesAndKeepsTheFlags)
{
	CPythonExchange kExchange;
	EXPECT_FALSE(kExchange.IsTrading());
	kExchange.StartTrading();
	kExchange.SetElkMode(true);
	kExchange.SetTargetName(std::string(40, 'n').c_str());
	EXPECT_EQ(kExchange.Target().name, std::string(24, 'n')) << "a trader's name is kept bounded";
	// False picks the target's side and true the player's own. Slot 47 is the last of 48, and the
	// attribute index 6 and blood index 1 below are the last of their records too.
	EXPECT_TRUE(kExchange.SetItem(false, 47, 19, 3, 7));
	EXPECT_TRUE(kExchange.SetItemAttribute(false, 47, 6, 9, -5));
	EXPECT_TRUE(kExchange.SetItemBlood(true, 0, 1, 2, 0xFFFFFFFFu));
	kExchange.Target().elk = 100;

	// Slots of 48 or more and indices outside a record are refused.
	EXPECT_FALSE(kExchange.SetItem(true, 48, 1, 1, 0));
	// Each of these indices is the first one past its record: sockets run from 0 to 2, attributes
	// from 0 to 6 and blood entries from 0 to 1.
	EXPECT_FALSE(kExchange.SetItemSocket(true, 0, 3, 1));
	EXPECT_FALSE(kExchange.SetItemAttribute(true, 0, 7, 1, 1));
	EXPECT_FALSE(kExchange.SetItemBlood(true, 0, 2, 1, 1));
	// The unary plus gives the macro a copied integer instead of a reference to the field, which a
	// packed record's member could not supply. It also makes byte-sized fields print as numbers.
	EXPECT_EQ(+(kExchange.Target().item_attr[47][6].sValue), -5);

	// Deleting must wipe the attributes along with the vnum, or the next item put in slot 47 would
	// show the old item's bonuses.
	EXPECT_TRUE(kExchange.DelItem(false, 47));
	EXPECT_EQ(kExchange.Target().item_vnum[47], 0u);
	EXPECT_EQ(kExchange.Target().item_attr[47][6].byType, 0);

	// Clear empties the names, elk and items of the trade but leaves both mode flags alone.
	// Leaving the trading state is the work of End.
	kExchange.Clear();
	EXPECT_TRUE(kExchange.IsTrading());
	EXPECT_TRUE(kExchange.GetElkMode());
	EXPECT_EQ(kExchange.Target().name, "");
	EXPECT_EQ(kExchange.Target().elk, 0u);
	EXPECT_EQ(kExchange.Self().item_blood[0][1].dwValue, 0u);
	kExchange.End();
	EXPECT_FALSE(kExchange.IsTrading());
}

TEST(Shop, PositionsAddressThreeTabsOfFortyAndTheRestIsOutOfIndex)
{
	CPythonShop   kShop;
	SShopItemData kItem = {};
	kItem.vnum          = 27001;
	// A position is tab * 40 + slot, so 119 is 2 * 40 + 39, the last slot of the last tab.
	kShop.SetShopItemData(119, kItem);
	ASSERT_NE(kShop.GetItemDataByPos(119), nullptr);
	EXPECT_EQ(+(kShop.GetTabItemData(2, 39)->vnum), 27001u) << "position 119 is tab 2, slot 39";
	// 258 is 0x102, whose low byte is 2, so the same record is found.
	EXPECT_EQ(+(kShop.GetTabItemData(256 + 2, 39)->vnum), 27001u) << "the tab's low byte counts";

	struct SCase
	{
		const char* c_szName;
		uint32_t    dwTab, dwSlot;
		const char* c_szLine;
	};
	const SCase c_akCases[] = {
		{"position 120", 3, 0, "Out of Index. tabIdx(3) must be less than 3. dwSlotPos(0) must be less than 40"},
		{"slot 40", 0, 40, "Out of Index. tabIdx(0) must be less than 3. dwSlotPos(40) must be less than 40"},
	};
	for (const SCase& c : c_akCases)
	{
		// The capture is made anew for every case and taken before the next pass, so one case's
		// log line cannot satisfy another's check.
		SErrors kErrors;
		EXPECT_EQ(kShop.GetTabItemData(c.dwTab, c.dwSlot), nullptr) << c.c_szName;
		kShop.SetItemData(c.dwTab, c.dwSlot, kItem);
		const std::string c_strLog = kErrors.Take();
		EXPECT_TRUE(Has(c_strLog, c.c_szLine)) << c.c_szName << ": " << c_strLog;
	}
	SErrors kErrors;
	// 120 / 40 gives tab 3, so a position past the end fails the same tab check and logs the same
	// line as a direct tab lookup.
	EXPECT_EQ(kShop.GetItemDataByPos(120), nullptr);
	EXPECT_TRUE(Has(kErrors.Take(), "tabIdx(3)"));
}

TEST(Shop, TabsBeyondTheCountAreRefusedAndClearKeepsNamesAndCoins)
{
	CPythonShop kShop;
	// A count above three is cut down to three instead of being refused.
	kShop.SetTabCount(255);
	EXPECT_EQ(kShop.GetTabCount(), 3) << "the holder keeps three tabs";
	kShop.SetTabName(0, "Silahlar");
	kShop.SetTabName(2, std::string(40, 'z').c_str());
	kShop.SetTabCoinType(1, CPythonShop::SHOP_COIN_TYPE_SECONDARY_COIN);
	{
		SErrors kErrors;
		kShop.SetTabName(3, "no");
		EXPECT_EQ(kShop.GetTabName(3), nullptr);
		// 255 is the answer for a tab that does not exist; a real coin type, such as the 1 read
		// below, differs from it.
		EXPECT_EQ(kShop.GetTabCoinType(3), 255);
		EXPECT_TRUE(Has(kErrors.Take(), "Out of Index. tabIdx(3) must be less than 3."));
	}
	EXPECT_EQ(*kShop.GetTabName(2), std::string(32, 'z')) << "a server's tab name is kept bounded";
	EXPECT_EQ(kShop.GetTabCoinType(1), 1);

	SShopItemData kItem = {};
	kItem.vnum          = 5;
	// Position 41 is tab 1, slot 1, the cell read back after Clear.
	kShop.SetShopItemData(41, kItem);
	kShop.Open(1, 1);
	kShop.SetDisplayedCount(4);
	kShop.SetPrivateShopItemStock({1, 2}, 0, 10, 0);
	kShop.Clear();
	EXPECT_EQ(kShop.IsOpen(), 0);
	EXPECT_EQ(kShop.IsPrivateShop(), 0);
	EXPECT_EQ(kShop.GetDisplayedCount(), 0u);
	// Clear goes back to one tab, not to none.
	EXPECT_EQ(kShop.GetTabCount(), 1);
	EXPECT_EQ(kShop.GetPrivateShopStockCount(), 0u);
	// The item lookup is bounded by the three tabs held and not by the current count of one, so
	// tab 1 still gives a record, now zeroed.
	EXPECT_EQ(+(kShop.GetTabItemData(1, 1)->vnum), 0u);
	kShop.SetTabCount(3);
	EXPECT_EQ(*kShop.GetTabName(0), "Silahlar") << "names and coin types stay";
	EXPECT_EQ(kShop.GetTabCoinType(1), 1);
}

TEST(Shop, TheStockIsKeyedByPositionAndBuiltByDisplayPosition)
{
	// The stream is never passed to the shop, yet it receives the build. Constructing it is
	// enough, so it has to exist before BuildPrivateShop and live as long as builds are made.
	CRecordingStream kStream;
	CPythonShop      kShop;
	// The arguments are the item's window and cell, the display position, the price and the cheque
	// amount.
	kShop.SetPrivateShopItemStock({1, 10}, 7, 700, 0);
	kShop.SetPrivateShopItemStock({1, 4}, 9, 1, 1);
	kShop.SetPrivateShopItemStock({1, 4}, 2, 200, 3);	// the same cell again: only this one stays
	kShop.SetPrivateShopItemStock({2, 0}, 5, 500, 0);
	EXPECT_EQ(kShop.GetPrivateShopStockCount(), 3u);
	EXPECT_EQ(+(kShop.GetPrivateShopItemStock({1, 4})->price), 200u);
	// The vitrin flag is addressed by display position, not by cell: 5 finds the entry from window
	// 2, cell 0.
	kShop.SetPrivateShopItemVitrin(5, 1);
	kShop.SetPrivateShopItemVitrin(6, 1);	// no entry there: nothing

	ASSERT_TRUE(kShop.BuildPrivateShop("Dukkan", "ikinci"));
	ASSERT_EQ(kStream.m_kEntries.size(), 3u);
	// Ordered by cell, the stock would go out with display positions 2, 7, 5. The build has to
	// sort by display position, which gives 2, 5, 7.
	const uint8_t c_abyOrder[] = {2, 5, 7};
	for (size_t i = 0; i < 3; ++i)
		EXPECT_EQ(+(kStream.m_kEntries[i].display_pos), c_abyOrder[i]) << i;
	EXPECT_EQ(+(kStream.m_kEntries[0].cell), 4);
	EXPECT_EQ(+(kStream.m_kEntries[0].cheque), 3u);
	EXPECT_EQ(+(kStream.m_kEntries[1].vitrin), 1);
	EXPECT_EQ(+(kStream.m_kEntries[1].window_type), 2);
	// The stock calls are given no vnum, so the entry leaves with zero there and the item is
	// identified by its window and cell.
	EXPECT_EQ(+(kStream.m_kEntries[2].vnum), 0u);
	EXPECT_EQ(kStream.m_strTitle, "Dukkan");
	EXPECT_EQ(kShop.GetPrivateShopStockCount(), 3u) << "building keeps the stock";

	kShop.DelPrivateShopItemStock({1, 10});
	kShop.DelPrivateShopItemStock({9, 9});
	EXPECT_EQ(kShop.GetPrivateShopItemStock({1, 10}), nullptr);

	// The request counts its entries in 8 bits: a 256-entry stock is refused, nothing is sent.
	for (uint16_t w = 0; w < 256; ++w)
		kShop.SetPrivateShopItemStock({3, w}, uint8_t(w), 1, 0);
	const int c_iBuilds = kStream.m_iBuilds;
	SErrors   kErrors;
	// Two entries remain from before, so the stock now holds 258. An 8-bit count would wrap to 2.
	EXPECT_FALSE(kShop.BuildPrivateShop("a", "b"));
	EXPECT_TRUE(Has(kErrors.Take(), "CPythonShop::BuildPrivateShop"));
	EXPECT_EQ(kStream.m_iBuilds, c_iBuilds);
	for (uint16_t w = 0; w < 3; ++w)	// two entries of before and 256: 255 are left
		kShop.DelPrivateShopItemStock({3, w});
	EXPECT_TRUE(kShop.BuildPrivateShop("a", "b")) << "255 entries go out";
	// Entries {2, 0} and {3, 5} share display position 5, and both are sent. Only the cell is a
	// key; equal display positions do not replace each other.
	EXPECT_EQ(kStream.m_kEntries.size(), 255u);
}

TEST(Shop, SearchResultsAreReadTenToAPage)
{
	CPythonShop kShop;
	for (uint32_t i = 0; i < 23; ++i)
	{
		SPrivateShopSearchResult kResult = {};
		kResult.item.vnum                = 1000 + i;
		kResult.dwValue1                 = i;
		EXPECT_TRUE(kShop.AppendSearchResult(kResult));
	}
	struct SCase
	{
		int iPage, iIndex;
		int iVnum;	// -1: none
	};
	const SCase c_akCases[] = {
		{1, 0, 1000}, {1, 9, 1009}, {2, 0, 1010}, {3, 2, 1022}, {3, 3, -1}, {3, -1, -1}, {0, 5, -1}, {-2147483647, 9, -1},
		{2147483647, 0, -1},
	};
	// The entry read is (page - 1) * 10 + index. Page 3 with index 2 gives 22 and vnum 1022, while
	// index 3 gives 23, which equals the count and finds nothing.
	for (const SCase& c : c_akCases)
	{
		// The extreme pages guard the multiplication. For page -2147483647, (page - 1) * 10
		// wrapped to 32 bits is 0, so index 9 would wrongly hit vnum 1009.
		kShop.SetSearchPage(c.iPage);
		const SShopItemData* c_pkItem = kShop.GetItemData(c.iIndex);
		EXPECT_EQ(c_pkItem ? int(+c_pkItem->vnum) : -1, c.iVnum) << "page " << c.iPage << " index " << c.iIndex;
	}
	kShop.SetSearchPage(3);
	EXPECT_EQ(+(kShop.GetSearchResultItemData(2)->dwValue1), 22u) << "the entry is kept whole";

	// The 23 results from above and these 76 fill the list to exactly 99.
	for (int i = 23; i < 99; ++i)
		EXPECT_TRUE(kShop.AppendSearchResult({}));
	EXPECT_FALSE(kShop.AppendSearchResult({})) << "at most 99 results";
	// Clearing the private shop's stock empties the search results too but leaves the page.
	// ClearSearchResults also goes back to page 1.
	kShop.ClearPrivateShopItemStock();
	EXPECT_EQ(kShop.GetSearchResultCount(), 0u);
	EXPECT_EQ(kShop.GetSearchPage(), 3) << "the search packets' clear keeps the page";
	kShop.ClearSearchResults();
	EXPECT_EQ(kShop.GetSearchPage(), 1);

	kShop.AppendShopShowEntry({7, "Pazar", "Satici", 1, 2});
	EXPECT_EQ(kShop.GetChildShopResult(0)->strSecondText, "Satici");
	EXPECT_EQ(kShop.GetChildShopResult(1), nullptr);
	EXPECT_EQ(kShop.GetChildShopResult(-1), nullptr);
	kShop.ClearShopShowList();
	EXPECT_EQ(kShop.GetChildShopCount(), 0u);
}

TEST(SafeBox, TheBoxesAreSizedByRowsAndEverySlotIsChecked)
{
	CPythonSafeBox kBox;
	EXPECT_EQ(kBox.GetCurrentSafeboxSize(), 0u);
	SStoredItemData kItem = {};
	{
		SErrors kErrors;
		kBox.SetItemData(0, kItem);	// before the first open
		EXPECT_TRUE(Has(kErrors.Take(), "CPythonSafeBox::SetItemData(dwSlotIndex=0) - Strange slot index"));
	}
	kBox.SetMoney(500);
	// A row has five slots, so three rows make 15. Opening also resets the money, hence the 500
	// set just before.
	kBox.OpenSafebox(3);
	EXPECT_EQ(kBox.GetCurrentSafeboxSize(), 15u);
	EXPECT_EQ(kBox.GetMoney(), 0u);

	kItem.vnum              = 27001;
	kItem.count             = 2;
	// Attribute 6 and socket 2 are the last of their arrays, so a record copied short would show.
	// The value -300 needs a signed 16-bit field to survive.
	kItem.aAttr[6].bType    = 1;
	kItem.aAttr[6].sValue   = -300;
	kItem.alSockets[2]      = 9;
	kBox.SetItemData(14, kItem);
	SStoredItemData kRead = {};
	ASSERT_TRUE(kBox.GetItemData(14, &kRead));
	EXPECT_EQ(+(kRead.aAttr[6].sValue), -300);
	uint32_t dwVnum = 0;
	EXPECT_TRUE(kBox.GetSlotItemID(14, &dwVnum));
	EXPECT_EQ(dwVnum, 27001u);

	struct SCase
	{
		const char* c_szLine;
		// Lambdas without captures convert to plain function pointers, so each case can carry its
		// own call. Calls that return nothing give false to fit the same check.
		bool        (*pfnCall)(CPythonSafeBox&);
	};
	// Slot 15 is the first past the 15 open ones. The mall has not been opened, so even its slot 0
	// is strange. The index is logged as signed, which turns 0xFFFFFFFF into -1.
	const SCase c_akCases[] = {
		{"CPythonSafeBox::GetItemData(dwSlotIndex=15) - Strange slot index",
		 [](CPythonSafeBox& r) { SStoredItemData k; return r.GetItemData(15, &k); }},
		{"CPythonSafeBox::GetSlotItemID(dwSlotIndex=65535) - Strange slot index",
		 [](CPythonSafeBox& r) { uint32_t dw; return r.GetSlotItemID(65535, &dw); }},
		{"CPythonSafeBox::GetMallSlotItemID(dwSlotIndex=0) - Strange slot index",
		 [](CPythonSafeBox& r) { uint32_t dw; return r.GetMallSlotItemID(0, &dw); }},
		{"CPythonSafeBox::DelItemData(dwSlotIndex=15) - Strange slot index", [](CPythonSafeBox& r) { r.DelItemData(15); return false; }},
		{"CPythonSafeBox::SetMallItemData(dwSlotIndex=0) - Strange slot index",
		 [](CPythonSafeBox& r) { r.SetMallItemData(0, SStoredItemData()); return false; }},
		{"CPythonSafeBox::DelMallItemData(dwSlotIndex=-1) - Strange slot index",
		 [](CPythonSafeBox& r) { r.DelMallItemData(0xFFFFFFFFu); return false; }},
	};
	for (const SCase& c : c_akCases)
	{
		SErrors kErrors;
		EXPECT_FALSE(c.pfnCall(kBox)) << c.c_szLine;
		const std::string c_strLog = kErrors.Take();
		EXPECT_TRUE(Has(c_strLog, c.c_szLine)) << c_strLog;
	}

	// The mall opens without touching the money; reopening empties a box.
	kBox.SetMoney(1234);
	// 255 rows of five slots make 1275, so neither the size nor the slot index fits in a byte.
	kBox.OpenMall(255);
	EXPECT_EQ(kBox.GetCurrentMallSize(), 1275u);
	EXPECT_EQ(kBox.GetMoney(), 1234u);
	kBox.SetMallItemData(1274, kItem);
	EXPECT_TRUE(kBox.GetMallItemData(1274, &kRead));
	EXPECT_EQ(+(kRead.vnum), 27001u);
	kBox.OpenSafebox(0);
	EXPECT_EQ(kBox.GetCurrentSafeboxSize(), 0u);
	// One row leaves slots 0 to 4, so slot 4 is the last that can be read.
	kBox.OpenSafebox(1);
	EXPECT_TRUE(kBox.GetItemData(4, &kRead));
	EXPECT_EQ(+(kRead.vnum), 0u) << "reopening empties the slots";
	kBox.SetItemData(4, kItem);
	// Deleting zeroes the record but the slot stays valid, so the read below still succeeds.
	kBox.DelItemData(4);
	EXPECT_TRUE(kBox.GetItemData(4, &kRead));
	EXPECT_EQ(+(kRead.count), 0);
}

namespace
{
	class CSwitchbotTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Add(11, ITEM_TYPE_WEAPON, 0);
			Add(12, ITEM_TYPE_WEAPON, 6);
			Add(13, ITEM_TYPE_ARMOR, 1);
			Add(14, ITEM_TYPE_COSTUME, 6);
			Add(15, ITEM_TYPE_ARMOR, 7);
			Add(16, ITEM_TYPE_USE, 0);
		}
		void TearDown() override
		{
			// The pool is static and outlives the fixture, so it must be destroyed by hand, after
			// the table has let go of its items.
			m_kItems.Destroy();
			CItemData::DestroyPool();
		}
		void Add(uint32_t dwVnum, uint8_t byType, uint8_t bySubType)
		{
			m_kItems.FindOrCreateItemData(dwVnum)->SetRecord(ProtoWriter::MakeItem(dwVnum, "esya", "Esya", byType, bySubType));
		}
		void Put(uint16_t wSlot, uint32_t dwVnum)
		{
			// A vnum of 0 stands for an empty cell, so Put can also empty a slot.
			SItemCell kCell = {};
			kCell.vnum      = dwVnum;
			kCell.count     = 1;
			m_kPlayer.SetItemData(SItemPos(CPythonPlayer::WINDOW_SWITCHBOT, wSlot), kCell);
		}

		// The switchbot is handed none of the objects above it, yet reads the player's window and
		// the item table. Being declared last, it is destroyed first, while they still exist.
		CItemManager     m_kItems;
		CPythonPlayer    m_kPlayer;
		CRecordingStream m_kStream;
		CPythonSwitchbot m_kSwitchbot;
	};
}

TEST_F(CSwitchbotTest, TheItemsTypeChoosesItsAttributeSet)
{
	struct SCase
	{
		uint32_t dwVnum;	// 0: an empty cell
		int      iSet;
	};
	// Vnum 999 sits in the cell but has no record in the item table, so its type is unknown and it
	// gets no set, like the empty cell.
	const SCase c_akCases[] = {{11, 0}, {12, -1}, {13, 5}, {14, 7}, {15, -1}, {16, -1}, {0, -1}, {999, -1}};
	for (const SCase& c : c_akCases)
	{
		Put(0, c.dwVnum);
		EXPECT_EQ(m_kSwitchbot.GetAttributeSetIndex(0), c.iSet) << c.dwVnum;
	}
	EXPECT_EQ(m_kSwitchbot.GetAttributeSetIndex(5), -1);
	// The index is the armor sub-type. Sub-type 1 gives set 5, as item 13 did above, and from 7 on
	// there is none. Set 7 serves both armor of sub-type 6 and costume of sub-type 6.
	const int c_aiArmor[] = {1, 5, 6, 2, 3, 4, 7, -1, -1};
	for (uint8_t by = 0; by < 9; ++by)
		EXPECT_EQ(CPythonSwitchbot::GetAttributeSetIndexOfType(ITEM_TYPE_ARMOR, by), c_aiArmor[by]) << int(by);

	// 0x102 is stored under type 2, so the third call replaces its value with 20. Set 5 ends with
	// types 1 and 2, hence the size of 2.
	m_kSwitchbot.SetAttribute(CPythonSwitchbot::SAttributeRecord{5, 0x102, 70000});	// the type's low byte counts
	m_kSwitchbot.SetAttribute(CPythonSwitchbot::SAttributeRecord{5, 1, 10});
	m_kSwitchbot.SetAttribute(CPythonSwitchbot::SAttributeRecord{5, 2, 20});	// overwrites
	Put(1, 13);
	ASSERT_NE(m_kSwitchbot.GetAttributeSetOfSlot(1), nullptr);
	EXPECT_EQ(m_kSwitchbot.GetAttributeSetOfSlot(1)->size(), 2u);
	EXPECT_EQ(m_kSwitchbot.GetAttributeSetOfSlot(1)->at(2), 20);
	Put(2, 12);
	EXPECT_EQ(m_kSwitchbot.GetAttributeSetOfSlot(2), nullptr) << "a weapon of sub-type 6 has no set";
	EXPECT_EQ(m_kSwitchbot.GetAttributeSetOfSlot(3), nullptr) << "an empty cell";
	m_kSwitchbot.ClearAttributes();
	EXPECT_EQ(m_kSwitchbot.GetAttributeSetOfSlot(1), nullptr);
}

TEST_F(CSwitchbotTest, WishesAreLocalUntilStartAndClearSlotKeepsFinished)
{
	SSwitchbotTable kTable = {};
	kTable.abActive[4]     = 1;
	kTable.abFinished[4]   = 1;
	kTable.adwItemCell[4]  = 3;
	m_kSwitchbot.Update(kTable);
	// 70000 does not fit in 16 bits: 70000 - 65536 leaves 4464.
	m_kSwitchbot.SetAttribute(0, 1, 4, 12, int16_t(70000));
	EXPECT_EQ(+(m_kSwitchbot.GetAttribute(0, 1, 4).sValue), 4464);
	EXPECT_EQ(+(m_kSwitchbot.GetAttribute(0, 1, 4).bType), 12);
	// Each of these three calls has one index just past its range: two combinations, five slots
	// and five attributes. Writes there are dropped, and reads answer a zeroed record.
	m_kSwitchbot.SetAttribute(0, 2, 0, 1, 1);
	m_kSwitchbot.SetAttribute(5, 0, 0, 1, 1);
	m_kSwitchbot.SetAttribute(0, 0, 5, 1, 1);
	EXPECT_EQ(+(m_kSwitchbot.GetAttribute(0, 2, 0).bType), 0);
	EXPECT_EQ(+(m_kSwitchbot.GetAttribute(5, 0, 0).bType), 0);

	EXPECT_TRUE(m_kSwitchbot.Start(0));
	// Both combinations go out, two times 15 bytes, although only one attribute was set.
	ASSERT_EQ(m_kStream.m_kRecords.size(), 30u);
	// Offset 15 skips the first combination, and 12 skips four records of three bytes. The value
	// follows the type with its low byte first: 4464 is 0x1170, so 0x70.
	EXPECT_EQ(m_kStream.m_kRecords[15 + 12], 12) << "the second combination's fifth record";
	EXPECT_EQ(m_kStream.m_kRecords[15 + 13], 4464 & 0xFF);
	EXPECT_FALSE(m_kSwitchbot.Start(5));
	EXPECT_FALSE(m_kSwitchbot.Stop(5));
	// Slot 2 was neither started nor marked active, yet the stop is sent; the local flags do not
	// hold a request back.
	EXPECT_TRUE(m_kSwitchbot.Stop(2));
	EXPECT_EQ(m_kStream.m_kSwitchbot, (std::vector<std::string>{"start 0 2", "stop 2"})) << "slot 5 sends nothing";

	m_kSwitchbot.SetAttribute(4, 0, 0, 3, 3);
	// ClearSlot drops the active flag, the item cell and the wished attributes together, but must
	// not touch the finished flag.
	m_kSwitchbot.ClearSlot(4);
	EXPECT_EQ(m_kSwitchbot.IsActive(4), 0);
	EXPECT_EQ(m_kSwitchbot.IsFinished(4), 1) << "the finished flag stays";
	EXPECT_EQ(+(m_kSwitchbot.GetTable().adwItemCell[4]), 0u);
	EXPECT_EQ(+(m_kSwitchbot.GetAttribute(4, 0, 0).bType), 0);
	EXPECT_EQ(m_kSwitchbot.IsActive(5), 0);
}
