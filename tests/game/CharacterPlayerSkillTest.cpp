// Skill use: the checks and their reasons, the cool-down and its casting-speed factor, toggles
// through clicks and affects, the approach of a skill with a range, the combo skill without a
// slot, the weapon rule of costume weapons and the use-sound kinds.
#include "tests/game/PlayerTestSupport.h"

#include "game/ItemData.h"

#include <gtest/gtest.h>

using namespace playertest;

namespace
{
	enum
	{
		SLASH = 10,		// no target, cool time 10, SP 5
		SHIELD = 11,	// a standing toggle
		RAGE = 12,		// a toggle used through __UseSkill
		CHARGE = 13,	// a charge attack with range 300 (needs a target)
		BOTTLE = 14,	// needs an empty bottle
		SWORDONLY = 15,	// weapon limited to swords
		PASSIVE = 16,
	};

	SSkillDescRecord Desc(uint32_t dwIndex, const char* c_szAttributes, const char* c_szWeapons = "")
	{
		SSkillDescRecord k;
		k.dwIndex        = dwIndex;
		k.strJob         = "WARRIOR";
		k.strName        = "Beceri";
		k.strIcon        = "slash";
		k.strAttributes  = c_szAttributes;
		k.strNeedWeapons = c_szWeapons;
		k.strMotion      = "1";
		return k;
	}

	SSkillTableRecord Table(uint32_t dwIndex, const char* c_szCoolTime, const char* c_szRange = "0", const char* c_szSP = "5")
	{
		SSkillTableRecord k;
		k.dwIndex          = dwIndex;
		k.strNeedSPFormula = c_szSP;
		k.strCoolTime      = c_szCoolTime;
		k.strRange         = c_szRange;
		return k;
	}

	class PlayerSkill : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			if (!m_kWorld.m_kCharacters.HasSample())
				GTEST_SKIP() << "no sample data in this build";
			ASSERT_TRUE(m_kWorld.AddSkills(
				{Desc(SLASH, ""), Desc(SHIELD, "TOGGLE|STANDING_SKILL"), Desc(RAGE, "TOGGLE"), Desc(CHARGE, "NEED_TARGET|CHARGE_ATTACK|ATTACK_SKILL"),
				 Desc(BOTTLE, "NEED_EMPTY_BOTTLE"), Desc(SWORDONLY, "WEAPON_LIMITATION", "SWORD"), Desc(PASSIVE, "PASSIVE")},
				{Table(SLASH, "10"), Table(SHIELD, "0"), Table(RAGE, "0"), Table(CHARGE, "4", "300"), Table(BOTTLE, "1"), Table(SWORDONLY, "1"),
				 Table(PASSIVE, "1")}));
			m_pkMain = m_kWorld.SpawnMain();
			ASSERT_TRUE(m_pkMain);
			CPythonPlayer& rk = m_kWorld.m_kPlayer;
			for (uint32_t dwSkill : {SLASH, SHIELD, RAGE, CHARGE, BOTTLE, SWORDONLY, PASSIVE})
			{
				rk.SetSkill(dwSkill, dwSkill);	// slot = skill index
				rk.SetSkillLevel(dwSkill, 0, 10);
			}
			rk.SetStatus(CPythonPlayer::POINT_SP, 100);
			rk.SetStatus(CPythonPlayer::POINT_HP, 100);
			rk.SetStatus(CPythonPlayer::POINT_CASTING_SPEED, 100);
			m_kWorld.m_kStream.TakeRequests();
			m_kWorld.m_kNotes.Take();
		}

		// Frames until the actor has left its skill motion.
		void Settle()
		{
			for (int i = 0; i < 600 && m_pkMain->GetActorInstanceRef().IsSkillMotion(); ++i)
			{
				m_kWorld.m_kCharacters.Actors().Timer().Advance();
				m_kWorld.m_kCharacters.Manager().UpdateAll();
			}
			m_pkMain->GetActorInstanceRef().SetWaitMotion(0.0f);
		}

		CPlayerWorld   m_kWorld;
		CInstanceBase* m_pkMain = nullptr;
	};
}

