// The exchange, shop, safebox and switchbot modules over state the test fills in C++ (what the
// game stream's handlers will fill): the slots by their low byte, signed values, the failure
// groups, the search pages and the attribute sets; and the build request (55) and the switchbot's
// start and stop (171) byte for byte from the client's own stream.
#include "ScriptTestEnvironment.h"

#include "stream/PythonNetworkStream.h"
#include "game/ItemManager.h"
#include "game/PythonPlayer.h"
#include "social/PythonExchange.h"
#include "social/PythonSafeBox.h"
#include "social/PythonShop.h"
#include "social/PythonSwitchbot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
	// repr() of a script expression; "raised <type>" when it raised.
	std::string Eval(const std::string& c_rstrExpression)
	{
		// The inner parentheses let a case list several values with commas: "a, b" becomes one
		// tuple, so repr() still gets a single argument and answers "(1, 0)". The except branch
		// turns a raise into an ordinary result, so a case can expect "raised TypeError".
		const std::string c_strSource = "try:\n\tresult = repr((" + c_rstrExpression + "))\nexcept Exception as e:\n\tresult = 'raised ' + type(e).__name__\n";
		EXPECT_TRUE(k4test::Run(c_strSource)) << c_rstrExpression;
		return k4test::Global("result");
	}

	// The expected text is Python's repr, so a string result carries its quotes ("'Mehmet'") and a
	// missing answer is "None".
	struct SCase
	{
		const char* c_szExpression;
		const char* c_szResult;
	};

	// The cases run in order against the same live objects, so a setter row changes what the rows
	// after it read. Reordering a list can therefore break it. The ASSERT leaves this helper, not
	// the calling test.
	void CheckAll(const char* c_szModule, std::initializer_list<SCase> kCases)
	{
		ASSERT_TRUE(k4test::Run(std::string("import ") + c_szModule));
		for (const SCase& c : kCases)
			EXPECT_EQ(Eval(c.c_szExpression), c.c_szResult) << c.c_szExpression;
	}

	// Every field not set here stays zero. The name given is the one the shop's search result
	// later shows for this vnum, so a vnum never added has no name to show.
	void AddItem(CItemManager& rkItems, uint32_t dwVnum, const char* c_szName, uint8_t byType, uint8_t bySubType)
	{
		SItemTable kRecord = {};
		kRecord.dwVnum     = dwVnum;
		std::snprintf(kRecord.szLocaleName, sizeof(kRecord.szLocaleName), "%s", c_szName);
		kRecord.bType    = byType;
		kRecord.bSubType = bySubType;
		kRecord.bSize    = 1;
		rkItems.FindOrCreateItemData(dwVnum)->SetRecord(kRecord);
	}

	// The bytes appended since the last look.
	struct SSent
	{
		// Held by reference: the stream must outlive this object.
		CPythonNetworkStream& rkStream;
		size_t                uSeen = 0;
		std::vector<uint8_t>  Take()
		{
			// The range from uSeen to the current size is copied, then uSeen moves to the end, so
			// each packet is handed out once. This holds while the buffer only grows between
			// calls; were it drained, uSeen would point past the data.
			const uint8_t* c_pb    = rkStream.GetSendData();
			const size_t   c_uSize = size_t(rkStream.GetSendBufferSize());
			std::vector<uint8_t> k(c_pb + uSeen, c_pb + c_uSize);
			uSeen = c_uSize;
			return k;
		}
	};
}

