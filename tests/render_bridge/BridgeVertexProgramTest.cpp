// The tree branch and leaf vertex programs as the bridge runs them: a full-screen triangle whose
// vertices name a normal and a wind matrix, drawn with a copy of the constant registers, read back
// from the centre of the screen: the light's diffuse and ambient share, the wind matrix moving the
// triangle by the vertex's weight, and the fixed-function stage for a format the program cannot read.
#include "render_bridge/BgfxBridge.h"
#include "render_bridge/BgfxBridgeState.h"
#include "tests/render_bridge/BridgeGolden.h"
#include "tests/render_bridge/RawDrawStates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
	// The branch layout: position, colour, texture 0, then the packed normal and index + weight.
	struct SBranchVertex { float x, y, z; uint32_t dwColor; float u, v, fNormal, fWind; };
	// The leaf layout: position, colour, texture 0, then the normal and index + weight.
	struct SLeafVertex { float x, y, z; uint32_t dwColor; float u, v, nx, ny, nz, fWind; };

	// Octahedral normals packed as two 11-bit coordinates (a * 2048 + b): straight up is the
	// middle of the square, straight down its corner.
	constexpr float c_fUp   = 1024.0f * 2048.0f + 1024.0f;
	constexpr float c_fDown = 2047.0f * 2048.0f + 2047.0f;

	constexpr uint32_t c_dwBranchFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;
	constexpr uint32_t c_dwLeafFVF   = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT4, 1);

	class BridgeVertexProgram : public ::testing::Test, protected k4test::SRawDrawStates
	{
	protected:
		void SetUp() override
		{
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
			setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
			ResetRawDrawStates();
			ASSERT_TRUE(Bgfx::Init(nullptr, 16, 16, true));
			// Four still wind matrices, light straight down, ambient 0.2, diffuse (0.5, 0.25, 0).
			for (int m = 0; m < 4; ++m)
				for (int r = 0; r < 4; ++r)
					m_aafConstants[54 + 4 * m + r][r] = 1.0f;
			const float c_afLight[3][4] = {{0, 0, -1, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.5f, 0.25f, 0.0f, 1}};
			std::memcpy(m_aafConstants[71], c_afLight, sizeof(c_afLight));
		}
		void TearDown() override { Bgfx::Shutdown(); }

		// The centre pixel of one frame drawing the white triangle with the program over the format.
		void Draw(uint32_t uProgram, uint32_t dwFVF, float fNormal, float fWind, uint8_t* pbyRGB)
		{
			SBranchVertex akBranch[3] = {{-1, -1, 0.5f, 0xFFFFFFFF, 0, 0, fNormal, fWind}, {-1, 3, 0.5f, 0xFFFFFFFF, 0, 0, fNormal, fWind},
			                             {3, -1, 0.5f, 0xFFFFFFFF, 0, 0, fNormal, fWind}};
			SLeafVertex akLeaf[3];
			for (int i = 0; i < 3; ++i)
				akLeaf[i] = {akBranch[i].x, akBranch[i].y, 0.5f, 0xFFFFFFFF, 0, 0, 0, 0, fNormal == c_fDown ? -1.0f : 1.0f, fWind};
			const bool c_bLeaf = dwFVF == c_dwLeafFVF;
			SXlatDrawCommand c{};
			c.iKind = XLAT_DRAW_USER;
			c.ePrimType = D3DPT_TRIANGLELIST;
			c.uPrimCount = 1;
			c.pRenderStates = m_adwRS;
			for (int i = 0; i < 3; ++i) c.apStageStates[i] = m_adwStage[i];
			for (int i = 0; i < 2; ++i) c.apSamplerStates[i] = m_adwSampler[i];
			c.pWorld = c.pView = c.pProjection = m_afIdentity;
			c.pMaterial = &m_kMaterial;
			c.dwFVF = dwFVF;
			for (uint32_t i = 0; i < 6; ++i) c.auVersions[i] = ++m_uVersion;
			c.pVertexData = c_bLeaf ? static_cast<const void*>(akLeaf) : akBranch;
			c.uVertexStride = c_bLeaf ? sizeof(SLeafVertex) : sizeof(SBranchVertex);
			SXlatDrawRequest kRequest;
			kRequest.uVertexProgram   = uProgram;
			kRequest.pVertexConstants = &m_aafConstants[0][0];
			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF000000, 1.0f);
			Bgfx::GetCurrentViewport(&c.viewport);
			Bgfx::SubmitDraw(c, kRequest);
			Bgfx::RequestScreenShot("program", k4test::SaveBridgeShot);
			Bgfx::EndFrame();
			const k4test::SBridgeShot& c_rkShot = k4test::BridgeShot();
			ASSERT_EQ(c_rkShot.w, 16u);
			std::memcpy(pbyRGB, &c_rkShot.vecRGB[(8 * 16 + 8) * 3], 3);
		}

		float    m_aafConstants[XLAT_VP_MAX_REGISTERS][4] = {};
		uint32_t m_uVersion = 100;
	};
}

TEST_F(BridgeVertexProgram, LightWindAndTheFormatsItReads)
{
	ASSERT_TRUE(Bgfx::IsVertexProgramReady(XLAT_VP_TREE_BRANCH));
	ASSERT_TRUE(Bgfx::IsVertexProgramReady(XLAT_VP_TREE_LEAF));
	struct SCase
	{
		const char* c_szName;
		uint32_t    uProgram, dwFVF;
		float       fNormal, fWind;
		bool        bMoved;		// matrix 0 of the constants moves the triangle off the centre
		uint8_t     abyRGB[3];
	};
	const SCase c_akCases[] = {
		{"branch facing the light: ambient + diffuse", XLAT_VP_TREE_BRANCH, c_dwBranchFVF, c_fUp, 0.0f, false, {179, 115, 51}},
		{"branch turned away: ambient alone", XLAT_VP_TREE_BRANCH, c_dwBranchFVF, c_fDown, 0.0f, false, {51, 51, 51}},
		{"leaf facing the light", XLAT_VP_TREE_LEAF, c_dwLeafFVF, c_fUp, 0.0f, false, {179, 115, 51}},
		{"weight 0 keeps the vertex where it is", XLAT_VP_TREE_BRANCH, c_dwBranchFVF, c_fUp, 0.0f, true, {179, 115, 51}},
		{"weight near 1 takes the matrix's move", XLAT_VP_TREE_BRANCH, c_dwBranchFVF, c_fUp, 0.999f, true, {0, 0, 0}},
		{"matrix 1 named, matrix 0 moved: it stays", XLAT_VP_TREE_LEAF, c_dwLeafFVF, c_fUp, 1.999f, true, {179, 115, 51}},
		{"leaf program over the branch format: fixed-function", XLAT_VP_TREE_LEAF, c_dwBranchFVF, c_fUp, 0.0f, false, {255, 255, 255}},
		{"no program", XLAT_VP_NONE, c_dwBranchFVF, c_fUp, 0.0f, false, {255, 255, 255}},
	};
	for (const SCase& c_rk : c_akCases)
	{
		m_aafConstants[54][3] = c_rk.bMoved ? 2.0f : 0.0f;	// x + 2: the whole screen right of the triangle
		uint8_t abyRGB[3];
		Draw(c_rk.uProgram, c_rk.dwFVF, c_rk.fNormal, c_rk.fWind, abyRGB);
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(abyRGB[i], c_rk.abyRGB[i], 2) << c_rk.c_szName << ", channel " << i;
	}
}