TEST_F(PlayerSkill, CoolDownsFollowTheCastingSpeed)
{
	const std::pair<int32_t, float> c_akCases[] = {{100, 10.3f}, {50, 15.3f}, {200, 5.3f}, {99, 10.4f}, {101, 10.2f}};
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	for (const auto& c : c_akCases)
	{
		rk.ClearSkillCoolTimes();
		Settle();
		rk.SetStatus(CPythonPlayer::POINT_CASTING_SPEED, c.first);
		ASSERT_TRUE(rk.__UseSkill(SLASH)) << c.first;
		float fLength = 0.0f, fElapsed = -1.0f;
		rk.GetSkillCoolTime(SLASH, &fLength, &fElapsed);
		EXPECT_NEAR(fLength, c.second, 1e-4f) << c.first;
		EXPECT_NEAR(fElapsed, 0.0f, 1e-4f);
		EXPECT_TRUE(rk.IsSkillCoolTime(SLASH));
		EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), std::vector<std::string>{"UseSkill 10 0"});
	}
	EXPECT_EQ(m_kWorld.m_kNotes.Take().back(), "handler RunUseSkillEvent(10, 10.2)") << "the last is 101's";
}

TEST_F(PlayerSkill, WaitingCoolTimeAndItsSwitch)
{
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	ASSERT_TRUE(rk.__UseSkill(SLASH));
	Settle();
	m_kWorld.m_kNotes.Take();
	EXPECT_FALSE(rk.__UseSkill(SLASH));
	EXPECT_EQ(m_kWorld.m_kNotes.Take(), std::vector<std::string>{"handler OnCannotUseSkill(1, WAIT_COOLTIME)"});
	EXPECT_EQ(rk.ToggleCoolTime(), 0u);
	EXPECT_FALSE(rk.IsSkillCoolTime(SLASH));
	EXPECT_TRUE(rk.__UseSkill(SLASH)) << "with the check off nothing waits";
	EXPECT_EQ(rk.ToggleCoolTime(), 1u);
	rk.ClearSkillCoolTimes();
	EXPECT_FALSE(rk.IsSkillCoolTime(SLASH));
	EXPECT_EQ(m_kWorld.m_kNotes.Take().back(), "window SkillClearCoolTime(10)");
}

TEST_F(PlayerSkill, RefusalsNameTheirReasons)
{
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	struct SCase
	{
		const char*              c_szName;
		uint32_t                 dwSlot;
		std::function<void()>    fnSetUp;
		std::vector<std::string> vecNotes;
	};
	const SCase c_akCases[] = {
		{"unlearned", SLASH, [&] { rk.SetSkillLevel(SLASH, 0, 0); }, {"handler OnCannotUseSkill(1, NOT_YET_LEARN)"}},
		{"no SP", SLASH, [&] { rk.SetStatus(CPythonPlayer::POINT_SP, 4); }, {"handler OnCannotUseSkill(1, NOT_ENOUGH_SP)"}},
		{"no bottle", BOTTLE, [] {}, {"handler OnCannotUseSkill(1, NEED_EMPTY_BOTTLE)"}},
		{"no weapon", SWORDONLY, [] {}, {"handler OnCannotUseSkill(1, NOT_MATCHABLE_WEAPON)"}},	// empty hand: bit 8
		{"passive", PASSIVE, [] {}, {}},
		{"no target", CHARGE, [] {}, {"handler OnCannotUseSkill(1, NEED_TARGET)"}},
		{"beyond the slots", 255, [] {}, {}},
	};
	for (const SCase& c : c_akCases)
	{
		c.fnSetUp();
		EXPECT_FALSE(rk.__UseSkill(c.dwSlot)) << c.c_szName;
		EXPECT_EQ(m_kWorld.m_kNotes.Take(), c.vecNotes) << c.c_szName;
		EXPECT_TRUE(m_kWorld.m_kStream.TakeRequests().empty()) << c.c_szName;
		rk.SetSkillLevel(SLASH, 0, 10);
		rk.SetStatus(CPythonPlayer::POINT_SP, 100);
	}
	// With the bottle in a dragon soul cell the skill goes.
	m_kWorld.AddItem(27995, ITEM_TYPE_USE, 0);
	SItemCell kBottle = {};
	kBottle.vnum  = 27995;
	kBottle.count = 1;
	rk.SetItemData(SItemPos(CPythonPlayer::WINDOW_DRAGON_SOUL, 900), kBottle);
	EXPECT_TRUE(rk.__UseSkill(BOTTLE));
}

