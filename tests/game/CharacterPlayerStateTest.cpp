// The local player's state: points and the battle points derived from them on both services,
// the five item windows (equipment shares the inventory), quick slots and their requests, skill
// slots with the power tables, and the per-frame update's guide arrow, stamina and guild area.
#include "tests/game/PlayerTestSupport.h"

#include "game/GameSwitches.h"
#include "game/ItemData.h"
#include "game/PythonTextTail.h"
#include "graphics/GraphicTextInstance.h"

#include <gtest/gtest.h>

using namespace playertest;

namespace
{
	// Holds the service switch for one scope. The destructor sets it to false instead of the value
	// it found, so false is the state between tests, and an inner instance would end an outer
	// one's setting early.
	class CServiceSwitch
	{
	public:
		explicit CServiceSwitch(bool bVesk) { SetVeskServiceSwitch(bVesk); }
		~CServiceSwitch() { SetVeskServiceSwitch(false); }
	};

	// The record is zeroed before vnum and count go in, so its sockets, attributes and blood
	// entries start at 0 and what a test reads from them later is its own writing. Cell(0, 0) is
	// the empty record.
	SItemCell Cell(uint32_t dwVnum, uint8_t byCount)
	{
		SItemCell k = {};
		k.vnum  = dwVnum;
		k.count = byCount;
		return k;
	}
}

TEST(PlayerState, PointTypesOutside0To254AreRefused)
{
	CPythonPlayer kPlayer;
	// The HP value is a guard: it is read again after the refused writes to show that none of them
	// landed on another point.
	kPlayer.SetStatus(CPythonPlayer::POINT_HP, 77);
	// 255 is the first refused type, 256 would become 0 if it were cut to a byte, and 0xFFFFFFFF
	// is -1 passed as unsigned.
	for (uint32_t dwType : {255u, 256u, 0xFFFFFFFFu})
	{
		kPlayer.SetStatus(dwType, 5);
		EXPECT_EQ(kPlayer.GetStatus(dwType), 0u) << dwType;
	}
	EXPECT_EQ(kPlayer.GetStatus(CPythonPlayer::POINT_HP), 77u);
	EXPECT_EQ(kPlayer.GetStatus(254), 0u);
	// 254 is the last valid type. Points are written signed and read unsigned, so a negative value
	// comes back only through the cast to int32_t.
	kPlayer.SetStatus(254, -3);
	EXPECT_EQ(int32_t(kPlayer.GetStatus(254)), -3);
}

