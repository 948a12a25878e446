// The per-frame update of 2000 ring-mesh effect instances (and of 250 to 8000, for the size from
// which the hand-over pays): spread over the effect worker pool (the machine's worker count,
// shown as "workers") against the same updates on the main thread alone. Compare Pool/N with
// Main/N of one run; HandOff (a job of 64 indices that do nothing on the pool) against Loop (the
// same calls on this thread) is the cost of the hand-over itself. Then the recording of their meshes on a headless
// device: merged (EffectMeshRenderMerged, instanced where the device can) against drawn one by
// one; compare MeshMerged with MeshOneByOne (main-thread time, the frame's end excluded).
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "effect/EffectClock.h"
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "effect/EffectMesh.h"
#include "effect/EffectMeshInstance.h"
#include "effect/EffectThreadPool.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImage.h"
#include "graphics/StateManager.h"
#include "render_bridge/BgfxBridge.h"
#include "tools/k4effect/EffectWriter.h"
#include "tools/k4image/ImageWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
	constexpr int INSTANCE_COUNT = 2000;	// the meshes recorded
	constexpr int WORLD_COUNT    = 16000;	// the instances made (the largest update)

	void WriteFile(const std::string& c_rstrName, const std::string& c_rstrBytes)
	{
		std::ofstream(c_rstrName, std::ios::binary).write(c_rstrBytes.data(), std::streamsize(c_rstrBytes.size()));
	}

	// Loose files in a folder of its own (the pack manager reads the disk first without an
	// archive list): a looping 16-frame ring mesh, its texture and the script.
	struct SWorld
	{
		std::unique_ptr<CUldaPackManager> pkPacks;
		std::unique_ptr<CResourceManager> pkResources;
		std::unique_ptr<CEffectManager>   pkManager;
		std::vector<CEffectInstance*>     vecInstances;
		std::vector<CEffectMeshInstance*> vecMeshes;
		CGraphicDevice                    kDevice;
		bool                              bDevice = false;
		float                             fNow = 0.0f, fElapsed = 1.0f / 60.0f;

		SWorld()
		{
			const std::filesystem::path c_kFolder = std::filesystem::temp_directory_path() / "k4bench_effect_update";
			std::filesystem::create_directories(c_kFolder);
			std::filesystem::current_path(c_kFolder);
			const std::vector<uint8_t> c_vecImage = WriteImage(SRGBAImage(4, 4), IMAGE_WRITE_PNG);
			WriteFile("ring.png", std::string(c_vecImage.begin(), c_vecImage.end()));
			const std::vector<uint8_t> c_vecMesh =
				EffectWriter::WriteMesh({EffectWriter::MakeRingMesh("ring.png", 16, 50.0f, 80.0f, 16, 0.1f)}, EffectWriter::MESH_LAYOUT_MDEDATA002);
			WriteFile("ring.mde", std::string(c_vecMesh.begin(), c_vecMesh.end()));
			EffectWriter::SScript    kScript;
			EffectWriter::SMeshGroup kMesh;
			kScript.fRadius       = 100.0f;
			kMesh.strMeshFileName = "ring.mde";
			kMesh.fFrameDelay     = 0.02f;
			kMesh.iLoopEnable     = 1;
			kMesh.vecElements.resize(1);
			kMesh.vecElements[0].fTextureFrameDelay = 100.0f;
			kScript.vecMeshes.push_back(kMesh);
			WriteFile("ring.mse", EffectWriter::WriteScript(kScript));

			// The device first: the textures of the instances are made on it.
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
			setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
			bDevice = kDevice.Create(nullptr, 256, 256) == CGraphicDevice::CREATE_OK;

			pkPacks     = std::make_unique<CUldaPackManager>();
			pkResources = std::make_unique<CResourceManager>();
			pkResources->RegisterResourceFactory("png", NewGraphicImage);
			CEffectMesh::RegisterResourceFactory();
			SetEffectTestClock(&fNow, &fElapsed);
			pkManager = std::make_unique<CEffectManager>();
			uint32_t dwID = 0;
			if (!pkManager->RegisterEffectWithID("ring.mse", &dwID))
				return;
			for (int i = 0; i < WORLD_COUNT; ++i)
			{
				const uint32_t c_dwIndex = pkManager->CreateEffect(dwID, SVector3(float(i % 50) * 10.0f, float(i / 50) * 10.0f, 0.0f), {});
				if (CEffectInstance* pkInstance = pkManager->GetInstance(c_dwIndex))
				{
					pkInstance->SetAlwaysUpdate(true);
					vecInstances.push_back(pkInstance);
					if (CEffectMeshInstance* pkMesh = pkInstance->GetMeshInstance(0); pkMesh && vecMeshes.size() < INSTANCE_COUNT)
						vecMeshes.push_back(pkMesh);
				}
			}
			fNow += fElapsed;
			pkManager->Update();	// the meshes start
		}
	};

	SWorld& World()
	{
		static SWorld s_kWorld;
		return s_kWorld;
	}

	// The first range(0) instances, on the pool (the manager's call) or on this thread.
	void Pool(benchmark::State& rkState)
	{
		SWorld& w = World();
		const size_t c_uCount = size_t(rkState.range(0));
		if (w.vecInstances.size() != WORLD_COUNT)
		{
			rkState.SkipWithError("the sample effect did not load");
			return;
		}
		CEffectThreadPool& rkPool = CEffectThreadPool::Instance();
		rkState.counters["workers"] = rkPool.Start();
		struct SJob
		{
			CEffectInstance* const* c_ppk;
		} kJob{w.vecInstances.data()};
		int64_t iHandedOver = 0;
		for (auto _ : rkState)
		{
			w.fNow += w.fElapsed;
			rkPool.ParallelFor(c_uCount, [](void* pvContext, size_t i) { static_cast<SJob*>(pvContext)->c_ppk[i]->OnUpdate(); }, &kJob);
			iHandedOver += rkPool.WasLastJobHandedOver() ? 1 : 0;
		}
		rkState.counters["handed_over"] = double(iHandedOver) / double(std::max<int64_t>(rkState.iterations(), 1));
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * int64_t(c_uCount));
	}

	void Main(benchmark::State& rkState)
	{
		SWorld& w = World();
		const size_t c_uCount = size_t(rkState.range(0));
		if (w.vecInstances.size() != WORLD_COUNT)
		{
			rkState.SkipWithError("the sample effect did not load");
			return;
		}
		for (auto _ : rkState)
		{
			w.fNow += w.fElapsed;
			for (size_t i = 0; i < c_uCount; ++i)
				w.vecInstances[i]->OnUpdate();
		}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * int64_t(c_uCount));
	}

	void NoWork(void* pv, size_t) { benchmark::DoNotOptimize(pv); }

	void HandOff(benchmark::State& rkState)
	{
		CEffectThreadPool& rkPool = CEffectThreadPool::Instance();
		rkState.counters["workers"] = rkPool.Start();
		int iData = 0;
		for (auto _ : rkState)
			rkPool.ParallelFor(64, NoWork, &iData);
	}

	void Loop(benchmark::State& rkState)
	{
		CEffectThreadPool::TJob volatile pfnJob = NoWork;
		int iData = 0;
		for (auto _ : rkState)
			for (size_t i = 0; i < 64; ++i)
				pfnJob(&iData, i);
	}

	// One frame of every mesh recorded merged or one by one; the frame's end (translation and
	// the layer's work) is outside the measured time.
	void RecordMeshes(benchmark::State& rkState, bool bMerged)
	{
		SWorld& w = World();
		if (!w.bDevice || w.vecMeshes.size() != INSTANCE_COUNT)
		{
			rkState.SkipWithError("no headless device or the sample effect did not load");
			return;
		}
		for (auto _ : rkState)
		{
			rkState.PauseTiming();
			Bgfx::BeginFrame();
			STATEMANAGER.BeginScene();
			rkState.ResumeTiming();
			CEffectInstance::BeginRenderStates();
			if (bMerged)
				EffectMeshRenderMerged(w.vecMeshes.data(), w.vecMeshes.size());
			else
				for (CEffectMeshInstance* pkMesh : w.vecMeshes)
					pkMesh->Render();
			CEffectInstance::EndRenderStates();
			rkState.PauseTiming();
			STATEMANAGER.EndScene();
			Bgfx::EndFrame();
			rkState.ResumeTiming();
		}
		rkState.counters["draws"] = bMerged ? double(GetEffectMeshMergeStats().dwDraws) : double(w.vecMeshes.size());
		rkState.counters["instanced"] = IsEffectMeshInstancing() ? 1 : 0;
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * INSTANCE_COUNT);
	}

	void MeshOneByOne(benchmark::State& rkState) { RecordMeshes(rkState, false); }
	void MeshMerged(benchmark::State& rkState) { RecordMeshes(rkState, true); }
}

BENCHMARK(Main)->Arg(250)->Arg(1000)->Arg(INSTANCE_COUNT)->Arg(4000)->Arg(8000)->Arg(WORLD_COUNT)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Pool)->Arg(250)->Arg(1000)->Arg(INSTANCE_COUNT)->Arg(4000)->Arg(8000)->Arg(WORLD_COUNT)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(HandOff)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Loop)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(MeshOneByOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeshMerged)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