TEST_F(PlayerSkill, ACostumeWeaponsShiftedSubTypeOutsideTheMaskIsNotMatchable)
{
	struct SCase
	{
		uint8_t byType, bySubType;
		bool    bMatches;
	};
	const SCase c_akCases[] = {
		{ITEM_TYPE_WEAPON, 0, true},		// a sword
		{ITEM_TYPE_WEAPON, 2, false},		// a bow
		{ITEM_TYPE_COSTUME, 9, true},		// 9 - 9: a sword
		{ITEM_TYPE_COSTUME, 8, false},		// 8 - 9: below every bit
		{ITEM_TYPE_COSTUME, 60, false},		// 51: beyond the 32 bits
	};
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	uint32_t dwVnum = 500;
	for (const SCase& c : c_akCases)
	{
		m_kWorld.AddItem(++dwVnum, c.byType, c.bySubType);
		m_pkMain->SetWeapon(dwVnum);
		rk.ClearSkillCoolTimes();
		Settle();
		EXPECT_EQ(rk.__UseSkill(SWORDONLY), c.bMatches) << int(c.byType) << "/" << int(c.bySubType);
		const std::vector<std::string> c_vecNotes = m_kWorld.m_kNotes.Take();
		ASSERT_FALSE(c_vecNotes.empty());
		EXPECT_EQ(c_vecNotes.back().rfind(c.bMatches ? "handler RunUseSkillEvent(15, " : "handler OnCannotUseSkill(1, NOT_MATCHABLE_WEAPON)", 0), 0u)
		    << c_vecNotes.back();
		m_kWorld.m_kStream.TakeRequests();
	}
}

TEST_F(PlayerSkill, TogglesSwitchOffThroughClicksAndAffects)
{
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	rk.ActivavteSkill(SHIELD);
	rk.ActivavteSkill(RAGE);
	EXPECT_TRUE(rk.IsSkillActive(SHIELD));
	m_kWorld.m_kNotes.Take();
	rk.ClickSkillSlot(SHIELD);
	EXPECT_FALSE(rk.__UseSkill(RAGE));
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), (std::vector<std::string>{"UseSkill 11 0", "UseSkill 12 12"})) << "the slot in the second";
	rk.ActivavteSkill(255);
	rk.DeactivavteSkill(255);
	EXPECT_EQ(m_kWorld.m_kNotes.Take(), std::vector<std::string>{});

	// Affect 14 maps to skill 3: a toggle with a slot is switched by the affects.
	ASSERT_TRUE(m_kWorld.AddSkills({Desc(3, "TOGGLE")}, {Table(3, "0")}));
	rk.SetSkill(30, 3);
	rk.SetAffect(14);
	EXPECT_TRUE(rk.IsSkillActive(30));
	rk.ResetAffect(14);
	EXPECT_FALSE(rk.IsSkillActive(30));
	rk.SetAffect(99);
	rk.ClearAffects();
	EXPECT_EQ(m_kWorld.m_kNotes.Take(), (std::vector<std::string>{"handler SetAffect(14)", "window ActivateSkillSlot(30)", "handler ResetAffect(14)",
	                                                               "window DeactivateSkillSlot(30)", "handler SetAffect(99)", "handler ClearAffects()"}));
	uint32_t dwSkill = 0;
	EXPECT_TRUE(rk.AffectIndexToSkillIndex(33, &dwSkill));
	EXPECT_EQ(dwSkill, 19u);
	EXPECT_FALSE(rk.AffectIndexToSkillIndex(31, &dwSkill));
}

TEST_F(PlayerSkill, AChargeBeyondItsRangeIsRequestedAtOnceAndApproached)
{
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	CInstanceBase* pkWolf = m_kWorld.SpawnWolf(7, 350, 0);
	ASSERT_TRUE(pkWolf);
	rk.SetTarget(7, true);
	m_kWorld.m_kStream.TakeRequests();
	EXPECT_FALSE(rk.__UseSkill(CHARGE));
	EXPECT_EQ(rk.GetReservedAction(), uint32_t(CPythonPlayer::RESERVED_SKILL));
	EXPECT_EQ(rk.GetReservedTargetVID(), 7u);
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), std::vector<std::string>{"UseSkill 13 0"});
	EXPECT_TRUE(rk.IsSkillCoolTime(CHARGE)) << "its cool-down starts before the character arrives";
}

