// Hits of an actor: the attack window of an Attack event with its hit limits, the timed hit
// positions of the motion's attack data for attack motion types 1 and 2, the reactions by
// hitting type and facing, stunned victims, buildings and their hit effect, knock-back with its
// last-attacker rule and blocked paths, invincibility, death and flying-object hits.
#include "actor/RaceData.h"
#include "actor/RaceMotionTable.h"
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "tests/actor/ActorCombatTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace combattest;

namespace
{
	// The fixture adds the effect under this path and the building test registers it by the same
	// path, so both have to use this one constant.
	const char c_szHitEffect[] = "d:/vesk work/effect/hit.mse";

	// By default an attack has no push force and a hit limit of 0. The tests therefore pass a
	// force only when they want knock-back, and a limit only when they want fewer victims than the
	// built-in cap.
	NRaceData::SAttackData Attack(int iHittingType, float fForce = 0.0f, int iHitLimit = 0, float fInvisible = 0.5f)
	{
		NRaceData::SAttackData k;
		k.iHittingType   = iHittingType;
		k.fExternalForce = fForce;
		k.iHitLimitCount = iHitLimit;
		k.fInvisibleTime = fInvisible;
		k.fStiffenTime   = 0.1f;
		return k;
	}

	// A hit data whose sweep passes the point 60 units before an attacker facing 0 (world -y) at
	// the motion times given.
	ActorWriter::SMotionData HitMotion(int iAttackMotionType, std::initializer_list<float> kTimes)
	{
		ActorWriter::SMotionData kData = ComboMotion(0, 0, 0);
		kData.bAttacking                     = true;
		kData.kAttacking.iMotionType         = iAttackMotionType;
		kData.kAttacking.kAttack             = Attack(2);
		ActorWriter::SHit kHit;
		// The hit data spans the whole 1 s motion, so only the position times decide when a strike
		// can land.
		kHit.fStart = 0.0f;
		kHit.fEnd   = 1.0f;
		kHit.strBone = "tip";
		// Each entry takes seven floats: the time, then two points. They span a line at height 50
		// from y -10 to y -100, which runs through a victim's sphere centred at y -60. Entries are
		// appended in the order of the times given.
		for (float fTime : kTimes)
			kHit.vecHitPosition.insert(kHit.vecHitPosition.end(), {fTime, 0, -10, 50, 0, -100, 50});
		kData.kAttacking.vecHits.push_back(kHit);
		return kData;
	}

	// Fixture with one attacker at the origin facing 0, which is world -y. Victims are created by
	// each test and set up through PrepareVictim. Tests either open a hit window and call
	// TestAttack, which decides whether contact is made, or call ProcessSucceedingAttacking
	// directly to see only the reaction.
	class ActorHitTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// Both motions have the same two hit times and differ only in attack motion type, so a
			// different result between them comes from the type.
			m_kWorld.AddMotion(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK, HitMotion(1, {0.1f, 0.7f}));
			m_kWorld.AddMotion(MOTION_MODE_GENERAL, MOTION_COMBO_ATTACK_1, HitMotion(2, {0.1f, 0.7f}));
			// A skill motion whose attack event at 0.5 s sweeps 300 units forward.
			ActorWriter::SMotionData kSkill = ComboMotion(0, 0, 0);
			// Forward for an actor facing 0 is world -y, hence the negative value.
			kSkill.vecAccumulation = {0.0f, -300.0f, 0.0f};
			kSkill.bEvents         = true;
			ActorWriter::SEvent kEvent;
			kEvent.pkEvent       = AttackEvent(0.5f, 0.2f, Attack(2), {{SVector3(10, -50, 50), 30.0f}});
			kEvent.fStartingTime = 0.5f;
			kSkill.vecEvents.push_back(kEvent);
			m_kWorld.AddMotion(MOTION_MODE_GENERAL, MOTION_SPECIAL_1, kSkill);
			m_kWorld.AddEffect(c_szHitEffect);
			// Motions and the effect are all added before Build, and actors are prepared only
			// after it. A new motion belongs above this call.
			m_kWorld.Build();
			m_kWorld.Prepare(m_kAttacker, SVector3(0, 0, 0));
			// The knock-back tests pass this ID to SetLastAttacker to name this attacker as the
			// reported one.
			m_kAttacker.SetVirtualID(7);
			m_kAttacker.SetEventHandler(&m_kHandler);
		}

		// A victim 60 units before the attacker (facing it unless turned), one defending and one
		// body sphere around its middle.
		void PrepareVictim(CTestActor& rkVictim, const SVector3& c_rkAt = SVector3(0, -60, 0), float fRotation = 180.0f)
		{
			m_kWorld.Prepare(rkVictim, c_rkAt, fRotation);
			rkVictim.AddDefendingSphere(SVector3(0, 0, 50), 20.0f);
			rkVictim.AddBodySphere(SVector3(0, 0, 50), 20.0f);
			// The sphere offsets are relative to the victim, so they are placed last, once its
			// position, rotation and spheres are all set.
			rkVictim.PlaceSpheres();
		}

		// Declared before the attacker, so it is constructed first and destroyed after it.
		CCombatWorld      m_kWorld;
		CTestActor        m_kAttacker;
		CRecordingHandler m_kHandler;
	};
}

