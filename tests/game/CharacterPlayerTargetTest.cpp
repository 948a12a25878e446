// The player's target with its hold-offs, the party table and the attack rules: the special
// maps' mode pairs, the PK modes, the event map, the relation sets, and the leave step.
#include "tests/game/PlayerTestSupport.h"

#include "actor/RaceManager.h"
#include "game/InstanceBase.h"

#include <gtest/gtest.h>

using namespace playertest;

namespace
{
	void Wait(CPlayerWorld& rkWorld, uint32_t dwMilliseconds) { rkWorld.m_kCharacters.Actors().Timer().AdjustTime(dwMilliseconds); }
}

TEST(PlayerTarget, HoldOffsForceAndSelfTarget)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	CInstanceBase* pkMain = kWorld.SpawnMain();
	ASSERT_TRUE(pkMain && kWorld.SpawnWolf(7, 300, 0) && kWorld.SpawnWolf(8, 400, 0));
	kWorld.m_kStream.Take();

	rk.SetTarget(7, false);
	EXPECT_EQ(rk.GetTargetVID(), 7u);
	EXPECT_NE(kWorld.m_kCharacters.Manager().GetInstancePtr(7)->GetKeyedEffect(CPythonPlayer::EFFECT_TARGET_INDICATOR), 0u) << "the indicator";
	rk.SetTarget(8, false);
	EXPECT_EQ(rk.GetTargetVID(), 7u) << "within a second the first stays";
	Wait(kWorld, 1000);
	rk.SetTarget(8, false);
	EXPECT_EQ(rk.GetTargetVID(), 8u);
	EXPECT_EQ(kWorld.m_kCharacters.Manager().GetInstancePtr(7)->GetKeyedEffect(CPythonPlayer::EFFECT_TARGET_INDICATOR), 0u) << "the old loses it";
	rk.SetTarget(7, true);
	EXPECT_EQ(rk.GetTargetVID(), 7u) << "force changes at once";
	Wait(kWorld, 1500);
	rk.SetTarget(8, false);
	EXPECT_EQ(rk.GetTargetVID(), 7u) << "after a forced change an unforced one waits 2 s";
	Wait(kWorld, 500);
	rk.SetTarget(7, false);	// re-selecting only postpones
	Wait(kWorld, 999);
	rk.SetTarget(8, false);
	EXPECT_EQ(rk.GetTargetVID(), 7u);
	Wait(kWorld, 1);
	rk.SetTarget(8, false);
	EXPECT_EQ(rk.GetTargetVID(), 8u);
	EXPECT_EQ(kWorld.m_kStream.Take(), (std::vector<std::string>{"Target 7", "Target 8", "Target 7", "Target 8"}));

	// Oneself while another is the target: oneself becomes the target; again: cleared.
	rk.SetTarget(1, true);
	EXPECT_EQ(rk.GetTargetVID(), 1u);
	rk.SetTarget(1, true);
	EXPECT_EQ(rk.GetTargetVID(), 0u);
	EXPECT_EQ(kWorld.m_kStream.Take(), (std::vector<std::string>{"Target 1", "Target 0"}));

	// A vanished VID clears the target and says so.
	rk.SetTarget(99, true);
	EXPECT_EQ(rk.GetTargetVID(), 0u);
	EXPECT_EQ(kWorld.m_kStream.Take(), std::vector<std::string>{"Target 0"});
	// The board follows the target.
	rk.SetTarget(7, true);
	kWorld.m_kNotes.Take();
	rk.RefreshTargetBoard(7);
	rk.RefreshTargetBoard(8);
	EXPECT_EQ(kWorld.m_kNotes.Take(), std::vector<std::string>{"window RefreshTargetBoardByVID(7)"});
}

