// The particle pool and the particle preparation across threads: eight threads allocating and
// freeing through their caches, a pool Destroy between frames while the workers keep stale
// caches, and a merged frame prepared on the effect pool. Also run in the ThreadSanitizer tree.
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "effect/EffectThreadPool.h"
#include "effect/ParticlePool.h"
#include "effect/ParticleRender.h"
#include "effect/ParticleStatistics.h"
#include "effect/ParticleSystemInstance.h"
#include "graphics/Frustum.h"
#include "graphics/Screen.h"
#include "platform/Time.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tools/k4effect/EffectWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

namespace
{
	struct SJob
	{
		CDynamicPool<CParticleInstance>* pkPool;
		std::atomic<uint64_t>*           pqwTouched;
	};

	// Allocates a few hundred particles in bursts and frees them again.
	void ChurnJob(void* pvContext, size_t uIndex)
	{
		SJob& rkJob = *static_cast<SJob*>(pvContext);
		std::vector<CParticleInstance*> vec;
		for (size_t r = 0; r < 3; ++r)
		{
			for (size_t i = 0; i < 100 + uIndex * 7 % 300; ++i)
			{
				CParticleInstance* p = rkJob.pkPool->Alloc();
				p->m_fLifeTime = float(uIndex);	// each particle is owned by one thread at a time
				vec.push_back(p);
			}
			for (CParticleInstance* p : vec)
			{
				p->Clear();
				rkJob.pkPool->Free(p);
			}
			rkJob.pqwTouched->fetch_add(vec.size());
			vec.clear();
		}
	}
}

TEST(ParticlePoolThreads, EightThreadsAllocateAndFreeThroughTheirCaches)
{
	ResetEffectThreadStatsSlots();	// the slots this case's threads take are counted from here
	SetParticleMeasurement(true);
	CDynamicPool<CParticleInstance>& rkPool = GetParticlePool();
	std::atomic<uint64_t> qwTouched{0};
	std::vector<std::thread> vecThreads;
	for (int t = 0; t < 8; ++t)
		vecThreads.emplace_back([&rkPool, &qwTouched, t] {
			SJob kJob{&rkPool, &qwTouched};
			for (size_t i = 0; i < 20; ++i)
				ChurnJob(&kJob, i * 8 + size_t(t));
		});
	for (std::thread& rkThread : vecThreads)
		rkThread.join();
	EXPECT_GT(qwTouched.load(), 8u * 20u * 300u);
	// Every particle ever made is either in the shared free list or in a (now released) cache.
	EXPECT_GE(rkPool.GetCreatedCount(), rkPool.GetFreeCount());
	EXPECT_EQ(GetEffectThreadStatsSlotsTaken(), 8u);
	uint64_t qwAttempts = 0;
	for (const SEffectThreadStatsSlot& c_rkSlot : GetEffectThreadStatsSlots())
		qwAttempts += c_rkSlot.aqwCounter[STAT_LOCK_ATTEMPTS_TAKE];
	EXPECT_GT(qwAttempts, 0u);
	SetParticleMeasurement(false);
	rkPool.Destroy();
}

TEST(ParticlePoolThreads, ADestroyBetweenFramesDropsTheWorkersStaleCaches)
{
	platform::SetProcessorCountOverride(4);
	ASSERT_EQ(CEffectThreadPool::Instance().Start(), 3);
	CDynamicPool<CParticleInstance>& rkPool = GetParticlePool();
	std::atomic<uint64_t> qwTouched{0};
	SJob kJob{&rkPool, &qwTouched};
	CEffectThreadPool::Instance().ParallelFor(64, ChurnJob, &kJob);
	const uint32_t c_dwGeneration = rkPool.GetGeneration();
	rkPool.Destroy();	// the workers still hold caches of the old generation
	EXPECT_NE(rkPool.GetGeneration(), c_dwGeneration);
	EXPECT_EQ(rkPool.GetFreeCount(), 0u);
	CEffectThreadPool::Instance().ParallelFor(64, ChurnJob, &kJob);
	EXPECT_GT(rkPool.GetCreatedCount(), 0u);
	rkPool.Destroy();
	platform::SetProcessorCountOverride(0);
}

