// The sky side of the outdoor map drawn on llvmpipe, headless: a gradient sky with clouds and the
// lens flare, a textured sky with snow, against golden images; the cloud scroll, the flare's
// visibility and brightness, the texture-mode stop and the snow draw limit on a real device; the
// screen filter and the screen brightening over the picture. Images are written by the image
// writer; the clocks are fakes.
#include "tests/graphics/ImageTestSupport.h"

#include "base/Random.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImageInstance.h"
#include "world/EnvironmentData.h"
#include "world/LensFlare.h"
#include "world/MapOutdoor.h"
#include "world/ScreenFilter.h"
#include "world/SkyClock.h"
#include "world/SnowEnvironment.h"
#include "world/SnowParticle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace imagetest;

namespace
{
	uint32_t s_dwSystem = 0, s_dwGame = 0;
	uint32_t FakeSystem() { return s_dwSystem; }
	uint32_t FakeGame() { return s_dwGame; }

	// A soft disc of the colour, its alpha falling from the centre to the rim.
	SRGBAImage Disc(uint32_t uSize, uint32_t dwARGB)
	{
		SRGBAImage k = Solid(uSize, uSize, dwARGB);
		const float c_fR = float(uSize) * 0.5f;
		for (uint32_t y = 0; y < uSize; ++y)
			for (uint32_t x = 0; x < uSize; ++x)
			{
				const float c_fD = std::hypot(float(x) + 0.5f - c_fR, float(y) + 0.5f - c_fR) / c_fR;
				k.vecPixels[(size_t(y) * uSize + x) * 4 + 3] = uint8_t(std::clamp(1.0f - c_fD, 0.0f, 1.0f) * float(dwARGB >> 24));
			}
		return k;
	}

	// The colour multiplied by the alpha, as the cloud layer, which adds its texture, wants it.
	SRGBAImage Premultiplied(SRGBAImage k)
	{
		for (size_t i = 0; i < k.vecPixels.size(); i += 4)
			for (int c = 0; c < 3; ++c)
				k.vecPixels[i + c] = uint8_t(k.vecPixels[i + c] * k.vecPixels[i + 3] / 255);
		return k;
	}

	SEnvironmentColorPair Pair(float r0, float g0, float b0, float r1, float g1, float b1)
	{
		SEnvironmentColorPair k;
		k.kFrom = {r0, g0, b0, 1.0f};
		k.kTo   = {r1, g1, b1, 1.0f};
		return k;
	}

	class CSkyRenderTest : public CImageTest
	{
	protected:
		CSkyRenderTest() { m_uWidth = m_uHeight = 128; }
		void SetUp() override
		{
			s_dwSystem = s_dwGame = 1000;
			SetSkyClocks(FakeSystem, FakeGame);
			SetRandomSeed(5);
			CImageTest::SetUp();
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
		}
		void TearDown() override
		{
			m_pkMap.reset();
			m_kSnow.Destroy();
			CImageTest::TearDown();
			SetSkyClocks(nullptr, nullptr);
		}
		void Look(float fEyeZ = 100.0f)
		{
			m_kScreen.SetPerspective(60.0f, 1.0f, 10.0f, 100000.0f);
			ASSERT_TRUE(m_kScreen.SetEyeCamera(0, 0, fEyeZ, 0, 1000, fEyeZ, 0, 0, 1));
		}
		void Frame()
		{
			BeginFrame(0xFF000000);
			STATEMANAGER.EndScene();
			CGraphicDevice::PresentFrame(nullptr);
		}
		// A rectangle of the scene in screen pixels (from the top-left) that writes depth: what
		// terrain or a building in front of the sun leaves in the depth buffer.
		void DrawOccluder(float x0, float y0, float x1, float y1)
		{
			CStateManager& sm = STATEMANAGER;
			SMatrix kOrtho;
			MatrixOrthoOffCenter(&kOrtho, 0.0f, float(m_uWidth), float(m_uHeight), 0.0f, -1.0f, 1.0f);
			kOrtho(2, 3) = 1e-9f;	// shaped as the scene's perspective: an orthographic draw would start the interface
			const SMatrix c_kIdentity;
			sm.SaveTransform(D3DTS_PROJECTION, &kOrtho);
			sm.SaveTransform(D3DTS_VIEW, &c_kIdentity);
			sm.SaveTransform(D3DTS_WORLD, &c_kIdentity);
			for (const auto& c_rk : {std::pair<uint32_t, uint32_t>{D3DRS_ZENABLE, 1}, {D3DRS_ZWRITEENABLE, 1}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
			                         {D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_FOGENABLE, 0}})
				sm.SaveRenderState(c_rk.first, c_rk.second);
			SetDiffuseOnlyStages();
			const SPDTVertex c_akVertex[4] = {{x0, y0, 0.5f, 0xFF406020, 0, 0}, {x1, y0, 0.5f, 0xFF406020, 0, 0},
			                                  {x0, y1, 0.5f, 0xFF406020, 0, 0}, {x1, y1, 0.5f, 0xFF406020, 0, 0}};
			sm.SetFVF(PDT_FVF);
			if (SetPDTStream(c_akVertex, 4))
				sm.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
			for (uint32_t dw : {D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZFUNC, D3DRS_ALPHABLENDENABLE, D3DRS_CULLMODE, D3DRS_FOGENABLE})
				sm.RestoreRenderState(dw);
			sm.RestoreTransform(D3DTS_WORLD);
			sm.RestoreTransform(D3DTS_VIEW);
			sm.RestoreTransform(D3DTS_PROJECTION);
		}
		void RunOcclusionCases();
		// 20 ms on, a new frame, the sky and the main flare.
		void BeginSkyFrame()
		{
			s_dwSystem += 20;
			s_dwGame += 20;
			BeginFrame(0xFF000000);
			m_pkMap->GetSkyBox().Update();
			m_pkMap->RenderSky();
			m_pkMap->RenderBeforeLensFlare();
		}
		void WriteFlareImages()
		{
			WriteBytes("sky/sun.dds", WriteImage(Disc(32, 0xFFFFF0C0), IMAGE_WRITE_DDS_ARGB));
			for (const char* c_sz : {"flare1.dds", "flare2.dds", "flare3.dds", "flare4.dds", "flare6.dds"})
				WriteBytes(std::string("d:/vesk work/environment/") + c_sz, WriteImage(Disc(16, 0xFFFFFFFF), IMAGE_WRITE_DDS_ARGB));
		}

