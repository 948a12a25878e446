// One frame of 60 trees of the two sample kinds (a broadleaf and a pine) in front of the camera,
// drawn on the headless device through the forest pass: with the branch and leaf vertex programs
// (lit, bent by the wind, fogged by the forest) against the trees built and drawn as the
// fixed-function device draws them (light baked into their colours, leaves moved on the CPU).
// Compare TreesFixedFunction with TreesPrograms of one run: the ratio is what the programs cost. The
// frames are whole (translation and llvmpipe's fill included).
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "graphics/Camera.h"
#include "graphics/GraphicDevice.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "render_bridge/BgfxBridge.h"
#include "tools/k4tree/TreeWriter.h"
#include "world/SpeedTreeForestDirectX8.h"
#include "world/SpeedTreeWrapper.h"
#include "world/treekit/SpeedTreeRT.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
	constexpr int c_iTrees = 60;
	float s_fClock = 0.0f;
	float BenchClock() { return s_fClock; }

	struct SWorld
	{
		CGraphicDevice                    kDevice;
		std::unique_ptr<CUldaPackManager> pkPacks;
		std::unique_ptr<CResourceManager> pkResources;
		std::unique_ptr<CCameraManager>   pkCameras;
		CScreen                           kScreen;
		bool                              bReady = false;

		SWorld()
		{
			// Loose files in a folder of its own: the pack manager reads the disk.
			const std::filesystem::path c_kFolder = std::filesystem::temp_directory_path() / "k4bench_tree_programs";
			std::filesystem::create_directories(c_kFolder / "tree");
			std::filesystem::current_path(c_kFolder);
			std::ofstream("tree/broadleaf.spt", std::ios::binary) << TreeWriter::DescriptionText(TreeWriter::BroadleafTree());
			std::ofstream("tree/pine.spt", std::ios::binary) << TreeWriter::DescriptionText(TreeWriter::PineTree());
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
			setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
			if (kDevice.Create(nullptr, 512, 384) != CGraphicDevice::CREATE_OK)
				return;
			pkPacks     = std::make_unique<CUldaPackManager>();
			pkResources = std::make_unique<CResourceManager>();
			pkCameras   = std::make_unique<CCameraManager>();
			CSpeedTreeForestDirectX8::SetClock(&BenchClock);
			bReady = true;
		}
		~SWorld() { CSpeedTreeForestDirectX8::SetClock(nullptr); }
	};

	SWorld& World()
	{
		static SWorld s_kWorld;
		return s_kWorld;
	}

	// The forest of one way, drawn frame after frame with the wind on.
	void Frames(benchmark::State& rkState, bool bPrograms)
	{
		SWorld& w = World();
		if (!w.bReady)
		{
			rkState.SkipWithError("no headless device");
			return;
		}
		CSpeedTreeRT::ResetProcessSettings();
		CSpeedTreeWrapper::SetVertexPrograms(bPrograms);
		CSpeedTreeForestDirectX8 kForest;
		kForest.SetupLights();
		const float c_afDirection[3] = {-0.5f, 0.4f, -0.77f}, c_afAmbient[4] = {0.35f, 0.35f, 0.3f, 1.0f}, c_afDiffuse[4] = {0.8f, 0.75f, 0.6f, 1.0f};
		kForest.SetLight(c_afDirection, c_afAmbient, c_afDiffuse);
		kForest.SetFog(3000.0f, 9000.0f);
		kForest.SetWindStrength(0.6f);
		for (int i = 0; i < c_iTrees; ++i)
		{
			const char* c_szFile = i % 2 ? "tree/pine.spt" : "tree/broadleaf.spt";
			if (!kForest.CreateInstance(float(i % 10 - 5) * 400.0f, float(i / 10) * 400.0f + 1500.0f, 0.0f, uint32_t(1 + i % 2), c_szFile))
			{
				rkState.SkipWithError("the trees could not be loaded");
				CSpeedTreeWrapper::SetVertexPrograms(true);
				return;
			}
		}
		uint32_t uTriangles = 0;
		for (auto _ : rkState)
		{
			s_fClock += 1.0f / 60.0f;
			Bgfx::BeginFrame();
			STATEMANAGER.BeginScene();
			Bgfx::Clear(3, 0xFF8090C0, 1.0f);
			STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 1);
			STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
			w.kScreen.SetPerspective(40.0f, 4.0f / 3.0f, 100.0f, 20000.0f);
			w.kScreen.SetEyeCamera(0, -1000, 500, 0, 2000, 400, 0, 0, 1);
			CGraphicBase::ms_dwFaceCount = 0;
			kForest.Render(CSpeedTreeForestDirectX8::RENDER_ALL);
			uTriangles = CGraphicBase::ms_dwFaceCount;
			STATEMANAGER.EndScene();
			Bgfx::EndFrame();
		}
		rkState.counters["triangles"] = double(uTriangles);
		kForest.Clear();
		CSpeedTreeWrapper::SetVertexPrograms(true);
	}

	void TreesFixedFunction(benchmark::State& rkState) { Frames(rkState, false); }
	void TreesPrograms(benchmark::State& rkState) { Frames(rkState, true); }
}

BENCHMARK(TreesFixedFunction)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(TreesPrograms)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(TreesFixedFunction)->Unit(benchmark::kMillisecond)->MinTime(2.0);
