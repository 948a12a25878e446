// The server's commands near and far through the frame harness, the network delay, damage
// numbers, turning, the target searches and the deformation's distance skip.
#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/RaceMotionTable.h"
#include "base/Timer.h"
#include "graphics/Camera.h"
#include "effect/ParticleSystemInstance.h"
#include "effect/EffectManager.h"
#include "effect/EffectInstance.h"
#include "game/CharacterWorkerPool.h"
#include "game/GameSwitches.h"
#include "tests/game/CharacterHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace chartest;

namespace
{
	// A main character at the origin and a monster of the VID at the pixel point.
	struct SPair
	{
		// Plain pointers that SPair does not free. Either can be null after a failed spawn, so the
		// tests assert the ones they use.
		CInstanceBase* pkMain    = nullptr;
		CInstanceBase* pkMonster = nullptr;
	};

	// The main character takes VID 1, so the monster needs another number. The default of 20 is
	// the one the tests pass to Recorder().Take().
	SPair MakePair(CCharacterWorld& rkWorld, float fX, float fY, uint32_t dwVID = 20)
	{
		auto kMain = CCharacterWorld::Record(1);
		kMain.m_isMain = 1;
		SPair kPair;
		kPair.pkMain    = rkWorld.Spawn(kMain);
		// The record takes whole pixels, so a fraction in fX or fY is cut off.
		kPair.pkMonster = rkWorld.Spawn(CCharacterWorld::Record(dwVID, int32_t(fX), int32_t(fY), CActorInstance::TYPE_ENEMY, 101));
		// Drops the notes of spawning, so the first Take of a test holds what the test itself
		// caused.
		rkWorld.Recorder().Clear();
		// Nothing is asserted here, because ASSERT macros need a function that returns void; the
		// check is left to the caller.
		return kPair;
	}

	// Pixel space is not the actor's own space: y has the opposite sign, as the push test shows
	// when it negates the actor's y before comparing.
	SVector3 PixelOf(const CInstanceBase& c_rk)
	{
		SVector3 k;
		c_rk.GetPixelPosition(&k);
		return k;
	}
}

TEST(CharacterCommand, TheDelayIsSignedAndAServerClockAheadHoldsACommandSecondsAtMost)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SPair kPair = MakePair(kWorld, 0.0f, 0.0f);
	ASSERT_TRUE(kPair.pkMonster);
	CInstanceBase& rk = *kPair.pkMonster;
	// Read once and used as the base of all times below, so the expected values are plain
	// differences from it.
	const uint32_t c_dwNow = GetServerMillisecond();

	// A command stamped 100 ms ago gives a delay of 30 and runs at its stamp plus that delay: (now
	// - 100) + 30 = now - 70, which is already due.
	rk.PushCommand(c_dwNow - 100, SVector3(0, 0, 0), 0.0f, CInstanceBase::COMMAND_WAIT, 0);
	EXPECT_EQ(rk.GetNetworkDelay(), 30);
	EXPECT_EQ(rk.GetCommandExecutionTime(0), c_dwNow - 70);

	// Stamped 100 s ahead, the lateness is -100000 ms. Taken as an unsigned 32-bit number it would
	// be 4294867296 and the command would count as hugely late.
	rk.PushCommand(c_dwNow + 100000, SVector3(0, 0, 0), 0.0f, CInstanceBase::COMMAND_WAIT, 0);
	EXPECT_LT(rk.GetNetworkDelay(), 0) << "a command from the future is not four billion ms late";
	// The difference is made signed before the comparison, so a time already past comes out
	// negative and passes. Index 1 is right because the queue has not been processed and still
	// holds the first command.
	EXPECT_LE(int32_t(rk.GetCommandExecutionTime(1) - c_dwNow), 3000);

	// The main instance takes no server commands.
	kPair.pkMain->PushCommand(c_dwNow, SVector3(0, 0, 0), 0.0f, CInstanceBase::COMMAND_MOVE, 0);
	EXPECT_EQ(kPair.pkMain->GetCommandQueueSize(), 0u);
}

