// The bridge's tables, without a GL context: vertex formats and declarations, render-state and
// sampler mapping with the border palette, buffer locks and dirty ranges.
#include "render_bridge/BgfxBufferObject.h"
#include "render_bridge/BgfxPrograms.h"
#include "render_bridge/BgfxRenderState.h"
#include "render_bridge/BgfxTextureObject.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
	// One row of the vertex format table. The size and bValid are separate because a code can have
	// a size in bytes and still have no bgfx layout: xyzb5 measures 32 but BuildFVFLayout refuses
	// it.
	struct SFvfCase { const char* c_szName; uint32_t dwFVF; uint32_t uSize; bool bValid; };

	TEST(BridgeVertexFormat, EveryFormatCodeHasItsSizeAndLayout)
	{
		// Sizes are sums of the parts. 0x142 is a position of 12 bytes, a diffuse colour of 4 and
		// one coordinate set of 8, so 24. The two bits from bit 16 up change the width of set 0:
		// 0x10102 makes it three floats (12 + 12 = 24), 0x20102 four floats (28) and 0x30102 one
		// float (16). Codes without a position measure 0.
		const SFvfCase akCases[] = {
			{"xyz", 0x2, 12, true},
			{"xyz_diffuse_tex1", 0x142, 24, true},
			{"xyz_diffuse_specular_tex1", 0x1C2, 28, true},
			{"xyz_normal", 0x12, 24, true},
			{"xyz_normal_tex1", 0x112, 32, true},
			{"xyz_normal_tex2", 0x212, 40, true},
			{"xyz_tex1_three_floats", 0x10102, 24, true},
			{"xyz_tex1_one_float", 0x30102, 16, true},
			{"xyz_tex1_four_floats", 0x20102, 28, true},
			{"xyzrhw_diffuse_tex1", 0x144, 28, true},
			{"xyzw", 0x4002, 16, true},
			{"xyzb1", 0x6, 16, true},
			{"xyzb4_normal", 0x1C, 40, true},
			{"xyzb5_has_no_layout", 0xE, 32, false},
			{"lastbeta_ubyte4_has_no_layout", 0x1008, 20, false},
			{"lastbeta_color_has_no_layout", 0x8008, 20, false},
			{"psize", 0x22, 16, true},
			{"no_position", 0x40, 0, false},
		};
		for (const SFvfCase& c : akCases)
		{
			// Adds the row's name to a failure message, since all rows share the same assertion
			// lines.
			SCOPED_TRACE(c.c_szName);
			EXPECT_EQ(Bgfx::GetFVFVertexSize(c.dwFVF), c.uSize);
			bgfx::VertexLayout kLayout;
			EXPECT_EQ(Bgfx::BuildFVFLayout(c.dwFVF, &kLayout), c.bValid);
			if (c.bValid)
			{
				// The stride has to match the computed size exactly. Padding added by the layout
				// would make every vertex after the first read from the wrong place.
				EXPECT_EQ(kLayout.getStride(), c.uSize);
			}
		}
		bgfx::VertexLayout k;
		// Position ends at byte 12, diffuse takes 12 to 15 and specular 16 to 19, so the first
		// coordinate set starts at 20. The diffuse and specular colours become Color0 and Color1.
		ASSERT_TRUE(Bgfx::BuildFVFLayout(0x1C2, &k));
		EXPECT_TRUE(k.has(bgfx::Attrib::Color1));
		EXPECT_EQ(k.getOffset(bgfx::Attrib::Color0), 12);
		EXPECT_EQ(k.getOffset(bgfx::Attrib::TexCoord0), 20);
		// Building into the same layout object again must start afresh; the attribute checks below
		// describe 0x142 alone.
		ASSERT_TRUE(Bgfx::BuildFVFLayout(0x142, &k));
		EXPECT_TRUE(k.has(bgfx::Attrib::Position) && k.has(bgfx::Attrib::Color0) && k.has(bgfx::Attrib::TexCoord0));
		EXPECT_FALSE(k.has(bgfx::Attrib::Normal));
	}

	// Field order and widths follow the Direct3D 9 vertex element, because the array is handed to
	// the bridge as it is. Reordering the fields would change what DeclarationToFVFCode reads.
	struct SElement { uint16_t wStream, wOffset; uint8_t byType, byMethod, byUsage, byIndex; };
	// Terminator of a declaration. The functions receive only a pointer and no count, so every
	// list in the table has to end with this entry.
	const SElement kEnd = {0xFF, 0, 17, 0, 0, 0};

	// A declaration gets a format code only when its elements sit exactly where that code would
	// put them; otherwise the answer is 0.
	TEST(BridgeVertexFormat, DeclarationsBecomeFormatCodes)
	{
		struct SCase { const char* c_szName; std::vector<SElement> vec; uint32_t dwFVF; };
		// In pos_normal_tex the position fills bytes 0 to 11, the normal 12 to 23 and the
		// coordinates start at 24, which is the packing of 0x112. Moving the normal to 16 leaves a
		// gap that no format code can express, so the result is 0. A normal placed before the
		// position, a second stream, a missing position and an unknown usage are refused in the
		// same way.
		const SCase akCases[] = {
			{"pos_normal_tex", {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 24, 1, 0, 5, 0}, kEnd}, 0x112},
			{"pos_normal_two_tex", {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 24, 1, 0, 5, 0}, {0, 32, 1, 0, 5, 1}, kEnd}, 0x212},
			{"normal_at_wrong_offset", {{0, 0, 2, 0, 0, 0}, {0, 16, 2, 0, 3, 0}, {0, 28, 1, 0, 5, 0}, kEnd}, 0},
			{"normal_first", {{0, 0, 2, 0, 3, 0}, {0, 12, 2, 0, 0, 0}, kEnd}, 0},
			{"pos_diffuse_specular", {{0, 0, 2, 0, 0, 0}, {0, 12, 4, 0, 10, 0}, {0, 16, 4, 0, 10, 1}, kEnd}, 0xC2},
			{"tex_three_floats", {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 5, 0}, kEnd}, 0x10102},
			{"second_stream", {{0, 0, 2, 0, 0, 0}, {1, 0, 2, 0, 3, 0}, kEnd}, 0},
			{"no_position", {{0, 0, 1, 0, 5, 0}, kEnd}, 0},
			{"unknown_usage", {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 6, 0}, kEnd}, 0},
		};
		for (const SCase& c : akCases)
		{
			SCOPED_TRACE(c.c_szName);
			EXPECT_EQ(Bgfx::DeclarationToFVFCode(c.vec.data()), c.dwFVF);
		}
		// Unlike DeclarationToFVFCode, this returns the code in a heap allocation that the caller
		// owns and frees with delete. A null declaration gives a null pointer.
		uint32_t* p = Bgfx::GetDeclarationFVF(akCases[0].vec.data());
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(*p, 0x112u);
		delete p;
		EXPECT_EQ(Bgfx::GetDeclarationFVF(nullptr), nullptr);
	}

	// A render-state block with every value unset, and a command pointing at it.
	struct SBlock
	{
		// The command points into this object's own array. A copied SBlock would still point at
		// the array of the block it was copied from, so the tests build a fresh one for each case.
		uint32_t adw[256];
		SXlatDrawCommand c{};
		SBlock()
		{
			// Zero is a real value for many states, so clearing the array would not mean "unset";
			// each entry needs the marker value.
			for (uint32_t& v : adw) v = XLAT_STATE_UNSET;
			c.pRenderStates = adw;
			c.ePrimType = D3DPT_TRIANGLELIST;
		}
	};

	// An unset value reads as the Direct3D 9 device default; a null block reads as all unset.
	TEST(BridgeRenderState, UnsetValuesReadAsDeviceDefaults)
	{
		// Selects which of the three readers a row goes to. uStage matters only for STAGE rows.
		enum EBlock { RENDER, STAGE, SAMPLER };
		struct SCase { const char* c_szName; EBlock eBlock; uint32_t uStage, dwState, dwWant; };
		// Stage defaults depend on the stage number: the colour operation is 4 on stage 0 but 1 on
		// stage 1, and the coordinate index equals the stage. Float states are held as raw bits,
		// so a fog end of 1.0 is expected as 0x3F800000.
		const SCase c_akCases[] = {
			{"alphafunc always", RENDER, 0, D3DRS_ALPHAFUNC, 8},
			{"colour writes rgba", RENDER, 0, D3DRS_COLORWRITEENABLE, 0xF},
			{"lighting on", RENDER, 0, D3DRS_LIGHTING, 1},
			{"fog end 1.0", RENDER, 0, D3DRS_FOGEND, 0x3F800000},
			{"specular from colour 2", RENDER, 0, D3DRS_SPECULARMATERIALSOURCE, 2},
			{"stage 0 modulates", STAGE, 0, D3DTSS_COLOROP, 4},
			{"stage 1 is disabled", STAGE, 1, D3DTSS_COLOROP, 1},
			{"stage 0 alpha selects argument 1", STAGE, 0, D3DTSS_ALPHAOP, 2},
			{"stage 1 reads coordinate set 1", STAGE, 1, D3DTSS_TEXCOORDINDEX, 1},
			{"stage 2 reads coordinate set 2", STAGE, 2, D3DTSS_TEXCOORDINDEX, 2},
			{"point minification", SAMPLER, 0, D3DSAMP_MINFILTER, 1},
			{"no mip filter", SAMPLER, 0, D3DSAMP_MIPFILTER, 0},
			{"wrap v", SAMPLER, 0, D3DSAMP_ADDRESSV, 1},
		};
		uint32_t adwUnset[256];
		for (uint32_t& v : adwUnset) v = XLAT_STATE_UNSET;
		// Gives the three readers one signature so that each row can be tried against both the
		// unset block and a null block.
		auto Read = [](const SCase& c, const uint32_t* c_pBlock) {
			switch (c.eBlock)
			{
			case RENDER: return Bgfx::ReadRenderState(c_pBlock, ED3DRenderState(c.dwState));
			case STAGE:  return Bgfx::ReadStageState(c_pBlock, c.uStage, ED3DTextureStageState(c.dwState));
			default:     return Bgfx::ReadSamplerState(c_pBlock, ED3DSamplerState(c.dwState));
			}
		};
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			EXPECT_EQ(Read(c, adwUnset), c.dwWant);
			EXPECT_EQ(Read(c, nullptr), c.dwWant);
		}
		// A value that has been set must win over the default; the same state read as 8 while it
		// was unset.
		adwUnset[D3DRS_ALPHAFUNC] = D3DCMP_LESS;
		EXPECT_EQ(Bgfx::ReadRenderState(adwUnset, D3DRS_ALPHAFUNC), uint32_t(D3DCMP_LESS));
	}

	TEST(BridgeRenderState, UnsetBlockMapsToTheDirect3DDefaults)
	{
		SBlock b;
		// Starts at 1 so that the check for 0 below proves GetRenderState writes the colour even
		// when no blend factor is in use.
		uint32_t dwRGBA = 1;
		const uint64_t qw = Bgfx::GetRenderState(b.c, &dwRGBA, true);
		// The whole word is compared, not a masked part, so a stray blend, primitive type or other
		// bit also fails. Triangle lists add no primitive bits.
		EXPECT_EQ(qw, BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A | BGFX_STATE_WRITE_Z | BGFX_STATE_DEPTH_TEST_LEQUAL | BGFX_STATE_CULL_CCW);
		EXPECT_EQ(dwRGBA, 0u);
	}

	TEST(BridgeRenderState, TableOfStatesToStateWords)
	{
		// qwMask limits the comparison to the bits a row is about, so a row need not spell out the
		// defaults for everything else. A qwWant of 0 means that none of the masked bits may be
		// set.
		struct SCase { const char* c_szName; std::vector<std::pair<uint32_t, uint32_t>> vecSet; int32_t ePrim; bool bNoDestAlpha; uint64_t qwMask, qwWant; uint32_t dwRGBA; };
		// Depth test and depth write are checked together because switching ZENABLE off has to
		// clear both, while switching ZWRITEENABLE off clears only the write bit and keeps LEQUAL.
		const uint64_t kBlend = BGFX_STATE_BLEND_MASK, kDepth = BGFX_STATE_DEPTH_TEST_MASK | BGFX_STATE_WRITE_Z;
		// Several rows depend on more than one state. The BOTH factors ignore the destination
		// factor, which is why those rows set it to ZERO and still expect a full pair. With no
		// destination alpha, that alpha counts as 1, so DESTALPHA becomes ONE and INVDESTALPHA
		// becomes ZERO. The blend factor moves from ARGB to RGBA: 0x80FF0000 has alpha 80 and red
		// FF, giving 0xFF000080. A fan expects no primitive bits, the same as a triangle list.
		const SCase akCases[] = {
			{"zfunc_never", {{D3DRS_ZFUNC, D3DCMP_NEVER}}, D3DPT_TRIANGLELIST, true, BGFX_STATE_DEPTH_TEST_MASK, BGFX_STATE_DEPTH_TEST_NEVER, 0},
			{"zfunc_less", {{D3DRS_ZFUNC, D3DCMP_LESS}}, D3DPT_TRIANGLELIST, true, BGFX_STATE_DEPTH_TEST_MASK, BGFX_STATE_DEPTH_TEST_LESS, 0},
			{"zfunc_greaterequal", {{D3DRS_ZFUNC, D3DCMP_GREATEREQUAL}}, D3DPT_TRIANGLELIST, true, BGFX_STATE_DEPTH_TEST_MASK, BGFX_STATE_DEPTH_TEST_GEQUAL, 0},
			{"zfunc_always", {{D3DRS_ZFUNC, D3DCMP_ALWAYS}}, D3DPT_TRIANGLELIST, true, BGFX_STATE_DEPTH_TEST_MASK, BGFX_STATE_DEPTH_TEST_ALWAYS, 0},
			{"zenable_off_drops_test_and_write", {{D3DRS_ZENABLE, 0}}, D3DPT_TRIANGLELIST, true, kDepth, 0, 0},
			{"zwrite_off", {{D3DRS_ZWRITEENABLE, 0}}, D3DPT_TRIANGLELIST, true, kDepth, BGFX_STATE_DEPTH_TEST_LEQUAL, 0},
			{"cull_none", {{D3DRS_CULLMODE, D3DCULL_NONE}}, D3DPT_TRIANGLELIST, true, BGFX_STATE_CULL_MASK, 0, 0},
			{"cull_cw", {{D3DRS_CULLMODE, D3DCULL_CW}}, D3DPT_TRIANGLELIST, true, BGFX_STATE_CULL_MASK, BGFX_STATE_CULL_CW, 0},
			{"colorwrite_red_alpha", {{D3DRS_COLORWRITEENABLE, 9}}, D3DPT_TRIANGLELIST, true, BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A, BGFX_STATE_WRITE_R | BGFX_STATE_WRITE_A, 0},
			{"blend_off_ignores_factors", {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}}, D3DPT_TRIANGLELIST, true, kBlend, 0, 0},
			{"blend_alpha", {{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}}, D3DPT_TRIANGLELIST, true, kBlend, BGFX_STATE_BLEND_ALPHA, 0},
			{"bothsrcalpha", {{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_BOTHSRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_ZERO}}, D3DPT_TRIANGLELIST, true, kBlend, BGFX_STATE_BLEND_ALPHA, 0},
			{"bothinvsrcalpha", {{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_BOTHINVSRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_ZERO}}, D3DPT_TRIANGLELIST, true, kBlend,
			 BGFX_STATE_BLEND_FUNC(BGFX_STATE_BLEND_INV_SRC_ALPHA, BGFX_STATE_BLEND_SRC_ALPHA), 0},
			{"destalpha_on_back_buffer_is_one", {{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_DESTALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVDESTALPHA}}, D3DPT_TRIANGLELIST, true, kBlend,
			 BGFX_STATE_BLEND_FUNC(BGFX_STATE_BLEND_ONE, BGFX_STATE_BLEND_ZERO), 0},
			{"destalpha_on_alpha_target_stays", {{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_DESTALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVDESTALPHA}}, D3DPT_TRIANGLELIST, false, kBlend,
			 BGFX_STATE_BLEND_FUNC(BGFX_STATE_BLEND_DST_ALPHA, BGFX_STATE_BLEND_INV_DST_ALPHA), 0},
			{"blend_defaults_one_zero", {{D3DRS_ALPHABLENDENABLE, 1}}, D3DPT_TRIANGLELIST, true, kBlend, BGFX_STATE_BLEND_FUNC(BGFX_STATE_BLEND_ONE, BGFX_STATE_BLEND_ZERO), 0},
			{"blendfactor_rotated_to_rgba", {{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_BLENDFACTOR}, {D3DRS_DESTBLEND, D3DBLEND_ONE}, {D3DRS_BLENDFACTOR, 0x80FF0000}}, D3DPT_TRIANGLELIST, true, kBlend,
			 BGFX_STATE_BLEND_FUNC(BGFX_STATE_BLEND_FACTOR, BGFX_STATE_BLEND_ONE), 0xFF000080},
			{"blendop_revsubtract", {{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT}}, D3DPT_TRIANGLELIST, true, BGFX_STATE_BLEND_EQUATION_MASK,
			 BGFX_STATE_BLEND_EQUATION(BGFX_STATE_BLEND_EQUATION_REVSUB), 0},
			{"blendop_max", {{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_BLENDOP, D3DBLENDOP_MAX}}, D3DPT_TRIANGLELIST, true, BGFX_STATE_BLEND_EQUATION_MASK, BGFX_STATE_BLEND_EQUATION(BGFX_STATE_BLEND_EQUATION_MAX), 0},
			{"points", {}, D3DPT_POINTLIST, true, BGFX_STATE_PT_MASK, BGFX_STATE_PT_POINTS, 0},
			{"lines", {}, D3DPT_LINELIST, true, BGFX_STATE_PT_MASK, BGFX_STATE_PT_LINES, 0},
			{"line_strip", {}, D3DPT_LINESTRIP, true, BGFX_STATE_PT_MASK, BGFX_STATE_PT_LINESTRIP, 0},
			{"triangle_strip", {}, D3DPT_TRIANGLESTRIP, true, BGFX_STATE_PT_MASK, BGFX_STATE_PT_TRISTRIP, 0},
			{"fan_arrives_as_list", {}, D3DPT_TRIANGLEFAN, true, BGFX_STATE_PT_MASK, 0, 0},
		};
		for (const SCase& k : akCases)
		{
			SCOPED_TRACE(k.c_szName);
			SBlock b;
			// Only the listed states are overwritten; the rest stay unset and read as device
			// defaults, as the blend_defaults_one_zero row relies on.
			for (auto& kv : k.vecSet)
				b.adw[kv.first] = kv.second;
			b.c.ePrimType = k.ePrim;
			uint32_t dwRGBA = 0;
			const uint64_t qw = Bgfx::GetRenderState(b.c, &dwRGBA, k.bNoDestAlpha);
			EXPECT_EQ(qw & k.qwMask, k.qwWant);
			EXPECT_EQ(dwRGBA, k.dwRGBA);
		}
	}

	TEST(BridgeSampler, TableOfSamplerStatesToFlags)
	{
		// The palette is shared by all callers and hands out indices in order of first use, so the
		// expected indices below hold only from an empty palette.
		Bgfx::ResetBorderPalette();
		struct SCase { const char* c_szName; std::vector<std::pair<uint32_t, uint32_t>> vecSet; uint32_t dwWant; };
		// Row order matters here. The rows before border_with_red leave the border colour unset
		// and take entry 0, so red is the second distinct colour and gets index 1. Linear
		// filtering and wrapping have no flag bits, which is why fully linear sampling expects 0.
		// MIRRORONCE falls back to clamp, and the W address mode adds nothing.
		const SCase akCases[] = {
			{"unset_is_point_wrap", {}, BGFX_SAMPLER_MIN_POINT | BGFX_SAMPLER_MAG_POINT | BGFX_SAMPLER_MIP_POINT},
			{"linear_everything", {{D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MINFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR}}, 0},
			{"anisotropic", {{D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC}, {D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC}, {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR}}, BGFX_SAMPLER_MIN_ANISOTROPIC | BGFX_SAMPLER_MAG_ANISOTROPIC},
			{"mip_none_is_point", {{D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MINFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MIPFILTER, D3DTEXF_NONE}}, BGFX_SAMPLER_MIP_POINT},
			{"clamp_uv_gets_border_index_0", {{D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MINFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR}, {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP}}, BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_CLAMP | BGFX_SAMPLER_BORDER_COLOR(0)},
			{"mirror_u", {{D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MINFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR}, {D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR}}, BGFX_SAMPLER_U_MIRROR},
			{"mirroronce_is_clamp", {{D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MINFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR}, {D3DSAMP_ADDRESSV, D3DTADDRESS_MIRRORONCE}}, BGFX_SAMPLER_V_CLAMP},
			{"border_with_red", {{D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MINFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR}, {D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER}, {D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER}, {D3DSAMP_BORDERCOLOR, 0xFFFF0000}},
			 BGFX_SAMPLER_U_BORDER | BGFX_SAMPLER_V_BORDER | BGFX_SAMPLER_BORDER_COLOR(1)},
			{"address_w_ignored", {{D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MINFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR}, {D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP}}, 0},
		};
		for (const SCase& k : akCases)
		{
			SCOPED_TRACE(k.c_szName);
			uint32_t adw[128];
			for (uint32_t& v : adw) v = XLAT_STATE_UNSET;
			for (auto& kv : k.vecSet)
				adw[kv.first] = kv.second;
			// Compares all the flags, so an unexpected border index or filter bit fails the row
			// too.
			EXPECT_EQ(Bgfx::GetSamplerFlags(adw), k.dwWant);
		}
	}

	TEST(BridgeSampler, BorderPaletteHoldsSixteenColoursThenAnswersZero)
	{
		// Clears entries left by earlier lookups; otherwise the sixteen colours below would not
		// receive the indices 0 to 15 in order.
		Bgfx::ResetBorderPalette();
		for (uint32_t i = 0; i < 16; ++i)
			EXPECT_EQ(Bgfx::GetBorderColorIndex(0xFF000000 | i), i);
		EXPECT_EQ(Bgfx::GetBorderColorIndex(0xFF000005), 5u);	// equal colours share their entry
		EXPECT_EQ(Bgfx::GetBorderColorIndex(0x12345678), 0u);	// the 17th distinct colour
	}

	TEST(BridgeBuffer, LockRangesAndDirtyRange)
	{
		// 400 is not a multiple of the 24-byte stride (16 vertices take 384), so the later checks
		// also show that the size is kept as asked and not rounded to whole vertices.
		SBgfxBuffer* p = SBgfxBuffer::CreateVertexBuffer(400, 0x142);
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(Bgfx::Obj(p)->m_uStride, 24u);
		void* pv = nullptr;
		// A size of 0 locks everything from the offset to the end, here all 400 bytes, and the
		// pointer handed out is the mirror itself.
		ASSERT_EQ(p->Lock(0, 0, &pv), 0);
		EXPECT_EQ(Bgfx::Obj(p)->m_uLockSize, 400u);
		EXPECT_EQ(pv, Bgfx::Obj(p)->m_vecMirror.data());
		ASSERT_EQ(p->Unlock(), 0);
		EXPECT_EQ(Bgfx::Obj(p)->m_uDirtyStart, 0u);
		EXPECT_EQ(Bgfx::Obj(p)->m_uDirtyEnd, 400u);

		Bgfx::Obj(p)->m_uDirtyStart = Bgfx::Obj(p)->m_uDirtyEnd = 0;	// as after an upload
		// Marks bytes 100 to 199. The range was just emptied to 0..0, and the start of 50 expected
		// further down shows that an empty range is replaced, not merged; a plain minimum with 0
		// would give 0.
		ASSERT_EQ(p->Lock(100, 100, &pv), 0);
		static_cast<uint8_t*>(pv)[0] = 7;
		ASSERT_EQ(p->Unlock(), 0);
		// Covers 50 to 119, so the union with 100 to 199 is 50 to 200, the end being exclusive.
		// The overlap includes byte 100, and its 7 must survive because a new lock keeps the
		// mirror's contents.
		ASSERT_EQ(p->Lock(50, 70, &pv), 0);
		ASSERT_EQ(p->Unlock(), 0);
		EXPECT_EQ(Bgfx::Obj(p)->m_uDirtyStart, 50u);
		EXPECT_EQ(Bgfx::Obj(p)->m_uDirtyEnd, 200u);
		EXPECT_EQ(Bgfx::Obj(p)->m_vecMirror[100], 7);

		// The request would end at 1350; with 400 bytes in the buffer only 50 remain after offset
		// 350. The dirty end then grows from 200 to 400.
		ASSERT_EQ(p->Lock(350, 1000, &pv), 0);	// cut to the end
		EXPECT_EQ(Bgfx::Obj(p)->m_uLockSize, 50u);
		ASSERT_EQ(p->Unlock(), 0);
		EXPECT_EQ(Bgfx::Obj(p)->m_uDirtyEnd, 400u);

		EXPECT_EQ(p->Unlock(), D3DERR_INVALIDCALL_CODE);	// unlock without lock
		// A refused Unlock must leave the dirty range as it was.
		EXPECT_EQ(Bgfx::Obj(p)->m_uDirtyEnd, 400u);
		// An offset equal to the size leaves nothing to lock, so it is refused and not cut down to
		// zero bytes. A null output pointer is refused as well.
		EXPECT_EQ(p->Lock(400, 1, &pv), D3DERR_INVALIDCALL_CODE);
		EXPECT_EQ(p->Lock(0, 1, nullptr), D3DERR_INVALIDCALL_CODE);
		EXPECT_EQ(p->Release(), 0u);
	}

	TEST(BridgeBuffer, CreationAndRewriteCounting)
	{
		// Creation with size 0 returns null for both kinds of buffer, so callers have to check the
		// result.
		EXPECT_EQ(SBgfxBuffer::CreateVertexBuffer(0, 0x142), nullptr);
		EXPECT_EQ(SBgfxBuffer::CreateIndexBuffer(0, 101), nullptr);
		// The size is in bytes, hence 54 * 2 for 54 indices. Format 101 has 2-byte indices and 102
		// has 4-byte ones.
		SBgfxBuffer* ib = SBgfxBuffer::CreateIndexBuffer(54 * 2, 101);
		ASSERT_NE(ib, nullptr);
		EXPECT_EQ(Bgfx::Obj(ib)->m_uSize, 108u);
		EXPECT_EQ(Bgfx::Obj(ib)->m_uStride, 2u);
		SBgfxBuffer* ib32 = SBgfxBuffer::CreateIndexBuffer(16, 102);
		EXPECT_EQ(Bgfx::Obj(ib32)->m_uStride, 4u);
		SBgfxBuffer* sk = SBgfxBuffer::CreateDynamic(480, 1);
		EXPECT_EQ(Bgfx::Obj(sk)->m_uStride, 48u);
		EXPECT_EQ(Bgfx::Obj(sk)->m_byLayoutKind, 2);

		// The counters are shared by all buffers, so the test compares with a starting value
		// instead of expecting an absolute number.
		const uint32_t uBefore = Bgfx::GetBufferCounters().uRewritten;
		void* pv;
		for (int i = 0; i < 4; ++i)
		{
			// The first pass is the buffer's first write and does not count. The second makes it a
			// rewritten buffer, and the third and fourth change nothing.
			ASSERT_EQ(ib->Lock(0, 0, &pv), 0);
			ib->Unlock();
		}
		EXPECT_EQ(Bgfx::GetBufferCounters().uRewritten, uBefore + 1);	// once, however often
		ib->AddRef();
		EXPECT_EQ(ib->Release(), 1u);
		EXPECT_EQ(ib->Release(), 0u);
		// The count covers living buffers: releasing the last reference takes this one out again.
		// The other two buffers were never locked and do not affect it.
		EXPECT_EQ(Bgfx::GetBufferCounters().uRewritten, uBefore);
		ib32->Release();
		sk->Release();
	}

	// A buffer made over given bytes is what a zeroed buffer written once through Lock and Unlock
	// is: the same mirror, all of it dirty, a first write (a later lock counts as a rewrite).
	TEST(BridgeBuffer, MadeFromBytesAsIfWrittenOnce)
	{
		// 48 bytes are two vertices of 24. The values 3 * i + 1 run from 1 to 142, all different
		// and none zero, so a zeroed or shifted mirror cannot pass.
		std::vector<uint8_t> vecBytes(48);
		for (size_t i = 0; i < vecBytes.size(); ++i)
			vecBytes[i] = uint8_t(3 * i + 1);
		// Kept apart because vecBytes is emptied when CreateVertexBufferFrom takes its storage.
		const std::vector<uint8_t> c_vecExpected = vecBytes;
		// Null bytes and an empty vector are both refused with a null result.
		EXPECT_EQ(SBgfxBuffer::CreateVertexBuffer(48, 0x142, nullptr), nullptr);
		std::vector<uint8_t> vecEmpty;
		EXPECT_EQ(SBgfxBuffer::CreateVertexBufferFrom(&vecEmpty, 0x142), nullptr);

		SBgfxBuffer* pkWritten = SBgfxBuffer::CreateVertexBuffer(48, 0x142);
		void* pv = nullptr;
		ASSERT_EQ(pkWritten->Lock(0, 0, &pv), 0);
		std::memcpy(pv, vecBytes.data(), 48);
		ASSERT_EQ(pkWritten->Unlock(), 0);
		// This copy has to be made before the take below, which leaves vecBytes empty. The data
		// pointer is saved in between for the same reason.
		SBgfxBuffer* pkCopied = SBgfxBuffer::CreateVertexBuffer(48, 0x142, vecBytes.data());
		const uint8_t* c_pbyBytes = vecBytes.data();
		SBgfxBuffer* pkTaken = SBgfxBuffer::CreateVertexBufferFrom(&vecBytes, 0x142);
		ASSERT_NE(pkCopied, nullptr);
		ASSERT_NE(pkTaken, nullptr);
		EXPECT_TRUE(vecBytes.empty());
		EXPECT_EQ(pkTaken->GetMirror(), c_pbyBytes);	// the same storage, not a copy
		// Both ways of creation are held against the buffer written through Lock, field by field,
		// so the three paths cannot drift apart unnoticed.
		for (SBgfxBuffer* pk : {pkCopied, pkTaken})
		{
			const SBgfxBufferObject* c_pk = Bgfx::Obj(pk);
			EXPECT_EQ(c_pk->m_vecMirror, c_vecExpected);
			EXPECT_EQ(c_pk->m_uSize, Bgfx::Obj(pkWritten)->m_uSize);
			EXPECT_EQ(c_pk->m_uStride, Bgfx::Obj(pkWritten)->m_uStride);
			EXPECT_EQ(c_pk->m_dwFVF, Bgfx::Obj(pkWritten)->m_dwFVF);
			EXPECT_EQ(c_pk->m_bWritten, Bgfx::Obj(pkWritten)->m_bWritten);
			EXPECT_EQ(c_pk->m_uDirtyStart, Bgfx::Obj(pkWritten)->m_uDirtyStart);
			EXPECT_EQ(c_pk->m_uDirtyEnd, Bgfx::Obj(pkWritten)->m_uDirtyEnd);
		}
		// For a buffer created empty, the first lock is free. Here the bytes given at creation
		// were the first write, so the very first Lock already adds one to the counter.
		const uint32_t c_uBefore = Bgfx::GetBufferCounters().uRewritten;
		ASSERT_EQ(pkCopied->Lock(0, 0, &pv), 0);
		pkCopied->Unlock();
		EXPECT_EQ(Bgfx::GetBufferCounters().uRewritten, c_uBefore + 1);

		// The last reference hands the mirror back; one that is not the last keeps it.
		std::vector<uint8_t> vecBack = {9};
		pkTaken->AddRef();
		EXPECT_EQ(pkTaken->Release(&vecBack), 1u);
		// vecBack started with one element, so being empty shows that a Release which is not the
		// last clears the caller's vector.
		EXPECT_TRUE(vecBack.empty());
		EXPECT_EQ(pkTaken->Release(&vecBack), 0u);
		EXPECT_EQ(vecBack, c_vecExpected);
		// The same address as at the start: the bytes went into the buffer and came back without
		// being copied, so neither direction may reallocate.
		EXPECT_EQ(vecBack.data(), c_pbyBytes);
		pkCopied->Release();
		pkWritten->Release();
	}

	// The lookup returns null for a format the table does not hold, so a caller must check before
	// reading the entry.
	TEST(BridgeTextureTables, Formats)
	{
		ASSERT_NE(Bgfx::FindTextureFormat(22), nullptr);
		EXPECT_EQ(Bgfx::FindTextureFormat(22)->iFixup, 1);
		EXPECT_EQ(Bgfx::FindTextureFormat(24)->iFixup, 2);
		EXPECT_EQ(Bgfx::FindTextureFormat(30)->iFixup, 3);
		EXPECT_EQ(Bgfx::FindTextureFormat(0x31545844)->uBlockBytes, 8u);	// "DXT1"
		EXPECT_EQ(Bgfx::FindTextureFormat(20), nullptr);
	}
}