// A skill that searches its target and may be used on oneself: without a target and with no
// enemy in front it is refused and nothing is spent; with a wolf in front the wolf becomes the
// target and the skill goes on as one used on oneself. A skill for oneself that does not search
// falls back on the player at once.
TEST_F(PlayerSkill, ASearchThatFindsNoEnemyNeedsATarget)
{
	enum { SEARCH = 17, SELF = 18 };
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	ASSERT_TRUE(m_kWorld.AddSkills({Desc(SEARCH, "SEARCH_TARGET|CAN_USE_FOR_ME"), Desc(SELF, "NEED_TARGET|CAN_USE_FOR_ME")}, {Table(SEARCH, "5"), Table(SELF, "5")}));
	for (uint32_t dwSkill : {SEARCH, SELF})
	{
		rk.SetSkill(dwSkill, dwSkill);
		rk.SetSkillLevel(dwSkill, 0, 10);
	}
	m_kWorld.m_kNotes.Take();
	EXPECT_FALSE(rk.__UseSkill(SEARCH));
	EXPECT_EQ(m_kWorld.m_kNotes.Take(), std::vector<std::string>{"handler OnCannotUseSkill(1, NEED_TARGET)"});
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), std::vector<std::string>{}) << "no request";
	EXPECT_FALSE(rk.IsSkillCoolTime(SEARCH)) << "no cool-down";
	EXPECT_FALSE(m_pkMain->GetActorInstanceRef().IsSkillMotion()) << "no motion";

	EXPECT_TRUE(rk.__UseSkill(SELF)) << "a skill that does not search is used on oneself";
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), std::vector<std::string>{"UseSkill 18 1"});
	Settle();

	CInstanceBase* pkWolf = m_kWorld.SpawnWolf(7, 0, 300);
	ASSERT_TRUE(pkWolf);
	m_pkMain->LookAt(*pkWolf);
	m_pkMain->SetRotation(m_pkMain->GetActorInstanceRef().GetTargetRotation());
	EXPECT_TRUE(rk.__UseSkill(SEARCH));
	EXPECT_EQ(rk.GetTargetVID(), 7u);
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), (std::vector<std::string>{"Target 7", "UseSkill 17 1"}));
}

// A skill for allies refuses an enemy target and the player itself; one that may also be used
// on oneself is used on the player instead of the enemy, whose selection stays.
TEST_F(PlayerSkill, AnAllySkillRefusesAnEnemyAndTheSelfUnlessItMayBeUsedOnOneself)
{
	enum { ALLY = 21, ALLY_OR_SELF = 22 };
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	ASSERT_TRUE(m_kWorld.AddSkills({Desc(ALLY, "NEED_TARGET|ONLY_FOR_ALLIANCE"), Desc(ALLY_OR_SELF, "NEED_TARGET|ONLY_FOR_ALLIANCE|CAN_USE_FOR_ME")},
	                               {Table(ALLY, "5"), Table(ALLY_OR_SELF, "5")}));
	for (uint32_t dwSkill : {ALLY, ALLY_OR_SELF})
	{
		rk.SetSkill(dwSkill, dwSkill);
		rk.SetSkillLevel(dwSkill, 0, 10);
	}
	ASSERT_TRUE(m_kWorld.SpawnWolf(7, 0, 300));
	rk.SetTarget(7, true);
	m_kWorld.m_kStream.TakeRequests();
	m_kWorld.m_kNotes.Take();
	EXPECT_FALSE(rk.__UseSkill(ALLY));
	EXPECT_EQ(m_kWorld.m_kNotes.Take(), std::vector<std::string>{"handler OnCannotUseSkill(1, ONLY_FOR_ALLIANCE)"});
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), std::vector<std::string>{});
	EXPECT_EQ(rk.GetTargetVID(), 7u);

	rk.SetTarget(1, true);
	m_kWorld.m_kStream.TakeRequests();
	EXPECT_FALSE(rk.__UseSkill(ALLY));
	EXPECT_EQ(m_kWorld.m_kNotes.Take(), std::vector<std::string>{"handler OnCannotUseSkill(1, CANNOT_USE_SELF)"});
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), std::vector<std::string>{});

	rk.SetTarget(7, true);
	m_kWorld.m_kStream.TakeRequests();
	EXPECT_TRUE(rk.__UseSkill(ALLY_OR_SELF));
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), std::vector<std::string>{"UseSkill 22 1"}) << "used on the player itself";
	EXPECT_EQ(rk.GetTargetVID(), 7u) << "the selection stays";
	EXPECT_EQ(chartest::With(m_kWorld.m_kNotes.Take(), "OnCannotUseSkill"), std::vector<std::string>{});
}

