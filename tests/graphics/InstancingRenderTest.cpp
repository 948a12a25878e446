// Skinned meshes, merged effect meshes and terrain patches driven through the state cache onto
// llvmpipe: how the bridge batches, instances and falls back, what it counts, and what it draws.
#include "tests/graphics/RenderFixture.h"

#include "base/Debug.h"
#include "graphics/StateManager.h"
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxBuffer.h"
#include "render_bridge/BgfxInstancing.h"
#include "render_bridge/BgfxTexture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace rendertest;

namespace
{
	// The skinned layout of one texture set: 40 bytes.
	struct SSkinVertex
	{
		float   x, y, z;
		uint8_t abyWeights[4];
		uint8_t abyIndices[4];
		float   nx, ny, nz;
		float   u, v;
	};
	static_assert(sizeof(SSkinVertex) == 40, "skinned vertex");

	struct SBone { float af[12]; };

	// Bone 0 moves by (tx, ty); bone 1 by (tx2, ty2): three rows of four floats.
	SBone Translation(float tx, float ty)
	{
		return SBone{{1, 0, 0, tx, 0, 1, 0, ty, 0, 0, 1, 0}};
	}

	SBgfxTexture* SolidTexture(uint32_t dwARGB, uint32_t w = 2, uint32_t h = 2, const std::vector<uint32_t>* c_pvecPixels = nullptr)
	{
		SBgfxTexture* t = Bgfx::CreateLockableTexture(w, h, 1, 21);
		if (!t)
			return nullptr;
		int32_t iPitch = 0;
		void* pv = nullptr;
		if (t->LockRect(0, &iPitch, &pv, nullptr) == 0)
		{
			for (uint32_t y = 0; y < h; ++y)
				for (uint32_t x = 0; x < w; ++x)
				{
					const uint32_t c = c_pvecPixels ? (*c_pvecPixels)[y * w + x] : dwARGB;
					std::memcpy(static_cast<uint8_t*>(pv) + size_t(y) * iPitch + x * 4, &c, 4);
				}
			t->UnlockRect(0);
		}
		return t;
	}

	void Fill(SBgfxBuffer* b, const void* c_pv, uint32_t uBytes)
	{
		void* pv = nullptr;
		ASSERT_EQ(b->Lock(0, uBytes, &pv), 0);
		std::memcpy(pv, c_pv, uBytes);
		b->Unlock();
	}

	void WriteIni(const std::string& c_rstrBody)
	{
		std::ofstream f("bgfx.ini", std::ios::trunc);
		f << "[bgfx]\n" << c_rstrBody;
	}