#include "render_bridge/BgfxCompressedTexture.h"

namespace
{
	// Four-character codes stored low byte first: 0x44, 0x58, 0x54, 0x31 spell D, X, T, 1, and
	// kDXT5 differs only in its last character.
	const uint32_t kDXT1 = 0x31545844, kDXT5 = 0x35545844;

	// Block-compressed levels where every block's bytes hold its level number and position.
	std::vector<uint8_t> BlockLevels(uint32_t w, uint32_t h, uint32_t uLevels, uint32_t uBlock, uint32_t uPrefix)
	{
		std::vector<uint8_t> v;
		for (uint32_t i = 0; i < uLevels; ++i)
		{
			// The filler does not form the length of any level, so a reader that took the prefix
			// as a size would go wrong; it has to be stepped over.
			v.insert(v.end(), uPrefix, 0xEE);
			// Each level halves the size, never below 1, and then rounds up to whole 4x4 blocks.
			// For a width of 6, level 0 needs (6 + 3) / 4 = 2 columns and level 1, which is 3
			// wide, needs 1.
			const uint32_t cols = ((w >> i ? w >> i : 1) + 3) / 4, rows = ((h >> i ? h >> i : 1) + 3) / 4;
			for (uint32_t y = 0; y < rows; ++y)
				for (uint32_t x = 0; x < cols; ++x)
				{
					// Byte 0 keeps the level while bytes 1 and 2 hold column and row, so a test
					// can tell which source block an output block came from. Blocks must be at
					// least 3 bytes long.
					std::vector<uint8_t> b(uBlock, uint8_t(i));
					b[1] = uint8_t(x);
					b[2] = uint8_t(y);
					v.insert(v.end(), b.begin(), b.end());
				}
		}
		return v;
	}

