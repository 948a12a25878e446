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

		uint32_t m_uVersion = 100;
	};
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