	// The bridge's settings file for one test; the device is made after it is written.
	class InstancingRender : public CRenderTest
	{
	protected:
		void SetUp() override {}
		void Start(const std::string& c_rstrIni = "")
		{
			WriteIni(c_rstrIni);
			CRenderTest::SetUp();
			STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
			STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 0);
			STATEMANAGER.SetTransform(D3DTS_WORLD, &CGraphicBase::ms_kIdentity);
			STATEMANAGER.SetTransform(D3DTS_VIEW, &CGraphicBase::ms_kIdentity);
			STATEMANAGER.SetTransform(D3DTS_PROJECTION, &CGraphicBase::ms_kIdentity);
			for (uint32_t s = 0; s < 2; ++s)
			{
				STATEMANAGER.SetSamplerState(s, D3DSAMP_MINFILTER, 1);
				STATEMANAGER.SetSamplerState(s, D3DSAMP_MAGFILTER, 1);
				STATEMANAGER.SetSamplerState(s, D3DSAMP_MIPFILTER, 0);
			}
			m_bStarted = true;
		}
		void TearDown() override
		{
			if (m_bStarted)
				CRenderTest::TearDown();
			m_bStarted = false;
			std::remove("bgfx.ini");
		}
		bool m_bStarted = false;
	};

	// A small skinned quad (bone 0 only), drawn at grid cells through bone and world offsets.
	class SkinRender : public InstancingRender
	{
	protected:
		void MakeMesh()
		{
			const float s = 0.12f;
			SSkinVertex av[4] = {{-s, -s, 0.5f, {255, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, -1, 0, 1}, {s, -s, 0.5f, {255, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, -1, 1, 1},
			                     {-s, s, 0.5f, {255, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, -1, 0, 0}, {s, s, 0.5f, {255, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, -1, 1, 0}};
			const uint16_t aw[6] = {0, 1, 2, 2, 1, 3};
			m_pkVB = SBgfxBuffer::CreateDynamic(sizeof(av), 0);
			m_pkIB = SBgfxBuffer::CreateIndexBuffer(sizeof(aw), D3DFMT_INDEX16);
			ASSERT_TRUE(m_pkVB && m_pkIB);
			Fill(m_pkVB, av, sizeof(av));
			Fill(m_pkIB, aw, sizeof(aw));
			m_pkRed = SolidTexture(0xFFFF2020);
			m_pkBlue = SolidTexture(0xFF2040FF);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
			STATEMANAGER.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
			STATEMANAGER.SetStreamSource(0, m_pkVB, sizeof(SSkinVertex));
			STATEMANAGER.SetIndices(m_pkIB, 0);
		}
		void TearDown() override
		{
			if (!m_bStarted)
				return InstancingRender::TearDown();
			STATEMANAGER.SetStreamSource(0, nullptr, 0);
			STATEMANAGER.SetIndices(nullptr, 0);
			STATEMANAGER.SetTexture(0, nullptr);
			STATEMANAGER.SetSkinningData(nullptr, 0);
			for (SBgfxTexture** pp : {&m_pkRed, &m_pkBlue})
				if (*pp)
					(*pp)->Release(), *pp = nullptr;
			for (SBgfxBuffer** pp : {&m_pkVB, &m_pkIB})
				if (*pp)
					(*pp)->Release(), *pp = nullptr;
			InstancingRender::TearDown();
		}
		// Draw i of a crowd: its world matrix moves it up by rows, its pose sideways by columns;
		// the palette holds uBones bones, bone 0 carrying the pose.
		void DrawMember(uint32_t i, SBgfxTexture* pkTexture, uint32_t uBones = 4)
		{
			const float x = -0.8f + 0.32f * float(i % 6), y = -0.8f + 0.32f * float(i / 6);
			SMatrix kWorld = CGraphicBase::ms_kIdentity;
			kWorld.m[3][1] = y;
			STATEMANAGER.SetTransform(D3DTS_WORLD, &kWorld);
			std::vector<SBone>& vec = m_avecPalettes[i % 64];
			vec.assign(uBones, Translation(0, 0));
			vec[0] = Translation(x, 0);
			STATEMANAGER.SetSkinningData(vec[0].af, uBones);
			STATEMANAGER.SetTexture(0, pkTexture);
			STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
		}
		SRGBImage DrawCrowd(uint32_t uCount, uint32_t uBones = 4)
		{
			BeginFrame(0xFF101010);
			for (uint32_t i = 0; i < uCount; ++i)
				DrawMember(i, (i % 7) == 3 ? m_pkBlue : m_pkRed, uBones);
			return EndFrameAndCapture();
		}
		SBgfxBuffer*  m_pkVB = nullptr;
		SBgfxBuffer*  m_pkIB = nullptr;
		SBgfxTexture* m_pkRed = nullptr;
		SBgfxTexture* m_pkBlue = nullptr;
		std::vector<SBone> m_avecPalettes[64];	// the palettes stay until the frame is translated
	};

	TEST_F(SkinRender, TenDrawsOfOneMeshBecomeOneBatchWhateverTheDirectSwitch)
	{
		for (const char* c_szDirect : {"K4_SKIN_DIRECT=0\n", "K4_SKIN_DIRECT=1\n"})
		{
			Start(c_szDirect);
			MakeMesh();
			BeginFrame();
			for (uint32_t i = 0; i < 10; ++i)
				DrawMember(i, m_pkRed);
			EndFrameAndCapture();
			const Bgfx::SInstancingCounters& k = Bgfx::GetInstancingCounters();
			EXPECT_EQ(k.uSkinBatches, 1u) << c_szDirect;
			EXPECT_EQ(k.uSkinInstances, 10u);
			EXPECT_EQ(k.uSkinBatchedDraws, 10u);
			EXPECT_EQ(k.uSkinFastPath, 9u);	// only world and pose change after the first
			EXPECT_EQ(k.uTexelsUsed, 10u * (12 + 3 * 4));
			EXPECT_EQ(k.uSkinViaTexture + k.uSkinPalette, 0u);
			TearDown();
		}
	}

	// Draws taken into a batch, by the fast path or not, are counted as the draws they stand for.
	TEST_F(SkinRender, BatchedDrawsAreCountedAsTranslatedDraws)
	{
		Start();
		MakeMesh();
		const Bgfx::SDrawCounters c_kBefore = Bgfx::GetDrawCounters();
		BeginFrame();
		for (uint32_t i = 0; i < 10; ++i)
			DrawMember(i, m_pkRed);
		EndFrameAndCapture();
		const Bgfx::SDrawCounters& c_rkAfter = Bgfx::GetDrawCounters();
		EXPECT_EQ(Bgfx::GetInstancingCounters().uSkinBatches, 1u);
		EXPECT_EQ(c_rkAfter.uSubmitted - c_kBefore.uSubmitted, 10u);
		EXPECT_EQ(c_rkAfter.auPassDraws[1] - c_kBefore.auPassDraws[1], 10u);	// an orthographic projection: the interface
		const Bgfx::SDrawStatistics& d = Bgfx::Bridge().m_kStats.kDraws;
		EXPECT_EQ(d.auVariants[7], 10u);	// "pnt_skin"
		EXPECT_EQ(d.uSkinDraws, 10u);
		EXPECT_EQ(d.uSkinBones, 40u);
		EXPECT_EQ(d.qwCbufferBytes, 10u * (68 + 8) * 16);
		EXPECT_EQ(d.uSkinModelDraws, 10u);
		EXPECT_EQ(d.auBreaks[Bgfx::BREAK_GEOMETRY] + d.auBreaks[Bgfx::BREAK_PROGRAM] + d.auBreaks[Bgfx::BREAK_TEXTURE] + d.auBreaks[Bgfx::BREAK_STATE],
		          0u);
	}

	// A layer that answers more instance room than was asked: the shortage line once per frame
	// (its overflow suffix), the batch's instances dropped and counted.
	TEST_F(SkinRender, InstanceRoomAboveTheRequestDropsTheBatchWithTheShortageLine)
	{
		Start();
		MakeMesh();
		Bgfx::SetInstanceSpaceSource([](uint32_t uNum, uint16_t) { return uNum + 1; });
		testing::internal::CaptureStderr();
		for (int iFrame = 0; iFrame < 2; ++iFrame)
		{
			BeginFrame();
			for (uint32_t i = 0; i < 4; ++i)
				DrawMember(i, m_pkRed);
			Bgfx::Clear(2, 0, 1.0f);	// a second batch in the same frame
			for (uint32_t i = 0; i < 3; ++i)
				DrawMember(i, m_pkRed);
			EndFrameAndCapture();
			const Bgfx::SInstancingCounters& k = Bgfx::GetInstancingCounters();
			EXPECT_EQ(k.uSkinBatches, 0u);
			EXPECT_EQ(k.uSkinInstances, 0u);
			EXPECT_EQ(k.uSkinDropped, 7u);
		}
		const std::string c_strErr = testing::internal::GetCapturedStderr();
		Bgfx::SetInstanceSpaceSource(nullptr);
		const std::string c_strLine = "[BGFX] transient buffer bu karede doldu (istenen 4, bgfx 5 = bgfx hesap tasmasi, karede kopyalanan ";
		size_t n = 0;
		for (size_t u = c_strErr.find("transient buffer bu karede doldu"); u != std::string::npos; u = c_strErr.find("transient buffer bu karede doldu", u + 1))
			++n;
		EXPECT_EQ(n, 2u) << c_strErr;
		EXPECT_NE(c_strErr.find(c_strLine), std::string::npos) << c_strErr;
	}

	TEST_F(SkinRender, ATextureChangeAtTheSixthDrawMakesThreeBatches)
	{
		Start();
		MakeMesh();
		BeginFrame();
		for (uint32_t i = 0; i < 10; ++i)
			DrawMember(i, i == 5 ? m_pkBlue : m_pkRed);
		EndFrameAndCapture();
		const Bgfx::SInstancingCounters& k = Bgfx::GetInstancingCounters();
		EXPECT_EQ(k.uSkinBatches, 3u);
		EXPECT_EQ(k.uSkinInstances, 10u);
		EXPECT_EQ(k.uSkinFastPath, 7u);	// draws 2-5 and 8-10
	}

	TEST_F(SkinRender, AClearBetweenTwoDrawsFlushesTheFirstBatch)
	{
		Start();
		MakeMesh();
		BeginFrame();
		DrawMember(0, m_pkRed);
		Bgfx::Clear(2, 0, 1.0f);
		DrawMember(1, m_pkRed);
		EndFrameAndCapture();
		EXPECT_EQ(Bgfx::GetInstancingCounters().uSkinBatches, 2u);
		EXPECT_EQ(Bgfx::GetInstancingCounters().uSkinInstances, 2u);
	}

	// The crowd drawn batched, one instanced draw per member, through the palette programs and
	// bone by bone through the instance texture: the same pixels, with worker on and off.
	TEST_F(SkinRender, ACrowdLooksTheSameBatchedAndEveryOtherWay)
	{
		struct SCase { const char* c_szName; const char* c_szIni; uint32_t uBones; uint32_t uBatches, uPalette; };
		const SCase akCases[] = {
			{"batched", "", 4, 7, 0},	// one batch per run of one texture
			{"batched, inline", "K4_XLAT_THREAD=0\n", 4, 7, 0},
			{"one instanced draw each", "K4_BGFX_INSTDEBUG=1\n", 4, 24, 0},
			{"palette, no instance texture", "K4_BGFX_NOINSTANCING=1\n", 4, 0, 24},
			{"palette of 60 bones", "K4_BGFX_NOINSTANCING=1\n", 60, 0, 24},
			{"palette of 128 bones, inline", "K4_BGFX_NOINSTANCING=1\nK4_XLAT_THREAD=0\n", 128, 0, 24},
		};
		for (const SCase& c : akCases)
		{
			Start(c.c_szIni);
			MakeMesh();
			const SRGBImage kImage = DrawCrowd(24, c.uBones);
			EXPECT_TRUE(MatchesGolden(kImage, "skin_crowd")) << c.c_szName;
			const Bgfx::SInstancingCounters& k = Bgfx::GetInstancingCounters();
			if (c.uBatches)
			{
				EXPECT_EQ(k.uSkinBatches, c.uBatches) << c.c_szName;
			}
			EXPECT_EQ(k.uSkinPalette, c.uPalette) << c.c_szName;
			EXPECT_EQ(Bgfx::GetDrawCounters().auSkips[Bgfx::SKIP_BUFFER], 0u) << c.c_szName;
			TearDown();
		}
	}

	TEST_F(SkinRender, AMeshRewrittenAfterItsDrawGoesBoneByBoneThroughTheInstanceTexture)
	{
		Start();
		MakeMesh();
		BeginFrame(0xFF101010);
		std::vector<uint8_t> vecMesh(m_pkVB->GetMirror(), m_pkVB->GetMirror() + m_pkVB->GetSize());
		for (uint32_t i = 0; i < 24; ++i)
		{
			DrawMember(i, (i % 7) == 3 ? m_pkBlue : m_pkRed);
			if (i == 0)
				Fill(m_pkVB, vecMesh.data(), uint32_t(vecMesh.size()));	// the same vertices, written again
		}
		const SRGBImage kImage = EndFrameAndCapture();
		EXPECT_TRUE(MatchesGolden(kImage, "skin_crowd"));
		const Bgfx::SInstancingCounters& k = Bgfx::GetInstancingCounters();
		EXPECT_EQ(k.uSkinViaTexture, 23u);
		EXPECT_EQ(k.uTexelsUsed, 12u + 3 * 4 + 23u * 3 * 4);	// one batch instance, then bones alone
	}

	TEST_F(SkinRender, WithoutTheInstanceTextureMoreThan128BonesAreABufferSkip)
	{
		Start("K4_BGFX_NOINSTANCING=1\n");
		MakeMesh();
		EXPECT_FALSE(Bgfx::IsSkinInstancingAvailable());
		BeginFrame();
		DrawMember(0, m_pkRed, 129);
		DrawMember(1, m_pkRed, 128);
		EndFrameAndCapture();
		EXPECT_EQ(Bgfx::GetDrawCounters().auSkips[Bgfx::SKIP_BUFFER], 1u);
		EXPECT_EQ(Bgfx::GetInstancingCounters().uSkinPalette, 1u);
		EXPECT_EQ(Bgfx::GetInstancingCounters().uTexelOverflows, 1u);
	}

	// A plain draw over a character in the same view lands after it, whichever way the character
	// was skinned: the open batch is drawn before the first draw that does not join it.
	TEST_F(SkinRender, APlainDrawAfterABatchedCharacterIsDrawnOverIt)
	{
		for (const char* c_szIni : {"", "K4_XLAT_THREAD=0\n", "K4_BGFX_NOINSTANCING=1\n"})
		{
			SCOPED_TRACE(c_szIni);
			Start(c_szIni);
			MakeMesh();
			BeginFrame(0xFF101010);
			DrawMember(0, m_pkRed);	// at about (6, 57) of the picture
			DrawMember(1, m_pkRed);	// at about (16, 57)
			// A green quad over the first member: it joins no batch.
			const SPDVertex akQuad[6] = {{-1, -1, 0.5f, 0xFF20FF20}, {-0.6f, -1, 0.5f, 0xFF20FF20}, {-1, -0.6f, 0.5f, 0xFF20FF20},
			                             {-1, -0.6f, 0.5f, 0xFF20FF20}, {-0.6f, -1, 0.5f, 0xFF20FF20}, {-0.6f, -0.6f, 0.5f, 0xFF20FF20}};
			STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
			STATEMANAGER.SetTransform(D3DTS_WORLD, &CGraphicBase::ms_kIdentity);
			STATEMANAGER.SetFVF(PD_FVF);
			STATEMANAGER.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, akQuad, sizeof(SPDVertex));
			const SRGBImage kImage = EndFrameAndCapture();
			EXPECT_EQ(kImage.At(6, 57)[0], 0x20);
			EXPECT_EQ(kImage.At(6, 57)[1], 0xFF);
			EXPECT_EQ(kImage.At(16, 57)[0], 0xFF) << "the second member is drawn";
			TearDown();
		}
	}

	// The texture and the mesh of a batched draw released before the batch is drawn: the batch
	// draws what it was drawn with, and the layer reports nothing.
	TEST_F(SkinRender, ATextureAndAMeshReleasedWhileTheirBatchIsOpenAreStillDrawn)
	{
		for (const char* c_szIni : {"", "K4_XLAT_THREAD=0\n"})
		{
			SCOPED_TRACE(c_szIni);
			Start(c_szIni);
			MakeMesh();
			SBgfxTexture* pkGreen = SolidTexture(0xFF20FF20);
			SBgfxBuffer* pkVB = SBgfxBuffer::CreateDynamic(m_pkVB->GetSize(), 0);
			ASSERT_TRUE(pkGreen && pkVB);
			Fill(pkVB, m_pkVB->GetMirror(), m_pkVB->GetSize());
			BeginFrame();
			EndFrameAndCapture();	// the textures' pixels reach the layer at a frame end
			testing::internal::CaptureStderr();
			BeginFrame(0xFF101010);
			STATEMANAGER.SetStreamSource(0, pkVB, sizeof(SSkinVertex));
			DrawMember(0, pkGreen);
			DrawMember(1, pkGreen);
			STATEMANAGER.SetStreamSource(0, m_pkVB, sizeof(SSkinVertex));
			STATEMANAGER.SetTexture(0, m_pkRed);
			EXPECT_EQ(pkGreen->Release(), 0u);
			EXPECT_EQ(pkVB->Release(), 0u);
			const SRGBImage kImage = EndFrameAndCapture();
			const std::string c_strErr = testing::internal::GetCapturedStderr();
			EXPECT_FALSE(Bgfx::HasFailed());
			EXPECT_EQ(c_strErr.find("invalid or stale"), std::string::npos) << c_strErr;
			for (uint32_t x : {6u, 16u})
			{
				EXPECT_EQ(kImage.At(x, 57)[0], 0x20) << x;
				EXPECT_EQ(kImage.At(x, 57)[1], 0xFF) << x;
			}
			EXPECT_EQ(Bgfx::GetInstancingCounters().uSkinBatches, 1u);
			// The next frame draws with the objects made in their places.
			BeginFrame(0xFF101010);
			DrawMember(0, m_pkRed);
			EXPECT_EQ(EndFrameAndCapture().At(6, 57)[0], 0xFF);
			TearDown();
		}
	}

	// A texture made, drawn with and released within one frame, before any frame end has sent
	// its pixels: the draw shows its pixels all the same.
	TEST_F(SkinRender, ATextureMadeAndReleasedWithinAFrameIsDrawnWithItsPixels)
	{
		for (const char* c_szIni : {"", "K4_XLAT_THREAD=0\n"})
		{
			SCOPED_TRACE(c_szIni);
			Start(c_szIni);
			MakeMesh();
			BeginFrame(0xFF101010);
			SBgfxTexture* pkGreen = SolidTexture(0xFF20FF20);
			ASSERT_NE(pkGreen, nullptr);
			DrawMember(0, pkGreen);
			DrawMember(1, pkGreen);
			STATEMANAGER.SetTexture(0, m_pkRed);
			EXPECT_EQ(pkGreen->Release(), 0u);
			const SRGBImage kImage = EndFrameAndCapture();
			EXPECT_FALSE(Bgfx::HasFailed());
			for (uint32_t x : {6u, 16u})
			{
				EXPECT_EQ(kImage.At(x, 57)[0], 0x20) << x;
				EXPECT_EQ(kImage.At(x, 57)[1], 0xFF) << x;
			}
			TearDown();
		}
	}

	// Ctrl+Shift+6 counts every blended draw, those a batch takes by its fast path too.
	bool g_abSkinKeys[256] = {};
	bool SkinKeyDown(uint8_t by) { return g_abSkinKeys[by]; }

	TEST_F(SkinRender, TheBlendDumpCountsEveryBatchedBlendedDraw)
	{
		Start("K4_DIAG_KEYS=1\nK4_XLAT_THREAD=0\n");
		MakeMesh();
		Bgfx::SetDiagnosticKeyReader(SkinKeyDown, nullptr);
		g_abSkinKeys[29] = g_abSkinKeys[42] = g_abSkinKeys[7] = true;	// Ctrl, Shift, 6
		STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
		STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
		STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
		BeginFrame();
		for (uint32_t i = 0; i < 3; ++i)
			DrawMember(i, m_pkRed);
		uint32_t uDraws = 0;
		for (const auto& c_rkGroup : Bgfx::Translator().m_kBlend.mapGroups)
			uDraws += c_rkGroup.second.uDraws;
		EndFrameAndCapture();
		Bgfx::SetDiagnosticKeyReader(nullptr, nullptr);
		std::memset(g_abSkinKeys, 0, sizeof(g_abSkinKeys));
		STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
		EXPECT_EQ(uDraws, 3u);
		EXPECT_EQ(Bgfx::GetInstancingCounters().uSkinBatches, 1u);
		EXPECT_EQ(Bgfx::GetInstancingCounters().uSkinInstances, 3u);
	}

	TEST_F(SkinRender, GpuSkinningIsAnsweredByTheInstanceTexture)
	{
		Start();
		EXPECT_TRUE(Bgfx::IsSkinInstancingAvailable());
		EXPECT_EQ(Bgfx::GetGpuSkinBoneLimit(), 256u);
	}

	// ---- effect mesh instancing ----

	struct SPTVertex { float x, y, z, u, v; };
	struct SInstance { float afRows[12]; };

	class EffectRender : public InstancingRender
	{
	protected:
		// 300 copies of a small quad on a 20 x 15 grid, in one merged draw.
		void DrawMerged(uint32_t uCount, uint32_t dwFVF = D3DFVF_XYZ | D3DFVF_TEX1)
		{
			const float s = 0.03f;
			m_akMesh[0] = {-s, -s, 0.5f, 0, 1};
			m_akMesh[1] = {s, -s, 0.5f, 1, 1};
			m_akMesh[2] = {-s, s, 0.5f, 0, 0};
			m_akMesh[3] = {s, s, 0.5f, 1, 0};
			m_vecInstances.resize(300);
			for (uint32_t i = 0; i < 300; ++i)
			{
				const float x = -0.9f + 0.09f * float(i % 20), y = -0.9f + 0.12f * float(i / 20);
				m_vecInstances[i] = SInstance{{1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, 0}};
			}
			STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
			STATEMANAGER.SetFVF(dwFVF);
			Bgfx::SetEffectInstanceData(m_vecInstances.data(), uCount, m_akMesh);
			Bgfx::SetEffectInstancingDraw(m_akMesh);
			STATEMANAGER.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, m_awIndices, D3DFMT_INDEX16, m_akMesh, sizeof(SPTVertex));
		}
		// Degenerate triangles that fill the layer's transient memory up to the byte the merged
		// draw needs for 200 instances: its vertices end at 1038960, a multiple of 48, with
		// 9616 bytes (200 records) left of the 1 MiB.
		void FillTransientMemory()
		{
			m_vecFiller.assign(21643 * 3, SPDVertex{0, 0, 0.5f, 0});
			STATEMANAGER.SetFVF(PD_FVF);
			STATEMANAGER.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 21643, m_vecFiller.data(), sizeof(SPDVertex));
		}
		SPTVertex m_akMesh[4];
		const uint16_t m_awIndices[6] = {0, 1, 2, 2, 1, 3};
		std::vector<SInstance> m_vecInstances;
		std::vector<SPDVertex> m_vecFiller;
	};

	TEST_F(EffectRender, ThreeHundredInstancesWithRoomForTwoHundredDrawTwoHundred)
	{
		for (const char* c_szIni : {"K4_BGFX_TRANSIENT_MB=1\n", "K4_BGFX_TRANSIENT_MB=1\nK4_XLAT_THREAD=0\n"})
		{
			Start(c_szIni);
			ASSERT_TRUE(Bgfx::IsEffectInstancingEnabled());
			BeginFrame(0xFF101010);
			FillTransientMemory();
			DrawMerged(300);
			const SRGBImage kImage = EndFrameAndCapture();
			EXPECT_TRUE(MatchesGolden(kImage, "effect_instances_200")) << c_szIni;
			const Bgfx::SInstancingCounters& k = Bgfx::GetInstancingCounters();
			EXPECT_EQ(k.uEffectSubmits, 1u);
			EXPECT_EQ(k.uEffectInstances, 200u);
			EXPECT_EQ(k.uEffectDropped, 100u);
			TearDown();
		}
	}

	TEST_F(EffectRender, WithRoomEveryInstanceIsDrawnInOneSubmit)
	{
		Start();
		BeginFrame(0xFF101010);
		DrawMerged(300);
		EndFrameAndCapture();
		EXPECT_EQ(Bgfx::GetInstancingCounters().uEffectSubmits, 1u);
		EXPECT_EQ(Bgfx::GetInstancingCounters().uEffectInstances, 300u);
		EXPECT_EQ(Bgfx::GetInstancingCounters().uEffectDropped, 0u);
	}

	TEST_F(EffectRender, InstancesThatCannotBeDrawnAreSkippedByReason)
	{
		Start();
		BeginFrame();
		DrawMerged(300, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);	// a colour: not the instanced program's format
		DrawMerged(0x7FFFFFFF);	// a corrupt count: records past the cap
		EndFrameAndCapture();
		EXPECT_EQ(Bgfx::GetDrawCounters().auSkips[Bgfx::SKIP_FVF], 1u);
		EXPECT_EQ(Bgfx::GetDrawCounters().auSkips[Bgfx::SKIP_BUFFER], 1u);
		EXPECT_EQ(Bgfx::GetInstancingCounters().uEffectInstances, 0u);
	}

	// A typed instanced draw carries its records: no other draw takes them, and no pending mark
	// of the bridge's own requests reaches it. Each case draws its sequence of 300-record mesh
	// draws, plain draws of the same vertices and pending marks, with the worker and inline.
	TEST_F(EffectRender, AnInstancedDrawCarriesItsOwnRecords)
	{
		enum EStep { INSTANCED, PLAIN_SAME_VERTICES, PLAIN_OTHER_VERTICES, PENDING_MARKS, FRAME_LIVED_SAME_VERTICES };
		struct SCase
		{
			const char*        c_szName;
			std::vector<EStep> vecSteps;
			uint32_t           uSubmits;	// instanced submits of the frame
		};
		const SCase c_akCases[] = {
			{"OneInstancedDraw", {INSTANCED}, 1},
			{"APlainDrawOfTheSameVerticesAfterItIsPlain", {INSTANCED, PLAIN_SAME_VERTICES}, 1},
			{"APlainDrawBetweenTwoInstancedDrawsTakesNothing", {INSTANCED, PLAIN_OTHER_VERTICES, INSTANCED}, 2},
			{"PendingMarksAreNotTakenByATypedDraw", {PENDING_MARKS, FRAME_LIVED_SAME_VERTICES, PLAIN_SAME_VERTICES}, 0},
		};
		for (const char* c_szIni : {"", "K4_XLAT_THREAD=0\n"})
			for (const SCase& c_rk : c_akCases)
			{
				SCOPED_TRACE(std::string(c_rk.c_szName) + (*c_szIni ? " inline" : " worker"));
				Start(c_szIni);
				BeginFrame(0xFF101010);
				DrawMerged(300);	// through the pending marks: one instanced submit, not counted below
				EndFrameAndCapture();
				ASSERT_EQ(Bgfx::GetInstancingCounters().uEffectSubmits, 1u);
				SPTVertex akOther[4];
				std::memcpy(akOther, m_akMesh, sizeof(akOther));
				const SEffectInstanceRecord* c_pkRecords = reinterpret_cast<const SEffectInstanceRecord*>(m_vecInstances.data());
				BeginFrame(0xFF101010);
				for (EStep e : c_rk.vecSteps)
					switch (e)
					{
					case INSTANCED:
						STATEMANAGER.DrawEffectMeshInstances(D3DPT_TRIANGLELIST, 4, 2, m_awIndices, D3DFMT_INDEX16, m_akMesh, sizeof(SPTVertex), c_pkRecords, 300);
						break;
					case PLAIN_SAME_VERTICES:
						STATEMANAGER.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, m_awIndices, D3DFMT_INDEX16, m_akMesh, sizeof(SPTVertex));
						break;
					case PLAIN_OTHER_VERTICES:
						STATEMANAGER.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, m_awIndices, D3DFMT_INDEX16, akOther, sizeof(SPTVertex));
						break;
					case PENDING_MARKS:
						Bgfx::SetEffectInstanceData(m_vecInstances.data(), 300, m_akMesh);
						Bgfx::SetEffectInstancingDraw(m_akMesh);
						break;
					case FRAME_LIVED_SAME_VERTICES:
						STATEMANAGER.DrawIndexedPrimitiveUPFrameLived(D3DPT_TRIANGLELIST, 0, 4, 2, m_awIndices, D3DFMT_INDEX16, m_akMesh, sizeof(SPTVertex));
						break;
					}
				EndFrameAndCapture();
				EXPECT_EQ(Bgfx::GetInstancingCounters().uEffectSubmits, c_rk.uSubmits);
				EXPECT_EQ(Bgfx::GetInstancingCounters().uEffectInstances, 300u * c_rk.uSubmits);
				TearDown();
			}
	}
}

