// A race loaded on first demand (its ".msm" definition, its motion list and the 60 motion data
// files the list names, each with an event of every type; the searches of the race number
// included) against reading the same 62 files from the pack alone. Compare Load with Read of one
// run: the ratio is the cost of parsing and building on top of the pack reads.
#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"
#include "bench/BenchSupport.h"
#include "tools/k4actor/ActorWriter.h"
#include "tools/packwriter/PackWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
	constexpr int MOTION_COUNT = 60;
	const std::string c_strFolder = "d:/vesk work/monster/wolf/";

	struct SWorld
	{
		SPackKeySet                       kKeys;
		std::unique_ptr<CUldaPackManager> pkPacks;
		std::vector<std::string>          vecFiles;	// in the order the load reads them
		bool                              bReady = false;

		SWorld()
		{
			benchsupport::EnterScratchFolder("k4bench_race_load", false);
			if (!benchsupport::MakePackKeys(kKeys))
				return;
			CPackWriter kWriter(kKeys, 1);
			std::string strError;
			bool bOk = true;
			auto add = [&](const std::string& c_rstrName, const std::string& c_rstrText) {
				vecFiles.push_back(c_rstrName);
				bOk = bOk && kWriter.AddEntry(c_rstrName, c_rstrText.data(), c_rstrText.size(), 0, &strError);
			};

			ActorWriter::SRaceDefinition kRace;
			kRace.strBaseModel = c_strFolder + "wolf.gr2";
			kRace.bShapeGroup = true;
			kRace.strShapePath = c_strFolder;
			kRace.iShapeCount = 1;
			ActorWriter::SShapeEntry kShape;
			kShape.iIndex = 0;
			kShape.strModel = "wolf.gr2";
			kRace.vecShapes.push_back(kShape);
			kRace.bAttachingGroup = true;
			ActorWriter::SAttaching kBody;
			kBody.dwType = 1;
			kBody.kCollision.vecSpheres.push_back({30.0f, {0, 0, 30}});
			kRace.vecAttaching.push_back(kBody);
			add(c_strFolder + "wolf.msm", ActorWriter::WriteRaceDefinition(kRace));

			std::vector<ActorWriter::SMotionListLine> vecLines;
			const char* const c_aszNames[] = {"WAIT", "WALK", "RUN", "FRONT_DAMAGE", "NORMAL_ATTACK", "SPECIAL"};
			for (int i = 0; i < MOTION_COUNT; ++i)
				vecLines.push_back({"GENERAL", c_aszNames[i % 6], "motion" + std::to_string(i) + ".msd", 10});
			add(c_strFolder + "motlist.txt", ActorWriter::WriteMotionList(vecLines));
			for (int i = 0; i < MOTION_COUNT; ++i)
			{
				ActorWriter::SMotionData kMotion;
				kMotion.strMotionFile = c_strFolder + "motion.msa";
				kMotion.bEvents = true;
				kMotion.vecEvents = ActorWriter::MakeOneEventOfEachType("d:/vesk work/effect/none.mse", "d:/vesk work/effect/none.msf");
				add(c_strFolder + "motion" + std::to_string(i) + ".msd", ActorWriter::WriteMotionData(kMotion));
			}
			pkPacks = std::make_unique<CUldaPackManager>();
			pkPacks->SetSearchMode(PACK_SEARCH_PACK_FIRST);
			bReady = bOk && kWriter.Write("pack/race.pck", &strError) && pkPacks->RegisterPack("pack/race", "");
		}

		~SWorld()
		{
			pkPacks.reset();
			benchsupport::DropPackKeys(kKeys);
		}
	};

	SWorld& World()
	{
		static SWorld s_kWorld;
		return s_kWorld;
	}

	// Race 101 searches monster/ first, where the race is.
	void Load(benchmark::State& rkState)
	{
		if (!World().bReady)
		{
			rkState.SkipWithError("the race pack could not be written");
			return;
		}
		for (auto _ : rkState)
		{
			CRaceManager kRaces;
			kRaces.RegisterRaceName(101, "wolf");
			CRaceData* pkRace = nullptr;
			if (!kRaces.GetRaceDataPointer(101, &pkRace))
			{
				rkState.SkipWithError("the race did not load");
				break;
			}
			benchmark::DoNotOptimize(pkRace);
			ClearTextFileLoaderCache();
		}
	}

	void Read(benchmark::State& rkState)
	{
		if (!World().bReady)
		{
			rkState.SkipWithError("the race pack could not be written");
			return;
		}
		benchsupport::ReadPackedFiles(rkState, World().vecFiles);
	}
}

BENCHMARK(Read)->Unit(benchmark::kMicrosecond);
BENCHMARK(Load)->Unit(benchmark::kMicrosecond);