TEST(ParticlePoolThreads, TheMeasuredParallelUpdateFillsTheSlotsOfItsThreads)
{
	platform::SetProcessorCountOverride(4);
	GetParticlePool().Destroy();	// no particle of an earlier case stands in for a new one
	std::ofstream("bgfx.ini") << "[bgfx]\nK4_PARTICLE_LOG=1\n";
	effecttest::CEnvironment     kEnvironment;
	EffectWriter::SScript        kScript;
	EffectWriter::SParticleGroup kGroup;
	kGroup.kEmitter.iCycleLoopEnable       = 1;
	kGroup.kEmitter.EmissionCountPerSecond = {{0.0f, 100.0f}};
	kGroup.kParticle.vecTextures           = {"a.png"};
	kScript.vecParticles.push_back(kGroup);
	kEnvironment.AddFile("d:/fx/m.mse", EffectWriter::WriteScript(kScript));
	ASSERT_TRUE(kEnvironment.Seal());
	CEffectManager kManager;
	uint32_t dwID = 0;
	ASSERT_TRUE(kManager.RegisterEffectWithID("d:/fx/m.mse", &dwID));
	for (int i = 0; i < 32; ++i)
		kManager.CreateEffect(dwID, SVector3(), SVector3());
	ResetEffectThreadStatsSlots();
	const auto c_fnFrames = [&]
	{
		for (int f = 0; f < 4; ++f)
		{
			kEnvironment.Step(0.05f);
			kManager.Update();
		}
	};
	c_fnFrames();
	if (!IsParticleMeasurementOn())
	{
		// The switch is read once a process: a repetition of this case in the same process
		// finds it read and switched off by the first; it measures as the reading did.
		SetParticleMeasurement(true);
		kManager.DeleteAllInstances();
		for (int i = 0; i < 32; ++i)
			kManager.CreateEffect(dwID, SVector3(), SVector3());
		ResetEffectThreadStatsSlots();
		c_fnFrames();
	}
	ASSERT_TRUE(IsParticleMeasurementOn());
	EXPECT_EQ(GetParticlePrefetchDistance(), PARTICLE_PREFETCH_DEFAULT);
	uint64_t qwUpdates = 0, qwSystems = 0, qwCreated = 0, qwEffectUpdates = 0;
	for (const SEffectThreadStatsSlot& c_rkSlot : GetEffectThreadStatsSlots())
	{
		qwUpdates += c_rkSlot.aqwCounter[STAT_EFFECT_UPDATES];
		qwSystems += c_rkSlot.aqwCounter[STAT_SYSTEM_UPDATES];
		qwCreated += c_rkSlot.aqwCounter[STAT_PARTICLES_CREATED];
		for (const auto& c_rkPair : c_rkSlot.kEffects)
			qwEffectUpdates += c_rkPair.second.qwUpdates;
	}
	EXPECT_EQ(qwUpdates, 4u * 32u);
	EXPECT_EQ(qwEffectUpdates, 4u * 32u);
	EXPECT_EQ(qwSystems, 4u * 32u);	// no start delay: every update reaches the system
	EXPECT_GT(qwCreated, 0u);
	EXPECT_LE(GetEffectThreadStatsSlotsTaken(), 4u);
	SetParticleMeasurement(false);
	platform::SetProcessorCountOverride(0);
}

TEST(ParticlePoolThreads, AMergedFrameIsPreparedOnThePool)
{
	platform::SetProcessorCountOverride(4);
	ASSERT_EQ(CEffectThreadPool::Instance().Start(), 3);
	SMatrix kProjection;
	MatrixOrtho(&kProjection, 400.0f, 400.0f, -1000.0f, 1000.0f);
	CFrustum kFrustum;
	kFrustum.BuildViewFrustum(kProjection);
	const CFrustum c_kSavedFrustum = CScreen::GetFrustum();	// the screen's, put back at the end
	CScreen::GetFrustum() = kFrustum;

	effecttest::CEnvironment kEnvironment;
	EffectWriter::SScript        kScript;
	EffectWriter::SParticleGroup kGroup;
	kGroup.kEmitter.iCycleLoopEnable       = 1;
	kGroup.kEmitter.EmissionCountPerSecond = {{0.0f, 200.0f}};
	kGroup.kEmitter.LifeTime               = {{0.0f, 5.0f}};
	kGroup.kParticle.vecTextures           = {"a.png", "b.png"};
	kScript.fRadius = 50.0f;
	kScript.vecParticles.push_back(kGroup);
	kEnvironment.AddFile("d:/fx/p.mse", EffectWriter::WriteScript(kScript));
	ASSERT_TRUE(kEnvironment.Seal());
	CEffectManager kManager;
	uint32_t dwID = 0;
	ASSERT_TRUE(kManager.RegisterEffectWithID("d:/fx/p.mse", &dwID));
	std::vector<CEffectInstance*> vecDraw;
	for (int i = 0; i < 40; ++i)
		vecDraw.push_back(kManager.GetInstance(kManager.CreateEffect(dwID, SVector3(float(i), 0.0f, 0.0f), SVector3())));
	for (int f = 0; f < 3; ++f)
	{
		kEnvironment.Step(0.05f);
		kManager.Update();	// 40 instances: on the pool
	}
	EXPECT_EQ(kManager.GetLastParallelUpdateCount(), 40u);
	for (size_t i = 0; i + 1 < vecDraw.size(); ++i)
		vecDraw[i]->SetMerged(true);
	kManager.PrepareRenderMT(vecDraw);
	ASSERT_TRUE(IsParticlePreparedThisFrame());
	SnapshotParticleMergeTables();

	// Every merged particle is in some thread's bucket of its texture; the last instance's own block.
	uint64_t qwBucketVertices = 0;
	const CParticleSystemData* c_pkData = vecDraw[0]->GetParticleInstance(0)->GetParticleSystemData();
	for (uint32_t k = 0; k < 2; ++k)
		ForEachParticleMergeBucket(c_pkData, k, [](void* pv, const TParticleVertexBlock& c_rkBlock) { *static_cast<uint64_t*>(pv) += c_rkBlock.size(); },
		                           &qwBucketVertices);
	uint64_t qwMergedParticles = 0;
	for (size_t i = 0; i + 1 < vecDraw.size(); ++i)
		qwMergedParticles += vecDraw[i]->GetParticleInstance(0)->GetParticleCount();
	EXPECT_GT(qwMergedParticles, 0u);
	EXPECT_EQ(qwBucketVertices, 4 * qwMergedParticles);
	const CParticleSystemInstance* c_pkLast = vecDraw.back()->GetParticleInstance(0);
	EXPECT_EQ(c_pkLast->GetPreparedVertices().size(), 4u * c_pkLast->GetParticleCount());
	EXPECT_EQ(c_pkLast->GetPreparedStamp(), GetParticlePrepareGeneration());
	SetParticlePreparedThisFrame(false);
	CScreen::GetFrustum() = c_kSavedFrustum;
	platform::SetProcessorCountOverride(0);
}