// A target that fades out or goes out of view stops being the target, and the server hears it;
// another character leaving keeps the target.
TEST(PlayerTarget, ATargetThatFadesOrLeavesTheViewIsCleared)
{
	struct SCase
	{
		const char* c_szName;
		bool        bFarAway;	// leaves the view in the frame's distance check, else faded by the server
	};
	const SCase c_akCases[] = {{"faded", false}, {"out of view", true}};
	for (const SCase& c : c_akCases)
	{
		CPlayerWorld kWorld;
		K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
		CPythonPlayer& rk = kWorld.m_kPlayer;
		ASSERT_TRUE(kWorld.SpawnMain() && kWorld.SpawnWolf(7, 300, 0) && kWorld.SpawnWolf(8, c.bFarAway ? 30000 : 400, 0));
		rk.SetTarget(7, true);
		ASSERT_EQ(rk.GetTargetVID(), 7u);
		CPythonCharacterManager& rkManager = kWorld.m_kCharacters.Manager();
		kWorld.m_kStream.Take();
		if (c.bFarAway)
			rkManager.UpdateAll();
		else
			rkManager.DeleteInstanceByFade(8);
		EXPECT_FALSE(rkManager.IsAliveVID(8)) << c.c_szName;
		EXPECT_EQ(rk.GetTargetVID(), 7u) << c.c_szName << ": another one leaving keeps the target";
		EXPECT_EQ(kWorld.m_kStream.TakeRequests(), std::vector<std::string>{}) << c.c_szName;

		if (c.bFarAway)
		{
			rkManager.GetInstancePtr(7)->SetPixelPosition(SVector3(0.0f, 25000.0f, 0.0f));
			rkManager.UpdateAll();
		}
		else
			rkManager.DeleteInstanceByFade(7);
		EXPECT_FALSE(rkManager.IsAliveVID(7)) << c.c_szName;
		EXPECT_EQ(rk.GetTargetVID(), 0u) << c.c_szName;
		EXPECT_EQ(kWorld.m_kStream.TakeRequests(), std::vector<std::string>{"Target 0"}) << c.c_szName;
	}
}

TEST(PlayerTarget, SpecialMapsDecideByModePairs)
{
	struct SCase
	{
		const char* c_szMap;
		uint8_t     byA, byB;
		bool        bAttack;
	};
	const SCase c_akCases[] = {
		{"ruvak2_pvp_arena", 5, 5, false}, {"ruvak2_pvp_arena", 6, 7, true}, {"ruvak2_pvp_arena", 6, 8, true},
		{"ruvak2_pvp_arena", 7, 6, true}, {"ruvak2_pvp_arena", 7, 8, true}, {"ruvak2_pvp_arena", 8, 6, true},
		{"ruvak2_pvp_arena", 8, 7, true}, {"ruvak2_pvp_arena", 6, 6, false}, {"ruvak2_pvp_arena", 5, 6, false},
		{"ruvak2_pvp_arena", 2, 2, false},
		{"qrv_new_imp", 20, 20, false}, {"qrv_new_imp", 21, 22, true}, {"qrv_new_imp", 21, 23, true}, {"qrv_new_imp", 22, 21, true},
		{"qrv_new_imp", 22, 23, true}, {"qrv_new_imp", 23, 21, true}, {"qrv_new_imp", 23, 22, true}, {"qrv_new_imp", 21, 21, false},
		{"qrv_new_imp", 20, 21, false},
		{"qrv_8vs8_map", 12, 12, false}, {"qrv_8vs8_map", 13, 14, true}, {"qrv_8vs8_map", 14, 13, true}, {"qrv_8vs8_map", 13, 13, false},
		{"ruvak2_map_duel3", 15, 15, false}, {"ruvak2_map_duel3", 16, 16, true}, {"ruvak2_map_duel3", 15, 16, false},
		{"ruvak2_map_t10", 17, 17, false}, {"ruvak2_map_t10", 18, 19, true}, {"ruvak2_map_t10", 19, 18, true}, {"ruvak2_map_t10", 18, 18, false},
		{"ruvak2_map_duel2", 9, 9, false}, {"ruvak2_map_duel2", 10, 10, true}, {"ruvak2_map_duel2", 9, 10, false},
		// Elsewhere the general rules: two in PK_MODE_PVP_2 of one empire do not fight, free mode does.
		{"ruvak2_map_a1", 16, 16, false}, {"ruvak2_map_a1", 2, 0, true}, {"ruvak2_map_a1", 2, 3, false},
	};
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CInstanceBase* pkA = kWorld.SpawnPlayer(2, 0, 0);
	CInstanceBase* pkB = kWorld.SpawnPlayer(3, 100, 0);
	ASSERT_TRUE(pkA && pkB);
	for (const SCase& c : c_akCases)
	{
		kWorld.m_kCharacters.Map().m_strMapName = c.c_szMap;
		pkA->SetPKMode(c.byA);
		pkB->SetPKMode(c.byB);
		EXPECT_EQ(kWorld.m_kPlayer.IsAttackableInstance(*pkA, *pkB), c.bAttack) << c.c_szMap << " " << int(c.byA) << " vs " << int(c.byB);
	}
}

