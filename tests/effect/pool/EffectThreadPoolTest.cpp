// The effect worker pool: worker counts from the switches and the processor count, jobs of 0 and
// 9 indices, nested jobs, a worker that cannot start, and the parallel update from 32 instances
// (effects with lights stay on the main thread).
// Also run in the ThreadSanitizer tree.
#include "effect/EffectManager.h"
#include "effect/LightManager.h"
#include "effect/EffectThreadPool.h"
#include "graphics/GraphicMath.h"
#include "platform/Time.h"
#include "platform/WorkShare.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tools/k4effect/EffectWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
	void WriteIni(const std::string& c_rstrBody)
	{
		std::ofstream("bgfx.ini") << "[bgfx]\n" << c_rstrBody;
	}

	class CPoolTest : public testing::Test
	{
	protected:
		void TearDown() override
		{
			platform::SetProcessorCountOverride(0);
			CEffectThreadPool::SetWorkerStarter(nullptr);
		}
	};
}

TEST_F(CPoolTest, WorkerCountFromTheSwitchesAndProcessors)
{
	struct SCase { const char* c_szName; const char* c_szIni; int iProcessors; int iWorkers; };
	const SCase c_akCases[] = {
		{"switch 0", "K4_EFFECT_MT=0\nK4_EFFECT_THREADS=4\n", 8, 0},
		{"12 on 16 processors", "K4_EFFECT_THREADS=12\n", 16, 7},
		{"-1 on one processor", "K4_EFFECT_THREADS=-1\n", 1, 0},
		{"default on 4 processors", "", 4, 3},
		{"2 asked", "K4_EFFECT_THREADS=2\n", 16, 2},
	};
	for (const SCase& c : c_akCases)
	{
		WriteIni(c.c_szIni);
		platform::SetProcessorCountOverride(c.iProcessors);
		CEffectThreadPool kPool;
		EXPECT_EQ(kPool.Start(), c.iWorkers) << c.c_szName;
		EXPECT_EQ(kPool.Start(), c.iWorkers) << c.c_szName;	// read once

		// Every job still runs every index once, with or without workers.
		std::vector<std::atomic<int>> vecRuns(100);
		kPool.ParallelFor(vecRuns.size(), [](void* pv, size_t i) { (*static_cast<std::vector<std::atomic<int>>*>(pv))[i]++; }, &vecRuns);
		for (size_t i = 0; i < vecRuns.size(); ++i)
			EXPECT_EQ(vecRuns[i].load(), 1) << c.c_szName << " " << i;
	}
}

TEST_F(CPoolTest, EmptyJobAndNineIndicesInChunksOfEight)
{
	WriteIni("K4_EFFECT_THREADS=7\n");
	platform::SetProcessorCountOverride(8);
	CEffectThreadPool kPool;
	ASSERT_EQ(kPool.Start(), 7);
	kPool.ParallelFor(0, [](void*, size_t) { std::abort(); }, nullptr);	// returns: every worker reports done

	struct SRuns
	{
		std::mutex                   kMutex;
		std::vector<std::thread::id> vecThread = std::vector<std::thread::id>(9);
	} kRuns;
	for (int iRound = 0; iRound < 50; ++iRound)
	{
		kPool.ParallelFor(9, [](void* pv, size_t i) {
			SRuns& rk = *static_cast<SRuns*>(pv);
			std::lock_guard<std::mutex> kLock(rk.kMutex);
			rk.vecThread[i] = std::this_thread::get_id();
		}, &kRuns);
		for (size_t i = 1; i < 8; ++i)
			EXPECT_EQ(kRuns.vecThread[i], kRuns.vecThread[0]) << i;	// indices 0..7 are one claim
	}
}

// A few long items (a map's blocks): each index alone, once, and the job handed over after the
// first item even when there are fewer items than threads (in chunks of eight the poster would
// have run all three before it decided).
TEST_F(CPoolTest, FewLongItemsAreHandedOverOneAtATime)
{
	WriteIni("K4_EFFECT_THREADS=3\n");
	platform::SetProcessorCountOverride(4);
	ASSERT_EQ(CEffectThreadPool::Instance().Start(), 3);
	for (size_t n : {size_t(2), size_t(3), size_t(9)})
	{
		std::vector<std::atomic<int>> vecRuns(n);
		EffectParallelForEach(n, [&](size_t i) {
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
			vecRuns.at(i)++;
		});
		for (size_t i = 0; i < n; ++i)
			EXPECT_EQ(vecRuns[i].load(), 1) << n << " items, item " << i;
		EXPECT_TRUE(CEffectThreadPool::Instance().WasLastJobHandedOver()) << n << " items";
	}
	int iRuns = 0;
	EffectParallelForEach(1, [&](size_t) { ++iRuns; });	// one item: on this thread
	EXPECT_EQ(iRuns, 1);
}

