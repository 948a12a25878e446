// Flights as scenarios: stand-in actors in the real culling tree, buildings with collision shapes
// and a grid world as the map. Speeds and steps are chosen so that every step is exact.
#include "actor/FlyTrace.h"
#include "actor/FlyingData.h"
#include "actor/FlyingInstance.h"
#include "effect/EffectClock.h"
#include "effect/EffectInstance.h"
#include "tests/actor/FlyTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace flytest;

namespace
{
	const SVector3 c_v3Origin(0.0f, 0.0f, 0.0f);

	// 400 units per second along the aim; 0.125 s steps make 50 units each.
	FlyWriter::SFlyingData Straight(float fRange = 3000.0f)
	{
		FlyWriter::SFlyingData k;
		k.fInitialVelocity = 400.0f;
		k.fRange           = fRange;
		return k;
	}

	class FlyingInstanceTest : public CFlyTest
	{
	protected:
		CFlyingInstance* Launch(uint32_t dwID, const SVector3& c_rkStart, const CFlyTarget& c_rkTarget, bool bNotify = false)
		{
			CFlyingInstance* pkInstance = m_pkManager->CreateFlyInstance(dwID, c_rkStart, c_rkTarget, bNotify);
			EXPECT_NE(pkInstance, nullptr);
			if (pkInstance)
			{
				pkInstance->SetEventHandler(&m_kHandler);
				pkInstance->SetEventIndex(7);
			}
			return pkInstance;
		}

		// Steps until the manager holds no instance (at most iFrames steps); the steps taken.
		int RunOut(float fStep, int iFrames)
		{
			int i = 0;
			while (m_pkManager->GetInstanceCount() && i < iFrames)
			{
				Step(fStep);
				++i;
			}
			return i;
		}

		// The bomb effects made so far (these flights carry no effect of their own).
		size_t BombCount() const { return EffectInstanceCount(); }

		CRecordingHandler m_kHandler;
	};
}

TEST_F(FlyingInstanceTest, PierceTwoHitsThreeMonstersEachOnce)
{
	AddEffects();
	FlyWriter::SFlyingData k = Straight();
	k.iHitOnAnotherMonster = 1;
	k.iPierceCount         = 2;
	k.strBombEffect        = "bomb.mse";
	const uint32_t c_dwID = Register("pierce.msf", k);
	// Big bodies and short steps: the arrow stays inside each one for several frames.
	CTestActor kFirst(1001, SVector3(0.0f, -300.0f, 0.0f), 50.0f);
	CTestActor kSecond(1002, SVector3(0.0f, -600.0f, 0.0f), 50.0f);
	CTestActor kThird(1003, SVector3(0.0f, -900.0f, 0.0f), 50.0f);
	CTestActor kBeside(1004, SVector3(300.0f, -450.0f, 0.0f), 50.0f);
	CFlyingInstance* pkArrow = Launch(c_dwID, c_v3Origin, CFlyTarget(SVector3(0.0f, -100000.0f, 0.0f)));
	ASSERT_NE(pkArrow, nullptr);

	RunOut(0.125f, 100);
	EXPECT_EQ(m_kHandler.m_vecCalls, (std::vector<std::string>{"other 7 1001", "other 7 1002", "other 7 1003"}));
	EXPECT_EQ(m_pkManager->GetInstanceCount(), 0u);
	EXPECT_EQ(BombCount(), 3u);	// at the first two, then the explosion at the third
	EXPECT_EQ(kFirst.m_iHitCount + kSecond.m_iHitCount + kThird.m_iHitCount, 0);	// they were never its target
}