TEST(PlayerTarget, GeneralRulesOneByOne)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	CInstanceBase* pkMain = kWorld.SpawnMain();
	CInstanceBase* pkA = kWorld.SpawnPlayer(2, 0, 0);
	CInstanceBase* pkB = kWorld.SpawnPlayer(3, 100, 0);
	CInstanceBase* pkWolf = kWorld.SpawnWolf(7, 200, 0);
	ASSERT_TRUE(pkMain && pkA && pkB && pkWolf);
	kWorld.m_kCharacters.Map().m_strMapName = "ruvak2_map_a1";

	EXPECT_TRUE(rk.IsAttackableInstance(*pkMain, *pkWolf));
	EXPECT_TRUE(rk.IsAttackableInstance(*pkWolf, *pkMain)) << "an enemy attacks players";
	EXPECT_FALSE(rk.IsAttackableInstance(*pkWolf, *pkWolf)) << "never oneself";
	rk.SetObserverMode(true);
	EXPECT_FALSE(rk.IsAttackableInstance(*pkMain, *pkWolf)) << "an observing main character";
	EXPECT_TRUE(rk.IsAttackableInstance(*pkA, *pkWolf)) << "observer mode is the main character's";
	rk.SetObserverMode(false);
	pkMain->SetPKMode(11);
	EXPECT_FALSE(rk.IsAttackableInstance(*pkMain, *pkWolf)) << "a fake shop attacks nobody";
	pkMain->SetPKMode(0);

	// Protect mode never attacks through the mode rules, but still through a PvP fight.
	pkA->SetPKMode(3);
	pkB->SetPKMode(0);
	EXPECT_FALSE(rk.IsAttackableInstance(*pkA, *pkB));
	CInstanceBase::InsertPVPKey(2, 3);
	EXPECT_TRUE(rk.IsAttackableInstance(*pkA, *pkB));
	EXPECT_TRUE(rk.IsPVPInstance(*pkA, *pkB));
	CInstanceBase::ClearPVPKeys();
	// Free mode against a party member does not fight.
	pkA->SetPKMode(2);
	EXPECT_TRUE(rk.IsAttackableInstance(*pkA, *pkB));
	rk.AppendPartyMember(20, "A");
	rk.AppendPartyMember(30, "B");
	rk.LinkPartyMember(20, 2);
	rk.LinkPartyMember(30, 3);
	EXPECT_TRUE(rk.IsSamePartyMember(2, 3));
	EXPECT_FALSE(rk.IsAttackableInstance(*pkA, *pkB));
	rk.ExitParty();
	// A duel state of 1 refuses, of 2 needs the duel pair.
	pkA->SetDuelMode(1);
	EXPECT_FALSE(rk.IsAttackableInstance(*pkA, *pkB));
	pkA->SetDuelMode(2);
	EXPECT_FALSE(rk.IsAttackableInstance(*pkA, *pkB));
	CInstanceBase::InsertDUELKey(2, 3);
	EXPECT_TRUE(rk.IsAttackableInstance(*pkA, *pkB));
	pkA->SetDuelMode(0);
	// An event map protects every player character from everyone.
	kWorld.m_kCharacters.Map().m_isEventMap = true;
	EXPECT_FALSE(rk.IsAttackableInstance(*pkA, *pkB));
	EXPECT_FALSE(rk.IsAttackableInstance(*pkWolf, *pkMain));
	EXPECT_TRUE(rk.IsAttackableInstance(*pkMain, *pkWolf)) << "monsters stay attackable";
	kWorld.m_kCharacters.Map().m_isEventMap = false;

	// The leave step empties the pair sets and tells the stream.
	kWorld.m_kStream.Take();
	rk.OnGameLeaveReset();
	EXPECT_FALSE(CInstanceBase::FindDUELKey(2, 3));
	EXPECT_EQ(kWorld.m_kStream.Take(), std::vector<std::string>{"ResetOnGameLeave"});
}

