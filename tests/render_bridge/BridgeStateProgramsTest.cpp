// The programs made per fixed-function state draw what the generic programs (which read every
// state from uniforms) draw: a table of states, each drawn through the bridge over a first draw
// of another state, read back both ways; and one state drawn again makes no second program.
#include "base/Debug.h"
#include "render_bridge/BgfxBridge.h"
#include "render_bridge/BgfxCompressedTexture.h"
#include "render_bridge/BgfxTexture.h"
#include "tests/render_bridge/BridgeGolden.h"
#include "tests/render_bridge/RawDrawStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
	constexpr uint32_t kSide = 32;

	uint32_t FloatBits(float f)
	{
		uint32_t dw;
		std::memcpy(&dw, &f, 4);
		return dw;
	}

	// One state of the table: what differs from the raw states (diffuse selected, no lighting,
	// no fog, no alpha test).
	struct SStateCase
	{
		const char* szName;
		bool        bLit = false;			// position, normal and two sets, lit by the lights below; else position, colour, two sets
		int         iTextures = 0;			// stage 0 and (2) stage 1 sample a texture
		bool        bPadded = false;		// stage 0's texture is a 6 x 6 block-compressed one stored as 8 x 8 (fit 0.75)
		uint32_t    adwStage0[6] = {D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0};
		uint32_t    adwStage1[6] = {D3DTOP_DISABLE, 0, 0, D3DTOP_DISABLE, 0, 0};
		uint32_t    dwAlphaFunc = 0;		// 0: alpha test off
		uint32_t    dwFogMode = D3DFOG_NONE;
		bool        bTableFog = false;		// the mode goes in the table mode state, else the vertex mode
		bool        bRangeFog = false;
		int         aiLights[3] = {};		// light types, 0 for none
		bool        bSpecular = false;
		bool        bLocalViewer = false;
		bool        bNormalize = false;
		bool        bColorVertex = false;	// lit, diffuse and ambient of the material from the vertex colour (with the colour format)
		uint32_t    adwTexCoordIndex[2] = {0, 1};
		uint32_t    adwTransform[2] = {0, 0};
	};

	class BridgeStatePrograms : public ::testing::Test, protected k4test::SRawDrawStates
	{
	protected:
		void SetUp() override
		{
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
			setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
			ResetRawDrawStates();
			OpenLogFiles(false);	// "syserr.txt" in the case's folder: a program that does not compile says so there
			ASSERT_TRUE(Bgfx::Init(nullptr, kSide, kSide, true));
			// Two 4 x 4 textures of varied colour and alpha, and a padded block-compressed one.
			for (int t = 0; t < 2; ++t)
			{
				m_apTextures[t] = Bgfx::CreateLockableTexture(4, 4, 1, 21);	// A8R8G8B8
				ASSERT_NE(m_apTextures[t], nullptr);
				int32_t iPitch = 0;
				void*   pv = nullptr;
				ASSERT_EQ(m_apTextures[t]->LockRect(0, &iPitch, &pv, nullptr), 0);
				for (uint32_t y = 0; y < 4; ++y)
					for (uint32_t x = 0; x < 4; ++x)
					{
						uint8_t* p = static_cast<uint8_t*>(pv) + y * uint32_t(iPitch) + x * 4;
						p[0] = uint8_t(40 + 60 * x + 20 * t);
						p[1] = uint8_t(200 - 45 * y);
						p[2] = uint8_t(30 + 50 * ((x + y + t) % 4));
						p[3] = uint8_t(255 - 60 * ((x * 3 + y + t) % 4));
					}
				ASSERT_EQ(m_apTextures[t]->UnlockRect(0), 0);
			}
			std::vector<uint8_t> vecBlocks(4 * 8);
			for (size_t i = 0; i < vecBlocks.size(); ++i)
				vecBlocks[i] = uint8_t(i * 37 + 11);
			m_pkPadded = Bgfx::CreateTextureFromMips(0x31545844, 6, 6, 1, vecBlocks.data(), uint32_t(vecBlocks.size()), 0, "padded.dds", 0);	// DXT1
			ASSERT_NE(m_pkPadded, nullptr);
			ASSERT_EQ(m_pkPadded->GetWidth(), 8u);
			Bgfx::BeginFrame();	// the locked textures reach the layer at the frame's end
			Bgfx::EndFrame();
		}
		void TearDown() override
		{
			Bgfx::SetGenericPrograms(false);
			for (SBgfxTexture*& t : m_apTextures)
				if (t)
					t->Release();
			if (m_pkPadded)
				m_pkPadded->Release();
			Bgfx::Shutdown();
		}

		// The states of the case in the raw tables.
		void Apply(const SStateCase& k)
		{
			ResetRawDrawStates();
			for (int i = 0; i < 6; ++i)
			{
				static const uint32_t s_adwIndex[6] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
				m_adwStage[0][s_adwIndex[i]] = k.adwStage0[i];
				m_adwStage[1][s_adwIndex[i]] = k.adwStage1[i];
			}
			m_adwStage[2][D3DTSS_COLOROP] = D3DTOP_DISABLE;
			for (int i = 0; i < 2; ++i)
			{
				// Filtered: a coordinate a rounding apart never lands on another texel whole.
				m_adwSampler[i][D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
				m_adwSampler[i][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
				m_adwStage[i][D3DTSS_TEXCOORDINDEX] = k.adwTexCoordIndex[i];
				m_adwStage[i][D3DTSS_TEXTURETRANSFORMFLAGS] = k.adwTransform[i];
			}
			m_adwRS[D3DRS_TEXTUREFACTOR] = 0x9060C030;
			m_adwRS[D3DRS_ALPHATESTENABLE] = k.dwAlphaFunc ? 1 : 0;
			m_adwRS[D3DRS_ALPHAFUNC] = k.dwAlphaFunc ? k.dwAlphaFunc : D3DCMP_ALWAYS;
			m_adwRS[D3DRS_ALPHAREF] = 0x80;
			m_adwRS[D3DRS_FOGENABLE] = k.dwFogMode != D3DFOG_NONE ? 1 : 0;
			m_adwRS[D3DRS_FOGTABLEMODE] = k.bTableFog ? k.dwFogMode : D3DFOG_NONE;
			m_adwRS[D3DRS_FOGVERTEXMODE] = k.bTableFog ? D3DFOG_NONE : k.dwFogMode;
			m_adwRS[D3DRS_FOGCOLOR] = 0xFF3060A0;
			m_adwRS[D3DRS_FOGSTART] = FloatBits(0.2f);
			m_adwRS[D3DRS_FOGEND] = FloatBits(0.9f);
			m_adwRS[D3DRS_FOGDENSITY] = FloatBits(1.7f);
			m_adwRS[D3DRS_RANGEFOGENABLE] = k.bRangeFog ? 1 : 0;
			m_adwRS[D3DRS_LIGHTING] = k.bLit || k.bColorVertex ? 1 : 0;
			m_adwRS[D3DRS_SPECULARENABLE] = k.bSpecular ? 1 : 0;
			m_adwRS[D3DRS_LOCALVIEWER] = k.bLocalViewer ? 1 : 0;
			m_adwRS[D3DRS_NORMALIZENORMALS] = k.bNormalize ? 1 : 0;
			m_adwRS[D3DRS_COLORVERTEX] = k.bColorVertex ? 1 : 0;
			m_adwRS[D3DRS_DIFFUSEMATERIALSOURCE] = k.bColorVertex ? D3DMCS_COLOR1 : D3DMCS_MATERIAL;
			m_adwRS[D3DRS_AMBIENTMATERIALSOURCE] = k.bColorVertex ? D3DMCS_COLOR1 : D3DMCS_MATERIAL;
			m_adwRS[D3DRS_AMBIENT] = 0xFF202830;
			m_kMaterial = SD3DMaterial{{0.8f, 0.6f, 0.4f, 0.9f}, {0.3f, 0.4f, 0.5f, 1.0f}, {0.9f, 0.8f, 1.0f, 1.0f}, {0.05f, 0.0f, 0.1f, 0.0f}, 12.0f};
			m_uLights = 0;
			for (int t : k.aiLights)
			{
				if (!t)
					continue;
				SD3DLight& l = m_akLights[m_uLights];
				l = SD3DLight{};
				l.Type = t;
				l.Diffuse = {0.9f - 0.2f * float(m_uLights), 0.7f, 0.5f + 0.2f * float(m_uLights), 1.0f};
				l.Specular = {1.0f, 0.9f, 0.8f, 1.0f};
				l.Ambient = {0.05f, 0.1f, 0.05f, 1.0f};
				l.Position = {0.6f - 0.7f * float(m_uLights), 0.5f, -0.6f};
				l.Direction = {0.3f, -0.4f + 0.3f * float(m_uLights), 1.0f};
				l.Range = 5.0f;
				l.Attenuation0 = 0.6f;
				l.Attenuation1 = 0.4f;
				m_adwEnables[m_uLights] = 1;
				++m_uLights;
			}
		}

		// A full-screen quad of varied depth, colour, normal and coordinates in the case's state.
		void Submit(const SStateCase& k)
		{
			struct SColored { float x, y, z; uint32_t dwColor; float u0, v0, u1, v1; };
			struct SNormal { float x, y, z, nx, ny, nz, u0, v0, u1, v1; };
			static const float s_afCorner[4][3] = {{-1, -1, 0.15f}, {1, -1, 0.5f}, {-1, 1, 0.55f}, {1, 1, 0.95f}};
			static const uint32_t s_adwColor[4] = {0x20FF4010, 0xA010C0F0, 0xF0806020, 0x6040FF80};
			static const float s_afNormal[4][3] = {{-0.4f, -0.3f, -1.0f}, {0.5f, -0.2f, -0.8f}, {-0.2f, 0.6f, -0.9f}, {0.3f, 0.3f, -1.2f}};
			static const int s_aiOrder[6] = {0, 1, 2, 1, 3, 2};
			SColored akColored[6];
			SNormal  akNormal[6];
			for (int i = 0; i < 6; ++i)
			{
				const int v = s_aiOrder[i];
				const float* c = s_afCorner[v];
				const float u = c[0] * 0.5f + 0.5f, w = 0.5f - c[1] * 0.5f;
				akColored[i] = SColored{c[0], c[1], c[2], s_adwColor[v], u * 1.5f, w * 1.5f, 1.0f - u, w * 2.0f};
				akNormal[i] = SNormal{c[0], c[1], c[2], s_afNormal[v][0], s_afNormal[v][1], s_afNormal[v][2], u * 1.5f, w * 1.5f, 1.0f - u, w * 2.0f};
			}
			static const float s_afTexMatrix[2][16] = {{1.5f, 0.2f, 0, 0, -0.3f, 1.2f, 0, 0, 0.1f, 0.4f, 1, 0, 0.5f, 0.25f, 0.3f, 1},
			                                           {0.9f, 0, 0.1f, 0, 0, 1.1f, 0.2f, 0, 0.2f, 0.1f, 1, 0, 0.1f, 0.2f, 0.6f, 1}};
			SXlatDrawCommand c{};
			c.iKind = XLAT_DRAW_USER;
			c.ePrimType = D3DPT_TRIANGLELIST;
			c.uPrimCount = 2;
			c.pRenderStates = m_adwRS;
			for (int i = 0; i < 3; ++i) c.apStageStates[i] = m_adwStage[i];
			for (int i = 0; i < 2; ++i) c.apSamplerStates[i] = m_adwSampler[i];
			c.pWorld = c.pView = c.pProjection = m_afIdentity;
			c.pMaterial = &m_kMaterial;
			c.dwFVF = (k.bLit ? D3DFVF_XYZ | D3DFVF_NORMAL : D3DFVF_XYZ | D3DFVF_DIFFUSE) | D3DFVF_TEX2;
			c.apTextures[0] = k.iTextures >= 1 ? (k.bPadded ? m_pkPadded : m_apTextures[0]) : nullptr;
			c.apTextures[1] = k.iTextures >= 2 ? m_apTextures[1] : nullptr;
			c.apTexMatrices[0] = s_afTexMatrix[0];
			c.apTexMatrices[1] = s_afTexMatrix[1];
			c.pLights = m_uLights ? m_akLights : nullptr;
			c.pLightEnables = m_uLights ? m_adwEnables : nullptr;
			c.uLightCount = m_uLights;
			for (uint32_t i = 0; i < 6; ++i) c.auVersions[i] = ++m_uVersion;
			c.pVertexData = k.bLit ? static_cast<const void*>(akNormal) : static_cast<const void*>(akColored);
			c.uVertexStride = k.bLit ? sizeof(SNormal) : sizeof(SColored);
			Bgfx::GetCurrentViewport(&c.viewport);
			Bgfx::SubmitDraw(c);
		}

		// One frame: a first draw in the first state, the second over it; its pixels.
		std::vector<uint8_t> Frame(const SStateCase& c_rkFirst, const SStateCase& c_rkSecond)
		{
			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF000000, 1.0f);
			Apply(c_rkFirst);
			Submit(c_rkFirst);
			Apply(c_rkSecond);
			Submit(c_rkSecond);
			Bgfx::RequestScreenShot("state", k4test::SaveBridgeShot);
			Bgfx::EndFrame();
			return k4test::BridgeShot().vecRGB;
		}

		SBgfxTexture* m_apTextures[2] = {};
		SBgfxTexture* m_pkPadded = nullptr;
		SD3DLight     m_akLights[3] = {};
		uint32_t      m_adwEnables[3] = {};
		uint32_t      m_uLights = 0;
		uint32_t      m_uVersion = 100;
	};

	// The states of the table, each drawn over the one before it.
	std::vector<SStateCase> StateTable()
	{
		constexpr uint32_t TEX = D3DTA_TEXTURE, DIF = D3DTA_DIFFUSE, CUR = D3DTA_CURRENT, TF = D3DTA_TFACTOR, SPECULAR = D3DTA_SPECULAR;
		constexpr uint32_t INV = D3DTA_COMPLEMENT, REP = D3DTA_ALPHAREPLICATE;
		return {
			{.szName = "diffuse only"},
			{.szName = "texture modulated", .iTextures = 1, .adwStage0 = {D3DTOP_MODULATE, TEX, DIF, D3DTOP_MODULATE, TEX, DIF}},
			{.szName = "two stages, blend by texture alpha", .iTextures = 2, .adwStage0 = {D3DTOP_MODULATE2X, TEX, DIF, D3DTOP_SELECTARG1, TEX, 0},
			 .adwStage1 = {D3DTOP_BLENDTEXTUREALPHA, TEX, CUR, D3DTOP_ADD, TEX, CUR}},
			{.szName = "complement and alpha replicate", .iTextures = 2, .adwStage0 = {D3DTOP_ADDSIGNED, TEX | INV, TF, D3DTOP_SUBTRACT, TF, TEX},
			 .adwStage1 = {D3DTOP_MODULATEALPHA_ADDCOLOR, TEX | REP, CUR, D3DTOP_BLENDFACTORALPHA, TEX, CUR | INV}},
			{.szName = "dot product and inverse-alpha add", .iTextures = 2, .adwStage0 = {D3DTOP_DOTPRODUCT3, TEX, DIF, D3DTOP_ADDSMOOTH, TEX, DIF},
			 .adwStage1 = {D3DTOP_MODULATEINVALPHA_ADDCOLOR, TEX, CUR, D3DTOP_BLENDCURRENTALPHA, TEX, DIF}},
			{.szName = "premodulated blend and signed 2x", .iTextures = 1, .adwStage0 = {D3DTOP_BLENDTEXTUREALPHAPM, TEX, DIF, D3DTOP_ADDSIGNED2X, TEX, DIF},
			 .adwStage1 = {D3DTOP_MODULATECOLOR_ADDALPHA, CUR, TF, D3DTOP_BLENDDIFFUSEALPHA, TF, CUR}},
			{.szName = "4x and an operation the programs do not know", .iTextures = 1, .adwStage0 = {D3DTOP_MODULATE4X, TEX, DIF, 17, TEX, DIF}},
			{.szName = "alpha test greater", .iTextures = 1, .adwStage0 = {D3DTOP_MODULATE, TEX, DIF, D3DTOP_MODULATE, TEX, DIF}, .dwAlphaFunc = D3DCMP_GREATER},
			{.szName = "alpha test less-equal", .adwStage0 = {D3DTOP_SELECTARG1, DIF, 0, D3DTOP_SELECTARG1, DIF, 0}, .dwAlphaFunc = D3DCMP_LESSEQUAL},
			{.szName = "alpha test not-equal on the texture's alpha", .iTextures = 1, .adwStage0 = {D3DTOP_SELECTARG1, TEX, 0, D3DTOP_SELECTARG1, TEX, 0},
			 .dwAlphaFunc = D3DCMP_NOTEQUAL},
			{.szName = "alpha test never", .dwAlphaFunc = D3DCMP_NEVER},
			{.szName = "alpha test greater-equal", .iTextures = 1, .adwStage0 = {D3DTOP_MODULATE, TEX, DIF, D3DTOP_ADD, TEX, DIF},
			 .dwAlphaFunc = D3DCMP_GREATEREQUAL},
			{.szName = "alpha test less", .dwAlphaFunc = D3DCMP_LESS},
			{.szName = "padded texture (fit not 1)", .iTextures = 1, .bPadded = true, .adwStage0 = {D3DTOP_MODULATE, TEX, DIF, D3DTOP_SELECTARG2, TEX, DIF}},
			{.szName = "padded texture under a second stage", .iTextures = 2, .bPadded = true, .adwStage0 = {D3DTOP_SELECTARG1, TEX, 0, D3DTOP_SELECTARG1, TEX, 0},
			 .adwStage1 = {D3DTOP_MODULATE, TEX, CUR, D3DTOP_MODULATE, TEX, CUR}},
			{.szName = "linear vertex fog", .iTextures = 1, .adwStage0 = {D3DTOP_MODULATE, TEX, DIF, D3DTOP_SELECTARG2, TEX, DIF}, .dwFogMode = D3DFOG_LINEAR},
			{.szName = "exp table fog with range", .dwFogMode = D3DFOG_EXP, .bTableFog = true, .bRangeFog = true},
			{.szName = "exp2 fog", .dwFogMode = D3DFOG_EXP2},
			{.szName = "one point light", .bLit = true, .aiLights = {1}},
			{.szName = "one directional light, specular added", .bLit = true, .adwStage0 = {D3DTOP_ADD, DIF, SPECULAR, D3DTOP_SELECTARG1, DIF, 0}, .aiLights = {3},
			 .bSpecular = true},
			{.szName = "spot and directional, local viewer, normalized", .bLit = true, .iTextures = 1,
			 .adwStage0 = {D3DTOP_MODULATE, TEX, DIF, D3DTOP_SELECTARG2, TEX, DIF}, .aiLights = {2, 3}, .bSpecular = true, .bLocalViewer = true, .bNormalize = true},
			{.szName = "three lights of each kind with fog", .bLit = true, .dwFogMode = D3DFOG_LINEAR, .aiLights = {3, 1, 2}, .bSpecular = true},
			{.szName = "lit without lights, material from the vertex colour", .bColorVertex = true},
			{.szName = "lit colour format with a point light, material from the vertex colour", .aiLights = {1}, .bColorVertex = true},
			{.szName = "camera-space position, two-coordinate transform", .iTextures = 1, .adwStage0 = {D3DTOP_SELECTARG1, TEX, 0, D3DTOP_SELECTARG1, TEX, 0},
			 .adwTexCoordIndex = {D3DTSS_TCI_CAMERASPACEPOSITION, 1}, .adwTransform = {D3DTTFF_COUNT2, 0}},
			{.szName = "normal and reflection texgen, projected", .bLit = true, .iTextures = 2, .adwStage0 = {D3DTOP_MODULATE, TEX, DIF, D3DTOP_SELECTARG1, DIF, 0},
			 .adwStage1 = {D3DTOP_ADD, TEX, CUR, D3DTOP_DISABLE, 0, 0}, .aiLights = {1},
			 .adwTexCoordIndex = {D3DTSS_TCI_CAMERASPACENORMAL, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
			 .adwTransform = {D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, D3DTTFF_COUNT4}},
			{.szName = "second set passed through, four-coordinate projected", .iTextures = 2, .adwStage0 = {D3DTOP_SELECTARG1, TEX, 0, D3DTOP_SELECTARG1, TEX, 0},
			 .adwStage1 = {D3DTOP_MODULATE, TEX, CUR, D3DTOP_MODULATE, TEX, CUR}, .adwTexCoordIndex = {1, 0},
			 .adwTransform = {D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, D3DTTFF_COUNT2 | D3DTTFF_PROJECTED}},
		};
	}
}

// Every state of the table, over the state before it, draws the same pixels (within 1) with the
// program made for it as with the generic programs.
TEST_F(BridgeStatePrograms, EachStateDrawsWhatTheGenericProgramsDraw)
{
	const std::vector<SStateCase> c_vecCases = StateTable();
	for (size_t i = 0; i < c_vecCases.size(); ++i)
	{
		const SStateCase& c_rkBefore = c_vecCases[(i + c_vecCases.size() - 1) % c_vecCases.size()];
		const SStateCase& c_rkCase = c_vecCases[i];
		Bgfx::SetGenericPrograms(false);
		const std::vector<uint8_t> c_vecKeyed = Frame(c_rkBefore, c_rkCase);
		Bgfx::SetGenericPrograms(true);
		const std::vector<uint8_t> c_vecGeneric = Frame(c_rkBefore, c_rkCase);
		ASSERT_EQ(c_vecKeyed.size(), size_t(kSide) * kSide * 3) << c_rkCase.szName;
		ASSERT_EQ(c_vecGeneric.size(), c_vecKeyed.size()) << c_rkCase.szName;
		int iWorst = 0, iDistinct = 0;
		for (size_t b = 0; b < c_vecKeyed.size(); ++b)
		{
			iWorst = std::max(iWorst, std::abs(int(c_vecKeyed[b]) - int(c_vecGeneric[b])));
			iDistinct += c_vecKeyed[b] != c_vecKeyed[b % 3] ? 1 : 0;
		}
		EXPECT_LE(iWorst, 1) << c_rkCase.szName;
		EXPECT_GT(iDistinct, 0) << c_rkCase.szName << ": the picture is one colour, the state shows nothing";
	}
	for (int i = 0; i < Bgfx::SKIP_REASON_COUNT; ++i)
		EXPECT_EQ(Bgfx::GetDrawCounters().auSkips[i], 0u) << Bgfx::GetSkipReasonName(i);
	// Every program was made for its state (none fell back to the generic ones) and compiled.
	std::ifstream kLog("syserr.txt", std::ios::binary);
	const std::string c_strLog((std::istreambuf_iterator<char>(kLog)), std::istreambuf_iterator<char>());
	EXPECT_EQ(c_strLog.find("FATAL"), std::string::npos) << c_strLog;
	EXPECT_EQ(c_strLog.find("durum programi olusturulamadi"), std::string::npos) << c_strLog;
}

// A state drawn again, in the frame or the next, takes the program made for it; a state that
// differs only in what its program leaves unread (an alpha test that always passes, the argument
// a select operation does not take) shares it too; the generic programs make none.
TEST_F(BridgeStatePrograms, OneStateMakesOneProgram)
{
	SStateCase kModulate{.szName = "modulate", .iTextures = 1, .adwStage0 = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0}};
	Bgfx::ResetDrawCounters();
	Frame(kModulate, kModulate);
	Frame(kModulate, kModulate);
	EXPECT_EQ(Bgfx::GetDrawCounters().uStatePrograms, 1u);
	EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 4u);

	SStateCase kSame = kModulate;
	kSame.dwAlphaFunc = D3DCMP_ALWAYS;
	kSame.adwStage0[5] = D3DTA_TFACTOR;	// select arg 1 leaves arg 2 unread
	Frame(kSame, kSame);
	EXPECT_EQ(Bgfx::GetDrawCounters().uStatePrograms, 1u);

	SStateCase kTested = kModulate;
	kTested.dwAlphaFunc = D3DCMP_GREATER;
	Frame(kModulate, kTested);
	EXPECT_EQ(Bgfx::GetDrawCounters().uStatePrograms, 2u);

	Bgfx::SetGenericPrograms(true);
	SStateCase kFogged = kModulate;
	kFogged.dwFogMode = D3DFOG_EXP;
	Frame(kFogged, kFogged);
	EXPECT_EQ(Bgfx::GetDrawCounters().uStatePrograms, 2u);
	EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 10u);
}
