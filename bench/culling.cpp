// The sphere tree at 1000, 10000 and 100000 spheres (one density: the map grows with them).
//
// Maintenance: one frame of 1000 moving spheres (their moves and the tree's per-frame process)
// in the tree against the same frame in the tree it replaced, which placed each mover by
// scanning every super-sphere (the copy kept with the tests). Compare Maintenance/N/J with
// MaintenanceScan/N/J of one run; J is how many movers in a hundred jump across the map
// instead of walking a step.
//
// Frustum: the view pass against a plain test of every sphere, with the camera turning on the
// spot (FrustumTurn) and with it jumping to a new place every frame (FrustumJump, the worst
// case for the tree's unchanged-subtree shortcut). Compare each with FrustumScan/N.
//
// Range: range queries against a plain scan.
#include "tests/graphics/reference/SphereTreeReference.h"

#include "graphics/Camera.h"
#include "graphics/CullingManager.h"
#include "graphics/GraphicObjectInstance.h"
#include "graphics/ScreenMath.h"
#include "graphics/SpherePackFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace
{
	// 10000 spheres on 80000 x 80000 units; other counts keep that density.
	float ExtentFor(int iSpheres) { return 40000.0f * std::sqrt(float(iSpheres) / 10000.0f); }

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

	// A tree of N spheres without scene objects, for the maintenance frames: the same seed
	// gives both trees the same spheres and the same moves.
	template <typename TFactory, typename TNode>
	struct TMoverWorld
	{
		struct SSphere { SVector3 kCenter; TNode* pkNode; };

		explicit TMoverWorld(int iSpheres)
			: kFactory(iSpheres, 6400.0f, 1600.0f, 400.0f), fExtent(ExtentFor(iSpheres))
		{
			std::uniform_real_distribution<float> kPos(-fExtent, fExtent), kRadius(20, 300), kZ(-200, 200);
			for (int i = 0; i < iSpheres; ++i)
			{
				SVector3 c(kPos(kRandom), kPos(kRandom), kZ(kRandom));
				kSpheres.push_back({c, kFactory.AddSphere(c, kRadius(kRandom), nullptr, false, 0)});
			}
			kFactory.Process();
			kFactory.Process();
		}

		// Out of line, so that an instruction count (callgrind) can be taken per frame.
		[[gnu::noinline]] void Frame(int iJumpPercent)
		{
			std::uniform_real_distribution<float> kStep(-30, 30), kJump(-fExtent, fExtent);
			for (size_t k = 0; k < 1000; ++k)
			{
				SSphere& s = kSpheres[(uFirst + k * 7919) % kSpheres.size()];
				if (int(k % 100) < iJumpPercent)
					s.kCenter = SVector3(kJump(kRandom), kJump(kRandom), 0);
				else
					s.kCenter += SVector3(kStep(kRandom), kStep(kRandom), 0);
				s.pkNode->NewPos(s.kCenter);
			}
			kFactory.Process();
			uFirst += 1000;
		}

		TFactory             kFactory;
		float                fExtent;
		std::vector<SSphere> kSpheres;
		std::mt19937         kRandom{99};
		size_t               uFirst = 0;
	};
	using TTreeWorld = TMoverWorld<SpherePackFactory, SpherePack>;
	using TScanWorld = TMoverWorld<reference::SpherePackFactory, reference::SpherePack>;

	template <typename TWorld>
	TWorld& MoverWorld(int iSpheres)
	{
		static std::map<int, std::unique_ptr<TWorld>> s_kWorlds;
		std::unique_ptr<TWorld>& rp = s_kWorlds[iSpheres];
		if (!rp)
			rp = std::make_unique<TWorld>(iSpheres);
		return *rp;
	}

	template <typename TWorld>
	void MaintenanceOf(benchmark::State& rkState)
	{
		TWorld& w = MoverWorld<TWorld>(int(rkState.range(0)));
		const int c_iJump = int(rkState.range(1));
		for (auto _ : rkState)
			w.Frame(c_iJump);
		rkState.counters["nodes"] = double(w.kFactory.GetUsedCount());
	}
	void Maintenance(benchmark::State& rkState)     { MaintenanceOf<TTreeWorld>(rkState); }
	void MaintenanceScan(benchmark::State& rkState) { MaintenanceOf<TScanWorld>(rkState); }

	// Scene objects in the culling manager, for the view and range passes.
	struct SViewWorld
	{
		CCullingManager                            kManager;
		std::vector<std::unique_ptr<CBenchObject>> kObjects;
		std::vector<CFrustum>                      kTurning, kJumping;
		std::vector<SVector3>                      kQueries;
		std::mt19937                               kRandom{99};

		explicit SViewWorld(int iSpheres)
		{
			const float c_fExtent = ExtentFor(iSpheres);
			std::uniform_real_distribution<float> kPos(-c_fExtent, c_fExtent), kRadius(20, 300), kZ(-200, 200);
			for (int i = 0; i < iSpheres; ++i)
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
			auto frustum = [&](const SVector3& c_rkEye, float fAngle)
			{
				CCamera kCamera;
				kCamera.SetViewParams(c_rkEye, c_rkEye + SVector3(std::cos(fAngle) * 1000, std::sin(fAngle) * 1000, -300), SVector3(0, 0, 1));
				CFrustum f;
				CScreenMath::BuildViewFrustum(&f, kCamera.GetViewMatrix(), kProj, 40, 1.333f, 100, 25600, c_rkEye, kCamera.GetView());
				return f;
			};
			// Turning: a full turn in 256 frames (1.4 degrees a frame) on the spot.
			const SVector3 c_kEye(kPos(kRandom) * 0.5f, kPos(kRandom) * 0.5f, 2000);
			for (int i = 0; i < 256; ++i)
				kTurning.push_back(frustum(c_kEye, float(i) * 2 * c_fPi / 256));
			for (int i = 0; i < 64; ++i)
				kJumping.push_back(frustum(SVector3(kPos(kRandom) * 0.5f, kPos(kRandom) * 0.5f, 2000), float(i) * 2 * c_fPi / 64));
			for (int i = 0; i < 256; ++i)
				kQueries.push_back(SVector3(kPos(kRandom), kPos(kRandom), 0));
		}
	};

	// One at a time: the manager is a singleton.
	SViewWorld& ViewWorld(int iSpheres)
	{
		static std::unique_ptr<SViewWorld> s_pkWorld;
		if (!s_pkWorld || int(s_pkWorld->kObjects.size()) != iSpheres)
		{
			s_pkWorld.reset();
			s_pkWorld = std::make_unique<SViewWorld>(iSpheres);
		}
		return *s_pkWorld;
	}

	void FrustumTurn(benchmark::State& rkState)
	{
		SViewWorld& w = ViewWorld(int(rkState.range(0)));
		size_t i = 0;
		for (auto _ : rkState)
			w.kManager.Process(w.kTurning[i++ % w.kTurning.size()]);
	}

	void FrustumJump(benchmark::State& rkState)
	{
		SViewWorld& w = ViewWorld(int(rkState.range(0)));
		size_t i = 0;
		for (auto _ : rkState)
			w.kManager.Process(w.kJumping[i++ % w.kJumping.size()]);
	}

	// The camera standing still: unchanged inside and outside subtrees cost one test each.
	void FrustumStill(benchmark::State& rkState)
	{
		SViewWorld& w = ViewWorld(int(rkState.range(0)));
		for (auto _ : rkState)
			w.kManager.Process(w.kTurning[0]);
	}

	// Out of line, so that an instruction count (callgrind) can be taken per pass.
	[[gnu::noinline]] void ScanPass(SViewWorld& w, const CFrustum& f)
	{
		for (const auto& o : w.kObjects)
		{
			if (f.ViewVolumeTest(o->m_kCenter, o->m_fRadius) == CFrustum::VIEW_OUTSIDE)
				o->Hide();
			else
				o->Show();
		}
	}

	void FrustumScan(benchmark::State& rkState)
	{
		SViewWorld& w = ViewWorld(int(rkState.range(0)));
		size_t i = 0;
		for (auto _ : rkState)
			ScanPass(w, w.kTurning[i++ % w.kTurning.size()]);
	}

	void RangeTree(benchmark::State& rkState)
	{
		SViewWorld& w = ViewWorld(int(rkState.range(0)));
		const float fRadius = float(rkState.range(1));
		size_t i = 0, uFound = 0;
		for (auto _ : rkState)
			uFound += w.kManager.FindInRange(w.kQueries[i++ % w.kQueries.size()], fRadius).size();
		benchmark::DoNotOptimize(uFound);
	}

	void RangeScan(benchmark::State& rkState)
	{
		SViewWorld& w = ViewWorld(int(rkState.range(0)));
		const float fRadius = float(rkState.range(1));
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
}

// Each world size runs its view benchmarks together (the manager is one at a time).
BENCHMARK(FrustumTurn)->Arg(1000);
BENCHMARK(FrustumJump)->Arg(1000);
BENCHMARK(FrustumStill)->Arg(1000);
BENCHMARK(FrustumScan)->Arg(1000);
BENCHMARK(FrustumTurn)->Arg(10000);
BENCHMARK(FrustumJump)->Arg(10000);
BENCHMARK(FrustumStill)->Arg(10000);
BENCHMARK(FrustumScan)->Arg(10000);
BENCHMARK(RangeTree)->Args({10000, 500})->Args({10000, 3000});
BENCHMARK(RangeScan)->Args({10000, 500})->Args({10000, 3000});
BENCHMARK(FrustumTurn)->Arg(100000);
BENCHMARK(FrustumJump)->Arg(100000);
BENCHMARK(FrustumScan)->Arg(100000);
BENCHMARK(Maintenance)->ArgsProduct({{1000, 10000, 100000}, {10, 100}});
BENCHMARK(MaintenanceScan)->ArgsProduct({{1000, 10000, 100000}, {10, 100}});