TEST_F(ActorHitTest, AnAttackEventWithHitLimitZeroStrikesSixteenVictimsAndRecordsTheSeventeenth)
{
	// The event's sphere lies exactly on the centre of a victim's spheres, so contact is certain
	// and only the counting is tested. ProcessMotionEventData opens the window without any motion
	// being played.
	auto pkEvent = AttackEvent(0.0f, 0.5f, Attack(2), {{SVector3(0, -60, 50), 30.0f}});
	m_kAttacker.ProcessMotionEventData(uint32_t(pkEvent->iStartingFrame), 0, pkEvent.get());
	ASSERT_EQ(m_kAttacker.GetAttackEvent().SphereVector.size(), 1u);

	// The attacker identifies struck victims by address. Holding them through pointers keeps those
	// addresses valid while the vector grows.
	std::vector<std::unique_ptr<CTestActor>> vecVictims;
	int iHits = 0;
	for (int i = 0; i < 17; ++i)
	{
		vecVictims.push_back(std::make_unique<CTestActor>());
		PrepareVictim(*vecVictims.back());
		vecVictims.back()->SetVirtualID(100 + uint32_t(i));
		iHits += m_kAttacker.TestAttack(*vecVictims.back()) ? 1 : 0;
	}
	// A limit of 0 does not mean no hits. Victims 1 to 16 return true and reach the handler; the
	// 17th is entered in the victim list but returns false, which gives 17 recorded against 16
	// reported.
	EXPECT_EQ(iHits, 16);
	EXPECT_EQ(m_kAttacker.GetHitVictimCount(), 17u);
	EXPECT_TRUE(m_kAttacker.IsHitVictim(vecVictims[16].get()));
	EXPECT_EQ(m_kHandler.m_vecVictims.size(), 16u);
	EXPECT_EQ(m_kHandler.m_vecLines.front(), "hit skill 0 vid 100 send 1");

	// Each victim once per window.
	EXPECT_FALSE(m_kAttacker.TestAttack(*vecVictims[0]));
	EXPECT_EQ(m_kHandler.m_vecVictims.size(), 16u);
}

TEST_F(ActorHitTest, AnAttackEventStrikesUpToItsLimitInsideItsWindowAndRange)
{
	// Same sphere as in the test above, but with a limit of 2.
	auto pkEvent = AttackEvent(0.0f, 0.5f, Attack(2, 0.0f, 2), {{SVector3(0, -60, 50), 30.0f}});
	m_kAttacker.ProcessMotionEventData(uint32_t(pkEvent->iStartingFrame), 0, pkEvent.get());
	CTestActor kA, kB, kC, kFar;
	PrepareVictim(kA);
	PrepareVictim(kB);
	PrepareVictim(kC);
	PrepareVictim(kFar, SVector3(0, -1000, 0));
	// Tested first on purpose: a miss must not use up the limit, since both following victims
	// still have to be struck.
	EXPECT_FALSE(m_kAttacker.TestAttack(kFar));	// 1000 units away
	EXPECT_TRUE(m_kAttacker.TestAttack(kA));
	EXPECT_TRUE(m_kAttacker.TestAttack(kB));
	EXPECT_FALSE(m_kAttacker.TestAttack(kC));	// the third of two

	// A new event empties the victims; its window closes after its during time.
	m_kAttacker.ProcessMotionEventData(uint32_t(pkEvent->iStartingFrame), 0, pkEvent.get());
	EXPECT_EQ(m_kAttacker.GetHitVictimCount(), 0u);
	// The list was just emptied, so kA is not refused as already struck. The refusal comes from
	// the clock, which now stands exactly one during time of 0.5 s after the event.
	m_kAttacker.SetLocalTime(m_kAttacker.GetLocalTime() + 0.5f);
	EXPECT_FALSE(m_kAttacker.TestAttack(kA));
}

