// A crowd of 200 sample wolves in view of a 1024 x 768 device on llvmpipe, one game frame each
// iteration: their motion, the posing pool's transform and deform passes, the draws and the
// layer's frame. Two ways in one run: skinned by the vertex programs with the generic
// fixed-function programs (the path a software rasteriser took before it chose the CPU and
// before programs were made per state: K4_BGFX_GPU_SKIN=1 and K4_GENERIC_PROGRAMS=1), and
// skinned on the CPU by the posing workers with programs made per state (its path now). The CPU column is the main thread's (llvmpipe runs the
// vertex programs on the thread that issues the draws, its fill on threads of its own); the
// process rows count every thread. Run it on 4 cores (taskset -c 0-3): the pool takes the
// processor count the machine reports, capped to 4 here.
// Report the ratio CpuOnPool / VertexPrograms of the main-thread CPU. VertexProgramsPerState
// skins by the vertex programs with programs made per state: what those alone take off.
#include "actor/ActorInstance.h"
#include "game/CharacterWorkerPool.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "graphics/GraphicDevice.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GrannyModel.h"
#include "model/GrannyModelInstance.h"
#include "model/GraphicThingInstance.h"
#include "platform/Env.h"
#include "platform/Time.h"
#include "render_bridge/BgfxBridge.h"