// Each kind of command has its own idea of near: a wait 20 units away is near, an attack is near
// at 60 and walks at 90, a combo is near at 70 and a skill at 75. A far command shows the walk
// first, not its action.
TEST(CharacterCommand, EveryTypeNearIsPlayedOnTheSpotAndFarFirstWalksThere)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	struct SCase
	{
		const char* c_szName;
		// For a skill the number is joined to the command bits, so COMMAND_SKILL | 3 with argument
		// 2 must come out as "skill 3 arg 2".
		uint32_t    eFunc;
		float       fDistance;
		const char* c_szNear;	// the note of the action; empty: none expected at once
		bool        isWalk;
	} c_akCases[] = {
		{"wait near", CInstanceBase::COMMAND_WAIT, 20.0f, "", false},
		{"wait far", CInstanceBase::COMMAND_WAIT, 300.0f, "walk", true},
		{"move near", CInstanceBase::COMMAND_MOVE, 0.5f, "", false},
		{"move far", CInstanceBase::COMMAND_MOVE, 300.0f, "walk", true},
		{"attack at 40", CInstanceBase::COMMAND_ATTACK, 40.0f, "attack", false},
		{"attack at 60 counts as 0", CInstanceBase::COMMAND_ATTACK, 60.0f, "attack", false},
		{"attack at 90 walks", CInstanceBase::COMMAND_ATTACK, 90.0f, "walk", true},
		{"combo near", CInstanceBase::COMMAND_COMBO, 70.0f, "combo", false},
		{"combo far", CInstanceBase::COMMAND_COMBO, 400.0f, "walk", true},
		{"motion near", CInstanceBase::COMMAND_MOTION, 10.0f, "once motion 35", false},
		{"motion far", CInstanceBase::COMMAND_MOTION, 400.0f, "walk", true},
		{"skill near", CInstanceBase::COMMAND_SKILL | 3, 75.0f, "skill 3 arg 2", false},
		{"skill far", CInstanceBase::COMMAND_SKILL | 3, 400.0f, "walk", true},
	};
	// Each row gets a new monster, VIDs 101 to 113, placed at y = 2000 to keep it away from the
	// main character at the origin.
	uint32_t dwVID = 100;
	for (const SCase& c : c_akCases)
	{
		SPair kPair = MakePair(kWorld, 0.0f, 2000.0f, ++dwVID);
		ASSERT_TRUE(kPair.pkMonster);
		CInstanceBase& rk = *kPair.pkMonster;
		const uint32_t c_dwNow = GetServerMillisecond();
		// Stamped with the current time, so it is due in the ProcessCommandQueue call that follows
		// and no frame has to run.
		rk.PushCommand(c_dwNow, SVector3(c.fDistance, 2000.0f, 0.0f), 90.0f, c.eFunc, 2);
		rk.ProcessCommandQueue();
		const std::string c_strNotes = Join(kWorld.Recorder().Take(dwVID));
		// An empty text would be found in any string, so rows without an expected note skip the
		// search and rely on the walking check below.
		if (*c.c_szNear)
		{
			EXPECT_NE(c_strNotes.find(c.c_szNear), std::string::npos) << c.c_szName << ": " << c_strNotes;
		}
		EXPECT_EQ(rk.IsGoing(), c.isWalk) << c.c_szName << ": " << c_strNotes;
		// A near command still moves the character: it is set onto the command's point. In this
		// table the bounds leave out just the 0.5 row, a distance too small to be held to that.
		if (!c.isWalk && c.fDistance > 1.0f && c.fDistance <= 80.0f)
		{
			EXPECT_FLOAT_EQ(PixelOf(rk).x, c.fDistance) << c.c_szName << ": snapped to the command point";
		}
	}
}

TEST(CharacterCommand, AFarAttackIsPlayedOnArrival)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SPair kPair = MakePair(kWorld, 0.0f, 500.0f);
	ASSERT_TRUE(kPair.pkMonster);
	CHarness kHarness(kWorld);
	kHarness.Add("wolf", *kPair.pkMonster);
	// At a step of 6 the 120 units are 20 steps, so the 120 frames below leave ample time to
	// arrive and attack.
	kHarness.SetRunStep(6.0f);
	kPair.pkMonster->PushCommand(GetServerMillisecond(), SVector3(120.0f, 500.0f, 0.0f), 90.0f, CInstanceBase::COMMAND_ATTACK, 0);
	const std::vector<std::string> c_vecLines = kHarness.Run(120);
	const std::vector<std::string> c_vecWalk   = With(c_vecLines, "walk");
	const std::vector<std::string> c_vecArrive = With(c_vecLines, "arrive 2");
	// Both lists are asserted before use: an empty walk list would mean that the attack was played
	// from afar, and the first arrival line is indexed below.
	ASSERT_FALSE(c_vecWalk.empty()) << Join(c_vecLines, "\n");
	ASSERT_FALSE(c_vecArrive.empty()) << Join(c_vecLines, "\n");
	// The attack must stand in the same line as the arrival, so it starts on arriving and not some
	// frames later.
	EXPECT_NE(c_vecArrive[0].find("attack"), std::string::npos) << c_vecArrive[0];
	EXPECT_NEAR(PixelOf(*kPair.pkMonster).x, 120.0f, 0.5f);
}