TEST_F(ActorHitTest, HitDataOfTypeOneStrikesAgainAfterTheInvisibleTimeAndTypeTwoOnlyOnce)
{
	struct SCase
	{
		uint16_t wMotion;
		bool     isSecondHit;
	};
	for (const SCase& c : {SCase{MOTION_NORMAL_ATTACK, true}, SCase{MOTION_COMBO_ATTACK_1, false}})
	{
		// Ends the attack of the previous case, so that each case starts its motion from waiting.
		m_kAttacker.SetWaitMotion(0.0f);
		ASSERT_TRUE(m_kAttacker.InterceptMotionOnce(c.wMotion, 0.0f)) << c.wMotion;
		CTestActor kVictim;
		PrepareVictim(kVictim);
		// Without a tick there would be no frame length, and a hit position counts only if it
		// falls inside that frame.
		m_kWorld.Tick();	// the hit window is the last frame (16 or 17 ms)
		float fStart = m_kAttacker.GetCurrentMotion().fStartTime;

		m_kAttacker.SetLocalTime(fStart + 0.05f);
		EXPECT_FALSE(m_kAttacker.TestAttack(kVictim)) << "no position passed yet";
		// A frame of 16 or 17 ms ending at 0.105 s begins near 0.088 s and so contains the
		// position at 0.1 s. The same margin is used for 0.705 s and the position at 0.7 s.
		m_kAttacker.SetLocalTime(fStart + 0.105f);
		EXPECT_TRUE(m_kAttacker.TestAttack(kVictim)) << c.wMotion;
		EXPECT_FALSE(m_kAttacker.TestAttack(kVictim)) << "still struck";
		m_kAttacker.SetLocalTime(fStart + 0.705f);	// 0.6 s later, past the invisible time of 0.5
		EXPECT_EQ(m_kAttacker.TestAttack(kVictim), c.isSecondHit) << c.wMotion;

		// Out of the 300-unit range nothing is tested.
		CTestActor kFar;
		PrepareVictim(kFar, SVector3(0, -300, 0));
		EXPECT_FALSE(m_kAttacker.TestAttack(kFar));
	}
}

