// The terrain pass's visible-patch collection at a view radius of 128 cells (18 x 18 proxies
// over the 3 x 3 blocks): the quadtree walk (subtrees fully inside are not tested again) against
// testing every proxy's sphere on its own. Compare Quadtree with EveryProxy of one run; the
// camera turns every iteration.
#include "graphics/Frustum.h"
#include "world/Terrain.h"
#include "world/TerrainPass.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
	// Both benchmarks share this one scene. The pass works on the blocks through the raw pointers
	// in apkSlots, and vecLeaves points into the pass's tree, so rebuilding the tree would leave
	// the leaves dangling.
	struct SWorld
	{
		std::unique_ptr<CTerrain> apkBlocks[9];
		CTerrain*                 apkSlots[9] = {};
		CTerrainPass              kPass;
		std::vector<CFrustum>     vecFrustums;
		std::vector<const CTerrainQuadtreeNode*> vecLeaves;

		SWorld()
		{
			for (int i = 0; i < 9; ++i)
			{
				apkBlocks[i] = std::make_unique<CTerrain>();
				// Index to grid position runs row by row: i = 5 gives x = 5 % 3 = 2 and y = 5 / 3
				// = 1.
				apkBlocks[i]->SetCoordinate(uint16_t(i % 3), uint16_t(i / 3));
				apkBlocks[i]->BuildPatches();
				apkBlocks[i]->SetReady(true);
				apkSlots[i] = apkBlocks[i].get();
			}
			kPass.CreatePatchProxyList(128);
			kPass.BuildQuadTree();
			kPass.UpdateVisiblePatches(64, 64, STerrainWindow{apkSlots, 1, 1, 3, 3});
			CollectQuadTreeLeaves(kPass.GetRootNode(), &vecLeaves);
			for (int i = 0; i < 64; ++i)
			{
				// 0.0981748 is a 64th of a full turn in radians, so the 64 frustums sweep one
				// circle around a fixed eye. Each looks slightly down, 300 units over a distance
				// of 1000.
				const float fAngle = float(i) * 0.0981748f;
				SMatrix kView, kProjection, kViewProj;
				const SVector3 kEye(38400.0f, -38400.0f, 1500.0f);
				MatrixLookAt(&kView, kEye, SVector3(kEye.x + std::cos(fAngle) * 1000.0f, kEye.y + std::sin(fAngle) * 1000.0f, 1200.0f),
				             SVector3(0, 0, 1));
				MatrixPerspectiveFov(&kProjection, 0.9f, 1.333f, 100.0f, 30000.0f);
				MatrixMultiply(&kViewProj, kView, kProjection);
				vecFrustums.emplace_back();
				vecFrustums.back().BuildViewFrustum(kViewProj);
			}
		}
	};

	SWorld& World()
	{
		// Built on the first call, which both benchmarks make before their timed loop, so the
		// setup is not measured.
		static SWorld s_kWorld;
		return s_kWorld;
	}

	void Quadtree(benchmark::State& rkState)
	{
		SWorld& w = World();
		std::vector<TTerrainRenderEntry> vec;
		size_t i = 0;
		for (auto _ : rkState)
		{
			vec.clear();
			// The index starts at 0 in both benchmarks and wraps at 64, so they meet the same
			// views in the same order.
			CollectVisiblePatches(w.kPass.GetRootNode(), w.vecFrustums[i++ % w.vecFrustums.size()].GetPlanes(), true,
			                      w.kPass.GetPatchProxies(), 38400.0f, -38400.0f, &vec);
			benchmark::DoNotOptimize(vec.data());
		}
	}

	void EveryProxy(benchmark::State& rkState)
	{
		SWorld& w = World();
		std::vector<TTerrainRenderEntry> vec;
		size_t i = 0;
		for (auto _ : rkState)
		{
			vec.clear();
			const SPlane* c_pkPlanes = w.vecFrustums[i++ % w.vecFrustums.size()].GetPlanes();
			CTerrainPatchProxy* pkProxies = w.kPass.GetPatchProxies();
			for (const CTerrainQuadtreeNode* c_pk : w.vecLeaves)
			{
				CTerrainPatchProxy& rk = pkProxies[c_pk->PatchNum];
				// A result of 0 means the sphere is wholly outside. Unused proxies are dropped
				// first, which saves their sphere test.
				if (!rk.isUsed() || IsSphereInFrustum(c_pkPlanes, c_pk->center, c_pk->radius) == 0)
					continue;
				rk.SetCenterPosition(c_pk->center);
				vec.emplace_back(std::max(std::fabs(c_pk->center.x - 38400.0f), std::fabs(c_pk->center.y - 38400.0f)), uint32_t(c_pk->PatchNum));
			}
			benchmark::DoNotOptimize(vec.data());
		}
	}
}

BENCHMARK(Quadtree);
BENCHMARK(EveryProxy);
BENCHMARK_MAIN();
