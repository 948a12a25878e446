// The game stream's character handlers over the character tests' world (race 1 a player over the
// sample wolf, race 101 the wolf): characters come, move, are put right, change, are stunned, die,
// duel and fight, and show on the target board; the GAME window's calls form a transcript. And
// the network actor list's own rules: removal with the remembered main character, a record that
// comes into view half-way along its move, the cap on the records.
#include "tests/stream/GameStreamTestSupport.h"

#include "actor/PhysicsWorld.h"
#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/RaceMotionTable.h"
#include "app/CharacterSeams.h"
#include "stream/DiscordPresence.h"
#include "stream/PythonNetworkStream.h"
#include "base/Timer.h"
#include "graphics/GraphicTextInstance.h"
#include "tests/stream/GamePhaseFuzzInput.h"
#include "game/PythonPlayer.h"
#include "game/PythonSkill.h"
#include "net/PairKey.h"
#include "net/SecureChannel.h"
#include "platform/Time.h"
#include "social/PythonGuild.h"
#include "tests/game/CharacterHarness.h"
#include "tools/k4proto/SkillFiles.h"
#include "tools/testserver/CharacterPackets.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/GameWorldPackets.h"
#include "tools/testserver/Scenario.h"
#include "tests/net/TrustedServer.h"
#include "world/MapOutdoor.h"
#include "world/PythonBackground.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
	const char c_szRecorders[] = R"(
game_window = Recorder('game')
)";

	enum { MAIN_VID = 1, WOLF = 101, PLAYER_RACE = 1 };

	SFakeCharacterAdd Monster(uint32_t dwVID, int32_t lX, int32_t lY = 0)
	{
		SFakeCharacterAdd k;
		k.dwVID = dwVID;
		k.wRace = WOLF;
		k.lX    = lX;
		k.lY    = lY;
		return k;
	}

	class CGameCharactersTest : public ::testing::Test
	{
	protected:
		// The interpreter's environment brings its own pack manager: it starts before the world's.
		static void SetUpTestSuite() { k4test::Launcher(); }
		void SetUp() override
		{
			m_pkClock = std::make_unique<k4test::CSteppedClock>(20000, 100);
			if (!m_kWorld.HasSample())
				GTEST_SKIP() << "no sample data in this build";
			ASSERT_TRUE(k4test::RunRecorders(c_szRecorders));
			m_kStream.SetRecvBufferSize(65536);
			m_kStream.SetSendBufferSize(65536);
			m_kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, PyDict_GetItemString(k4test::Launcher().GetMainDict(), "game_window"));
			k4test::EnterGameAs(m_kStream, MAIN_VID, PLAYER_RACE, "hero");
			ASSERT_NE(Character(MAIN_VID), nullptr);
			Feed(fake::Ping());	// the first refresh pass: the clock stands, the next one waits
			Calls();
		}
		void TearDown() override
		{
			m_kStream.ResetScriptObjects();
			Actors().Destroy();
			m_kWorld.Manager().Destroy();
			CInstanceBase::ClearPVPKeys();
			CNetworkActorManager::ForgetRememberedMain();
			m_pkClock.reset();
		}

		void Feed(const std::vector<uint8_t>& c_rk) { m_kStream.ProcessPacketBytes(c_rk.data(), c_rk.size()); }
		std::string Calls() { return k4test::TakeCalls(); }
		CInstanceBase*        Character(uint32_t dwVID) { return m_kWorld.Manager().GetInstancePtr(dwVID); }
		CNetworkActorManager& Actors() { return m_kStream.GetNetworkActorManager(); }

		std::unique_ptr<k4test::CSteppedClock> m_pkClock;	// 100 ms a step; stands otherwise
		chartest::CCharacterWorld m_kWorld;
		CPythonPlayer             m_kPlayer;
		CPythonGuild              m_kGuild;
		CPythonNetworkStream      m_kStream;
	};
}

TEST_F(CGameCharactersTest, AMonsterComesAtOnceAPlayerWaitsForItsDetails)
{
	Feed(fake::CharacterAdd(Monster(10, 300, 400)));
	ASSERT_NE(Character(10), nullptr);
	SVector3 kPosition;
	Character(10)->GetPixelPosition(&kPosition);
	EXPECT_EQ(kPosition.x, 300.0f);
	EXPECT_EQ(kPosition.y, 400.0f);
	ASSERT_NE(Actors().FindActor(10), nullptr);
	EXPECT_EQ(Actors().FindActor(10)->m_stName, "") << "no monster table: an empty name";

	SFakeCharacterAdd kPlayer = Monster(11, 100);
	kPlayer.byType = CActorInstance::TYPE_PC;
	kPlayer.wRace  = PLAYER_RACE;
	kPlayer.kAffects = {7, 159};
	Feed(fake::CharacterAdd(kPlayer));
	EXPECT_EQ(Character(11), nullptr) << "a player waits for header 136";
	EXPECT_EQ(Actors().FindActor(11), nullptr);
	const SNetworkActorRecord& c_rkPending = m_kStream.GetPendingCharacterRecord();
	EXPECT_EQ(c_rkPending.m_dwVID, 11u);
	EXPECT_EQ(c_rkPending.m_lCurX, 100);
	EXPECT_TRUE(c_rkPending.m_kAffectFlags.IsSet(7));
	EXPECT_TRUE(c_rkPending.m_kAffectFlags.IsSet(159));
	EXPECT_FALSE(c_rkPending.m_kAffectFlags.IsSet(8));
	kPlayer.dwVID  = 12;
	kPlayer.byType = CActorInstance::TYPE_NPC;
	Feed(fake::CharacterAdd(kPlayer));
	EXPECT_EQ(m_kStream.GetPendingCharacterRecord().m_dwVID, 12u) << "an NPC replaces the pending record";
}

