// Movement of an actor: rotation blends (the short way, none toward the current rotation, a
// zero-length one), pixel and map positions, offsets through the mount chain, pushes toward map
// positions over blocked paths and the 8-unit rule, slides, the push-out from other actors with
// its 5-unit clamp, the object-collision test with the enclosure scan and its log lines, the
// blocking and push-path tests, body range, fly targets and horse levels.
#include "actor/ActorBackground.h"
#include "actor/RaceMotionTable.h"
#include "graphics/CollisionInstance.h"
#include "tests/actor/ActorCombatTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace combattest;

namespace
{
	class ActorMovementTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			m_kWorld.Build();
			m_kWorld.Prepare(m_kActor, SVector3(0, 0, 0));
		}

		// An actor with one body and one defending sphere of radius 20 at height 50.
		void PrepareWithSpheres(CTestActor& rkActor, const SVector3& c_rkAt)
		{
			m_kWorld.Prepare(rkActor, c_rkAt);
			rkActor.AddBodySphere(SVector3(0, 0, 50), 20.0f);
			rkActor.AddDefendingSphere(SVector3(0, 0, 50), 20.0f);
			rkActor.PlaceSpheres();
		}

		CCombatWorld m_kWorld;
		CTestActor   m_kActor;
	};

	// The background of the quiz event's map; published while it lives.
	class COxEventMap : public IBackground
	{
	public:
		bool        IsBlock(int, int) override { return false; }
		const char* GetCurrentMapName() override { return "season1/ruvak2_map_oxevent"; }
		bool        IsMapReady() override        { return true; }
	};

	// A building actor whose collision shape is one sphere around a point.
	void AddSphereShape(CActorInstance& rkObject, const SVector3& c_rkCenter, float fRadius)
	{
		SCollisionShapeRecord kRecord;
		kRecord.dwType          = COLLISION_TYPE_SPHERE;
		kRecord.v3Position      = c_rkCenter;
		kRecord.afDimensions[0] = fRadius;
		rkObject.BuildCollisionData(kRecord, SMatrix::Identity());
	}
}

TEST_F(ActorMovementTest, RotationBlendsTakeTheShortWayAndAZeroLengthBlendEndsAtOnce)
{
	m_kActor.SetRotation(350.0f);
	m_kActor.TurnTo(350.0f);	// toward the current rotation: no blend
	EXPECT_EQ(m_kActor.GetBlendEndTime(), 0.0f);

	float fStart = m_kActor.GetLocalTime();
	m_kActor.TurnTo(10.0f);
	EXPECT_FLOAT_EQ(m_kActor.GetBlendEndTime(), fStart + 0.3f);
	m_kActor.SetLocalTime(fStart + 0.15f);
	m_kActor.RotationProcess();
	EXPECT_NEAR(std::fmod(m_kActor.GetRotation(), 360.0f), 0.0f, 0.01f);	// north, not 180
	EXPECT_NEAR(m_kActor.GetAdvancingRotation(), m_kActor.GetRotation(), 1e-4f);
	m_kActor.SetLocalTime(fStart + 0.3f);
	m_kActor.RotationProcess();
	EXPECT_EQ(m_kActor.GetRotation(), 10.0f);

	m_kActor.BlendRotation(90.0f, 0.0f);
	m_kActor.RotationProcess();
	EXPECT_EQ(m_kActor.GetRotation(), 90.0f);

	// The actor's own point gives no direction to look at.
	m_kActor.LookAtPosition(0.0f, 0.0f);
	EXPECT_EQ(m_kActor.GetTargetRotation(), 90.0f);
	m_kActor.LookAtPosition(0.0f, 100.0f);	// world +y
	EXPECT_NEAR(m_kActor.GetTargetRotation(), 180.0f, 1e-3f);
}