TEST_F(ActorHitTest, ReactionsFollowTheHittingTypeTheFacingAndTheStun)
{
	struct SCase
	{
		const char* szName;
		int         iHittingType;
		float       fVictimRotation;	// 180: facing the attacker
		bool        isStun, isResist;
		uint32_t    eType;
		uint16_t    wMotion;			// the victim's motion afterwards
		// Motions waiting behind the current one. A flinch leaves one, a knock-down two with the
		// stand-up first, and a victim that dies leaves none.
		size_t      uQueued;
		bool        isDead, isShaken;
	};
	// Type 1 knocks down and type 2 flinches, unless the victim changes that. Resistance turns a
	// knock-down into a flinch. Stun makes either hit fatal, but a type 1 hit still plays the fall
	// while a type 2 hit goes straight to the dead motion. A stone never flinches or falls, and a
	// building ignores even the stun.
	const SCase c_akCases[] = {
		{"flinch, face to face", 2, 180, false, false, CActorInstance::TYPE_ENEMY, MOTION_DAMAGE, 1, false, true},
		{"flinch from behind", 2, 0, false, false, CActorInstance::TYPE_ENEMY, MOTION_DAMAGE_BACK, 1, false, true},
		{"knock-back immune flinches", 1, 180, false, true, CActorInstance::TYPE_ENEMY, MOTION_DAMAGE, 1, false, true},
		{"knock-down, face to face", 1, 180, false, false, CActorInstance::TYPE_ENEMY, MOTION_DAMAGE_FLYING, 2, false, true},
		{"knock-down from behind", 1, 0, false, false, CActorInstance::TYPE_ENEMY, MOTION_DAMAGE_FLYING_BACK, 2, false, true},
		{"stunned, knock-down: falls dead", 1, 180, true, false, CActorInstance::TYPE_ENEMY, MOTION_DAMAGE_FLYING, 0, true, true},
		{"stunned, flinch: dies at once", 2, 180, true, false, CActorInstance::TYPE_ENEMY, MOTION_DEAD, 0, true, false},
		{"type 2 only shakes", 1, 180, false, false, CActorInstance::TYPE_STONE, MOTION_WAIT, 0, false, true},
		{"stunned type 2 dies", 1, 180, true, false, CActorInstance::TYPE_STONE, MOTION_DEAD, 0, true, false},
		{"building: no reaction", 1, 180, true, false, CActorInstance::TYPE_BUILDING, MOTION_WAIT, 0, false, false},
	};
	for (const SCase& c : c_akCases)
	{
		// A new victim for each row, because death, stun and queued motions would carry over.
		CTestActor kVictim;
		kVictim.SetActorType(c.eType);
		PrepareVictim(kVictim, SVector3(0, -60, 0), c.fVictimRotation);
		kVictim.SetStun(c.isStun);
		kVictim.SetResistKnockBack(c.isResist);
		// The force is 0, so no row mixes a push into the reaction.
		m_kAttacker.ProcessSucceedingAttacking(Attack(c.iHittingType), kVictim, SVector3(0, -30, 50), 0, 1);
		EXPECT_EQ(kVictim.GetCurrentMotionIndex(), c.wMotion) << c.szName;
		EXPECT_EQ(kVictim.GetMotionQueue().size(), c.uQueued) << c.szName;
		EXPECT_EQ(kVictim.IsDead(), c.isDead) << c.szName;
		EXPECT_EQ(kVictim.GetShakeEndTime() != 0, c.isShaken) << c.szName;
		if (c.uQueued == 2)
		{
			// The stand-up has to match the side the victim fell on.
			uint16_t wStandUp = c.wMotion == MOTION_DAMAGE_FLYING_BACK ? MOTION_STAND_UP_BACK : MOTION_STAND_UP;
			EXPECT_EQ(GetMotionIndexOfKey(kVictim.GetMotionQueue()[0].dwMotionKey), wStandUp) << c.szName;
		}
	}

	// An unknown hitting type only logs; type 0 does nothing at all.
	CTestActor kVictim;
	PrepareVictim(kVictim);
	std::string strErrors = ErrorsOf([&] { m_kAttacker.ProcessSucceedingAttacking(Attack(3), kVictim, SVector3(), 0, 1); });
	EXPECT_NE(strErrors.find("ProcessSucceedingAttacking: Unknown AttackingData.iHittingType 3"), std::string::npos) << strErrors;
	// Type 0 must not even report a hit, so the handler's line count stays as it was.
	size_t uHits = m_kHandler.m_vecLines.size();
	m_kAttacker.ProcessSucceedingAttacking(Attack(0), kVictim, SVector3(), 0, 1);
	EXPECT_EQ(m_kHandler.m_vecLines.size(), uHits);
}