TEST(CharacterCommand, AWaitWhileAnAttackIsPendingIsPutBackBy50ms)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SPair kPair = MakePair(kWorld, 0.0f, 500.0f);
	ASSERT_TRUE(kPair.pkMonster);
	CInstanceBase& rk = *kPair.pkMonster;
	CHarness kHarness(kWorld);
	kHarness.Add("wolf", rk);
	// The point is 600 units away, so after three frames the monster is still walking and the
	// attack is still waiting to be played.
	rk.PushCommand(GetServerMillisecond(), SVector3(600.0f, 500.0f, 0.0f), 90.0f, CInstanceBase::COMMAND_ATTACK, 0);
	kHarness.Run(3);
	ASSERT_TRUE(rk.IsWalking());
	// Read again because the frames have moved the clock on.
	const uint32_t c_dwNow = GetServerMillisecond();
	rk.PushCommand(c_dwNow, SVector3(10.0f, 500.0f, 0.0f), 0.0f, CInstanceBase::COMMAND_WAIT, 0);
	// The wait is due now, but obeying it would cost the attack the monster is walking to. It goes
	// back into the queue with a later time instead of being dropped.
	rk.ProcessCommandQueue();
	ASSERT_EQ(rk.GetCommandQueueSize(), 1u);
	// No frame runs between reading the clock and this check, so the 50 ms can be compared
	// exactly.
	EXPECT_EQ(rk.GetCommandExecutionTime(0), c_dwNow + 50);
	EXPECT_EQ(rk.GetPendingCommand(), uint32_t(CInstanceBase::COMMAND_ATTACK));
}

TEST(CharacterCommand, ADeadActorDropsTheCommandAndKeepsTheLaterOnes)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SPair kPair = MakePair(kWorld, 0.0f, 0.0f);
	ASSERT_TRUE(kPair.pkMonster);
	CInstanceBase& rk = *kPair.pkMonster;
	rk.Die();
	const uint32_t c_dwNow = GetServerMillisecond();
	rk.PushCommand(c_dwNow, SVector3(300, 0, 0), 0.0f, CInstanceBase::COMMAND_MOVE, 0);
	// Due in 5 s, so it is not looked at yet. Only the command that is due is dropped, which
	// leaves a queue of 1.
	rk.PushCommand(c_dwNow + 5000, SVector3(300, 0, 0), 0.0f, CInstanceBase::COMMAND_MOVE, 0);
	// Removes the notes of the death, so that "dropped 1" is looked for among those of the queue.
	kWorld.Recorder().Clear();
	rk.ProcessCommandQueue();
	EXPECT_EQ(rk.GetCommandQueueSize(), 1u);
	EXPECT_FALSE(With(kWorld.Recorder().Take(20), "dropped 1").empty());
}

TEST(CharacterCommand, AMoveWhileWalkingChangesTheDestinationWithoutStopping)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SPair kPair = MakePair(kWorld, 0.0f, 0.0f);
	ASSERT_TRUE(kPair.pkMonster);
	CInstanceBase& rk = *kPair.pkMonster;
	CHarness kHarness(kWorld);
	kHarness.Add("wolf", rk);
	kHarness.SetRunStep(6.0f);
	rk.PushCommand(GetServerMillisecond(), SVector3(800, 0, 0), 90.0f, CInstanceBase::COMMAND_MOVE, 0);
	kHarness.Run(5);
	ASSERT_TRUE(rk.IsWalking());
	// The new point lies the opposite way, the hardest case for keeping the walk going. Towards -x
	// is 270 degrees, so the rotation expected below fits the new point and not the old one's 90.
	rk.PushCommand(GetServerMillisecond(), SVector3(-800, 0, 0), 270.0f, CInstanceBase::COMMAND_MOVE, 0);
	const std::vector<std::string> c_vecLines = kHarness.Run(3);
	EXPECT_TRUE(rk.IsWalking());
	// IsWalking alone would also be true after a stop and a fresh start; the missing "stop
	// walking" note rules that out.
	EXPECT_TRUE(With(c_vecLines, "stop walking").empty()) << Join(c_vecLines, "\n");
	EXPECT_NEAR(rk.GetAdvancingRotation(), 270.0f, 1.0f) << "towards the new point";
}

