// The sphere tree against a plain scan of the same 10000 spheres: a view-frustum pass (the
// camera turning, so the tree's unchanged-subtree shortcut does not hide the work) and range
// queries. Compare Tree/N with Scan/N of one run. Maintenance: one frame of 1000 moving objects
// (their sphere updates and the tree's per-frame process).
#include "graphics/Camera.h"
#include "graphics/CullingManager.h"
#include "graphics/GraphicObjectInstance.h"
#include "graphics/ScreenMath.h"
#include "graphics/SpherePackFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
	class CBenchObject : public CGraphicObjectInstance
	{
	public:
		uint32_t GetType() const override { return 1; }
		void GetBoundingSphere(SVector3* pv3Center, float* pfRadius) override { *pv3Center = m_kCenter; *pfRadius = m_fRadius; }
		void OnRender() override {}
		void OnRenderPass5() override {}
		void OnRenderPass6() override {}
		void OnRenderPass7() override {}
		void OnRenderPass8() override {}
		void OnUpdateCollisionData(const CStaticCollisionDataVector*) override {}
		void OnUpdateHeightInstance(CAttributeInstance*) override {}
		bool OnGetObjectHeight(float, float, float*) override { return false; }

		SVector3 m_kCenter;
		float    m_fRadius = 1.0f;
	};

	struct SWorld
	{
		CCullingManager                            kManager;
		std::vector<std::unique_ptr<CBenchObject>> kObjects;
		std::vector<CFrustum>                      kFrustums;
		std::vector<SVector3>                      kQueries;
		std::mt19937                               kRandom{99};

		SWorld()
		{
			std::uniform_real_distribution<float> kPos(-40000, 40000), kRadius(20, 300), kZ(-200, 200);
			for (int i = 0; i < 10000; ++i)
			{
				auto p = std::make_unique<CBenchObject>();
				p->m_kCenter = SVector3(kPos(kRandom), kPos(kRandom), kZ(kRandom));
				p->m_fRadius = kRadius(kRandom);
				p->RegisterCullingSphere();
				kObjects.push_back(std::move(p));
			}
			kManager.Update();
			kManager.Update();
			SMatrix kProj;
			MatrixPerspectiveFov(&kProj, 40 * c_fDegToRad, 1.333f, 100, 25600);
			for (int i = 0; i < 64; ++i)
			{
				float a = float(i) * 2 * c_fPi / 64;
				CCamera kCamera;
				SVector3 kEye(kPos(kRandom) * 0.5f, kPos(kRandom) * 0.5f, 2000);
				kCamera.SetViewParams(kEye, kEye + SVector3(std::cos(a) * 1000, std::sin(a) * 1000, -300), SVector3(0, 0, 1));
				CFrustum f;
				CScreenMath::BuildViewFrustum(&f, kCamera.GetViewMatrix(), kProj, 40, 1.333f, 100, 25600, kEye, kCamera.GetView());
				kFrustums.push_back(f);
			}
			for (int i = 0; i < 256; ++i)
				kQueries.push_back(SVector3(kPos(kRandom), kPos(kRandom), 0));
		}
	};

	SWorld& World()
	{
		static SWorld s_kWorld;
		return s_kWorld;
	}

	void FrustumTree(benchmark::State& rkState)
	{
		SWorld& w = World();
		size_t i = 0;
		for (auto _ : rkState)
			w.kManager.Process(w.kFrustums[i++ % w.kFrustums.size()]);
	}

	// The camera standing still: unchanged inside and outside subtrees cost one test each.
	void FrustumTreeStill(benchmark::State& rkState)
	{
		SWorld& w = World();
		for (auto _ : rkState)
			w.kManager.Process(w.kFrustums[0]);
	}

	void FrustumScan(benchmark::State& rkState)
	{
		SWorld& w = World();
		size_t i = 0;
		for (auto _ : rkState)
		{
			const CFrustum& f = w.kFrustums[i++ % w.kFrustums.size()];
			for (const auto& o : w.kObjects)
			{
				if (f.ViewVolumeTest(o->m_kCenter, o->m_fRadius) == CFrustum::VIEW_OUTSIDE)
					o->Hide();
				else
					o->Show();
			}
		}
	}

	void RangeTree(benchmark::State& rkState)
	{
		SWorld& w = World();
		const float fRadius = float(rkState.range(0));
		size_t i = 0, uFound = 0;
		for (auto _ : rkState)
			uFound += w.kManager.FindInRange(w.kQueries[i++ % w.kQueries.size()], fRadius).size();
		benchmark::DoNotOptimize(uFound);
	}

	void RangeScan(benchmark::State& rkState)
	{
		SWorld& w = World();
		const float fRadius = float(rkState.range(0));
		std::vector<CGraphicObjectInstance*> kFound;
		size_t i = 0;
		for (auto _ : rkState)
		{
			kFound.clear();
			const SVector3& c = w.kQueries[i++ % w.kQueries.size()];
			for (const auto& o : w.kObjects)
				if (!(Vec3Length(c - o->m_kCenter) - fRadius > o->m_fRadius))
					kFound.push_back(o.get());
			benchmark::DoNotOptimize(kFound.data());
		}
	}

	// One frame: 1000 of the objects walk a few units (the argument: how many in a hundred jump
	// far instead, to be placed anew), then the tree's per-frame process places what left its
	// binding distance.
	void MaintenanceFrame(benchmark::State& rkState)
	{
		SWorld& w = World();
		std::uniform_real_distribution<float> kStep(-30, 30), kJump(-40000, 40000);
		const size_t c_uJumpPercent = size_t(rkState.range(0));
		size_t uFirst = 0;
		for (auto _ : rkState)
		{
			for (size_t k = 0; k < 1000; ++k)
			{
				CBenchObject& o = *w.kObjects[(uFirst + k * 7) % w.kObjects.size()];
				if (k % 100 < c_uJumpPercent)
					o.m_kCenter = SVector3(kJump(w.kRandom), kJump(w.kRandom), 0);
				else
					o.m_kCenter += SVector3(kStep(w.kRandom), kStep(w.kRandom), 0);
				o.Update();
			}
			w.kManager.Update();
			uFirst += 1000;
		}
		rkState.counters["nodes"] = double(w.kManager.GetFactory()->GetUsedCount());
	}
}

BENCHMARK(FrustumTree);
BENCHMARK(FrustumTreeStill);
BENCHMARK(FrustumScan);
BENCHMARK(RangeTree)->Arg(500)->Arg(3000);
BENCHMARK(RangeScan)->Arg(500)->Arg(3000);
BENCHMARK(MaintenanceFrame)->Arg(0)->Arg(10);