		CCameraManager               m_kCameras;
		CScreen                      m_kScreen;
		std::unique_ptr<CMapOutdoor> m_pkMap = std::make_unique<CMapOutdoor>();
		CSnowEnvironment             m_kSnow;
	};
}

TEST_F(CSkyRenderTest, GradientSkyWithCloudsAndTheLensFlare)
{
	WriteBytes("sky/cloud.dds", WriteImage(Premultiplied(Disc(16, 0xFFFFFFFF)), IMAGE_WRITE_DDS_ARGB));
	WriteFlareImages();
	SEnvironmentData kData;
	kData.bySkyBoxGradientLevelUpper = 2;
	kData.bySkyBoxGradientLevelLower = 1;
	kData.SkyBoxGradientColorVector  = {Pair(0.1f, 0.2f, 0.6f, 0.3f, 0.5f, 0.9f), Pair(0.3f, 0.5f, 0.9f, 0.8f, 0.85f, 0.95f),
	                                    Pair(0.5f, 0.45f, 0.4f, 0.2f, 0.2f, 0.2f)};
	kData.strCloudTextureFileName    = "sky/cloud.dds";
	kData.fCloudHeight               = 3000.0f;
	kData.v2CloudScale[0] = kData.v2CloudScale[1] = 40000.0f;
	kData.CloudGradientColor         = Pair(0.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f);	// a faint blue far off
	kData.bLensFlareEnable           = 1;
	kData.bMainFlareEnable           = 1;
	kData.strMainFlareTextureFileName = "sky/sun.dds";
	kData.fMainFlareSize             = 0.15f;
	kData.DirLights[0].Direction     = {-0.3f, -1.0f, -0.35f};	// the sun ahead, up and to the right
	m_pkMap->SetEnvironmentDataPtr(&kData);
	ASSERT_EQ(m_pkMap->GetLensFlare().GetFlare().GetElements().size(), 8u);

	Look();
	// The first frame places the flare; the second draws the main flare there.
	for (int i = 0; i < 2; ++i)
	{
		BeginSkyFrame();
		m_pkMap->RenderCloud();
		m_pkMap->RenderAfterLensFlare();
		if (i == 0)
		{
			STATEMANAGER.EndScene();
			CGraphicDevice::PresentFrame(nullptr);
		}
	}
	EXPECT_TRUE(m_pkMap->GetLensFlare().IsVisible());
	EXPECT_TRUE(rendertest::MatchesGolden(EndFrameAndCapture(), "world_sky_gradient_clouds_flare"));
}

