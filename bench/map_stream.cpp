// Map loading of the outdoor map. Load/N: the first load of an N x N map (2, 4, 8) at block
// (1, 1), which builds the blocks around it (all four of the 2 x 2 map, nine of the others:
// heights with normals, tiles with splats, attributes, water, shadow map; objects of the area)
// after the map's setting. Cross: the player steps from block (1, 1) into (2, 1) of a 4 x 3 map,
// which loads the three terrain and area blocks of column 3. Against each: reading the same
// files from the pack alone (ReadLoad/N, Read). Compare Load/N with ReadLoad/N and Cross with
// Read of one run: the ratio is the cost of building the blocks on top of the pack reads.
// A load reads its terrain blocks on the worker pool (effect/EffectThreadPool.h) together, so
// every row is timed on the wall clock; "cpu_ms" beside Load and Cross is the CPU time of every
// thread of the process over the timed part of an iteration (the work the threads shared).
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "bench/BenchSupport.h"
#include "graphics/AsyncTextureLoader.h"
#include "tools/k4map/AreaWriter.h"
#include "tools/k4map/MapWriter.h"
#include "tools/k4map/TerrainWriter.h"
#include "world/Area.h"
#include "world/MapOutdoor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
	const std::string c_strMap = "maps/bench";
	constexpr int     LOAD_SIZES[] = {2, 4, 8};

	std::string LoadMap(int iSize) { return "maps/load" + std::to_string(iSize); }

	// The setting, the texture set and every block of a map of iSizeX x iSizeY blocks.
	bool WriteMap(const std::string& c_strFolder, int iSizeX, int iSizeY)
	{
		bool bOk = true;
		MapWriter::SMapSetting kSetting;
		kSetting.iMapSizeX     = iSizeX;
		kSetting.iMapSizeY     = iSizeY;
		kSetting.iViewRadius   = 64;
		kSetting.strTextureSet = "bench.txt";
		bOk = bOk && MapWriter::WriteFile("src/" + c_strFolder + "/setting.txt", MapWriter::SettingText(kSetting), nullptr);
		for (int bx = 0; bx < iSizeX; ++bx)
			for (int by = 0; by < iSizeY; ++by)
			{
				k4map::STerrainBlockDesc kBlock;
				kBlock.fnHeight = [bx, by](int sx, int sy) { return uint16_t(1000 + 300 * std::sin(float(bx * 128 + sx) * 0.05f) + 200 * std::cos(float(by * 128 + sy) * 0.07f)); };
				kBlock.vecTiles.push_back({20, 20, 90, 200, 2});
				kBlock.vecWaterHeights = {1200};
				kBlock.vecWater.push_back({10, 10, 30, 30, 0});
				bOk = bOk && k4map::WriteTerrainBlock("src/" + c_strFolder, bx, by, kBlock);
				K4Map::SAreaFile kArea;
				for (int i = 0; i < 20; ++i)
				{
					K4Map::SAreaObject kObject;
					kObject.afPosition[0] = float(bx * 25600 + 1000 * i);
					kObject.afPosition[1] = float(by * 25600 + 500 * i);
					kObject.dwPropertyCRC = 7000 + uint32_t(i);
					kArea.vecObjects.push_back(kObject);
				}
				bOk = bOk && K4Map::SaveTextFile(k4map::GetBlockFolder("src/" + c_strFolder, bx, by) + "/AreaData.txt", K4Map::WriteAreaData(kArea));
			}
		return bOk;
	}

	// A packed name's block (its folder "XXXYYY" under the map's), or false for a file of the map itself.
	bool BlockOfName(const std::string& c_strName, const std::string& c_strMapFolder, int* piX, int* piY)
	{
		const std::string c_strPrefix = c_strMapFolder + "/";
		if (c_strName.compare(0, c_strPrefix.size(), c_strPrefix) != 0)
			return false;
		const std::string c_strRest = c_strName.substr(c_strPrefix.size());
		const size_t c_uSlash = c_strRest.find('/');
		if (c_uSlash != 6)
			return false;
		const int c_iNumber = std::atoi(c_strRest.substr(0, 6).c_str());
		*piX = c_iNumber / 1000;
		*piY = c_iNumber % 1000;
		return true;
	}

	struct SWorld
	{
		SPackKeySet                       kKeys;
		std::unique_ptr<CUldaPackManager> pkPacks;
		std::unique_ptr<CResourceManager> pkResources;
		std::vector<std::string>          vecCrossFiles;	// the files of column 3
		std::vector<std::string>          avecLoadFiles[3];	// the files a load of LOAD_SIZES[i] reads
		bool                              bReady = false;

		SWorld()
		{
			benchsupport::EnterScratchFolder("k4bench_map_stream", true);
			if (!benchsupport::MakePackKeys(kKeys))
				return;

			bool bOk = WriteMap(c_strMap, 4, 3);
			for (int iSize : LOAD_SIZES)
				bOk = bOk && WriteMap(LoadMap(iSize), iSize, iSize);
			bOk = bOk && MapWriter::WriteFile("src/textureset/bench.txt", MapWriter::TextureSetText({}), nullptr);

			CPackWriter kWriter(kKeys, 1);
			std::string strError;
			std::vector<std::string> vecNames;
			bOk = bOk && benchsupport::AddFolderToPack(kWriter, "src", &vecNames, &strError);
			for (const std::string& c_rstrName : vecNames)
			{
				int iX = 0, iY = 0;
				if (BlockOfName(c_rstrName, c_strMap, &iX, &iY) && iX == 3)
					vecCrossFiles.push_back(c_rstrName);
				for (size_t i = 0; i < std::size(LOAD_SIZES); ++i)
				{
					const std::string c_strFolder = LoadMap(LOAD_SIZES[i]);
					if (c_rstrName == "textureset/bench.txt" ||
					    (BlockOfName(c_rstrName, c_strFolder, &iX, &iY) ? iX <= 2 && iY <= 2
					                                                    : c_rstrName.compare(0, c_strFolder.size() + 1, c_strFolder + "/") == 0))
						avecLoadFiles[i].push_back(c_rstrName);
				}
			}
			pkPacks     = std::make_unique<CUldaPackManager>();
			pkResources = std::make_unique<CResourceManager>();
			pkPacks->SetSearchMode(PACK_SEARCH_PACK_FIRST);
			bReady = bOk && vecCrossFiles.size() >= 15 && kWriter.Write("pack/map.pck", &strError) && pkPacks->RegisterPack("pack/map", "");
		}

		~SWorld()
		{
			pkResources.reset();
			CAsyncTextureLoader::Get().Shutdown();	// its workers read through the pack manager
			pkPacks.reset();
			benchsupport::DropPackKeys(kKeys);
		}
	};

	SWorld& World()
	{
		static SWorld s_kWorld;
		return s_kWorld;
	}

	// The process's CPU time (every thread) in milliseconds.
	double ProcessCpuMs() { return double(std::clock()) * 1000.0 / double(CLOCKS_PER_SEC); }

	void Cross(benchmark::State& rkState)
	{
		if (!World().bReady)
		{
			rkState.SkipWithError("the map pack could not be written");
			return;
		}
		CMapOutdoor kMap;
		kMap.SetName("maps\\bench");
		double dCpuMs = 0.0;
		for (auto _ : rkState)
		{
			rkState.PauseTiming();
			kMap.Load(1.5f * 25600.0f, -1.5f * 25600.0f, 0.0f);
			const size_t c_uBefore = kMap.GetLoadedTerrains().size();
			rkState.ResumeTiming();
			const double c_dCpuStart = ProcessCpuMs();
			kMap.Update(2.5f * 25600.0f, -1.5f * 25600.0f, 0.0f);
			dCpuMs += ProcessCpuMs() - c_dCpuStart;
			rkState.PauseTiming();
			if (kMap.GetLoadedTerrains().size() != c_uBefore + 3)
				rkState.SkipWithError("the crossing did not load three blocks");
			rkState.ResumeTiming();
		}
		rkState.counters["cpu_ms"] = benchmark::Counter(dCpuMs / double(std::max<benchmark::IterationCount>(rkState.iterations(), 1)));
	}

	void Read(benchmark::State& rkState)
	{
		if (!World().bReady)
		{
			rkState.SkipWithError("the map pack could not be written");
			return;
		}
		benchsupport::ReadPackedFiles(rkState, World().vecCrossFiles);
	}

	size_t LoadIndex(int iSize)
	{
		for (size_t i = 0; i < std::size(LOAD_SIZES); ++i)
			if (LOAD_SIZES[i] == iSize)
				return i;
		return 0;
	}

	void Load(benchmark::State& rkState)
	{
		if (!World().bReady)
		{
			rkState.SkipWithError("the map pack could not be written");
			return;
		}
		const int    c_iSize   = int(rkState.range(0));
		const size_t c_uBlocks = c_iSize == 2 ? 4 : 9;
		const std::string c_strName = "maps\\load" + std::to_string(c_iSize);
		double dCpuMs = 0.0;
		for (auto _ : rkState)
		{
			// A new map object each time, as a change of map makes one (made and dropped untimed).
			rkState.PauseTiming();
			auto pkMap = std::make_unique<CMapOutdoor>();
			pkMap->SetName(c_strName.c_str());
			rkState.ResumeTiming();
			const double c_dCpuStart = ProcessCpuMs();
			pkMap->Load(1.5f * 25600.0f, -1.5f * 25600.0f, 0.0f);
			dCpuMs += ProcessCpuMs() - c_dCpuStart;
			rkState.PauseTiming();
			const size_t c_uLoaded = pkMap->GetLoadedTerrains().size();
			pkMap.reset();
			rkState.ResumeTiming();
			if (c_uLoaded != c_uBlocks)
			{
				rkState.SkipWithError(("the load built " + std::to_string(c_uLoaded) + " blocks around the start").c_str());
				break;
			}
		}
		rkState.counters["cpu_ms"] = benchmark::Counter(dCpuMs / double(std::max<benchmark::IterationCount>(rkState.iterations(), 1)));
	}

	void ReadLoad(benchmark::State& rkState)
	{
		if (!World().bReady)
		{
			rkState.SkipWithError("the map pack could not be written");
			return;
		}
		benchsupport::ReadPackedFiles(rkState, World().avecLoadFiles[LoadIndex(int(rkState.range(0)))]);
	}
}

BENCHMARK(ReadLoad)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Load)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Read)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Cross)->Unit(benchmark::kMillisecond)->UseRealTime();
