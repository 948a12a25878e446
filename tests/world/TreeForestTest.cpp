// The tree forest without trees to draw: fog registers, the wind clock, the light registers,
// the two vertex declarations and the answers for files that are missing or no tree at all.
#include "graphics/StateManager.h"
#include "tests/world/MapTestSupport.h"
#include "world/SpeedTreeForestDirectX8.h"
#include "world/SpeedTreeWrapper.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace maptest;

namespace
{
	TEST(TreeForestFog, RangeAndFactorWithEmptyAndReversedRanges)
	{
		struct SCase
		{
			const char* c_szName;
			float       fStart, fEnd, fFactor;
		};
		const SCase c_akCases[] = {
			{"a range", 1000.0f, 5000.0f, 1.0f / 4000.0f},
			{"end at the start", 3000.0f, 3000.0f, 0.0f},
			{"end before the start", 5000.0f, 1000.0f, 0.0f},
			{"tiny range", 0.0f, 0.5f, 2.0f},
		};
		CSpeedTreeForestDirectX8 kForest;
		for (const SCase& c_rk : c_akCases)
		{
			kForest.SetFog(c_rk.fStart, c_rk.fEnd);
			const float* c_pf = kForest.GetFogRegister();
			EXPECT_EQ(c_pf[0], c_rk.fStart) << c_rk.c_szName;
			EXPECT_EQ(c_pf[1], c_rk.fEnd) << c_rk.c_szName;
			EXPECT_TRUE(std::isfinite(c_pf[2])) << c_rk.c_szName;
			EXPECT_FLOAT_EQ(c_pf[2], c_rk.fFactor) << c_rk.c_szName;
		}
	}

	// The wind moves by the time since the previous call, not since the first: three callers of
	// one frame add nothing after the first, and a clock that goes back adds nothing.
	TEST(TreeForestWind, AdvancesByTheTimeSinceThePreviousCall)
	{
		struct SStep
		{
			float fClock, fAccumulated;
		};
		const SStep c_akSteps[] = {
			{100.0f, 0.0f}, {100.5f, 0.5f}, {100.5f, 0.5f}, {100.5f, 0.5f}, {101.0f, 1.0f}, {99.0f, 1.0f}, {103.0f, 3.0f},
		};
		CStateManager kStates;
		CSpeedTreeForestDirectX8 kForest;
		kForest.SetWindStrength(0.5f);
		for (const SStep& c_rk : c_akSteps)
		{
			kForest.AdvanceTime(c_rk.fClock);
			EXPECT_FLOAT_EQ(kForest.GetAccumulatedTime(), c_rk.fAccumulated) << "clock " << c_rk.fClock;
		}
		EXPECT_GT(kForest.GetWindPhase(0), 0.0f);
		// Equal steps move an oscillator equally whatever the running time.
		CSpeedTreeForestDirectX8 kEarly;
		kEarly.SetWindStrength(0.5f);
		kEarly.AdvanceTime(0.0f);
		kEarly.AdvanceTime(0.25f);
		CSpeedTreeForestDirectX8 kLate;
		kLate.SetWindStrength(0.5f);
		kLate.AdvanceTime(5000.0f);
		kLate.AdvanceTime(5000.25f);
		for (uint32_t i = 0; i < CSpeedTreeForest::WIND_MATRIX_COUNT; ++i)
			EXPECT_NEAR(kEarly.GetWindPhase(i), kLate.GetWindPhase(i), 1e-4f) << "oscillator " << i;
		// A calm forest leaves its matrices upright.
		CSpeedTreeForestDirectX8 kCalm;
		kCalm.AdvanceTime(1.0f);
		kCalm.AdvanceTime(2.0f);
		EXPECT_TRUE(kCalm.GetWindMatrix(0) == SMatrix::Identity());
		EXPECT_FALSE(kLate.GetWindMatrix(0) == SMatrix::Identity());
	}

	TEST(TreeForestLight, RegistersKeepDirectionWithW1AndColours)
	{
		CSpeedTreeForestDirectX8 kForest;
		const float c_afDirection[3] = {0.5f, -0.25f, -1.0f};
		const float c_afAmbient[4]   = {0.1f, 0.2f, 0.3f, 0.4f};
		const float c_afDiffuse[4]   = {0.9f, 0.8f, 0.7f, 0.6f};
		kForest.SetLight(c_afDirection, c_afAmbient, c_afDiffuse);
		const float c_afExpected[12] = {0.5f, -0.25f, -1.0f, 1.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.9f, 0.8f, 0.7f, 0.6f};
		for (int i = 0; i < 12; ++i)
			EXPECT_EQ(kForest.GetLightRegisters()[i], c_afExpected[i]) << "value " << i;
	}