// The sky, the main flare, then the scene, then the flare elements, four frames of the same
// picture: the depth around the sun before and after the scene differs where the scene covers
// it, and from the third frame on (the first frame's samples have arrived) the intensity is the
// formula's for the k covered points of the grid that lie on the screen.
TEST_F(CSkyRenderTest, TheSceneCoveringTheSunDimsTheFlareElements)
{
	RunOcclusionCases();
}

// Sharpening draws the world into a scene target until the interface begins: the flare's
// orthographic draws belong to the world and must not end it before the scene is drawn.
TEST_F(CSkyRenderTest, TheSceneCoveringTheSunDimsTheFlareElementsWhileSharpening)
{
	CGraphicDevice::SetSharpenLevel(2);
	RunOcclusionCases();
	CGraphicDevice::SetSharpenLevel(0);
}

void CSkyRenderTest::RunOcclusionCases()
{
	WriteFlareImages();
	SEnvironmentData kData;
	kData.bySkyBoxGradientLevelUpper = 1;
	kData.SkyBoxGradientColorVector  = {Pair(0.2f, 0.4f, 0.8f, 0.5f, 0.7f, 0.9f)};
	kData.bLensFlareEnable           = 1;
	kData.bMainFlareEnable           = 1;
	kData.strMainFlareTextureFileName = "sky/sun.dds";
	kData.fMainFlareSize             = 0.15f;
	enum ECover { COVER_NONE, COVER_ALL, COVER_LEFT_OF_THE_SUN };
	struct SCase
	{
		const char* szName;
		SVector3    v3Sun;
		ECover      eCover;
		int         iCovered;	// k
	};
	// Up and ahead the sun stands at about (64, 41.8) of the 128 x 128 frame; far to the left at
	// x about 4.5, where five of the grid's columns lie off the screen.
	const SVector3 c_v3Ahead(0.0f, -1.0f, -0.2f), c_v3Left(0.5368f, -1.0f, -0.2f);
	for (const SCase& c : {SCase{"nothing in front of the sun", c_v3Ahead, COVER_NONE, 0},
	                       SCase{"the scene over the whole grid", c_v3Ahead, COVER_ALL, 225},
	                       SCase{"the seven columns left of the sun covered", c_v3Ahead, COVER_LEFT_OF_THE_SUN, 105},
	                       SCase{"the grid partly off the screen, all covered", c_v3Left, COVER_ALL, 150}})
	{
		kData.DirLights[0].Direction = {c.v3Sun.x, c.v3Sun.y, c.v3Sun.z};
		m_pkMap = std::make_unique<CMapOutdoor>();
		m_pkMap->SetEnvironmentDataPtr(&kData);
		CLensFlare& rkFlare = m_pkMap->GetLensFlare();
		Look();
		float afComputed[4] = {}, afAfter[4] = {};
		for (int i = 0; i < 4; ++i)
		{
			BeginSkyFrame();
			afComputed[i] = rkFlare.GetIntensity();
			m_pkMap->RenderCloud();
			float fX = 0.0f, fY = 0.0f;
			rkFlare.GetPosition(&fX, &fY);
			if (c.eCover == COVER_ALL)
				DrawOccluder(0.0f, 0.0f, float(m_uWidth), float(m_uHeight));
			else if (c.eCover == COVER_LEFT_OF_THE_SUN)
				DrawOccluder(0.0f, 0.0f, std::floor(fX) - 1.0f, float(m_uHeight));	// between grid columns 6 and 7
			m_pkMap->RenderAfterLensFlare();
			afAfter[i] = rkFlare.GetIntensity();
			STATEMANAGER.EndScene();
			CGraphicDevice::PresentFrame(nullptr);
		}
		ASSERT_TRUE(rkFlare.IsVisible()) << c.szName;
		ASSERT_GT(afComputed[3], 0.0f) << c.szName;
		EXPECT_EQ(afAfter[0], afComputed[0]) << c.szName << ": nothing has arrived in the first frame";
		EXPECT_EQ(afAfter[1], afComputed[1]) << c.szName << ": nor in the second";
		int iDiffering = 0;
		for (int i = 0; i < CLensFlare::OCCLUSION_SAMPLE_COUNT; ++i)
			iDiffering += rkFlare.GetBeforeSamples()[i] != rkFlare.GetAfterSamples()[i] ? 1 : 0;
		EXPECT_EQ(iDiffering, c.iCovered) << c.szName;
		// The third frame takes the first frame's samples, the fourth those of a frame that drew the main flare.
		for (int i = 2; i < 4; ++i)
			EXPECT_NEAR(afAfter[i], afComputed[i] * (1.0f - 0.85f * std::sqrt(float(c.iCovered) / 225.0f)), 1e-5f) << c.szName << ", frame " << i;
	}
}