TEST_F(ActorMovementTest, PixelAndMapPositionsFlipY)
{
	m_kActor.SetPixelPosition(100.0f, 200.0f, 0.0f);
	EXPECT_EQ(m_kActor.GetPositionVectorRef(), SVector3(100, -200, 0));
	EXPECT_EQ(m_kActor.GetMapPosition(), SVector3(100, 200, 0));
	EXPECT_FLOAT_EQ(m_kActor.GetDistanceTo(SVector3(103, 204, 0)), 25.0f);

	// A rider moves its mount first; offsets gather on the last actor of the chain.
	CTestActor kHorse;
	m_kWorld.Prepare(kHorse, SVector3());
	m_kActor.SetMount(&kHorse);
	m_kActor.SetPixelPosition(10.0f, 20.0f, 5.0f);
	EXPECT_EQ(kHorse.GetPositionVectorRef(), SVector3(10, -20, 5));
	EXPECT_FALSE(m_kActor.HasPendingOffset());
	kHorse.SetPositionOffset(SVector3(1, 0, 0));
	EXPECT_TRUE(m_kActor.HasPendingOffset());
	EXPECT_EQ(m_kActor.GetRootPositionOffset(), SVector3(1, 0, 0));
	m_kActor.ClearRootPositionOffset();
	EXPECT_FALSE(m_kActor.HasPendingOffset());
	m_kActor.SetMount(nullptr);
}

TEST_F(ActorMovementTest, PushesWalkThePathAndStopAtTheLastFreePoint)
{
	struct SCase
	{
		const char* szName;
		float       fBlockFromX;	// world x from which the ground is blocked
		float       fBlockBelowX;	// and below which (the start's own block)
		bool        isPushed;
		float       fEndX;
	};
	const SCase c_akCases[] = {
		{"free way", 1e9f, -1e9f, true, 200.0f},
		{"a block at 101", 101.0f, -1e9f, true, 100.0f},
		{"blocked right after the start", 1.0f, -1e9f, false, 0.0f},
		{"starting in a block", 1e9f, 5.0f, true, 200.0f},
		{"blocked everywhere", -1e9f, -1e9f, false, 0.0f},
	};
	for (const SCase& c : c_akCases)
	{
		CGridWorld kWorld([&](const SVector3& p) { return p.x >= c.fBlockFromX || p.x < c.fBlockBelowX; });
		CTestActor kActor;
		m_kWorld.Prepare(kActor, SVector3(0, 0, 0));
		kActor.PushToMapPosition(200.0f, 0.0f, false, false, false);
		EXPECT_EQ(kActor.IsPushed(), c.isPushed) << c.szName;
		EXPECT_NEAR(kActor.GetPushEndMapPosition().x, c.fEndX, 1e-3f) << c.szName;
	}

	// Without a map nothing moves.
	CTestActor kActor;
	m_kWorld.Prepare(kActor, SVector3(0, 0, 0));
	kActor.PushToMapPosition(200.0f, 0.0f, false, false, false);
	EXPECT_FALSE(kActor.IsPushed());
}

TEST_F(ActorMovementTest, APushWithinEightUnitsOfTheRunningPushsEndIsIgnoredUnlessForced)
{
	CGridWorld kWorld([](const SVector3&) { return false; });
	m_kActor.PushToMapPosition(100.0f, 100.0f, false, false, false);
	ASSERT_TRUE(m_kActor.IsPushed());
	EXPECT_EQ(m_kActor.GetPushEndMapPosition(), SVector3(100, 100, 0));

	m_kActor.PushToMapPosition(105.0f, 105.0f, false, false, false);	// 7.07 units away
	EXPECT_EQ(m_kActor.GetPushEndMapPosition(), SVector3(100, 100, 0));
	m_kActor.PushToMapPosition(106.0f, 106.0f, false, false, false);	// 8.49 units away
	EXPECT_EQ(m_kActor.GetPushEndMapPosition(), SVector3(106, 106, 0));
	m_kActor.PushToMapPosition(107.0f, 107.0f, false, false, true);
	EXPECT_EQ(m_kActor.GetPushEndMapPosition(), SVector3(107, 107, 0));

	// A long push with reaction knocks the actor down and queues the stand-up.
	m_kActor.PushToMapPosition(400.0f, 0.0f, true, false, false);
	EXPECT_EQ(m_kActor.GetCurrentMotionIndex(), MOTION_DAMAGE_FLYING);
	ASSERT_EQ(m_kActor.GetMotionQueue().size(), 1u);

	// The main actor's input push right after a move input is dropped once.
	CTestActor kMain;
	m_kWorld.Prepare(kMain, SVector3());
	kMain.SetMainActor();
	kMain.SetMoveInputTime(CTimer::Instance().GetMilliseconds() - 100);
	kMain.PushToMapPosition(50.0f, 0.0f, false, true, false);
	EXPECT_FALSE(kMain.IsPushed());
	kMain.PushToMapPosition(50.0f, 0.0f, false, true, false);
	EXPECT_TRUE(kMain.IsPushed());
}