TEST_F(ActorHitTest, ABuildingGetsTheHitEffectThirtyUnitsInFrontOfTheAttacker)
{
	uint32_t dwEffect = 0;
	ASSERT_TRUE(CEffectManager::Instance().RegisterEffectWithID(c_szHitEffect, &dwEffect));
	m_kAttacker.SetHitEffect(dwEffect);
	CTestActor kBuilding;
	kBuilding.SetActorType(CActorInstance::TYPE_BUILDING);
	// The building's origin is 300 units away, so an effect placed at the victim would show up at
	// y -300 and not at -30.
	PrepareVictim(kBuilding, SVector3(0, -300, 0));
	size_t uBefore = CEffectManager::Instance().GetInstanceCount();
	// The force of 10 is there to show that a building is not pushed even by an attack that has
	// one.
	m_kAttacker.ProcessSucceedingAttacking(Attack(1, 10.0f), kBuilding, SVector3(), 0, 1);
	ASSERT_EQ(CEffectManager::Instance().GetInstanceCount(), uBefore + 1);
	EXPECT_EQ(kBuilding.GetCurrentMotionIndex(), MOTION_WAIT);
	EXPECT_FALSE(kBuilding.IsPushed());

	// A plain victim gets it where it stands, turned toward the attacker.
	CTestActor kVictim;
	PrepareVictim(kVictim, SVector3(60, 0, 0));
	m_kAttacker.ProcessSucceedingAttacking(Attack(2), kVictim, SVector3(), 0, 1);
	ASSERT_EQ(CEffectManager::Instance().GetInstanceCount(), uBefore + 2);

	std::vector<SVector3> vecPlaces;
	// The scan relies on the building's effect having the lower index, since it was created first.
	// The translation is in the fourth row of the matrix.
	for (uint32_t dwIndex = 0; dwIndex < 64 && vecPlaces.size() < 2; ++dwIndex)
		if (CEffectInstance* pkInstance = CEffectManager::Instance().GetInstance(dwIndex))
		{
			const SMatrix& c_rk = pkInstance->GetGlobalMatrix();
			vecPlaces.push_back(SVector3(c_rk.m[3][0], c_rk.m[3][1], c_rk.m[3][2]));
		}
	ASSERT_EQ(vecPlaces.size(), 2u);
	EXPECT_NEAR(vecPlaces[0].y, -30.0f, 1e-3f);
	EXPECT_NEAR(vecPlaces[0].x, 0.0f, 1e-3f);
	EXPECT_NEAR(vecPlaces[1].x, 60.0f, 1e-3f);
}

TEST_F(ActorHitTest, OnlyARecentlyReportedAttackerOrAStunPushesAVictim)
{
	// The push direction runs from this point to the victim, not from the attacker's current
	// position.
	m_kAttacker.SetAttackStartMapPosition(SVector3(0, 0, 0));
	struct SCase
	{
		const char* szName;
		uint32_t    dwReportedVID;
		float       fReportAge;	// seconds of the victim's clock
		bool        isStun;
		uint32_t    eType;
		bool        isPushed;
	};
	const SCase c_akCases[] = {
		{"reported now", 7, 0.0f, false, CActorInstance::TYPE_ENEMY, true},
		{"reported 3 s ago", 7, 3.0f, false, CActorInstance::TYPE_ENEMY, true},
		{"reported 3.5 s ago", 7, 3.5f, false, CActorInstance::TYPE_ENEMY, false},
		{"reported for another", 8, 0.0f, false, CActorInstance::TYPE_ENEMY, false},
		{"never reported, stunned", 0, 0.0f, true, CActorInstance::TYPE_ENEMY, true},
		{"an NPC", 7, 0.0f, false, CActorInstance::TYPE_NPC, false},
		{"a player, by a non-main attacker", 7, 0.0f, false, CActorInstance::TYPE_PC, false},
	};
	for (const SCase& c : c_akCases)
	{
		CTestActor kVictim;
		kVictim.SetActorType(c.eType);
		PrepareVictim(kVictim);
		// The report is stamped with the victim's clock, so it has to come before the clock is
		// moved on. Swapped, every report would have age 0.
		kVictim.SetLastAttacker(c.dwReportedVID);
		kVictim.SetLocalTime(kVictim.GetLocalTime() + c.fReportAge);
		kVictim.SetStun(c.isStun);
		m_kAttacker.ProcessSucceedingAttacking(Attack(1, 3.0f), kVictim, SVector3(), 0, 1);
		EXPECT_EQ(kVictim.IsPushed(), c.isPushed) << c.szName;
		EXPECT_EQ(kVictim.IsPushedByHit(), c.isPushed) << c.szName;
		if (c.isPushed)
		{
			// Away from where the attack began: world -y.
			EXPECT_NEAR(kVictim.GetPhysics().GetLastPosition().y, -13.5f, 0.05f) << c.szName;
			// The attack start and the victim share x 0, so the push has no sideways part.
			EXPECT_NEAR(kVictim.GetPhysics().GetLastPosition().x, 0.0f, 1e-3f) << c.szName;
		}
	}
}