TEST_F(FlyingInstanceTest, ANegativePierceCountExplodesAtTheFirstHit)
{
	FlyWriter::SFlyingData k = Straight();
	k.iHitOnAnotherMonster = 1;
	k.iPierceCount         = -3;	// as none, never counted down past any limit
	const uint32_t c_dwID = Register("negative.msf", k);
	CTestActor kFirst(1001, SVector3(0.0f, -300.0f, 0.0f), 50.0f);
	CTestActor kSecond(1002, SVector3(0.0f, -600.0f, 0.0f), 50.0f);
	ASSERT_NE(Launch(c_dwID, c_v3Origin, CFlyTarget(SVector3(0.0f, -100000.0f, 0.0f))), nullptr);
	RunOut(0.125f, 100);
	EXPECT_EQ(m_kHandler.m_vecCalls, (std::vector<std::string>{"other 7 1001"}));
}

TEST_F(FlyingInstanceTest, APositionTargetNearThePathExplodesAtOnce)
{
	AddEffects();
	FlyWriter::SFlyingData k = Straight();
	k.strBombEffect = "bomb.mse";
	const uint32_t c_dwID = Register("position.msf", k);
	struct SCase { const char* c_szName; SVector3 v3Target; int iFramesToEnd; };
	// The first step runs from y 0 to y -50; a bomb range of 10 (the default) around the path.
	const SCase c_akCases[] = {
		{"on the path", SVector3(0.0f, -40.0f, 0.0f), 1},
		{"beside it within range", SVector3(9.0f, -40.0f, 0.0f), 1},
		{"behind the start within range", SVector3(0.0f, 10.0f, 0.0f), 1},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		Launch(c_dwID, c_v3Origin, CFlyTarget(c.v3Target));
		EXPECT_EQ(RunOut(0.125f, 100), c.iFramesToEnd);
	}
	EXPECT_EQ(BombCount(), 3u);

	// A point ahead is reached when the path comes within range of it; nothing is reported.
	Launch(c_dwID, c_v3Origin, CFlyTarget(SVector3(0.0f, -1000.0f, 0.0f)));
	EXPECT_EQ(RunOut(0.125f, 200), 20);
	EXPECT_TRUE(m_kHandler.m_vecCalls.empty());
	EXPECT_EQ(BombCount(), 4u);
}

TEST_F(FlyingInstanceTest, AnObjectTargetIsHitOnlyOnce)
{
	AddEffects();
	FlyWriter::SFlyingData k = Straight(700.0f);
	k.iPierceCount  = 1;
	k.strBombEffect = "bomb.mse";
	const uint32_t c_dwID = Register("object.msf", k);
	CTestActor kTarget(2001, SVector3(0.0f, -200.0f, 0.0f), 20.0f);
	CFlyingInstance* pkArrow = Launch(c_dwID, c_v3Origin, CFlyTarget(&kTarget), true);
	ASSERT_NE(pkArrow, nullptr);
	EXPECT_EQ(kTarget.GetFlyTargeterCount(), 1u);

	RunOut(0.125f, 100);
	EXPECT_EQ(m_kHandler.m_vecCalls, (std::vector<std::string>{"target 7", "range"}));
	EXPECT_EQ(kTarget.m_iHitCount, 1);
	EXPECT_EQ(BombCount(), 1u);	// the pierce; running out of range explodes without one
	EXPECT_EQ(kTarget.GetFlyTargeterCount(), 0u);	// the cleared instance left the target's set

	// Without the notify flag the object hears nothing; the handler still does.
	CFlyingInstance* pkQuiet = Launch(c_dwID, c_v3Origin, CFlyTarget(&kTarget), false);
	ASSERT_NE(pkQuiet, nullptr);
	RunOut(0.125f, 100);
	EXPECT_EQ(kTarget.m_iHitCount, 1);
	EXPECT_EQ(m_kHandler.m_vecCalls.size(), 4u);
}