TEST(CharacterDamage, EveryDigitOfTheValueWithSeparatorsBeforeDigitsFourSevenAndTen)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SPair kPair = MakePair(kWorld, 0.0f, 0.0f);
	ASSERT_TRUE(kPair.pkMonster);
	CInstanceBase& rk = *kPair.pkMonster;
	const struct
	{
		uint32_t    dwDamage;
		// The pictures run from the last digit to the first, with a dot after each group of three
		// when more digits follow: 1234 gives 4, 3, 2, dot, 1. The largest uint32_t, 4294967295,
		// has ten digits and three dots, and 0 draws nothing.
		const char* c_szNote;
	} c_akCases[] = {
		{0, ""},
		{7, "damage 485 target_7.dds"},
		{1234, "damage 485 target_4.dds target_3.dds target_2.dds target_dot.dds target_1.dds"},
		{123456789, "damage 485 target_9.dds target_8.dds target_7.dds target_dot.dds target_6.dds target_5.dds target_4.dds target_dot.dds "
		            "target_3.dds target_2.dds target_1.dds"},
		{4294967295u, "damage 485 target_5.dds target_9.dds target_2.dds target_dot.dds target_7.dds target_6.dds target_9.dds target_dot.dds "
		              "target_4.dds target_9.dds target_2.dds target_dot.dds target_4.dds"},
	};
	for (const auto& c : c_akCases)
	{
		// One entry is added and one processed per row. An entry of 0 must not stay in the queue,
		// or the 7 after it would get its turn too late.
		rk.AddDamageEffect(c.dwDamage, 0, false, true);
		rk.ProcessDamage();
		EXPECT_EQ(Join(kWorld.Recorder().Take(20)), c.c_szNote) << c.dwDamage;
	}
}

TEST(CharacterDamage, OneEntryAFrameOwnDamageAlternatesAndMissesAndPrefixes)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SPair kPair = MakePair(kWorld, 0.0f, 0.0f);
	ASSERT_TRUE(kPair.pkMonster);
	CInstanceBase& rk = *kPair.pkMonster;
	// With the third argument true the picture is damage_5.dds, and two equal entries are needed
	// to see the type go from 487 to 488. With it false the digits are target_5.dds under 485.
	rk.AddDamageEffect(5, 0, true, true);
	rk.AddDamageEffect(5, 0, true, true);
	// A dodge on the own side gives miss 490 and the block on the target's side miss 491; the
	// value 5 is not drawn for either.
	rk.AddDamageEffect(5, CInstanceBase::DAMAGE_DODGE, true, true);
	rk.AddDamageEffect(5, CInstanceBase::DAMAGE_BLOCK, false, true);
	rk.AddDamageEffect(5, 0, false, false);
	rk.ProcessDamage();
	EXPECT_EQ(rk.GetDamageQueueSize(), 4u) << "one entry per update";
	EXPECT_EQ(Join(kWorld.Recorder().Take(20)), "damage 487 damage_5.dds");
	rk.ProcessDamage();
	EXPECT_EQ(Join(kWorld.Recorder().Take(20)), "damage 488 damage_5.dds");
	rk.ProcessDamage();
	EXPECT_EQ(Join(kWorld.Recorder().Take(20)), "damage miss 490");
	rk.ProcessDamage();
	EXPECT_EQ(Join(kWorld.Recorder().Take(20)), "damage miss 491");
	// The fifth entry did go into the queue, since 4 were left after the first update. It is
	// passed over when its turn comes, not when it is added.
	rk.ProcessDamage();
	EXPECT_EQ(Join(kWorld.Recorder().Take(20)), "") << "an invisible target's damage shows nothing";

	// This switch belongs to no instance or world, so it has to be put back after the loop.
	SetColoredDamage(1);
	const struct
	{
		// Critical and penetrate together have a prefix of their own and do not fall under either
		// single one. Poison also changes the type, to 489. Without a flag the picture is the same
		// as with colouring off.
		uint8_t     byFlag;
		const char* c_szNote;
	} c_akColoured[] = {
		{CInstanceBase::DAMAGE_POISON, "damage 489 poison_5.dds"},
		{CInstanceBase::DAMAGE_CRITICAL | CInstanceBase::DAMAGE_PENETRATE, "damage 485 target_crit_pen_5.dds"},
		{CInstanceBase::DAMAGE_CRITICAL, "damage 485 target_crit_5.dds"},
		{CInstanceBase::DAMAGE_PENETRATE, "damage 485 target_pen_5.dds"},
		{0, "damage 485 target_5.dds"},
	};
	for (const auto& c : c_akColoured)
	{
		rk.AddDamageEffect(5, c.byFlag, false, true);
		rk.ProcessDamage();
		EXPECT_EQ(Join(kWorld.Recorder().Take(20)), c.c_szNote) << int(c.byFlag);
	}
	// Reached even when a row fails, because the loop uses EXPECT and not ASSERT; the same holds
	// for SetShowDamage(1) below.
	SetColoredDamage(0);
	SetShowDamage(0);
	// Refused on adding, so no old number waits in the queue to pop up once the display is
	// switched on again.
	rk.AddDamageEffect(5, 0, false, true);
	EXPECT_EQ(rk.GetDamageQueueSize(), 0u) << "SHOW_DAMAGE off queues nothing";
	SetShowDamage(1);
}

