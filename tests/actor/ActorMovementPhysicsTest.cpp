// The push physics of one actor: the knock-back integration with its friction, the 100-step cap,
// a blocked path, a zero direction, the curves that carry the found offset and the object
// manager's look at the new path.
#include "actor/ActorInstance.h"
#include "actor/ObjectManager.h"
#include "actor/PhysicsObject.h"
#include "actor/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
	// The world blocks where the function says so, and counts the points it was asked;
	// published while it lives.
	class CTestWorld : public IPhysicsWorld
	{
	public:
		explicit CTestWorld(std::function<bool(const SVector3&)> fnBlock) : m_fnBlock(std::move(fnBlock)) {}
		bool TestBlockAt(const SVector3& c_rkPosition) override
		{
			++m_iAsked;
			return m_fnBlock(c_rkPosition);
		}
		int m_iAsked = 0;

	private:
		std::function<bool(const SVector3&)> m_fnBlock;
	};

	class CRecordingManager : public IObjectManager
	{
	public:
		void AdjustCollisionWithOtherObjects(CActorInstance* pkActor) override { m_vecActors.push_back(pkActor); }
		std::vector<CActorInstance*> m_vecActors;
	};

	// Plays the curves out in steps of the given length; the distance they covered.
	SVector3 PlayOut(CPhysicsObject& rkPhysics, float fStep)
	{
		SVector3 kCovered;
		for (int i = 0; i < 10000 && rkPhysics.IsMoving(); ++i)
		{
			rkPhysics.Update(fStep);
			kCovered += SVector3(rkPhysics.GetXMovement(), rkPhysics.GetYMovement(), 0.0f);
		}
		return kCovered;
	}
}

TEST(PhysicsObjectTest, StartsStillWithItsMassAndFriction)
{
	CPhysicsObject kPhysics;
	EXPECT_EQ(kPhysics.GetMass(), 1.0f);
	EXPECT_EQ(kPhysics.GetFriction(), 0.3f);
	EXPECT_FALSE(kPhysics.IsMoving());
	EXPECT_EQ(kPhysics.GetRemaining(), SVector3());
}

TEST(PhysicsObjectTest, FrictionStopsAKnockBackAndTheCurvesCarryItOverTwoSeconds)
{
	CRecordingManager kManager;
	CPhysicsObject    kPhysics;
	kPhysics.SetDirection(SVector3(0.6f, -0.8f, 0.5f));	// z is dropped
	EXPECT_EQ(kPhysics.GetDirection().z, 0.0f);
	kPhysics.ApplyExternalForce(SVector3(100, 100, 0), 3.0f);

	// Speed 3 losing 0.3 a step: 2.7 + 2.4 + ... + 0.3 = 13.5 units along the direction.
	const SVector3& c_rkPush = kPhysics.GetLastPosition();
	EXPECT_NEAR(c_rkPush.x, 13.5f * 0.6f, 0.05f);
	EXPECT_NEAR(c_rkPush.y, -13.5f * 0.8f, 0.05f);
	EXPECT_EQ(c_rkPush.z, 0.0f);
	EXPECT_EQ(kPhysics.GetVelocity(), SVector3());
	ASSERT_TRUE(kPhysics.IsMoving());
	EXPECT_TRUE(kManager.m_vecActors.empty());	// no owner, nobody to tell

	kPhysics.Update(1.0f);
	EXPECT_TRUE(kPhysics.IsMoving());
	SVector3 kRemaining = kPhysics.GetRemaining();
	EXPECT_NEAR(kRemaining.x, c_rkPush.x * 0.5f, 0.01f);	// one step at half the start speed
	EXPECT_EQ(kRemaining.z, 0.0f);

	PlayOut(kPhysics, 0.25f);
	EXPECT_FALSE(kPhysics.IsMoving());
	EXPECT_EQ(kPhysics.GetRemaining(), SVector3());
}

TEST(PhysicsObjectTest, AStrongForceStopsAfterOneHundredStepsAndDoesNotStayPushed)
{
	CPhysicsObject kPhysics;
	kPhysics.SetDirection(SVector3(1, 0, 0));
	kPhysics.ApplyExternalForce(SVector3(), 100.0f);
	// 100 steps of 100 - 0.3k.
	EXPECT_NEAR(kPhysics.GetLastPosition().x, 10000.0f - 0.3f * 5050.0f, 0.5f);
	PlayOut(kPhysics, 0.1f);
	EXPECT_FALSE(kPhysics.IsMoving());
}

TEST(PhysicsObjectTest, ABlockedPathOrNoDirectionPushesNothing)
{
	CTestWorld     kWorld([](const SVector3& p) { return p.x > 105.0f; });
	CPhysicsObject kPhysics;
	kPhysics.SetDirection(SVector3(1, 0, 0));
	kPhysics.ApplyExternalForce(SVector3(100, 0, 0), 3.0f);	// the second step reaches x 105.1
	EXPECT_FALSE(kPhysics.IsMoving());
	EXPECT_EQ(kPhysics.GetLastPosition(), SVector3());
	EXPECT_EQ(kWorld.m_iAsked, 2);

	// A path along the block's edge is free.
	kPhysics.SetDirection(SVector3(0, 1, 0));
	kPhysics.ApplyExternalForce(SVector3(100, 0, 0), 3.0f);
	EXPECT_TRUE(kPhysics.IsMoving());
	EXPECT_NEAR(kPhysics.GetLastPosition().y, 13.5f, 0.05f);

	// No direction at all (the attack began where the victim stands): no push, no NaN.
	CPhysicsObject kStill;
	kStill.ApplyExternalForce(SVector3(), 50.0f);
	EXPECT_FALSE(kStill.IsMoving());
	EXPECT_EQ(kStill.GetLastPosition(), SVector3());
}

TEST(PhysicsObjectTest, TheOwnersNewPathGoesToTheObjectManager)
{
	CRecordingManager kManager;
	CActorInstance    kActor;
	CPhysicsObject&   rkPhysics = kActor.GetPhysics();
	ASSERT_EQ(rkPhysics.GetActorInstance(), &kActor);
	rkPhysics.SetDirection(SVector3(0, 1, 0));
	rkPhysics.ApplyExternalForce(SVector3(), 3.0f);
	ASSERT_EQ(kManager.m_vecActors.size(), 1u);
	EXPECT_EQ(kManager.m_vecActors[0], &kActor);

	// A blocked push tells nobody.
	CTestWorld kWorld([](const SVector3&) { return true; });
	rkPhysics.SetDirection(SVector3(0, 1, 0));
	rkPhysics.ApplyExternalForce(SVector3(), 3.0f);
	EXPECT_EQ(kManager.m_vecActors.size(), 1u);
}

TEST(PhysicsObjectTest, SetLastPositionPlaysBothAxesAndGetRemainingCountsDown)
{
	CPhysicsObject kPhysics;
	kPhysics.SetLastPosition(SVector3(40, -20, 7), 1.0f);
	EXPECT_EQ(kPhysics.GetRemaining(), SVector3(40, -20, 0));
	kPhysics.Update(0.5f);
	SVector3 kRemaining = kPhysics.GetRemaining();
	// One step of half the time at the speed it has then (half the start speed): half the way.
	EXPECT_NEAR(kRemaining.x, 20.0f, 1e-3f);
	EXPECT_NEAR(kRemaining.y, -10.0f, 1e-3f);
	kPhysics.Initialize();
	EXPECT_FALSE(kPhysics.IsMoving());
}