TEST(PlayerState, BattlePointsFollowTheAttackExamplesOnBothServices)
{
	struct SCase
	{
		const char* c_szName;
		bool        bVesk;
		int32_t     lLevel, lST, lDX, lIQ;
		// dwAdd is added to both the weapon minimum and the magic minimum: 15 + 5 gives 20, and 3
		// + 5 gives 8.
		uint32_t    dwRace, dwMin, dwAdd;
		int32_t     lEvade, lHit, lAttMin;
	};
	// The divisions are whole-number ones, step by step. Level 10 with DX 30 elsewhere: x = (120 +
	// 20) / 6 = 23, hit = 233 * 100 / 300 = 77, and the attack is 20 + (2 * 20 + 2 * 20) * 77 /
	// 100 = 20 + 61 = 81. With a hit of 80 the same sum gives 84. For DX 120 the shown hit stops
	// at 100, while the 108 needs the uncapped 110: 20 + 80 * 110 / 100. Race 1 replaces the 2 *
	// ST by (4 * 20 + 2 * 30) / 3 = 46, race 3 by (4 * 20 + 2 * 60) / 3 = 66.
	const SCase c_akCases[] = {
		// DX 10 on level 1, no weapon: evade (600 + 150) / 105, x = 42 / 6, hit 217 * 100 / 300.
		{"dx 10 elsewhere",            false, 1,  0,  10,  0, 0, 0,  0, 7, 72, 2 + 0},
		{"level 10 elsewhere",         false, 10, 20, 30,  0, 0, 15, 5, (30 * 60 + 150) / 125, 77, 81},
		{"level 10 on the maker's",    true,  10, 20, 30,  0, 0, 15, 5, (30 * 60 + 150) / 125, 80, 84},
		{"dx 120 caps the hit only",   true,  10, 20, 120, 0, 0, 15, 5, (120 * 60 + 150) / 215, 100, 108},
		{"race 1 takes DX",            false, 10, 20, 30,  0, 1, 15, 5, (30 * 60 + 150) / 125, 77, 20 + (46 + 40) * 77 / 100},
		{"race 3 takes IQ",            false, 10, 20, 30, 60, 3, 15, 5, (30 * 60 + 150) / 125, 77, 20 + (66 + 40) * 77 / 100},
	};
	for (const SCase& c : c_akCases)
	{
		// The switch stands before the first point is set, because the derived points are computed
		// while points are being set, and it lives to the end of the row's checks.
		CServiceSwitch kService(c.bVesk);
		CPythonPlayer kPlayer;
		// Race and weapon go in before the points, so the SetStatus calls below compute with both
		// in place.
		kPlayer.SetRace(c.dwRace);
		kPlayer.SetWeaponPower(c.dwMin, c.dwMin + 10, 3, 4, c.dwAdd);
		kPlayer.SetStatus(CPythonPlayer::POINT_LEVEL, c.lLevel);
		kPlayer.SetStatus(CPythonPlayer::POINT_ST, c.lST);
		kPlayer.SetStatus(CPythonPlayer::POINT_IQ, c.lIQ);
		kPlayer.SetStatus(CPythonPlayer::POINT_DX, c.lDX);
		EXPECT_EQ(int32_t(kPlayer.GetStatus(CPythonPlayer::POINT_EVADE_RATE)), c.lEvade) << c.c_szName;
		EXPECT_EQ(int32_t(kPlayer.GetStatus(CPythonPlayer::POINT_HIT_RATE)), c.lHit) << c.c_szName;
		EXPECT_EQ(int32_t(kPlayer.GetStatus(CPythonPlayer::POINT_ATT_MIN)), c.lAttMin) << c.c_szName;
		EXPECT_EQ(int32_t(kPlayer.GetStatus(CPythonPlayer::POINT_WEAPON_MIN)), int32_t(c.dwMin + c.dwAdd)) << c.c_szName;
		EXPECT_EQ(int32_t(kPlayer.GetStatus(CPythonPlayer::POINT_MIN_MAGIC_WEP)), int32_t(3 + c.dwAdd)) << c.c_szName;
		// A derived point set by hand is computed again at once.
		kPlayer.SetStatus(CPythonPlayer::POINT_EVADE_RATE, 99);
		EXPECT_EQ(int32_t(kPlayer.GetStatus(CPythonPlayer::POINT_EVADE_RATE)), c.lEvade) << c.c_szName;
	}
}

