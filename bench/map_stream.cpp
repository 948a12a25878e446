// A border crossing of the outdoor map: the player steps from block (1, 1) into (2, 1) of a 4 x 3
// map, which loads the three terrain and area blocks of column 3 (heights with normals, tiles
// with splats, attributes, water, shadow map; objects of the area). Against it: reading the same
// blocks' files from the pack alone. Compare Cross with Read: the ratio is the cost of building
// the blocks on top of the pack reads.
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

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
	const std::string c_strMap = "maps/bench";

	struct SWorld
	{
		SPackKeySet                       kKeys;
		std::unique_ptr<CUldaPackManager> pkPacks;
		std::unique_ptr<CResourceManager> pkResources;
		std::vector<std::string>          vecCrossFiles;	// the files of column 3
		bool                              bReady = false;

		SWorld()
		{
			benchsupport::EnterScratchFolder("k4bench_map_stream", true);
			if (!benchsupport::MakePackKeys(kKeys))
				return;

			bool bOk = true;
			MapWriter::SMapSetting kSetting;
			kSetting.iMapSizeX     = 4;
			kSetting.iMapSizeY     = 3;
			kSetting.iViewRadius   = 64;
			kSetting.strTextureSet = "bench.txt";
			bOk = bOk && MapWriter::WriteFile("src/" + c_strMap + "/setting.txt", MapWriter::SettingText(kSetting), nullptr);
			bOk = bOk && MapWriter::WriteFile("src/textureset/bench.txt", MapWriter::TextureSetText({}), nullptr);
			for (int bx = 0; bx < 4; ++bx)
				for (int by = 0; by < 3; ++by)
				{
					k4map::STerrainBlockDesc kBlock;
					kBlock.fnHeight = [bx, by](int sx, int sy) { return uint16_t(1000 + 300 * std::sin(float(bx * 128 + sx) * 0.05f) + 200 * std::cos(float(by * 128 + sy) * 0.07f)); };
					kBlock.vecTiles.push_back({20, 20, 90, 200, 2});
					kBlock.vecWaterHeights = {1200};
					kBlock.vecWater.push_back({10, 10, 30, 30, 0});
					bOk = bOk && k4map::WriteTerrainBlock("src/" + c_strMap, bx, by, kBlock);
					K4Map::SAreaFile kArea;
					for (int i = 0; i < 20; ++i)
					{
						K4Map::SAreaObject kObject;
						kObject.afPosition[0] = float(bx * 25600 + 1000 * i);
						kObject.afPosition[1] = float(by * 25600 + 500 * i);
						kObject.dwPropertyCRC = 7000 + uint32_t(i);
						kArea.vecObjects.push_back(kObject);
					}
					bOk = bOk && K4Map::SaveTextFile(k4map::GetBlockFolder("src/" + c_strMap, bx, by) + "/AreaData.txt", K4Map::WriteAreaData(kArea));
				}

			CPackWriter kWriter(kKeys, 1);
			std::string strError;
			std::vector<std::string> vecNames;
			bOk = bOk && benchsupport::AddFolderToPack(kWriter, "src", &vecNames, &strError);
			for (const std::string& c_rstrName : vecNames)
				if (c_rstrName.find("/003") != std::string::npos)
					vecCrossFiles.push_back(c_rstrName);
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

	void Cross(benchmark::State& rkState)
	{
		if (!World().bReady)
		{
			rkState.SkipWithError("the map pack could not be written");
			return;
		}
		CMapOutdoor kMap;
		kMap.SetName("maps\\bench");
		for (auto _ : rkState)
		{
			rkState.PauseTiming();
			kMap.Load(1.5f * 25600.0f, -1.5f * 25600.0f, 0.0f);
			const size_t c_uBefore = kMap.GetLoadedTerrains().size();
			rkState.ResumeTiming();
			kMap.Update(2.5f * 25600.0f, -1.5f * 25600.0f, 0.0f);
			rkState.PauseTiming();
			if (kMap.GetLoadedTerrains().size() != c_uBefore + 3)
				rkState.SkipWithError("the crossing did not load three blocks");
			rkState.ResumeTiming();
		}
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
}

BENCHMARK(Read)->Unit(benchmark::kMicrosecond);
BENCHMARK(Cross)->Unit(benchmark::kMillisecond);