TEST_F(CGameCharactersTest, DeleteMoveAndSyncFollowTheServer)
{
	Feed(fake::CharacterAdd(Monster(10, 300)));
	Feed(fake::CharacterMove(1, 0, 18, 10, 1300, 0, 5000, 1000));
	const SNetworkActorRecord* c_pkRecord = Actors().FindActor(10);
	ASSERT_NE(c_pkRecord, nullptr);
	EXPECT_EQ(c_pkRecord->m_lSrcX, 300);
	EXPECT_EQ(c_pkRecord->m_lDstX, 1300);
	EXPECT_EQ(c_pkRecord->m_dwDuration, 1000u);
	EXPECT_EQ(c_pkRecord->m_dwServerSrcTime, 5000u);
	EXPECT_EQ(c_pkRecord->m_fRot, 90.0f) << "18 steps of 5 degrees";
	EXPECT_EQ(Character(10)->GetCommandExecutionTime(0) != 0 || Character(10)->IsGoing() || Character(10)->GetPendingCommand() != 0 ||
	              Character(10)->GetNetworkDelay() != 0,
	          true)
	    << "the character was handed the move";

	// Two entries (total 27): one puts 10 right, one pushes a VID that is not the main one.
	Feed(fake::SyncPosition({{10, 500, 600}, {(1u << 28) | 10u, 50, 50}}));
	c_pkRecord = Actors().FindActor(10);
	EXPECT_EQ(c_pkRecord->m_lCurX, 500);
	EXPECT_EQ(c_pkRecord->m_lDstY, 600);
	SVector3 kPosition;
	Character(10)->GetPixelPosition(&kPosition);
	EXPECT_EQ(kPosition.x, 300.0f) << "no map to walk: the sync pushes nobody (ASyncPushesTheCharacterAlongTheMap)";

	Feed(fake::CharacterDelete(10));
	Feed(fake::CharacterDelete(77));
	EXPECT_EQ(Character(10), nullptr) << "fading";
	EXPECT_EQ(Actors().FindActor(10), nullptr);
	EXPECT_EQ(Calls(), "game.BINARY_PrivateShop_Disappear(10,)|game.BINARY_PrivateShop_Disappear(77,)");
	Feed(fake::CharacterMove(1, 0, 0, 77, 0, 0, 0, 10));
	EXPECT_EQ(Actors().FindActor(77), nullptr) << "a move of an unknown VID changes nothing";
}

namespace
{
	// The map's walls as a push walks them: cells of 100 units (pixel x, pixel y).
	class CSyncWalls : public IPhysicsWorld
	{
	public:
		bool TestBlockAt(const SVector3& c_rk) override
		{
			return m_kBlocked.count({int(std::floor(c_rk.x / 100.0f)), int(std::floor(-c_rk.y / 100.0f))}) != 0;
		}
		std::set<std::pair<int, int>> m_kBlocked;
	};
}

// The server's position sync of another character pushes its actor over a second: a wall ends
// the way before it, and a push of more than 150 units knocks it down and stands it up again
// unless the entry's bit 31 holds the reaction back. The record ends at the point at once.
TEST_F(CGameCharactersTest, ASyncPushesTheCharacterAlongTheMap)
{
	struct SCase
	{
		const char* szName;
		uint32_t    dwFlags;	// the entry's bits 29-31
		int32_t     lToX;
		bool        bWall;		// the cell from x 400 to 499 blocks
		float       fEndX;
		bool        bKnockDown;
	};
	const SCase c_akCases[] = {
		{"a long push", 0, 500, false, 500.0f, true},
		{"the reaction held back", 1u << 31, 500, false, 500.0f, false},
		{"a short push", 0, 420, false, 420.0f, false},
		{"a wall on the way", 0, 500, true, 398.0f, true},
	};
	// The sample wolf has no knock-down: its damage motion stands in for the fall and the rise.
	CRaceData* pkRace = nullptr;
	ASSERT_TRUE(m_kWorld.Actors().Races().GetRaceDataPointer(WOLF, &pkRace));
	for (uint16_t wMotion : {uint16_t(MOTION_DAMAGE_FLYING), uint16_t(MOTION_STAND_UP)})
		ASSERT_NE(pkRace->RegisterMotionData(MOTION_MODE_GENERAL, wMotion, "d:/vesk work/monster/wolf/damage.msd"), nullptr);
	CSyncWalls kWalls;
	uint32_t   dwVID = 10;
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.szName);
		kWalls.m_kBlocked.clear();
		if (c.bWall)
			kWalls.m_kBlocked.insert({4, 0});
		++dwVID;
		Feed(fake::CharacterAdd(Monster(dwVID, 300)));
		CInstanceBase* pkWolf = Character(dwVID);
		ASSERT_NE(pkWolf, nullptr);
		Feed(fake::SyncPosition({{dwVID | c.dwFlags, c.lToX, 0}}));
		EXPECT_EQ(Actors().FindActor(dwVID)->m_lCurX, c.lToX);
		SVector3 kPosition;
		pkWolf->GetPixelPosition(&kPosition);
		EXPECT_EQ(kPosition.x, 300.0f) << "not put there at once";

		chartest::CHarness kHarness(m_kWorld);
		kHarness.Add("wolf", *pkWolf);
		const std::vector<std::string> c_vecLines = kHarness.Run(90);	// 1.5 s
		pkWolf->GetPixelPosition(&kPosition);
		EXPECT_NEAR(kPosition.x, c.fEndX, 4.0f) << "the push eases out to within a few units";
		if (c.bWall)
		{
			EXPECT_LT(kPosition.x, 400.0f) << "stopped before the wall";
		}
		EXPECT_EQ(chartest::With(c_vecLines, " m6 ").empty(), !c.bKnockDown) << chartest::Join(c_vecLines, "\n");
		Feed(fake::CharacterDelete(dwVID));
	}
}

// Header 62 names a character's last attacker: for 3 s of its clock that attacker's hits knock
// it back. The main character strikes a wolf the server reported for it, for another, or not.
TEST_F(CGameCharactersTest, TheServersLastAttackerReportLetsTheHitsKnockBack)
{
	struct SCase
	{
		const char* szName;
		uint32_t    dwReported;	// 0: no report
		int         iFrames;		// of the character frame after the report
		bool        bPushed;
	};
	const SCase c_akCases[] = {
		{"not reported", 0, 0, false},
		{"reported for the main character", MAIN_VID, 0, true},
		{"reported for another", 77, 0, false},
		{"reported 3.5 s ago", MAIN_VID, 212, false},
	};
	NRaceData::SAttackData kAttack;
	kAttack.iHittingType   = 1;
	kAttack.fExternalForce = 3.0f;
	kAttack.fStiffenTime   = 0.1f;
	kAttack.fInvisibleTime = 0.0f;
	CActorInstance& rkMain = Character(MAIN_VID)->GetActorInstanceRef();
	uint32_t dwVID = 10;
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.szName);
		++dwVID;
		Feed(fake::CharacterAdd(Monster(dwVID, 0, 100)));
		ASSERT_NE(Character(dwVID), nullptr);
		CActorInstance& rkWolf = Character(dwVID)->GetActorInstanceRef();
		if (c.dwReported)
			Feed(fake::ActorValue(c.dwReported, dwVID));
		for (int i = 0; i < c.iFrames; ++i)	// the wolf's own clock runs on
		{
			m_kWorld.Actors().Timer().Advance();
			rkWolf.Update();
		}
		// The main character never began an attack: the push leads away from the origin.
		rkMain.ProcessSucceedingAttacking(kAttack, rkWolf, SVector3(), 0, 0);
		EXPECT_EQ(rkWolf.IsPushed(), c.bPushed);
		Feed(fake::CharacterDelete(dwVID));
	}
}