TEST(PlayerState, ItemWindowsAddressOnlyTheirCells)
{
	CPlayerWorld kWorld;
	// The vnums must be known before they are stored, since SetItemData refuses an unknown one.
	// The three types are what IsEquipItem tells apart further down.
	kWorld.AddItem(11, ITEM_TYPE_WEAPON, 0);
	kWorld.AddItem(12, ITEM_TYPE_ARMOR, 0);
	kWorld.AddItem(13, ITEM_TYPE_USE, 0);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	struct SCase
	{
		uint8_t  byWindow;
		uint16_t wCell;
		bool     bStored;
	};
	// Each window is tried at its last cell and one past it: 347 for window 1, 313 for window 2,
	// 959, 299 and 4 for windows 5, 6 and 8. Window 2 uses the inventory's own cell numbers, so
	// its cells here begin at 280, not at 0. The last row is window numbers that hold no items.
	const SCase c_akCases[] = {
		{1, 0, true}, {1, 347, true}, {1, 348, false}, {2, 280, true}, {2, 313, true}, {2, 314, false},
		{5, 959, true}, {5, 960, false}, {6, 299, true}, {6, 300, false}, {8, 4, true}, {8, 5, false},
		{0, 1, false}, {3, 1, false}, {4, 1, false}, {7, 1, false}, {9, 1, false}, {255, 1, false},
	};
	for (const SCase& c : c_akCases)
	{
		const SItemPos c_kPos(c.byWindow, c.wCell);
		rk.SetItemData(c_kPos, Cell(13, 4));
		// A refused position reads as vnum 0 and count 0 and has no record, so callers of
		// GetItemDataPtr must expect null.
		EXPECT_EQ(rk.GetItemIndex(c_kPos), c.bStored ? 13u : 0u) << int(c.byWindow) << "/" << c.wCell;
		EXPECT_EQ(rk.GetItemCount(c_kPos), c.bStored ? 4u : 0u) << int(c.byWindow) << "/" << c.wCell;
		EXPECT_EQ(rk.GetItemDataPtr(c_kPos) != nullptr, c.bStored);
	}
	// The equipment is the inventory's tail.
	rk.SetItemData(SItemPos(2, 280), Cell(11, 1));
	EXPECT_EQ(rk.GetItemIndex(SItemPos(1, 280)), 11u);
	// An unknown vnum is refused and the cell keeps its item; vnum 0 empties it.
	rk.SetItemData(SItemPos(1, 280), Cell(999, 1));
	EXPECT_EQ(rk.GetItemIndex(SItemPos(2, 280)), 11u);
	// The loop above left item 13 in this cell, so the 0 read next comes from the emptying.
	rk.SetItemData(SItemPos(1, 0), Cell(0, 0));
	EXPECT_EQ(rk.GetItemIndex(SItemPos(1, 0)), 0u);
	// Indexed setters ignore indices past their arrays.
	const SItemPos c_kSword(1, 280);
	// The last valid indices are 2 for sockets, 6 for attributes and 1 for blood, each followed by
	// a write one past it. The values also test the widths: -300 does not fit a signed byte and
	// 70000 does not fit 16 bits.
	rk.SetItemRuvakSocket(c_kSword, 2, 7);
	rk.SetItemRuvakSocket(c_kSword, 3, 8);
	rk.SetItemRuvakSocketEx(c_kSword, 0, -9);
	rk.SetItemAttribute(c_kSword, 6, 5, -300);
	rk.SetItemAttribute(c_kSword, 7, 5, 1);
	rk.SetItemBlood(c_kSword, 1, 2, 70000);
	rk.SetItemBlood(c_kSword, 2, 2, 1);
	EXPECT_EQ(rk.GetItemRuvakSocket(c_kSword, 2), 7);
	EXPECT_EQ(rk.GetItemRuvakSocket(c_kSword, 3), 0);
	EXPECT_EQ(rk.GetItemRuvakSocketEx(c_kSword, 0), -9);
	EXPECT_EQ(rk.GetItemDataPtr(c_kSword)->aAttr[6].sValue, -300);
	EXPECT_EQ(rk.GetItemDataPtr(c_kSword)->aBlood[1].lValue, 70000);
	// Equipped cells 270..301 of windows 1 and 2 count when the item is a weapon or armour.
	rk.SetItemData(SItemPos(1, 301), Cell(12, 1));
	rk.SetItemData(SItemPos(1, 302), Cell(12, 1));
	rk.SetItemData(SItemPos(1, 290), Cell(13, 1));
	EXPECT_TRUE(rk.IsEquipItem(SItemPos(2, 280)));
	EXPECT_TRUE(rk.IsEquipItem(SItemPos(1, 301)));
	EXPECT_FALSE(rk.IsEquipItem(SItemPos(1, 302)));
	EXPECT_FALSE(rk.IsEquipItem(SItemPos(1, 290))) << "a use item";
	EXPECT_FALSE(rk.IsEquipItem(SItemPos(5, 280)));
	// Moving swaps two inventory cells.
	kWorld.AddItem(14, ITEM_TYPE_USE, 0);
	rk.SetItemData(SItemPos(1, 3), Cell(14, 9));
	rk.SetItemData(SItemPos(1, 300), Cell(14, 2));
	rk.SetItemData(SItemPos(5, 300), Cell(14, 50));
	// Cell 3 held nine of item 14 and cell 280 the sword. After the swap the nine lie in an
	// equipment cell, where the count by vnum still finds them: 9 in cell 280 and 2 in cell 300,
	// without the 50 of window 5.
	rk.MoveItemData(3, 280);
	EXPECT_EQ(rk.GetItemIndex(SItemPos(1, 3)), 11u);
	EXPECT_EQ(rk.GetItemCount(SItemPos(1, 280)), 9u);
	EXPECT_EQ(rk.GetItemCountByVnum(14), 9u + 2u) << "the inventory's cells, not the dragon soul's";
	// The count setters tell the inventory window.
	kWorld.m_kNotes.Take();
	rk.SetItemCount(SItemPos(1, 3), 2);
	// Window 9 does not exist: the call changes nothing and sends no refresh, which is why one
	// note is expected and not two.
	rk.SetItemCount(SItemPos(9, 3), 2);
	EXPECT_EQ(kWorld.m_kNotes.Take(), std::vector<std::string>{"window RefreshInventory()"});
}