// A miss takes the scale of the camera's distance as the digits do: 7000 units away, twice the
// size; near, its own size.
TEST(CharacterDamage, AMissGrowsWithTheCameraDistance)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CEffectManager& rkEffects = kWorld.Actors().Effects();
	uint32_t dwRing = 0;
	ASSERT_TRUE(rkEffects.RegisterEffectWithID("effect/ring.mse", &dwRing));
	// Gives the miss a loaded effect, so that there is a particle instance whose scale can be
	// read.
	CInstanceBase::SetRegisteredEffect(CInstanceBase::EFFECT_DAMAGE_TARGETMISS, "", dwRing);
	SPair kPair = MakePair(kWorld, 0.0f, 0.0f);
	ASSERT_TRUE(kPair.pkMonster);
	CCamera* pkCamera = CCameraManager::Instance().GetCurrentCamera();
	ASSERT_TRUE(pkCamera);
	const struct
	{
		float fDistance;
		float fScale;
	} c_akCases[] = {{7000.0f, 2.0f}, {500.0f, 1.0f}, {20000.0f, 3.0f}};
	// The scale has limits at both ends: 7000 gives 2, while 500 stays at 1 and 20000 stops at 3.
	// In plain proportion to the first row those two would be about 0.14 and 5.7.
	for (const auto& c : c_akCases)
	{
		// The camera looks from the side at the origin, where the monster stands, so its distance
		// to the monster is the row's value.
		pkCamera->SetViewParams(SVector3(0.0f, c.fDistance, 0.0f), SVector3(0.0f, 0.0f, 0.0f), SVector3(0.0f, 0.0f, 1.0f));
		rkEffects.DeleteAllInstances();
		// Asking for an empty index uses one up, so the miss should get the next. No other effect
		// may be made before ProcessDamage, or this number points to the wrong one.
		const uint32_t c_dwMissIndex = rkEffects.GetEmptyIndex() + 1;	// the index after the one taken here
		kPair.pkMonster->AddDamageEffect(5, CInstanceBase::DAMAGE_BLOCK, false, true);
		kPair.pkMonster->ProcessDamage();
		const CEffectInstance* c_pkMiss = rkEffects.GetInstance(c_dwMissIndex);
		ASSERT_NE(c_pkMiss, nullptr) << c.fDistance;
		ASSERT_GT(c_pkMiss->GetParticleInstanceCount(), 0u);
		EXPECT_FLOAT_EQ(c_pkMiss->GetParticleInstance(0)->GetParticleScale(), c.fScale) << c.fDistance;
	}
	rkEffects.DeleteAllInstances();
}