	TEST(BridgeCompressed, LevelsAreMeasuredSkippedRoundedAndCompleted)
	{
		// uLevels is the count claimed to the function and uWritten the count really generated.
		// uCut shortens the data to that many bytes, with 0 meaning uncut.
		struct SCase { const char* c_szName; uint32_t dwFormat, w, h, uLevels, uWritten, uSkip, uPrefix; size_t uCut;
		               uint32_t uWantW, uWantH, uWantStored, uWantTotal; };
		// A 6x6 base is rounded up to 8x8, whose full chain is 8, 4, 2, 1, so two supplied levels
		// are completed to four. Skipping one of three levels of a 16x16 image leaves an 8x8 base
		// with two. A skip count beyond the supplied levels is ignored. In the cut row, level 0
		// takes 16 blocks of 8 bytes and only 10 of level 1's 32 bytes remain, so one level is
		// stored and no chain is built.
		const SCase akCases[] = {
			{"dxt1_6x6_two_levels_rounds_to_8", kDXT1, 6, 6, 2, 2, 0, 0, 0, 8, 8, 2, 4},
			{"skip_5_of_2_skips_none", kDXT1, 6, 6, 2, 2, 5, 0, 0, 8, 8, 2, 4},
			{"skip_1_of_3", kDXT5, 16, 16, 3, 3, 1, 0, 0, 8, 8, 2, 4},
			{"ktx_prefix_4", kDXT1, 8, 8, 4, 4, 0, 4, 0, 8, 8, 4, 4},
			{"one_level_has_no_chain", kDXT5, 64, 32, 1, 1, 0, 0, 0, 64, 32, 1, 1},
			{"cut_in_level_1_keeps_level_0", kDXT1, 16, 16, 5, 5, 0, 0, 16 * 8 + 10, 16, 16, 1, 1},
		};
		for (const SCase& c : akCases)
		{
			SCOPED_TRACE(c.c_szName);
			const uint32_t uBlock = Bgfx::FindTextureFormat(c.dwFormat)->uBlockBytes;
			std::vector<uint8_t> v = BlockLevels(c.w, c.h, c.uWritten, uBlock, c.uPrefix);
			if (c.uCut)
				v.resize(c.uCut);
			SCompressedImageData k;
			ASSERT_TRUE(Bgfx::CreateCompressedTexture(c.dwFormat, c.w, c.h, c.uLevels, v.data(), uint32_t(v.size()), c.uSkip, c.uPrefix, &k));
			EXPECT_EQ(k.uWidth, c.uWantW);
			EXPECT_EQ(k.uHeight, c.uWantH);
			EXPECT_EQ(k.uStoredLevels, c.uWantStored);
			EXPECT_EQ(k.uTotalLevels, c.uWantTotal);
			ASSERT_NE(k.pData, nullptr);
			EXPECT_EQ(k.pData[0], uint8_t(c.uSkip < c.uWritten ? c.uSkip : 0));	// the first used level
			// An output object that already holds data is refused even though the input is valid,
			// so a caller needs an empty one for each texture.
			EXPECT_FALSE(Bgfx::CreateCompressedTexture(c.dwFormat, c.w, c.h, c.uLevels, v.data(), uint32_t(v.size()), 0, c.uPrefix, &k));	// holds a block
		}
	}