// The module functions take no object and answer from the CPythonExchange made here, so it is
// filled first and stays alive through the checks.
TEST(ExchangeModule, SlotsCountByTheirLowByteAndValuesAreSigned)
{
	CPythonExchange kExchange;
	kExchange.StartTrading();
	kExchange.SetSelfName("Ayse");
	kExchange.SetTargetName("Mehmet");
	// Items at slots 0 and 47, the two ends of the 48, show how a slot argument wraps: 256 has low
	// byte 0 and finds 77, -209 + 256 = 47 finds 123, while 304 has low byte 48, which is past the
	// end and answers 0.
	kExchange.SetItem(true, 0, 77, 2, 0);
	kExchange.SetItem(true, 47, 123, 200, 9);
	// Only the top bit is set, so the script must see -2147483648. The elk below is the same check
	// with all bits set, read as -1.
	kExchange.SetItemSocket(false, 3, 2, 0x80000000u);
	kExchange.SetItemAttribute(false, 3, 6, 9, -5);
	kExchange.SetItemBlood(true, 47, 1, 4, 5);
	kExchange.Target().elk    = 0xFFFFFFFFu;
	kExchange.Target().level  = 42;
	kExchange.Target().race   = 3;
	kExchange.Target().cheque = 6;
	// Any nonzero value must read back as 1. SetElkMode(2) in the list below is reduced the same
	// way.
	kExchange.Self().accept   = 7;
	// A call without its argument answers None and changes nothing: SetElkMode() leaves the mode
	// at 1.
	CheckAll("exchange", {
		{"exchange.isTrading()", "1"},
		{"exchange.GetItemVnumFromSelf(47)", "123"},
		{"exchange.GetItemVnumFromSelf(48)", "0"},
		{"exchange.GetItemVnumFromSelf(304)", "0"},
		{"exchange.GetItemVnumFromSelf(256)", "77"},
		{"exchange.GetItemVnumFromSelf(-209)", "123"},
		{"exchange.GetItemVnumFromSelf()", "None"},
		{"exchange.GetItemVnumFromSelf('0')", "None"},
		{"exchange.GetItemCountFromSelf(47)", "200"},
		{"exchange.GetChangeLookVnumFromSelf(47)", "9"},
		{"exchange.GetItemAttributeFromTarget(3, 6)", "(9, -5)"},
		{"exchange.GetItemAttributeFromTarget(3, 7)", "(0, 0)"},
		{"exchange.GetItemAttributeFromTarget(3, -1)", "(0, 0)"},
		{"exchange.GetItemAttributeFromTarget(3)", "None"},
		{"exchange.GetItemRuvakSocketFromTarget(3, 2)", "-2147483648"},
		{"exchange.GetItemRuvakSocketFromTarget(3, 3)", "0"},
		{"exchange.GetItemBloodFromSelf(47, 1)", "(4, 5)"},
		{"exchange.GetItemBloodFromSelf(47, 2)", "(0, 0)"},
		{"exchange.GetElkFromTarget()", "-1"},
		{"exchange.GetLevelFromTarget()", "42"},
		{"exchange.GetRaceFromTarget()", "3"},
		{"exchange.GetChequeFromTarget()", "6"},
		{"exchange.GetAcceptFromSelf()", "1"},
		{"exchange.GetAcceptFromTarget()", "0"},
		{"exchange.GetNameFromTarget()", "'Mehmet'"},
		{"exchange.SetElkMode(2)", "None"},
		{"exchange.GetElkMode()", "1"},
		{"exchange.SetElkMode()", "None"},
		{"exchange.GetElkMode()", "1"},
		{"exchange.InitTrading()", "None"},
		{"exchange.isTrading()", "0"},
		{"exchange.GetItemVnumFromSelf(0)", "77"},	// the sides stay
		{"exchange.EXCHANGE_ITEM_MAX_NUM", "48"},
	});
}