#include "bench/SampleMonsterWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
	constexpr int c_iCharacters = 200;

	struct SCrowd : benchsupport::SSampleMonsterWorld
	{
		~SCrowd()
		{
			kManager.Destroy();
			vecCharacters.clear();
			DestroyDynamicPNTBuffers();
		}
		CPythonCharacterManager                     kManager;
		std::vector<std::unique_ptr<CInstanceBase>> vecCharacters;
		std::vector<CInstanceBase*>                 vecLive;
	};

	CGraphicDevice& Device()
	{
		static CGraphicDevice* s_pkDevice = [] {
			platform::SetEnv("SDL_VIDEODRIVER", "offscreen");
			platform::SetEnv("MESA_GL_VERSION_OVERRIDE", "3.3");
			platform::SetEnv("MESA_GLSL_VERSION_OVERRIDE", "330");
			auto* pk = new CGraphicDevice;
			pk->Create(nullptr, 1024, 768);
			return pk;
		}();
		return *s_pkDevice;
	}

	void RunCrowd(benchmark::State& rkState, bool bVertexPrograms, bool bGenericPrograms)
	{
		Device();
		if (!Bgfx::IsInitialized())
		{
			rkState.SkipWithError("no GL context");
			return;
		}
		// The models keep or drop their CPU copy when they load: the decision comes first.
		SetModelDecisionsForTest(bVertexPrograms ? 1 : 0, bVertexPrograms ? 1 : 0);
		Bgfx::SetGenericPrograms(bGenericPrograms);
		platform::SetProcessorCountOverride(std::min(platform::GetProcessorCount(), 4));
		CCharacterWorkerPool kPool;
		const int c_iWorkers = kPool.Start();
		{
			SCrowd kCrowd;
			kCrowd.bDestroyModelPools = true;
			for (int i = 0; kCrowd.bReady && i < c_iCharacters; ++i)
			{
				CInstanceBase::SCreateRecord kRecord;
				kRecord.m_bType  = CActorInstance::TYPE_ENEMY;
				kRecord.m_dwVID  = uint32_t(i + 1);
				kRecord.m_dwRace = 101;
				kRecord.m_isMain = i == 0;
				auto pk = std::make_unique<CInstanceBase>();
				kCrowd.kManager.RegisterInstance(kRecord.m_dwVID, pk.get());
				if (!pk->Create(kRecord))
					break;
				pk->GetActorInstanceRef().SetAlpha(1.0f);
				pk->GetActorInstanceRef().SetPosition(float(i % 20) * 130.0f - 1235.0f, float(i / 20) * -130.0f + 585.0f, 0.0f);
				kCrowd.vecLive.push_back(pk.get());
				kCrowd.vecCharacters.push_back(std::move(pk));
			}
			if (kCrowd.vecLive.size() != size_t(c_iCharacters))
			{
				rkState.SkipWithError("no sample data");
				kPool.Stop();
				SetModelDecisionsForTest(-1, -1);
				Bgfx::SetGenericPrograms(false);
				return;
			}
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
			CScreen  kScreen;
			uint32_t uDrawsBefore = 0, uDraws = 0;
			auto Frame = [&] {
				kCrowd.kTimer.Advance();
				CCharacterWorkerPool::SetDeformFrameCounter(CCharacterWorkerPool::GetDeformFrameCounter() + 1);
				for (CInstanceBase* pk : kCrowd.vecLive)
					pk->GetActorInstanceRef().MotionProcess(false);
				kPool.TransformPass(kCrowd.vecLive, kCrowd.vecLive[0]);
				kPool.DeformPass(kCrowd.vecLive, {}, kCrowd.vecLive[0]);
				Bgfx::BeginFrame();
				STATEMANAGER.BeginScene();
				Bgfx::Clear(3, 0xFF203040, 1.0f);
				kScreen.SetPerspective(40.0f, 1024.0f / 768.0f, 10.0f, 6000.0f);
				kScreen.SetEyeCamera(0.0f, 0.0f, 3600.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
				ResetGrannyDrawnTriangleCount();
				uDrawsBefore = CGraphicDevice::GetDrawCounts().uStateManagerDraws;
				for (CInstanceBase* pk : kCrowd.vecLive)
					pk->Render();
				uDraws = CGraphicDevice::GetDrawCounts().uStateManagerDraws - uDrawsBefore;
				STATEMANAGER.EndScene();
				Bgfx::EndFrame();
			};
			// Outside the timing: the programs are compiled, the buffers grown, and the crowd's first
			// 30 frames pass, which draw every wolf twice (400 draws, then 200): each way then times
			// the same frames of the crowd however many iterations it runs.
			for (int i = 0; i < 40; ++i)
				Frame();
			for (auto _ : rkState)
				Frame();
			rkState.counters["workers"] = double(c_iWorkers);
			rkState.counters["draws"] = double(uDraws);
			rkState.counters["triangles"] = double(GetGrannyDrawnTriangleCount());
			rkState.counters["skinned_ahead"] = double(kPool.GetLastReport().iSkinAheadEntries);
			rkState.SetItemsProcessed(int64_t(rkState.iterations()) * c_iCharacters);
		}
		kPool.Stop();
		platform::SetProcessorCountOverride(0);
		SetModelDecisionsForTest(-1, -1);
		Bgfx::SetGenericPrograms(false);
	}

	// The same frame with no character: what the device's frame (clear, present) costs alone.
	void EmptyFrame(benchmark::State& rkState)
	{
		Device();
		if (!Bgfx::IsInitialized())
		{
			rkState.SkipWithError("no GL context");
			return;
		}
		for (auto _ : rkState)
		{
			Bgfx::BeginFrame();
			STATEMANAGER.BeginScene();
			Bgfx::Clear(3, 0xFF203040, 1.0f);
			STATEMANAGER.EndScene();
			Bgfx::EndFrame();
		}
	}

	void VertexPrograms(benchmark::State& rkState) { RunCrowd(rkState, true, true); }
	void VertexProgramsPerState(benchmark::State& rkState) { RunCrowd(rkState, true, false); }
	void CpuOnPool(benchmark::State& rkState) { RunCrowd(rkState, false, false); }
}

BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(VertexPrograms)->Unit(benchmark::kMillisecond);
BENCHMARK(VertexProgramsPerState)->Unit(benchmark::kMillisecond);
BENCHMARK(CpuOnPool)->Unit(benchmark::kMillisecond);
BENCHMARK(VertexPrograms)->Name("VertexPrograms/process")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CpuOnPool)->Name("CpuOnPool/process")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
