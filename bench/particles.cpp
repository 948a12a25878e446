// Particles: (1) allocation and release of particles through the per-thread caches of the
// particle pool (Cached) against a pool whose every call takes one shared lock (Locked), for 1 to
// the machine's processor count of threads; compare Cached with Locked at the same thread count.
// (2) 200 particle systems updated and prepared for drawing on the effect worker pool (Pool)
// against the main thread alone (Main); compare Pool with Main of one run (wall time: the shared
// machine's load shows in it).
#include "base/TextFileLoader.h"
#include "effect/EffectThreadPool.h"
#include "effect/ParticleInstance.h"
#include "effect/ParticlePool.h"
#include "effect/ParticleRender.h"
#include "effect/ParticleSystemData.h"
#include "effect/ParticleSystemInstance.h"
#include "graphics/GraphicImageInstance.h"
#include "tools/k4effect/EffectWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
	constexpr int BURST         = 200;	// particles a system creates and retires in one step
	constexpr int SYSTEM_COUNT  = 200;

	// The baseline: the plain pool template (of a particle record of the same size) behind one
	// mutex taken on every call.
	struct SPlainParticle : CParticleInstance {};
	struct SLockedPool
	{
		std::mutex                   kMutex;
		CDynamicPool<SPlainParticle> kPool;
		CParticleInstance* Alloc()
		{
			std::lock_guard<std::mutex> kLock(kMutex);
			return kPool.Alloc();
		}
		void Free(CParticleInstance* p)
		{
			std::lock_guard<std::mutex> kLock(kMutex);
			kPool.Free(static_cast<SPlainParticle*>(p));
		}
	};

	template <typename TPool>
	void Churn(benchmark::State& rkState, TPool& rkPool)
	{
		std::vector<CParticleInstance*> vec;
		vec.reserve(BURST);
		for (auto _ : rkState)
		{
			for (int i = 0; i < BURST; ++i)
				vec.push_back(rkPool.Alloc());
			for (CParticleInstance* p : vec)
			{
				p->Clear();
				rkPool.Free(p);
			}
			vec.clear();
		}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * BURST);
	}

	void Cached(benchmark::State& rkState)
	{
		Churn(rkState, GetParticlePool());
	}

	SLockedPool& LockedPool()
	{
		static SLockedPool s_kPool;
		return s_kPool;
	}

	void Locked(benchmark::State& rkState)
	{
		Churn(rkState, LockedPool());
	}

	// 200 endless fountains of one texture, each holding about 120 particles.
	struct SSystems
	{
		CParticleSystemData                                   kData;
		std::vector<std::unique_ptr<CParticleSystemInstance>> vecSystems;
		std::vector<SMatrix>                                  vecMatrices;

		SSystems()
		{
			EffectWriter::SScript        kScript;
			EffectWriter::SParticleGroup kGroup;
			kGroup.kEmitter.dwMaxEmissionCount     = 200;
			kGroup.kEmitter.iCycleLoopEnable       = 1;
			kGroup.kEmitter.iEmitterShape          = CEmitterProperty::EMITTER_SHAPE_SPHERE;
			kGroup.kEmitter.fEmittingRadius        = 20.0f;
			kGroup.kEmitter.EmissionCountPerSecond = {{0.0f, 60.0f}};
			kGroup.kEmitter.LifeTime               = {{0.0f, 2.0f}};
			kGroup.kEmitter.DirectionZ             = {{0.0f, 1.0f}};
			kGroup.kEmitter.Velocity               = {{0.0f, 10.0f}};
			kGroup.kParticle.Alpha                 = {{0.0f, 1.0f}, {1.0f, 0.0f}};
			kGroup.kParticle.ScaleX                = {{0.0f, 1.0f}, {1.0f, 2.0f}};
			kGroup.kParticle.bGravityConstant      = true;
			kGroup.kParticle.fGravity              = 3.0f;
			kGroup.kParticle.vecTextures           = {"a.png"};
			kScript.vecParticles.push_back(kGroup);
			const std::string c_strText = EffectWriter::WriteScript(kScript);
			CTextFileLoader   kLoader;
			if (!kLoader.LoadFromMemory("bench.mse", c_strText.data(), uint32_t(c_strText.size())))
				return;
			kLoader.SetTopNode();
			if (!kLoader.SetChildNode("particle") || !kData.LoadScript(kLoader))
				return;
			vecMatrices.resize(SYSTEM_COUNT);
			for (int i = 0; i < SYSTEM_COUNT; ++i)
			{
				MatrixTranslation(&vecMatrices[size_t(i)], float(i % 20) * 30.0f, float(i / 20) * 30.0f, 0.0f);
				auto pkSystem = std::make_unique<CParticleSystemInstance>();
				pkSystem->SetGlobalMatrixPointer(&vecMatrices[size_t(i)]);
				pkSystem->SetDataPointer(&kData);
				pkSystem->SetIgnoreFrustum(true);
				vecSystems.push_back(std::move(pkSystem));
			}
			for (int f = 0; f < 150; ++f)	// filled to a steady state
				for (auto& rkSystem : vecSystems)
					rkSystem->CEffectElementBaseInstance::Update(1.0f / 60.0f);
		}
	};

	// Built on first use and taken apart before the pools at the end of main (the pools are
	// function statics made after it, so they would go first).
	std::unique_ptr<SSystems> s_pkSystems;
	SSystems& Systems()
	{
		if (!s_pkSystems)
			s_pkSystems = std::make_unique<SSystems>();
		return *s_pkSystems;
	}

	void UpdateAndPrepare(void* pvContext, size_t i)
	{
		CParticleSystemInstance& rkSystem = *(*static_cast<std::vector<std::unique_ptr<CParticleSystemInstance>>*>(pvContext))[i];
		rkSystem.CEffectElementBaseInstance::Update(1.0f / 60.0f);
		rkSystem.PrepareRender();
	}

	void Pool(benchmark::State& rkState)
	{
		SSystems& s = Systems();
		if (s.vecSystems.size() != SYSTEM_COUNT)
		{
			rkState.SkipWithError("the particle data did not load");
			return;
		}
		CEffectThreadPool& rkPool = CEffectThreadPool::Instance();
		rkState.counters["workers"] = rkPool.Start();
		for (auto _ : rkState)
		{
			RaiseParticlePrepareGeneration();
			rkPool.ParallelFor(s.vecSystems.size(), UpdateAndPrepare, &s.vecSystems);
		}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * SYSTEM_COUNT);
	}

	void Main(benchmark::State& rkState)
	{
		SSystems& s = Systems();
		if (s.vecSystems.size() != SYSTEM_COUNT)
		{
			rkState.SkipWithError("the particle data did not load");
			return;
		}
		for (auto _ : rkState)
		{
			RaiseParticlePrepareGeneration();
			for (size_t i = 0; i < s.vecSystems.size(); ++i)
				UpdateAndPrepare(&s.vecSystems, i);
		}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * SYSTEM_COUNT);
	}

	int ThreadCount()
	{
		return int(std::max(1u, std::thread::hardware_concurrency()));
	}
}

BENCHMARK(Cached)->ThreadRange(1, ThreadCount())->UseRealTime();
BENCHMARK(Locked)->ThreadRange(1, ThreadCount())->UseRealTime();
BENCHMARK(Main)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Pool)->Unit(benchmark::kMicrosecond)->UseRealTime();
int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	s_pkSystems.reset();
	GetParticlePool().Destroy();
	CGraphicImageInstance::DestroyPool();
	return 0;
}