// Covers three separate stores of one shop object: the items on sale by position, the player's own
// stock by window and cell, and the search results by page.
TEST(ShopModule, PositionsStockAndSearchPagesReadThroughTheModule)
{
	CItemManager kItems;
	AddItem(kItems, 27001, "Kirmizi iksir", 3, 0);
	CPythonShop   kShop;
	SShopItemData kItem = {};
	kItem.vnum          = 27001;
	// Read as a signed 32-bit value this is -2, both as the item's price and in the search result.
	kItem.price         = 0xFFFFFFFEu;
	kItem.count         = 200;
	kItem.aAttr[6]      = {5, -7};
	std::snprintf(kItem.szName, sizeof(kItem.szName), "%s", "Alici");
	// With two tabs, index 2 is the first without one: its name reads None and its coin type 255.
	// The index counts by its low byte, so 257 names tab 1.
	kShop.SetTabCount(2);
	kShop.SetTabName(1, "Zirhlar");
	kShop.SetTabCoinType(1, 1);
	kShop.SetShopItemData(119, kItem);
	// At ten results a page, 23 results fill two pages and leave 20 to 22 on the third. The last
	// one alone has a vnum in the item table, and its count of 22 identifies it.
	for (uint32_t i = 0; i < 23; ++i)
	{
		SPrivateShopSearchResult kResult = {};
		kResult.item                     = kItem;
		kResult.item.count               = uint8_t(i);
		kResult.item.vnum                = i == 22 ? 27001 : 5;
		std::snprintf(kResult.szText, sizeof(kResult.szText), "%s", "Satici");
		kShop.AppendSearchResult(kResult);
	}
	// The script gets these fields in another order, owner before shop title and the last number
	// before the 4. 0x80000001 comes out as -2147483647.
	kShop.AppendShopShowEntry({9, "Pazar", "Satici", 4, 0x80000001u});
	// The stock rows show the cell cut to 16 bits (65536 + 4 is cell 4) and the window to 8 (257
	// is window 1). Adding again without the last argument is ignored, so the price stays 100 and
	// does not become 300.
	CheckAll("shop", {
		{"shop.GetItemID(119)", "27001"},
		{"shop.GetItemID(120)", "0"},
		{"shop.GetItemID(-1)", "0"},
		{"shop.GetItemID()", "None"},
		{"shop.GetItemPrice(119)", "-2"},
		{"shop.GetItemCount(119)", "200"},
		{"shop.GetItemName(119)", "'Alici'"},
		{"shop.GetItemAttribute(119, 6)", "(5, -7)"},
		{"shop.GetItemAttribute(119, 7)", "(0, 0)"},
		{"shop.GetItemRuvakSocket(119, 3)", "0"},
		{"shop.GetTabCount()", "2"},
		{"shop.GetTabName(1)", "'Zirhlar'"},
		{"shop.GetTabName(257)", "'Zirhlar'"},
		{"shop.GetTabName(2)", "None"},
		{"shop.GetTabCoinType(1)", "1"},
		{"shop.GetTabCoinType(2)", "255"},
		{"shop.Open(1)", "None"},
		{"(shop.IsOpen(), shop.IsPrivateShop(), shop.IsMainPlayerPrivateShop())", "(1, 1, 0)"},
		{"shop.Close()", "None"},
		{"shop.IsOpen()", "0"},
		{"shop.AddPrivateShopItemStock(1, 65536 + 4, 7, 100, 2)", "None"},
		{"shop.GetPrivateShopItemPrice(1, 4)", "100"},
		{"shop.GetPrivateShopItemCheque(257, 4)", "2"},
		{"shop.GetPrivateShopSlotEmpty(1, 4)", "0"},
		{"shop.AddPrivateShopItemStock(1, 4, 7, 300)", "None"},
		{"shop.GetPrivateShopItemPrice(1, 4)", "100"},
		{"shop.DelPrivateShopItemStock(1, 4)", "None"},
		{"shop.GetPrivateShopItemPrice(1, 4)", "0"},
		{"shop.GetPrivateShopSearchResultMaxCount()", "23"},
		{"shop.GetPrivateShopSearchResultPage()", "1"},
		{"shop.GetPrivateShopSearchResult(0)", "('', '', 0, 0, 0)"},	// no such vnum in the table
		{"shop.GetChildShopShowResult(0)", "(9, 'Satici', 'Pazar', -2147483647, 4)"},
		{"shop.GetChildShopShowResult(1)", "(0, '', '', 0, 0)"},
		{"shop.SHOP_SLOT_COUNT, shop.SHOP_COIN_TYPE_GOLD, shop.SHOP_COIN_TYPE_SECONDARY_COIN", "(40, 0, 1)"},
	});
	// Page 3 starts at result (3 - 1) * 10 = 20, so index 2 is result 22, and index 3 would be
	// result 23, which does not exist.
	kShop.SetSearchPage(3);
	CheckAll("shop", {
		{"shop.GetPrivateShopSearchResult(2)", "('Kirmizi iksir', 'Satici', 22, -2, 0)"},
		{"shop.GetPrivateShopSearchResult(3)", "('', '', 0, 0, 0)"},
		{"shop.GetPrivateShopSelectItemVnum(2)", "27001"},
		{"shop.GetPrivateShopSelectItemAttribute(2, 6)", "(5, -7)"},
		{"shop.GetPrivateShopSoldItemBuyer(2)", "'Alici'"},
		{"shop.GetPrivateShopSelectItemVnum(3)", "0"},
	});
	// Pages count from 1. Page 0 must give empty answers, not an index below the first result.
	kShop.SetSearchPage(0);
	CheckAll("shop", {{"shop.GetPrivateShopSelectItemVnum(0)", "0"}, {"shop.GetPrivateShopSoldItemBuyer(9)", "''"}});
	// The pool belongs to the class CItemData and not to this manager, so it takes a call of its
	// own, after the manager has been emptied.
	kItems.Destroy();
	CItemData::DestroyPool();
}