TEST_F(ActorMovementTest, APushMovesTheActorFrameByFrameAndAHitStopHoldsIt)
{
	CGridWorld kWorld([](const SVector3&) { return false; });
	m_kActor.PushToMapPosition(100.0f, 0.0f, false, false, false);
	m_kActor.SetPendingDelay(0.05f);
	std::vector<float> vecX;
	for (int i = 0; i < 90; ++i)	// 1.5 s of 16 and 17 ms frames
	{
		m_kWorld.Tick();
		m_kActor.UpdatePhysics();
		m_kActor.Transform();
		vecX.push_back(m_kActor.GetPositionVectorRef().x);
	}
	// Three frames (49 ms) go into the hit-stop; the push then eases out over its second.
	EXPECT_NEAR(vecX[3], 0.0f, 1e-3f);
	EXPECT_GT(vecX[5], 0.0f);
	EXPECT_GT(vecX[20] - vecX[10], vecX[50] - vecX[40]);
	EXPECT_FALSE(m_kActor.IsPushed());
	// The curve's last step ends it with its value at 0, so that step's way is not taken.
	EXPECT_GT(vecX.back(), 97.0f);
	EXPECT_LT(vecX.back(), 100.0f);
	EXPECT_NEAR(m_kActor.GetPositionVectorRef().y, 0.0f, 1e-3f);
}

TEST_F(ActorMovementTest, SlidesStopAtTheFirstBlockAndKnockBackImmunityHolds)
{
	{
		CGridWorld kWorld([](const SVector3& p) { return p.x > 150.0f; });
		m_kActor.SlideToMapPosition(200.0f, 0.0f);
		EXPECT_FALSE(m_kActor.IsPushed());
		m_kActor.SlideToMapPosition(140.0f, 0.0f);
		EXPECT_TRUE(m_kActor.IsPushed());
		EXPECT_EQ(m_kActor.GetCurrentMotionIndex(), MOTION_WAIT);	// 140 is not beyond 150
	}
	CTestActor kImmune;
	m_kWorld.Prepare(kImmune, SVector3());
	kImmune.SetResistKnockBack(true);
	kImmune.SlideToMapPosition(300.0f, 0.0f);
	EXPECT_FALSE(kImmune.IsPushed());
}

TEST_F(ActorMovementTest, PushOutOfActorClampsTheOffsetToFiveAndBuildingsClearIt)
{
	CTestActor kMover, kOther;
	PrepareWithSpheres(kMover, SVector3(0, 0, 0));
	PrepareWithSpheres(kOther, SVector3(30, 0, 0));
	kMover.SetPositionOffset(SVector3(20, 0, 0));
	kMover.MoveBodySpheres(SVector3(5, 3, 0));	// moving into the other (40 units reach, 25 apart)
	kMover.PushOutOfActor(kOther);
	EXPECT_NEAR(Vec3Length(kMover.GetPositionOffset()), 5.0f, 1e-4f);

	kOther.SetActorType(CActorInstance::TYPE_BUILDING);
	kMover.SetPositionOffset(SVector3(3, 0, 0));
	kMover.PushOutOfActor(kOther);
	EXPECT_EQ(kMover.GetPositionOffset(), SVector3());
}

