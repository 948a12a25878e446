// A wolf's normal attack on another through the per-frame steps of the harness: the attack
// event fires at its frame, the next frame's test strikes the victim once, both stand still for
// the hit-stop, and the knock-back carries the victim away from the attacker over the frames
// that follow.
#include "actor/RaceMotionTable.h"
#include "effect/EffectManager.h"
#include "effect/EffectMesh.h"
#include "graphics/CollisionInstance.h"
#include "graphics/GraphicImageInstance.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThingInstance.h"
#include "tests/actor/ActorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace actortest;

namespace
{
	// A sample wolf with a defending sphere around its middle (the sample race has a body sphere
	// only).
	class CDefendingWolf : public CActorInstance
	{
	public:
		bool Prepare(uint32_t dwVID, float fX, float fY)
		{
			SetActorType(TYPE_ENEMY);
			SetVirtualID(dwVID);
			SetEventHandler(IActorEventHandler::GetEmptyPtr());
			if (!SetRace(101))
				return false;
			SetShape(0);
			RefreshActorInstance();
			SCollisionPointInstance kSet;
			SAttachedSphere         kSphere;
			kSphere.kLocalCenter = SVector3(0.0f, 0.0f, 60.0f);
			kSphere.fRadius      = 30.0f;
			kSet.vecSpheres.push_back(kSphere);
			m_DefendingSphereList.push_back(kSet);
			SetPosition(fX, fY, 0.0f);
			SetAlpha(1.0f);
			SetWaitMotion(0.0f);
			return true;
		}
	};
}

TEST(ActorCombatTranscript, AWolfsAttackStrikesOnceHoldsBothStillAndKnocksTheVictimBack)
{
	// Gone after the world and the actors: every pool their objects went back to.
	struct SPools
	{
		~SPools()
		{
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
			DestroyCollisionInstancePools();
			DestroyEffectPools();
			DestroyEffectDataPools();
			DestroyEffectMeshDataPool();
			CGraphicImageInstance::DestroyPool();
		}
	} kPools;
	CActorWorld kWorld;
	if (!kWorld.HasSample())
		GTEST_SKIP() << "no sample data in this build";

	CDefendingWolf kAttacker, kVictim;
	ASSERT_TRUE(kAttacker.Prepare(1, 0.0f, 0.0f));
	ASSERT_TRUE(kVictim.Prepare(2, 0.0f, -80.0f));	// 80 units before the attacker (facing world -y)
	kVictim.SetLastAttacker(1);						// the server's report makes it pushable

	CRecordingHandler kAttackerEvents, kVictimEvents;
	CHarness          kHarness(kWorld);
	kHarness.Add("a", kAttacker, &kAttackerEvents);
	kHarness.Add("v", kVictim, &kVictimEvents);
	std::vector<float> vecVictimY;
	kHarness.AddStep([&](CActorInstance& rkActor) {
		// After the harness's physics, turning, combo, movement and sphere steps: the attacker's
		// test against the victim.
		if (&rkActor == &kAttacker)
			kAttacker.TestAttack(kVictim);
		else
			vecVictimY.push_back(kVictim.GetPositionVectorRef().y);
	});

	kHarness.Run(2);
	ASSERT_TRUE(kAttacker.RequestNormalAttack(0.0f));
	std::vector<std::string> vecLines = kHarness.Run(40);

	// The event of frame 18 (0.3 s) fires in the motion step (the line shows the next frame to
	// fire); the attack test of the next frame strikes.
	int iHitFrame = -1;
	for (size_t i = 0; i < vecLines.size(); ++i)
		if (vecLines[i].find("hit 0 vid 2 send") != std::string::npos)
		{
			EXPECT_EQ(iHitFrame, -1) << "a second hit in one window: " << vecLines[i];
			iHitFrame = int(i);
		}
	ASSERT_GE(iHitFrame, 17) << Join(vecLines, "\n");
	EXPECT_LE(iHitFrame, 22) << Join(vecLines, "\n");
	EXPECT_NE(vecLines[size_t(iHitFrame) - 1].find("a m13 fr19"), std::string::npos) << vecLines[size_t(iHitFrame) - 1];

	// The hit-stop of 0.1 s: the attacker's motion stands still for six frames.
	for (int i = iHitFrame; i <= iHitFrame + 6; ++i)
		EXPECT_NE(vecLines[size_t(i)].find("a m13 fr20 "), std::string::npos) << vecLines[size_t(i)];
	EXPECT_NE(vecLines[size_t(iHitFrame) + 7].find("a m13 fr21 "), std::string::npos) << vecLines[size_t(iHitFrame) + 7];

	// The victim is pushed away from where the attack began (world -y), further every frame
	// once its own hit-stop is over.
	EXPECT_TRUE(kVictim.IsPushed());
	ASSERT_GT(vecVictimY.size(), size_t(iHitFrame + 20));
	EXPECT_EQ(vecVictimY[size_t(iHitFrame)], -80.0f);
	EXPECT_LT(vecVictimY.back(), -200.0f);
	for (size_t i = size_t(iHitFrame) + 12; i < vecVictimY.size(); ++i)
		EXPECT_LT(vecVictimY[i], vecVictimY[i - 1]) << "frame " << i;
	EXPECT_TRUE(kVictim.IsInvincible() == false);	// neither a skill nor the main actor's hit
}