// Header 5's bit 28 pushes the main character by an offset in pixels over 0.35 s; a second push
// while the first runs goes on from where the first ends.
TEST_F(CGameCharactersTest, TwoServerPushesOfTheMainCharacterAddUp)
{
	CInstanceBase* pkMain = Character(MAIN_VID);
	pkMain->SetPixelPosition(SVector3(1000.0f, 500.0f, 0.0f));
	chartest::CHarness kHarness(m_kWorld);
	kHarness.Add("main", *pkMain);
	Feed(fake::SyncPosition({{(1u << 28) | MAIN_VID, 20, 10}}));
	kHarness.Run(6);	// 0.1 s: the first push runs
	ASSERT_TRUE(pkMain->GetActorInstanceRef().IsPushed());
	Feed(fake::SyncPosition({{(1u << 28) | MAIN_VID, 20, 10}}));
	kHarness.Run(40);
	SVector3 kPosition;
	pkMain->GetPixelPosition(&kPosition);
	EXPECT_NEAR(kPosition.x, 1040.0f, 3.0f);
	EXPECT_NEAR(kPosition.y, 520.0f, 3.0f) << "not mirrored to -500";
}

TEST_F(CGameCharactersTest, UpdatesAndValuesReachTheRecordAndTheCharacter)
{
	Feed(fake::CharacterAdd(Monster(10, 300)));
	Feed(fake::CharacterAdd(Monster(20, 90000)));	// waits out of view
	SFakeCharacterUpdate kUpdate;
	kUpdate.dwVID        = 10;
	kUpdate.lAlignment   = -300;
	kUpdate.dwMaxHP      = 777;
	kUpdate.dwGuildID    = 5;
	kUpdate.byStateA     = 3;
	kUpdate.byStateB     = 0;
	kUpdate.byNameTailMarker = 1;
	kUpdate.byPKMode     = 2;
	kUpdate.byExtraBits  = 0x18 | 0x04;	// bits 3 and 4; bit 2 is not read
	kUpdate.kAffects     = {4};
	Feed(fake::CharacterUpdate(kUpdate));
	EXPECT_EQ(Calls(), "game.SetApplicationText2");
	EXPECT_EQ(Character(10)->GetAlignment(), -300);
	EXPECT_EQ(Character(10)->GetMaxHP(), 777u);
	EXPECT_EQ(Character(10)->GetPKMode(), 2);
	// The state values, the name-tag marker and the extra state bits reach the character.
	EXPECT_EQ(Character(10)->GetCvi(), 3);
	EXPECT_EQ(Character(10)->GetHvi(), 0);
	EXPECT_TRUE(Character(10)->IsVerified());
	EXPECT_TRUE(Character(10)->IsKiller());
	EXPECT_TRUE(Character(10)->IsPartyMember());
	kUpdate.dwVID = 20;
	Feed(fake::CharacterUpdate(kUpdate));
	EXPECT_EQ(Character(20), nullptr) << "out of view: the record alone takes the update";

	Feed(fake::ActorValue(4242, 10));
	EXPECT_EQ(Character(10)->GetActorInstanceRef().GetNetworkValue(), 4242u);

	// The main character's update gives its guild to the slots of its name.
	m_kGuild.RegisterGuildName(9, "Kurt");
	kUpdate.dwVID     = MAIN_VID;
	kUpdate.dwGuildID = 9;
	Calls();
	Feed(fake::CharacterUpdate(kUpdate));
	EXPECT_EQ(Calls(), "game.SetApplicationText2|game.RefreshAlignment");
	// The scripts read the main character's two state values.
	ASSERT_TRUE(k4test::Run("import player\nstates = (player.GetCvi(), player.GetHvi())"));
	EXPECT_EQ(k4test::Global("states"), "(1, 0)");
	kUpdate.byStateA = 0;
	kUpdate.byStateB = 9;
	kUpdate.byNameTailMarker = 0;
	kUpdate.byExtraBits = 0;
	Feed(fake::CharacterUpdate(kUpdate));
	Calls();
	ASSERT_TRUE(k4test::Run("states = (player.GetCvi(), player.GetHvi())"));
	EXPECT_EQ(k4test::Global("states"), "(0, 1)");
	EXPECT_FALSE(Character(MAIN_VID)->IsVerified());
	EXPECT_FALSE(Character(MAIN_VID)->IsKiller());
	EXPECT_FALSE(Character(MAIN_VID)->IsPartyMember());
	EXPECT_TRUE(m_kStream.IsRefreshRaised(CPythonNetworkStream::REFRESH_EQUIPMENT));
	EXPECT_TRUE(m_kStream.IsRefreshRaised(CPythonNetworkStream::REFRESH_INVENTORY));

	// The guild's name where the player sees it: the name tag, the presence, the mini-map.
	const CPythonTextTail::STextTail* c_pkTail = m_kWorld.TextTails().FindCharacterTextTail(MAIN_VID);
	ASSERT_NE(c_pkTail, nullptr);
	ASSERT_NE(c_pkTail->pGuildNameTextInstance, nullptr);
	EXPECT_EQ(c_pkTail->pGuildNameTextInstance->GetValueRef(), "Kurt");
	const std::string c_strState = CDiscordPresence::Instance().BuildActivity(true).strState;
	EXPECT_EQ(c_strState, "Seviye: " + std::to_string(m_kPlayer.GetStatus(1)) + " Lonca: Kurt");
	CCharacterMiniMapSource kMiniMap;
	std::string strGuild;
	EXPECT_TRUE(kMiniMap.GetGuildName(9, &strGuild));
	EXPECT_EQ(strGuild, "Kurt");
	EXPECT_FALSE(kMiniMap.GetGuildName(5, &strGuild)) << "a guild nobody named";
}