namespace
{
	// ---- terrain batch ----

	struct SPNVertex { float x, y, z, nx, ny, nz; };

	// uv = (x / 2 + 1 / 2, 1 / 2 - y / 2) of the view-space position: the target's corners are
	// the texture's corners.
	void ScreenMatrix(float* m)
	{
		std::memset(m, 0, 64);
		m[0] = 0.5f;
		m[5] = -0.5f;
		m[10] = 1.0f;
		m[12] = 0.5f;
		m[13] = 0.5f;
		m[15] = 1.0f;
	}

	class TerrainRender : public InstancingRender
	{
	protected:
		void MakePatch()
		{
			const SPNVertex av[4] = {{-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}, {-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}};
			const uint16_t aw[6] = {0, 1, 2, 2, 1, 3};
			m_pkVB = SBgfxBuffer::CreateVertexBuffer(sizeof(av), D3DFVF_XYZ | D3DFVF_NORMAL);
			m_pkIB = SBgfxBuffer::CreateIndexBuffer(sizeof(aw), D3DFMT_INDEX16);
			ASSERT_TRUE(m_pkVB && m_pkIB);
			Fill(m_pkVB, av, sizeof(av));
			Fill(m_pkIB, aw, sizeof(aw));
			STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
			STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
			STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);
			STATEMANAGER.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
			STATEMANAGER.SetStreamSource(0, m_pkVB, sizeof(SPNVertex));
			STATEMANAGER.SetIndices(m_pkIB, 0);
			std::memset(&m_kRecord, 0, sizeof(m_kRecord));
			m_kRecord.byFirstGroup = 1;
			for (float* m : {m_kRecord.afBaseMatrix, m_kRecord.afShadowMatrix, m_kRecord.afCharacterShadowMatrix})
				ScreenMatrix(m);
			for (auto& m : m_kRecord.aafLayerMatrices)
				ScreenMatrix(m);
		}
		SBgfxTexture* Texture(const std::vector<uint32_t>& c_rvec)
		{
			m_vecTextures.push_back(SolidTexture(0, 2, 2, &c_rvec));
			return m_vecTextures.back();
		}
		void DrawPatch()
		{
			Bgfx::SetCurrentPass(&m_kRecord);
			STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
			Bgfx::SetCurrentPass(nullptr);
		}
		// The last upload of a terrain uniform (the translator is idle after the frame end).
		std::vector<float> LastUpload(bool bMatrices)
		{
			const Bgfx::STerrainBatch& b = Bgfx::Translator().m_kInstancing.kTerrain;
			const std::vector<uint8_t>& vec = Bgfx::Translator().m_vecUniforms.at((bMatrices ? b.hMatrices : b.hParams).idx).vecLast;
			std::vector<float> vecOut(vec.size() / 4);
			std::memcpy(vecOut.data(), vec.data(), vec.size());
			return vecOut;
		}
		void TearDown() override
		{
			if (m_bStarted)
			{
				STATEMANAGER.SetStreamSource(0, nullptr, 0);
				STATEMANAGER.SetIndices(nullptr, 0);
				for (SBgfxTexture* t : m_vecTextures)
					if (t)
						t->Release();
				for (SBgfxBuffer* b : {m_pkVB, m_pkIB})
					if (b)
						b->Release();
			}
			m_vecTextures.clear();
			m_pkVB = m_pkIB = nullptr;
			InstancingRender::TearDown();
		}
		SBgfxBuffer* m_pkVB = nullptr;
		SBgfxBuffer* m_pkIB = nullptr;
		std::vector<SBgfxTexture*> m_vecTextures;
		STerrainPassRecord m_kRecord;
	};

	// Red under everything, green on the left half, blue on the top half; the terrain shadow
	// halves the bottom, the character shadow darkens the top-left quarter.
	TEST_F(TerrainRender, ThreeLayersWithBothShadowsInOneDraw)
	{
		for (const char* c_szIni : {"", "K4_XLAT_THREAD=0\n"})
		{
			Start(c_szIni);
			ASSERT_TRUE(Bgfx::IsTerrainBatchAvailable());
			EXPECT_EQ(Bgfx::GetTerrainLayersPerDraw(), 6);
			MakePatch();
			m_kRecord.uLayerCount = 3;
			m_kRecord.apTiles[0] = Texture({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
			m_kRecord.apTiles[1] = Texture({0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00});
			m_kRecord.apTiles[2] = Texture({0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF});
			m_kRecord.apAlphaMaps[0] = Texture({0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
			m_kRecord.apAlphaMaps[1] = Texture({0xFF000000, 0x00000000, 0xFF000000, 0x00000000});
			m_kRecord.apAlphaMaps[2] = Texture({0xFF000000, 0xFF000000, 0x00000000, 0x00000000});
			m_kRecord.byShadow = 1;
			m_kRecord.pShadow = Texture({0xFFFFFFFF, 0xFFFFFFFF, 0xFF808080, 0xFF808080});
			m_kRecord.byCharacterShadow = 1;
			m_kRecord.pCharacterShadow = Texture({0xFF404040, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
			BeginFrame(0xFF101010);
			DrawPatch();
			const SRGBImage k = EndFrameAndCapture();
			EXPECT_TRUE(MatchesGolden(k, "terrain_three_layers_shadows")) << c_szIni;
			EXPECT_EQ(Bgfx::GetInstancingCounters().uTerrainDraws, 1u);
			EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 1u);
			const uint8_t* c_pBR = k.At(48, 48);	// red, halved by the shadow
			EXPECT_NEAR(c_pBR[0], 128, 3);
			EXPECT_EQ(c_pBR[1], 0);
			EXPECT_EQ(LastUpload(false), (std::vector<float>{3, 1, 1, 1}));
			TearDown();
		}
	}

	// A terrain draw carries its own pass record (a temporary, copied with the draw): a draw of
	// the same patch after it is a plain draw, with the worker and inline.
	TEST_F(TerrainRender, ATerrainDrawCarriesItsOwnPassRecord)
	{
		for (const char* c_szIni : {"", "K4_XLAT_THREAD=0\n"})
		{
			SCOPED_TRACE(*c_szIni ? "inline" : "worker");
			Start(c_szIni);
			MakePatch();
			m_kRecord.uLayerCount = 1;
			m_kRecord.apTiles[0] = Texture({0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00});
			m_kRecord.apAlphaMaps[0] = Texture({0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
			BeginFrame(0xFF101010);
			{
				STerrainPassRecord kTemporary = m_kRecord;
				STATEMANAGER.DrawTerrainPatch(D3DPT_TRIANGLELIST, 0, 4, 0, 2, kTemporary);
				std::memset(&kTemporary, 0, sizeof(kTemporary));
			}
			EXPECT_EQ(Bgfx::GetCurrentPass(), nullptr);
			STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
			EndFrameAndCapture();
			EXPECT_EQ(Bgfx::GetInstancingCounters().uTerrainDraws, 1u);
			EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 2u);
			TearDown();
		}
	}

	TEST_F(TerrainRender, BindingCases)
	{
		Start();
		MakePatch();
		// Three layers of a first group without shadow: units 0 to 5, the other layers' vectors 0.
		m_kRecord.uLayerCount = 3;
		for (int i = 0; i < 3; ++i)
		{
			m_kRecord.apTiles[i] = Texture({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
			m_kRecord.apAlphaMaps[i] = Texture({0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
		}
		BeginFrame();
		DrawPatch();
		EndFrameAndCapture();
		EXPECT_EQ(LastUpload(false), (std::vector<float>{3, 0, 0, 1}));
		const std::vector<float> vecMtx = LastUpload(true);
		ASSERT_EQ(vecMtx.size(), 18u * 4);
		EXPECT_EQ(vecMtx[0], 0.5f);		// layer 0, column 1: (0.5, 0, 0, 0.5)
		EXPECT_EQ(vecMtx[3], 0.5f);
		for (size_t i = 6 * 4; i < 12 * 4; ++i)
			EXPECT_EQ(vecMtx[i], 0.0f) << i;
		EXPECT_EQ(vecMtx[12 * 4], 0.5f);	// the base matrix

		// A layer without alpha map samples opaque black: alpha 1, its tile covers the patch.
		m_kRecord.uLayerCount = 1;
		m_kRecord.apTiles[0] = Texture({0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00});
		m_kRecord.apAlphaMaps[0] = nullptr;
		BeginFrame(0xFF808080);
		DrawPatch();
		const SRGBImage k = EndFrameAndCapture();
		EXPECT_EQ(k.At(32, 32)[0], 0);
		EXPECT_EQ(k.At(32, 32)[1], 255);

		// The character shadow without the terrain shadow stays unused.
		m_kRecord.byCharacterShadow = 1;
		m_kRecord.pCharacterShadow = Texture({0xFF404040, 0xFF404040, 0xFF404040, 0xFF404040});
		BeginFrame();
		DrawPatch();
		EndFrameAndCapture();
		EXPECT_EQ(LastUpload(false), (std::vector<float>{1, 0, 0, 1}));

		// Texture coordinates in the format: the ordinary programs draw it.
		const uint32_t uBefore = Bgfx::GetDrawCounters().uSubmitted;
		STATEMANAGER.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
		SBgfxBuffer* pkTextured = SBgfxBuffer::CreateVertexBuffer(4 * 32, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
		STATEMANAGER.SetStreamSource(0, pkTextured, 32);
		BeginFrame();
		DrawPatch();
		EndFrameAndCapture();
		EXPECT_EQ(Bgfx::GetInstancingCounters().uTerrainDraws, 0u);
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, uBefore + 1);
		STATEMANAGER.SetStreamSource(0, nullptr, 0);
		pkTextured->Release();
	}

	TEST_F(TerrainRender, ALayerOfEightSamplersOrTheSwitchTurnsTheBatchOff)
	{
		// Diagnostic lines on, into the error output this test reads.
		std::fclose(std::fopen("k4diag.flag", "wb"));
		OpenLogFiles(false);
		struct SCase { const char* c_szEnv; const char* c_szIni; const char* c_szLine; };
		const SCase akCases[] = {
			{"8", "", "[BGFX] arazi batch'i kapali (sampler siniri 8)"},
			{nullptr, "K4_BGFX_NOTERRAINBATCH=1\n", "[BGFX] arazi batch'i kapali (K4_BGFX_NOTERRAINBATCH=1)"},
			{nullptr, "", "[BGFX] arazi batch'i: acik (draw basina en cok 6 katman + golge)"},
		};
		for (const SCase& c : akCases)
		{
			if (c.c_szEnv)
				setenv("K4_GFX_MAX_SAMPLERS", c.c_szEnv, 1);
			testing::internal::CaptureStderr();
			Start(c.c_szIni);
			const std::string strErr = testing::internal::GetCapturedStderr();
			unsetenv("K4_GFX_MAX_SAMPLERS");
			EXPECT_NE(strErr.find(c.c_szLine), std::string::npos) << c.c_szLine;
			EXPECT_EQ(Bgfx::GetTerrainLayersPerDraw(), c.c_szEnv || c.c_szIni[0] ? 0 : 6) << c.c_szLine;
			TearDown();
		}
		std::remove("k4diag.flag");
	}
}