// A bad slot answers None for most reads, (0, 0) for attributes and blood, and 0 for the
// change-look. A missing argument raises TypeError, except in the attribute and change-look reads,
// which answer None.
TEST(SafeBoxModule, TheFailureGroupsAnswerAsTheirMethodsSay)
{
	CPythonSafeBox  kBox;
	SStoredItemData kItem = {};
	kItem.vnum            = 27001;
	kItem.count           = 3;
	kItem.bind            = 8;
	// Unlike the exchange's sockets, flags are read unsigned, as 2147483648. Blood values are too,
	// so the -1 below becomes 4294967295, while the attribute's -300 keeps its sign.
	kItem.flags           = 0x80000000u;
	kItem.alSockets[2]    = 11;
	kItem.aAttr[6]        = {4, -300};
	kItem.aBlood[1]       = {2, -1};
	kItem.dwChangeLookVnum = 19;
	// The size is given in rows of five: 3 rows make 15 slots, so 14 is the last good slot and 15
	// the first bad one.
	kBox.OpenSafebox(3);
	kBox.SetItemData(0, kItem);
	kBox.OpenMall(1);
	// Slot 4 is the last of a one-row mall. Once the mall is opened again it must read 0, though
	// the slot itself is still valid.
	kBox.SetMallItemData(4, kItem);
	kBox.SetMoney(1000);
	kBox.OpenMall(2);	// the mall again: empty, the money stays
	kBox.SetMallItemData(9, kItem);
	CheckAll("safebox", {
		{"safebox.GetCurrentSafeboxSize()", "15"},
		{"safebox.GetMallSize()", "10"},
		{"safebox.GetMoney()", "1000"},
		{"safebox.GetItemID(0)", "27001"},
		{"safebox.GetItemID(15)", "None"},
		{"safebox.GetItemID()", "raised TypeError"},
		{"safebox.GetItemID('1')", "raised TypeError"},
		{"safebox.GetItemCount(0)", "3"},
		{"safebox.GetItemFlags(0)", "2147483648"},
		{"safebox.GetItemRuvakSocket(0, 2)", "11"},
		{"safebox.GetItemRuvakSocket(0, 3)", "None"},
		{"safebox.GetItemRuvakSocket(0)", "raised TypeError"},
		{"safebox.GetItemRuvakSocket_ex(-1, 0)", "None"},
		{"safebox.GetItemAttribute(0, 6)", "(4, -300)"},
		{"safebox.GetItemAttribute(0, 7)", "(0, 0)"},
		{"safebox.GetItemAttribute(15, 0)", "(0, 0)"},
		{"safebox.GetItemAttribute(0)", "None"},
		{"safebox.GetItemBlood(0, 1)", "(2, 4294967295)"},
		{"safebox.GetItemBlood(0, 2)", "(0, 0)"},
		{"safebox.GetMallItemID(9)", "27001"},
		{"safebox.GetMallItemID(4)", "0"},
		{"safebox.GetMallItemID(10)", "None"},
		{"safebox.GetMallItemCount()", "raised TypeError"},
		{"safebox.GetMallItemAttribute(9, 6)", "(4, -300)"},
		{"safebox.GetMallItemBlood(10, 0)", "(0, 0)"},
		{"safebox.GetItemChangeLookVnum(0)", "19"},
		{"safebox.GetItemChangeLookVnum(15)", "0"},
		{"safebox.GetItemChangeLookVnum()", "None"},
		{"safebox.GetMallItemChangeLookVnum(9)", "19"},
		{"safebox.GetItemBind(0)", "8"},
		{"safebox.GetMallItemBind(65535)", "None"},
		{"safebox.GetMallItemBind(None)", "raised TypeError"},
		{"safebox.SAFEBOX_SLOT_X_COUNT, safebox.SAFEBOX_SLOT_Y_COUNT, safebox.SAFEBOX_PAGE_SIZE", "(5, 9, 45)"},
	});
	// Each read names itself for a bad slot: the item read, and the change-look read with its own line.
	const struct
	{
		const char* c_szExpression;
		const char* c_szLine;
		// Needed because "Strange slot index" is also the beginning of "Strange slot index2", so
		// searching for the line alone would accept either ending.
		bool        bSecond;	// the change-look read's line
	} c_akLines[] = {
		{"safebox.GetItemID(15)", "CPythonSafeBox::GetSlotItemID(dwSlotIndex=15) - Strange slot index", false},
		{"safebox.GetItemChangeLookVnum(20)", "CPythonSafeBox::GetItemData(dwSlotIndex=20) - Strange slot index2", true},
		{"safebox.GetMallItemChangeLookVnum(10)", "CPythonSafeBox::GetMallItemData(dwSlotIndex=10) - Strange slot index", false},
	};
	for (const auto& c : c_akLines)
	{
		// Captured separately for each expression, so a line printed by one read cannot satisfy
		// the check of the next.
		testing::internal::CaptureStderr();
		Eval(c.c_szExpression);
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		EXPECT_NE(c_strErrors.find(c.c_szLine), std::string::npos) << c.c_szExpression << ": " << c_strErrors;
		EXPECT_EQ(c_strErrors.find("index2") != std::string::npos, c.bSecond) << c.c_szExpression << ": " << c_strErrors;
	}
}