TEST_F(CSkyRenderTest, FramesThatSkipTheAfterSceneStepLeaveNoReadBehind)
{
	WriteFlareImages();
	SEnvironmentData kData;
	kData.bLensFlareEnable       = 1;
	kData.DirLights[0].Direction = {0.0f, -1.0f, -0.2f};
	m_pkMap->SetEnvironmentDataPtr(&kData);
	CLensFlare& rkFlare = m_pkMap->GetLensFlare();
	Look();
	for (int i = 0; i < 9; ++i)
	{
		BeginFrame(0xFF000000);
		m_pkMap->RenderBeforeLensFlare();
		const float c_fComputed = rkFlare.GetIntensity();
		DrawOccluder(0.0f, 0.0f, float(m_uWidth), float(m_uHeight));
		if (i >= 5)	// the first five frames end without the flare's after-scene step
			m_pkMap->RenderAfterLensFlare();
		STATEMANAGER.EndScene();
		CGraphicDevice::PresentFrame(nullptr);
		if (i == 8)
		{
			EXPECT_NEAR(rkFlare.GetIntensity(), c_fComputed * 0.15f, 1e-5f) << "every point covered";
		}
	}
}

TEST_F(CSkyRenderTest, TexturedSkyWithSnow)
{
	const uint32_t c_adwFaces[6] = {0xFF305080, 0xFF803050, 0xFF508030, 0xFF706020, 0xFF2050A0, 0xFF404040};
	const char* const c_aszFaces[6] = {"sky/front.dds", "sky/back.dds", "sky/left.dds", "sky/right.dds", "sky/top.dds", "sky/bottom.dds"};
	SEnvironmentData kData;
	kData.bSkyBoxTextureRenderMode = 1;
	for (int i = 0; i < 6; ++i)
	{
		SRGBAImage kFace = Solid(4, 4, c_adwFaces[i]);
		for (uint32_t x = 0; x < 4; ++x)
			kFace.vecPixels[x * 4 + 0] = 0xFF;	// a bright top row shows each face's orientation
		WriteBytes(c_aszFaces[i], WriteImage(kFace, IMAGE_WRITE_DDS_ARGB));
		kData.strSkyBoxFaceFileName[i] = c_aszFaces[i];
	}
	WriteBytes("d:/vesk work/special/snow.dds", WriteImage(Disc(8, 0xFFFFFFFF), IMAGE_WRITE_DDS_ARGB));
	m_pkMap->SetEnvironmentDataPtr(&kData);

	Look();
	m_kSnow.Enable();
	ASSERT_TRUE(m_kSnow.IsCreated());
	m_kSnow.SetCenter(SVector3(0, 0, 100));
	for (int i = 0; i < 5; ++i)
	{
		s_dwGame += 100;
		m_kSnow.Update();
	}
	ASSERT_EQ(m_kSnow.GetParticleCount(), 50u);
	// Flakes are a few units wide: the test sets them where the camera sees them.
	const std::vector<CSnowParticle*>& c_rvec = m_kSnow.GetParticles();
	for (size_t i = 0; i < c_rvec.size(); ++i)
		c_rvec[i]->SetPosition(SVector3(float(int(i % 10) - 5) * 12.0f + 6.0f, 150.0f, 100.0f + float(int(i / 10) - 2) * 12.0f));

	BeginFrame(0xFF000000);
	m_pkMap->GetSkyBox().Update();
	m_pkMap->RenderSky();
	// A pass before the snow leaves an object's world transform set: the flakes stay where
	// they are, and the transform is put back after them.
	SMatrix kObjectWorld;
	kObjectWorld.m[3][0] = 4600.0f;
	kObjectWorld.m[3][2] = 1000.0f;
	STATEMANAGER.SetTransform(D3DTS_WORLD, &kObjectWorld);
	m_kSnow.Render();
	SMatrix kAfter;
	STATEMANAGER.GetTransform(D3DTS_WORLD, &kAfter);
	EXPECT_TRUE(kAfter == kObjectWorld);
	EXPECT_EQ(m_pkMap->GetSkyBox().GetDrawnFaceCount(), 6u);
	EXPECT_EQ(m_kSnow.GetDrawnParticleCount(), 50u);
	EXPECT_TRUE(rendertest::MatchesGolden(EndFrameAndCapture(), "world_sky_textured_snow"));
}