// A skill of four targets: a fan skill adds the attackable characters within its range inside
// the cone toward the target, a circle skill those within its range all around; nearest first,
// each announced, the target counted as the first, the rest of the count as points around it.
// Out of the cone, out of range, dead or not attackable: left out.
TEST_F(PlayerSkill, FanAndCircleSkillsAddTheCharactersInTheirShapeAsExtraTargets)
{
	enum { FAN = 23, CIRCLE = 24 };
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	SSkillDescRecord kFan = Desc(FAN, "NEED_TARGET|FAN_RANGE"), kCircle = Desc(CIRCLE, "NEED_TARGET|CIRCLE_RANGE");
	kFan.strTargetCountFormula = kCircle.strTargetCountFormula = "4";
	ASSERT_TRUE(m_kWorld.AddSkills({kFan, kCircle}, {Table(FAN, "5", "500"), Table(CIRCLE, "5", "500")}));
	for (uint32_t dwSkill : {FAN, CIRCLE})
	{
		rk.SetSkill(dwSkill, dwSkill);
		rk.SetSkillLevel(dwSkill, 0, 10);
	}
	// The target ahead at 300; 8 ahead at 200, 9 to the side at 400, 10 ahead beyond the
	// range, 11 ahead and dead, 12 a player (not attackable) ahead at 250.
	ASSERT_TRUE(m_kWorld.SpawnWolf(7, 0, 300));
	ASSERT_TRUE(m_kWorld.SpawnWolf(8, 0, 200));
	ASSERT_TRUE(m_kWorld.SpawnWolf(9, 400, 0));
	ASSERT_TRUE(m_kWorld.SpawnWolf(10, 0, 900));
	CInstanceBase* pkDead = m_kWorld.SpawnWolf(11, 30, 150);
	ASSERT_TRUE(pkDead);
	pkDead->Die();
	ASSERT_TRUE(m_kWorld.SpawnPlayer(12, 0, 250));
	m_kWorld.m_kCharacters.Actors().Timer().Advance();
	m_kWorld.m_kCharacters.Manager().UpdateAll();	// the bodies placed
	const struct { uint32_t dwSkill; std::vector<std::string> vecAdded; size_t uPoints; } c_akCases[] = {
		{FAN, {"AddFlyTarget 8"}, 2},
		{CIRCLE, {"AddFlyTarget 8", "AddFlyTarget 9"}, 1},
	};
	for (const auto& c : c_akCases)
	{
		rk.SetTarget(7, true);
		m_kWorld.m_kStream.TakeRequests();
		EXPECT_TRUE(rk.__UseSkill(c.dwSkill)) << c.dwSkill;
		std::vector<std::string> vecAdded;
		size_t uPoints = 0;
		std::vector<std::string> vecRest;
		for (const std::string& c_rstr : m_kWorld.m_kStream.TakeRequests())
		{
			if (c_rstr.rfind("AddFlyTarget 0 ", 0) == 0)
				++uPoints;
			else if (c_rstr.rfind("AddFlyTarget ", 0) == 0)
				vecAdded.push_back(c_rstr.substr(0, c_rstr.find(' ', 13)));
			else
				vecRest.push_back(c_rstr);
		}
		EXPECT_EQ(vecAdded, c.vecAdded) << c.dwSkill;
		EXPECT_EQ(uPoints, c.uPoints) << c.dwSkill;
		EXPECT_EQ(vecRest, std::vector<std::string>{"UseSkill " + std::to_string(c.dwSkill) + " 7"}) << c.dwSkill;
		Settle();
	}
}

TEST_F(PlayerSkill, TheComboSkillWithoutASlotGoesTheNormalWay)
{
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	ASSERT_TRUE(m_kWorld.AddSkills({Desc(122, "")}, {Table(122, "0")}));
	rk.SetSkill(40, 0);	// slot 40 exists, but no slot holds skill 122
	rk.SetSkill(41, 122);
	m_kWorld.m_kStream.TakeRequests();
	rk.SetComboSkillFlag(true);	// the slot of 122 is 41 but its level is 0
	EXPECT_FALSE(rk.IsSkillActive(41));
	rk.SetSkillLevel(122, 0, 2);
	rk.SetComboSkillFlag(true);
	EXPECT_TRUE(rk.IsSkillActive(41));
	EXPECT_TRUE(rk.__UseSkill(41));
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), std::vector<std::string>{"UseSkill 122 0"}) << "the combo request";
	rk.SetComboSkillFlag(false);
	EXPECT_FALSE(rk.IsSkillActive(41));
	// The map forgets the slot: slot 41 still holds 122 and is used as any other skill.
	Settle();
	rk.ClearSkillDict();
	m_kWorld.m_kNotes.Take();
	EXPECT_TRUE(rk.__UseSkill(41));
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), std::vector<std::string>{"UseSkill 122 0"});
	EXPECT_EQ(m_kWorld.m_kNotes.Take(), std::vector<std::string>{"handler RunUseSkillEvent(41, 0.3)"}) << "the normal path starts a cool-down";
}

