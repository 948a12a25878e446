// What the front end freezes of a recorded draw (frame arena, snapshot channels, copy-on-record
// conversions, the version epoch) and the translator's caches keyed by block version. No layer
// is needed: these run on plain memory.
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxBufferObject.h"
#include "render_bridge/BgfxPostEffects.h"
#include "render_bridge/BgfxRenderState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
	// Live state as a state cache holds it, and a command pointing into it.
	struct SLiveState
	{
		uint32_t     adwRender[256], adwStages[3][128], adwSamplers[2][128];
		float        afWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, afView[16] = {}, afProj[16] = {};
		SD3DMaterial kMaterial{};
		SLiveState()
		{
			for (uint32_t& v : adwRender) v = XLAT_STATE_UNSET;
			for (auto& s : adwStages) for (uint32_t& v : s) v = XLAT_STATE_UNSET;
			for (auto& s : adwSamplers) for (uint32_t& v : s) v = XLAT_STATE_UNSET;
		}
		SXlatDrawCommand Command(uint32_t uVersionBase = 100) const
		{
			SXlatDrawCommand c{};
			c.iKind = XLAT_DRAW_USER;
			c.ePrimType = D3DPT_TRIANGLELIST;
			c.pRenderStates = adwRender;
			for (int i = 0; i < 3; ++i) c.apStageStates[i] = adwStages[i];
			for (int i = 0; i < 2; ++i) c.apSamplerStates[i] = adwSamplers[i];
			c.pWorld = afWorld;
			c.pView = afView;
			c.pProjection = afProj;
			c.pMaterial = &kMaterial;
			c.dwFVF = 0x142;
			for (uint32_t i = 0; i < 6; ++i) c.auVersions[i] = uVersionBase + i;
			return c;
		}
	};

	struct SFrontEndFixture : public ::testing::Test
	{
		void SetUp() override { Rewind(); }
		void TearDown() override { Rewind(); }
		static void Rewind()
		{
			Bgfx::Front().m_kArena.Reset();
			Bgfx::Front().m_kChannels.Forget();
		}
		static uint64_t Requested() { return Bgfx::Front().m_kArena.GetRequested(); }
		// The interned record of the slot's state copies.
		static const Bgfx::SXlatSlotState& StateOf(const Bgfx::SXlatSlotDraw& d)
		{
			return *reinterpret_cast<const Bgfx::SXlatSlotState*>(Bgfx::Front().m_kArena.Resolve(d.uState));
		}
		static SXlatDrawCommand Freeze(const SXlatDrawCommand& c, Bgfx::SXlatSlotDraw* d, uint32_t uEpoch = 1)
		{
			// The versions as the submission's watch sees them, in the epoch the case gives.
			static Bgfx::CVersionWatch s_kWatch;
			s_kWatch.Observe(c.auVersions);
			Bgfx::SObservedVersions kVersions = s_kWatch.Observed();
			kVersions.uEpoch = uEpoch;
			Bgfx::FreezeDraw(c, false, kVersions, d);
			SXlatDrawCommand r{};
			Bgfx::ResolveSlotDraw(*d, Bgfx::Front().m_kArena, &r);
			return r;
		}
	};

	TEST(BridgeFrameArena, SixteenByteUnitsRewoundAndGrownPastABlock)
	{
		Bgfx::CFrameArena a;
		const Bgfx::TArenaRef r1 = a.Alloc(1), r2 = a.Alloc(17);
		EXPECT_EQ(a.Resolve(r2) - a.Resolve(r1), 16);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(a.Resolve(r2)) % 16, 0u);
		EXPECT_EQ(a.GetRequested(), 48u);
		EXPECT_EQ(a.Resolve(0), nullptr);
		// A request larger than a block gets a block of its own; the rewind reuses every block.
		const Bgfx::TArenaRef rBig = a.Alloc(size_t(9) << 20);
		ASSERT_NE(rBig, 0u);
		EXPECT_EQ(a.GetBlockCount(), 2u);
		a.Reset();
		EXPECT_EQ(a.Alloc(16), r1);
		EXPECT_EQ(a.GetBlockCount(), 2u);
		EXPECT_EQ(a.GetPeakKB(), (48u + (9u << 20)) / 1024);
	}

	TEST_F(SFrontEndFixture, UnchangedStateSharesItsCopiesAndOnlyUserDataGrows)
	{
		SLiveState s;
		float afVertices[3 * 6] = {};
		SXlatDrawCommand c = s.Command();
		c.uPrimCount = 1;
		c.pVertexData = afVertices;
		c.uVertexStride = 24;
		Bgfx::SXlatSlotDraw a{}, b{};
		Freeze(c, &a);
		const uint64_t uAfterFirst = Requested();
		Freeze(c, &b);
		EXPECT_EQ(StateOf(a).uRenderStates, StateOf(b).uRenderStates);
		EXPECT_EQ(StateOf(a).auStageStates[1], StateOf(b).auStageStates[1]);
		EXPECT_EQ(StateOf(a).uWorld, StateOf(b).uWorld);
		EXPECT_EQ(StateOf(a).uMaterial, StateOf(b).uMaterial);
		EXPECT_EQ(a.uState, b.uState);	// one record names the copies of both
		EXPECT_NE(a.uVertexData, b.uVertexData);
		EXPECT_EQ(Requested() - uAfterFirst, 80u);	// 72 bytes of vertices, rounded to 16
	}

	TEST_F(SFrontEndFixture, AlternatingMaterialsUseTwoCopies)
	{
		SLiveState s;
		SD3DMaterial akMaterial[2] = {};
		akMaterial[1].Power = 8.0f;
		SXlatDrawCommand c = s.Command();
		Bgfx::SXlatSlotDraw d{};
		std::vector<Bgfx::TArenaRef> vecRefs;
		for (int i = 0; i < 6; ++i)
		{
			c.pMaterial = &akMaterial[i % 2];
			const SXlatDrawCommand r = Freeze(c, &d);
			EXPECT_EQ(r.pMaterial->Power, akMaterial[i % 2].Power);
			vecRefs.push_back(StateOf(d).uMaterial);
		}
		for (int i = 2; i < 6; ++i)
			EXPECT_EQ(vecRefs[size_t(i)], vecRefs[size_t(i % 2)]) << "draw " << i;
		EXPECT_NE(vecRefs[0], vecRefs[1]);
	}

	TEST_F(SFrontEndFixture, VersionedBlocksSkipTheComparisonUntilTheVersionOrEpochMoves)
	{
		SLiveState s;
		Bgfx::SXlatSlotDraw d{};
		SXlatDrawCommand c = s.Command();
		Freeze(c, &d);
		// Changed content under the same version is taken as unchanged: equal version is equal content.
		s.adwRender[D3DRS_ZENABLE] = 0;
		EXPECT_EQ(Freeze(c, &d).pRenderStates[D3DRS_ZENABLE], XLAT_STATE_UNSET);
		// A new epoch (the versions wrapped) compares again and copies what is there now.
		EXPECT_EQ(Freeze(c, &d, 2).pRenderStates[D3DRS_ZENABLE], 0u);
		c.auVersions[0] = 500;
		s.adwRender[D3DRS_ZENABLE] = 1;
		EXPECT_EQ(Freeze(c, &d, 2).pRenderStates[D3DRS_ZENABLE], 1u);
	}

	// The matrices and the material by version, and the record by the versions of its blocks: a
	// draw with the last draw's versions names the last record without reading the state (a
	// content change under an old version is not seen: equal versions are equal contents); a
	// moved version of any of them freezes the content there now, in a new record.
	TEST_F(SFrontEndFixture, AMovedMatrixOrMaterialVersionFreezesTheNewContent)
	{
		struct SCase { const char* c_szName; int iBlock; std::function<float*(SLiveState&)> fnWord; std::function<float(const SXlatDrawCommand&)> fnRead; };
		const SCase akCases[] = {
			{"world", XLAT_VERSION_WORLD, [](SLiveState& s) { return &s.afWorld[12]; }, [](const SXlatDrawCommand& r) { return r.pWorld[12]; }},
			{"view", XLAT_VERSION_VIEW, [](SLiveState& s) { return &s.afView[13]; }, [](const SXlatDrawCommand& r) { return r.pView[13]; }},
			{"projection", XLAT_VERSION_PROJECTION, [](SLiveState& s) { return &s.afProj[0]; }, [](const SXlatDrawCommand& r) { return r.pProjection[0]; }},
			{"material", XLAT_VERSION_MATERIAL, [](SLiveState& s) { return &s.kMaterial.Power; }, [](const SXlatDrawCommand& r) { return r.pMaterial->Power; }},
		};
		for (const SCase& k : akCases)
		{
			SCOPED_TRACE(k.c_szName);
			Rewind();
			SLiveState s;
			SXlatDrawCommand c = s.Command();
			for (uint32_t i = 0; i < XLAT_VERSION_COUNT; ++i) c.auVersions[i] = 300 + i;
			Bgfx::SXlatSlotDraw a{}, b{}, d{};
			Freeze(c, &a);
			*k.fnWord(s) = 5.0f;
			EXPECT_NE(k.fnRead(Freeze(c, &b)), 5.0f);	// same versions: the last record
			EXPECT_EQ(a.uState, b.uState);
			c.auVersions[k.iBlock] = 400;
			EXPECT_EQ(k.fnRead(Freeze(c, &d)), 5.0f);
			EXPECT_NE(d.uState, a.uState);
		}
	}

	// A render-state block's new version made from the last by the change of one value: a switch
	// back and forth takes the two copies in turn, a third value makes a third copy, and each
	// frozen draw holds the block as it was (a wrong "made from" would show the wrong value).
	TEST_F(SFrontEndFixture, AOneValueChangeTakesTheOtherCopyOrANewOneWithoutAComparison)
	{
		SLiveState s;
		SXlatDrawCommand c = s.Command();
		for (uint32_t i = 0; i < XLAT_VERSION_COUNT; ++i) c.auVersions[i] = 600 + i;
		struct SStep { const char* c_szName; uint32_t dwBlend; int iSameCopyAs; };	// -1: a new copy
		const SStep akSteps[] = {{"blend on", 1, -1}, {"off again", 0, 0}, {"on again", 1, 1}, {"a third value", 5, -1}, {"back to on", 1, 1}};
		Bgfx::SXlatSlotDraw d{};
		s.adwRender[D3DRS_ALPHABLENDENABLE] = 0;
		Freeze(c, &d);
		std::vector<Bgfx::TArenaRef> vecRefs = {StateOf(d).uRenderStates};
		uint32_t uVersion = 700;
		for (const SStep& k : akSteps)
		{
			SCOPED_TRACE(k.c_szName);
			s.adwRender[D3DRS_ALPHABLENDENABLE] = k.dwBlend;
			c.auChangedFrom[0] = c.auVersions[0];
			c.adwChangedIndex[0] = D3DRS_ALPHABLENDENABLE;
			c.auVersions[0] = ++uVersion;
			const SXlatDrawCommand r = Freeze(c, &d);
			EXPECT_EQ(r.pRenderStates[D3DRS_ALPHABLENDENABLE], k.dwBlend);
			const Bgfx::TArenaRef uRef = StateOf(d).uRenderStates;
			if (k.iSameCopyAs >= 0)
				EXPECT_EQ(uRef, vecRefs[size_t(k.iSameCopyAs)]);
			else
				for (Bgfx::TArenaRef uOld : vecRefs) EXPECT_NE(uRef, uOld);
			vecRefs.push_back(uRef);
		}
		// Two values changed since the copy (the "made from" is not the copy's version): compared.
		s.adwRender[D3DRS_ALPHABLENDENABLE] = 0;
		s.adwRender[D3DRS_SRCBLEND] = 2;
		c.auChangedFrom[0] = uVersion + 1;
		c.adwChangedIndex[0] = D3DRS_SRCBLEND;
		c.auVersions[0] = uVersion + 2;
		const SXlatDrawCommand r = Freeze(c, &d);
		EXPECT_EQ(r.pRenderStates[D3DRS_ALPHABLENDENABLE], 0u);
		EXPECT_EQ(r.pRenderStates[D3DRS_SRCBLEND], 2u);
	}

	TEST_F(SFrontEndFixture, AnUnversionedBlockIsComparedEveryDraw)
	{
		SLiveState s;
		SXlatDrawCommand c = s.Command();	// versions of the six state blocks only
		Bgfx::SXlatSlotDraw d{};
		Freeze(c, &d);
		s.afWorld[12] = 7.0f;
		EXPECT_EQ(Freeze(c, &d).pWorld[12], 7.0f);
	}

	TEST_F(SFrontEndFixture, NoLightsGiveNullLightPointers)
	{
		SLiveState s;
		Bgfx::SXlatSlotDraw d{};
		const SXlatDrawCommand r = Freeze(s.Command(), &d);
		EXPECT_EQ(r.pLights, nullptr);
		EXPECT_EQ(r.pLightEnables, nullptr);
		EXPECT_EQ(r.uLightCount, 0u);
	}

	TEST_F(SFrontEndFixture, OversizedUserDataIsAMisfitNotACopy)
	{
		SLiveState s;
		SXlatDrawCommand c = s.Command();
		uint8_t ab[16] = {};
		c.pVertexData = ab;
		c.uVertexStride = 0xFFFFFFFF;	// 64-bit sizes: 3 x 2^32 bytes never wrap into a small copy
		c.uPrimCount = 1;
		Bgfx::SXlatSlotDraw d{};
		const uint64_t uBefore = Requested();
		Freeze(c, &d);
		EXPECT_TRUE(d.bCopyMisfit);
		EXPECT_LT(Requested() - uBefore, 4096u);
	}

	// Copy-on-record buffers: the queued draw reads a copy, so later writes do not reach it.
	struct SCopyOnRecordFixture : public SFrontEndFixture
	{
		SBgfxBuffer* pkVB = nullptr;
		SBgfxBuffer* pkIB = nullptr;
		SLiveState   kState;	// the commands point into it
		void SetUp() override
		{
			SFrontEndFixture::SetUp();
			pkVB = SBgfxBuffer::CreateVertexBuffer(16 * 24, 0x142);
			pkVB->SetCopyOnRecord();
			pkIB = SBgfxBuffer::CreateIndexBuffer(6, D3DFMT_INDEX16);
			FillVertices(1.0f);
			const uint16_t aw[3] = {0, 5, 2};
			void* pv = nullptr;
			ASSERT_EQ(pkIB->Lock(0, 0, &pv), 0);
			std::memcpy(pv, aw, sizeof(aw));
			pkIB->Unlock();
		}
		void TearDown() override
		{
			pkVB->Release();
			pkIB->Release();
			SFrontEndFixture::TearDown();
		}
		void FillVertices(float f)
		{
			void* pv = nullptr;
			ASSERT_EQ(pkVB->Lock(0, 0, &pv), 0);
			for (uint32_t i = 0; i < 16; ++i)
			{
				const float af[3] = {f, float(i), 0.0f};
				std::memcpy(static_cast<uint8_t*>(pv) + i * 24, af, sizeof(af));
			}
			pkVB->Unlock();
		}
		SXlatDrawCommand Command(int32_t iKind, int32_t ePrim) const
		{
			SXlatDrawCommand c = kState.Command();
			c.iKind = iKind;
			c.ePrimType = ePrim;
			c.uPrimCount = 1;
			c.pStreamBuffer = pkVB;
			c.uStreamStride = 24;
			c.uStartVertex = 2;
			c.uBaseVertex = 4;
			if (iKind == XLAT_DRAW_INDEXED_STREAM)
				c.pIndexBuffer = pkIB;
			return c;
		}
		static float X(const SXlatDrawCommand& r, uint32_t uVertex) { float f; std::memcpy(&f, static_cast<const uint8_t*>(r.pVertexData) + uVertex * 24, 4); return f; }
		static float Y(const SXlatDrawCommand& r, uint32_t uVertex) { float f; std::memcpy(&f, static_cast<const uint8_t*>(r.pVertexData) + uVertex * 24 + 4, 4); return f; }
	};

	TEST_F(SCopyOnRecordFixture, AStreamDrawBecomesAUserDrawOfTheOldVertices)
	{
		Bgfx::SXlatSlotDraw d{};
		const SXlatDrawCommand r = Freeze(Command(XLAT_DRAW_STREAM, D3DPT_TRIANGLELIST), &d);
		FillVertices(2.0f);	// the next draws overwrite the buffer
		EXPECT_TRUE(d.bConverted);
		EXPECT_EQ(r.iKind, XLAT_DRAW_USER);
		EXPECT_EQ(r.pStreamBuffer, nullptr);
		EXPECT_EQ(r.uVertexStride, 24u);
		EXPECT_EQ(X(r, 0), 1.0f);
		EXPECT_EQ(Y(r, 0), 2.0f);	// from the start vertex on
		EXPECT_EQ(Y(r, 2), 4.0f);
	}

	TEST_F(SCopyOnRecordFixture, IndicesZeroFiveTwoCopySixVerticesFromTheBase)
	{
		Bgfx::SXlatSlotDraw d{};
		const SXlatDrawCommand r = Freeze(Command(XLAT_DRAW_INDEXED_STREAM, D3DPT_TRIANGLELIST), &d);
		EXPECT_EQ(r.iKind, XLAT_DRAW_INDEXED_USER);
		EXPECT_EQ(r.uNumVertices, 6u);
		EXPECT_EQ(r.uMinVertexIndex, 0u);
		EXPECT_EQ(r.eIndexFormat, uint32_t(D3DFMT_INDEX16));
		EXPECT_EQ(r.pIndexBuffer, nullptr);
		EXPECT_EQ(Y(r, 0), 4.0f);
		EXPECT_EQ(Y(r, 5), 9.0f);
		const uint16_t* c_pw = static_cast<const uint16_t*>(r.pIndexData);
		EXPECT_EQ(c_pw[1], 5);
	}

	TEST_F(SCopyOnRecordFixture, WhatCannotBeCopiedStaysABufferDraw)
	{
		struct SCase { const char* c_szName; int32_t iKind, ePrim; uint32_t uStart, uStride; };
		const SCase akCases[] = {
			{"fan", XLAT_DRAW_STREAM, D3DPT_TRIANGLEFAN, 2, 24},
			{"range past the mirror", XLAT_DRAW_STREAM, D3DPT_TRIANGLELIST, 14, 24},
			{"stride of another format", XLAT_DRAW_STREAM, D3DPT_TRIANGLELIST, 2, 28},
		};
		for (const SCase& k : akCases)
		{
			SXlatDrawCommand c = Command(k.iKind, k.ePrim);
			c.uStartVertex = k.uStart;
			c.uStreamStride = k.uStride;
			Bgfx::SXlatSlotDraw d{};
			const SXlatDrawCommand r = Freeze(c, &d);
			EXPECT_FALSE(d.bConverted) << k.c_szName;
			EXPECT_EQ(r.iKind, k.iKind) << k.c_szName;
			EXPECT_EQ(r.pStreamBuffer, pkVB) << k.c_szName;
		}
	}

	TEST(BridgeVersionWatch, AChangedBlockBelowTheHighestVersionMeansTheCounterWrapped)
	{
		Bgfx::CVersionWatch w;
		struct SStep { const char* c_szName; uint32_t au[6]; bool bNewEpoch; };
		const SStep akSteps[] = {
			{"first draw", {0xFFFFFFF0u, 0xFFFFFFF1u, 0xFFFFFFF2u, 0xFFFFFFF3u, 0xFFFFFFF4u, 0xFFFFFFF5u}, false},
			{"unchanged", {0xFFFFFFF0u, 0xFFFFFFF1u, 0xFFFFFFF2u, 0xFFFFFFF3u, 0xFFFFFFF4u, 0xFFFFFFF5u}, false},
			{"render states changed", {0xFFFFFFF9u, 0xFFFFFFF1u, 0xFFFFFFF2u, 0xFFFFFFF3u, 0xFFFFFFF4u, 0xFFFFFFF5u}, false},
			{"the counter went round", {3, 0xFFFFFFF1u, 0xFFFFFFF2u, 0xFFFFFFF3u, 0xFFFFFFF4u, 0xFFFFFFF5u}, true},
			{"after the wrap, counting on", {3, 4, 0xFFFFFFF2u, 0xFFFFFFF3u, 0xFFFFFFF4u, 0xFFFFFFF5u}, false},
			{"a new state cache starts low", {1, 2, 3, 4, 5, 6}, true},
		};
		uint32_t uEpoch = w.GetEpoch();
		for (const SStep& s : akSteps)
		{
			const uint32_t uNow = w.Observe(s.au);
			EXPECT_EQ(uNow != uEpoch, s.bNewEpoch) << s.c_szName;
			uEpoch = uNow;
		}
	}

	TEST(BridgeVersionCaches, TheStateWordIsKeptByVersionPrimitiveAndTargetAlpha)
	{
		Bgfx::Translator().ForgetVersionCaches();
		SLiveState s;
		SXlatDrawCommand c = s.Command(7000);
		uint32_t dwRGBA = 0;
		const uint64_t qwFirst = Bgfx::GetRenderStateCached(c, 1, &dwRGBA, true);
		s.adwRender[D3DRS_ZENABLE] = 0;	// same version: the cached word stands
		EXPECT_EQ(Bgfx::GetRenderStateCached(c, 1, &dwRGBA, true), qwFirst);
		struct SCase { const char* c_szName; uint32_t uVersion, uEpoch; int32_t ePrim; bool bNoDestAlpha; bool bRecomputed; };
		const SCase akCases[] = {
			{"another version", 7001, 1, D3DPT_TRIANGLELIST, true, true},
			{"another epoch (a wrap)", 7000, 2, D3DPT_TRIANGLELIST, true, true},
			{"another primitive", 7000, 1, D3DPT_LINELIST, true, true},
			{"a target with alpha", 7000, 1, D3DPT_TRIANGLELIST, false, true},
			{"version 0 is never cached", 0, 1, D3DPT_TRIANGLELIST, true, true},
		};
		for (const SCase& k : akCases)
		{
			SXlatDrawCommand d = c;
			d.auVersions[0] = k.uVersion;
			d.ePrimType = k.ePrim;
			const uint64_t qw = Bgfx::GetRenderStateCached(d, k.uEpoch, &dwRGBA, k.bNoDestAlpha);
			EXPECT_EQ(qw, Bgfx::GetRenderState(d, &dwRGBA, k.bNoDestAlpha)) << k.c_szName;
			EXPECT_EQ((qw & BGFX_STATE_DEPTH_TEST_MASK) == 0, k.bRecomputed) << k.c_szName;
		}
		Bgfx::Translator().ForgetVersionCaches();
	}

	TEST(BridgeVersionCaches, SamplerFlagsAreKeptPerStageByVersion)
	{
		Bgfx::Translator().ForgetVersionCaches();
		SLiveState s;
		s.adwSamplers[0][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
		const uint32_t dwLinear = Bgfx::GetSamplerFlagsCached(0, s.adwSamplers[0], 40, 1);
		s.adwSamplers[0][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
		EXPECT_EQ(Bgfx::GetSamplerFlagsCached(0, s.adwSamplers[0], 40, 1), dwLinear);
		EXPECT_NE(Bgfx::GetSamplerFlagsCached(1, s.adwSamplers[0], 40, 1), dwLinear);	// stage 1 keeps its own
		EXPECT_NE(Bgfx::GetSamplerFlagsCached(0, s.adwSamplers[0], 40, 2), dwLinear);	// a new epoch
		Bgfx::Translator().ForgetVersionCaches();
	}

	// While the interface is drawn straight onto a back buffer of another size than the game's
	// (the state the sharpening pass leaves when it has no upscale target), point filters are
	// not applied, cached or not; the mip filter and the addressing stay; with the state gone
	// the same block samples by points again.
	TEST(BridgeVersionCaches, TheInterfaceDrawnScaledOntoTheBackBufferIsSampledLinearly)
	{
		Bgfx::Translator().ForgetVersionCaches();
		Bgfx::ResetBorderPalette();
		SLiveState s;
		s.adwSamplers[0][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
		s.adwSamplers[0][D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
		s.adwSamplers[0][D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
		const uint32_t c_dwPoint = BGFX_SAMPLER_MIN_POINT | BGFX_SAMPLER_MAG_POINT;
		ASSERT_FALSE(Bgfx::DrawTargetPushed());
		EXPECT_EQ(Bgfx::GetSamplerFlags(s.adwSamplers[0]) & c_dwPoint, c_dwPoint);
		EXPECT_EQ(Bgfx::GetSamplerFlagsCached(0, s.adwSamplers[0], 41, 1) & c_dwPoint, c_dwPoint);
		Bgfx::Bridge().m_kPost.bScaledInSharpen = true;
		const uint32_t dwScaled = Bgfx::GetSamplerFlags(s.adwSamplers[0]);
		EXPECT_EQ(dwScaled & c_dwPoint, 0u);
		EXPECT_EQ(dwScaled & BGFX_SAMPLER_MIP_MASK, BGFX_SAMPLER_MIP_POINT);
		EXPECT_EQ(dwScaled & BGFX_SAMPLER_U_MASK, BGFX_SAMPLER_U_CLAMP);
		EXPECT_EQ(Bgfx::GetSamplerFlagsCached(0, s.adwSamplers[0], 41, 1), dwScaled);	// the kept entry too
		Bgfx::Bridge().m_kPost.bScaledInSharpen = false;
		EXPECT_EQ(Bgfx::GetSamplerFlagsCached(0, s.adwSamplers[0], 41, 1) & c_dwPoint, c_dwPoint);
		Bgfx::Translator().ForgetVersionCaches();
	}
}
