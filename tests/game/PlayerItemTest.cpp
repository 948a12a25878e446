// The player's item questions over a small item table: the chat link in both colours, the refine,
// detach, unlock and stone checks, the sale price with its free-stack case, the grade from the
// table name, the belt cells, the transmutation window and the dragon soul refine request.
#include "base/TextCodePage.h"
#include "game/ItemManager.h"
#include "game/PythonPlayer.h"
#include "net/AbstractGameStream.h"
#include "tools/k4proto/ProtoWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// VNUM_MISSING is never added to the table; it stands for an unknown item in the checks.
	enum
	{
		VNUM_SWORD = 11, VNUM_ROD = 20, VNUM_TOP = 30, VNUM_SCROLL = 40, VNUM_DETACH = 41, VNUM_KEY = 50, VNUM_BOX = 51,
		VNUM_SILVER_STONE = 60, VNUM_GOLD_STONE = 61, VNUM_STACK = 70, VNUM_FREE_STACK = 71, VNUM_BELT = 80, VNUM_ARROW = 90,
		VNUM_NAMELESS = 99, VNUM_MISSING = 12345,
	};

	// Keeps the last refine request as text for the test to read; the other calls do nothing.
	class CRefineStream : public IAbstractGameStream
	{
	public:
		void SetLoginKey(uint32_t) override {}
		void ClearLoginSecrets() override {}
		bool ConnectToGameServer(const char*, int) override { return false; }
		// Copies the positions as "window:cell" at once, so nothing depends on the caller's arrays
		// after the call. The list is cleared first, so each request replaces the one before. Both
		// arrays must hold fifteen elements.
		bool SendDragonSoulRefinePacket(uint8_t bySubHeader, const uint8_t* c_pbyWindows, const uint16_t* c_pwCells) override
		{
			m_bySubHeader = bySubHeader;
			m_vecPositions.clear();
			for (int i = 0; i < 15; ++i)
				m_vecPositions.push_back(std::to_string(c_pbyWindows[i]) + ":" + std::to_string(c_pwCells[i]));
			return true;
		}

		uint8_t                  m_bySubHeader = 0;
		std::vector<std::string> m_vecPositions;
	};

	// Each test fills the player's cells with Put and then asks the player, which looks the vnums
	// up in m_kItems.
	class CPlayerItems : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// The refined vnum makes the sword refinable; the armour below sets none and is
			// answered as being at its last grade. Wear flag 16 is the one the stones share.
			Add(VNUM_SWORD, "sword+9", ITEM_TYPE_WEAPON, 0, [](SItemTable& r) { r.dwRefinedVnum = 12; r.dwWearFlags = 16; r.dwISellItemPrice = 100; });
			// Has the stones' wear flag too, so when a stone is refused on the rod, the flags are
			// not the reason.
			Add(VNUM_ROD, "rod", ITEM_TYPE_ROD, 0, [](SItemTable& r) { r.dwWearFlags = 16; });
			// The price lies above the 5000 limit for valuables, while the sword's 100 lies below
			// it.
			Add(VNUM_TOP, "armour", ITEM_TYPE_ARMOR, 0, [](SItemTable& r) { r.dwISellItemPrice = 6000; r.dwFlags = 1; });
			Add(VNUM_SCROLL, "scroll", ITEM_TYPE_USE, 2, nullptr);
			Add(VNUM_DETACH, "detach", ITEM_TYPE_USE, 14, nullptr);
			Add(VNUM_KEY, "key", ITEM_TYPE_TREASURE_KEY, 0, nullptr);
			Add(VNUM_BOX, "box", ITEM_TYPE_TREASURE_BOX, 0, nullptr);
			// The sub-type tells the stones apart: 0 fits a socket of value 1, and 1 needs a
			// socket of value 2.
			Add(VNUM_SILVER_STONE, "silver", ITEM_TYPE_RUVAK, 0, [](SItemTable& r) { r.dwWearFlags = 16; });
			Add(VNUM_GOLD_STONE, "gold", ITEM_TYPE_RUVAK, 1, [](SItemTable& r) { r.dwWearFlags = 16 | 1; });
			Add(VNUM_STACK, "stack", ITEM_TYPE_MATERIAL, 0, [](SItemTable& r) { r.dwISellItemPrice = 100; });
			// Flag 8 with no price set: the case where a price used as a divisor would be zero.
			Add(VNUM_FREE_STACK, "free", ITEM_TYPE_MATERIAL, 0, [](SItemTable& r) { r.dwFlags = 8; });
			// The first value is the belt's grade, which decides the open belt cells.
			Add(VNUM_BELT, "belt", ITEM_TYPE_BELT, 0, [](SItemTable& r) { r.alValues[0] = 5; });
			// A weapon like the sword but of sub-type 6, which the transmutation window refuses.
			Add(VNUM_ARROW, "arrow", ITEM_TYPE_WEAPON, 6, nullptr);
			Add(VNUM_NAMELESS, "", ITEM_TYPE_MATERIAL, 0, nullptr);
		}

		// The manager drops its items before the pool they come from is destroyed.
		void TearDown() override
		{
			m_kItems.Destroy();
			CItemData::DestroyPool();
		}

		// Stores a record made from the arguments and then changed by fnEdit. Passing nullptr
		// means no change.
		template <typename TEdit>
		void Add(uint32_t dwVnum, const char* c_szName, uint8_t bType, uint8_t bSubType, TEdit fnEdit)
		{
			// All items share the shown name "Esya", so the link shows that name, while the grade
			// can come only from c_szName.
			SItemTable kRecord = ProtoWriter::MakeItem(dwVnum, c_szName, "Esya", bType, bSubType);
			// Decided at compile time: a nullptr cannot be called, so that branch must not be
			// compiled for it.
			if constexpr (!std::is_same_v<TEdit, std::nullptr_t>)
				fnEdit(kRecord);
			m_kItems.FindOrCreateItemData(dwVnum)->SetRecord(kRecord);
		}

		// Puts an item into an inventory cell.
		void Put(uint16_t wCell, uint32_t dwVnum, uint8_t byCount = 1, std::initializer_list<int32_t> kSockets = {0, 0, 0},
		         uint8_t byWindow = CPythonPlayer::WINDOW_INVENTORY)
		{
			// Zeroed first, so attributes and the other fields not set here start empty.
			SItemCell kCell = {};
			kCell.vnum  = dwVnum;
			kCell.count = byCount;
			int i = 0;
			// The list may not be longer than alSockets, as the index is not checked.
			for (int32_t l : kSockets)
				kCell.alSockets[i++] = l;
			m_kPlayer.SetItemData(SItemPos(byWindow, wCell), kCell);
		}

		static SItemPos Cell(uint16_t wCell) { return SItemPos(CPythonPlayer::WINDOW_INVENTORY, wCell); }

		// Declared before the player, so the table outlives it.
		CItemManager  m_kItems;
		CPythonPlayer m_kPlayer;
	};
}

