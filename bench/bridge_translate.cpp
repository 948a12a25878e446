// 20000 textured, vertex-coloured quads per frame with a blend change every fourth draw (the
// render-state block's version moves with it, as the state cache's does, and says that it was
// made from the version before by the change of that one state; the matrices and the material
// keep their versions, as the state cache's do while they do not change): as recorded draws
// (SXlatDrawCommand over Direct3D 9 state blocks) translated inline by the bridge; recorded with
// the translation worker on, the main thread's time with and without the frame end's wait for
// the worker; and issued to the layer directly with the same program, texture and state words.
// Reported: main-thread time per frame and draws per second; the ratios inline / direct and
// worker / inline are the figures of merit. Frame execution is excluded (paused).
#include "render_bridge/BgfxBridge.h"
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxPrograms.h"
#include "render_bridge/BgfxTextureObject.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace
{
	constexpr int kDraws = 20000;
	struct SVertex { float x, y, z; uint32_t c; float u, v; };

	struct SScene
	{
		bool          bUp = false;
		SBgfxTexture* pkTexture = nullptr;
		uint32_t      adwRS[256], adwStage[3][128], adwSampler[2][128];
		float         afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
		SD3DMaterial  kMaterial = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
		SVertex       akQuad[kDraws][4];
		uint32_t      uCounter = 20;		// the state cache's change counter
		// The versions the draws carry (the matrices and the material are versioned too, as the
		// state cache does); of the render-state block also the version it was made from by the
		// one change and that change's index.
		uint32_t      auVersions[XLAT_VERSION_COUNT] = {20, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
		uint32_t      auChangedFrom[6] = {}, adwChangedIndex[6] = {27};
		uint32_t      dwBlend = 0;

		bool Start()
		{
			if (bUp)
				return true;
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
			setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
			if (!Bgfx::Init(nullptr, 256, 256, false))
				return false;
			pkTexture = Bgfx::CreateLockableTexture(4, 4, 1, 21);
			for (uint32_t& v : adwRS) v = XLAT_STATE_UNSET;
			for (auto& s : adwStage) for (uint32_t& v : s) v = XLAT_STATE_UNSET;
			for (auto& s : adwSampler) for (uint32_t& v : s) v = XLAT_STATE_UNSET;
			adwRS[22] = 1;
			for (int i = 0; i < kDraws; ++i)
			{
				const float x = float(i % 200) / 100.0f - 1.0f, y = float(i / 200) / 50.0f - 1.0f;
				const SVertex q[4] = {{x, y + 0.04f, 0.5f, 0xFFFFFFFF, 0, 0}, {x + 0.04f, y + 0.04f, 0.5f, 0xFF808080, 1, 0},
				                      {x, y, 0.5f, 0xFF808080, 0, 1}, {x + 0.04f, y, 0.5f, 0xFFFFFFFF, 1, 1}};
				std::memcpy(akQuad[i], q, sizeof(q));
			}
			bUp = true;
			return true;
		}

		// Every field set, as the state cache sets them, without zeroing the command first.
		void Command(int i, SXlatDrawCommand* c)
		{
			c->iKind = XLAT_DRAW_USER;
			c->ePrimType = 5;
			c->uPrimCount = 2;
			c->uStartVertex = c->uBaseVertex = c->uNumVertices = c->uStartIndex = c->uMinVertexIndex = 0;
			c->pVertexData = akQuad[i];
			c->uVertexStride = sizeof(SVertex);
			c->pIndexData = nullptr;
			c->eIndexFormat = 0;
			c->pInstanceData = nullptr;
			c->uInstanceCount = 0;
			c->pRenderStates = adwRS;
			c->apStageStates[0] = adwStage[0];
			c->apStageStates[1] = adwStage[1];
			c->apStageStates[2] = adwStage[2];
			c->apSamplerStates[0] = adwSampler[0];
			c->apSamplerStates[1] = adwSampler[1];
			c->apTextures[0] = pkTexture;
			c->apTextures[1] = nullptr;
			c->pWorld = c->pView = c->pProjection = afIdentity;
			c->apTexMatrices[0] = c->apTexMatrices[1] = afIdentity;
			c->pMaterial = &kMaterial;
			c->uLightCount = 0;
			c->pLights = nullptr;
			c->pLightEnables = nullptr;
			c->dwFVF = 0x142;
			c->pStreamBuffer = nullptr;
			c->uStreamStride = 0;
			c->pIndexBuffer = nullptr;
			Bgfx::GetCurrentViewport(&c->viewport);
			c->pSkinData = nullptr;
			c->uBoneCount = 0;
			std::memcpy(c->auVersions, auVersions, sizeof(auVersions));
			std::memcpy(c->auChangedFrom, auChangedFrom, sizeof(auChangedFrom));
			std::memcpy(c->adwChangedIndex, adwChangedIndex, sizeof(adwChangedIndex));
		}

		// Blending every fourth draw: a change of the render-state block, as the state cache records it.
		void SetBlend(int i)
		{
			const uint32_t dw = (i % 4 == 0) ? 1 : 0;
			if (dw != dwBlend)
			{
				dwBlend = dw;
				adwRS[27] = dw;
				auChangedFrom[0] = auVersions[0];
				auVersions[0] = ++uCounter;
			}
		}

		void RecordFrame()
		{
			for (int i = 0; i < kDraws; ++i)
			{
				SetBlend(i);
				SXlatDrawCommand c;
				Command(i, &c);
				Bgfx::SubmitDraw(c);
			}
		}
	} g_kScene;

	// Main-thread time per frame; with the worker on, bWait adds the frame end's wait for it.
	void RunRecording(benchmark::State& state, bool bWorker, bool bWait)
	{
		if (!g_kScene.Start())
		{
			state.SkipWithError("no GL context");
			return;
		}
		if (bWorker)
			Bgfx::StartTranslationThread();
		else
			Bgfx::StopTranslationThread();
		if (Bgfx::IsTranslationThreadOn() != bWorker)
		{
			state.SkipWithError("the worker switch (K4_XLAT_THREAD) is not 1");
			return;
		}
		for (auto _ : state)
		{
			Bgfx::BeginFrame();
			g_kScene.RecordFrame();
			if (bWait)
				Bgfx::WaitTranslationIdle();
			state.PauseTiming();
			Bgfx::EndFrame();
			state.ResumeTiming();
		}
		state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
	}
	void BM_BridgeInline(benchmark::State& state) { RunRecording(state, false, false); }
	void BM_BridgeWorkerWithWait(benchmark::State& state) { RunRecording(state, true, true); }
	void BM_BridgeWorkerRecordOnly(benchmark::State& state) { RunRecording(state, true, false); }
	BENCHMARK(BM_BridgeInline)->Unit(benchmark::kMillisecond);
	BENCHMARK(BM_BridgeWorkerWithWait)->Unit(benchmark::kMillisecond);
	BENCHMARK(BM_BridgeWorkerRecordOnly)->Unit(benchmark::kMillisecond);

	void BM_LayerDirect(benchmark::State& state)
	{
		if (!g_kScene.Start())
		{
			state.SkipWithError("no GL context");
			return;
		}
		const bgfx::ProgramHandle hProgram = Bgfx::GetProgram(Bgfx::VS_PDT, Bgfx::FS_PDT);
		const Bgfx::SLayoutEntry& e = Bgfx::GetFVFLayout(0x142);
		const Bgfx::SUniforms& u = Bgfx::Uniforms();
		const float afStage[4] = {4, 2, 1, 0}, afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
		const uint16_t awStrip[6] = {0, 1, 2, 2, 1, 3};
		(void)awStrip;
		for (auto _ : state)
		{
			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF000000, 1.0f);
			for (int i = 0; i < kDraws; ++i)
			{
				bgfx::TransientVertexBuffer tvb;
				bgfx::allocTransientVertexBuffer(&tvb, 4, e.kLayout);
				std::memcpy(tvb.data, g_kScene.akQuad[i], sizeof(g_kScene.akQuad[i]));
				bgfx::setVertexBuffer(0, &tvb);
				bgfx::setUniform(u.stage0Color, afStage);
				bgfx::setUniform(u.mvp, afIdentity);
				bgfx::setTexture(0, u.tex0, bgfx::TextureHandle{Bgfx::Obj(g_kScene.pkTexture)->m_wHandle}, BGFX_SAMPLER_POINT);
				bgfx::setState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_Z | BGFX_STATE_DEPTH_TEST_LEQUAL | BGFX_STATE_PT_TRISTRIP |
				               ((i % 4 == 0) ? BGFX_STATE_BLEND_FUNC(BGFX_STATE_BLEND_ONE, BGFX_STATE_BLEND_ZERO) : 0));
				bgfx::submit(1, hProgram);
			}
			state.PauseTiming();
			Bgfx::EndFrame();
			state.ResumeTiming();
		}
		state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
	}
	BENCHMARK(BM_LayerDirect)->Unit(benchmark::kMillisecond);
}