TEST_F(ActorMovementTest, BlockingAndThePushPathTestLookAtTheDirectionOfMovement)
{
	CTestActor kOther;
	PrepareWithSpheres(kOther, SVector3(60, 0, 0));
	PrepareWithSpheres(m_kActor, SVector3(0, 0, 0));

	m_kActor.SetLoopMotion(MOTION_RUN, 0.0f);	// body lists while moving
	m_kActor.MoveBodySpheres(SVector3(25, 0, 0));
	EXPECT_TRUE(m_kActor.IsBlockedByActor(kOther));
	m_kActor.MoveBodySpheres(SVector3(-25, 0, 0));
	EXPECT_FALSE(m_kActor.IsBlockedByActor(kOther));	// no contact
	kOther.SetPosition(SVector3(30, 0, 0));
	kOther.PlaceSpheres();
	m_kActor.MoveBodySpheres(SVector3(-5, 0, 0));	// touching, moving away
	EXPECT_FALSE(m_kActor.IsBlockedByActor(kOther));
	m_kActor.MoveBodySpheres(SVector3(5, 0, 0));	// touching, moving closer
	EXPECT_TRUE(m_kActor.IsBlockedByActor(kOther));
	{
		COxEventMap kMap;	// nobody blocks anybody on the quiz map
		EXPECT_FALSE(m_kActor.IsBlockedByActor(kOther));
	}
	kOther.SetRaceNumber(30000);
	EXPECT_FALSE(m_kActor.IsBlockedByActor(kOther));
	kOther.SetRaceNumber(RACE);
	kOther.Die();
	EXPECT_FALSE(m_kActor.IsBlockedByActor(kOther));

	// The push path: waiting, so the defending lists; a push toward the other runs into it.
	CTestActor kTarget;
	PrepareWithSpheres(kTarget, SVector3(100, 0, 0));
	m_kActor.SetWaitMotion(0.0f);
	m_kActor.PlaceSpheres();
	m_kActor.SetPushTarget(SVector3(90, 0, 0), 1.0f);
	EXPECT_TRUE(m_kActor.TestAttackCollision(kTarget));
	m_kActor.SetPushTarget(SVector3(-90, 0, 0), 1.0f);
	EXPECT_FALSE(m_kActor.TestAttackCollision(kTarget));
	EXPECT_EQ(m_kActor.GetDefendingSphereList()[0].vecSpheres[0].kCenter, SVector3(0, 0, 50));	// restored

	// Slot 17: a swept sphere against the body spheres.
	SMovingSphere kShot;
	kShot.v3LastPosition = SVector3(-100, 0, 50);
	kShot.v3Position     = SVector3(100, 0, 50);
	kShot.fRadius        = 1.0f;
	EXPECT_TRUE(m_kActor.TestCollision(kShot));
	kShot.v3LastPosition.z = kShot.v3Position.z = 80.0f;
	EXPECT_FALSE(m_kActor.TestCollision(kShot));

	EXPECT_TRUE(m_kActor.IsInBodyRange(kTarget, 100.0f));	// 111.8 < 100 + 20
	EXPECT_FALSE(m_kActor.IsInBodyRange(kTarget, 90.0f));
}

TEST_F(ActorMovementTest, AMainActorInsideAClosedShapeWalksOutAndTheEnclosureIsLoggedEveryFiveSeconds)
{
	CTestActor kBuilding;
	m_kWorld.Prepare(kBuilding, SVector3(0, -100, 0));
	kBuilding.SetActorType(CActorInstance::TYPE_BUILDING);
	AddSphereShape(kBuilding, SVector3(0, -100, 50), 1100.0f);	// closes every direction within 1000

	CTestActor kWalker;
	PrepareWithSpheres(kWalker, SVector3(300, -100, 0));
	kWalker.SetPositionOffset(SVector3(-3, 0, 0));
	kWalker.MoveBodySpheres(SVector3(-3, 0, 0));	// toward the middle
	EXPECT_TRUE(kWalker.TestCollisionWithActor(kBuilding));	// an ordinary actor is held

	kWalker.SetMainActor();
	std::string strErrors = ErrorsOf([&] {
		EXPECT_FALSE(kWalker.TestCollisionWithActor(kBuilding));
		EXPECT_FALSE(kWalker.TestCollisionWithActor(kBuilding));
	});
	EXPECT_NE(strErrors.find("OBJ_ENCLOSED obj(0, 100) me(300, 100) colcount 1"), std::string::npos) << strErrors;
	EXPECT_EQ(strErrors.find("OBJ_ENCLOSED", strErrors.find("OBJ_ENCLOSED") + 1), std::string::npos) << strErrors;
	CTimer::Instance().AdjustTime(5000);
	strErrors = ErrorsOf([&] { kWalker.TestCollisionWithActor(kBuilding); });
	EXPECT_NE(strErrors.find("OBJ_ENCLOSED"), std::string::npos) << strErrors;

	// Moving away from the middle while already inside: let out, logged as stuck.
	kWalker.MoveBodySpheres(SVector3(3, 0, 0));
	strErrors = ErrorsOf([&] { EXPECT_FALSE(kWalker.TestCollisionWithActor(kBuilding)); });
	EXPECT_NE(strErrors.find("OBJ_STUCK type 698838052 obj(0, 100) me(300, 100) colcount 1"), std::string::npos) << strErrors;

	// A shape open to one side does not enclose: the main actor is held by it.
	CTestActor kWall;
	m_kWorld.Prepare(kWall, SVector3(400, 0, 0));
	AddSphereShape(kWall, SVector3(400, 0, 50), 120.0f);
	CTestActor kMain;
	PrepareWithSpheres(kMain, SVector3(290, 0, 0));
	kMain.SetMainActor();
	kMain.SetPositionOffset(SVector3(3, 0, 0));
	kMain.MoveBodySpheres(SVector3(3, 0, 0));
	EXPECT_TRUE(kMain.TestCollisionWithActor(kWall));
	EXPECT_TRUE(kMain.CollideWithActor(kWall));
	EXPECT_LE(Vec3Length(kMain.GetPositionOffset()), 5.0f + 1e-4f);

	// No offset, no test; the actor never collides with itself.
	kMain.SetPositionOffset(SVector3());
	EXPECT_FALSE(kMain.TestCollisionWithActor(kWall));
	EXPECT_FALSE(kMain.CollideWithActor(kMain));
}