TEST_F(CPlayerItems, TheLinkCarriesEveryFieldInHexAndTakesTheAttributeColour)
{
	Put(3, VNUM_SWORD);
	// Vnum 11 is written as b. The nine zeros after it are the remaining fixed fields; with no
	// attribute set, no further pair follows.
	EXPECT_EQ(m_kPlayer.GetItemLink(Cell(3)), "|cfff1e6c0|Hitem@1.3:b:0:0:0:0:0:0:0:0:0|h[Esya]|h|r");

	// Attribute slot 2 is set while slots 0 and 1 stay empty. The link skips the empty slots and
	// ends in a single pair, 7:-5.
	m_kPlayer.SetItemAttribute(Cell(3), 2, 7, -5);
	m_kPlayer.SetItemRuvakSocket(Cell(3), 0, 28001);
	m_kPlayer.SetItemBlood(Cell(3), 1, 3, 255);
	m_kPlayer.SetItemChangeLookVnum(Cell(3), 16);
	// In hex, socket 28001 is 6d61, look vnum 16 is 10 and blood value 255 is ff. Blood slot 1
	// fills the last two fixed fields, with slot 0 as 0:0 before it.
	EXPECT_EQ(m_kPlayer.GetItemLink(Cell(3)), "|cffffc700|Hitem@1.3:b:0:6d61:0:0:10:0:0:3:ff:7:-5|h[Esya]|h|r");

	EXPECT_EQ(m_kPlayer.GetItemLink(Cell(4)), "");	// an empty cell
	EXPECT_EQ(m_kPlayer.GetItemLink(SItemPos(9, 3)), "");	// no such window
}