TEST(PlayerTarget, PartyTableRefusesUnknownMembersAndBadAffectSlots)
{
	CPythonPlayer kPlayer;
	kPlayer.AppendPartyMember(10, "Lider");
	kPlayer.UpdatePartyMemberInfo(10, CPythonPlayer::PARTY_STATE_LEADER, 80);
	kPlayer.UpdatePartyMemberAffect(10, 6, 123);
	kPlayer.UpdatePartyMemberAffect(10, 7, 55);
	kPlayer.UpdatePartyMemberAffect(11, 0, 55);
	kPlayer.UpdatePartyMemberInfo(11, 1, 1);
	kPlayer.LinkPartyMember(11, 5);
	kPlayer.UnlinkPartyMember(11);
	const CPythonPlayer::SPartyMemberInfo* c_pk = nullptr;
	ASSERT_TRUE(kPlayer.GetPartyMemberPtr(10, &c_pk));
	EXPECT_EQ(c_pk->byHPPercentage, 80);
	EXPECT_EQ(c_pk->sAffects[6], 123);
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(c_pk->sAffects[i], 0);
	EXPECT_TRUE(kPlayer.IsPartyLeaderByPID(10));
	EXPECT_TRUE(kPlayer.IsPartyMemberByVID(0)) << "VID 0 matches a member out of view";
	kPlayer.LinkPartyMember(10, 44);
	uint32_t dwPID = 0;
	EXPECT_TRUE(kPlayer.PartyMemberVIDToPID(44, &dwPID));
	EXPECT_EQ(dwPID, 10u);
	EXPECT_TRUE(kPlayer.IsPartyMemberByName("Lider"));
	kPlayer.UnlinkPartyMember(10);
	EXPECT_FALSE(kPlayer.IsPartyMemberByVID(44));
	kPlayer.RemovePartyMember(10);
	EXPECT_FALSE(kPlayer.GetPartyMemberPtr(10, &c_pk));
}

// A game master has no empire to fight for: on either side the two count as one empire, so the
// foreigner is not attacked for his empire and his name does not take the foreign colour.
TEST(PlayerTarget, AGameMasterOfAnotherEmpireIsOfTheSameEmpire)
{
	struct SCase
	{
		const char* c_szName;
		bool        bMainMaster, bOtherMaster;
		bool        bAttackable;
	};
	const SCase c_akCases[] = {
		{"two players", false, false, true},
		{"the foreigner is a game master", false, true, false},
		{"the main character is a game master", true, false, false},
	};
	for (const SCase& c : c_akCases)
	{
		CPlayerWorld kWorld;
		K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
		CInstanceBase* pkMain = kWorld.SpawnMain();
		auto kForeign = chartest::CCharacterWorld::Record(2, 200, 0);
		kForeign.m_dwEmpireID = 2;
		CInstanceBase* pkForeign = kWorld.m_kCharacters.Spawn(kForeign);
		ASSERT_TRUE(pkMain && pkForeign) << c.c_szName;
		kWorld.m_kCharacters.Map().m_strMapName = "ruvak2_map_a1";
		CAffectFlagContainer kMaster;
		kMaster.Set(CInstanceBase::AFFECT_GAME_MASTER, true);
		if (c.bMainMaster)
			pkMain->SetAffectFlagContainer(kMaster);
		if (c.bOtherMaster)
			pkForeign->SetAffectFlagContainer(kMaster);
		EXPECT_EQ(pkMain->IsSameEmpire(*pkForeign), !c.bAttackable) << c.c_szName;
		EXPECT_EQ(pkForeign->IsSameEmpire(*pkMain), !c.bAttackable) << c.c_szName << ": both ways";
		EXPECT_EQ(kWorld.m_kPlayer.IsAttackableInstance(*pkMain, *pkForeign), c.bAttackable) << c.c_szName;
		EXPECT_EQ(pkForeign->GetNameColorIndex() == 50, c.bAttackable) << c.c_szName << ": the foreign colour";
	}
}

