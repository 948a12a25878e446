// Trees at distance drawn through the forest pass, the state cache and the inline bridge on
// llvmpipe, headless: beyond nine tree heights only the billboards of the two trees remain,
// each cut from its composite image (written by the image writer), compared with a golden image;
// and the leaves' alpha test of the plain and the shadow-style passes.
#include "tests/graphics/ImageTestSupport.h"
#include "tests/world/TreeTestSupport.h"

#include "base/CRC32.h"
#include "world/SpeedTreeForestDirectX8.h"
#include "world/SpeedTreeWrapper.h"
#include "world/treekit/SpeedTreeRT.h"
#include "graphics/GraphicBase.h"
#include "graphics/StateManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

using namespace imagetest;

namespace
{
	// The top-left quarter: a crown over a trunk; the rest clear (a wrapped sample shows nothing).
	SRGBAImage Composite(uint32_t dwCrown, uint32_t dwTrunk)
	{
		SRGBAImage k = Solid(32, 32, 0x00204020);
		for (uint32_t y = 0; y < 16; ++y)
			for (uint32_t x = 0; x < 16; ++x)
			{
				const bool     c_bTrunk = y >= 11 && x >= 6 && x < 10;
				const bool     c_bCrown = !c_bTrunk && y < 11 && (x - 8) * (x - 8) + (y - 6) * (y - 6) < 30;
				const uint32_t c_dw     = c_bTrunk ? dwTrunk : c_bCrown ? dwCrown : 0x00000000;
				uint8_t* p = &k.vecPixels[(size_t(y) * k.uWidth + x) * 4];
				p[0] = uint8_t(c_dw >> 16);
				p[1] = uint8_t(c_dw >> 8);
				p[2] = uint8_t(c_dw);
				p[3] = uint8_t(c_dw >> 24);
			}
		return k;
	}

	class CTreeRenderTest : public CImageTest
	{
	protected:
		CCameraManager m_kCameras;
		CScreen        m_kScreen;
	};
}

TEST_F(CTreeRenderTest, BillboardsOfTwoTreesAtDistance)
{
	CSpeedTreeRT::ResetProcessSettings();
	STreeDescription kOak = treetest::Oak();
	STreeDescription kFir = treetest::Fir();
	kOak.kBillboard.afRegion[0] = kFir.kBillboard.afRegion[0] = 0.0f;
	kOak.kBillboard.afRegion[1] = kFir.kBillboard.afRegion[1] = 0.0f;
	kOak.kBillboard.afRegion[2] = kFir.kBillboard.afRegion[2] = 0.5f;
	kOak.kBillboard.afRegion[3] = kFir.kBillboard.afRegion[3] = 0.5f;
	WriteText("tree/oak.spt", treetest::TreeFile(kOak));
	WriteText("tree/fir.spt", treetest::TreeFile(kFir));
	WriteBytes("tree/oak_leaves.dds", WriteImage(Composite(0xFF30A030, 0xFF704020), IMAGE_WRITE_DDS_ARGB));
	WriteBytes("tree/fir_needles.dds", WriteImage(Composite(0xFF106040, 0xFF503018), IMAGE_WRITE_DDS_ARGB));

	CSpeedTreeForestDirectX8 kForest;
	ASSERT_TRUE(kForest.CreateInstance(-900, 0, 0, GetCaseCRC32("tree/oak.spt", 12), "tree/oak.spt"));
	ASSERT_TRUE(kForest.CreateInstance(900, 0, 0, GetCaseCRC32("tree/fir.spt", 12), "tree/fir.spt"));

	BeginFrame(0xFF8090C0);
	STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 1);
	STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
	m_kScreen.SetPerspective(9.0f, 1.0f, 100.0f, 100000.0f);
	ASSERT_TRUE(m_kScreen.SetEyeCamera(0, -14000, 450, 0, 0, 450, 0, 0, 1));
	kForest.Render(CSpeedTreeForestDirectX8::RENDER_ALL);
	EXPECT_TRUE(rendertest::MatchesGolden(EndFrameAndCapture(), "tree_billboards_far"));
	kForest.Clear();
	CSpeedTreeRT::ResetProcessSettings();
}