TEST_F(CPlayerItems, TheRefineDetachUnlockAndStoneChecksAnswerTheirCodes)
{
	Put(1, VNUM_SWORD);
	Put(2, VNUM_ROD);
	// A real stone vnum sits in the middle socket, so detaching has to look beyond the first one.
	Put(3, VNUM_TOP, 1, {0, 28005, 0});
	Put(4, VNUM_BOX);
	// Socket value 1 is an open silver socket and 2, in the next cell, an open gold one. Neither
	// is a stone, so detaching from this sword answers 0.
	Put(5, VNUM_SWORD, 1, {1, 0, 0});
	Put(6, VNUM_SWORD, 1, {1, 2, 0});
	Put(7, VNUM_ARROW);
	Put(274, VNUM_SWORD, 1, {0, 0, 0}, CPythonPlayer::WINDOW_EQUIPMENT);
	const SItemPos c_kEquipped(CPythonPlayer::WINDOW_EQUIPMENT, 274);
	// Holds the answer itself, not the question: the calls run while the array below is being
	// built, so all cells must be filled before it.
	struct SCase { const char* c_szName; CPythonPlayer::SItemCheck kCheck; int iResult; const char* c_szError; };
	// The equipped sword is asked with a key, which is no scroll, and still answers 6 and not 0.
	// The equipment check therefore comes before the scroll check, and this order is part of what
	// is tested.
	const SCase c_akCases[] = {
		{"refine ok", m_kPlayer.CanRefine(VNUM_SCROLL, Cell(1)), 1, nullptr},
		{"refine equipped", m_kPlayer.CanRefine(VNUM_KEY, c_kEquipped), 6, nullptr},
		{"refine rod", m_kPlayer.CanRefine(VNUM_SCROLL, Cell(2)), 7, nullptr},
		{"refine last grade", m_kPlayer.CanRefine(VNUM_SCROLL, Cell(3)), 5, nullptr},
		{"refine by no scroll", m_kPlayer.CanRefine(VNUM_KEY, Cell(1)), 0, nullptr},
		{"refine unknown scroll", m_kPlayer.CanRefine(VNUM_MISSING, Cell(1)), 0, nullptr},
		{"detach a stone", m_kPlayer.CanDetach(VNUM_DETACH, Cell(3)), 1, nullptr},
		{"detach empty sockets", m_kPlayer.CanDetach(VNUM_DETACH, Cell(5)), 0, nullptr},
		{"detach by another scroll", m_kPlayer.CanDetach(VNUM_SCROLL, Cell(3)), 0, nullptr},
		{"detach unknown scroll", m_kPlayer.CanDetach(VNUM_MISSING, Cell(3)), 0, "Can't find item data"},
		{"unlock a box", m_kPlayer.CanUnlock(VNUM_KEY, Cell(4)), 1, nullptr},
		{"unlock no box", m_kPlayer.CanUnlock(VNUM_KEY, Cell(1)), 0, nullptr},
		{"unlock without a key", m_kPlayer.CanUnlock(VNUM_BOX, Cell(4)), 0, nullptr},
		{"unlock unknown key", m_kPlayer.CanUnlock(VNUM_MISSING, Cell(4)), 0, "Can't find item data"},
		{"gold stone, silver socket only", m_kPlayer.CanAttachRuvak(VNUM_GOLD_STONE, Cell(5)), 4, nullptr},
		{"gold stone, gold socket", m_kPlayer.CanAttachRuvak(VNUM_GOLD_STONE, Cell(6)), 1, nullptr},
		{"silver stone, silver socket", m_kPlayer.CanAttachRuvak(VNUM_SILVER_STONE, Cell(5)), 1, nullptr},
		{"silver stone, no socket", m_kPlayer.CanAttachRuvak(VNUM_SILVER_STONE, Cell(1)), 3, nullptr},
		{"stone on a rod", m_kPlayer.CanAttachRuvak(VNUM_SILVER_STONE, Cell(2)), 0, nullptr},
		{"stone wear flags apart", m_kPlayer.CanAttachRuvak(VNUM_SILVER_STONE, Cell(4)), 2, nullptr},
		{"stone on equipment", m_kPlayer.CanAttachRuvak(VNUM_SILVER_STONE, c_kEquipped), 5, nullptr},
		{"stone unknown", m_kPlayer.CanAttachRuvak(VNUM_MISSING, Cell(1)), 0, "can't find item data"},
	};
	for (const SCase& c : c_akCases)
	{
		EXPECT_EQ(c.kCheck.iResult, c.iResult) << c.c_szName;
		// A null error and an empty one count as the same, so the cases can write nullptr for no
		// error.
		EXPECT_STREQ(c.kCheck.c_szError ? c.kCheck.c_szError : "", c.c_szError ? c.c_szError : "") << c.c_szName;
	}
}