TEST_F(FlyingInstanceTest, ATargetThatGoesAwayLeavesItsLastPoint)
{
	AddEffects();
	FlyWriter::SFlyingData k = Straight();
	k.strBombEffect = "bomb.mse";
	const uint32_t c_dwID = Register("vanish.msf", k);
	auto pkTarget = std::make_unique<CTestActor>(3001, SVector3(0.0f, -1000.0f, 0.0f), 20.0f);
	CFlyingInstance* pkArrow = Launch(c_dwID, c_v3Origin, CFlyTarget(pkTarget.get()));
	ASSERT_NE(pkArrow, nullptr);
	Step(0.125f);
	pkTarget.reset();
	EXPECT_TRUE(pkArrow->GetTarget().IsPosition());
	EXPECT_EQ(pkArrow->GetTarget().GetLastPosition(), SVector3(0.0f, -1000.0f, 0.0f));
	const int c_iFrames = RunOut(0.125f, 100);
	EXPECT_EQ(c_iFrames, 19);	// 1000 units in 50-unit steps, the first taken already
	EXPECT_TRUE(m_kHandler.m_vecCalls.empty());
	EXPECT_EQ(BombCount(), 1u);
}

TEST_F(FlyingInstanceTest, RangeLeftAtExactlyZeroFliesOn)
{
	AddEffects();
	FlyWriter::SFlyingData k = Straight(200.0f);
	k.strBombEffect = "bomb.mse";
	const uint32_t c_dwID = Register("range.msf", k);
	CFlyingInstance* pkArrow = Launch(c_dwID, c_v3Origin, CFlyTarget(SVector3(0.0f, -100000.0f, 0.0f)));
	ASSERT_NE(pkArrow, nullptr);
	Step(0.25f);	// 100 units
	EXPECT_EQ(pkArrow->GetRemainRange(), 100.0f);
	Step(0.25f);
	EXPECT_EQ(pkArrow->GetRemainRange(), 0.0f);
	ASSERT_EQ(m_pkManager->GetInstanceCount(), 1u);
	EXPECT_TRUE(m_kHandler.m_vecCalls.empty());
	Step(0.25f);
	EXPECT_EQ(m_pkManager->GetInstanceCount(), 0u);
	EXPECT_EQ(m_kHandler.m_vecCalls, (std::vector<std::string>{"range"}));
	EXPECT_EQ(BombCount(), 0u);
}

TEST_F(FlyingInstanceTest, OneFrameOfMotionAddsAccelerationAndGravity)
{
	FlyWriter::SFlyingData k = Straight();
	k.fGravity        = -800.0f;
	k.vecAcceleration = std::vector<float>{0.0f, -160.0f, 0.0f};	// along the local axis: turned with the object
	const uint32_t c_dwID = Register("motion.msf", k);
	CFlyingInstance* pkArrow = Launch(c_dwID, c_v3Origin, CFlyTarget(SVector3(0.0f, -1000.0f, 0.0f)));
	ASSERT_NE(pkArrow, nullptr);
	EXPECT_EQ(pkArrow->GetVelocity(), SVector3(0.0f, -400.0f, 0.0f));
	Step(0.125f);
	EXPECT_EQ(pkArrow->GetVelocity(), SVector3(0.0f, -420.0f, -100.0f));
	EXPECT_EQ(pkArrow->GetPosition(), SVector3(0.0f, -52.5f, -12.5f));
	EXPECT_FLOAT_EQ(pkArrow->GetRemainRange(), 3000.0f - std::sqrt(52.5f * 52.5f + 12.5f * 12.5f));
}