// The shadow-style passes test the leaves' alpha at greater-or-equal: leaves whose composite
// alpha is exactly the near leaves' reference (84) vanish in the plain pass and show in both.
TEST_F(CTreeRenderTest, ShadowStylePassesKeepLeavesAtTheirReference)
{
	CSpeedTreeRT::ResetProcessSettings();
	WriteText("tree/oak.spt", treetest::TreeFile(treetest::Oak()));
	WriteBytes("tree/oak_leaves.dds", WriteImage(Solid(16, 16, 0x5430C030), IMAGE_WRITE_DDS_ARGB));
	CSpeedTreeForestDirectX8 kForest;
	ASSERT_TRUE(kForest.CreateInstance(0, 0, 0, GetCaseCRC32("tree/oak.spt", 12), "tree/oak.spt"));
	auto LeafPixels = [&](uint32_t dwFlags) {
		BeginFrame(0xFF000000);
		STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 1);
		STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
		m_kScreen.SetPerspective(40.0f, 1.0f, 100.0f, 20000.0f);
		EXPECT_TRUE(m_kScreen.SetEyeCamera(0, -2500, 450, 0, 0, 450, 0, 0, 1));
		kForest.Render(dwFlags);
		const rendertest::SRGBImage c_kImage = EndFrameAndCapture();
		uint32_t uLit = 0;
		for (uint32_t y = 0; y < c_kImage.uHeight; ++y)
			for (uint32_t x = 0; x < c_kImage.uWidth; ++x)
				uLit += c_kImage.At(x, y)[1] > 0x20 ? 1u : 0u;
		return uLit;
	};
	using F = CSpeedTreeForestDirectX8;
	EXPECT_EQ(LeafPixels(F::RENDER_LEAVES), 0u) << "plain: alpha 84 is not greater than 84";
	EXPECT_GT(LeafPixels(F::RENDER_LEAVES | F::RENDER_SHADOW_MASK), 0u) << "0x40";
	EXPECT_GT(LeafPixels(F::RENDER_LEAVES | F::RENDER_SHADOW), 0u) << "0x20";
	EXPECT_EQ(LeafPixels(F::RENDER_LEAVES), 0u) << "plain again: the pass gave the function back";
	kForest.Clear();
	CSpeedTreeRT::ResetProcessSettings();
}

// ---------------------------------------------------------------------------------------------
// Trees near the camera drawn by the branch and leaf vertex programs through the forest pass,
// beside a patch of ground lit and fogged by the device as the terrain is.

namespace
{
	float s_fWindClock = 10.0f;
	float WindClock() { return s_fWindClock; }

	constexpr uint32_t c_dwSky = 0xFF203040;

	uint32_t FloatBits(float f)
	{
		uint32_t dw;
		std::memcpy(&dw, &f, 4);
		return dw;
	}

	struct SLightSet
	{
		float afDirection[3];
		float afAmbient[4];
		float afDiffuse[4];
	};

	class CTreeProgramTest : public CTreeRenderTest
	{
	protected:
		CTreeProgramTest() { m_uWidth = m_uHeight = 256; }
		void SetUp() override
		{
			CTreeRenderTest::SetUp();
			CSpeedTreeRT::ResetProcessSettings();
			CSpeedTreeForestDirectX8::SetClock(&WindClock);
			s_fWindClock = 10.0f;
			WriteText("tree/oak.spt", treetest::TreeFile(treetest::Oak()));
			WriteBytes("tree/oak_bark.dds", WriteImage(Solid(16, 16, 0xFFC09060), IMAGE_WRITE_DDS_ARGB));
			WriteBytes("tree/oak_leaves.dds", WriteImage(Solid(16, 16, 0xFF70E070), IMAGE_WRITE_DDS_ARGB));
			m_pkForest = std::make_unique<CSpeedTreeForestDirectX8>();
			ASSERT_TRUE(m_pkForest->SetupLights());
			ASSERT_TRUE(m_pkForest->CreateInstance(0, 0, 0, GetCaseCRC32("tree/oak.spt", 12), "tree/oak.spt"));
		}
		void TearDown() override
		{
			m_pkForest.reset();
			CSpeedTreeForestDirectX8::SetClock(nullptr);
			CSpeedTreeRT::ResetProcessSettings();
			CTreeRenderTest::TearDown();
		}