// A player announced far away (killer bit, state values 5 and 6, the badge) is changed while out
// of view; when it walks into view the character made from its record is the one the server
// described last, as if it had been in view all along.
TEST_F(CGameCharactersTest, WhatChangesOutOfViewReachesTheCharacterMadeLater)
{
	enum { AWAY = 90000, VID = 30 };
	struct SCase
	{
		const char*                       szName;
		std::vector<std::vector<uint8_t>> kWhileAway;
		int                               iStateA, iStateB;
		bool                              bVerified, bKiller, bPartyMember;
		int32_t                           lAlignment;
		uint32_t                          dwMaxHP, dwGuildID, dwNetworkValue;
	};
	SFakeCharacterUpdate kUpdate;
	kUpdate.dwVID        = VID;
	kUpdate.lAlignment   = -300;
	kUpdate.dwMaxHP      = 777;
	kUpdate.dwGuildID    = 5;
	kUpdate.byStateA     = 3;
	kUpdate.byStateB     = 0;
	kUpdate.byExtraBits  = 0x10;	// a party member, no longer a killer
	const SCase c_akCases[] = {
		{"nothing", {}, 5, 6, true, true, false, 40, 900, 7, 0},
		{"header 19", {fake::CharacterUpdate(kUpdate)}, 3, 0, false, false, true, -300, 777, 5, 0},
		{"header 117", {fake::CharacterUpdate2(VID, 0, 8)}, 0, 0, false, false, false, 0, 0, 8, 0},
		{"header 62", {fake::ActorValue(4242, VID)}, 5, 6, true, true, false, 40, 900, 7, 4242},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SCOPED_TRACE(c_rk.szName);
		SFakeCharacterAdd kAdd = Monster(VID, AWAY);
		kAdd.byType  = CActorInstance::TYPE_PC;
		kAdd.wRace   = PLAYER_RACE;
		kAdd.byState = 0x08;	// a killer
		SFakeCharacterDetails kDetails;
		kDetails.dwVID            = VID;
		kDetails.strName          = "uzak";
		kDetails.dwLevel          = 10;
		kDetails.dwGuildID        = 7;
		kDetails.iAlignment       = 40;
		kDetails.dwMaxHP          = 900;
		kDetails.byStateA         = 5;
		kDetails.byStateB         = 6;
		kDetails.byNameTailMarker = 1;
		Feed(fake::CharacterAdd(kAdd));
		Feed(fake::CharacterDetails(kDetails));
		ASSERT_EQ(Character(VID), nullptr) << "out of view";
		for (const std::vector<uint8_t>& c_rkPacket : c_rk.kWhileAway)
			Feed(c_rkPacket);
		ASSERT_EQ(Character(VID), nullptr);
		Feed(fake::CharacterMove(1, 0, 0, VID, 400, 0, 9000, 10));
		const CInstanceBase* c_pkCharacter = Character(VID);
		ASSERT_NE(c_pkCharacter, nullptr) << "the move into view makes the character";
		EXPECT_EQ(c_pkCharacter->GetCvi(), c_rk.iStateA);
		EXPECT_EQ(c_pkCharacter->GetHvi(), c_rk.iStateB);
		EXPECT_EQ(c_pkCharacter->IsVerified(), c_rk.bVerified);
		EXPECT_EQ(c_pkCharacter->IsKiller(), c_rk.bKiller);
		EXPECT_EQ(c_pkCharacter->IsPartyMember(), c_rk.bPartyMember);
		EXPECT_EQ(c_pkCharacter->GetAlignment(), c_rk.lAlignment);
		EXPECT_EQ(c_pkCharacter->GetMaxHP(), c_rk.dwMaxHP);
		EXPECT_EQ(c_pkCharacter->GetGuildID(), c_rk.dwGuildID);
		EXPECT_EQ(c_pkCharacter->GetActorInstanceRef().GetNetworkValue(), c_rk.dwNetworkValue);
		Feed(fake::CharacterDelete(VID));
		m_kWorld.Manager().__DeleteDeadInstances();
		Calls();
	}
}

// The walk mode (111), a stun (13) and a death (14) of a monster out of view: the character made
// when it walks into view walks, stands stunned or lies dead as the server said.
TEST_F(CGameCharactersTest, WalkStunAndDeathOutOfViewReachTheCharacterMadeLater)
{
	enum { AWAY = 90000, VID = 31 };
	struct SCase
	{
		const char*                       szName;
		std::vector<std::vector<uint8_t>> kWhileAway;
		bool                              isWalk, isStun, isDead;
	};
	const SCase c_akCases[] = {
		{"nothing", {}, false, false, false},
		{"walking", {fake::WalkMode(VID, true)}, true, false, false},
		{"walking, then running", {fake::WalkMode(VID, true), fake::WalkMode(VID, false)}, false, false, false},
		{"stunned", {fake::Stun(VID)}, false, true, false},
		{"dead", {fake::Dead(VID)}, false, false, true},
		{"stunned, then dead", {fake::Stun(VID), fake::Dead(VID)}, false, false, true},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SCOPED_TRACE(c_rk.szName);
		Feed(fake::CharacterAdd(Monster(VID, AWAY)));
		ASSERT_EQ(Character(VID), nullptr) << "out of view";
		for (const std::vector<uint8_t>& c_rkPacket : c_rk.kWhileAway)
			Feed(c_rkPacket);
		ASSERT_EQ(Character(VID), nullptr);
		Feed(fake::CharacterMove(1, 0, 0, VID, 400, 0, 9000, 10));
		CInstanceBase* pkCharacter = Character(VID);
		ASSERT_NE(pkCharacter, nullptr) << "the move into view makes the character";
		EXPECT_EQ(pkCharacter->GetGraphicThingInstancePtr()->IsWalkMode(), c_rk.isWalk);
		EXPECT_EQ(pkCharacter->GetActorInstanceRef().IsStun(), c_rk.isStun);
		EXPECT_EQ(pkCharacter->IsDead(), c_rk.isDead);
		Feed(fake::CharacterDelete(VID));
		m_kWorld.Manager().__DeleteDeadInstances();
		Calls();
	}
}

