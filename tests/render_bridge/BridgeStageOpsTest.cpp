// Texture-stage colour operations as the bridge's stage program computes them: a full-screen
// triangle in the diffuse colour combined with the texture factor, read back from the screen.
#include "render_bridge/BgfxBridge.h"
#include "render_bridge/BgfxBridgeState.h"
#include "tests/render_bridge/BridgeGolden.h"
#include "tests/render_bridge/RawDrawStates.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
	struct SVertex { float x, y, z; uint32_t dwColor; };

	class BridgeStageOps : public ::testing::Test, protected k4test::SRawDrawStates
	{
	protected:
		void SetUp() override
		{
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
			setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
			ResetRawDrawStates();
			ASSERT_TRUE(Bgfx::Init(nullptr, 16, 16, true));
		}
		void TearDown() override { Bgfx::Shutdown(); }

		// The centre pixel (r, g, b) of one frame drawing the triangle with the colour operation.
		void Draw(uint32_t dwOp, uint32_t dwFactor, uint32_t dwDiffuse, uint8_t* pbyRGB)
		{
			const SVertex c_akTriangle[3] = {{-1, -1, 0.5f, dwDiffuse}, {-1, 3, 0.5f, dwDiffuse}, {3, -1, 0.5f, dwDiffuse}};
			m_adwStage[0][D3DTSS_COLOROP]   = dwOp;
			m_adwStage[0][D3DTSS_COLORARG1] = D3DTA_TFACTOR;
			m_adwStage[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
			m_adwRS[D3DRS_TEXTUREFACTOR]    = dwFactor;
			SXlatDrawCommand c{};
			c.iKind = XLAT_DRAW_USER;
			c.ePrimType = D3DPT_TRIANGLELIST;
			c.uPrimCount = 1;
			c.pRenderStates = m_adwRS;
			for (int i = 0; i < 3; ++i) c.apStageStates[i] = m_adwStage[i];
			for (int i = 0; i < 2; ++i) c.apSamplerStates[i] = m_adwSampler[i];
			c.pWorld = c.pView = c.pProjection = m_afIdentity;
			c.pMaterial = &m_kMaterial;
			c.dwFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
			for (uint32_t i = 0; i < 6; ++i) c.auVersions[i] = ++m_uVersion;
			c.pVertexData = c_akTriangle;
			c.uVertexStride = sizeof(SVertex);
			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF000000, 1.0f);
			Bgfx::GetCurrentViewport(&c.viewport);
			Bgfx::SubmitDraw(c);
			Bgfx::RequestScreenShot("ops", k4test::SaveBridgeShot);
			Bgfx::EndFrame();
			const k4test::SBridgeShot& c_rkShot = k4test::BridgeShot();
			ASSERT_EQ(c_rkShot.w, 16u);
			const uint8_t* c_p = &c_rkShot.vecRGB[(8 * 16 + 8) * 3];
			pbyRGB[0] = c_p[0];
			pbyRGB[1] = c_p[1];
			pbyRGB[2] = c_p[2];
		}

		// One draw of a pair: the colour operation, the factor, the diffuse colour, blending (with
		// the default factors one and zero, so the picture is the same) and whether the stage
		// block is new (a new version) or the one of the draw before.
		struct SPairDraw { uint32_t dwOp, dwFactor, dwDiffuse, dwBlend; bool bNewStage; };

		// The centre pixel after two full-screen draws in one frame: what the second shows.
		void DrawPair(const SPairDraw (&c_rakDraws)[2], uint8_t* pbyRGB)
		{
			SVertex akTriangles[2][3];
			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF000000, 1.0f);
			uint32_t uStageVersion = 0;
			for (int d = 0; d < 2; ++d)
			{
				const SPairDraw& k = c_rakDraws[d];
				for (int v = 0; v < 3; ++v)
					akTriangles[d][v] = SVertex{v == 2 ? 3.0f : -1.0f, v == 1 ? 3.0f : -1.0f, 0.5f, k.dwDiffuse};
				m_adwStage[0][D3DTSS_COLOROP]   = k.dwOp;
				m_adwStage[0][D3DTSS_COLORARG1] = D3DTA_TFACTOR;
				m_adwStage[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
				m_adwRS[D3DRS_TEXTUREFACTOR]    = k.dwFactor;
				m_adwRS[D3DRS_ALPHABLENDENABLE] = k.dwBlend;
				if (d == 0 || k.bNewStage)
					uStageVersion = ++m_uVersion;
				SXlatDrawCommand c{};
				c.iKind = XLAT_DRAW_USER;
				c.ePrimType = D3DPT_TRIANGLELIST;
				c.uPrimCount = 1;
				c.pRenderStates = m_adwRS;
				for (int i = 0; i < 3; ++i) c.apStageStates[i] = m_adwStage[i];
				for (int i = 0; i < 2; ++i) c.apSamplerStates[i] = m_adwSampler[i];
				c.pWorld = c.pView = c.pProjection = m_afIdentity;
				c.pMaterial = &m_kMaterial;
				c.dwFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
				c.auVersions[0] = ++m_uVersion;	// the render-state block changed (the factor or the blend)
				c.auVersions[1] = uStageVersion;
				for (uint32_t i = 2; i < 6; ++i) c.auVersions[i] = 50 + i;
				c.pVertexData = akTriangles[d];
				c.uVertexStride = sizeof(SVertex);
				Bgfx::GetCurrentViewport(&c.viewport);
				Bgfx::SubmitDraw(c);
			}
			Bgfx::RequestScreenShot("pair", k4test::SaveBridgeShot);
			Bgfx::EndFrame();
			const k4test::SBridgeShot& c_rkShot = k4test::BridgeShot();
			ASSERT_EQ(c_rkShot.w, 16u);
			const uint8_t* c_p = &c_rkShot.vecRGB[(8 * 16 + 8) * 3];
			pbyRGB[0] = c_p[0];
			pbyRGB[1] = c_p[1];
			pbyRGB[2] = c_p[2];
		}

		uint32_t m_uVersion = 100;
	};
}