TEST_F(CSkyRenderTest, TextureModeStopsAtTheFirstFaceWithoutAnImage)
{
	WriteBytes("sky/front.dds", WriteImage(Solid(4, 4, 0xFF3060A0), IMAGE_WRITE_DDS_ARGB));
	SEnvironmentData kData;
	kData.bSkyBoxTextureRenderMode = 1;
	kData.strSkyBoxFaceFileName[SEnvironmentData::FACE_FRONT] = "sky/front.dds";
	m_pkMap->SetEnvironmentDataPtr(&kData);
	Look();
	BeginFrame(0xFF000000);
	m_pkMap->RenderSky();
	STATEMANAGER.EndScene();
	CGraphicDevice::PresentFrame(nullptr);
	EXPECT_EQ(m_pkMap->GetSkyBox().GetDrawnFaceCount(), 1u);
	m_pkMap->SetVisiblePart(CMapOutdoor::PART_SKY, false);
	m_pkMap->GetSkyBox().SetFaceTexture("sky/front.dds", CSkyBox::FACE_BACK);
	Frame();
	m_pkMap->RenderSky();
	EXPECT_EQ(m_pkMap->GetSkyBox().GetDrawnFaceCount(), 1u) << "the sky part hidden: no draw";
}

TEST_F(CSkyRenderTest, CloudsScrollAndStartAgainAtOne)
{
	WriteBytes("sky/cloud.dds", WriteImage(Solid(4, 4, 0x80FFFFFF), IMAGE_WRITE_DDS_ARGB));
	SEnvironmentData kData;
	kData.bySkyBoxGradientLevelUpper = 1;
	kData.SkyBoxGradientColorVector  = {Pair(0, 0, 1, 0, 0, 1)};
	kData.strCloudTextureFileName    = "sky/cloud.dds";
	kData.v2CloudSpeed[0] = 0.5f;
	kData.v2CloudSpeed[1] = 0.25f;
	m_pkMap = std::make_unique<CMapOutdoor>();	// the cloud clock starts at the fake time
	m_pkMap->SetEnvironmentDataPtr(&kData);
	Look();
	struct SCase
	{
		uint32_t dwAdvance;
		float    fU, fV;
	};
	for (const SCase& c : {SCase{1000, 0.5f, 0.25f}, SCase{1000, 0.0f, 0.5f}, SCase{500, 0.25f, 0.625f}})
	{
		s_dwGame += c.dwAdvance;
		BeginFrame(0xFF000000);
		m_pkMap->RenderCloud();
		STATEMANAGER.EndScene();
		CGraphicDevice::PresentFrame(nullptr);
		EXPECT_NEAR(m_pkMap->GetSkyBox().GetCloudOffsetU(), c.fU, 1e-5f) << s_dwGame;
		EXPECT_NEAR(m_pkMap->GetSkyBox().GetCloudOffsetV(), c.fV, 1e-5f) << s_dwGame;
	}
	m_pkMap->GetSkyBox().ClearCloudCache();
	s_dwGame += 300;
	m_pkMap->RenderCloud();
	EXPECT_NEAR(m_pkMap->GetSkyBox().GetCloudOffsetU(), 0.25f, 1e-5f) << "no cloud texture: no layer, no scroll";
}

TEST_F(CSkyRenderTest, FlareVisibilityAndBrightnessFromTheSun)
{
	Look();
	CLensFlare kFlare;
	struct SCase
	{
		const char* szName;
		SVector3    v3Direction;
		bool        bVisible;
		float       fBrightness, fIntensity;
		float       fX, fY;	// normalised screen position
	};
	for (const SCase& c : {SCase{"straight ahead", SVector3(0, -1, 0), true, 0.45f, 1.0f, 0.5f, 0.5f},
	                       SCase{"behind", SVector3(0, 1, 0), false, -1.0f, -1.0f, 0, 0},
	                       SCase{"at the top right corner", SVector3(-0.57735f, -1.0f, -0.57735f), true, 0.45f * 0.2929f, 0.2929f, 1.0f, 0.0f}})
	{
		kFlare.Compute(c.v3Direction);
		EXPECT_EQ(kFlare.IsVisible(), c.bVisible) << c.szName;
		if (c.fBrightness < 0.0f)
			continue;
		float fX = 0.0f, fY = 0.0f;
		kFlare.GetNormalizedPosition(&fX, &fY);
		EXPECT_NEAR(fX, c.fX, 0.01f) << c.szName;
		EXPECT_NEAR(fY, c.fY, 0.01f) << c.szName;
		EXPECT_NEAR(kFlare.GetBrightness(), c.fBrightness, 0.01f) << c.szName;
		EXPECT_NEAR(kFlare.GetIntensity(), c.fIntensity, 0.01f) << c.szName;
	}
}