// Header 130's areas: the main character's guild owns the areas of its id; an area of id 0 has
// no owner, and a main character without a guild (id 0) owns none of them.
TEST_F(CGameCharactersTest, OnlyAGuildOwnsAGuildArea)
{
	CPythonBackground kBackground;
	kBackground.Create();
	kBackground.GetMapOutdoorRef().SetReady();
	const std::vector<uint8_t> c_kAreas = fake::GuildAreas({{1, 100, 200, 300, 400, 0}, {2, 1000, 2000, 50, 60, 9}});
	Feed(c_kAreas);
	EXPECT_TRUE(kBackground.GetMapOutdoorRef().GetGuildAreas().empty()) << "no guild: no area of its own";

	SFakeCharacterUpdate kUpdate;
	kUpdate.dwVID     = MAIN_VID;
	kUpdate.dwGuildID = 9;
	Feed(fake::CharacterUpdate(kUpdate));
	Feed(c_kAreas);
	const std::vector<CMapOutdoor::SGuildArea>& c_rkAreas = kBackground.GetMapOutdoorRef().GetGuildAreas();
	ASSERT_EQ(c_rkAreas.size(), 1u);
	EXPECT_EQ(c_rkAreas[0].lLeft, 1000);
	EXPECT_EQ(c_rkAreas[0].lBottom, 2060);
	Calls();
}

TEST_F(CGameCharactersTest, StunAndDeathByCharacterAndDuelState)
{
	Feed(fake::CharacterAdd(Monster(10, 300)));
	Feed(fake::Stun(10));
	EXPECT_TRUE(Character(10)->GetActorInstanceRef().IsStun());
	EXPECT_FALSE(Character(10)->IsDead());
	Feed(fake::Stun(99));	// unknown: nothing
	Feed(fake::Dead(10));
	EXPECT_TRUE(Character(10)->IsDead());
	EXPECT_EQ(Calls(), "") << "another character's death calls nothing";

	struct SCase
	{
		uint32_t    dwDuel;
		const char* c_szCalls;
	};
	const SCase c_akCases[] = {{0, "game.OnGameOver"}, {1, ""}, {2, ""}};
	for (const SCase& c : c_akCases)
	{
		Character(MAIN_VID)->Revive();
		Character(MAIN_VID)->SetDuelMode(c.dwDuel);
		Feed(fake::Dead(MAIN_VID));
		EXPECT_EQ(Calls(), c.c_szCalls) << c.dwDuel;
		EXPECT_TRUE(Character(MAIN_VID)->IsDead()) << c.dwDuel;
		EXPECT_EQ(m_kPlayer.GetAutoAttackTargetVID(), 0u) << c.dwDuel;
	}
	// The main character stunned dies.
	Character(MAIN_VID)->Revive();
	Feed(fake::Stun(MAIN_VID));
	EXPECT_TRUE(Character(MAIN_VID)->IsDead());
}

// The server's stun ends with the revival: the revived character can act and move again.
TEST_F(CGameCharactersTest, ARevivedCharacterIsNoLongerStunned)
{
	Feed(fake::CharacterAdd(Monster(10, 300)));
	Feed(fake::Stun(10));
	CActorInstance& rkActor = Character(10)->GetActorInstanceRef();
	ASSERT_TRUE(rkActor.IsStun());
	EXPECT_TRUE(rkActor.IsUnableToMove());
	Character(10)->Revive();
	EXPECT_FALSE(rkActor.IsStun());
	EXPECT_TRUE(rkActor.IsUsingSkillOrKnockDown()) << "it can act";
	EXPECT_FALSE(rkActor.IsUnableToMove());
}

// The main character's death packet: the character dies first, then the player's reset finds
// it dead and switches its toggle skills off at once; another character's death leaves them on.
TEST_F(CGameCharactersTest, TheMainCharactersDeathSwitchesItsTogglesOff)
{
	Feed(fake::CharacterAdd(Monster(10, 300)));
	m_kPlayer.ActivavteSkill(3);
	m_kPlayer.ActivavteSkill(40);
	Feed(fake::Dead(10));
	EXPECT_TRUE(m_kPlayer.IsSkillActive(3)) << "a monster's death";
	Feed(fake::Dead(MAIN_VID));
	ASSERT_TRUE(Character(MAIN_VID)->IsDead());
	EXPECT_FALSE(m_kPlayer.IsSkillActive(3)) << "the first death switches them off";
	EXPECT_FALSE(m_kPlayer.IsSkillActive(40));
}

// A war-only guild skill asks the guild: the war the server announced allows it with no enemy
// in view, and its end refuses it again.
TEST_F(CGameCharactersTest, AWarOnlyGuildSkillFollowsTheGuildsWar)
{
	CPythonSkill     kSkills;
	SSkillDescRecord kDesc;
	kDesc.dwIndex       = 152;
	kDesc.strJob        = "GUILD";
	kDesc.strName       = "Savas";
	kDesc.strIcon       = "war";
	kDesc.strAttributes = "ONLY_FOR_GUILD_WAR";
	kDesc.strMotion     = "1";
	SSkillTableRecord kTable;
	kTable.dwIndex          = 152;
	kTable.strNeedSPFormula = "0";
	kTable.strCoolTime      = "0";
	kTable.strRange         = "0";
	const std::string c_strDesc = WriteSkillDesc({kDesc}), c_strTable = WriteSkillTable({kTable});
	ASSERT_TRUE(kSkills.RegisterSkillDescFromMemory("SkillDesc.txt", c_strDesc.data(), uint32_t(c_strDesc.size())));
	ASSERT_TRUE(kSkills.RegisterSkillTableFromMemory("SkillTable.txt", c_strTable.data(), uint32_t(c_strTable.size())));
	m_kPlayer.SetSkill(152, 152);
	m_kPlayer.SetSkillLevel(152, 0, 1);
	std::vector<std::string> vecNotes;
	CPythonPlayer::SetNotifyRecorder([&vecNotes](const char*, const char* c_szMethod, const std::string& c_rstrArgs)
	                                 { vecNotes.push_back(std::string(c_szMethod) + c_rstrArgs); });
	auto War = [](uint32_t dwOwn, uint32_t dwEnemy, uint8_t byState) {
		std::vector<uint8_t> vec = {75, 0, 0, 16};
		auto U32 = [&vec](uint32_t dw) { for (int i = 0; i < 4; ++i) vec.push_back(uint8_t(dw >> (8 * i))); };
		U32(dwOwn);
		U32(dwEnemy);
		vec.push_back(2);
		for (int i = 0; i < 6; ++i)
			U32(0);
		vec.push_back(byState);
		vec[1] = uint8_t(vec.size());
		return vec;
	};
	const size_t c_uSentBefore = size_t(m_kStream.GetSendBufferSize());
	m_kPlayer.UseGuildSkill(152);
	EXPECT_EQ(vecNotes, std::vector<std::string>{"OnCannotUseSkill(1, ONLY_FOR_GUILD_WAR)"}) << "no war";
	vecNotes.clear();

	Feed(War(1, 4, 6));	// the war begins; no one of guild 4 is in view
	Character(MAIN_VID)->GetActorInstanceRef().SetWaitMotion(0.0f);
	m_kPlayer.UseGuildSkill(152);
	EXPECT_EQ(std::count(vecNotes.begin(), vecNotes.end(), "OnCannotUseSkill(1, ONLY_FOR_GUILD_WAR)"), 0) << "at war";
	EXPECT_GT(size_t(m_kStream.GetSendBufferSize()), c_uSentBefore) << "the guild skill request went out";
	vecNotes.clear();

	Feed(War(1, 4, 7));	// and ends
	m_kPlayer.ClearSkillCoolTimes();
	vecNotes.clear();
	m_kPlayer.UseGuildSkill(152);
	EXPECT_EQ(vecNotes, std::vector<std::string>{"OnCannotUseSkill(1, ONLY_FOR_GUILD_WAR)"}) << "the war is over";
	CPythonPlayer::SetNotifyRecorder(nullptr);
}