TEST_F(PlayerSkill, QuickSlotsUseItemsSkillsAndEmotions)
{
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	rk.SetQuickSlot(0, CPythonPlayer::SLOT_TYPE_INVENTORY, 12);
	rk.SetQuickSlot(1, CPythonPlayer::SLOT_TYPE_SKILL, SLASH);
	rk.SetQuickSlot(2, CPythonPlayer::SLOT_TYPE_EMOTION, 4);
	for (uint32_t i : {0u, 1u, 2u, 3u, 8u})
		rk.RequestUseLocalQuickSlot(i);
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), (std::vector<std::string>{"ItemUse 1 12", "UseSkill 10 0"}));
	const std::vector<std::string> c_vecNotes = m_kWorld.m_kNotes.Take();
	EXPECT_EQ(c_vecNotes.back(), "window BINARY_ActEmotion(4)");
}

TEST(PlayerSkillSound, UseSoundKindsByTypeAndSubType)
{
	struct SCase
	{
		uint8_t  byType, bySubType;
		uint32_t dwKind;
	};
	const SCase c_akCases[] = {
		{1, 2, 4}, {1, 6, 1}, {1, 0, 3}, {1, 7, 3}, {2, 0, 2}, {2, 5, 5}, {2, 6, 5}, {2, 1, 1},
		{3, 0, 0}, {3, 1, 7}, {3, 7, 6}, {3, 2, 1}, {0, 0, 1}, {28, 3, 1},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(CPythonPlayer::GetItemUseSoundType(c.byType, c.bySubType), c.dwKind) << int(c.byType) << "/" << int(c.bySubType);
}

// A pickaxe in hand forbids skills, the player's and the guild's alike; with it put away both go.
TEST_F(PlayerSkill, APickaxeInHandForbidsSkillsAndGuildSkills)
{
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	m_kWorld.AddItem(29101, ITEM_TYPE_PICK, 0);
	ASSERT_TRUE(m_pkMain->SetWeapon(29101));
	EXPECT_FALSE(m_pkMain->CanUseSkill());
	EXPECT_FALSE(rk.__UseSkill(SLASH));
	rk.UseGuildSkill(SLASH);
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), std::vector<std::string>()) << "with the pickaxe";

	ASSERT_TRUE(m_pkMain->SetWeapon(0));
	EXPECT_TRUE(m_pkMain->CanUseSkill());
	rk.UseGuildSkill(SLASH);
	const std::vector<std::string> c_vecSent = m_kWorld.m_kStream.TakeRequests();
	ASSERT_FALSE(c_vecSent.empty()) << "without it the guild skill goes";
	EXPECT_EQ(c_vecSent[0], "GuildSkill 10 0");
	Settle();
	rk.ClearSkillCoolTimes();
	EXPECT_TRUE(rk.__UseSkill(SLASH));
}

// The right button's skill casts the current skill, except in camera mode, where nothing reaches
// the server.
TEST_F(PlayerSkill, CameraModeKeepsTheSkillButtonFromCasting)
{
	CPythonPlayer& rk = m_kWorld.m_kPlayer;
	rk.SetMouseFunc(CPythonPlayer::MBT_RIGHT, CPythonPlayer::MBF_SKILL);
	rk.ChangeCurrentSkillNumberOnly(SLASH);
	m_kWorld.m_kNotes.Take();
	rk.SetCameraMode(true);
	rk.SetMouseState(CPythonPlayer::MBT_RIGHT, CPythonPlayer::MBS_PRESS);
	EXPECT_EQ(m_kWorld.m_kStream.TakeRequests(), std::vector<std::string>()) << "in camera mode";
	rk.SetCameraMode(false);
	rk.SetMouseState(CPythonPlayer::MBT_RIGHT, CPythonPlayer::MBS_PRESS);
	const std::vector<std::string> c_vecSent = m_kWorld.m_kStream.TakeRequests();
	ASSERT_FALSE(c_vecSent.empty());
	EXPECT_EQ(c_vecSent[0].rfind("UseSkill 10", 0), 0u) << c_vecSent[0];
}