TEST_F(ActorHitTest, AKnockBackIntoABlockOrFromTheVictimsOwnPointDoesNotPush)
{
	CTestActor kVictim;
	PrepareVictim(kVictim);
	kVictim.SetLastAttacker(7);
	{
		// Unblocked, the push would end at y -73.5, beyond the border at -61. The inner scope
		// removes the blocked ground again, so the second half is refused for its own reason.
		CGridWorld kWorld([](const SVector3& p) { return p.y < -61.0f; });
		m_kAttacker.ProcessSucceedingAttacking(Attack(1, 3.0f), kVictim, SVector3(), 0, 1);
		EXPECT_FALSE(kVictim.IsPushed());
		EXPECT_EQ(kVictim.GetPositionVectorRef(), SVector3(0, -60, 0));
	}

	// The attack began where the victim stands: no direction, no push, nothing undefined.
	m_kAttacker.SetAttackStartMapPosition(SVector3(0, 60, 0));
	// Map y is the negated world y, so map (0, 60, 0) is the victim's world point (0, -60, 0) and
	// the direction has length zero.
	m_kAttacker.ProcessSucceedingAttacking(Attack(1, 3.0f), kVictim, SVector3(), 0, 1);
	EXPECT_FALSE(kVictim.IsPushed());
	// Normalising a zero-length direction would leave a NaN here.
	EXPECT_TRUE(std::isfinite(kVictim.GetPhysics().GetLastPosition().x));
}

TEST_F(ActorHitTest, TheMainAttackerRecordsLongKnockBacksAndMakesItsVictimsInvincible)
{
	// Being the main actor is what lets this attacker push a player; the same hit by another
	// attacker does not.
	m_kAttacker.SetMainActor();
	CTestActor kVictim;
	kVictim.SetActorType(CActorInstance::TYPE_PC);
	PrepareVictim(kVictim);
	// Set before SetLastAttacker, so the report is fresh on this clock. The invincibility also
	// ends on it: 50 plus the invisible time of 0.4 gives 50.4.
	kVictim.SetLocalTime(50.0f);	// the victim's clock runs apart from the attacker's
	kVictim.SetLastAttacker(7);
	m_kAttacker.ProcessSucceedingAttacking(Attack(2, 3.0f, 0, 0.4f), kVictim, SVector3(), 0, 1);
	EXPECT_TRUE(kVictim.IsPushed());
	EXPECT_EQ(kVictim.GetKnockBackAttackerVID(), 0u);	// 13.5 units: too short to record
	EXPECT_TRUE(kVictim.IsInvincible());
	EXPECT_FLOAT_EQ(kVictim.GetInvincibleEndTime(), 50.4f);
	EXPECT_FALSE(m_kAttacker.TestAttack(kVictim));
	kVictim.SetLocalTime(50.41f);
	EXPECT_FALSE(kVictim.IsInvincible());

	CTestActor kFar;
	kFar.SetActorType(CActorInstance::TYPE_PC);
	PrepareVictim(kFar);
	kFar.SetLastAttacker(7);
	m_kWorld.Tick();
	m_kAttacker.ProcessSucceedingAttacking(Attack(2, 20.0f), kFar, SVector3(), 0, 1);	// 20 + 19.7 + ...: hundreds of units
	EXPECT_EQ(kFar.GetKnockBackAttackerVID(), 7u);
	EXPECT_NE(kFar.GetKnockBackTime(), 0u);
	// The place where the victim stood before the push, as a map position.
	EXPECT_EQ(kFar.GetKnockBackStartPosition(), SVector3(0, 60, 0));
}