// The combo command's flag is remembered: the main character coming into view again (after a
// warp, say) has its combo skill switched on again.
TEST_F(CGameCharactersTest, TheRememberedComboFlagIsAppliedToTheMainCharacterAgain)
{
	m_kPlayer.SetSkill(41, 122);
	m_kPlayer.SetSkillLevel(122, 0, 2);
	m_kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, nullptr);	// the stream reads the commands itself
	Feed(fake::ServerCommand("combo 1"));
	EXPECT_TRUE(m_kPlayer.IsSkillActive(41));
	Feed(fake::CharacterDelete(MAIN_VID));
	ASSERT_EQ(Character(MAIN_VID), nullptr);
	m_kPlayer.DeactivavteSkill(41);

	SFakeCharacterAdd kAdd = Monster(MAIN_VID, 100);
	kAdd.byType = CActorInstance::TYPE_PC;
	kAdd.wRace  = PLAYER_RACE;
	SFakeCharacterDetails kDetails;
	kDetails.dwVID   = MAIN_VID;
	kDetails.strName = "hero";
	kDetails.dwLevel = 1;
	Feed(fake::CharacterAdd(kAdd));
	Feed(fake::CharacterDetails(kDetails));
	ASSERT_NE(Character(MAIN_VID), nullptr);
	EXPECT_TRUE(m_kPlayer.IsSkillActive(41)) << "the combo is switched on again";

	Feed(fake::ServerCommand("combo 0"));
	EXPECT_FALSE(m_kPlayer.IsSkillActive(41));
}

TEST_F(CGameCharactersTest, DuelsAndPvpPairsEndWithTheGame)
{
	EXPECT_EQ(HashPairKey(7, 9), HashPairKey(9, 7));
	Feed(fake::DuelStart({}));
	EXPECT_EQ(Character(MAIN_VID)->GetDuelMode(), 1u) << "total size 3: no opponent";
	EXPECT_EQ(Calls(), "game.CloseTargetBoard");
	Feed(fake::DuelStart({20, 21}));
	EXPECT_EQ(Character(MAIN_VID)->GetDuelMode(), 2u);
	EXPECT_TRUE(CInstanceBase::FindDUELKey(MAIN_VID, 20));
	EXPECT_TRUE(CInstanceBase::FindDUELKey(21, MAIN_VID));
	Calls();

	// Header 41 by mode: the pair key and the player's challenge, revenge and cannot-fight sets.
	struct SCase
	{
		uint32_t dwA, dwB;
		uint8_t  byMode;
		bool     bPair;
		std::vector<uint32_t> kChallenge, kRevenge, kCantFight;
	};
	m_kPlayer.SetRevengeInstance(30, true);
	const SCase c_akCases[] = {
		{30, MAIN_VID, 1, false, {30}, {}, {}},			// revenge: 30 moves from revenge to challenge
		{MAIN_VID, 31, 1, false, {30}, {}, {31}},		// the main one asked: 31 cannot fight
		{30, MAIN_VID, 3, false, {}, {30}, {31}},		// challenge: 30 moves back to revenge
		{30, MAIN_VID, 2, true, {}, {}, {31}},			// fight: the pair, 30 out of every set
		{30, MAIN_VID, 9, true, {}, {}, {31}},			// an unknown mode changes nothing
		{30, MAIN_VID, 0, false, {}, {}, {31}},			// none: the pair goes, both out of every set
	};
	// Which of the case's characters a relation set holds.
	const auto Members = [this](bool (CPythonPlayer::*pfnIs)(uint32_t) const) {
		std::vector<uint32_t> kVIDs;
		for (uint32_t dwVID : {30u, 31u})
			if ((m_kPlayer.*pfnIs)(dwVID))
				kVIDs.push_back(dwVID);
		return kVIDs;
	};
	for (size_t i = 0; i < sizeof(c_akCases) / sizeof(c_akCases[0]); ++i)
	{
		const SCase& c = c_akCases[i];
		Feed(fake::PVP(c.dwA, c.dwB, c.byMode));
		EXPECT_EQ(CInstanceBase::FindPVPKey(30, MAIN_VID), c.bPair) << i;
		EXPECT_EQ(Members(&CPythonPlayer::IsChallengeInstance), c.kChallenge) << i;
		EXPECT_EQ(Members(&CPythonPlayer::IsRevengeInstance), c.kRevenge) << i;
		EXPECT_EQ(Members(&CPythonPlayer::IsCantFightInstance), c.kCantFight) << i;
		EXPECT_EQ(Calls(), "game.RefreshTargetBoardByVID(" + std::to_string(c.dwA) + ",)|game.RefreshTargetBoardByVID(" +
		                       std::to_string(c.dwB) + ",)")
		    << i;
	}
	Feed(fake::PVP(40, 41, 2));
	EXPECT_TRUE(CInstanceBase::FindPVPKey(40, 41));
	CInstanceBase::InsertGVGKey(3, 4);

	// Leaving the Game phase empties the three pair sets.
	Feed(fake::Phase(3));
	EXPECT_FALSE(CInstanceBase::FindDUELKey(MAIN_VID, 20));
	EXPECT_FALSE(CInstanceBase::FindPVPKey(40, 41));
	EXPECT_FALSE(CInstanceBase::FindGVGKey(3, 4));
}