TEST_F(CSkyRenderTest, SnowDrawsNoMoreThanTheMaximum)
{
	Look();
	m_kSnow.Enable();
	m_kSnow.SetCenter(SVector3(0, 0, 100));
	m_kSnow.Update();
	ASSERT_EQ(m_kSnow.GetParticleCount(), 10u);
	m_kSnow.SetMaxParticleCount(4);
	BeginFrame(0xFF000000);
	m_kSnow.Render();
	STATEMANAGER.EndScene();
	CGraphicDevice::PresentFrame(nullptr);
	EXPECT_EQ(m_kSnow.GetDrawnParticleCount(), 4u);
}

namespace
{
	::testing::AssertionResult Near(const uint8_t* c_pRGB, int r, int g, int b)
	{
		if (std::abs(c_pRGB[0] - r) <= 3 && std::abs(c_pRGB[1] - g) <= 3 && std::abs(c_pRGB[2] - b) <= 3)
			return ::testing::AssertionSuccess();
		return ::testing::AssertionFailure() << "got " << int(c_pRGB[0]) << "," << int(c_pRGB[1]) << "," << int(c_pRGB[2]) << " want " << r << ","
		                                     << g << "," << b;
	}
}

// The screen filter over a frame cleared to (0, 0, 128): its colour blended with its two factors
// over the whole screen, nothing while off, the default factors for numbers the device does not
// know, and every state it changed put back.
TEST_F(CSkyRenderTest, TheScreenFilterBlendsItsColourOverTheWholeScreen)
{
	const float c_fNaN = std::nanf("");
	struct SCase
	{
		const char* szName;
		bool        bOn;
		uint8_t     bySrc, byDest;
		float       afColor[4];
		int         r, g, b;
	};
	const SCase c_akCases[] = {
		{"off", false, 5, 6, {1, 0, 0, 1}, 0, 0, 128},
		{"source alpha over inverse source alpha", true, 5, 6, {1, 0, 0, 0.5f}, 128, 0, 64},
		{"added", true, 2, 2, {0.25f, 0.25f, 0.25f, 1}, 64, 64, 192},
		{"multiplied by the destination", true, 9, 1, {0.5f, 1, 0.5f, 1}, 0, 0, 64},
		{"factor 0 is no blend number", true, 0, 2, {1, 0, 0, 0.5f}, 128, 0, 64},
		{"factor 200 is no blend number", true, 5, 200, {1, 0, 0, 0.5f}, 128, 0, 64},
		{"NaN and out-of-range channels", true, 2, 2, {c_fNaN, 7, -1, 1}, 0, 255, 128},
	};
	Look();
	for (const SCase& c : c_akCases)
	{
		CScreenFilter kFilter;
		kFilter.SetEnable(c.bOn);
		kFilter.SetBlendType(c.bySrc, c.byDest);
		kFilter.SetColor(c.afColor[0], c.afColor[1], c.afColor[2], c.afColor[3]);
		BeginFrame(0xFF000080);
		STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 1);
		STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
		STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
		STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
		SMatrix kProjectionBefore;
		STATEMANAGER.GetTransform(D3DTS_PROJECTION, &kProjectionBefore);
		kFilter.Render();
		EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ZENABLE), 1u) << c.szName;
		EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ALPHABLENDENABLE), 0u) << c.szName;
		EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_SRCBLEND), uint32_t(D3DBLEND_ONE)) << c.szName;
		EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_CW)) << c.szName;
		SMatrix kProjectionAfter;
		STATEMANAGER.GetTransform(D3DTS_PROJECTION, &kProjectionAfter);
		EXPECT_EQ(std::memcmp(&kProjectionBefore, &kProjectionAfter, sizeof(SMatrix)), 0) << c.szName;
		const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
		for (const auto& c_rkAt : {std::pair<uint32_t, uint32_t>{0, 0}, {64, 64}, {127, 127}, {127, 0}})
			EXPECT_TRUE(Near(c_kShot.At(c_rkAt.first, c_rkAt.second), c.r, c.g, c.b)) << c.szName << " at " << c_rkAt.first << "," << c_rkAt.second;
	}
}