TEST(PlayerState, QuickSlotPagesAndRequests)
{
	CPlayerWorld kWorld;
	CPythonPlayer& rk = kWorld.m_kPlayer;
	// There are four pages and the index wraps both ways: 5 becomes 1 and -1 becomes 3. A bare %
	// would leave -1 negative in C++, so the wrap has to correct the sign.
	const std::pair<int, int> c_akPages[] = {{0, 0}, {3, 3}, {-1, 3}, {-4, 0}, {4, 0}, {5, 1}, {7, 3}};
	for (const auto& c : c_akPages)
	{
		rk.SetQuickPageIndex(c.first);
		EXPECT_EQ(int(rk.GetQuickPageIndex()), c.second) << c.first;
	}
	// A page has eight slots, so on page 1 local slot n is global slot 8 + n; global 8 is read
	// back below as local 0.
	rk.SetQuickPageIndex(1);
	rk.SetQuickSlot(8, CPythonPlayer::SLOT_TYPE_SKILL, 3);
	// The four pages cover the global slots 0 to 31. Slot 33 lies behind them and is reached by
	// its global number only.
	rk.SetQuickSlot(33, CPythonPlayer::SLOT_TYPE_INVENTORY, 4);
	rk.SetQuickSlot(36, CPythonPlayer::SLOT_TYPE_INVENTORY, 5);
	EXPECT_EQ(rk.GetLocalQuickSlot(0).Type, CPythonPlayer::SLOT_TYPE_SKILL);
	EXPECT_EQ(rk.GetGlobalQuickSlot(33).Position, 4);
	EXPECT_EQ(rk.GetGlobalQuickSlot(36).Type, 0) << "beyond 35: the empty record";
	kWorld.m_kStream.Take();
	// Local 2 is sent as global 10. Local 8 is past the page and sends nothing.
	rk.RequestAddLocalQuickSlot(2, 1, 40);
	rk.RequestAddLocalQuickSlot(8, 1, 40);
	// Local 0 holds the skill set above, so the first free slot is local 1, sent as global 9.
	rk.RequestAddToEmptyLocalQuickSlot(2, 7);
	rk.RequestMoveGlobalQuickSlotToLocalQuickSlot(33, 3);
	// This sends nothing although slot 33 is filled, whereas 31 is accepted on the next line; the
	// swap above did take 33 as its source.
	rk.RequestDeleteGlobalQuickSlot(33);
	rk.RequestDeleteGlobalQuickSlot(31);
	// Sends the "QuickSlotDel 33" at the end of the list. Slot 33 still holds inventory cell 4
	// here, because the requests only ask the server and leave the player's own table as it was.
	rk.RemoveQuickSlotByValue(CPythonPlayer::SLOT_TYPE_INVENTORY, 4);
	EXPECT_EQ(kWorld.m_kStream.Take(), (std::vector<std::string>{"QuickSlotAdd 10 1 40", "QuickSlotAdd 9 2 7", "QuickSlotSwap 33 11",
	                                                               "QuickSlotDel 31", "QuickSlotDel 33"}));
	kWorld.m_kStream.m_bGamePhase = false;
	rk.RequestDeleteGlobalQuickSlot(5);
	EXPECT_TRUE(kWorld.m_kStream.Take().empty()) << "outside the Game phase";
	// The server's answers.
	rk.MoveQuickSlot(8, 33);
	EXPECT_EQ(rk.GetGlobalQuickSlot(33).Type, CPythonPlayer::SLOT_TYPE_SKILL);
	rk.DelQuickSlot(33);
	EXPECT_EQ(rk.GetGlobalQuickSlot(33).Type, 0);
	int iType = -1, iPos = -1;
	EXPECT_TRUE(rk.GetLocalQuickSlotData(0, &iType, &iPos));
	EXPECT_EQ(iType, CPythonPlayer::SLOT_TYPE_INVENTORY);
	EXPECT_FALSE(rk.GetLocalQuickSlotData(-1, &iType, &iPos));
	EXPECT_FALSE(rk.GetLocalQuickSlotData(8, &iType, &iPos));
}