// A walk to a point turns the character toward it at the turning speed it had; during a charge
// the press only turns the charge, at the speed the size of the turn gives.
TEST(CharacterMovement, AWalkToAPointKeepsTheTurningSpeedAndAChargeOnlyTurns)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CRaceData* pkRace = nullptr;
	ASSERT_TRUE(kWorld.Actors().Races().GetRaceDataPointer(101, &pkRace));
	const uint32_t c_dwSkill = 1;	// its motion is 50 further on: the wolf's run stands in
	ASSERT_NE(pkRace->RegisterMotionData(MOTION_MODE_GENERAL, uint16_t(c_dwSkill + 50), "d:/vesk work/monster/wolf/run.msd"), nullptr);
	SPair kPair = MakePair(kWorld, 0.0f, 0.0f);
	ASSERT_TRUE(kPair.pkMonster);
	CInstanceBase& rk = *kPair.pkMonster;
	// A turn of 20 degrees is under the 45 degree bound, so it leaves a slow turning speed for the
	// walk to keep.
	const float c_fSmall = rk.GetRotation() + 20.0f;
	rk.SetAdvancingRotation(c_fSmall);
	const float c_fSlow = rk.GetRotatingSpeed();
	ASSERT_LT(c_fSlow, 1200.0f) << "a small turn is slow";

	const SVector3 c_kAside(500.0f, 0.0f, 0.0f);	// a quarter turn away
	const float    c_fToward = GetDegreeBetweenPoints(PixelOf(rk), c_kAside);
	// Makes the case telling: a turn of more than 45 degrees would set the fast speed if the walk
	// chose one for itself, so a speed still slow proves it was left alone.
	ASSERT_GT(std::fabs(NormalizeAngle180(c_fToward - rk.GetRotation())), 45.0f);
	ASSERT_TRUE(rk.MoveToDestPosition(c_kAside));
	EXPECT_NEAR(rk.GetAdvancingRotation(), c_fToward, 0.01f);
	// Exact equality is right here because the value should be untouched, not worked out again.
	EXPECT_EQ(rk.GetRotatingSpeed(), c_fSlow) << "the walk keeps the speed";
	EXPECT_TRUE(rk.IsGoing());

	// Ends the walk first, so the turn measured next belongs to the charge.
	rk.EndWalking(0.0f);
	ASSERT_TRUE(rk.UseSkillMotion(0, c_dwSkill, 0, true));
	ASSERT_TRUE(rk.GetActorInstanceRef().IsChargeSkill());
	const float c_fCharge = rk.GetRotation() + 90.0f;
	// The point at -x and the rotation are passed separately, and during the charge only the
	// rotation is followed; the point starts no walk.
	EXPECT_TRUE(rk.MoveToDestPixelPosition(SVector3(-700.0f, 0.0f, 0.0f), c_fCharge)) << "a charge takes the press";
	// The advancing rotation is kept within one full turn, so the expected sum is wrapped in the
	// same way.
	EXPECT_NEAR(rk.GetAdvancingRotation(), std::fmod(c_fCharge, 360.0f), 0.01f) << "the given rotation, not the point's";
	EXPECT_EQ(rk.GetRotatingSpeed(), 1200.0f) << "a turn of 90 degrees is fast";
	EXPECT_TRUE(rk.GetActorInstanceRef().IsChargeSkill()) << "the charge plays on";
}

// The main character walking into a monster is pushed out of it and heads for its destination
// again from where the push leaves it, whatever way it was turned before.
TEST(CharacterMovement, PushedOutOfAMonsterTheWalkerReAimsAtItsDestination)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SPair kPair = MakePair(kWorld, 30.0f, 0.0f);
	ASSERT_TRUE(kPair.pkMain && kPair.pkMonster);
	CInstanceBase& rkMain = *kPair.pkMain;
	kWorld.Manager().SetMainInstance(1);
	ASSERT_TRUE(rkMain.IsMainInstance());
	const SVector3 c_kDestination(400.0f, 300.0f, 0.0f);
	ASSERT_TRUE(rkMain.MoveToDestPosition(c_kDestination));
	rkMain.SetAdvancingRotation(rkMain.GetAdvancingRotation() + 120.0f);	// turned away meanwhile
	CActorInstance& rkActor = rkMain.GetActorInstanceRef();
	// This frame's step, 5 units towards the monster 30 away. The bodies must touch, as asserted
	// next, or CheckAdvancing would have nothing to push apart.
	rkActor.AddPositionOffset(5.0f, 0.0f, 0.0f);
	ASSERT_TRUE(rkActor.IsBlockedByActor(kPair.pkMonster->GetActorInstanceRef()));
	rkMain.CheckAdvancing();
	// The push sits in the root offset and is not yet part of the position, so both are added to
	// get the place where the walker ends up.
	const SVector3 c_kAt = rkActor.GetPositionVectorRef() + rkActor.GetRootPositionOffset();
	// The actor's y is negated to bring it into pixel space, in which the destination was given.
	EXPECT_NEAR(rkMain.GetAdvancingRotation(), GetDegreeBetweenPoints(SVector3(c_kAt.x, -c_kAt.y, 0.0f), c_kDestination), 0.01f);
}