	TEST(TreeForestShaders, ProgramsOverTheBranchAndLeafVertices)
	{
		// Branches: position, colour and two coordinate pairs (32 bytes); leaves: position, colour,
		// one pair and a four-float set (40 bytes).
		constexpr uint32_t c_dwBranch = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;
		constexpr uint32_t c_dwLeaf   = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT4, 1);
		const SVertexProgram* c_pkBranch = CreateBranchVertexShader();
		const SVertexProgram* c_pkLeaf   = CreateLeafVertexShader();
		ASSERT_TRUE(c_pkBranch && c_pkLeaf);
		EXPECT_EQ(c_pkBranch->dwFVF, c_dwBranch);
		EXPECT_EQ(c_pkLeaf->dwFVF, c_dwLeaf);
		EXPECT_EQ(c_pkBranch->uProgram, uint32_t(XLAT_VP_TREE_BRANCH));
		EXPECT_EQ(c_pkLeaf->uProgram, uint32_t(XLAT_VP_TREE_LEAF));
		EXPECT_EQ(sizeof(CSpeedTreeWrapper::SBranchVertex), 32u);
		EXPECT_EQ(sizeof(CSpeedTreeWrapper::SLeafProgramVertex), 40u);
		EXPECT_EQ(sizeof(CSpeedTreeWrapper::SLeafVertex), 24u);
		// The branch program reads a normal as two 11-bit octahedral coordinates: up is the
		// middle of the square, down its corner (tests/render_bridge draws with these values).
		const float c_afUp[3] = {0.0f, 0.0f, 1.0f}, c_afDown[3] = {0.0f, 0.0f, -1.0f}, c_afZero[3] = {0.0f, 0.0f, 0.0f};
		EXPECT_EQ(CSpeedTreeWrapper::PackNormal(c_afUp), 1024.0f * 2048.0f + 1024.0f);
		EXPECT_EQ(CSpeedTreeWrapper::PackNormal(c_afDown), 2047.0f * 2048.0f + 2047.0f);
		EXPECT_EQ(CSpeedTreeWrapper::PackNormal(c_afZero), CSpeedTreeWrapper::PackNormal(c_afUp)) << "no direction: up";
		delete c_pkBranch;
		delete c_pkLeaf;

		// The process-wide pair: handing the same pair back, or one of it with a new one,
		// keeps what is still named (a sanitizer build sees any freed one used).
		CSpeedTreeForestDirectX8 kForest;
		ASSERT_TRUE(CSpeedTreeForestDirectX8::InitVertexShaders());
		const SVertexProgram* c_pkLeafNow = CSpeedTreeForestDirectX8::GetLeafShader();
		kForest.SetShaders(CSpeedTreeForestDirectX8::GetBranchShader(), c_pkLeafNow);
		kForest.SetShaders(CreateBranchVertexShader(), c_pkLeafNow);
		EXPECT_EQ(CSpeedTreeForestDirectX8::GetBranchShader()->dwFVF, c_dwBranch);
		EXPECT_EQ(CSpeedTreeForestDirectX8::GetLeafShader()->dwFVF, c_dwLeaf);
		EXPECT_TRUE(kForest.SetupLights());
	}

	TEST(TreeForestFiles, MissingAndBrokenTreeFilesMakeNoTree)
	{
		CMapWorld kWorld;
		kWorld.AddFile("d:/vesk work/tree/broken.spt", "this is no tree description");
		ASSERT_TRUE(kWorld.Seal());
		CSpeedTreeForestDirectX8 kForest;
		std::string strErrors;
		strErrors = ErrorsOf([&] { EXPECT_EQ(kForest.CreateInstance(0, 0, 0, 7, "d:/vesk work/tree/missing.spt"), nullptr); });
		strErrors = ErrorsOf([&] { EXPECT_EQ(kForest.CreateInstance(0, 0, 0, 8, "d:/vesk work/tree/broken.spt"), nullptr); });
		EXPECT_NE(strErrors.find("SpeedTreeRT Error: "), std::string::npos);
		EXPECT_TRUE(kForest.GetMainTreeMap().empty());
		// Nothing to draw and nothing to delete: neither call may touch a tree.
		kForest.DeleteInstance(nullptr);
		kForest.Render(CSpeedTreeForestDirectX8::RENDER_ALL);
	}
}