TEST_F(CPoolTest, NestedJobsRunOnTheirOwnThread)
{
	WriteIni("K4_EFFECT_THREADS=3\n");
	platform::SetProcessorCountOverride(4);
	CEffectThreadPool kPool;
	ASSERT_EQ(kPool.Start(), 3);
	struct SNest
	{
		CEffectThreadPool*     pkPool;
		std::atomic<int>       iInner{0};
		std::atomic<int>       iForeign{0};
	} kNest{&kPool};
	kPool.ParallelFor(16, [](void* pv, size_t) {
		SNest& rk = *static_cast<SNest*>(pv);
		const std::thread::id c_kOuter = std::this_thread::get_id();
		struct SInner { SNest* pk; std::thread::id k; } kInner{&rk, c_kOuter};
		rk.pkPool->ParallelFor(4, [](void* pvInner, size_t) {
			SInner& r = *static_cast<SInner*>(pvInner);
			r.pk->iInner++;
			if (std::this_thread::get_id() != r.k)
				r.pk->iForeign++;
		}, &kInner);
	}, &kNest);
	EXPECT_EQ(kNest.iInner.load(), 64);
	EXPECT_EQ(kNest.iForeign.load(), 0);
	EXPECT_FALSE(kPool.IsBusy());
}

TEST_F(CPoolTest, AWorkerThatCannotStartIsNotCounted)
{
	WriteIni("K4_EFFECT_THREADS=4\n");
	platform::SetProcessorCountOverride(8);
	CEffectThreadPool::SetWorkerStarter([](std::thread* pkOut, CEffectThreadPool* pkPool, uint32_t uIndex) {
		if (uIndex == 1)
			return false;
		*pkOut = std::thread([pkPool] { pkPool->__WorkerMain(); });
		return true;
	});
	CEffectThreadPool kPool;
	ASSERT_EQ(kPool.Start(), 3);
	std::atomic<int> iCount{0};
	kPool.ParallelFor(1000, [](void* pv, size_t) { (*static_cast<std::atomic<int>*>(pv))++; }, &iCount);	// the wait ends
	EXPECT_EQ(iCount.load(), 1000);
}

// A started worker the system has not run yet (held before its loop) is not waited for: jobs end
// on the caller alone, and once the worker runs it joins the jobs again.
TEST_F(CPoolTest, AWorkerThatHasNotRunIsNotWaitedFor)
{
	WriteIni("K4_EFFECT_THREADS=1\n");
	platform::SetProcessorCountOverride(8);
	static std::atomic<bool> s_bRelease;
	s_bRelease = false;
	CEffectThreadPool::SetWorkerStarter([](std::thread* pkOut, CEffectThreadPool* pkPool, uint32_t) {
		*pkOut = std::thread([pkPool] {
			while (!s_bRelease.load())
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			pkPool->__WorkerMain();
		});
		return true;
	});
	CEffectThreadPool kPool;
	ASSERT_EQ(kPool.Start(), 1);
	struct SRuns
	{
		std::mutex                   kMutex;
		std::vector<std::thread::id> vecThread = std::vector<std::thread::id>(4000);
	} kRuns;
	auto Job = [](void* pv, size_t i) {
		SRuns& rk = *static_cast<SRuns*>(pv);
		std::lock_guard<std::mutex> kLock(rk.kMutex);
		rk.vecThread[i] = std::this_thread::get_id();
	};
	for (int iRound = 0; iRound < 20; ++iRound)
	{
		kPool.ParallelFor(kRuns.vecThread.size(), Job, &kRuns);
		for (size_t i = 0; i < kRuns.vecThread.size(); ++i)
			ASSERT_EQ(kRuns.vecThread[i], std::this_thread::get_id()) << "round " << iRound << " index " << i << ": the held worker took part";
	}
	s_bRelease = true;
	bool bWorkerTookPart = false;
	for (int iRound = 0; iRound < 2000 && !bWorkerTookPart; ++iRound)
	{
		kPool.ParallelFor(kRuns.vecThread.size(), [](void* pv, size_t i) {
			SRuns& rk = *static_cast<SRuns*>(pv);
			{
				std::lock_guard<std::mutex> kLock(rk.kMutex);
				rk.vecThread[i] = std::this_thread::get_id();
			}
			if (i % 64 == 0)
				std::this_thread::yield();	// room for the worker to arrive
		}, &kRuns);
		for (const std::thread::id& c_rkThread : kRuns.vecThread)
			bWorkerTookPart |= c_rkThread != std::this_thread::get_id();
	}
	EXPECT_TRUE(bWorkerTookPart) << "the released worker never joined a job";
}