// The frame's advancing check: another player walking into a door stops there; a monster
// walking into it, and a player walking into a character of another kind, go on.
TEST(CharacterMovement, AnotherPlayerWalkingIntoADoorStops)
{
	struct SCase
	{
		const char* c_szName;
		uint8_t     byWalker, byObstacle;
		bool        bStops;
	};
	const SCase c_akCases[] = {
		{"a player into a door", CActorInstance::TYPE_PC, CActorInstance::TYPE_DOOR, true},
		{"a monster into a door", CActorInstance::TYPE_ENEMY, CActorInstance::TYPE_DOOR, false},
		{"a player into a character", CActorInstance::TYPE_PC, CActorInstance::TYPE_NPC, false},
	};
	for (const SCase& c : c_akCases)
	{
		// A fresh world for each row, so VIDs 1 to 3 can be used again with nothing left standing
		// from the row before.
		CCharacterWorld kWorld;
		K4_NEED_CHARACTER_SAMPLE(kWorld);
		// The main character is put 5000 units aside. It is there so that the walker counts as
		// another player and not as the main one.
		CInstanceBase* pkMain     = kWorld.Spawn(CCharacterWorld::Record(1, 0, 5000));
		CInstanceBase* pkWalker   = kWorld.Spawn(CCharacterWorld::Record(2, 0, 0, c.byWalker, c.byWalker == CActorInstance::TYPE_PC ? 1 : 101));
		CInstanceBase* pkObstacle = kWorld.Spawn(CCharacterWorld::Record(3, 30, 0, c.byObstacle, 101));
		ASSERT_TRUE(pkMain && pkWalker && pkObstacle) << c.c_szName;
		ASSERT_TRUE(kWorld.Manager().SetMainInstance(1));
		CHarness kHarness(kWorld);
		kHarness.Add("walker", *pkWalker);
		kHarness.Add("obstacle", *pkObstacle);
		kHarness.Run(2);	// the body spheres stand where the characters stand
		ASSERT_TRUE(pkWalker->MoveToDestPosition(SVector3(1000.0f, 0.0f, 0.0f))) << c.c_szName;
		ASSERT_TRUE(pkWalker->IsWalking()) << c.c_szName;
		const float c_fBefore = PixelOf(*pkWalker).x;
		pkWalker->GetActorInstanceRef().AddPositionOffset(10.0f, 0.0f, 0.0f);	// this frame's step
		// Runs the advancing check and then applies the offset that is left, so a stopped walker
		// loses its step of 10.
		kWorld.Manager().UpdateTransform();
		// A stopped walker is not moved at all, so comparing x exactly is right; the one line
		// covers both outcomes through bStops.
		EXPECT_EQ(PixelOf(*pkWalker).x == c_fBefore, c.bStops) << c.c_szName << ": x " << PixelOf(*pkWalker).x;
	}
}

TEST(CharacterMovement, AdvancingRotationWrapsAndTurnsSlowlyUpTo45Degrees)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SPair kPair = MakePair(kWorld, 0.0f, 0.0f);
	ASSERT_TRUE(kPair.pkMonster);
	CInstanceBase& rk = *kPair.pkMonster;
	// No frame runs in this test, so the rotation stays 0 and each turn below is measured from
	// there.
	rk.SetRotation(0.0f);
	rk.SetAdvancingRotation(-30.0f);
	EXPECT_FLOAT_EQ(rk.GetAdvancingRotation(), 330.0f);
	EXPECT_EQ(rk.GetRotatingDirection(), 1u) << "the short way, down";
	// Five twelfths of 1200 is 500, the slow speed; the turn from 0 to 330 counts as 30 degrees,
	// not 330.
	EXPECT_FLOAT_EQ(rk.GetRotatingSpeed(), 1200.0f * 5.0f / 12.0f);
	rk.SetAdvancingRotation(45.0f);
	EXPECT_FLOAT_EQ(rk.GetRotatingSpeed(), 500.0f) << "exactly 45 degrees is a slow turn";
	rk.SetAdvancingRotation(46.0f);
	EXPECT_FLOAT_EQ(rk.GetRotatingSpeed(), 1200.0f);
	rk.SetAdvancingRotation(370.0f);
	EXPECT_FLOAT_EQ(rk.GetAdvancingRotation(), 10.0f);

	// A full turn is taken off or added: 190 - 360 = -170 and -190 + 360 = 170.
	EXPECT_FLOAT_EQ(NormalizeAngle180(190.0f), -170.0f);
	EXPECT_FLOAT_EQ(NormalizeAngle180(-190.0f), 170.0f);
	// In the actor's space 0 degrees points to -y and 90 to +x. In pixel space y has the other
	// sign, so there 0 points to +y, as the search test below uses it.
	EXPECT_NEAR(GetDegreeFromDirection(0.0f, -1.0f), 0.0f, 1e-3f);
	EXPECT_NEAR(GetDegreeFromDirection(1.0f, 0.0f), 90.0f, 1e-3f);
	EXPECT_NEAR(GetDegreeFromDirection(-1.0f, 0.0f), 270.0f, 1e-3f);
}