		// The same light for the forest and for the device's light 0 (the terrain's).
		void Light(const SLightSet& c_rk)
		{
			m_pkForest->SetLight(c_rk.afDirection, c_rk.afAmbient, c_rk.afDiffuse);
			SD3DLight kLight{};
			kLight.Type      = 3;
			kLight.Direction = {c_rk.afDirection[0], c_rk.afDirection[1], c_rk.afDirection[2]};
			kLight.Ambient   = {c_rk.afAmbient[0], c_rk.afAmbient[1], c_rk.afAmbient[2], c_rk.afAmbient[3]};
			kLight.Diffuse   = {c_rk.afDiffuse[0], c_rk.afDiffuse[1], c_rk.afDiffuse[2], c_rk.afDiffuse[3]};
			m_kLight = kLight;
		}

		// Linear range fog from the start to the end (the map's form), for the device and the forest.
		void Fog(bool bOn, float fStart, float fEnd)
		{
			m_bFog = bOn;
			m_fFogStart = fStart;
			m_fFogEnd = fEnd;
			m_pkForest->SetFog(fStart, fEnd);
		}

		// One frame: the ground patch right of the tree, lit by light 0, then the forest pass.
		rendertest::SRGBImage Frame()
		{
			BeginFrame(c_dwSky);
			STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 1);
			STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
			STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, m_bFog ? 1 : 0);
			STATEMANAGER.SetRenderState(D3DRS_FOGCOLOR, 0xFFB0B0B0);
			STATEMANAGER.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
			STATEMANAGER.SetRenderState(D3DRS_RANGEFOGENABLE, 1);
			STATEMANAGER.SetRenderState(D3DRS_FOGSTART, FloatBits(m_fFogStart));
			STATEMANAGER.SetRenderState(D3DRS_FOGEND, FloatBits(m_fFogEnd));
			m_kScreen.SetPerspective(40.0f, 1.0f, 100.0f, 20000.0f);
			EXPECT_TRUE(m_kScreen.SetEyeCamera(0, -2500, 450, 0, 0, 450, 0, 0, 1));

			STATEMANAGER.SetLight(0, &m_kLight);
			STATEMANAGER.LightEnable(0, true);
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 1);
			STATEMANAGER.SetRenderState(D3DRS_AMBIENT, 0);
			const SD3DMaterial c_kWhite = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
			STATEMANAGER.SetMaterial(&c_kWhite);
			STATEMANAGER.SetTexture(0, nullptr);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
			STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
			SMatrix kIdentity = SMatrix::Identity();
			STATEMANAGER.SetTransform(D3DTS_WORLD, &kIdentity);
			// A square of ground facing up, from x 700 to 1300, right of the tree.
			const float c_afGround[4][6] = {{700, -600, 0, 0, 0, 1}, {1300, -600, 0, 0, 0, 1}, {700, 400, 0, 0, 0, 1}, {1300, 400, 0, 0, 0, 1}};
			STATEMANAGER.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
			STATEMANAGER.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c_afGround, 24);
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);

			m_pkForest->Render(CSpeedTreeForestDirectX8::RENDER_ALL);
			if (m_fnAfterForest)
				m_fnAfterForest();
			return EndFrameAndCapture();
		}

		static bool IsSky(const uint8_t* c_p) { return c_p[0] == 0x20 && c_p[1] == 0x30 && c_p[2] == 0x40; }
		// The mean colour of the non-sky pixels left (tree) or right (ground) of column x.
		static void Mean(const rendertest::SRGBImage& c_rk, bool bRight, uint32_t uColumn, double adOut[3])
		{
			double ad[3] = {0, 0, 0};
			uint32_t uCount = 0;
			for (uint32_t y = 0; y < c_rk.uHeight; ++y)
				for (uint32_t x = bRight ? uColumn : 0; x < (bRight ? c_rk.uWidth : uColumn); ++x)
					if (!IsSky(c_rk.At(x, y)))
					{
						for (int i = 0; i < 3; ++i)
							ad[i] += c_rk.At(x, y)[i];
						++uCount;
					}
			for (int i = 0; i < 3; ++i)
				adOut[i] = uCount ? ad[i] / uCount : 0.0;
		}

		std::unique_ptr<CSpeedTreeForestDirectX8> m_pkForest;
		std::function<void()> m_fnAfterForest;	// after the forest pass, before the frame ends
		SD3DLight m_kLight{};
		bool      m_bFog      = false;
		float     m_fFogStart = 0.0f, m_fFogEnd = 1.0f;
	};

	const SLightSet c_kDay   = {{-0.5f, 0.4f, -0.77f}, {0.35f, 0.35f, 0.3f, 1.0f}, {0.8f, 0.75f, 0.6f, 1.0f}};
	// The night: the day's light dimmed and turned blue, channel by channel.
	constexpr float c_afNight[3] = {0.35f, 0.45f, 0.8f};
	const SLightSet c_kNight = {{-0.5f, 0.4f, -0.77f},
	                            {0.35f * c_afNight[0], 0.35f * c_afNight[1], 0.3f * c_afNight[2], 1.0f},
	                            {0.8f * c_afNight[0], 0.75f * c_afNight[1], 0.6f * c_afNight[2], 1.0f}};
	constexpr uint32_t c_uTreeColumns = 205;	// the tree stands left of this column, the ground right of it
}