// A character of race 30000 is of every empire: the main character of empire 1 counts it as its
// own, where a character of empire 2 of another race is foreign.
TEST(PlayerTarget, ACharacterOfRace30000IsOfTheMainCharactersEmpire)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	kWorld.m_kCharacters.Actors().Races().RegisterRaceName(30000, "wolf");
	CInstanceBase* pkMain = kWorld.SpawnMain();
	ASSERT_TRUE(pkMain);
	const struct
	{
		const char* c_szName;
		uint32_t    dwRace;
		bool        bSame;
	} c_akCases[] = {
		{"race 30000 of empire 2", 30000, true},
		{"race 1 of empire 2", 1, false},
	};
	uint32_t dwVID = 2;
	for (const auto& c : c_akCases)
	{
		auto kOther = chartest::CCharacterWorld::Record(dwVID++, 200, 0, CActorInstance::TYPE_NPC, c.dwRace);
		kOther.m_dwEmpireID = 2;
		CInstanceBase* pkOther = kWorld.m_kCharacters.Spawn(kOther);
		ASSERT_TRUE(pkOther) << c.c_szName;
		ASSERT_NE(pkMain->GetEmpireID(), 2u);
		EXPECT_EQ(pkMain->IsSameEmpire(*pkOther), c.bSame) << c.c_szName;
	}
}

// The main character's new PK mode reaches the game window; another character's, or the same
// mode again, does not.
TEST(PlayerTarget, TheMainCharactersPKModeChangeIsAnnounced)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CInstanceBase* pkMain  = kWorld.SpawnMain();
	CInstanceBase* pkOther = kWorld.SpawnPlayer(2, 100, 0);
	ASSERT_TRUE(pkMain && pkOther);
	kWorld.m_kNotes.Take();
	pkOther->SetPKMode(2);
	EXPECT_EQ(kWorld.m_kNotes.Take(), std::vector<std::string>{});
	pkMain->SetPKMode(2);
	EXPECT_EQ(kWorld.m_kNotes.Take(), std::vector<std::string>{"window OnChangePKMode()"});
	pkMain->SetPKMode(2);
	EXPECT_EQ(kWorld.m_kNotes.Take(), std::vector<std::string>{}) << "no change";
}

// The player menu board of a character gets its maximum and its current HP as the target packet
// left them.
TEST(PlayerTarget, ThePlayerMenuBoardShowsTheCurrentHP)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	ASSERT_TRUE(kWorld.SpawnMain());
	CInstanceBase* pkOther = kWorld.SpawnPlayer(5, 300, 0);
	ASSERT_TRUE(pkOther);
	pkOther->SetHP(250);
	pkOther->SetMaxHP(1000);
	kWorld.m_kNotes.Take();
	rk.SetPCTargetBoard(5);
	const std::vector<std::string> c_vecNotes = kWorld.m_kNotes.Take();
	ASSERT_EQ(c_vecNotes.size(), 1u);
	EXPECT_NE(c_vecNotes[0].find("window SetPCTargetBoard(5, "), std::string::npos) << c_vecNotes[0];
	EXPECT_NE(c_vecNotes[0].find(", 1000, 250)"), std::string::npos) << c_vecNotes[0];
}