// What the translator keeps from one draw for the next (the decoded stages while the stage
// block's version holds, the render-state uniforms while the states they read hold) never
// hides a change the second draw brings.
TEST_F(BridgeStageOps, TheSecondOfTwoDrawsShowsWhatChangedBetweenThem)
{
	struct SCase
	{
		const char* szName;
		SPairDraw   akDraws[2];
		uint8_t     abyRGB[3];
	};
	constexpr uint32_t kSelect1 = D3DTOP_SELECTARG1, kSelect2 = D3DTOP_SELECTARG2;
	for (const SCase& c : {SCase{"a blend switch alone", {{kSelect1, 0xFF400000, 0xFF0000FF, 0, true}, {kSelect1, 0xFF400000, 0xFF0000FF, 1, false}}, {0x40, 0, 0}},
	                       SCase{"a new factor with the blend switch", {{kSelect1, 0xFF400000, 0xFF0000FF, 0, true}, {kSelect1, 0xFF004000, 0xFF0000FF, 1, false}}, {0, 0x40, 0}},
	                       SCase{"a new factor, blending unchanged", {{kSelect1, 0xFF400000, 0xFF0000FF, 1, true}, {kSelect1, 0xFF000040, 0xFF0000FF, 1, false}}, {0, 0, 0x40}},
	                       SCase{"a new stage operation", {{kSelect1, 0xFF400000, 0xFF0000FF, 0, true}, {kSelect2, 0xFF400000, 0xFF0000FF, 0, true}}, {0, 0, 0xFF}},
	                       SCase{"back to the first operation", {{kSelect2, 0xFF400000, 0xFF00FF00, 0, true}, {kSelect1, 0xFF400000, 0xFF00FF00, 1, true}}, {0x40, 0, 0}}})
	{
		uint8_t abyRGB[3] = {};
		DrawPair(c.akDraws, abyRGB);
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(int(abyRGB[i]), int(c.abyRGB[i]), 2) << c.szName << " channel " << i;
	}
}

TEST_F(BridgeStageOps, ModulateByInverseAlphaThenAddTheColour)
{
	struct SCase
	{
		const char* szName;
		uint32_t    dwOp, dwFactor, dwDiffuse;
		uint8_t     abyRGB[3];
	};
	// Operation 20: arg1 + (1 - arg1 alpha) x arg2, per colour channel.
	for (const SCase& c : {SCase{"half alpha", D3DTOP_MODULATEINVALPHA_ADDCOLOR, 0x80400000, 0xFF0080FF, {0x40, 0x40, 0x7F}},
	                       SCase{"opaque factor hides the diffuse", D3DTOP_MODULATEINVALPHA_ADDCOLOR, 0xFF400000, 0xFF0080FF, {0x40, 0x00, 0x00}},
	                       SCase{"clear factor adds the whole diffuse", D3DTOP_MODULATEINVALPHA_ADDCOLOR, 0x00C00000, 0xFF8080FF, {0xFF, 0x80, 0xFF}},
	                       SCase{"next to it: alpha-modulated add", D3DTOP_MODULATEALPHA_ADDCOLOR, 0x80400000, 0xFF0080FF, {0x40, 0x40, 0x80}},
	                       SCase{"select as the baseline", D3DTOP_SELECTARG1, 0x80400000, 0xFF0080FF, {0x40, 0x00, 0x00}}})
	{
		uint8_t abyRGB[3] = {};
		Draw(c.dwOp, c.dwFactor, c.dwDiffuse, abyRGB);
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(int(abyRGB[i]), int(c.abyRGB[i]), 2) << c.szName << " channel " << i;
	}
}
