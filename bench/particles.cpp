// Particles: (1) allocation and release of particles through the per-thread caches of the
// particle pool (Cached) against a pool whose every call takes one shared lock (Locked), for 1 to
// the machine's processor count of threads; compare Cached with Locked at the same thread count.
// (2) 200 particle systems updated and prepared for drawing on the effect worker pool (Pool)
// against the main thread alone (Main); compare Pool with Main of one run (wall time: the shared
// machine's load shows in it). (3) The same systems' update and vertex output on the main thread
// (MainCpu, its "ns_per_particle", CPU time; MainCpuApart: all updated, then all prepared, the frame's
// order) against a plain struct-of-arrays loop doing the same work for as
// many live particles (PlainArrays): age, the scale and alpha ramps, gravity, the move, the
// view-sphere test and the four corners written into one vertex array; compare the two
// "ns_per_particle" of one run.
#include "base/TextFileLoader.h"
#include "effect/EffectThreadPool.h"
#include "effect/ParticleInstance.h"
#include "effect/ParticlePool.h"
#include "effect/ParticleRender.h"
#include "effect/ParticleSystemData.h"
#include "effect/ParticleSystemInstance.h"
#include "graphics/Frustum.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/Screen.h"
#include "tools/k4effect/EffectWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

	// "live": particles per iteration; "ns_per_particle": the iteration's time over them.
	void SetPerParticleCounters(benchmark::State& rkState, uint64_t qwLive)
	{
		if (rkState.iterations() == 0 || qwLive == 0)
			return;
		rkState.counters["live"]            = double(qwLive) / double(rkState.iterations());
		rkState.counters["ns_per_particle"] = benchmark::Counter(double(qwLive) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
		uint64_t qwLive = 0;
		for (auto _ : rkState)
		{
			RaiseParticlePrepareGeneration();
			for (size_t i = 0; i < s.vecSystems.size(); ++i)
				UpdateAndPrepare(&s.vecSystems, i);
			for (const auto& c_rkSystem : s.vecSystems)
				qwLive += c_rkSystem->GetParticleCount();
		}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * SYSTEM_COUNT);
		SetPerParticleCounters(rkState, qwLive);
	}

	// The same on CPU time, beside the baseline.
	void MainCpu(benchmark::State& rkState)
	{
		Main(rkState);
	}

	// The same in the frame's order, on CPU time: every system updated, then every system
	// prepared for drawing (the update on the effect pool, the drawing's preparation later), so
	// the drawing's walk finds its particles out of the nearest caches.
	void MainCpuApart(benchmark::State& rkState)
	{
		SSystems& s = Systems();
		if (s.vecSystems.size() != SYSTEM_COUNT)
		{
			rkState.SkipWithError("the particle data did not load");
			return;
		}
		uint64_t qwLive = 0;
		for (auto _ : rkState)
		{
			RaiseParticlePrepareGeneration();
			for (const auto& c_rkSystem : s.vecSystems)
				c_rkSystem->CEffectElementBaseInstance::Update(1.0f / 60.0f);
			for (const auto& c_rkSystem : s.vecSystems)
				c_rkSystem->PrepareRender();
			for (const auto& c_rkSystem : s.vecSystems)
				qwLive += c_rkSystem->GetParticleCount();
		}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * SYSTEM_COUNT);
		SetPerParticleCounters(rkState, qwLive);
	}

	// The baseline: the same fountains' particles as parallel arrays, one loop over them, writing
	// a vertex of the particle layout (24 bytes).
	struct SPlainVertex
	{
		float    x, y, z;
		uint32_t dwColor;
		float    u, v;
	};
	struct SPlainParticles
	{
		std::vector<float>    afX, afY, afZ, afVX, afVY, afVZ, afLife, afLast, afScale;
		std::vector<uint32_t> adwColor;
		std::vector<SPlainVertex> vecVertices;
		uint32_t dwRandom = 1;
		bool     bIgnoreFrustum = true;	// as the systems: tested, never cut

		float Random()
		{
			dwRandom = uint32_t((uint64_t(dwRandom) * 16807u) % 2147483647u);
			return float(dwRandom) * (1.0f / 2147483648.0f);
		}
		void Spawn(size_t i)
		{
			const float x = Random() - 0.5f, y = Random() - 0.5f, z = Random() - 0.5f;
			const float c_fInv = 20.0f / std::max(1e-6f, std::sqrt(x * x + y * y + z * z));
			afX[i] = float(i % 20) * 30.0f + x * c_fInv;
			afY[i] = float(i / 20 % 20) * 30.0f + y * c_fInv;
			afZ[i] = z * c_fInv;
			afVX[i] = 0.0f;
			afVY[i] = 0.0f;
			afVZ[i] = 10.0f;
			afLife[i] = 2.0f;
			afLast[i] = 2.0f * Random();	// spread over the lifetime, like a steady fountain
			afScale[i] = 1.0f;
			adwColor[i] = 0xFFFFFFFF;
		}
		explicit SPlainParticles(size_t uCount)
		{
			for (auto* pvec : {&afX, &afY, &afZ, &afVX, &afVY, &afVZ, &afLife, &afLast, &afScale})
				pvec->resize(uCount);
			adwColor.resize(uCount);
			vecVertices.resize(uCount * 4);
			for (size_t i = 0; i < uCount; ++i)
				Spawn(i);
		}
		void Step(float e)
		{
			const SVector3 c_v3Up(0.0f, 0.0f, 1.0f), c_v3Right(-1.0f, 0.0f, 0.0f);
			SPlainVertex*    pkOut = vecVertices.data();
			const CFrustum&  c_rkFrustum = CScreen::GetFrustum();
			const size_t     c_uCount = afX.size();
			for (size_t i = 0; i < c_uCount; ++i)
			{
				afLast[i] -= e;
				if (afLast[i] < 0.0f)
				{
					afLast[i] += afLife[i];	// a birth for every death keeps the count
					afX[i] = float(i % 20) * 30.0f;
				}
				const float c_fAge = (afLife[i] - afLast[i]) / afLife[i];
				afScale[i]  = 1.0f + c_fAge;
				adwColor[i] = (uint32_t(255.0f * (1.0f - c_fAge)) << 24) | 0x00FFFFFFu;
				afVZ[i] -= 3.0f * e;
				afX[i] += afVX[i] * e;
				afY[i] += afVY[i] * e;
				afZ[i] += afVZ[i] * e;
				// The view test of the same volume the systems are tested against.
				const SVector3 P(afX[i], afY[i], afZ[i]);
				if (c_rkFrustum.ViewVolumeTest(P, afScale[i]) == CFrustum::VIEW_OUTSIDE && !bIgnoreFrustum)
					break;
				const SVector3 X = c_v3Right * (-afScale[i]), Y = c_v3Up * afScale[i];
				const SVector3 c_av3[4] = {P - Y + X, P - Y - X, P + Y + X, P + Y - X};
				static constexpr float c_afU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
				static constexpr float c_afV[4] = {1.0f, 0.0f, 1.0f, 0.0f};
				for (int c = 0; c < 4; ++c)
					*pkOut++ = SPlainVertex{c_av3[c].x, c_av3[c].y, c_av3[c].z, adwColor[i], c_afU[c], c_afV[c]};
			}
			benchmark::DoNotOptimize(vecVertices.data());
			benchmark::ClobberMemory();
		}
	};

	void PlainArrays(benchmark::State& rkState)
	{
		SSystems& s = Systems();
		size_t    uLive = 0;
		for (const auto& c_rkSystem : s.vecSystems)
			uLive += c_rkSystem->GetParticleCount();
		if (uLive == 0)
		{
			rkState.SkipWithError("the particle data did not load");
			return;
		}
		SPlainParticles kPlain(uLive);
		uint64_t qwLive = 0;
		for (auto _ : rkState)
		{
			kPlain.Step(1.0f / 60.0f);
			qwLive += uLive;
		}
		SetPerParticleCounters(rkState, qwLive);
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
BENCHMARK(MainCpu)->Unit(benchmark::kMicrosecond);
BENCHMARK(MainCpuApart)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainArrays)->Unit(benchmark::kMicrosecond);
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
