// A crowd: 500 skinned draws of one 4-bone mesh per frame, each with its own world matrix and
// pose, recorded as the state cache records them and translated inline. Three ways to draw
// them in one run: batched (consecutive draws merged into one instanced submit), one instanced
// submit per draw, and one plain submit per draw with its bones through the instance texture.
// Reported: time per frame, translation and the layer's frame together; the ratios of the two
// one-submit-each ways to the batched one are the figures of merit.
#include "render_bridge/BgfxBridge.h"
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxBuffer.h"
#include "render_bridge/BgfxInstancing.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace
{
	constexpr int kDraws = 500;
	constexpr uint32_t kBones = 4;
	struct SSkinVertex { float x, y, z; uint8_t w[4], i[4]; float nx, ny, nz, u, v; };

	struct SCrowd
	{
		bool         bUp = false;
		SBgfxBuffer* pkVB = nullptr;
		SBgfxBuffer* pkIB = nullptr;
		uint32_t     adwRS[256], adwStage[3][128], adwSampler[2][128];
		float        afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
		float        aafWorld[kDraws][16];
		float        aafBones[kDraws][kBones * 12];
		SD3DMaterial kMaterial = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};

		bool Start()
		{
			if (bUp)
				return true;
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
			setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
			if (!Bgfx::Init(nullptr, 128, 128, false))
				return false;
			Bgfx::StopTranslationThread();
			const float s = 0.02f;
			const SSkinVertex av[4] = {{-s, -s, 0.5f, {255, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, -1, 0, 1}, {s, -s, 0.5f, {255, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, -1, 1, 1},
			                           {-s, s, 0.5f, {255, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, -1, 0, 0}, {s, s, 0.5f, {255, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, -1, 1, 0}};
			const uint16_t aw[6] = {0, 1, 2, 2, 1, 3};
			pkVB = SBgfxBuffer::CreateDynamic(sizeof(av), 0);
			pkIB = SBgfxBuffer::CreateIndexBuffer(sizeof(aw), 101);
			void* pv = nullptr;
			pkVB->Lock(0, sizeof(av), &pv);
			std::memcpy(pv, av, sizeof(av));
			pkVB->Unlock();
			pkIB->Lock(0, sizeof(aw), &pv);
			std::memcpy(pv, aw, sizeof(aw));
			pkIB->Unlock();
			for (uint32_t& v : adwRS) v = XLAT_STATE_UNSET;
			for (auto& st : adwStage) for (uint32_t& v : st) v = XLAT_STATE_UNSET;
			for (auto& st : adwSampler) for (uint32_t& v : st) v = XLAT_STATE_UNSET;
			adwRS[22] = 1;		// no culling
			adwRS[137] = 0;		// no lighting
			adwStage[0][1] = 2;	// select the diffuse (white) colour
			adwStage[0][2] = 0;
			for (int i = 0; i < kDraws; ++i)
			{
				std::memcpy(aafWorld[i], afIdentity, 64);
				aafWorld[i][13] = float(i / 25) / 10.0f - 1.0f;
				for (uint32_t b = 0; b < kBones; ++b)
				{
					const float afBone[12] = {1, 0, 0, b == 0 ? float(i % 25) / 12.5f - 1.0f : 0.0f, 0, 1, 0, 0, 0, 0, 1, 0};
					std::memcpy(aafBones[i] + b * 12, afBone, sizeof(afBone));
				}
			}
			bUp = true;
			return true;
		}

		SXlatDrawCommand Command(int i)
		{
			SXlatDrawCommand c{};
			c.iKind = XLAT_DRAW_INDEXED_STREAM;
			c.ePrimType = 4;
			c.uPrimCount = 2;
			c.uNumVertices = 4;
			c.pRenderStates = adwRS;
			for (int k = 0; k < 3; ++k) c.apStageStates[k] = adwStage[k];
			for (int k = 0; k < 2; ++k) c.apSamplerStates[k] = adwSampler[k];
			c.pWorld = aafWorld[i];
			c.pView = c.pProjection = afIdentity;
			c.pMaterial = &kMaterial;
			c.dwFVF = 0x112;
			c.pStreamBuffer = pkVB;
			c.uStreamStride = sizeof(SSkinVertex);
			c.pIndexBuffer = pkIB;
			c.pSkinData = aafBones[i];
			c.uBoneCount = kBones;
			for (uint32_t k = 0; k < 6; ++k)
				c.auVersions[k] = k + 1;
			Bgfx::GetCurrentViewport(&c.viewport);
			return c;
		}
	} g_kCrowd;

	enum EWay { BATCHED, INSTANCED_EACH, PLAIN_EACH };

	void RunCrowd(benchmark::State& state, EWay eWay)
	{
		if (!g_kCrowd.Start())
		{
			state.SkipWithError("no GL context");
			return;
		}
		Bgfx::SSkinInstancing& k = Bgfx::Translator().m_kInstancing.kSkin;
		const bool bEnabled = k.bEnabled;
		k.iDebug = eWay == INSTANCED_EACH ? 1 : 0;
		k.bEnabled = bEnabled && eWay != PLAIN_EACH;
		auto Frame = [] {
			Bgfx::BeginFrame();
			for (int i = 0; i < kDraws; ++i)
				Bgfx::SubmitDraw(g_kCrowd.Command(i));
			Bgfx::EndFrame();
		};
		Frame();	// the programs of this way are made (and compiled) outside the timing
		for (auto _ : state)
			Frame();
		const Bgfx::SInstancingCounters& c = Bgfx::GetInstancingCounters();
		state.counters["submits"] = double(c.uSkinBatches + c.uSkinViaTexture);
		k.iDebug = 0;
		k.bEnabled = bEnabled;
		state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
	}
	void BM_SkinBatched(benchmark::State& state) { RunCrowd(state, BATCHED); }
	void BM_SkinInstancedEach(benchmark::State& state) { RunCrowd(state, INSTANCED_EACH); }
	void BM_SkinPlainEach(benchmark::State& state) { RunCrowd(state, PLAIN_EACH); }
	BENCHMARK(BM_SkinBatched)->Unit(benchmark::kMillisecond);
	BENCHMARK(BM_SkinInstancedEach)->Unit(benchmark::kMillisecond);
	BENCHMARK(BM_SkinPlainEach)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