TEST(CharacterSearch, ATargetStraightAheadIsFoundWhateverTheRotation)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SPair kPair = MakePair(kWorld, 0.0f, 0.0f);
	ASSERT_TRUE(kPair.pkMain && kPair.pkMonster);
	CInstanceBase& rkMain = *kPair.pkMain;
	// The values sit around the places where angles jump: 179 and 181 on either side of the half
	// turn, and 355 just before the full one. Turned aside, 355 becomes 445, so a rotation past
	// 360 is tried as well.
	for (float fRotation : {0.0f, 90.0f, 179.0f, 181.0f, 270.0f, 355.0f})
	{
		// 200 units ahead of the main character at that rotation, in pixel space.
		SVector3 kAhead;
		const float c_fRadian = fRotation * 3.141592f / 180.0f;
		SVector3 kFrom;
		rkMain.GetPixelPosition(&kFrom);
		kAhead = SVector3(kFrom.x + std::sin(c_fRadian) * 200.0f, kFrom.y + std::cos(c_fRadian) * 200.0f, 0.0f);
		kPair.pkMonster->SetPixelPosition(kAhead);
		rkMain.SetRotation(fRotation);
		// Checks the test's own geometry apart from the search: if this fails, the point is wrong
		// and not the search.
		const float c_fDegree = GetDegreeBetweenPoints(kFrom, kAhead);
		EXPECT_NEAR(NormalizeAngle180(c_fDegree - fRotation), 0.0f, 0.5f) << fRotation << ": the point is ahead";
		EXPECT_EQ(rkMain.FindNearestTargetInFront(500.0f), kPair.pkMonster) << fRotation;
		// The monster stays 200 units away, well within the 500, so finding nothing now comes from
		// the angle alone.
		rkMain.SetRotation(fRotation + 90.0f);
		EXPECT_EQ(rkMain.FindNearestTargetInFront(500.0f), nullptr) << fRotation << " turned aside";
	}
}

TEST(CharacterDeform, FarCharactersArePosedEveryFourthOrSecondFrameByVID)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	// Distances are from the main character at the origin: 6500 is posed each fourth frame, 4000
	// each second and 1000 each frame.
	SPair kFar    = MakePair(kWorld, 6500.0f, 0.0f, 8);
	CInstanceBase* pkMiddle = kWorld.Spawn(CCharacterWorld::Record(16, 4000, 0, CActorInstance::TYPE_ENEMY, 101));
	CInstanceBase* pkNear   = kWorld.Spawn(CCharacterWorld::Record(24, 1000, 0, CActorInstance::TYPE_ENEMY, 101));
	ASSERT_TRUE(kFar.pkMonster && pkMiddle && pkNear);
	for (uint32_t f = 0; f < 8; ++f)
	{
		CCharacterWorkerPool::SetDeformFrameCounter(f);
		// True means that the pose is skipped. The VID is added to the frame counter so that far
		// characters take different frames: VID 8 is posed at frames 0 and 4, while a VID of 9
		// would come at 3 and 7.
		EXPECT_EQ(kFar.pkMonster->DeformSkipTest(), (f + 8) % 4 != 0) << f;
		EXPECT_EQ(pkMiddle->DeformSkipTest(), (f + 16) % 2 != 0) << f;
		EXPECT_FALSE(pkNear->DeformSkipTest()) << f;
		EXPECT_FALSE(kFar.pkMain->DeformSkipTest()) << f << ": the main instance";
	}
	kFar.pkMonster->SetAlwaysVisible(true);
	// At counter 1 the far monster would be skipped, since (1 + 8) % 4 is 1, so the false below
	// comes from the always-visible flag.
	CCharacterWorkerPool::SetDeformFrameCounter(1);
	EXPECT_FALSE(kFar.pkMonster->DeformSkipTest()) << "always visible";
}