TEST_F(FlyingInstanceTest, HomingTurnsTowardAMovedTarget)
{
	struct SCase { const char* c_szName; float fMaxAngle, fStartTime, fMinTurn, fMaxTurn; };
	const SCase c_akCases[] = {
		{"above 180 degrees: fully in one frame", 200.0f, 0.0f, 89.99f, 90.01f},
		{"3 degrees: a limited turn per frame", 3.0f, 0.0f, 0.5f, 6.001f},
		{"before the homing start time: none", 200.0f, 1.0f, 0.0f, 0.05f},
	};
	int i = 0;
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		FlyWriter::SFlyingData k = Straight();
		k.iHomingFlag      = 1;
		k.fHomingMaxAngle  = c.fMaxAngle;
		k.fHomingStartTime = c.fStartTime;
		const uint32_t c_dwID = Register("homing" + std::to_string(i++) + ".msf", k);
		const SVector3 c_v3Start(0.0f, 0.0f, 100.0f);
		CTestActor kTarget(4001, SVector3(0.0f, -1000.0f, 100.0f), 20.0f);
		CFlyingInstance* pkArrow = Launch(c_dwID, c_v3Start, CFlyTarget(&kTarget));
		ASSERT_NE(pkArrow, nullptr);
		const SVector3 c_v3Before = pkArrow->GetVelocity();
		kTarget.MoveTo(SVector3(1000.0f, 0.0f, 100.0f));	// a right angle away
		Step(0.125f);
		EXPECT_GE(AngleBetween(c_v3Before, pkArrow->GetVelocity()), c.fMinTurn);
		EXPECT_LE(AngleBetween(c_v3Before, pkArrow->GetVelocity()), c.fMaxTurn);
		EXPECT_NEAR(Vec3Length(pkArrow->GetVelocity()), 400.0f, 0.01f);
		m_pkManager->DestroyFlyInstances();
	}
}

TEST_F(FlyingInstanceTest, AimAtTheStartPointKeepsTheBaseRotation)
{
	FlyWriter::SFlyingData k = Straight();
	k.fConeAngle = 30.0f;
	const uint32_t c_dwID = Register("self.msf", k);
	CFlyingInstance* pkArrow = Launch(c_dwID, c_v3Origin, CFlyTarget(c_v3Origin));
	ASSERT_NE(pkArrow, nullptr);
	// The cone angle turns the forward axis 30 degrees; the yaw of -90 makes that turn vertical.
	const SVector3 c_v3Velocity = pkArrow->GetVelocity();
	EXPECT_TRUE(IsFiniteVector(c_v3Velocity));
	EXPECT_NEAR(AngleBetween(c_v3Velocity, SVector3(0.0f, -1.0f, 0.0f)), 30.0f, 0.01f);
	EXPECT_NEAR(c_v3Velocity.x, 0.0f, 0.001f);
	EXPECT_NEAR(std::fabs(c_v3Velocity.z), 200.0f, 0.01f);
	EXPECT_NEAR(Vec3Length(c_v3Velocity), 400.0f, 0.01f);

	// Parallel flight aims 50 units above the target.
	k.fConeAngle.reset();
	k.iMaintainParallelFlag = 1;
	const uint32_t c_dwParallel = Register("parallel.msf", k);
	CFlyingInstance* pkParallel = Launch(c_dwParallel, c_v3Origin, CFlyTarget(SVector3(0.0f, -1000.0f, 0.0f)));
	ASSERT_NE(pkParallel, nullptr);
	EXPECT_NEAR(AngleBetween(pkParallel->GetVelocity(), SVector3(0.0f, -1000.0f, 50.0f)), 0.0f, 0.01f);
}

TEST_F(FlyingInstanceTest, SpreadStaysWithinSixtyDegreesOfTheAim)
{
	FlyWriter::SFlyingData k = Straight();
	k.iSpreadingFlag = 1;
	const uint32_t c_dwID = Register("spread.msf", k);
	const SVector3 c_v3Aim(1000.0f, -1000.0f, 0.0f);
	std::set<int> kSet_iDirections;
	float         fWidest = 0.0f;
	for (int i = 0; i < 200; ++i)
	{
		CFlyingInstance* pkArrow = Launch(c_dwID, c_v3Origin, CFlyTarget(c_v3Aim));
		ASSERT_NE(pkArrow, nullptr);
		const float c_fAngle = AngleBetween(pkArrow->GetVelocity(), c_v3Aim);
		EXPECT_LE(c_fAngle, 60.01f);
		fWidest = std::fmax(fWidest, c_fAngle);
		kSet_iDirections.insert(int(std::lround(pkArrow->GetVelocity().x)));
	}
	EXPECT_GT(fWidest, 20.0f);
	EXPECT_GT(kSet_iDirections.size(), 50u);
}