// The map's last world pass draws the environment's filter over the sky; switched off, the same
// frame is the sky alone.
TEST_F(CSkyRenderTest, GoldenOfTheEnvironmentsScreenFilterOverTheSky)
{
	SEnvironmentData kData;
	kData.bySkyBoxGradientLevelUpper = 1;
	kData.SkyBoxGradientColorVector  = {Pair(0.2f, 0.4f, 0.8f, 0.5f, 0.7f, 0.9f)};
	kData.bLensFlareEnable           = 0;
	kData.DirLights[0].Direction     = {0.0f, -1.0f, -0.2f};
	kData.bFilteringEnable           = 1;
	kData.FilteringColor             = {0.9f, 0.3f, 0.1f, 0.4f};
	kData.byFilteringAlphaSrc        = 5;
	kData.byFilteringAlphaDest       = 6;
	m_pkMap->SetEnvironmentDataPtr(&kData);
	ASSERT_TRUE(m_pkMap->GetScreenFilter().IsEnable());
	Look();
	BeginSkyFrame();
	m_pkMap->RenderAfterLensFlare();
	const rendertest::SRGBImage c_kFiltered = EndFrameAndCapture();

	m_pkMap->GetScreenFilter().SetEnable(false);
	BeginSkyFrame();
	m_pkMap->RenderAfterLensFlare();
	const rendertest::SRGBImage c_kPlain = EndFrameAndCapture();
	// Each channel is 0.6 of the sky's plus 0.4 of the filter's.
	for (const auto& c_rkAt : {std::pair<uint32_t, uint32_t>{4, 4}, {64, 100}, {120, 60}})
	{
		const uint8_t* c_pPlain = c_kPlain.At(c_rkAt.first, c_rkAt.second);
		const int c_aiFilter[3] = {230, 77, 26};
		const uint8_t* c_pFiltered = c_kFiltered.At(c_rkAt.first, c_rkAt.second);
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(int(c_pFiltered[i]), (int(c_pPlain[i]) * 153 + c_aiFilter[i] * 102) / 255, 3) << c_rkAt.first << "," << c_rkAt.second << " channel " << i;
	}
	EXPECT_TRUE(rendertest::MatchesGolden(c_kFiltered, "world_screen_filter"));
}

// The screen brightening: the whole screen goes toward the brightness colour by the flare's
// intensity, only while the sun is in view and the flare enabled.
TEST_F(CSkyRenderTest, TheScreenBrighteningFollowsTheIntensity)
{
	Look();
	CLensFlare kFlare;
	kFlare.SetBrightnessColor(1.0f, 0.5f, 0.0f);
	struct SCase
	{
		const char* szName;
		SVector3    v3Direction;
		bool        bEnabled;
		float       fIntensity;
	};
	for (const SCase& c : {SCase{"straight ahead", SVector3(0, -1, 0), true, 1.0f},
	                       SCase{"at the top right corner", SVector3(-0.57735f, -1.0f, -0.57735f), true, 0.2929f},
	                       SCase{"behind", SVector3(0, 1, 0), true, 0.0f},
	                       SCase{"disabled", SVector3(0, -1, 0), false, 0.0f}})
	{
		kFlare.SetEnabled(true);
		kFlare.Compute(c.v3Direction);
		kFlare.SetEnabled(c.bEnabled);
		BeginFrame(0xFF000040);
		kFlare.RenderBrightening();
		const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
		const float a = c.fIntensity;
		for (const auto& c_rkAt : {std::pair<uint32_t, uint32_t>{0, 0}, {127, 127}})
			EXPECT_TRUE(Near(c_kShot.At(c_rkAt.first, c_rkAt.second), int(255.0f * a + 0.5f), int(127.5f * a + 0.5f), int(64.0f * (1.0f - a) + 0.5f)))
			    << c.szName;
	}
}

