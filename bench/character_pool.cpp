// One character frame (transform, then deform) of N sample wolves: the instances' own
// Transform and Deform called directly in VID order (Direct), the worker pool's two passes
// without workers (PoolSerial) and with 2 or 4 workers (Pool); and the bare hand-off of a job of
// 64 empty indices against the same loop on the main thread (the pool's threshold).
// Report the ratios PoolSerial / Direct and Pool / Direct per N, and HandOff / Loop.
#include "actor/ActorInstance.h"
#include "actor/RaceManager.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "bench/PosingPool.h"
#include "game/CharacterWorkerPool.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "graphics/Camera.h"
#include "graphics/GraphicImage.h"
#include "model/GraphicThing.h"
#include "platform/Time.h"

#include "bench/SampleMonsterWorld.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
	struct SWorld : benchsupport::SSampleMonsterWorld
	{
		SWorld() { bDestroyModelPools = true; }
		~SWorld() { vecCharacters.clear(); }

		// N wolves on a grid of 150 units, 20 to a row (the far rows reuse their poses).
		bool Populate(int iCount)
		{
			for (int i = 0; bReady && i < iCount; ++i)
			{
				CInstanceBase::SCreateRecord kRecord;
				kRecord.m_bType  = CActorInstance::TYPE_ENEMY;
				kRecord.m_dwVID  = uint32_t(i + 1);
				kRecord.m_dwRace = 101;
				auto pk = std::make_unique<CInstanceBase>();
				if (!pk->Create(kRecord))
					return false;
				pk->GetActorInstanceRef().SetPosition(float(i % 20) * 150.0f, float(i / 20) * -150.0f, 0.0f);
				vecList.push_back(pk.get());
				vecCharacters.push_back(std::move(pk));
			}
			return bReady && vecList.size() == size_t(iCount);
		}

		CPythonCharacterManager                     kManager;
		std::vector<std::unique_ptr<CInstanceBase>> vecCharacters;
		std::vector<CInstanceBase*>                 vecList;
	};

	std::unique_ptr<CCharacterWorkerPool> NewPool(int iWorkers)
	{
		return benchsupport::NewPosingPool("k4_bench_character_pool", iWorkers);
	}

	void NextFrame(SWorld& rkWorld)
	{
		rkWorld.kTimer.Advance();
		CCharacterWorkerPool::SetDeformFrameCounter(CCharacterWorkerPool::GetDeformFrameCounter() + 1);
	}

	void Direct(benchmark::State& rkState)
	{
		SWorld kWorld;
		if (!kWorld.Populate(int(rkState.range(0))))
		{
			rkState.SkipWithError("no sample data");
			return;
		}
		for (auto _ : rkState)
		{
			NextFrame(kWorld);
			for (CInstanceBase* pk : kWorld.vecList)
				pk->Transform();
			for (CInstanceBase* pk : kWorld.vecList)
				pk->Deform();
		}
		rkState.SetItemsProcessed(rkState.iterations() * rkState.range(0));
	}

	void RunPool(benchmark::State& rkState, int iWorkers)
	{
		SWorld kWorld;
		if (!kWorld.Populate(int(rkState.range(0))))
		{
			rkState.SkipWithError("no sample data");
			return;
		}
		std::unique_ptr<CCharacterWorkerPool> pkPool = NewPool(iWorkers);
		if (pkPool->GetWorkerCount() != iWorkers)
		{
			rkState.SkipWithError("the workers could not be started");
			return;
		}
		const std::vector<CInstanceBase*> c_vecDead;
		for (auto _ : rkState)
		{
			kWorld.kTimer.Advance();
			pkPool->TransformPass(kWorld.vecList, nullptr);
			pkPool->DeformPass(kWorld.vecList, c_vecDead, nullptr);
		}
		rkState.SetItemsProcessed(rkState.iterations() * rkState.range(0));
		rkState.counters["posed"] = double(pkPool->GetLastReport().iPosed);
	}

	void PoolSerial(benchmark::State& rkState) { RunPool(rkState, 0); }
	void Pool2(benchmark::State& rkState) { RunPool(rkState, 2); }
	void Pool4(benchmark::State& rkState) { RunPool(rkState, 4); }

	// The hand-off alone: a job of 64 indices that do nothing, posted to 4 workers, against the
	// same 64 calls through the same pointer on this thread.
	void NoWork(void* pv, uint64_t) { benchmark::DoNotOptimize(pv); }

	void HandOff(benchmark::State& rkState)
	{
		std::unique_ptr<CCharacterWorkerPool> pkPool = NewPool(4);
		int iData = 0;
		for (auto _ : rkState)
			pkPool->RunParallelFor(CCharacterWorkerPool::PARALLEL_MINIMUM, NoWork, &iData);
	}

	void Loop(benchmark::State& rkState)
	{
		CCharacterWorkerPool::TJob volatile pfnJob = NoWork;
		int iData = 0;
		for (auto _ : rkState)
			for (uint64_t i = 0; i < CCharacterWorkerPool::PARALLEL_MINIMUM; ++i)
				pfnJob(&iData, i);
	}
}

BENCHMARK(Direct)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PoolSerial)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Pool2)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Pool4)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(HandOff)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Loop)->Unit(benchmark::kMicrosecond)->UseRealTime();