TEST_F(CGameCharactersTest, TheTargetBoardByTheKindOfTarget)
{
	Feed(fake::CharacterAdd(Monster(10, 300)));
	SFakeCharacterAdd kNpc = Monster(11, 200);
	kNpc.byType = CActorInstance::TYPE_NPC;
	SNetworkActorRecord kNpcRecord;
	kNpcRecord.m_dwVID  = 11;
	kNpcRecord.m_bType  = CActorInstance::TYPE_NPC;
	kNpcRecord.m_dwRace = WOLF;
	kNpcRecord.m_lCurX = kNpcRecord.m_lSrcX = kNpcRecord.m_lDstX = 200;
	Actors().AppendActor(kNpcRecord);
	ASSERT_NE(Character(11), nullptr);
	Character(10)->SetMaxHP(50);

	Feed(fake::Target(10, 40, 100, 0));
	EXPECT_EQ(Character(10)->GetMaxHP(), 50u) << "maximum HP 0 leaves the HP values";
	EXPECT_EQ(Character(10)->GetHP(), 0);
	EXPECT_EQ(Calls(), "game.SetHPTargetBoard(10, 40, 100, 0)|game.SetDamTargetBoard(10, '', 0, 0, '', 0, 0, '', 0, 0, '', 0, 0, '', 0, 0)");

	Feed(fake::Target(10, 40, 100, 250, {{"Kritik", 7, 8}, {std::string(40, 'x'), 1, 2}}));
	EXPECT_EQ(Character(10)->GetMaxHP(), 250u);
	EXPECT_EQ(Character(10)->GetHP(), 100) << "the target's HP is the character's";
	EXPECT_EQ(Character(11)->GetHP(), 0);
	EXPECT_EQ(Calls(), "game.SetHPTargetBoard(10, 40, 100, 250)|game.SetDamTargetBoard(10, 'Kritik', 7, 8, '" + std::string(24, 'x') +
	                       "', 1, 2, '', 0, 0, '', 0, 0, '', 0, 0)")
	    << "a damage text is cut to 24 characters";
	EXPECT_EQ(m_kStream.GetTargetBoardVID(), 10u);

	Feed(fake::Target(11, 90, 9, 10));
	EXPECT_EQ(Calls(), "game.CloseTargetBoard") << "an NPC has no board";
	EXPECT_EQ(m_kStream.GetTargetBoardVID(), 11u);

	Feed(fake::Target(MAIN_VID, 90, 9, 10));
	EXPECT_EQ(Calls(), "game.SetHPTargetBoardPC(1, 90, 9, 10)");

	Character(10)->Die();
	Feed(fake::Target(10, 0, 30, 250));
	EXPECT_EQ(Calls(), "") << "a dead target: no board call";
	EXPECT_EQ(m_kStream.GetTargetBoardVID(), 1u) << "and the remembered target stays";
	EXPECT_EQ(Character(10)->GetHP(), 30) << "its HP is still kept";
	Feed(fake::Target(10, 0, 0xFFFFFFFBu, 250));
	EXPECT_EQ(Character(10)->GetHP(), 0) << "an HP below 0 is 0";

	Feed(fake::Target(555, 0, 0, 0));
	EXPECT_EQ(Calls(), "game.CloseTargetBoard");
	EXPECT_EQ(m_kStream.GetTargetBoardVID(), 1u);
	Feed(fake::CharacterDelete(MAIN_VID));
	Feed(fake::Target(10, 0, 0, 0));
	EXPECT_EQ(Calls(), "game.BINARY_PrivateShop_Disappear(1,)|game.CloseTargetBoard") << "without the main character";
}

TEST_F(CGameCharactersTest, ThePacketsReadForNothingAndTheirRefusals)
{
	Feed(fake::CharacterAdd(Monster(10, 300)));
	testing::internal::CaptureStderr();
	Feed(fake::Speed(10));
	Feed(fake::CharacterLookup(10));
	Feed(fake::Mount(10));
	Feed(fake::PairLookup(10, 99));
	Feed(fake::PairLookup(98, 10));
	Feed(fake::Ping());
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	EXPECT_EQ(c_strErrors.find("(header: 18"), std::string::npos);
	EXPECT_EQ(c_strErrors.find("(header: 43"), std::string::npos);
	EXPECT_EQ(c_strErrors.find("(header: 61"), std::string::npos);
	const std::string c_strRefusal = "RecvCharacterPairLookupPacket - VID 98 has no character";
	const size_t c_uFirst = c_strErrors.find(c_strRefusal);
	ASSERT_NE(c_uFirst, std::string::npos) << "36 for an unknown first VID is refused";
	EXPECT_EQ(c_strErrors.find(c_strRefusal, c_uFirst + 1), std::string::npos) << "only once";
	EXPECT_EQ(c_strErrors.find("VID 99"), std::string::npos) << "an unknown second VID is no refusal";
	EXPECT_EQ(c_strErrors.find("(header: 36"), std::string::npos) << "the phase handles 36";
	EXPECT_EQ(m_kStream.GetSendBufferSize() > 0, true) << "the ping behind it answered";
}

// 6.107's range and path: a record whose move started 300 ms ago (duration 1000) comes into view
// at 30 % of its path and keeps walking to the destination.
TEST_F(CGameCharactersTest, ARecordComesIntoViewAlongItsMove)
{
	k4test::CSteppedClock& kClock = *m_pkClock;
	Feed(fake::CharacterAdd(Monster(10, -30000)));
	ASSERT_EQ(Character(10), nullptr);
	Feed(fake::CharacterMove(1, 0, 0, 10, 30000, 0, 8000, 1000));
	EXPECT_EQ(Character(10), nullptr) << "the destination is out of view as well";
	kClock.Step(3);
	Actors().Update();
	ASSERT_NE(Character(10), nullptr);
	SVector3 kPosition;
	Character(10)->GetPixelPosition(&kPosition);
	EXPECT_EQ(kPosition.x, -12000.0f) << "30 % of the way from -30000 to 30000";
	EXPECT_EQ(Character(10)->GetCommandExecutionTime(0) != 0 || Character(10)->GetNetworkDelay() != 0 || Character(10)->IsGoing(), true)
	    << "the rest of the move is queued";
	kClock.Step(7);
	Actors().Update();
	EXPECT_EQ(Actors().FindActor(10)->m_lCurX, 30000);
}