// A full-screen bar blended by an alpha that rounds to 0 (the screen filter, the flare's
// brightening at a trace of intensity) would leave the picture as it is: it is not drawn. One
// whose alpha shows, or blended otherwise, is.
TEST_F(CSkyRenderTest, AScreenBarWithNothingToShowIsNotDrawn)
{
	Look();
	struct SCase { const char* c_szName; uint8_t bySrc, byDest; float fAlpha; bool bDrawn; int b; };
	const SCase c_akCases[] = {
		{"alpha 0", 5, 6, 0.0f, false, 128},
		{"alpha under half a step", 5, 6, 0.0019f, false, 128},
		{"alpha of one step", 5, 6, 0.0021f, true, 128},
		{"added at alpha 0", 2, 2, 0.0f, true, 128},
	};
	for (const SCase& c : c_akCases)
	{
		CScreenFilter kFilter;
		kFilter.SetEnable(true);
		kFilter.SetBlendType(c.bySrc, c.byDest);
		kFilter.SetColor(0.0f, 0.0f, 0.0f, c.fAlpha);
		BeginFrame(0xFF000080);
		const uint32_t c_uBefore = CGraphicDevice::GetDrawCounts().uStateManagerDraws;
		kFilter.Render();
		EXPECT_EQ(CGraphicDevice::GetDrawCounts().uStateManagerDraws != c_uBefore, c.bDrawn) << c.c_szName;
		const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
		EXPECT_TRUE(Near(c_kShot.At(64, 64), 0, 0, c.b)) << c.c_szName;
	}
	CLensFlare kFlare;
	kFlare.SetBrightnessColor(1.0f, 1.0f, 1.0f);
	kFlare.SetEnabled(true);
	kFlare.Compute(SVector3(-0.57735f, -1.0f, -0.57735f));
	ASSERT_GT(kFlare.GetIntensity(), 0.0f);
	BeginFrame(0xFF000080);
	const uint32_t c_uBefore = CGraphicDevice::GetDrawCounts().uStateManagerDraws;
	kFlare.RenderBrightening();
	EXPECT_NE(CGraphicDevice::GetDrawCounts().uStateManagerDraws, c_uBefore) << "the flare's bar at an intensity that shows";
	EndFrameAndCapture();
}

// The flare elements lie on the line from the sun through the screen centre, -1 on the sun, 0
// at the centre and 1 at the mirror point; the brightness scales their red, green, blue and
// alpha. Only "flare1.dds" shows: element 2 (-0.5, white) and element 4 (0.2, blue 0.3 0.5 1).
TEST_F(CSkyRenderTest, FlareElementsSitOnTheSunLineAndFadeAsAWhole)
{
	// The other images clear (the blend takes their alpha): only flare1's elements show.
	for (const char* c_sz : {"flare1.dds", "flare2.dds", "flare3.dds", "flare4.dds", "flare6.dds"})
		WriteBytes(std::string("d:/vesk work/environment/") + c_sz,
		           WriteImage(Solid(16, 16, std::strcmp(c_sz, "flare1.dds") == 0 ? 0xFFFFFFFF : 0x00000000), IMAGE_WRITE_DDS_ARGB));
	CFlare kFlare;
	kFlare.Init("d:/vesk work/environment");
	ASSERT_EQ(kFlare.GetElements().size(), 8u);
	auto Draw = [&](float fIntensity) {
		BeginFrame(0xFF000000);
		kFlare.Render(32.0f, 64.0f, fIntensity);	// the sun left of the centre (64, 64)
		return EndFrameAndCapture();
	};
	const rendertest::SRGBImage c_kFull = Draw(1.0f);
	// Element 2 at 32 + 0.5 x 32 = 48, element 4 at 32 + 1.2 x 32 = 70.4 (each 32 pixels wide).
	const uint8_t* c_pbyWhite = c_kFull.At(42, 64);
	const uint8_t* c_pbyBlue  = c_kFull.At(78, 64);
	EXPECT_GT(c_pbyWhite[0], 200) << "element 2 between the sun and the centre";
	EXPECT_NEAR(c_pbyWhite[0], c_pbyWhite[2], 8) << "white, not the blue element";
	EXPECT_GT(c_pbyBlue[2], 150) << "element 4 past the centre";
	EXPECT_LT(c_pbyBlue[0], c_pbyBlue[2] / 2);
	EXPECT_LT(c_kFull.At(4, 64)[0], 8) << "nothing drawn at the screen's edge";

	const rendertest::SRGBImage c_kHalf = Draw(0.5f);
	for (int iChannel = 0; iChannel < 3; ++iChannel)
	{
		// Colour and alpha each halved: a quarter of the full picture, the blend taking the alpha.
		const int c_iFull = c_kFull.At(42, 64)[iChannel], c_iHalf = c_kHalf.At(42, 64)[iChannel];
		EXPECT_NEAR(c_iHalf, c_iFull / 4, 8) << "channel " << iChannel;
	}
}