TEST(PlayerState, SkillLevelsByGradeAndThePowerTables)
{
	struct SCase
	{
		bool     bVesk;
		uint32_t dwGrade;
		int32_t  iLevel;
		// The level goes in counted over all grades and is stored counted within its grade: 22
		// becomes 3 in grade 1, 35 becomes 6 in grade 2 and 40 becomes 1 in grade 3. Grade 0 keeps
		// it unchanged.
		uint32_t dwStoredGrade;
		int32_t  iStoredLevel;
		float    fCur, fNext;
	};
	// The efficiencies follow the level as passed in, not the stored one. So the unknown grade 7
	// stores 0 and 0 but still has the power of level 10. Level 40 is the last with a power, and
	// its next value repeats the current one; 41 gives 0 for both.
	const SCase c_akCases[] = {
		{false, 0, 5,  0, 5,  0.12f, 0.14f},
		{true,  0, 5,  0, 5,  0.13f, 0.15f},
		{false, 2, 35, 2, 6,  0.98f, 1.02f},
		{true,  1, 22, 1, 3,  0.55f, 0.58f},
		{false, 3, 40, 3, 1,  1.25f, 1.25f},
		{true,  3, 40, 3, 1,  1.50f, 1.50f},
		{false, 3, 41, 3, 2,  0.0f,  0.0f},
		{false, 0, -1, 0, -1, 0.0f,  0.0f},	// a negative level has no power
		{false, 7, 10, 0, 0,  0.22f, 0.24f},	// an unknown grade stores neither grade nor level
	};
	for (const SCase& c : c_akCases)
	{
		CServiceSwitch kService(c.bVesk);
		CPythonPlayer kPlayer;
		// SetSkillLevel finds its slot by the skill's number, so skill 77 has to be placed in a
		// slot first.
		kPlayer.SetSkill(4, 77);
		kPlayer.SetSkillLevel(77, c.dwGrade, c.iLevel);
		kPlayer.SetSkillLevel(78, c.dwGrade, c.iLevel);	// no slot: nothing
		EXPECT_EQ(kPlayer.GetSkillGrade(4), int(c.dwStoredGrade)) << c.iLevel;
		EXPECT_EQ(kPlayer.GetSkillLevel(4), c.iStoredLevel) << c.iLevel;
		EXPECT_FLOAT_EQ(kPlayer.GetSkillCurrentEfficientPercentage(4), c.fCur) << c.iLevel;
		EXPECT_FLOAT_EQ(kPlayer.GetSkillNextEfficientPercentage(4), c.fNext) << c.iLevel;
	}
	EXPECT_EQ(CPythonPlayer::GetSkillPowerByLevel(42), 0);
	EXPECT_EQ(CPythonPlayer::GetSkillPowerByLevel(50), 0);
	EXPECT_EQ(CPythonPlayer::GetSkillPowerByLevel(-5), 0);
	CPythonPlayer kPlayer;
	// Slot 255 is past the table: the skill is not stored, a search for it fails, and reading that
	// index or -1 gives 0.
	kPlayer.SetSkill(255, 9);
	uint32_t dwSlot = 7;
	EXPECT_FALSE(kPlayer.GetSkillSlotIndex(9, &dwSlot));
	EXPECT_EQ(kPlayer.GetSkillIndex(255), 0u);
	EXPECT_EQ(kPlayer.GetSkillIndex(-1), 0u);
	// Clear zeroes every slot, next efficiency 0.05 each.
	kPlayer.SetSkill(3, 9);
	kPlayer.Clear();
	EXPECT_FALSE(kPlayer.GetSkillSlotIndex(9, &dwSlot));
	EXPECT_FLOAT_EQ(kPlayer.GetSkillNextEfficientPercentage(3), 0.05f);
}