TEST_F(FlyingInstanceTest, AttachedEffectsArePlacedByFlyType)
{
	AddEffects();
	FlyWriter::SFlyingData k = Straight();
	struct SCase { const char* c_szName; int iType, iFlyType; float fPeriod; float fOffsetBelow; };
	// Aimed along -y the object's rotation is a yaw of -90 degrees: an offset of (-d, 0, 0)
	// (roll 90) ends up as (0, 0, -d). After one second of flight (t = 1) with amplitude 8:
	const SCase c_akCases[] = {
		{"type 1 at the object", 1, 1, 0.0f, 0.0f},
		{"type 2 at its distance", 1, 2, 0.0f, 10.0f},
		{"type 3, period 0: no offset", 1, 3, 0.0f, 0.0f},
		{"type 4, period 0: no offset", 1, 4, 0.0f, 0.0f},
		{"type 3, period 4: a quarter swing", 1, 3, 4.0f, 8.0f},
		{"type 4, period 4: rising", 1, 4, 4.0f, float(8.0 * std::exp(-0.25) * 0.25)},
		{"type 7 follows as type 1", 1, 7, 4.0f, 0.0f},
		{"a record of type 2 makes no effect", 2, 1, 0.0f, 0.0f},
	};
	for (const SCase& c : c_akCases)
	{
		FlyWriter::SAttach a;
		a.iType         = c.iType;
		a.iFlyType      = c.iFlyType;
		a.strAttachFile = "ring.mse";
		a.fRoll         = 90.0f;
		a.fDistance     = 10.0f;
		a.fPeriod       = c.fPeriod;
		a.fAmplitude    = 8.0f;
		k.vecAttach.push_back(a);
	}
	const uint32_t c_dwID = Register("attach.msf", k);
	CFlyingInstance* pkArrow = Launch(c_dwID, c_v3Origin, CFlyTarget(SVector3(0.0f, -100000.0f, 0.0f)));
	ASSERT_NE(pkArrow, nullptr);
	ASSERT_EQ(pkArrow->GetAttachInstanceCount(), 7u);
	EXPECT_EQ(EffectInstanceCount(), 7u);
	Step(1.0f);
	ASSERT_EQ(pkArrow->GetPosition(), SVector3(0.0f, -400.0f, 0.0f));
	for (size_t i = 0; i < pkArrow->GetAttachInstanceCount(); ++i)
	{
		const CFlyingInstance::SFlyingAttachInstance& c_rkAttach = pkArrow->GetAttachInstance(i);
		const SCase& c = c_akCases[c_rkAttach.dwAttachIndex];
		SCOPED_TRACE(c.c_szName);
		CEffectInstance* pkEffect = m_pkEffects->GetInstance(c_rkAttach.dwEffectInstanceIndex);
		ASSERT_NE(pkEffect, nullptr);
		const SMatrix& c_rkMatrix = pkEffect->GetGlobalMatrix();
		EXPECT_NEAR(c_rkMatrix.m[3][0], 0.0f, 1e-3f);
		EXPECT_NEAR(c_rkMatrix.m[3][1], -400.0f, 1e-3f);
		EXPECT_NEAR(c_rkMatrix.m[3][2], -c.fOffsetBelow, 1e-3f);
	}
	// Clearing the instance takes its effects with it.
	m_pkManager->DestroyFlyInstances();
	EXPECT_EQ(EffectInstanceCount(), 0u);

	// An effect that cannot be made keeps no index, so the flight never moves or ends another's.
	FlyWriter::SFlyingData kMissing = Straight();
	FlyWriter::SAttach     kAttach;
	kAttach.strAttachFile = "missing.mse";
	kMissing.vecAttach.push_back(kAttach);
	testing::internal::CaptureStderr();
	const uint32_t c_dwMissing = Register("missing.msf", kMissing);
	CFlyingInstance* pkLonely = Launch(c_dwMissing, c_v3Origin, CFlyTarget(SVector3(0.0f, -100000.0f, 0.0f)));
	testing::internal::GetCapturedStderr();
	ASSERT_NE(pkLonely, nullptr);
	ASSERT_EQ(pkLonely->GetAttachInstanceCount(), 1u);
	EXPECT_EQ(pkLonely->GetAttachInstance(0).dwEffectInstanceIndex, 0u);
	const uint32_t c_dwOther = m_pkEffects->CreateEffect(GetFlyingFileID(std::string(c_szFolder) + "ring.mse"), SVector3(5.0f, 5.0f, 5.0f), SVector3());
	ASSERT_NE(m_pkEffects->GetInstance(c_dwOther), nullptr);
	Step(0.125f);
	m_pkManager->DestroyFlyInstances();
	ASSERT_NE(m_pkEffects->GetInstance(c_dwOther), nullptr);
	EXPECT_EQ(m_pkEffects->GetInstance(c_dwOther)->GetGlobalMatrix().m[3][0], 5.0f);
}