	TEST(BridgeCompressed, MissingLevelsPickBlocksOfTheSmallestSuppliedLevel)
	{
		// 16x16 DXT1 with only level 0: no chain (one stored level). With 2 levels: levels 2..4
		// take every 2nd, 4th ... block of level 1.
		std::vector<uint8_t> v = BlockLevels(16, 16, 2, 8, 0);
		SCompressedImageData k;
		ASSERT_TRUE(Bgfx::CreateCompressedTexture(kDXT1, 16, 16, 2, v.data(), uint32_t(v.size()), 0, 0, &k));
		// From 16x16 the full chain is 16, 8, 4, 2, 1. In blocks that is 16 + 4 + 1 + 1 + 1 = 23,
		// or 184 bytes.
		ASSERT_EQ(k.uTotalLevels, 5u);
		EXPECT_EQ(k.uDataSize, (16u + 4 + 1 + 1 + 1) * 8);
		// Levels lie one after another without prefixes, so level 2 starts after the 16 blocks of
		// level 0 and the 4 of level 1.
		const uint8_t* c_pLevel2 = k.pData + (16 + 4) * 8;
		EXPECT_EQ(c_pLevel2[0], 1);	// from level 1
		EXPECT_EQ(c_pLevel2[1], 0);
	}

	TEST(BridgeCompressed, RefusedInputs)
	{
		std::vector<uint8_t> v(64, 0);
		// One object serves all the calls. It stays empty through each refusal, so every call is
		// judged on its own arguments and not turned away for holding a block.
		SCompressedImageData k;
		EXPECT_FALSE(Bgfx::CreateCompressedTexture(21, 4, 4, 1, v.data(), 64, 0, 0, &k));	// not a block format
		EXPECT_FALSE(Bgfx::CreateCompressedTexture(kDXT1, 0, 4, 1, v.data(), 64, 0, 0, &k));
		EXPECT_FALSE(Bgfx::CreateCompressedTexture(kDXT1, 4, 4, 0, v.data(), 64, 0, 0, &k));
		// A 4x4 DXT1 image is a single block of 8 bytes, so 7 is one byte short.
		EXPECT_FALSE(Bgfx::CreateCompressedTexture(kDXT1, 4, 4, 1, v.data(), 7, 0, 0, &k));	// no level fits
		EXPECT_FALSE(Bgfx::CreateCompressedTexture(kDXT1, 32768, 4, 1, v.data(), 64, 0, 0, &k));	// level 0 does not fit either
		// Enough data for all 4097 blocks, so the size of the base is the only reason left to
		// refuse.
		std::vector<uint8_t> vBig(size_t(16388 / 4) * 8, 0);
		EXPECT_FALSE(Bgfx::CreateCompressedTexture(kDXT1, 16388, 4, 1, vBig.data(), uint32_t(vBig.size()), 0, 0, &k));	// base above 16384
		EXPECT_EQ(k.pData, nullptr);
	}
}

