// Picking on the terrain of the 3 x 3 loaded blocks: the map's march along the ray (steps of 5,
// 10 and 100 units, longer while high over the ground) against an exact test of the ray against
// every terrain triangle of the nine blocks. Compare March with ExactTriangles of one run; both
// pick the same 64 rays from eyes over the middle block towards points around it. The counter
// "miss" of March is the share of rays whose marched point lies over 50 units from the exact one.
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "bench/BenchSupport.h"
#include "graphics/AsyncTextureLoader.h"
#include "graphics/ScreenMath.h"
#include "tools/k4map/MapWriter.h"
#include "tools/k4map/TerrainWriter.h"
#include "tools/packwriter/PackWriter.h"
#include "world/MapOutdoor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
	const std::string c_strMap   = "maps/march";
	constexpr int     c_iSide    = 3 * 128 + 1;	// terrain vertices along the 3 x 3 blocks
	constexpr float   c_fCell    = 200.0f;

	struct SWorld
	{
		SPackKeySet                       kKeys;
		std::unique_ptr<CUldaPackManager> pkPacks;
		std::unique_ptr<CResourceManager> pkResources;
		std::unique_ptr<CMapOutdoor>      pkMap;
		std::vector<float>                vecHeights;	// c_iSide x c_iSide, row y (map y) first
		std::vector<SPickingRay>          vecRays;
		bool                              bReady = false;

		SWorld()
		{
			benchsupport::EnterScratchFolder("k4bench_picking_march", true);
			if (!benchsupport::MakePackKeys(kKeys))
				return;

			bool bOk = true;
			MapWriter::SMapSetting kSetting;
			kSetting.iMapSizeX     = 3;
			kSetting.iMapSizeY     = 3;
			kSetting.iViewRadius   = 64;
			kSetting.strTextureSet = "march.txt";
			bOk = bOk && MapWriter::WriteFile("src/" + c_strMap + "/setting.txt", MapWriter::SettingText(kSetting), nullptr);
			bOk = bOk && MapWriter::WriteFile("src/textureset/march.txt", MapWriter::TextureSetText({}), nullptr);
			for (int bx = 0; bx < 3; ++bx)
				for (int by = 0; by < 3; ++by)
				{
					k4map::STerrainBlockDesc kBlock;
					kBlock.fnHeight = [bx, by](int sx, int sy) {
						return uint16_t(1000 + 400 * std::sin(float(bx * 128 + sx) * 0.05f) + 300 * std::cos(float(by * 128 + sy) * 0.07f));
					};
					bOk = bOk && k4map::WriteTerrainBlock("src/" + c_strMap, bx, by, kBlock);
				}
			CPackWriter kWriter(kKeys, 1);
			std::string strError;
			bOk = bOk && benchsupport::AddFolderToPack(kWriter, "src", nullptr, &strError);
			pkPacks     = std::make_unique<CUldaPackManager>();
			pkResources = std::make_unique<CResourceManager>();
			pkPacks->SetSearchMode(PACK_SEARCH_PACK_FIRST);
			bOk = bOk && kWriter.Write("pack/map.pck", &strError) && pkPacks->RegisterPack("pack/map", "");
			if (!bOk)
				return;

			pkMap = std::make_unique<CMapOutdoor>();
			pkMap->SetName("maps\\march");
			pkMap->Load(1.5f * 25600.0f, -1.5f * 25600.0f, 0.0f);
			if (pkMap->GetLoadedTerrains().size() != 9)
				return;

			// The terrain's own heights at every vertex, for the exact test.
			vecHeights.resize(size_t(c_iSide) * c_iSide);
			for (int y = 0; y < c_iSide; ++y)
				for (int x = 0; x < c_iSide; ++x)
					vecHeights[size_t(y) * c_iSide + size_t(x)] =
					    pkMap->GetTerrainHeight(std::min(float(x) * c_fCell, 76799.0f), std::min(float(y) * c_fCell, 76799.0f));

			// Eyes over the middle block, looking down at points up to 6000 units away.
			for (int i = 0; i < 64; ++i)
			{
				const float c_fAngle = float(i) * 0.3927f;
				const float c_fReach = 1500.0f + float(i % 8) * 600.0f;
				SPickingRay k;
				k.v3RayOrigin = SVector3(38400.0f + float(i % 5) * 300.0f, -38400.0f - float(i % 7) * 300.0f, 4000.0f);
				const SVector3 c_kAim(k.v3RayOrigin.x + std::cos(c_fAngle) * c_fReach, k.v3RayOrigin.y + std::sin(c_fAngle) * c_fReach, 0.0f);
				const SVector3 c_kDir = c_kAim - k.v3RayOrigin;
				const float    c_fLength = std::sqrt(c_kDir.x * c_kDir.x + c_kDir.y * c_kDir.y + c_kDir.z * c_kDir.z);
				k.v3RayDirection = c_kDir * (1.0f / c_fLength);
				k.fRayLength     = 51200.0f;
				k.v3RayEnd       = k.v3RayOrigin + k.v3RayDirection * k.fRayLength;
				vecRays.push_back(k);
			}
			bReady = true;
		}

		~SWorld()
		{
			pkMap.reset();
			pkResources.reset();
			CAsyncTextureLoader::Get().Shutdown();	// its workers read through the pack manager
			pkPacks.reset();
			benchsupport::DropPackKeys(kKeys);
		}

		float H(int x, int y) const { return vecHeights[size_t(y) * c_iSide + size_t(x)]; }

		// The nearest crossing of the ray with the two triangles of every cell (world y is the
		// negated map y).
		bool Exact(const SPickingRay& c_rkRay, SVector3* pkOut) const
		{
			float fBest = c_rkRay.fRayLength;
			bool  bHit  = false;
			auto Test = [&](const SVector3& a, const SVector3& b, const SVector3& c) {
				const SVector3 e1 = b - a, e2 = c - a;
				const SVector3& d = c_rkRay.v3RayDirection;
				const SVector3 p(d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x);
				const float det = e1.x * p.x + e1.y * p.y + e1.z * p.z;
				if (std::fabs(det) < 1e-6f)
					return;
				const float    inv = 1.0f / det;
				const SVector3 s   = c_rkRay.v3RayOrigin - a;
				const float    u   = (s.x * p.x + s.y * p.y + s.z * p.z) * inv;
				if (u < 0.0f || u > 1.0f)
					return;
				const SVector3 q(s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x);
				const float    v = (d.x * q.x + d.y * q.y + d.z * q.z) * inv;
				if (v < 0.0f || u + v > 1.0f)
					return;
				const float t = (e2.x * q.x + e2.y * q.y + e2.z * q.z) * inv;
				if (t >= 0.0f && t < fBest)
				{
					fBest = t;
					bHit  = true;
				}
			};
			for (int y = 0; y + 1 < c_iSide; ++y)
				for (int x = 0; x + 1 < c_iSide; ++x)
				{
					const float x0 = float(x) * c_fCell, x1 = x0 + c_fCell, y0 = -float(y) * c_fCell, y1 = y0 - c_fCell;
					const SVector3 a(x0, y0, H(x, y)), b(x1, y0, H(x + 1, y)), c(x0, y1, H(x, y + 1)), d(x1, y1, H(x + 1, y + 1));
					Test(a, b, c);
					Test(b, d, c);
				}
			if (bHit)
				*pkOut = c_rkRay.v3RayOrigin + c_rkRay.v3RayDirection * fBest;
			return bHit;
		}
	};

	SWorld& World()
	{
		static SWorld s_kWorld;
		return s_kWorld;
	}

	void March(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (!w.bReady)
		{
			rkState.SkipWithError("the map could not be written or loaded");
			return;
		}
		size_t i = 0;
		for (auto _ : rkState)
		{
			SVector3 kPoint;
			benchmark::DoNotOptimize(w.pkMap->GetPickingPointWithRay(w.vecRays[i++ % w.vecRays.size()], &kPoint));
			benchmark::DoNotOptimize(kPoint);
		}
		size_t uMiss = 0;
		for (const SPickingRay& c_rkRay : w.vecRays)
		{
			SVector3 kMarch, kExact;
			const bool c_bMarch = w.pkMap->GetPickingPointWithRay(c_rkRay, &kMarch);
			const bool c_bExact = w.Exact(c_rkRay, &kExact);
			const SVector3 d = kMarch - kExact;
			if (c_bMarch != c_bExact || (c_bMarch && d.x * d.x + d.y * d.y + d.z * d.z > 2500.0f))
				++uMiss;
		}
		rkState.counters["miss"] = double(uMiss) / double(w.vecRays.size());
	}

	void ExactTriangles(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (!w.bReady)
		{
			rkState.SkipWithError("the map could not be written or loaded");
			return;
		}
		size_t i = 0;
		for (auto _ : rkState)
		{
			SVector3 kPoint;
			benchmark::DoNotOptimize(w.Exact(w.vecRays[i++ % w.vecRays.size()], &kPoint));
			benchmark::DoNotOptimize(kPoint);
		}
	}
}

BENCHMARK(March)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExactTriangles)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