TEST_F(FlyingInstanceTest, OtherMonstersSpareTheOwnerAndAnOwnerCanGoFirst)
{
	FlyWriter::SFlyingData k = Straight();
	k.iHitOnAnotherMonster = 1;
	const uint32_t c_dwID = Register("owner.msf", k);
	auto pkOwner = std::make_unique<CTestActor>(1, c_v3Origin, 60.0f);
	CTestActor kMonster(1005, SVector3(0.0f, -500.0f, 0.0f), 30.0f);
	CFlyingInstance* pkArrow = Launch(c_dwID, c_v3Origin, CFlyTarget(SVector3(0.0f, -100000.0f, 0.0f)));
	ASSERT_NE(pkArrow, nullptr);
	pkArrow->SetOwner(pkOwner.get());
	Step(0.125f);	// inside its owner's body
	EXPECT_TRUE(m_kHandler.m_vecCalls.empty());

	pkOwner.reset();	// the owner goes while its arrow flies
	EXPECT_EQ(pkArrow->GetOwner(), nullptr);
	EXPECT_EQ(pkArrow->GetEventHandler(), &m_kHandler);
	RunOut(0.125f, 100);
	EXPECT_EQ(m_kHandler.m_vecCalls, (std::vector<std::string>{"other 7 1005"}));
}

