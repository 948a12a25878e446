// The forest pass over 500 placed trees of the two sample kinds (a broadleaf and a pine, 250 of
// each on a 100-unit grid around the camera, all within the near limit so both ways draw every
// tree at full detail; the triangle counters show it): one pass that
// sets each kind's textures and buffers once and draws part by part, against drawing each tree
// alone with its own state set-up and restore. Compare EachAlone with ForestPass of one run:
// the ratio is what the grouping saves. The draws are recorded by the state cache only (no
// device), so the cost is the engine's side of the frame.
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "bench/BenchSupport.h"
#include "graphics/AsyncTextureLoader.h"
#include "graphics/StateManager.h"
#include "tools/k4tree/TreeWriter.h"
#include "tools/packwriter/PackWriter.h"
#include "world/SpeedTreeForestDirectX8.h"
#include "world/SpeedTreeWrapper.h"
#include "world/treekit/SpeedTreeRT.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
	constexpr int c_iInstances = 500;

	struct SWorld
	{
		SPackKeySet                               kKeys;
		std::unique_ptr<CUldaPackManager>         pkPacks;
		std::unique_ptr<CResourceManager>         pkResources;
		std::unique_ptr<CStateManager>            pkStates;
		std::unique_ptr<CSpeedTreeForestDirectX8> pkForest;
		std::vector<CSpeedTreeWrapper*>           vecTrees;
		bool                                      bReady = false;

		SWorld()
		{
			if (!benchsupport::MakePackKeys(kKeys))
				return;
			CPackWriter kWriter(kKeys, 1);
			std::string strError;
			const std::pair<const char*, STreeDescription> c_akKinds[] = {{"tree/broadleaf.spt", TreeWriter::BroadleafTree()},
			                                                              {"tree/pine.spt", TreeWriter::PineTree()}};
			bool bOk = true;
			for (const auto& c_rkKind : c_akKinds)
			{
				const std::string c_strText = TreeWriter::DescriptionText(c_rkKind.second);
				bOk = bOk && kWriter.AddEntry(c_rkKind.first, c_strText.data(), c_strText.size(), 0, &strError);
			}
			const std::string c_strPack = "k4bench_forest_pass.pck";
			if (!bOk || !kWriter.Write(c_strPack.c_str(), &strError))
				return;
			pkPacks     = std::make_unique<CUldaPackManager>();
			pkResources = std::make_unique<CResourceManager>();
			pkStates    = std::make_unique<CStateManager>();
			pkPacks->SetSearchMode(PACK_SEARCH_PACK_FIRST);
			if (!pkPacks->RegisterPack("k4bench_forest_pass", ""))
				return;
			CSpeedTreeRT::ResetProcessSettings();
			pkForest = std::make_unique<CSpeedTreeForestDirectX8>();
			for (int i = 0; i < c_iInstances; ++i)
			{
				const auto& c_rkKind = c_akKinds[i % 2];
				const float c_fX = float(i % 25 - 12) * 100.0f, c_fY = float(i / 25 - 10) * 100.0f;
				CSpeedTreeWrapper* pkTree = pkForest->CreateInstance(c_fX, c_fY, 0.0f, uint32_t(1 + i % 2), c_rkKind.first);
				if (!pkTree)
					return;
				vecTrees.push_back(pkTree);
			}
			const float c_afEye[3] = {0.0f, 0.0f, 0.0f}, c_afDirection[3] = {0.0f, 1.0f, 0.0f};
			CSpeedTreeRT::SetCamera(c_afEye, c_afDirection);
			bReady = true;
		}

		~SWorld()
		{
			pkForest.reset();
			pkStates.reset();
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

	void ForestPass(benchmark::State& rkState)
	{
		if (!World().bReady)
		{
			rkState.SkipWithError("the trees could not be loaded");
			return;
		}
		for (auto _ : rkState)
		{
			CGraphicBase::ms_dwFaceCount = 0;
			World().pkForest->Render(CSpeedTreeForestDirectX8::RENDER_ALL);
			benchmark::DoNotOptimize(CGraphicBase::ms_dwFaceCount);
		}
		rkState.counters["triangles"] = double(CGraphicBase::ms_dwFaceCount);
	}

	void EachAlone(benchmark::State& rkState)
	{
		if (!World().bReady)
		{
			rkState.SkipWithError("the trees could not be loaded");
			return;
		}
		for (auto _ : rkState)
		{
			CGraphicBase::ms_dwFaceCount = 0;
			for (CSpeedTreeWrapper* pkTree : World().vecTrees)
			{
				pkTree->UpdateLod();
				pkTree->OnRender();
			}
			benchmark::DoNotOptimize(CGraphicBase::ms_dwFaceCount);
		}
		rkState.counters["triangles"] = double(CGraphicBase::ms_dwFaceCount);
	}
}

BENCHMARK(ForestPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(EachAlone)->Unit(benchmark::kMicrosecond);