// The hand-over under the pools: a sleeping worker is woken only for a job whose first blocks
// show it long enough (the rule, by its figures), and a woken worker then shares the job.
TEST(WorkShare, OnlyALongJobWakesASleepingWorker)
{
	struct SRule { const char* c_szName; double dFirstUs; uint64_t u64First, u64Count; bool bWake; };
	const SRule c_akRules[] = {
		{"2000 of 20 ns", 8 * 0.02, 8, 2000, false},
		{"8000 of 20 ns", 8 * 0.02, 8, 8000, true},
		{"exactly the bound", 1.0, 1, platform::CWorkShare::WAKE_WORK_US, true},
		{"one short of it", 1.0, 1, platform::CWorkShare::WAKE_WORK_US - 1, false},
		{"300 poses of 6 us", 16 * 6.0, 16, 300, true},
		{"nothing run", 0.0, 0, 64, false},
	};
	for (const SRule& c : c_akRules)
		EXPECT_EQ(platform::CWorkShare::IsWorthAWake(c.dFirstUs, c.u64First, c.u64Count), c.bWake) << c.c_szName;

	platform::CWorkShare kShare;
	kShare.SetWorkerCount(1);
	std::thread kWorker([&] { kShare.WorkerLoop(); });
	bool bJoined = false;
	for (int iRound = 0; iRound < 50 && !bJoined; ++iRound)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(5));	// the worker is asleep by now
		kShare.Run(64, 8, [](void*, uint64_t) { std::this_thread::sleep_for(std::chrono::microseconds(50)); }, nullptr);
		EXPECT_TRUE(kShare.GetLastReport().bWoken) << "round " << iRound;
		EXPECT_EQ(kShare.GetLastReport().u64Indices, 64u);
		bJoined = kShare.GetLastReport().uJoined > 0;
	}
	EXPECT_TRUE(bJoined) << "the woken worker never joined";
	kShare.Stop();
	kWorker.join();
}

TEST(EffectPoolUpdate, ThirtyTwoInstancesGoToThePoolThirtyOneDoNot)
{
	WriteIni("K4_EFFECT_THREADS=3\n");
	platform::SetProcessorCountOverride(4);
	effecttest::CEnvironment kEnvironment;
	effecttest::AddRingFiles(kEnvironment, "d:/vesk work/effect/");
	kEnvironment.AddFile("d:/vesk work/effect/ring.mse", effecttest::RingScript(0.05f, true));
	ASSERT_TRUE(kEnvironment.Seal());
	CEffectManager kManager;
	uint32_t dwID = 0;
	ASSERT_TRUE(kManager.RegisterEffectWithID("d:/vesk work/effect/ring.mse", &dwID));
	for (int i = 0; i < 31; ++i)
		kManager.CreateEffect(dwID, {}, {});
	kEnvironment.Step(0.02f);
	kManager.Update();
	EXPECT_EQ(kManager.GetLastParallelUpdateCount(), 0u);
	kManager.CreateEffect(dwID, {}, {});
	for (int iFrame = 0; iFrame < 20; ++iFrame)
	{
		kEnvironment.Step(0.02f);
		kManager.Update();
		EXPECT_EQ(kManager.GetLastParallelUpdateCount(), 32u);
		EXPECT_EQ(kManager.GetInstanceCount(), 32u);
	}

	// Forty effects with an endless light each: none goes to the pool, the light manager is
	// only touched on this thread.
	CLightManager kLights;
	EffectWriter::SScript     kScript;
	EffectWriter::SLightGroup kLight;
	kLight.iLoopFlag  = 1;
	kLight.iLoopCount = 0;
	kScript.vecLights.push_back(kLight);
	kEnvironment.AddFile("d:/vesk work/effect/light.mse", EffectWriter::WriteScript(kScript));
	ASSERT_TRUE(kEnvironment.Seal());
	uint32_t dwLight = 0;
	ASSERT_TRUE(kManager.RegisterEffectWithID("d:/vesk work/effect/light.mse", &dwLight));
	for (int i = 0; i < 40; ++i)
		kManager.CreateEffect(dwLight, {}, {});
	for (int iFrame = 0; iFrame < 5; ++iFrame)
	{
		kEnvironment.Step(0.02f);
		kManager.Update();
		EXPECT_EQ(kManager.GetLastParallelUpdateCount(), 32u);
		EXPECT_EQ(kManager.GetInstanceCount(), 72u);
	}
	EXPECT_EQ(kLights.GetLightCount(), 40u);
	kManager.Destroy();
	EXPECT_EQ(kLights.GetLightCount(), 0u);
	platform::SetProcessorCountOverride(0);
}