TEST_F(FlyingInstanceTest, TheBackgroundIsTheMapsTerrainOrASolidObject)
{
	AddEffects();
	FlyWriter::SFlyingData k = Straight();
	k.iHitOnBackground = 1;
	k.strBombEffect    = "bomb.mse";
	const uint32_t c_dwID = Register("ground.msf", k);
	const CFlyTarget c_kFar(SVector3(0.0f, -100000.0f, 50.0f));

	// Terrain above the flight at map y 300 to 400 (world y -300 to -400).
	CGridWorld kWorld;
	kWorld.SetCellHeight(0, 3, 80.0f);
	m_pkManager->SetMapLink(&kWorld);
	CFlyingInstance* pkArrow = Launch(c_dwID, SVector3(0.0f, 0.0f, 50.0f), c_kFar);
	ASSERT_NE(pkArrow, nullptr);
	EXPECT_EQ(RunOut(0.125f, 100), 6);	// the sixth step ends at y -300
	EXPECT_EQ(m_kHandler.m_vecCalls, (std::vector<std::string>{"background"}));
	ASSERT_FALSE(kWorld.m_vecAsked.empty());
	EXPECT_EQ(kWorld.m_vecAsked.back(), std::make_pair(0.0f, 300.0f));	// asked at (x, -y)
	EXPECT_EQ(BombCount(), 1u);

	// Without a map only solid objects of the sphere tree count; an actor in the way does not.
	m_pkManager->SetMapLink(nullptr);
	m_kHandler.m_vecCalls.clear();
	CTestActor    kActor(1006, SVector3(0.0f, -200.0f, 50.0f), 40.0f);
	CTestBuilding kRock(SVector3(0.0f, -600.0f, 50.0f), 40.0f);
	Launch(c_dwID, SVector3(0.0f, 0.0f, 50.0f), c_kFar);
	EXPECT_EQ(RunOut(0.125f, 100), 12);	// 41 units before the rock, y -559, lies in the twelfth step
	EXPECT_EQ(m_kHandler.m_vecCalls, (std::vector<std::string>{"background"}));

	// With a map whose terrain stays low the solid objects still count.
	CGridWorld kFlat;
	m_pkManager->SetMapLink(&kFlat);
	m_kHandler.m_vecCalls.clear();
	Launch(c_dwID, SVector3(0.0f, 0.0f, 50.0f), c_kFar);
	EXPECT_EQ(RunOut(0.125f, 100), 12);
	EXPECT_EQ(m_kHandler.m_vecCalls, (std::vector<std::string>{"background"}));
	m_pkManager->SetMapLink(nullptr);
}

TEST(FlyTrace, PointsOlderThanTheLengthGoAndTheTraceEmptiesOnDestroy)
{
	float fNow = 0.0f, fElapsed = 0.0f;
	SetEffectTestClock(&fNow, &fElapsed);
	CFlyingData::SFlyingAttachData kAttach;
	kAttach.dwTailColor = 0xFF00FF00u;
	kAttach.fTailLength = 0.5f;
	kAttach.fTailSize   = 3.0f;
	kAttach.bRectShape  = true;
	CFlyTrace* pkTrace = CFlyTrace::New();
	pkTrace->Create(kAttach);
	EXPECT_EQ(pkTrace->GetColor(), 0xFF00FF00u);
	EXPECT_EQ(pkTrace->GetLength(), 0.5f);
	EXPECT_EQ(pkTrace->GetSize(), 3.0f);
	EXPECT_TRUE(pkTrace->IsRectShape());
	for (int i = 0; i <= 8; ++i)
	{
		fNow = 0.125f * float(i);
		pkTrace->AddPoint(SVector3(float(i), 0.0f, 0.0f));
	}
	// At 1.0 the points of 0.5 and later stay (0.5 + 0.5 is not earlier than now), newest first.
	ASSERT_EQ(pkTrace->GetPointCount(), 5u);
	EXPECT_EQ(pkTrace->GetPoint(0).v3Position.x, 8.0f);
	EXPECT_EQ(pkTrace->GetPoint(4).fTime, 0.5f);

	// A trace of length 0 keeps only the points of this instant.
	kAttach.fTailLength = 0.0f;
	pkTrace->Create(kAttach);
	fNow = 2.0f;
	pkTrace->AddPoint(SVector3(1.0f, 1.0f, 1.0f));
	pkTrace->AddPoint(SVector3(2.0f, 2.0f, 2.0f));
	EXPECT_EQ(pkTrace->GetPointCount(), 2u);
	CFlyTrace::Delete(pkTrace);
	EXPECT_EQ(pkTrace->GetPointCount(), 0u);
	EXPECT_EQ(pkTrace->GetLength(), 0.0f);
	CFlyTrace::DestroyPool();
	SetEffectTestClock(nullptr, nullptr);
}