TEST_F(CPlayerItems, PricesValuablesAndGrades)
{
	Put(1, VNUM_STACK, 3);
	Put(2, VNUM_FREE_STACK, 7);
	Put(3, VNUM_TOP);
	Put(4, VNUM_SWORD);
	Put(5, VNUM_NAMELESS);
	// Its price of 100 is too low to count, so only the 5 in the last socket can make this sword
	// valuable.
	Put(6, VNUM_SWORD, 1, {0, 0, 5});
	EXPECT_EQ(m_kPlayer.GetISellItemPrice(Cell(1)), 60u);	// 3 x 100 / 5
	EXPECT_EQ(m_kPlayer.GetISellItemPrice(Cell(2)), 0u);	// a free stack of price 0 is worth nothing, not a crash
	EXPECT_EQ(m_kPlayer.GetISellItemPrice(Cell(9)), 0u);
	EXPECT_EQ(m_kPlayer.IsValuableItem(Cell(3)).iResult, 1);	// priced above 5000
	EXPECT_EQ(m_kPlayer.IsValuableItem(Cell(4)).iResult, 0);
	EXPECT_EQ(m_kPlayer.IsValuableItem(Cell(6)).iResult, 1);	// a socket in use
	// The grade is the digit that ends the table name.
	EXPECT_EQ(m_kPlayer.GetItemGrade(Cell(4)).iResult, 9);	// "sword+9"
	EXPECT_EQ(m_kPlayer.GetItemGrade(Cell(3)).iResult, 0);	// "armour"
	EXPECT_EQ(m_kPlayer.GetItemGrade(Cell(5)).iResult, 0);	// no name: no last character
	EXPECT_STREQ(m_kPlayer.GetItemGrade(Cell(8)).c_szError, "Can't find item data");	// an empty cell
}

TEST_F(CPlayerItems, BeltCellsOpenByTheBeltsGrade)
{
	// The same cell is asked again below with a belt on, so the belt alone makes the difference.
	EXPECT_FALSE(m_kPlayer.IsAvailableBeltInventoryCell(336));	// no belt
	Put(CPythonPlayer::BELT_CELL, VNUM_BELT, 1, {0, 0, 0}, CPythonPlayer::WINDOW_EQUIPMENT);
	struct SCase { int iCell; bool bOpen; };
	// With grade 5, cells 332, 336 and 340 are open but 335 and 344 are closed, so cells do not
	// open simply in number order. 331 and 348 lie just outside the belt range.
	const SCase c_akCases[] = {{332, true}, {336, true}, {335, false}, {344, false}, {340, true}, {331, false}, {348, false}};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(m_kPlayer.IsAvailableBeltInventoryCell(c.iCell), c.bOpen) << c.iCell;
	// Cell 347 is the last one and needs grade 7; the next number is no belt cell and gives -1.
	EXPECT_EQ(CPythonPlayer::GetBeltCellRequirement(347), 7);
	EXPECT_EQ(CPythonPlayer::GetBeltCellRequirement(348), -1);
}