TEST_F(ActorMovementTest, SpheresFollowTheWorldMatrixAndLeadByTheOffset)
{
	m_kActor.AddBodySphere(SVector3(0, 0, 50), 20.0f);
	m_kActor.SetPosition(SVector3(100, 0, 0));
	m_kActor.Transform();
	m_kActor.AddPositionOffset(4, 0, 0);
	m_kActor.UpdateAdvancingPointInstance();
	const SAttachedSphere& c_rk = m_kActor.GetBodySphereList()[0].vecSpheres[0];
	EXPECT_EQ(c_rk.kPreviousCenter, SVector3(100, 0, 50));
	EXPECT_EQ(c_rk.kCenter, SVector3(104, 0, 50));
}

TEST_F(ActorMovementTest, FlyTargetsQueueBehindTheCurrentOne)
{
	EXPECT_EQ(m_kActor.GetFlyTargetPosition(), SVector3());
	m_kActor.AddFlyTarget(CFlyTarget(SVector3(1, 2, 3)));
	m_kActor.AddFlyTarget(CFlyTarget(SVector3(4, 5, 6)));
	EXPECT_EQ(m_kActor.GetFlyTargetPosition(), SVector3(1, 2, 3));
	m_kActor.LookAtFlyTarget();
	EXPECT_NE(m_kActor.GetBlendEndTime(), 0.0f);
	m_kActor.ClearFlyTarget();
	EXPECT_FALSE(m_kActor.GetFlyTarget().IsValid());
}

TEST(ActorHorseTest, HorseLevelsByRace)
{
	struct SCase
	{
		uint32_t dwRace;
		uint32_t dwLevel;
		bool     isSpecial;
	};
	const SCase c_akCases[] = {{20101, 1, false}, {20119, 2, false}, {20212, 3, true}, {20213, 0, false}, {20750, 3, true},
	                           {20767, 0, true}, {20230, 3, false}, {101, 0, false}};
	for (const SCase& c : c_akCases)
	{
		CTestActor kHorse;
		kHorse.SetRaceNumber(c.dwRace);	// the number alone decides
		CActorInstance::SMountRecord kRecord;
		kRecord.isMounting = true;
		kRecord.pkHorse    = &kHorse;
		EXPECT_EQ(CActorInstance::GetHorseLevel(kRecord), c.dwLevel) << c.dwRace;
		EXPECT_EQ(CActorInstance::IsSpecialHorseRace(kRecord), c.isSpecial) << c.dwRace;
		EXPECT_EQ(CActorInstance::CanUseSkillMounted(kRecord), c.dwLevel > 2) << c.dwRace;
		EXPECT_EQ(CActorInstance::CanAttackMounted(kRecord), c.dwLevel > 1) << c.dwRace;
		kRecord.pkHorse = nullptr;
	}
	CActorInstance::SMountRecord kNone;
	EXPECT_EQ(CActorInstance::GetHorseLevel(kNone), 0u);
	EXPECT_TRUE(CActorInstance::CanUseSkillMounted(kNone));
}