// The wind bends the tree between two moments of its clock: only tree pixels change. Without
// wind the two moments draw the same picture.
TEST_F(CTreeProgramTest, TheWindMovesOnlyTheTreeAndStopsWithoutStrength)
{
	ASSERT_TRUE(IsRenderWorkerOn()) << "the draws and their constants go through the worker's ring";
	ASSERT_TRUE(CSpeedTreeForestDirectX8::GetBranchShader() && IsVertexProgramReady(XLAT_VP_TREE_BRANCH));
	ASSERT_TRUE(IsVertexProgramReady(XLAT_VP_TREE_LEAF));
	Light(c_kDay);
	struct SCase
	{
		const char* c_szName;
		float       fStrength;
		bool        bMoves;
	};
	const SCase c_akCases[] = {{"full wind", 1.0f, true}, {"no wind", 0.0f, false}};
	for (const SCase& c_rk : c_akCases)
	{
		m_pkForest->SetWindStrength(c_rk.fStrength);
		s_fWindClock += 1.0f;
		const rendertest::SRGBImage c_kA = Frame();
		s_fWindClock += 0.7f;
		const rendertest::SRGBImage c_kB = Frame();
		ASSERT_EQ(c_kA.vecRGB.size(), c_kB.vecRGB.size());
		uint32_t uChanged = 0, uChangedOutside = 0, uTree = 0;
		for (uint32_t y = 0; y < c_kA.uHeight; ++y)
			for (uint32_t x = 0; x < c_kA.uWidth; ++x)
			{
				const bool c_bTree = x < c_uTreeColumns && (!IsSky(c_kA.At(x, y)) || !IsSky(c_kB.At(x, y)));
				uTree += c_bTree ? 1u : 0u;
				if (std::memcmp(c_kA.At(x, y), c_kB.At(x, y), 3) == 0)
					continue;
				++uChanged;
				uChangedOutside += c_bTree ? 0u : 1u;
			}
		EXPECT_GT(uTree, 1000u) << c_rk.c_szName;
		EXPECT_EQ(uChangedOutside, 0u) << c_rk.c_szName << ": the ground and the sky stay";
		if (!c_rk.bMoves)
		{
			EXPECT_EQ(uChanged, 0u) << c_rk.c_szName;
			continue;
		}
		EXPECT_GT(uChanged, 200u) << c_rk.c_szName;
		EXPECT_TRUE(rendertest::MatchesGolden(c_kB, "tree_programs_wind"));
	}
}

// Day and night: the tree's colour changes channel by channel as the ground beside it does,
// both lit by the same directional light.
TEST_F(CTreeProgramTest, TheTreeTakesTheLightAsTheGroundDoes)
{
	m_pkForest->SetWindStrength(0.0f);
	Light(c_kDay);
	const rendertest::SRGBImage c_kDay1 = Frame();
	Light(c_kNight);
	const rendertest::SRGBImage c_kNight1 = Frame();
	EXPECT_TRUE(rendertest::MatchesGolden(c_kNight1, "tree_programs_night"));
	double adTreeDay[3], adTreeNight[3], adGroundDay[3], adGroundNight[3];
	Mean(c_kDay1, false, c_uTreeColumns, adTreeDay);
	Mean(c_kNight1, false, c_uTreeColumns, adTreeNight);
	Mean(c_kDay1, true, c_uTreeColumns, adGroundDay);
	Mean(c_kNight1, true, c_uTreeColumns, adGroundNight);
	for (int i = 0; i < 3; ++i)
	{
		ASSERT_GT(adTreeDay[i], 20.0) << "channel " << i;
		ASSERT_GT(adGroundDay[i], 20.0) << "channel " << i;
		const double c_dTree = adTreeNight[i] / adTreeDay[i], c_dGround = adGroundNight[i] / adGroundDay[i];
		EXPECT_NEAR(c_dGround, c_afNight[i], 0.05) << "channel " << i;
		EXPECT_NEAR(c_dTree, c_dGround, 0.06) << "channel " << i << ": the tree follows the ground";
	}
	// Turned away from the light the tree keeps only its ambient share: darker than lit.
	SLightSet kBehind = c_kDay;
	for (float& rf : kBehind.afDirection)
		rf = -rf;
	Light(kBehind);
	double adTreeBehind[3];
	Mean(Frame(), false, c_uTreeColumns, adTreeBehind);
	EXPECT_LT(adTreeBehind[0] + adTreeBehind[1] + adTreeBehind[2], 0.95 * (adTreeDay[0] + adTreeDay[1] + adTreeDay[2]));
}

