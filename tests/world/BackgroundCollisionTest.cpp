// The background's collision step for a character: the actor's body against the scene objects
// around it, through a character that records where it is sent.
#include "game/InstanceBase.h"
#include "graphics/CollisionInstance.h"
#include "graphics/CullingManager.h"
#include "tests/actor/ActorCombatTestWorld.h"
#include "tests/graphics/TestObject.h"
#include "world/MapOutdoor.h"
#include "world/PythonBackground.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace combattest;

namespace
{
	// Notes each destination before passing it to the base class, so the character still moves as
	// usual and a move counts whatever the base answers.
	class CRecordingCharacter : public CInstanceBase
	{
	public:
		using CInstanceBase::CInstanceBase;
		bool MoveToDestPosition(const SVector3& c_rkPixelPosition) override
		{
			m_vecMoves.push_back(c_rkPixelPosition);
			return CInstanceBase::MoveToDestPosition(c_rkPixelPosition);
		}
		std::vector<SVector3> m_vecMoves;
	};

	class BackgroundCollision : public testing::Test
	{
	protected:
		void SetUp() override
		{
			m_kWorld.Build();
			m_kBackground.Create();
		}

		// A walker with one body sphere of radius 20 at height 50, this frame moving by the offset.
		void Walk(CTestActor& rkActor, const SVector3& c_rkAt, const SVector3& c_rkOffset)
		{
			m_kWorld.Prepare(rkActor, c_rkAt);
			rkActor.AddBodySphere(SVector3(0, 0, 50), 20.0f);
			rkActor.PlaceSpheres();
			rkActor.SetPositionOffset(c_rkOffset);
			rkActor.MoveBodySpheres(c_rkOffset);
		}

		// A scene object (no actor) whose only shape is a sphere around its place.
		CTestObject* Wall(const SVector3& c_rkAt, float fShapeRadius)
		{
			// The object's own radius is 30 more than its shape's: a shape of 120 gives 150.
			m_vecObjects.push_back(std::make_unique<CTestObject>(c_rkAt, fShapeRadius + 30.0f));
			CTestObject* pkWall = m_vecObjects.back().get();
			pkWall->SetPosition(c_rkAt);
			SCollisionShapeRecord kRecord;
			kRecord.dwType          = COLLISION_TYPE_SPHERE;
			// The record holds a world position, hence the identity matrix below. Raising it by 50
			// puts it level with the walker's body sphere, so distances in these tests can be
			// worked out in x and y alone.
			kRecord.v3Position      = c_rkAt + SVector3(0, 0, 50);
			kRecord.afDimensions[0] = fShapeRadius;
			pkWall->BuildCollisionData(kRecord, SMatrix::Identity());
			pkWall->RegisterCullingSphere();
			m_kCulling.Update();
			return pkWall;
		}

		CCombatWorld                              m_kWorld;
		CCullingManager                           m_kCulling;
		CPythonBackground                         m_kBackground;
		// Declared last and so destroyed first: the walls go while the culling manager they
		// registered with still exists.
		std::vector<std::unique_ptr<CTestObject>> m_vecObjects;
	};
}

// The body at 290 is 110 from the wall's centre, well inside the contact distance of 140, so only
// the map not being ready explains the untouched offset. The answer is true even though no object
// was tested.
TEST_F(BackgroundCollision, WithoutAReadyMapNothingIsTested)
{
	Wall(SVector3(400, 0, 0), 120.0f);
	CTestActor kActor;
	Walk(kActor, SVector3(290, 0, 0), SVector3(3, 0, 0));
	CRecordingCharacter kCharacter(&kActor);
	EXPECT_TRUE(m_kBackground.CheckCollision(kCharacter));
	EXPECT_EQ(kActor.GetPositionOffset(), SVector3(3, 0, 0)) << "untouched";
	EXPECT_TRUE(kCharacter.m_vecMoves.empty());
}

TEST_F(BackgroundCollision, AnActorWalkingIntoAnObjectIsHeldOrSentBackToItsPlace)
{
	m_kBackground.GetMapOutdoorRef().SetReady();
	Wall(SVector3(400, 0, 0), 120.0f);
	struct SCase
	{
		const char* c_szName;
		SVector3    kAt, kOffset;
		bool        bBlocked;		// the answer
		bool        bSentBack;		// MoveToDestPosition to its own place
	};
	// Contact is at 140 between centres: 120 of wall plus 20 of body. At 270 the body already
	// overlaps at 130, but without an offset it is not blocked. From 262 the distance shrinks from
	// 138 to 135, which blocks; from 300 with -3 it grows from 100 to 103, which does not. The
	// last case starts off the axis, about 117 away, and expects one move instead of a block.
	const SCase c_akCases[] = {
		{"far from every object", SVector3(-2000, 0, 0), SVector3(3, 0, 0), false, false},
		{"standing still beside it", SVector3(270, 0, 0), SVector3(0, 0, 0), false, false},
		{"walking into it", SVector3(262, 0, 0), SVector3(3, 0, 0), true, false},
		{"walking out from inside it", SVector3(300, 0, 0), SVector3(-3, 0, 0), false, false},
		{"pushed clear along its side", SVector3(300, 60, 0), SVector3(3, 0, 0), false, true},
	};
	for (const SCase& c : c_akCases)
	{
		CTestActor kActor;
		Walk(kActor, c.kAt, c.kOffset);
		CRecordingCharacter kCharacter(&kActor);
		EXPECT_EQ(m_kBackground.CheckCollision(kCharacter), c.bBlocked) << c.c_szName;
		if (c.bBlocked)
		{
			EXPECT_EQ(kActor.GetPositionOffset(), SVector3(0, 0, 0)) << c.c_szName << ": the offset is cleared";
		}
		// An ASSERT, because the first move is read below.
		ASSERT_EQ(kCharacter.m_vecMoves.size(), c.bSentBack ? 1u : 0u) << c.c_szName;
		if (c.bSentBack)
		{
			// Read after the check, so the move is compared with where the actor stands once the
			// step is done.
			const SVector3 c_kPlace = kActor.GetPositionVectorRef();
			EXPECT_EQ(kCharacter.m_vecMoves[0], SVector3(c_kPlace.x, -c_kPlace.y, c_kPlace.z)) << c.c_szName << ": in pixel orientation";
		}
	}
}

TEST_F(BackgroundCollision, ARidersMountHasItsOffsetCleared)
{
	m_kBackground.GetMapOutdoorRef().SetReady();
	Wall(SVector3(400, 0, 0), 120.0f);
	CTestActor kHorse, kRider;
	// The horse alone has a body sphere and an offset, in the same place as the blocked case
	// above. The character is built on the rider, so a block here has to come through the mount.
	Walk(kHorse, SVector3(262, 0, 0), SVector3(3, 0, 0));
	m_kWorld.Prepare(kRider, SVector3(262, 0, 0));
	kRider.SetMount(&kHorse);
	CRecordingCharacter kCharacter(&kRider);
	EXPECT_TRUE(m_kBackground.CheckCollision(kCharacter));
	EXPECT_EQ(kHorse.GetPositionOffset(), SVector3(0, 0, 0));
	// The rider holds the horse by pointer, so the link is cut before the locals are destroyed.
	kRider.SetMount(nullptr);
}
