// The worker pool against the serial passes, frame by frame: two crowds of 256 wolves made
// alike (same places, clocks and distance rings; VIDs 1000 apart, so the pose reuse staggers
// alike), one moved by a pool without workers, the other by a pool of four; after every frame's
// transform and deform each character of the second has the first's place, bones and vertices.
// Also run in the ThreadSanitizer tree.
#include "game/CharacterWorkerPool.h"
#include "graphics/GraphicVertexBuffer.h"
#include "model/GrannyLODController.h"
#include "model/GrannyModel.h"
#include "model/GrannyModelInstance.h"
#include "platform/Time.h"
#include "tests/game/CharacterHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using namespace chartest;

namespace
{
	enum { CROWD = 256, FRAMES = 6, BONES = 4 };

	struct SSnapshot
	{
		SVector3             kPosition;
		SMatrix              akBones[BONES];
		std::vector<uint8_t> vecVertices;
	};

	SSnapshot Snapshot(CInstanceBase& rkInstance)
	{
		SSnapshot k;
		CActorInstance& rkActor = rkInstance.GetActorInstanceRef();
		k.kPosition = rkActor.GetPositionVectorRef();
		for (int b = 0; b < BONES; ++b)
			rkActor.GetBoneMatrix(0, b, &k.akBones[b]);
		CGrannyLODController* pkPart   = rkActor.GetPart(0);
		CGrannyModelInstance* pkModel  = pkPart ? pkPart->GetModelInstance() : nullptr;
		CGraphicVertexBuffer* pkBuffer = pkModel ? pkModel->GetDeformBuffer() : nullptr;
		void* pv = nullptr;
		if (pkBuffer && pkModel->GetModel() && pkBuffer->Lock(&pv) && pv)
		{
			const size_t c_uBytes = size_t(std::min(pkBuffer->GetVertexCount(), pkModel->GetModel()->GetDeformVertexCount())) * 32;
			k.vecVertices.assign(static_cast<const uint8_t*>(pv), static_cast<const uint8_t*>(pv) + c_uBytes);
			pkBuffer->Unlock();
		}
		return k;
	}

	// The per-frame steps before the transform, in the character's order (the motions start here).
	void Step(const std::vector<CInstanceBase*>& c_rvec)
	{
		for (CInstanceBase* pk : c_rvec)
		{
			CActorInstance& a = pk->GetActorInstanceRef();
			pk->Update();
			a.UpdatePhysics();
			a.RotationProcess();
			a.ProcessAttacking();
			a.MovementProcess();
			a.UpdateAdvancingPointInstance();
			a.MotionProcess(a.IsMain());
		}
	}

	bool StartPool(CCharacterWorkerPool* pkPool, int iWorkers)
	{
		std::ofstream("bgfx.ini") << "[bgfx]\nK4_DEFORM_THREADS=" << iWorkers << "\n";
		platform::SetProcessorCountOverride(8);
		const bool c_bOk = pkPool->Start() == iWorkers;
		platform::SetProcessorCountOverride(0);
		std::remove("bgfx.ini");
		return c_bOk;
	}
}

TEST(CharacterPoolThreads, FourWorkersPoseAndTransformAsTheSerialPassesFrameByFrame)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	auto kMainRecord = CCharacterWorld::Record(1);
	kMainRecord.m_isMain = 1;
	CInstanceBase* pkMain = kWorld.Spawn(kMainRecord);
	ASSERT_TRUE(pkMain);
	std::vector<CInstanceBase*> vecSerial, vecPooled;
	for (uint32_t i = 0; i < CROWD; ++i)
	{
		// Near, middle and far rings; some walk, so that the transform moves them.
		const int32_t c_lX = int32_t(500 + (i % 3) * 3200), c_lY = int32_t(i * 7);
		for (uint32_t dwOffset : {100u, 1100u})
		{
			CInstanceBase* pk = kWorld.Spawn(CCharacterWorld::Record(dwOffset + i, c_lX, c_lY, CActorInstance::TYPE_ENEMY, 101));
			ASSERT_TRUE(pk);
			pk->GetActorInstanceRef().SetLocalTime(0.05f * float(i % 20));
			if (i % 5 == 0)
				pk->GetActorInstanceRef().AddPositionOffset(3.0f, -2.0f, 0.0f);
			(dwOffset == 100u ? vecSerial : vecPooled).push_back(pk);
		}
	}
	CCharacterWorkerPool kSerialPool, kPool;
	ASSERT_TRUE(StartPool(&kSerialPool, 0));
	ASSERT_TRUE(StartPool(&kPool, 4));

	size_t uWithVertices = 0;
	for (int iFrame = 0; iFrame < FRAMES; ++iFrame)
	{
		kWorld.Actors().Timer().Advance();
		Step(vecSerial);
		Step(vecPooled);
		kSerialPool.TransformPass(vecSerial, pkMain);
		kPool.TransformPass(vecPooled, pkMain);
		ASSERT_EQ(kSerialPool.GetLastReport().iTransformParallel, -1);
		ASSERT_GT(kPool.GetLastReport().iTransformParallel, 0) << "frame " << iFrame << ": the crowd transforms on the pool";

		// Both deform passes see the same frame counter.
		const uint32_t c_dwCounter = CCharacterWorkerPool::GetDeformFrameCounter();
		kSerialPool.DeformPass(vecSerial, {}, pkMain);
		CCharacterWorkerPool::SetDeformFrameCounter(c_dwCounter);
		kPool.DeformPass(vecPooled, {}, pkMain);
		ASSERT_EQ(kSerialPool.GetLastReport().iPosed, -1);
		ASSERT_EQ(kPool.GetLastReport().iPosed, CROWD);

		for (size_t i = 0; i < CROWD; ++i)
		{
			const SSnapshot c_kSerial = Snapshot(*vecSerial[i]);
			const SSnapshot c_kPooled = Snapshot(*vecPooled[i]);
			ASSERT_EQ(std::memcmp(&c_kPooled.kPosition, &c_kSerial.kPosition, sizeof(SVector3)), 0) << "character " << i << " frame " << iFrame;
			ASSERT_EQ(std::memcmp(c_kPooled.akBones, c_kSerial.akBones, sizeof(c_kSerial.akBones)), 0) << "character " << i << " frame " << iFrame;
			ASSERT_EQ(c_kPooled.vecVertices, c_kSerial.vecVertices) << "character " << i << " frame " << iFrame;
			uWithVertices += c_kSerial.vecVertices.empty() ? 0 : 1;
		}
	}

	CCharacterWorkerPool::SetDeformFrameCounter(0);
	EXPECT_GT(uWithVertices, 0u) << "the sample wolf is skinned on the processor here";
}
