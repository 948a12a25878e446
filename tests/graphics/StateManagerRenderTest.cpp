// Direct3D 9-style state scripts driven through the state cache and the bridge onto llvmpipe,
// compared with golden images; draws the bridge cannot translate are counted by reason.
#include "tests/graphics/RenderFixture.h"

#include "graphics/GraphicMath.h"
#include "graphics/GraphicVertexBuffer.h"
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxTexture.h"

#include <cmath>
#include <cstring>
#include <functional>

using namespace rendertest;

namespace
{
	uint32_t FloatBits(float f)
	{
		uint32_t dw;
		std::memcpy(&dw, &f, 4);
		return dw;
	}

	// A lockable A8R8G8B8 texture filled from ARGB values, top row first.
	SBgfxTexture* MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& c_rvecARGB)
	{
		SBgfxTexture* t = Bgfx::CreateLockableTexture(w, h, 1, 21);
		if (!t)
			return nullptr;
		int32_t iPitch = 0;
		void* pv = nullptr;
		if (t->LockRect(0, &iPitch, &pv, nullptr) != 0)
			return t;
		for (uint32_t y = 0; y < h; ++y)
			std::memcpy(static_cast<uint8_t*>(pv) + size_t(y) * iPitch, &c_rvecARGB[size_t(y) * w], w * 4);
		t->UnlockRect(0);
		return t;
	}

	void PointSampling(uint32_t dwStage)
	{
		STATEMANAGER.SetSamplerState(dwStage, D3DSAMP_MINFILTER, 1);
		STATEMANAGER.SetSamplerState(dwStage, D3DSAMP_MAGFILTER, 1);
		STATEMANAGER.SetSamplerState(dwStage, D3DSAMP_MIPFILTER, 0);
	}

	void DrawQuad(float x0, float y0, float x1, float y1, float z, uint32_t c, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1)
	{
		const SPDTVertex av[4] = {V(x0, y1, z, c, u0, v0), V(x1, y1, z, c, u1, v0), V(x0, y0, z, c, u0, v1), V(x1, y0, z, c, u1, v1)};
		STATEMANAGER.SetFVF(PDT_FVF);
		STATEMANAGER.DrawPrimitiveUP(5, 2, av, sizeof(SPDTVertex));
	}

	class StateManagerRender : public CRenderTest
	{
	protected:
		void SetUp() override
		{
			CRenderTest::SetUp();
			STATEMANAGER.SetRenderState(D3DRS_CULLMODE, 1);
		}
	};

	TEST_F(StateManagerRender, TexturedQuadModulatesVertexColour)
	{
		SBgfxTexture* t = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
		ASSERT_NE(t, nullptr);
		BeginFrame();
		STATEMANAGER.SetTexture(0, t);
		PointSampling(0);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
		DrawQuad(-0.75f, -0.75f, 0.75f, 0.75f, 0.5f, 0xFF808080);
		STATEMANAGER.SetTexture(0, nullptr);
		SRGBImage k = EndFrameAndCapture();
		EXPECT_TRUE(MatchesGolden(k, "sm_textured_modulate"));
		const uint8_t* c_p = k.At(20, 20);	// top-left texel: red, halved
		EXPECT_NEAR(c_p[0], 128, 3);
		EXPECT_NEAR(c_p[1], 0, 3);
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 1u);
		t->Release();
	}

	// An X8R8G8B8 texture of which only the top row was written, blended by its alpha over white:
	// the written row and the rows never written both arrive opaque (the second black).
	TEST_F(StateManagerRender, UnwrittenRowsOfAnOpaqueFormatArriveOpaque)
	{
		SBgfxTexture* t = Bgfx::CreateLockableTexture(2, 2, 1, 22);
		ASSERT_NE(t, nullptr);
		int32_t iPitch = 0;
		void* pv = nullptr;
		const SBgfxRect c_kTopRow{0, 0, 2, 1};
		ASSERT_EQ(t->LockRect(0, &iPitch, &pv, &c_kTopRow), 0);
		const uint32_t c_adwRow[2] = {0x00FF0000, 0x00FF0000};	// the unused byte is 0, as the format allows
		std::memcpy(pv, c_adwRow, sizeof(c_adwRow));
		t->UnlockRect(0);
		BeginFrame(0xFFFFFFFF);
		STATEMANAGER.SetTexture(0, t);
		PointSampling(0);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
		STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
		STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
		STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
		DrawQuad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF);
		EndFrameAndCapture();	// the first frame draws before the pixels are uploaded at its end
		BeginFrame(0xFFFFFFFF);
		DrawQuad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF);
		STATEMANAGER.SetTexture(0, nullptr);
		STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
		const SRGBImage k = EndFrameAndCapture();
		EXPECT_EQ(k.At(32, 16)[0], 255);
		EXPECT_EQ(k.At(32, 16)[1], 0);
		for (int c = 0; c < 3; ++c)
			EXPECT_EQ(k.At(32, 48)[c], 0) << c;
		t->Release();
	}

	TEST_F(StateManagerRender, AlphaTestAtReference128)
	{
		SBgfxTexture* t = MakeTexture(4, 1, {0x00FFFFFF, 0x7FFFFFFF, 0x80FFFFFF, 0xFFFFFFFF});
		ASSERT_NE(t, nullptr);
		BeginFrame(0xFF000000);
		STATEMANAGER.SetTexture(0, t);
		PointSampling(0);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
		STATEMANAGER.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
		STATEMANAGER.SetRenderState(D3DRS_ALPHAREF, 128);
		STATEMANAGER.SetRenderState(D3DRS_ALPHAFUNC, 7);	// greater or equal
		DrawQuad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF);
		STATEMANAGER.SetTexture(0, nullptr);
		SRGBImage k = EndFrameAndCapture();
		EXPECT_TRUE(MatchesGolden(k, "sm_alpha_test_128"));
		EXPECT_EQ(k.At(8, 32)[0], 0);	// alpha 0: discarded
		EXPECT_EQ(k.At(24, 32)[0], 0);	// alpha 127: discarded
		EXPECT_EQ(k.At(40, 32)[0], 255);	// alpha 128 passes
		EXPECT_EQ(k.At(56, 32)[0], 255);
		t->Release();
	}

	TEST_F(StateManagerRender, LinearAndExponentialFog)
	{
		SMatrix kProj;
		MatrixPerspectiveFov(&kProj, 1.0f, 1.0f, 1.0f, 100.0f);
		BeginFrame(0xFF000000);
		STATEMANAGER.SetTransform(D3DTS_PROJECTION, &kProj);
		STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, 1);
		STATEMANAGER.SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
		STATEMANAGER.SetFVF(PD_FVF);
		// Two floors receding from z = -2 to z = -40 (right-handed view looks down -z).
		const SPDVertex avLeft[4] = {{-3, -1, -2, 0xFF00FF00}, {-0.2f, -1, -2, 0xFF00FF00}, {-3, -1, -40, 0xFF00FF00}, {-0.2f, -1, -40, 0xFF00FF00}};
		const SPDVertex avRight[4] = {{0.2f, -1, -2, 0xFF00FF00}, {3, -1, -2, 0xFF00FF00}, {0.2f, -1, -40, 0xFF00FF00}, {3, -1, -40, 0xFF00FF00}};
		STATEMANAGER.SetRenderState(D3DRS_FOGVERTEXMODE, 3);	// linear
		STATEMANAGER.SetRenderState(D3DRS_FOGSTART, FloatBits(2.0f));
		STATEMANAGER.SetRenderState(D3DRS_FOGEND, FloatBits(20.0f));
		STATEMANAGER.DrawPrimitiveUP(5, 2, avLeft, sizeof(SPDVertex));
		STATEMANAGER.SetRenderState(D3DRS_FOGVERTEXMODE, 1);	// exponential
		STATEMANAGER.SetRenderState(D3DRS_FOGDENSITY, FloatBits(0.15f));
		STATEMANAGER.DrawPrimitiveUP(5, 2, avRight, sizeof(SPDVertex));
		SRGBImage k = EndFrameAndCapture();
		EXPECT_TRUE(MatchesGolden(k, "sm_fog_linear_exp"));
		// Near rows keep more green than the rows toward the horizon.
		EXPECT_GT(k.At(12, 58)[1], k.At(12, 40)[1]);
		EXPECT_LT(k.At(12, 58)[0], k.At(12, 40)[0]);
		EXPECT_GT(k.At(52, 58)[1], k.At(52, 40)[1]);
		EXPECT_GT(k.At(52, 50)[0], k.At(12, 50)[0]);	// the exponential side is foggier up close
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 2u);
	}

	TEST_F(StateManagerRender, SphereLitByTwoLightsAndVertexColourAmbient)
	{
		ASSERT_NE(CGraphicBase::ms_pkSphereMesh, nullptr);
		SMatrix kProj, kView, kWorld;
		MatrixPerspectiveFov(&kProj, 1.0f, 1.0f, 1.0f, 100.0f);
		MatrixLookAt(&kView, SVector3{0, 0, 4}, SVector3{0, 0, 0}, SVector3{0, 1, 0});
		MatrixTranslation(&kWorld, 0.0f, 0.3f, 0.0f);
		BeginFrame(0xFF000000);
		STATEMANAGER.SetTransform(D3DTS_PROJECTION, &kProj);
		STATEMANAGER.SetTransform(D3DTS_VIEW, &kView);
		STATEMANAGER.SetTransform(D3DTS_WORLD, &kWorld);
		STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 1);
		STATEMANAGER.SetRenderState(D3DRS_AMBIENT, 0xFF202020);
		const SD3DMaterial kMat = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
		STATEMANAGER.SetMaterial(&kMat);
		SD3DLight kRed{};
		kRed.Type = 3;
		kRed.Diffuse = {1, 0, 0, 1};
		kRed.Direction = {1, 0, -0.3f};	// from the left
		SD3DLight kBlue{};
		kBlue.Type = 1;
		kBlue.Diffuse = {0, 0.4f, 1, 1};
		kBlue.Position = {3, 1, 2};
		kBlue.Range = 100;
		kBlue.Attenuation0 = 1;
		STATEMANAGER.SetLight(0, &kRed);
		STATEMANAGER.LightEnable(0, true);
		STATEMANAGER.SetLight(1, &kBlue);
		STATEMANAGER.LightEnable(1, true);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
		const SVertexIndexBufferPair& m = *CGraphicBase::ms_pkSphereMesh;
		STATEMANAGER.SetStreamSource(0, m.pkVertexBuffer, 24);
		STATEMANAGER.SetIndices(m.pkIndexBuffer, 0);
		STATEMANAGER.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
		STATEMANAGER.DrawIndexedPrimitive(4, 0, m.uVertexCount, 0, m.uTriangleCount);

		// A lit quad without normals: only ambient terms, its ambient colour from the vertex colour.
		STATEMANAGER.SetTransform(D3DTS_WORLD, &CGraphicBase::ms_kIdentity);
		STATEMANAGER.SetTransform(D3DTS_VIEW, &CGraphicBase::ms_kIdentity);
		STATEMANAGER.SetTransform(D3DTS_PROJECTION, &CGraphicBase::ms_kIdentity);
		STATEMANAGER.SetRenderState(D3DRS_COLORVERTEX, 1);
		STATEMANAGER.SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, 1);
		STATEMANAGER.SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
		STATEMANAGER.SetStreamSource(0, nullptr, 0);
		STATEMANAGER.SetFVF(PD_FVF);
		const SPDVertex av[4] = {{-1, -0.6f, 0.1f, 0xFFFFFF00}, {-0.6f, -0.6f, 0.1f, 0xFFFFFF00}, {-1, -1, 0.1f, 0xFFFFFF00}, {-0.6f, -1, 0.1f, 0xFFFFFF00}};
		STATEMANAGER.DrawPrimitiveUP(5, 2, av, sizeof(SPDVertex));
		SRGBImage k = EndFrameAndCapture();
		EXPECT_TRUE(MatchesGolden(k, "sm_sphere_two_lights"));
		EXPECT_GT(k.At(22, 26)[0], k.At(22, 26)[2]);	// left side: red light
		EXPECT_GT(k.At(44, 22)[2], k.At(44, 22)[0]);	// right side: blue light
		EXPECT_EQ(k.At(3, 61)[0], 255);					// the quad's ambient from its yellow vertices
		EXPECT_EQ(k.At(3, 61)[2], 0);
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 2u);
	}

	// A lit draw without lights takes its colour from the ambient state, the material and its sources:
	// each draw shows the states it was given, and a state that lighting does not read uploads nothing.
	TEST_F(StateManagerRender, LitDrawsWithoutLightsFollowTheStatesTheyRead)
	{
		BeginFrame(0xFF000000);
		STATEMANAGER.SetTransform(D3DTS_WORLD, &CGraphicBase::ms_kIdentity);
		STATEMANAGER.SetTransform(D3DTS_VIEW, &CGraphicBase::ms_kIdentity);
		STATEMANAGER.SetTransform(D3DTS_PROJECTION, &CGraphicBase::ms_kIdentity);
		STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 1);
		STATEMANAGER.SetRenderState(D3DRS_COLORVERTEX, 0);
		const SD3DMaterial kMat = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
		STATEMANAGER.SetMaterial(&kMat);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
		STATEMANAGER.SetFVF(PD_FVF);
		auto Column = [](int i)
		{
			const float x0 = -1.0f + 0.5f * float(i), x1 = x0 + 0.5f;
			const SPDVertex av[4] = {{x0, 1, 0.5f, 0xFF0000FF}, {x1, 1, 0.5f, 0xFF0000FF}, {x0, -1, 0.5f, 0xFF0000FF}, {x1, -1, 0.5f, 0xFF0000FF}};
			STATEMANAGER.DrawPrimitiveUP(5, 2, av, sizeof(SPDVertex));
		};
		STATEMANAGER.SetRenderState(D3DRS_AMBIENT, 0xFFFF0000);
		Column(0);
		const uint32_t uUploads = Bgfx::GetDrawCounters().uUniformUploads;
		STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);	// the block changes, nothing lighting reads does
		STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
		STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
		Column(1);
		EXPECT_EQ(Bgfx::GetDrawCounters().uUniformUploads, uUploads);
		STATEMANAGER.SetRenderState(D3DRS_AMBIENT, 0xFF00FF00);
		Column(2);
		STATEMANAGER.SetRenderState(D3DRS_COLORVERTEX, 1);	// ambient from the blue vertices
		STATEMANAGER.SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, 1);
		STATEMANAGER.SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
		Column(3);
		SRGBImage k = EndFrameAndCapture();
		const struct { uint32_t x; uint8_t r, g, b; } c_akExpected[] = {{8, 255, 0, 0}, {24, 255, 0, 0}, {40, 0, 255, 0}, {56, 0, 0, 255}};
		for (const auto& e : c_akExpected)
		{
			SCOPED_TRACE(e.x);
			EXPECT_EQ(k.At(e.x, 32)[0], e.r);
			EXPECT_EQ(k.At(e.x, 32)[1], e.g);
			EXPECT_EQ(k.At(e.x, 32)[2], e.b);
		}
	}

	TEST_F(StateManagerRender, CameraSpacePositionTexGen)
	{
		SBgfxTexture* t = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00});
		ASSERT_NE(t, nullptr);
		BeginFrame();
		STATEMANAGER.SetTexture(0, t);
		PointSampling(0);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0x20000);	// camera-space position
		STATEMANAGER.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 2);
		SMatrix kTex;	// u = x / 2 + 0.5, v = -y / 2 + 0.5
		kTex.m[0][0] = 0.5f;
		kTex.m[1][1] = -0.5f;
		kTex.m[3][0] = 0.5f;
		kTex.m[3][1] = 0.5f;
		STATEMANAGER.SetTransform(D3DTS_TEXTURE0, &kTex);
		STATEMANAGER.SetFVF(PD_FVF);
		const SPDVertex av[4] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}, {1, -1, 0.5f, 0xFFFFFFFF}};
		STATEMANAGER.DrawPrimitiveUP(5, 2, av, sizeof(SPDVertex));
		STATEMANAGER.SetTexture(0, nullptr);
		SRGBImage k = EndFrameAndCapture();
		EXPECT_TRUE(MatchesGolden(k, "sm_texgen_camera_position"));
		EXPECT_EQ(k.At(10, 10)[0], 255);	// top-left texel red
		EXPECT_EQ(k.At(54, 54)[1], 255);	// bottom-right texel yellow
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 1u);
		t->Release();
	}

	TEST_F(StateManagerRender, HundredTriangleFanFromUserMemoryAndFromABuffer)
	{
		std::vector<SPDVertex> vec;
		vec.push_back({-0.45f, 0, 0.5f, 0xFFFFFFFF});
		for (int i = 0; i <= 100; ++i)
		{
			const float a = 2.0f * c_fPi * float(i) / 100.0f;
			const uint8_t r = uint8_t(255 * i / 100);
			vec.push_back({-0.45f + 0.5f * std::cos(a), 0.5f * std::sin(a), 0.5f, 0xFF000000u | uint32_t(r) << 16 | uint32_t(255 - r)});
		}
		CGraphicVertexBuffer kBuffer;
		ASSERT_TRUE(kBuffer.Create(uint32_t(vec.size()), PD_FVF, D3DUSAGE_WRITEONLY, 1));
		std::vector<SPDVertex> vecRight = vec;
		for (SPDVertex& v : vecRight)
			v.x += 0.9f;
		ASSERT_TRUE(kBuffer.Copy(uint32_t(vecRight.size() * sizeof(SPDVertex)), vecRight.data()));
		BeginFrame();
		STATEMANAGER.SetFVF(PD_FVF);
		STATEMANAGER.DrawPrimitiveUP(6, 100, vec.data(), sizeof(SPDVertex));
		kBuffer.SetStream(sizeof(SPDVertex));
		STATEMANAGER.DrawPrimitive(6, 0, 100);
		STATEMANAGER.SetStreamSource(0, nullptr, 0);
		SRGBImage k = EndFrameAndCapture();
		EXPECT_TRUE(MatchesGolden(k, "sm_fan_100"));
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 2u);
	}

	TEST_F(StateManagerRender, RenderTargetPushClearPopSampledUpright)
	{
		SBgfxTexture* rt = Bgfx::CreateRenderTargetFrameBuffer(32, 32, 21);
		ASSERT_NE(rt, nullptr);
		BeginFrame(0xFF000000);
		Bgfx::PushRenderTarget(rt);
		Bgfx::Clear(3, 0xFF0000FF, 1.0f);
		// A green triangle in the target's top-left corner.
		STATEMANAGER.SetFVF(PD_FVF);
		const SPDVertex av[3] = {{-1, 1, 0.5f, 0xFF00FF00}, {0, 1, 0.5f, 0xFF00FF00}, {-1, 0, 0.5f, 0xFF00FF00}};
		STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));
		Bgfx::PopRenderTarget();
		STATEMANAGER.SetTexture(0, rt);
		PointSampling(0);
		DrawQuad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF);
		STATEMANAGER.SetTexture(0, nullptr);
		SRGBImage k = EndFrameAndCapture();
		EXPECT_TRUE(MatchesGolden(k, "sm_render_target_sampled"));
		EXPECT_EQ(k.At(4, 4)[1], 255);	// the triangle stays top-left
		EXPECT_EQ(k.At(4, 4)[2], 0);
		EXPECT_EQ(k.At(60, 60)[2], 255);	// the target's clear colour
		EXPECT_EQ(k.At(60, 4)[2], 255);
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 2u);
		rt->Release();
	}

	TEST_F(StateManagerRender, OpaqueTargetClearsOpaqueAndEqualUniformsUploadOnce)
	{
		EXPECT_TRUE(Bgfx::IsOriginBottomLeft());
		SBgfxTexture* rt = Bgfx::CreateRenderTargetFrameBuffer(16, 16, 22);	// X8R8G8B8: no alpha
		ASSERT_NE(rt, nullptr);
		BeginFrame(0xFF000000);
		Bgfx::PushRenderTarget(rt);
		Bgfx::Clear(1, 0x80FF0000, 1.0f);	// half-transparent red
		Bgfx::PopRenderTarget();
		// Sampled with source-alpha blending over black: an opaque clear shows full red.
		STATEMANAGER.SetTexture(0, rt);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
		STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
		DrawQuad(-1, -1, 0, 1, 0.5f, 0xFFFFFFFF);
		const uint32_t uUploads = Bgfx::GetDrawCounters().uUniformUploads;
		DrawQuad(-1, -1, 0, 1, 0.5f, 0xFFFFFFFF);	// the same draw again
		EXPECT_EQ(Bgfx::GetDrawCounters().uUniformUploads, uUploads);
		EXPECT_GT(Bgfx::GetDrawCounters().uUniformsDropped, 0u);
		STATEMANAGER.SetTexture(0, nullptr);
		SRGBImage k = EndFrameAndCapture();
		EXPECT_EQ(k.At(16, 32)[0], 255);
		EXPECT_EQ(k.At(48, 32)[0], 0);
		rt->Release();
	}

	TEST_F(StateManagerRender, ParticleQuadsUseTheSharedQuadList)
	{
		// 4096 quads, the most the list holds: a 64 x 64 grid of one-pixel quads.
		std::vector<SPDVertex> vec;
		for (int q = 0; q < 4096; ++q)
		{
			const float x = -1.0f + float(q % 64) / 32.0f, y = 1.0f - float(q / 64) / 32.0f, d = 1.0f / 32.0f;
			const uint32_t c = (q % 2) ? 0xFFFFFFFF : 0xFF00FF00;
			vec.push_back({x, y, 0.5f, c});
			vec.push_back({x + d, y, 0.5f, c});
			vec.push_back({x, y - d, 0.5f, c});
			vec.push_back({x + d, y - d, 0.5f, c});
		}
		BeginFrame(0xFF000000);
		STATEMANAGER.SetFVF(PD_FVF);
		STATEMANAGER.DrawIndexedPrimitiveUP(4, 0, 4096 * 4, 4096 * 2, Bgfx::GetQuadIndexData(), 101, vec.data(), sizeof(SPDVertex));
		// Fewer vertices than the quads need: refused rather than read past the caller's array.
		STATEMANAGER.DrawIndexedPrimitiveUP(4, 0, 8, 8, Bgfx::GetQuadIndexData(), 101, vec.data(), sizeof(SPDVertex));
		SRGBImage k = EndFrameAndCapture();
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 1u);
		EXPECT_EQ(Bgfx::GetDrawCounters().auSkips[Bgfx::SKIP_BUFFER], 1u);
		uint32_t uGreen = 0, uWhite = 0;
		for (uint32_t y = 0; y < k.uHeight; ++y)
			for (uint32_t x = 0; x < k.uWidth; ++x)
			{
				const uint8_t* p = k.At(x, y);
				uGreen += p[0] == 0 && p[1] == 255;
				uWhite += p[0] == 255 && p[1] == 255 && p[2] == 255;
			}
		EXPECT_GT(uGreen, 1900u);	// every pixel is one quad's: half green, half white
		EXPECT_GT(uWhite, 1900u);
	}

	TEST_F(StateManagerRender, TwoStagesModulateTwoTexturesOverTwoCoordinateSets)
	{
		SBgfxTexture* t0 = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
		SBgfxTexture* t1 = MakeTexture(1, 2, {0xFFFFFFFF, 0xFF808080});
		ASSERT_TRUE(t0 && t1);
		BeginFrame();
		STATEMANAGER.SetTexture(0, t0);
		STATEMANAGER.SetTexture(1, t1);
		PointSampling(0);
		PointSampling(1);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
		STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
		STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
		STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG2, 1);	// current
		struct SV { float x, y, z; uint32_t c; float u0, v0, u1, v1; };
		const SV av[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 1, 0, 1, 0},
		                  {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1, 0, 1}, {1, -1, 0.5f, 0xFFFFFFFF, 1, 1, 1, 1}};
		STATEMANAGER.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2);
		STATEMANAGER.DrawPrimitiveUP(5, 2, av, sizeof(SV));
		STATEMANAGER.SetTexture(0, nullptr);
		STATEMANAGER.SetTexture(1, nullptr);
		SRGBImage k = EndFrameAndCapture();
		EXPECT_TRUE(MatchesGolden(k, "sm_two_stages"));
		EXPECT_EQ(k.At(10, 10)[0], 255);	// red x white
		EXPECT_NEAR(k.At(10, 54)[0], 128, 2);	// red x grey
		EXPECT_EQ(k.At(54, 10)[1], 255);	// green x white
		EXPECT_NEAR(k.At(54, 54)[1], 128, 2);
		t0->Release();
		t1->Release();
	}

	TEST_F(StateManagerRender, ViewportOverrideLimitsTheDraws)
	{
		BeginFrame(0xFF000000);
		const SBgfxViewport kLeft{0, 0, 32, 64, 0.0f, 1.0f};
		STATEMANAGER.SetViewport(&kLeft);
		DrawQuad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF);	// fills the viewport only
		STATEMANAGER.SetViewport(nullptr);	// ignored
		SRGBImage k = EndFrameAndCapture();
		EXPECT_EQ(k.At(16, 32)[0], 255);
		EXPECT_EQ(k.At(48, 32)[0], 0);
		EXPECT_EQ(Bgfx::GetDrawCounters().uViews, 2u);	// the clear's view and the viewport's
	}

	TEST_F(StateManagerRender, UntranslatableDrawsAreCountedByReason)
	{
		BeginFrame();
		const SPDVertex av[3] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {0, 1, 0.5f, 0xFFFFFFFF}, {-1, 0, 0.5f, 0xFFFFFFFF}};
		struct { float x, y, z, nx, ny, nz; uint32_t c; } avNormalDiffuse[3] = {};
		STATEMANAGER.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);	// normal and diffuse together
		STATEMANAGER.DrawPrimitiveUP(4, 1, avNormalDiffuse, 28);
		STATEMANAGER.SetFVF(PD_FVF);
		STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
		STATEMANAGER.SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE);	// a third stage
		STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));
		STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, 1);
		STATEMANAGER.SetTextureStageState(2, D3DTSS_COLOROP, 1);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0x10000);	// camera-space normal without normals
		STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));
		STATEMANAGER.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
		const uint16_t aw[3] = {0, 1, 2};
		STATEMANAGER.DrawIndexedPrimitiveUP(6, 0, 3, 1, aw, 101, av, sizeof(SPDVertex));	// indexed fan
		STATEMANAGER.DrawPrimitiveUP(4, 0, av, sizeof(SPDVertex));	// no primitives
		STATEMANAGER.DrawPrimitive(4, 0, 1);	// no stream
		const uint16_t awBad[3] = {0, 1, 7};	// past the declared vertices
		STATEMANAGER.DrawIndexedPrimitiveUP(4, 0, 3, 1, awBad, 101, av, sizeof(SPDVertex));
		const float afInstances[12] = {};
		Bgfx::SetEffectInstanceData(afInstances, 1, av);	// effect instancing is unavailable
		STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));
		Bgfx::PushRenderTarget(nullptr);	// the back buffer pushed: nothing may draw
		STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));
		Bgfx::PopRenderTarget();
		STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));	// fine again
		EndFrameAndCapture();
		const Bgfx::SDrawCounters& c = Bgfx::GetDrawCounters();
		EXPECT_EQ(c.auSkips[Bgfx::SKIP_FVF], 2u);
		EXPECT_EQ(c.auSkips[Bgfx::SKIP_STAGE2], 1u);
		EXPECT_EQ(c.auSkips[Bgfx::SKIP_TEXGEN], 1u);
		EXPECT_EQ(c.auSkips[Bgfx::SKIP_PRIM], 2u);
		EXPECT_EQ(c.auSkips[Bgfx::SKIP_BUFFER], 2u);
		EXPECT_EQ(c.auSkips[Bgfx::SKIP_RT], 1u);
		EXPECT_EQ(c.uSubmitted, 1u);
		EXPECT_EQ(c.uStateManagerDraws, 10u);
		EXPECT_STREQ(Bgfx::GetSkipReasonName(Bgfx::SKIP_TRANSIENT), "transient");
	}

	// A draw larger than the transient memory (1 MiB here) is one "transient" skip; a draw inside
	// a region opened inside itself is one draw of that region.
	TEST_F(StateManagerRender, ADroppedDrawAndADrawInANestedRegionAreCountedOnce)
	{
		CRenderTest::TearDown();
		FILE* fp = std::fopen("bgfx.ini", "w");
		ASSERT_NE(fp, nullptr);
		std::fputs("[bgfx]\nK4_BGFX_TRANSIENT_MB=1\n", fp);
		std::fclose(fp);
		SetUp();
		const std::vector<SPDVertex> c_vecLarge(3 * 30000, SPDVertex{0, 0, 0.5f, 0xFFFFFFFF});
		const SPDVertex av[3] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {0, 1, 0.5f, 0xFFFFFFFF}, {-1, 0, 0.5f, 0xFFFFFFFF}};
		Bgfx::BeginPhase("Bolge");
		const int c_iRegion = Bgfx::CurrentRegion();
		Bgfx::EndPhase();
		ASSERT_GE(c_iRegion, 0);
		const uint32_t c_uBefore = Bgfx::Translator().m_auRegionDraws[c_iRegion];
		BeginFrame();
		STATEMANAGER.SetFVF(PD_FVF);
		STATEMANAGER.DrawPrimitiveUP(4, 30000, c_vecLarge.data(), sizeof(SPDVertex));
		Bgfx::BeginPhase("Bolge");
		Bgfx::BeginPhase("Bolge");
		STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));
		Bgfx::EndPhase();
		Bgfx::EndPhase();
		EndFrameAndCapture();
		EXPECT_EQ(Bgfx::GetDrawCounters().auSkips[Bgfx::SKIP_TRANSIENT], 1u);
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 1u);
		EXPECT_EQ(Bgfx::Translator().m_auRegionDraws[c_iRegion] - c_uBefore, 1u);
		std::remove("bgfx.ini");
	}

	// Indexed draws from layer buffers: indices that reach the vertex count past the base vertex
	// would read beyond the buffer and are dropped as "buffer"; the others draw.
	TEST_F(StateManagerRender, IndicesPastTheVertexBufferAreDroppedOnTheDevicePath)
	{
		const SPDVertex av[4] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {0, 1, 0.5f, 0xFFFFFFFF}, {-1, 0, 0.5f, 0xFFFFFFFF}, {0, 0, 0.5f, 0xFFFFFFFF}};
		const uint16_t aw[9] = {0, 1, 2, 1, 2, 3, 0, 1, 4};	// the third triangle reaches vertex 4 of 4
		SBgfxBuffer* pkVB = SBgfxBuffer::CreateVertexBuffer(sizeof(av), PD_FVF);
		SBgfxBuffer* pkIB = SBgfxBuffer::CreateIndexBuffer(sizeof(aw), D3DFMT_INDEX16);
		ASSERT_TRUE(pkVB && pkIB);
		for (const auto& c_rk : {std::pair<SBgfxBuffer*, const void*>{pkVB, av}, std::pair<SBgfxBuffer*, const void*>{pkIB, aw}})
		{
			void* pv = nullptr;
			ASSERT_EQ(c_rk.first->Lock(0, c_rk.first->GetSize(), &pv), 0);
			std::memcpy(pv, c_rk.second, c_rk.first->GetSize());
			c_rk.first->Unlock();
		}
		struct SCase { uint32_t uBase, uStart; bool bDrawn; };
		const SCase c_akCases[] = {{0, 0, true}, {0, 3, true}, {1, 0, true}, {0, 6, false}, {1, 3, false}, {3, 0, false}};
		for (int iFrame = 0; iFrame < 2; ++iFrame)	// the second frame: the layer buffers exist and are checked as they are
		{
			const Bgfx::SDrawCounters c_kBefore = Bgfx::GetDrawCounters();
			BeginFrame();
			STATEMANAGER.SetFVF(PD_FVF);
			STATEMANAGER.SetStreamSource(0, pkVB, sizeof(SPDVertex));
			STATEMANAGER.SetIndices(pkIB, 0);
			for (const SCase& c : c_akCases)
				STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.uBase, 4, c.uStart, 1);
			STATEMANAGER.SetStreamSource(0, nullptr, 0);
			STATEMANAGER.SetIndices(nullptr, 0);
			EndFrameAndCapture();
			const Bgfx::SDrawCounters& c_rkAfter = Bgfx::GetDrawCounters();
			EXPECT_EQ(c_rkAfter.uSubmitted - c_kBefore.uSubmitted, 3u) << iFrame;
			EXPECT_EQ(c_rkAfter.auSkips[Bgfx::SKIP_BUFFER] - c_kBefore.auSkips[Bgfx::SKIP_BUFFER], 3u) << iFrame;
		}
		pkVB->Release();
		pkIB->Release();
	}

	// With K4_BGFX_SPLITVIEWS the world, the interface and each outermost region get views of their
	// own, in one viewport; without it they share the frame's view.
	TEST_F(StateManagerRender, SplitViewsGiveEachPassKindAndOutermostRegionItsView)
	{
		const SPDVertex av[3] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {0, 1, 0.5f, 0xFFFFFFFF}, {-1, 0, 0.5f, 0xFFFFFFFF}};
		SMatrix kWorldProjection = CGraphicBase::ms_kIdentity;
		kWorldProjection.m[2][3] = 1e-9f;	// not orthographic: the world
		for (const bool c_bSplit : {false, true})
		{
			SCOPED_TRACE(c_bSplit);
			CRenderTest::TearDown();
			FILE* fp = std::fopen("bgfx.ini", "w");
			ASSERT_NE(fp, nullptr);
			std::fprintf(fp, "[bgfx]\nK4_BGFX_SPLITVIEWS=%d\n", c_bSplit ? 1 : 0);
			std::fclose(fp);
			SetUp();
			EXPECT_EQ(CGraphicDevice::IsSplitViewsOn(), c_bSplit);
			BeginFrame();
			STATEMANAGER.SetFVF(PD_FVF);
			STATEMANAGER.SetTransform(D3DTS_PROJECTION, &kWorldProjection);
			Bgfx::BeginPhase("dunya");
			STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));
			Bgfx::BeginPhase("icinde");	// an inner region: the same view
			STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));
			Bgfx::EndPhase();
			Bgfx::EndPhase();
			Bgfx::BeginPhase("efekt");
			STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));
			Bgfx::EndPhase();
			STATEMANAGER.SetTransform(D3DTS_PROJECTION, &CGraphicBase::ms_kIdentity);
			STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));	// the interface
			STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));
			EndFrameAndCapture();
			// The frame's clear opens the first; split: the world in "dunya" (its inner region too),
			// the world in "efekt", the interface.
			EXPECT_EQ(Bgfx::GetDrawCounters().uViews, c_bSplit ? 4u : 1u);
		}
		std::remove("bgfx.ini");
	}

	TEST_F(StateManagerRender, DrawsOutsideAFrameAreDroppedAndCounted)
	{
		const SPDVertex av[3] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {0, 1, 0.5f, 0xFFFFFFFF}, {-1, 0, 0.5f, 0xFFFFFFFF}};
		STATEMANAGER.SetFVF(PD_FVF);
		STATEMANAGER.DrawPrimitiveUP(4, 1, av, sizeof(SPDVertex));
		EXPECT_EQ(Bgfx::GetDrawCounters().uOutsideFrame, 1u);
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 0u);
	}

	TEST_F(StateManagerRender, ImmediateRingDrawsKeepTheirOwnVertices)
	{
		// The same ring slot is refilled 100 calls later in the same frame; both draws show.
		BeginFrame(0xFF000000);
		const SPDTVertex avA[3] = {V(-1, 1, 0.5f, 0xFFFF0000), V(0, 1, 0.5f, 0xFFFF0000), V(-1, 0, 0.5f, 0xFFFF0000)};
		const SPDTVertex avB[3] = {V(0, 0, 0.5f, 0xFF00FF00), V(1, 0, 0.5f, 0xFF00FF00), V(0, -1, 0.5f, 0xFF00FF00)};
		STATEMANAGER.SetFVF(PDT_FVF);
		ASSERT_TRUE(SetPDTStream(avA, 3));
		STATEMANAGER.DrawPrimitive(4, 0, 1);
		for (int i = 0; i < 99; ++i)
			ASSERT_TRUE(SetPDTStream(avB, 3));
		ASSERT_TRUE(SetPDTStream(avB, 3));	// slot 0 again
		STATEMANAGER.DrawPrimitive(4, 0, 1);
		// Indexed draws of ring quads through a shared index buffer, the slot refilled between them.
		const SPDTVertex avC[4] = {V(0, 1, 0.5f, 0xFF0000FF), V(0.5f, 1, 0.5f, 0xFF0000FF), V(0, 0.5f, 0.5f, 0xFF0000FF), V(0.5f, 0.5f, 0.5f, 0xFF0000FF)};
		const SPDTVertex avD[4] = {V(-1, -0.5f, 0.5f, 0xFFFFFFFF), V(-0.5f, -0.5f, 0.5f, 0xFFFFFFFF), V(-1, -1, 0.5f, 0xFFFFFFFF), V(-0.5f, -1, 0.5f, 0xFFFFFFFF)};
		CGraphicBase::ms_uPDTRingPosition = 7;
		ASSERT_TRUE(SetPDTStream(avC, 4));
		SetSharedIndexBuffer(5);
		STATEMANAGER.DrawIndexedPrimitive(4, 0, 4, 0, 2);
		CGraphicBase::ms_uPDTRingPosition = 7;
		ASSERT_TRUE(SetPDTStream(avD, 4));
		STATEMANAGER.DrawIndexedPrimitive(4, 0, 4, 0, 2);
		SRGBImage k = EndFrameAndCapture();
		EXPECT_EQ(k.At(4, 4)[0], 255);
		EXPECT_EQ(k.At(36, 36)[1], 255);
		EXPECT_EQ(k.At(40, 8)[2], 255);	// the first indexed quad kept its blue vertices
		EXPECT_EQ(k.At(4, 60)[1], 255);	// the second is white
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 4u);
	}

	// Every versioned block of the state cache, one case each: a draw covering the target with
	// state A, a real change to state B, the same draw again; the picture must show B. A block
	// whose version did not move with the change would let the second draw reuse the first
	// draw's frozen copy (the translation worker) or its cached translation, and show A (or
	// nothing, for the matrices, whose A puts the quad off the target).
	TEST_F(StateManagerRender, EveryVersionedStateChangeReachesTheNextDraw)
	{
		SBgfxTexture* t = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00});
		ASSERT_NE(t, nullptr);
		auto Offset = [](float x) { SMatrix m = CGraphicBase::ms_kIdentity; m.m[3][0] = x; return m; };
		// u and v constant from the texture matrix over camera-space positions (row 3 is added).
		auto TexAt = [](float u, float v) { SMatrix m; std::memset(m.m, 0, sizeof(m.m)); m.m[3][0] = u; m.m[3][1] = v; return m; };
		auto Material = [](float r, float g, float b) { return SD3DMaterial{{1, 1, 1, 1}, {r, g, b, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0}; };
		auto Light = [](float r, float g, float b) { SD3DLight k{}; k.Type = 3; k.Diffuse = {r, g, b, 1}; k.Direction = {0, 0, 1}; return k; };
		auto Select = [](uint32_t dwStage, uint32_t dwArg) {
			STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
			STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_COLORARG1, dwArg);
			STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
			STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_ALPHAARG1, dwArg);
		};
		auto TexGen = [&](uint32_t dwStage, const SMatrix& m) {
			STATEMANAGER.SetTexture(dwStage, t);
			PointSampling(dwStage);
			STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_TEXCOORDINDEX, 0x20000 | dwStage);	// camera-space position
			STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_TEXTURETRANSFORMFLAGS, 2);
			STATEMANAGER.SetTransform(dwStage == 0 ? D3DTS_TEXTURE0 : D3DTS_TEXTURE1, &m);
		};
		auto Lit = [&](bool bNormals) {
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 1);
			STATEMANAGER.SetRenderState(D3DRS_COLORVERTEX, 0);
			STATEMANAGER.SetRenderState(D3DRS_AMBIENT, bNormals ? 0 : 0xFFFFFFFF);
			const SD3DMaterial k = bNormals ? SD3DMaterial{{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0} : Material(1, 0, 0);
			STATEMANAGER.SetMaterial(&k);
		};
		struct SCase
		{
			const char* c_szName;
			std::function<void()> fnA, fnB;
			bool        bNormals;		// position and normal vertices (lit by a light) instead of position and colour
			uint8_t     r, g, b;		// the centre after the second draw
		};
		const SMatrix kTex0 = TexAt(0.25f, 0.25f), kTex1 = TexAt(0.75f, 0.25f), kWrapped = TexAt(1.25f, 0.25f);
		const SD3DMaterial kRed = Material(1, 0, 0), kGreen = Material(0, 1, 0);
		const SD3DLight kWhite = Light(1, 1, 1), kRedLight = Light(1, 0, 0), kGreenLight = Light(0, 1, 0);
		const SMatrix kAway = Offset(10.0f);
		const SCase akCases[] = {
			{"render states", [&] { STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFF0000); Select(0, D3DTA_TFACTOR); },
			 [&] { STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FF00); }, false, 0, 255, 0},
			{"stage 0", [&] { STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FF00); Select(0, D3DTA_DIFFUSE); }, [&] { Select(0, D3DTA_TFACTOR); },
			 false, 0, 255, 0},
			{"stage 1", [&] { Select(0, D3DTA_DIFFUSE); STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF0000FF); Select(1, D3DTA_CURRENT); },
			 [&] { Select(1, D3DTA_TFACTOR); }, false, 0, 0, 255},
			{"sampler 0", [&] { TexGen(0, kWrapped); Select(0, D3DTA_TEXTURE); STATEMANAGER.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP); },
			 [&] { STATEMANAGER.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP); }, false, 0, 255, 0},
			{"world", [&] { STATEMANAGER.SetTransform(D3DTS_WORLD, &kAway); },
			 [&] { STATEMANAGER.SetTransform(D3DTS_WORLD, &CGraphicBase::ms_kIdentity); }, false, 255, 255, 255},
			{"view", [&] { STATEMANAGER.SetTransform(D3DTS_VIEW, &kAway); },
			 [&] { STATEMANAGER.SetTransform(D3DTS_VIEW, &CGraphicBase::ms_kIdentity); }, false, 255, 255, 255},
			{"projection", [&] { STATEMANAGER.SetTransform(D3DTS_PROJECTION, &kAway); },
			 [&] { STATEMANAGER.SetTransform(D3DTS_PROJECTION, &CGraphicBase::ms_kIdentity); }, false, 255, 255, 255},
			{"texture matrix 0", [&] { TexGen(0, kTex0); Select(0, D3DTA_TEXTURE); }, [&] { STATEMANAGER.SetTransform(D3DTS_TEXTURE0, &kTex1); },
			 false, 0, 255, 0},
			{"texture matrix 1", [&] { TexGen(1, kTex0); Select(1, D3DTA_TEXTURE); }, [&] { STATEMANAGER.SetTransform(D3DTS_TEXTURE1, &kTex1); },
			 false, 0, 255, 0},
			{"sampler 1", [&] { TexGen(1, kWrapped); Select(1, D3DTA_TEXTURE); STATEMANAGER.SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP); },
			 [&] { STATEMANAGER.SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP); }, false, 0, 255, 0},
			{"material", [&] { Lit(false); STATEMANAGER.SetMaterial(&kRed); }, [&] { STATEMANAGER.SetMaterial(&kGreen); }, false, 0, 255, 0},
			{"lights", [&] { Lit(true); STATEMANAGER.SetLight(0, &kRedLight); STATEMANAGER.LightEnable(0, true); },
			 [&] { STATEMANAGER.SetLight(0, &kGreenLight); }, true, 0, 255, 0},
			{"light enables", [&] { Lit(true); STATEMANAGER.SetLight(0, &kWhite); STATEMANAGER.LightEnable(0, true); },
			 [&] { STATEMANAGER.LightEnable(0, false); }, true, 0, 0, 0},
		};
		for (const SCase& k : akCases)
		{
			SCOPED_TRACE(k.c_szName);
			Bgfx::ResetDrawCounters();
			BeginFrame(0xFF000080);
			// The same plain start for every case: unlit vertex colour, identity matrices, one stage.
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
			STATEMANAGER.SetTransform(D3DTS_WORLD, &CGraphicBase::ms_kIdentity);
			STATEMANAGER.SetTransform(D3DTS_VIEW, &CGraphicBase::ms_kIdentity);
			STATEMANAGER.SetTransform(D3DTS_PROJECTION, &CGraphicBase::ms_kIdentity);
			Select(0, D3DTA_DIFFUSE);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
			STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
			STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
			k.fnA();
			auto Draw = [&] {
				if (k.bNormals)
				{
					struct SPNVertex { float x, y, z, nx, ny, nz; };
					const SPNVertex av[4] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
					STATEMANAGER.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
					STATEMANAGER.DrawPrimitiveUP(5, 2, av, sizeof(SPNVertex));
					return;
				}
				const SPDVertex av[4] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}, {1, -1, 0.5f, 0xFFFFFFFF}};
				STATEMANAGER.SetFVF(PD_FVF);
				STATEMANAGER.DrawPrimitiveUP(5, 2, av, sizeof(SPDVertex));
			};
			Draw();
			k.fnB();
			Draw();
			STATEMANAGER.SetTexture(0, nullptr);
			STATEMANAGER.SetTexture(1, nullptr);
			STATEMANAGER.LightEnable(0, false);
			SRGBImage kImage = EndFrameAndCapture();
			const uint8_t* c_p = kImage.At(32, 32);
			EXPECT_NEAR(c_p[0], k.r, 2);
			EXPECT_NEAR(c_p[1], k.g, 2);
			EXPECT_NEAR(c_p[2], k.b, 2);
			EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 2u);
		}
		t->Release();
	}
}