// Goes from the wishes set by script, through the records and the slot states, to the packets that
// starting and stopping put in the send buffer.
TEST(SwitchbotModule, WishesSetsAndRequests)
{
	CItemManager kItems;
	AddItem(kItems, 11, "kilic", 1, 0);
	AddItem(kItems, 12, "ok", 1, 6);
	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	// The stream is never connected here, so what the module sends stays in this buffer for kSent
	// to read.
	kStream.SetSendBufferSize(4096);
	SSent            kSent{kStream};
	CPythonSwitchbot kSwitchbot;
	SItemCell        kCell = {};
	kCell.vnum             = 11;
	kPlayer.SetItemData(SItemPos(CPythonPlayer::WINDOW_SWITCHBOT, 0), kCell);
	kCell.vnum = 12;
	kPlayer.SetItemData(SItemPos(CPythonPlayer::WINDOW_SWITCHBOT, 1), kCell);
	// Added with 9 before 2 to show that the set comes back ordered by attribute. 70000 does not
	// fit 16 bits: the set lists 70000 - 65536 = 4464, while GetAttributeMaxValue still answers
	// 70000.
	kSwitchbot.SetAttribute(CPythonSwitchbot::SAttributeRecord{0, 9, 70000});
	kSwitchbot.SetAttribute(CPythonSwitchbot::SAttributeRecord{0, 2, 50});
	SSwitchbotTable kTable = {};
	// Both flags are set so that ClearSlot(1) can be seen to drop the active one and leave the
	// finished one, (0, 1).
	kTable.abActive[1]     = 1;
	kTable.abFinished[1]   = 1;
	kSwitchbot.Update(kTable);
	// Slot and attribute type count by their low byte: slot 256 is 0 and type 268 is 12.
	// Alternative 2 and attribute index 5 are past their ends. The call with too few arguments
	// must not disturb the (12, 1) already stored, which the start packet below confirms.
	CheckAll("switchbot", {
		{"switchbot.SetAttribute(0, 1, 4, 12, 70000)", "None"},
		{"switchbot.GetAttribute(0, 1, 4)", "(12, 4464)"},
		{"switchbot.GetAttribute(256, 1, 4)", "(12, 4464)"},
		{"switchbot.GetAttribute(0, 2, 4)", "(0, 0)"},
		{"switchbot.GetAttribute(0, 1)", "None"},
		{"switchbot.SetAttribute(0, 1, 5, 12, 1)", "None"},
		{"switchbot.SetAttribute(0, 0, 0, 268, 1)", "None"},
		{"switchbot.GetAttribute(0, 0, 0)", "(12, 1)"},
		{"switchbot.SetAttribute(0, 0, 0, 1)", "None"},
		{"switchbot.GetAttributesForSet(0)", "[(2, 50), (9, 4464)]"},
		{"switchbot.GetAttributesForSet(1)", "[]"},
		{"switchbot.GetAttributesForSet(2)", "[]"},
		{"switchbot.GetAttributesForSet(5)", "[]"},
		{"switchbot.GetAttributeMaxValue(0, 9)", "70000"},
		{"switchbot.GetAttributeMaxValue(0, 3)", "0"},
		{"switchbot.GetAttributeMaxValue(1, 9)", "0"},
		{"switchbot.IsActive(1), switchbot.IsFinished(1), switchbot.IsActive(5)", "(1, 1, 0)"},
		{"switchbot.ClearSlot(1)", "None"},
		{"switchbot.IsActive(1), switchbot.IsFinished(1)", "(0, 1)"},
		{"switchbot.SLOT_COUNT, switchbot.ALTERNATIVE_COUNT", "(5, 2)"},
	});
	// Editing wishes and clearing a slot are local: nothing may have been sent yet.
	EXPECT_EQ(kSent.Take(), std::vector<uint8_t>{});
	ASSERT_TRUE(k4test::Run("switchbot.Start(0)\nswitchbot.Start(5)\nswitchbot.Stop(5)\nswitchbot.Stop(2)\nswitchbot.Stop()"));
	// Header, size in four bytes, subheader 0 and slot 0 make 7 bytes. Two alternatives of five
	// wishes follow, each wish a type byte and a 16-bit value: 7 + 2 * 5 * 3 = 37. The resize
	// zeroes everything up to the last wish of alternative 1, at offset 7 + 15 + 12 = 34.
	std::vector<uint8_t> kStart = {171, 37, 0, 0, 0, 0, 0, 12, 1, 0};
	kStart.resize(7 + 15 + 12, 0);
	kStart.insert(kStart.end(), {12, 4464 & 0xFF, 4464 >> 8});
	// Subheader 1 and the slot, 7 bytes in all. Slot 2 was never started, yet its stop is sent;
	// Stop() without a slot is not.
	const std::vector<uint8_t> c_kStop = {171, 7, 0, 0, 0, 1, 2};
	kStart.insert(kStart.end(), c_kStop.begin(), c_kStop.end());
	EXPECT_EQ(kSent.Take(), kStart) << "slot 5 sends nothing";
	kItems.Destroy();
	CItemData::DestroyPool();
}