TEST_F(CPlayerItems, TheTransmutationWindowKeepsItsEntriesTypeAndPrice)
{
	// A new player starts with the window closed and set to items, without any setup call.
	EXPECT_FALSE(m_kPlayer.GetChangeLookWindowOpen());
	EXPECT_EQ(m_kPlayer.GetChangeLookWindowType(), CPythonPlayer::TRANSMUTATION_TYPE_ITEM);
	EXPECT_EQ(m_kPlayer.GetChangeChangeLookPrice(), 50000000u);
	m_kPlayer.SetChangeLookWindowType(CPythonPlayer::TRANSMUTATION_TYPE_MOUNT);
	EXPECT_EQ(m_kPlayer.GetChangeChangeLookPrice(), 30000000u);
	// A type that is neither item nor mount is not replaced by a default; it simply has no price.
	m_kPlayer.SetChangeLookWindowType(7);
	EXPECT_EQ(m_kPlayer.GetChangeChangeLookPrice(), 0u);

	ASSERT_TRUE(m_kPlayer.SetChangeLookItem(0, CPythonPlayer::WINDOW_INVENTORY, 12));
	ASSERT_TRUE(m_kPlayer.SetChangeLookItem(2, CPythonPlayer::WINDOW_INVENTORY, 40));
	// Index 2 is the last entry, so 3 is refused here and in the read further down.
	EXPECT_FALSE(m_kPlayer.SetChangeLookItem(3, CPythonPlayer::WINDOW_INVENTORY, 1));
	CPythonPlayer::SChangeLookEntry k;
	ASSERT_TRUE(m_kPlayer.GetChangeLookEntry(2, &k));
	EXPECT_EQ(k.wCell, 40);
	m_kPlayer.SetChangeLookWindow(true);	// opening empties the entries
	EXPECT_TRUE(m_kPlayer.GetChangeLookWindowOpen());
	// Entry 0 held cell 12 before the window was opened.
	ASSERT_TRUE(m_kPlayer.GetChangeLookEntry(0, &k));
	EXPECT_EQ(k.wCell, CPythonPlayer::CHANGE_LOOK_EMPTY_CELL);
	EXPECT_FALSE(m_kPlayer.GetChangeLookEntry(3, &k));

	struct SCase { uint32_t dwVnum; bool bItemWindow; };
	// The type was left at 7 above, and which items are accepted depends on it.
	m_kPlayer.SetChangeLookWindowType(CPythonPlayer::TRANSMUTATION_TYPE_ITEM);
	// Sword and arrow have the same item type, so the sub-type must decide between them.
	const SCase c_akCases[] = {{VNUM_SWORD, true}, {VNUM_ARROW, false}, {VNUM_TOP, true}, {VNUM_BELT, false}};
	for (const SCase& c : c_akCases)
	{
		CItemData* pk = nullptr;
		ASSERT_TRUE(m_kItems.GetItemDataPointer(c.dwVnum, &pk));
		EXPECT_EQ(m_kPlayer.IsChangeLookItem(*pk), c.bItemWindow) << c.dwVnum;
	}
}

TEST_F(CPlayerItems, TheDragonSoulRefineSendsFifteenPositions)
{
	// It is never passed to the player, yet receives the request, so it has to exist before the
	// first send.
	CRefineStream kStream;
	SItemPos akPositions[15];
	// Fills all positions with the empty cell value, 65535, in the inventory window, which is
	// number 1. Only position 3 then differs, in window 5.
	for (SItemPos& rk : akPositions)
		rk = SItemPos(CPythonPlayer::WINDOW_INVENTORY, 65535);
	akPositions[3] = SItemPos(CPythonPlayer::WINDOW_DRAGON_SOUL, 33);
	ASSERT_TRUE(m_kPlayer.SendDragonSoulRefine(2, akPositions));
	EXPECT_EQ(kStream.m_bySubHeader, 2);
	ASSERT_EQ(kStream.m_vecPositions.size(), 15u);
	EXPECT_EQ(kStream.m_vecPositions[0], "1:65535");
	EXPECT_EQ(kStream.m_vecPositions[3], "5:33");
	ASSERT_TRUE(m_kPlayer.SendDragonSoulRefine(1, nullptr));	// the close request: default positions
	// Position 3 held 5:33 after the first request, so this shows that nothing of it is carried
	// over.
	EXPECT_EQ(kStream.m_vecPositions[3], "1:65535");
}

TEST_F(CPlayerItems, AutoPotionSettingsTakeTwoTypes)
{
	CPythonPlayer::SAutoPotionInfo k;
	// SP is read before anything is set, which checks the starting state; HP is used for the rest.
	ASSERT_TRUE(m_kPlayer.GetAutoPotionInfo(CPythonPlayer::AUTO_POTION_TYPE_SP, &k));
	EXPECT_EQ(k.bActivated, 0);
	k.bActivated = 1;
	k.alValues[2] = 90;
	EXPECT_TRUE(m_kPlayer.SetAutoPotionInfo(CPythonPlayer::AUTO_POTION_TYPE_HP, k));
	// Types outside the two are refused on both sides of the range, here above it and next below
	// it.
	EXPECT_FALSE(m_kPlayer.SetAutoPotionInfo(2, k));
	EXPECT_FALSE(m_kPlayer.GetAutoPotionInfo(-1, &k));
	// A separate variable, so the 90 must come from the player and not from the local copy.
	CPythonPlayer::SAutoPotionInfo kRead;
	ASSERT_TRUE(m_kPlayer.GetAutoPotionInfo(CPythonPlayer::AUTO_POTION_TYPE_HP, &kRead));
	EXPECT_EQ(kRead.alValues[2], 90);
	// Clear also resets these settings, so they do not carry over to what is loaded next.
	m_kPlayer.Clear();
	ASSERT_TRUE(m_kPlayer.GetAutoPotionInfo(CPythonPlayer::AUTO_POTION_TYPE_HP, &kRead));
	EXPECT_EQ(kRead.bActivated, 0);
}