TEST(FlyTarget, TargetsJoinAndLeaveTheirObjectsSet)
{
	struct CObject : IFlyTargetableObject
	{
		SVector3 v3Point{1.0f, 2.0f, 3.0f};
		SVector3 GetFlyTargetPoint() override { return v3Point; }
		void     OnHitByFlyingObject() override {}
	};
	auto pkObject = std::make_unique<CObject>();
	CFlyTarget kFirst(pkObject.get());
	EXPECT_TRUE(kFirst.IsObject());
	{
		CFlyTarget kCopy(kFirst);
		CFlyTarget kAssigned;
		kAssigned = kFirst;
		EXPECT_EQ(pkObject->GetFlyTargeterCount(), 3u);
		kAssigned = CFlyTarget(SVector3(5.0f, 5.0f, 5.0f));
		EXPECT_TRUE(kAssigned.IsPosition());
		EXPECT_EQ(pkObject->GetFlyTargeterCount(), 2u);
	}
	EXPECT_EQ(pkObject->GetFlyTargeterCount(), 1u);
	EXPECT_EQ(kFirst.GetPosition(), SVector3(1.0f, 2.0f, 3.0f));
	pkObject->v3Point = SVector3(4.0f, 4.0f, 4.0f);
	pkObject.reset();
	EXPECT_TRUE(kFirst.IsPosition());
	EXPECT_EQ(kFirst.GetObject(), nullptr);
	EXPECT_EQ(kFirst.GetPosition(), SVector3(1.0f, 2.0f, 3.0f));	// the last point it asked for
	kFirst.Clear();
	EXPECT_FALSE(kFirst.IsValid());
}

// A piercing arrow inside a big monster that holds a small one: each frame the first monster the
// arrow meets is the victim, and one it hit before is ignored, so that the small one is hit only
// in a frame in which it is met before the big one.
TEST_F(FlyingInstanceTest, InsideAMonsterItHitTheArrowHitsNoOneElseBehindIt)
{
	FlyWriter::SFlyingData k = Straight();
	k.iHitOnAnotherMonster = 1;
	k.iPierceCount         = 5;
	const uint32_t c_dwID = Register("inside.msf", k);
	for (bool bSmallFirst : {false, true})
	{
		m_kHandler.m_vecCalls.clear();
		std::unique_ptr<CTestActor> pkBig, pkSmall;
		if (bSmallFirst)
			pkSmall = std::make_unique<CTestActor>(1002, SVector3(0.0f, -700.0f, 0.0f), 20.0f);
		pkBig = std::make_unique<CTestActor>(1001, SVector3(0.0f, -700.0f, 0.0f), 300.0f);
		if (!bSmallFirst)
			pkSmall = std::make_unique<CTestActor>(1002, SVector3(0.0f, -700.0f, 0.0f), 20.0f);
		ASSERT_NE(Launch(c_dwID, c_v3Origin, CFlyTarget(SVector3(0.0f, -100000.0f, 0.0f))), nullptr);
		// Each frame: who the tree lists first among those the step meets decides.
		std::vector<std::string> vecExpected{"other 7 1001"};
		for (int i = 0; i < 40 && m_pkManager->GetInstanceCount(); ++i)
		{
			const SVector3 c_kBefore = m_pkManager->GetInstance(0)->GetPosition();
			Step(0.125f);
			const SVector3 c_kAfter = c_kBefore + SVector3(0.0f, -50.0f, 0.0f);
			const SMovingSphere c_kSphere{c_kAfter, c_kBefore, 10.0f};
			for (CGraphicObjectInstance* pkObject : CCullingManager::Instance().FindInRange(c_kBefore, 1000.0f))
			{
				IActorInstance* pkActor = IActorInstance::FromObject(pkObject);
				if (!pkActor || !pkActor->TestCollision(c_kSphere))
					continue;
				if (pkActor == pkSmall.get() && std::find(vecExpected.begin(), vecExpected.end(), "other 7 1002") == vecExpected.end())
					vecExpected.push_back("other 7 1002");
				break;
			}
		}
		EXPECT_EQ(m_kHandler.m_vecCalls, vecExpected) << (bSmallFirst ? "small made first" : "big made first");
		m_pkManager->DestroyFlyInstances();
	}
}