// The entries go out by display position (2, 5, 7), not in the order they were added (7, 2, 5).
TEST(ShopSenders, TheBuildRequestCarriesTheStockByDisplayPosition)
{
	CPythonNetworkStream kStream;
	// Roomy enough for 256 entries of 18 bytes, so the refusal further down comes from the count
	// and not from a full buffer.
	kStream.SetSendBufferSize(8192);
	SSent       kSent{kStream};
	CPythonShop kShop;
	ASSERT_TRUE(k4test::Run("import shop\n"
	                        "shop.AddPrivateShopItemStock(1, 7, 7, 0x01020304, 5)\n"
	                        "shop.AddPrivateShopItemStock(1, 300, 2, 9, 0)\n"
	                        "shop.AddPrivateShopItemStock(2, 1, 5, 1, 1)\n"
	                        "shop.SetPrivateShopItemVitrin(5, 1)\n"
	                        "shop.BuildPrivateShop('T' * 40, 'S' * 30)\n"));
	// Both texts are longer than their fields and are cut to 32 and 24 characters, each with a
	// closing zero. With the header and the entry count that is 1 + 33 + 25 + 1 = 60 bytes.
	std::vector<uint8_t> kExpected = {55};
	kExpected.insert(kExpected.end(), 32, 'T');
	kExpected.push_back(0);
	kExpected.insert(kExpected.end(), 24, 'S');
	kExpected.push_back(0);
	kExpected.push_back(3);
	ASSERT_EQ(kExpected.size(), 60u);
	// Each entry is 18 bytes, low byte first: five zeros, window, cell in two bytes, price and
	// cheque in four each, display position, vitrin flag. Cell 300 is therefore 44, 1 and the
	// price 0x01020304 is 4, 3, 2, 1.
	const std::vector<uint8_t> c_akEntries[] = {
		{0, 0, 0, 0, 0, 1, 44, 1, 9, 0, 0, 0, 0, 0, 0, 0, 2, 0},
		{0, 0, 0, 0, 0, 2, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 1},
		{0, 0, 0, 0, 0, 1, 7, 0, 4, 3, 2, 1, 5, 0, 0, 0, 7, 0},
	};
	for (const std::vector<uint8_t>& c_rk : c_akEntries)
		kExpected.insert(kExpected.end(), c_rk.begin(), c_rk.end());
	EXPECT_EQ(kSent.Take(), kExpected);

	// An empty stock sends the head alone; more than 255 entries send nothing.
	ASSERT_TRUE(k4test::Run("shop.ClearPrivateShopStock()\nshop.BuildPrivateShop('a', 'b')\n"));
	EXPECT_EQ(kSent.Take().size(), 60u);
	// The head has one byte for the count, so 255 is the most it can state.
	std::vector<uint8_t> kMany(256 * 18, 0);
	EXPECT_FALSE(kStream.SendBuildPrivateShopPacket("a", "b", kMany.data(), 256));
	EXPECT_TRUE(kSent.Take().empty());
	ASSERT_TRUE(k4test::Run("shop.BuildPrivateShop('a')\nshop.BuildPrivateShop(1, 2)\n"));
	EXPECT_TRUE(kSent.Take().empty()) << "missing or wrong arguments send nothing";
}