TEST_F(ActorHitTest, DeathAndFlyingObjectHits)
{
	CTestActor kVictim;
	PrepareVictim(kVictim);
	// Gives the same result as a type 2 hit from the front: damage motion, one queued motion and a
	// shake.
	kVictim.OnHitByFlyingObject();
	EXPECT_EQ(kVictim.GetCurrentMotionIndex(), MOTION_DAMAGE);
	ASSERT_EQ(kVictim.GetMotionQueue().size(), 1u);
	EXPECT_NE(kVictim.GetShakeEndTime(), 0u);

	// A looping run with a new rotation, so that Die has to break off a movement and take over the
	// current facing.
	kVictim.SetLoopMotion(MOTION_RUN, 0.0f);
	kVictim.SetRotation(45.0f);
	kVictim.Die();
	EXPECT_TRUE(kVictim.IsDead());
	EXPECT_EQ(kVictim.GetCurrentMotionIndex(), MOTION_DEAD);
	EXPECT_EQ(kVictim.GetAdvancingRotation(), 45.0f);
	EXPECT_TRUE(kVictim.IsInvincible());
	kVictim.Die();	// once
	EXPECT_EQ(kVictim.GetCurrentMotionIndex(), MOTION_DEAD);

	CTestActor kStunned;
	PrepareVictim(kStunned);
	kStunned.SetStun(true);
	// As with a flinch, a stunned victim dies from the hit.
	kStunned.OnHitByFlyingObject();
	EXPECT_TRUE(kStunned.IsDead());
}

TEST_F(ActorHitTest, SkillThirtyThreeDragsARecentlyKnockedBackPlayerAlongTheAttackPath)
{
	m_kAttacker.SetMainActor();
	ASSERT_TRUE(m_kAttacker.InterceptMotionOnce(MOTION_SPECIAL_1, 0.0f));
	// Halfway to the attack event at 0.5 s, which leaves 0.25 s for the drag.
	m_kAttacker.SetLocalTime(m_kAttacker.GetCurrentMotion().fStartTime + 0.25f);
	m_kWorld.Tick();

	struct SCase
	{
		const char* szName;
		uint32_t    dwKnockBackAge;	// ms
		uint32_t    dwSkill;
		bool        isBlocked, isSlid;
	};
	const SCase c_akCases[] = {
		{"knocked back 1 s ago", 1000, 33, false, true},
		{"knocked back 2.5 s ago", 2500, 33, false, false},
		{"another skill", 1000, 34, false, false},
		{"the way is blocked", 1000, 33, true, false},
	};
	for (const SCase& c : c_akCases)
	{
		// The drag would end at world y -125, so ground blocked beyond -100 lies in its way.
		CGridWorld kWorld([&](const SVector3& p) { return c.isBlocked && p.y < -100.0f; });
		CTestActor kVictim;
		kVictim.SetActorType(CActorInstance::TYPE_PC);
		PrepareVictim(kVictim);
		// With a timer at 17 ms and an age of 1000, the stored time wraps to 4294966313;
		// subtracting it from 17 and reading the result as signed gives 1000 again.
		kVictim.SetKnockBack(CTimer::Instance().GetMilliseconds() - c.dwKnockBackAge, 7);	// wraps below 0: a signed age
		// The attack has no force, so a push can only come from the drag.
		m_kAttacker.ProcessSucceedingAttacking(Attack(2), kVictim, SVector3(), c.dwSkill, 1);
		EXPECT_EQ(kVictim.IsPushed(), c.isSlid) << c.szName;
		if (!c.isSlid)
			continue;
		// The event 0.25 s ahead: its sphere (10, -50) and a quarter of the 300-unit sweep, turned
		// by the attacker's facing.
		SVector3 kEnd = kVictim.GetPushEndMapPosition();
		EXPECT_NEAR(kEnd.x, -10.0f, 1e-3f) << c.szName;
		// 50 units to the sphere plus 300 x 0.25 = 75 gives 125, positive because map y is
		// negated.
		EXPECT_NEAR(kEnd.y, 125.0f, 1e-3f) << c.szName;
		EXPECT_NEAR(kVictim.GetPhysics().GetXCurve().GetRemainingTime(), 0.2f, 1e-5f) << c.szName;	// 0.25 s x 0.8
	}
}