#include "render_bridge/BgfxBridge.h"

namespace
{
	TEST(BridgeQuadIndices, SharedQuadListHoldsFourThousandQuads)
	{
		const uint16_t* p = Bgfx::GetQuadIndexData();
		// Each quad is two triangles over four vertices, 0 1 2 and 2 1 3, which share the edge
		// between 1 and 2.
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(p, Bgfx::GetQuadIndexData());	// built once
		const uint16_t awFirst[6] = {0, 1, 2, 2, 1, 3};
		EXPECT_EQ(std::memcmp(p, awFirst, sizeof(awFirst)), 0);
		// The last index of quad 4095 is 4095 * 4 + 3 = 16383, well within 16 bits.
		EXPECT_EQ(p[4095 * 6 + 5], 4095 * 4 + 3);
	}
}

namespace
{
	TEST(BridgeTransforms, HalfPixelOffsetNormalMatrixAndTargetFlip)
	{
		// Drops transforms remembered from earlier calls, so the first result is computed from
		// this command.
		Bgfx::InvalidateTransformCache();
		const float afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
		SXlatDrawCommand c{};
		c.pWorld = c.pView = c.pProjection = afIdentity;
		c.viewport = SBgfxViewport{0, 0, 800, 600, 0, 1};
		const Bgfx::STransformResult& r = Bgfx::UpdateTransforms(c, false);
		// Clip space is 2 units across 800 pixels, so half a pixel is 1/800. Vertically it is
		// 1/600 with the sign reversed, because clip y points up while pixel rows go down.
		EXPECT_FLOAT_EQ(r.afMvp[12], 1.0f / 800.0f);
		EXPECT_FLOAT_EQ(r.afMvp[13], -1.0f / 600.0f);
		EXPECT_FLOAT_EQ(r.afMvp[15], 1.0f);
		const Bgfx::STransformResult& rFlip = Bgfx::UpdateTransforms(c, true);	// drawing into a target
		// The flip negates the y output of the whole matrix, so the half-pixel offset changes sign
		// along with the scale.
		EXPECT_FLOAT_EQ(rFlip.afMvp[5], -1.0f);
		EXPECT_FLOAT_EQ(rFlip.afMvp[13], 1.0f / 600.0f);

		// The y row is zero, so the matrix has no inverse and no normal matrix can be derived from
		// it.
		const float afSingular[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1};
		c.pWorld = afSingular;
		const Bgfx::STransformResult& rS = Bgfx::UpdateTransforms(c, false);
		EXPECT_EQ(std::memcmp(rS.afNormal, afSingular, 64), 0);	// passed unchanged
		// The inverse of the scales 2 and 4 is 0.5 and 0.25. The cache is not invalidated in
		// between, so UpdateTransforms has to notice the new world matrix by itself.
		const float afScale[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
		c.pWorld = afScale;
		const Bgfx::STransformResult& rN = Bgfx::UpdateTransforms(c, false);
		EXPECT_FLOAT_EQ(rN.afNormal[0], 0.5f);	// transpose of the inverse
		EXPECT_FLOAT_EQ(rN.afNormal[5], 0.25f);
	}
}