// Fog that ends before the tree covers it and the ground alike; half-way fog mixes both.
TEST_F(CTreeProgramTest, FogReachesTheTreeAsItReachesTheGround)
{
	m_pkForest->SetWindStrength(0.0f);
	Light(c_kDay);
	const rendertest::SRGBImage c_kClear = Frame();
	Fog(true, 100.0f, 1500.0f);
	const rendertest::SRGBImage c_kThick = Frame();
	uint32_t uShown = 0, uFogged = 0, uTreeFogged = 0;
	for (uint32_t y = 0; y < c_kClear.uHeight; ++y)
		for (uint32_t x = 0; x < c_kClear.uWidth; ++x)
		{
			if (IsSky(c_kClear.At(x, y)))
				continue;
			++uShown;
			const uint8_t* p = c_kThick.At(x, y);
			const bool c_bFog = std::abs(p[0] - 0xB0) <= 2 && std::abs(p[1] - 0xB0) <= 2 && std::abs(p[2] - 0xB0) <= 2;
			uFogged += c_bFog ? 1u : 0u;
			uTreeFogged += c_bFog && x < c_uTreeColumns ? 1u : 0u;
		}
	EXPECT_GT(uTreeFogged, 1000u);
	EXPECT_GT(uFogged, uShown * 97 / 100) << "every tree and ground pixel is the fog colour";
	Fog(true, 1500.0f, 4500.0f);
	EXPECT_TRUE(rendertest::MatchesGolden(Frame(), "tree_programs_fog"));
}

namespace
{
	// The same trees translated on the main thread: the constants then go with the draw
	// directly instead of through the worker's ring.
	class CTreeProgramInlineTest : public CTreeProgramTest
	{
	protected:
		void SetUp() override
		{
			FILE* fp = std::fopen("bgfx.ini", "w");
			ASSERT_NE(fp, nullptr);
			std::fprintf(fp, "[bgfx]\nK4_XLAT_THREAD=0\n");
			std::fclose(fp);
			CTreeProgramTest::SetUp();
		}
		void TearDown() override
		{
			CTreeProgramTest::TearDown();
			std::remove("bgfx.ini");
		}
	};
}

TEST_F(CTreeProgramInlineTest, TheMainThreadDrawsTheTreesTheWorkerDraws)
{
	ASSERT_FALSE(IsRenderWorkerOn());
	m_pkForest->SetWindStrength(0.0f);
	Light(c_kNight);
	EXPECT_TRUE(rendertest::MatchesGolden(Frame(), "tree_programs_night"));
	m_fnAfterForest = [] {
		const float c_afZero[XLAT_VP_REGISTERS * 4] = {};
		STATEMANAGER.SetVertexShaderConstant(XLAT_VP_FIRST_REGISTER, c_afZero, XLAT_VP_REGISTERS);
	};
	EXPECT_TRUE(rendertest::MatchesGolden(Frame(), "tree_programs_night")) << "constants set after the draws";
}

TEST_F(CTreeProgramTest, ConstantsSetAfterTheDrawsReachNoneOfThem)
{
	ASSERT_TRUE(IsRenderWorkerOn());
	m_pkForest->SetWindStrength(0.0f);
	Light(c_kNight);
	// The registers the programs read, cleared once the pass has recorded its draws: the ring
	// must carry each draw's own copy to the worker.
	m_fnAfterForest = [] {
		const float c_afZero[XLAT_VP_REGISTERS * 4] = {};
		STATEMANAGER.SetVertexShaderConstant(XLAT_VP_FIRST_REGISTER, c_afZero, XLAT_VP_REGISTERS);
	};
	EXPECT_TRUE(rendertest::MatchesGolden(Frame(), "tree_programs_night"));
}