TEST(PlayerState, ClearKeepsTheCannotFightSetAndResetsTheModes)
{
	CPythonPlayer kPlayer;
	kPlayer.SetCantFightInstance(5, true);
	kPlayer.SetChallengeInstance(6, true);
	kPlayer.SetRevengeInstance(7, true);
	kPlayer.AppendPartyMember(1, "Dost");
	kPlayer.SetObserverMode(true);
	kPlayer.OpenPrivateShop();
	kPlayer.LockMovement();
	kPlayer.SetAutoCameraRotationSpeed(3.0f);
	kPlayer.SetMouseFunc(0, CPythonPlayer::MBF_ATTACK);
	// Starting the consumption writes the current stamina, 100, to the point at once, without
	// waiting for an Update.
	kPlayer.StartStaminaConsume(10, 100);
	EXPECT_EQ(kPlayer.GetStatus(CPythonPlayer::POINT_STAMINA), 100u);
	kPlayer.Clear();
	EXPECT_TRUE(kPlayer.IsCantFightInstance(5));
	EXPECT_FALSE(kPlayer.IsChallengeInstance(6));
	EXPECT_FALSE(kPlayer.IsRevengeInstance(7));
	EXPECT_FALSE(kPlayer.IsPartyLeaderByPID(1));
	const CPythonPlayer::SPartyMemberInfo* c_pk = nullptr;
	EXPECT_FALSE(kPlayer.GetPartyMemberPtr(1, &c_pk));
	EXPECT_FALSE(kPlayer.IsObserverMode());
	EXPECT_FALSE(kPlayer.IsOpenPrivateShop());
	EXPECT_FLOAT_EQ(kPlayer.GetAutoCameraRotationSpeed(), 20.0f);
	EXPECT_EQ(kPlayer.GetMouseFunc(0), CPythonPlayer::MBF_ATTACK) << "the button functions are the scripts' settings";
	EXPECT_EQ(kPlayer.GetStatus(CPythonPlayer::POINT_STAMINA), 0u);
	// The call returns the state after the toggle. The first result, 0, shows that Clear leaves
	// the cool time switched on.
	EXPECT_EQ(kPlayer.ToggleCoolTime(), 0u);
	EXPECT_EQ(kPlayer.ToggleCoolTime(), 1u);
	// -1 stands for no guild area; 0 is not the empty value here.
	EXPECT_EQ(kPlayer.GetGuildAreaID(), -1);
}