// The main character removed and sent again with another race: within 2000 ms and 500 units it
// comes back where it went, turned as it was; later it takes the record's place.
TEST_F(CGameCharactersTest, TheRemovedMainCharacterIsRememberedFor2000Ms)
{
	struct SCase
	{
		int     iSteps;		// of 100 ms
		int32_t lRecordX;
		float   fExpectX;
	};
	const SCase c_akCases[] = {
		{15, 300, 100.0f},	// 1500 ms, 200 units: the old place
		{20, 300, 300.0f},	// 2000 ms: too late
		{15, 700, 700.0f},	// 600 units away: too far
	};
	for (const SCase& c : c_akCases)
	{
		k4test::CSteppedClock& kClock = *m_pkClock;
		SNetworkActorRecord kMain;
		kMain.m_dwVID  = MAIN_VID;
		kMain.m_bType  = CActorInstance::TYPE_PC;
		kMain.m_dwRace = PLAYER_RACE;
		if (!Character(MAIN_VID))
			Actors().AppendActor(kMain);
		ASSERT_NE(Character(MAIN_VID), nullptr);
		Character(MAIN_VID)->SetPixelPosition(SVector3(100.0f, 0.0f, 0.0f));
		Character(MAIN_VID)->SetRotation(45.0f);
		Feed(fake::CharacterDelete(MAIN_VID));
		ASSERT_EQ(Character(MAIN_VID), nullptr);
		EXPECT_EQ(CNetworkActorManager::GetRememberedMain().dwVID, uint32_t(MAIN_VID));
		kClock.Step(c.iSteps);
		kMain.m_dwRace = WOLF;
		kMain.m_lCurX = kMain.m_lSrcX = kMain.m_lDstX = c.lRecordX;
		Actors().AppendActor(kMain);
		ASSERT_NE(Character(MAIN_VID), nullptr);
		SVector3 kPosition;
		Character(MAIN_VID)->GetPixelPosition(&kPosition);
		EXPECT_EQ(kPosition.x, c.fExpectX) << c.iSteps << " " << c.lRecordX;
		EXPECT_EQ(CNetworkActorManager::GetRememberedMain().dwVID, 0u) << "forgotten in any case";
		if (c.fExpectX == 100.0f)
		{
			EXPECT_EQ(Character(MAIN_VID)->GetRotation(), 45.0f);
		}
		Feed(fake::CharacterDelete(MAIN_VID));
		CNetworkActorManager::ForgetRememberedMain();
		Calls();
	}
}

TEST_F(CGameCharactersTest, TheRecordsAreCapped)
{
	SNetworkActorRecord kRecord;
	kRecord.m_bType  = CActorInstance::TYPE_ENEMY;
	kRecord.m_dwRace = WOLF;
	kRecord.m_lCurX  = 900000;	// far away: no character is made
	for (uint32_t i = 0; Actors().GetActorMap().size() < CNetworkActorManager::ACTOR_RECORD_MAX; ++i)
	{
		kRecord.m_dwVID = 1000 + i;
		Actors().AppendActor(kRecord);
	}
	testing::internal::CaptureStderr();
	kRecord.m_dwVID = 999999;
	Actors().AppendActor(kRecord);
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strErrors.find("CNetworkActorManager::AppendActor - 32768 records, the actor VID 999999 is refused"), std::string::npos);
	EXPECT_EQ(Actors().FindActor(999999), nullptr);
	kRecord.m_dwVID = 1000;
	kRecord.m_lCurX = 800000;
	Actors().AppendActor(kRecord);
	EXPECT_EQ(Actors().FindActor(1000)->m_lCurX, 800000) << "a known VID is still replaced";
}

// The fuzz target's input form (tests/stream/GamePhaseFuzzInput.h) over its seeds and random bytes, with built
// characters present: nothing is read past a packet and the run ends in order.
TEST_F(CGameCharactersTest, RandomFramedPacketsWithCharactersPresent)
{
	const std::vector<std::vector<uint8_t>> kInputs = k4test::CorpusAndRandomInputs("game_phase", 45, 300, 600);
	EXPECT_GE(kInputs.size(), 4u + 300);
	testing::internal::CaptureStderr();
	for (const std::vector<uint8_t>& c_rkInput : kInputs)
	{
		for (uint32_t dwVID : {2u, 3u})
		{
			if (!Character(dwVID))
				k4test::AppendActor(m_kStream, dwVID, WOLF, "", CActorInstance::TYPE_ENEMY);
		}
		gamephasefuzz::Run(m_kStream, c_rkInput.data(), c_rkInput.size());
		m_pkClock->Step();
	}
	testing::internal::GetCapturedStderr();
	Calls();
	EXPECT_EQ(m_kStream.GetPhaseName(), "Game");
}

// The test server's "characters" scenario against the client over a real loopback connection:
// the characters appear, walk, one is stunned, dies and goes; the scenario passes when every
// pong arrived, and nothing else was sent.
TEST(GameWorldScenario, TheClientPassesTheGameWorld)
{
	k4test::Launcher();
	chartest::CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	bool bStunned = false;
	const k4test::SScenarioRun c_kRun = k4test::PlayScenario(kStream, "characters.scenario", [&]
	{
		if (CInstanceBase* pkWolf = kWorld.Manager().GetInstancePtr(22))
			bStunned = bStunned || pkWolf->GetActorInstanceRef().IsStun();
	}, {8000, 0, true});
	EXPECT_TRUE(c_kRun.bFinished) << c_kRun.strState << "\n" << c_kRun.strErrors;
	EXPECT_EQ(kStream.GetPhaseName(), "Game");
	EXPECT_NE(kWorld.Manager().GetInstancePtr(21), nullptr) << "the walking wolf";
	EXPECT_EQ(kWorld.Manager().GetInstancePtr(22), nullptr) << "the dead wolf is deleted";
	EXPECT_EQ(kWorld.Manager().GetInstancePtr(20), nullptr) << "the NPC waits for its details";
	EXPECT_EQ(kStream.GetPendingCharacterRecord().m_dwVID, 20u);
	ASSERT_NE(kStream.GetNetworkActorManager().FindActor(21), nullptr);
	EXPECT_EQ(kStream.GetNetworkActorManager().FindActor(21)->m_lDstX, 900);
	EXPECT_EQ(kWorld.Manager().GetInstancePtr(21)->GetMaxHP(), 500u);
	EXPECT_TRUE(bStunned);
	kStream.GetNetworkActorManager().Destroy();
	kWorld.Manager().Destroy();
}