TEST(PlayerState, UpdateDrainsStaminaAndWatchesTheGuideArrowAndGuildArea)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	// The position matters below: the guide arrow's distances are measured from (1000, 1000).
	ASSERT_TRUE(kWorld.SpawnMain(1000, 1000));
	rk.StartStaminaConsume(60, 100);
	// Update drains by the timer's elapsed time, so the timer is advanced first.
	kWorld.m_kCharacters.Actors().Timer().Advance();
	kWorld.m_kNotes.Take();
	rk.Update();
	const float c_fElapsed = kWorld.m_kCharacters.Actors().Timer().GetElapsedSecond();
	// The drain is 60 a second, and the rest is cut to a whole number: 0.02 s would leave 98.8,
	// stored as 98.
	EXPECT_EQ(rk.GetStatus(CPythonPlayer::POINT_STAMINA), uint32_t(100.0f - c_fElapsed * 60.0f));
	EXPECT_EQ(kWorld.m_kNotes.Take(), std::vector<std::string>{"window RefreshStamina()"});
	// Stopping sets the stamina to the value passed in, whatever the drain had left.
	rk.StopStaminaConsume(40);
	EXPECT_EQ(rk.GetStatus(CPythonPlayer::POINT_STAMINA), 40u);

	// 9999 (manhattan) away switches the arrow off.
	rk.SetGuideTarget(1000 + 5000, 1000 + 4999);
	EXPECT_TRUE(rk.IsGuideArrowOn());
	rk.Update();
	EXPECT_FALSE(rk.IsGuideArrowOn());
	rk.SetGuideTarget(50000, 50000);
	rk.Update();
	EXPECT_TRUE(rk.IsGuideArrowOn()) << "far away it stays on";

	// The server's direction is the same arrow: each new point sets the target the frame reads.
	int32_t iX = 0, iY = 0;
	rk.SetTargetDirection(1000 + 5000, 1000 + 4999);
	ASSERT_TRUE(rk.GetTargetDirection(&iX, &iY));
	EXPECT_EQ(iX, 6000);
	EXPECT_EQ(iY, 5999);
	rk.Update();
	EXPECT_FALSE(rk.IsGuideArrowOn()) << "the server's point near: off";
	// Once the arrow is off there is no direction to read, and the call says so by returning
	// false.
	EXPECT_FALSE(rk.GetTargetDirection(&iX, &iY));
	rk.SetTargetDirection(50000, 50000);
	EXPECT_TRUE(rk.IsGuideArrowOn()) << "a second direction shows the arrow again";
	rk.Update();
	EXPECT_TRUE(rk.IsGuideArrowOn());
}

// A level-up of the main character stays when its name tag is rebuilt (after invisibility, a
// guild change): the instance keeps the new level, and the new tag shows it.
TEST(PlayerState, ALevelUpSurvivesTheNameTagsRebuild)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CInstanceBase* pkMain = kWorld.SpawnMain();
	ASSERT_TRUE(pkMain);
	CPythonTextTail& rkTails = kWorld.m_kCharacters.TextTails();
	// The title setting goes on before the tag is detached and attached, so the tag that the
	// level-up meets was built with levels showing.
	rkTails.EnablePKTitle(true);	// the levels show
	pkMain->DetachTextTail();
	pkMain->AttachTextTail();
	// Setting the player's level point also passes the level on to the main instance, and the
	// rebuilt tag takes it from there.
	kWorld.m_kPlayer.SetStatus(CPythonPlayer::POINT_LEVEL, 250);
	EXPECT_EQ(pkMain->GetLevel(), 250u);
	pkMain->DetachTextTail();
	pkMain->AttachTextTail();
	const CPythonTextTail::STextTail* c_pkTag = rkTails.FindCharacterTextTail(1);
	// A missing tag or level text gives an empty string, so the comparison fails instead of
	// reading through null. The text is copied before the titles are switched off again.
	const std::string c_strLevel = c_pkTag && c_pkTag->pLevelTextInstance ? c_pkTag->pLevelTextInstance->GetValueRef() : "";
	rkTails.EnablePKTitle(false);
	EXPECT_EQ(c_strLevel, "Lv 250");
}
