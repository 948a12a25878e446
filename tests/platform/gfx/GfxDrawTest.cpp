// Buffers, the encoder, render state, uniforms, programs, transient memory and instancing.
#include "tests/platform/gfx/GfxTestUtil.h"

#include <cstring>

using namespace gfxtest;

namespace
{
	// Red sits in the lowest byte, so Abgr(255, 0, 0) is 0xff0000ff. The clear colours in this
	// file run the other way, with red in the highest byte.
	uint32_t Abgr(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }

	// Two triangles of a rectangle in clip space, counter-clockwise on screen.
	void QuadVertices(SColorVertex* v, float x0, float y0, float x1, float y1, float z, uint32_t c)
	{
		// Six separate vertices, so the quad can be drawn without indices. The order is
		// counter-clockwise as long as x0 < x1 and y0 < y1, and v must have room for six.
		SColorVertex q[6] = {{x0, y0, z, c}, {x1, y0, z, c}, {x0, y1, z, c}, {x0, y1, z, c}, {x1, y0, z, c}, {x1, y1, z, c}};
		std::memcpy(v, q, sizeof(q));
	}

	void SubmitTransientQuad(bgfx::ViewId view, bgfx::ProgramHandle p, float x0, float y0, float x1, float y1, float z, uint32_t c,
	                         uint64_t state = BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A)
	{
		bgfx::TransientVertexBuffer tvb;
		bgfx::allocTransientVertexBuffer(&tvb, 6, ColorLayout());
		// This ends the helper but not the calling test, which goes on without the quad.
		ASSERT_NE(tvb.data, nullptr);
		QuadVertices(reinterpret_cast<SColorVertex*>(tvb.data), x0, y0, x1, y1, z, c);
		bgfx::setVertexBuffer(0, &tvb);
		bgfx::setState(state);
		bgfx::submit(view, p);
	}

	// Gives each test a colour program and view 0 covering the whole target. Tests that restart
	// the layer or need other shaders replace m_kProgram, and TearDown destroys whichever program
	// it holds at the end.
	class GfxDraw : public CGfxTest
	{
	protected:
		void SetUp() override
		{
			CGfxTest::SetUp();
			m_kProgram = MakeProgram(g_szColorVS, g_szColorFS);
			ASSERT_TRUE(bgfx::isValid(m_kProgram));
			bgfx::setViewRect(0, 0, 0, uint16_t(m_uWidth), uint16_t(m_uHeight));
			// The clear colour is red 0x20, green 0x28, blue 0x38. Many checks below compare a
			// channel with one of these values to show that nothing was drawn there.
			bgfx::setViewClear(0, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH, 0x202838ff, 1.0f, 0);
		}
		void TearDown() override
		{
			// SetUp may have failed before the layer or the program existed, so both are checked.
			// The program must go before the base class shuts the layer down.
			if (m_bUp && bgfx::isValid(m_kProgram))
				bgfx::destroy(m_kProgram);
			CGfxTest::TearDown();
		}
		bgfx::ProgramHandle m_kProgram = BGFX_INVALID_HANDLE;
	};

	TEST_F(GfxDraw, TransientQuadWithTransientIndices)
	{
		bgfx::TransientVertexBuffer tvb;
		bgfx::TransientIndexBuffer tib;
		// One call reserves both buffers and reports success for the pair, so the data pointers
		// are used after this check.
		ASSERT_TRUE(bgfx::allocTransientBuffers(&tvb, ColorLayout(), 4, &tib, 6));
		SColorVertex v[4] = {{-0.8f, -0.8f, 0, Abgr(255, 0, 0)}, {0.8f, -0.8f, 0, Abgr(0, 255, 0)}, {-0.8f, 0.8f, 0, Abgr(0, 0, 255)},
		                     {0.8f, 0.8f, 0, Abgr(255, 255, 255)}};
		std::memcpy(tvb.data, v, sizeof(v));
		// Four corners serve two triangles: 0, 1, 2 and 2, 1, 3 share an edge and have the same
		// winding.
		const uint16_t ai[6] = {0, 1, 2, 2, 1, 3};
		std::memcpy(tib.data, ai, sizeof(ai));
		bgfx::setVertexBuffer(0, &tvb);
		bgfx::setIndexBuffer(&tib);
		bgfx::setState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A);
		bgfx::submit(0, m_kProgram);
		SImage k = Capture();
		EXPECT_TRUE(MatchesGolden(k, "transient_quad"));
		// The statistics describe the frame that Capture has just finished.
		EXPECT_EQ(bgfx::getStats()->numDraw, 1u);
		EXPECT_TRUE(m_kCallback.TakeErrors().empty());
	}

	TEST_F(GfxDraw, StaticAndDynamicBuffersWithRangesAnd32BitIndices)
	{
		// Static: four quads; draw quads 1 and 3 through index ranges and a start vertex.
		std::vector<SColorVertex> vec(24);
		const uint32_t ac[4] = {Abgr(255, 0, 0), Abgr(0, 255, 0), Abgr(0, 0, 255), Abgr(255, 255, 0)};
		for (int q = 0; q < 4; ++q)
			QuadVertices(&vec[q * 6], -1.0f + q * 0.5f, 0.0f, -0.5f + q * 0.5f, 1.0f, 0, ac[q]);
		bgfx::VertexBufferHandle vb = bgfx::createVertexBuffer(bgfx::copy(vec.data(), uint32_t(vec.size() * sizeof(SColorVertex))), ColorLayout());
		// Holds 0 to 11, so the two draws can pick different halves of the index buffer and move
		// them with different base vertices.
		uint32_t ai32[12];
		for (uint32_t i = 0; i < 12; ++i)
			ai32[i] = i;
		bgfx::IndexBufferHandle ib = bgfx::createIndexBuffer(bgfx::copy(ai32, sizeof(ai32)), BGFX_BUFFER_INDEX32);
		ASSERT_TRUE(bgfx::isValid(vb) && bgfx::isValid(ib));
		// The base is added to each index: 6 plus 0 to 5 selects vertices 6 to 11.
		bgfx::setVertexBuffer(0, vb, 6);	// base vertex 6: quad 1
		bgfx::setIndexBuffer(ib, 0, 6);
		bgfx::submit(0, m_kProgram);
		// 12 plus the indices 6 to 11 gives vertices 18 to 23. Ignoring either the base or the
		// first index would draw another quad.
		bgfx::setVertexBuffer(0, vb, 12);	// quad 3 through indices 6..11 from base 12
		bgfx::setIndexBuffer(ib, 6, 6);
		bgfx::submit(0, m_kProgram);
		// Dynamic: a quad in the lower half, rewritten by an update before the frame.
		bgfx::DynamicVertexBufferHandle dvb = bgfx::createDynamicVertexBuffer(6, ColorLayout());
		bgfx::DynamicIndexBufferHandle dib = bgfx::createDynamicIndexBuffer(6);
		ASSERT_TRUE(bgfx::isValid(dvb) && bgfx::isValid(dib));
		SColorVertex aq[6];
		QuadVertices(aq, -0.5f, -1.0f, 0.5f, -0.2f, 0, Abgr(255, 0, 255));
		bgfx::update(dvb, 0, bgfx::copy(aq, sizeof(aq)));
		const uint16_t ai16[6] = {0, 1, 2, 3, 4, 5};
		bgfx::update(dib, 0, bgfx::copy(ai16, sizeof(ai16)));
		bgfx::setVertexBuffer(0, dvb);
		bgfx::setIndexBuffer(dib);
		bgfx::submit(0, m_kProgram);
		SImage k = Capture();
		EXPECT_TRUE(MatchesGolden(k, "buffers"));
		// On the 64-pixel target each static quad is 16 columns wide and fills the upper half.
		// Columns 24, 56 and 8 are therefore the middles of quads 1, 3 and 0, and row 8 lies near
		// the top.
		EXPECT_EQ(k.At(24, 8)[1], 255);	// quad 1 green
		EXPECT_EQ(k.At(56, 8)[0], 255);	// quad 3 yellow
		EXPECT_EQ(k.At(8, 8)[0], 0x20);	// quad 0 not drawn
		EXPECT_EQ(bgfx::getStats()->numDynamicVertexBuffers, 1);
		// An update beyond the end is refused, the buffer keeps its contents.
		SColorVertex aBig[12] = {};
		// Twelve vertices from position 1 would end at 13 in a buffer of six.
		bgfx::update(dvb, 1, bgfx::copy(aBig, sizeof(aBig)));
		EXPECT_TRUE(m_kCallback.HasErrorContaining("overrun"));
		bgfx::destroy(vb);
		bgfx::destroy(ib);
		bgfx::destroy(dvb);
		bgfx::destroy(dib);
		// The handles are given up at the end of a frame, so one has to pass before the count can
		// read 0.
		bgfx::frame();
		EXPECT_EQ(bgfx::getStats()->numVertexBuffers, 0);
	}

	TEST_F(GfxDraw, PrimitiveTypesFromTheStateWord)
	{
		struct SCase { uint64_t m_ulPT; float m_fY; uint32_t m_dwColor; };
		// The same four zigzag vertices give four dots, two separate lines, three joined lines or
		// two triangles. Each case reaches 0.2 above and below its own height, so the bands do not
		// overlap.
		const SCase akCases[] = {{BGFX_STATE_PT_POINTS, 0.75f, Abgr(255, 0, 0)}, {BGFX_STATE_PT_LINES, 0.25f, Abgr(0, 255, 0)},
		                         {BGFX_STATE_PT_LINESTRIP, -0.25f, Abgr(0, 0, 255)}, {BGFX_STATE_PT_TRISTRIP, -0.75f, Abgr(255, 255, 0)}};
		for (const SCase& c : akCases)
		{
			bgfx::TransientVertexBuffer tvb;
			bgfx::allocTransientVertexBuffer(&tvb, 4, ColorLayout());
			SColorVertex v[4] = {{-0.9f, c.m_fY - 0.2f, 0, c.m_dwColor}, {-0.3f, c.m_fY + 0.2f, 0, c.m_dwColor},
			                     {0.3f, c.m_fY - 0.2f, 0, c.m_dwColor}, {0.9f, c.m_fY + 0.2f, 0, c.m_dwColor}};
			std::memcpy(tvb.data, v, sizeof(v));
			bgfx::setVertexBuffer(0, &tvb);
			bgfx::setState(BGFX_STATE_WRITE_RGB | c.m_ulPT);
			bgfx::submit(0, m_kProgram);
		}
		EXPECT_TRUE(MatchesGolden(Capture(), "primitives"));
	}

	TEST_F(GfxDraw, BlendColourWriteAndCullStates)
	{
		struct SCase { const char* m_szName; uint64_t m_ulState; uint32_t m_dwFactor; bool m_bClockwise; uint8_t m_abyExpect[3]; };
		const uint64_t W = BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A;
		// The source is red with alpha 128, about 0.502, over the clear colour. Alpha blending
		// gives red 255 x 0.502 + 32 x 0.498, about 144, and green 40 x 0.498, about 20. The blend
		// factor has red 0 and green 255, so red is multiplied away and green was 0 to begin with.
		// Reverse subtract takes the source from the target: 32 - 255 is held at 0, and green and
		// blue stay.
		const SCase akCases[] = {
			{"alpha blend", W | BGFX_STATE_BLEND_ALPHA, 0, false, {0x8f, 0x14, 0x1c}},
			{"additive", W | BGFX_STATE_BLEND_ADD, 0, false, {255, 0x28, 0x38}},
			{"blend factor", W | BGFX_STATE_BLEND_FUNC(BGFX_STATE_BLEND_FACTOR, BGFX_STATE_BLEND_ZERO), 0x00ff00ff, false, {0, 0, 0}},
			{"reverse subtract", W | BGFX_STATE_BLEND_ADD | BGFX_STATE_BLEND_EQUATION(BGFX_STATE_BLEND_EQUATION_REVSUB), 0, false, {0, 0x28, 0x38}},
			{"green only", BGFX_STATE_WRITE_G, 0, false, {0x20, 0, 0x38}},
			{"cull cw keeps ccw", W | BGFX_STATE_CULL_CW, 0, false, {255, 0, 0}},
			{"cull cw drops cw", W | BGFX_STATE_CULL_CW, 0, true, {0x20, 0x28, 0x38}},
			{"cull ccw drops ccw", W | BGFX_STATE_CULL_CCW, 0, false, {0x20, 0x28, 0x38}},
		};
		for (const SCase& c : akCases)
		{
			// Each case has its own frame and clear, so a blend starts from the clear colour and
			// not from the previous case's result.
			bgfx::touch(0);
			bgfx::TransientVertexBuffer tvb;
			bgfx::allocTransientVertexBuffer(&tvb, 6, ColorLayout());
			auto* v = reinterpret_cast<SColorVertex*>(tvb.data);
			QuadVertices(v, -1, -1, 1, 1, 0, Abgr(255, 0, 0, 128));
			// Swapping the last two corners of each triangle reverses its winding without moving
			// the quad.
			if (c.m_bClockwise)
				for (int t = 0; t < 2; ++t)
					std::swap(v[t * 3 + 1], v[t * 3 + 2]);
			bgfx::setVertexBuffer(0, &tvb);
			bgfx::setState(c.m_ulState, c.m_dwFactor);
			bgfx::submit(0, m_kProgram);
			SImage k = Capture();
			const uint8_t* p = k.At(32, 32);
			// The tolerance of 2 allows for rounding in the blend; 128 / 255 is not exactly one
			// half.
			for (int ch = 0; ch < 3; ++ch)
				EXPECT_NEAR(p[ch], c.m_abyExpect[ch], 2) << c.m_szName << " channel " << ch;
		}
	}

	// The vertex alpha switches the second value of u_pair on or off, so two quads can show
	// different results from the same uniform values.
	const char* const s_szUniformFS =
		"#version 330 core\n"
		"uniform vec4 u_color; uniform vec4 u_pair[2]; in vec4 v_color; out vec4 o_color;\n"
		"void main() { o_color = u_color + u_pair[1] * v_color.a; }\n";

	TEST_F(GfxDraw, UniformsPersistUntilChangedAndExtraValuesAreRefused)
	{
		bgfx::UniformHandle uColor = bgfx::createUniform("u_color", bgfx::UniformType::Vec4);
		bgfx::UniformHandle uPair = bgfx::createUniform("u_pair", bgfx::UniformType::Vec4, 2);
		bgfx::ProgramHandle p = MakeProgram(g_szColorVS, s_szUniformFS);
		ASSERT_TRUE(bgfx::isValid(p));
		bgfx::UniformHandle uAgain = bgfx::createUniform("u_color", bgfx::UniformType::Vec4);
		EXPECT_EQ(uAgain.idx, uColor.idx);	// the same name is the same uniform, counted
		// Gives back just the count taken by the second create; uColor must stay valid for the
		// calls below.
		bgfx::destroy(uAgain);
		bgfx::UniformInfo info;
		bgfx::getUniformInfo(uPair, info);
		EXPECT_STREQ(info.name, "u_pair");
		EXPECT_EQ(info.type, bgfx::UniformType::Vec4);
		EXPECT_EQ(info.num, 2);
		// The second group of four is out of range for a colour and would show if it were used.
		const float afRed[8] = {1, 0, 0, 1, 9, 9, 9, 9};
		bgfx::setUniform(uColor, afRed, 2);	// declared with one value: the second is dropped
		EXPECT_TRUE(m_kCallback.HasErrorContaining("declared with 1"));
		// The first value is zero and the second is blue, so blue in the picture proves that the
		// array's second element arrived.
		const float afPair[8] = {0, 0, 0, 0, 0, 0, 1, 0};
		bgfx::setUniform(uPair, afPair, 2);
		SubmitTransientQuad(0, p, -1, -1, 0, 1, 0, Abgr(0, 0, 0, 255));	// red + blue
		// With alpha 0 the blue term vanishes and red remains, though no uniform was set between
		// the two submits.
		SubmitTransientQuad(0, p, 0, -1, 1, 1, 0, Abgr(0, 0, 0, 0));	// same uniforms, no blue
		SImage k = Capture();
		EXPECT_EQ(k.At(16, 32)[0], 255);
		EXPECT_EQ(k.At(16, 32)[2], 255);
		EXPECT_EQ(k.At(48, 32)[0], 255);
		EXPECT_EQ(k.At(48, 32)[2], 0);
		// Next frame: still the same values without any set.
		SubmitTransientQuad(0, p, -1, -1, 1, 1, 0, Abgr(0, 0, 0, 0));
		// The values must outlast the frame: red comes from the uniform alone, as the vertices are
		// black.
		k = Capture();
		EXPECT_EQ(k.At(32, 32)[0], 255);
		bgfx::destroy(p);
		bgfx::destroy(uColor);
		bgfx::destroy(uPair);
	}

	// Direct3D-style depth: clip z from 0 (near) to w (far). A quad at z -0.25 is behind the near plane.
	void DrawDepthScene(bgfx::ProgramHandle p)
	{
		// Depth is both written and tested, so the nearest quad wins whatever the order of
		// submission. Blue comes after green and is rejected where they overlap, but still covers
		// red elsewhere.
		const uint64_t s = BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_Z | BGFX_STATE_DEPTH_TEST_LESS;
		// In OpenGL's own range from -w to w this quad would be inside and nearest, and its white
		// would cover the scene.
		SubmitTransientQuad(0, p, -0.9f, -0.9f, 0.9f, 0.9f, -0.25f, Abgr(255, 255, 255), s);	// clipped away
		SubmitTransientQuad(0, p, -0.8f, -0.8f, 0.3f, 0.3f, 0.75f, Abgr(255, 0, 0), s);
		SubmitTransientQuad(0, p, -0.3f, -0.3f, 0.8f, 0.8f, 0.25f, Abgr(0, 255, 0), s);	// in front of red
		SubmitTransientQuad(0, p, -0.6f, -0.6f, 0.6f, 0.6f, 0.5f, Abgr(0, 0, 255), s);	// between: hidden under green
		SubmitTransientQuad(0, p, 0.5f, -0.9f, 0.9f, -0.5f, 1.25f, Abgr(255, 255, 0), s);	// beyond the far plane
	}

	TEST_F(GfxDraw, ZeroToOneDepthWithClipControlAndWithTheForcedFallback)
	{
		DrawDepthScene(m_kProgram);
		SImage kClip = Capture();
		EXPECT_TRUE(MatchesGolden(kClip, "depth_zero_one"));
		EXPECT_EQ(kClip.At(32, 32)[1], 255);	// green wins the overlap
		// The program belongs to the running layer and is released before the restart; a new one
		// is made afterwards.
		bgfx::destroy(m_kProgram);
		bgfx::Init::Options k;
		// Makes the layer take its other way of producing zero-to-one depth. Both runs are
		// compared with the same reference image, so the two ways must look alike.
		k.forceDepthRemap = true;
		Restart(k);
		m_kProgram = MakeProgram(g_szColorVS, g_szColorFS);
		bgfx::setViewClear(0, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH, 0x202838ff, 1.0f, 0);
		DrawDepthScene(m_kProgram);
		EXPECT_TRUE(MatchesGolden(Capture(), "depth_zero_one"));
	}

	// Each instance is two vec4: an offset in xy with a scale in z, and then the colour. That is
	// 32 bytes, the stride used in the tests below.
	const char* const s_szInstVS =
		"#version 330 core\n"
		"in vec3 a_position; in vec4 i_data0; in vec4 i_data1; out vec4 v_color;\n"
		"void main() { v_color = i_data1; gl_Position = vec4(a_position.xy * i_data0.z + i_data0.xy, 0.0, 1.0); }\n";

	TEST_F(GfxDraw, InstancedDrawOf300WhereTheArenaHoldsOnly200)
	{
		// The size is changed before the restart so that the new target gets it.
		m_uWidth = 80;
		m_uHeight = 60;
		bgfx::destroy(m_kProgram);
		Restart({}, 200 * 32);	// the transient arena: exactly 200 instances of 32 bytes
		bgfx::setViewRect(0, 0, 0, 80, 60);
		bgfx::setViewClear(0, BGFX_CLEAR_COLOR, 0x202838ff);
		m_kProgram = MakeProgram(s_szInstVS, g_szColorFS);
		ASSERT_TRUE(bgfx::isValid(m_kProgram));
		SColorVertex aq[6];
		QuadVertices(aq, 0, 0, 1, 1, 0, 0);
		bgfx::VertexBufferHandle vb = bgfx::createVertexBuffer(bgfx::copy(aq, sizeof(aq)), ColorLayout());
		// The answer is the smaller of what was asked for and what fits: 6400 bytes hold 200
		// instances, and a request for 150 is granted in full.
		EXPECT_EQ(bgfx::getAvailInstanceDataBuffer(300, 32), 200u);
		EXPECT_EQ(bgfx::getAvailInstanceDataBuffer(150, 32), 150u);
		bgfx::InstanceDataBuffer idb;
		bgfx::allocInstanceDataBuffer(&idb, 300, 32);	// overrun: refused with an error
		EXPECT_EQ(idb.num, 0u);
		EXPECT_TRUE(m_kCallback.HasErrorContaining("overrun"));
		// The refused request must not have used up any space, so 200 are still available. The
		// quad is in a static buffer and takes nothing from the arena.
		uint32_t n = bgfx::getAvailInstanceDataBuffer(300, 32);
		bgfx::allocInstanceDataBuffer(&idb, n, 32);
		ASSERT_EQ(idb.num, 200u);
		EXPECT_EQ(bgfx::getAvailInstanceDataBuffer(1, 32), 0u);
		auto* pf = reinterpret_cast<float*>(idb.data);
		for (uint32_t i = 0; i < n; ++i, pf += 8)
		{
			uint32_t col = i % 20, row = i / 20;	// a 20 x 15 grid of 4 x 4 pixel cells
			// A cell is 0.1 wide in clip space and a pixel 0.025, so 0.0125 moves the quad in by
			// half a pixel. Vertically a pixel is about 0.033 and the shift again half of one.
			// Instance 0 starts at about (-0.988, 0.883) and is 0.075 wide, or 3 pixels, which
			// leaves a gap between cells. pf[3] is left alone because the shader does not read it.
			pf[0] = -1.0f + col * 0.1f + 0.0125f;
			pf[1] = 1.0f - (row + 1) * (2.0f / 15.0f) + 0.0167f;
			pf[2] = 0.075f;
			pf[4] = float(col) / 19.0f;
			pf[5] = float(row) / 14.0f;
			pf[6] = 1.0f - float(i) / 300.0f;
			pf[7] = 1.0f;
		}
		bgfx::setVertexBuffer(0, vb);
		bgfx::setInstanceDataBuffer(&idb);
		bgfx::setState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A);
		bgfx::submit(0, m_kProgram);
		SImage k = Capture();
		EXPECT_TRUE(MatchesGolden(k, "instanced_200_of_300"));
		EXPECT_NE(k.At(2, 2)[2], 0x38);	// first instance drawn
		// Pixel (78, 58) is in column 19 and row 14, so it belongs to instance 14 x 20 + 19 = 299.
		// It keeps the clear colour because instances 0 to 199 fill just the first ten rows.
		EXPECT_EQ(k.At(78, 58)[2], 0x38);	// instance 299 is not
		bgfx::destroy(vb);
	}

	TEST_F(GfxDraw, DiscardOfInstanceDataOnlyKeepsTheOtherBindings)
	{
		bgfx::destroy(m_kProgram);
		m_kProgram = MakeProgram(s_szInstVS, g_szColorFS);
		SColorVertex aq[6];
		QuadVertices(aq, 0, 0, 1, 1, 0, 0);
		bgfx::VertexBufferHandle vb = bgfx::createVertexBuffer(bgfx::copy(aq, sizeof(aq)), ColorLayout());
		// Writes one instance: a half-unit quad at (x, -0.5), red when r is 1 and green when r is
		// 0.
		auto instances = [](bgfx::InstanceDataBuffer& idb, float x, float r) {
			bgfx::allocInstanceDataBuffer(&idb, 1, 32);
			float* p = reinterpret_cast<float*>(idb.data);
			const float af[8] = {x, -0.5f, 0.5f, 0, r, 1.0f - r, 0, 1};
			std::memcpy(p, af, sizeof(af));
		};
		bgfx::InstanceDataBuffer a, b;
		instances(a, -0.75f, 1.0f);
		instances(b, 0.25f, 0.0f);
		bgfx::setVertexBuffer(0, vb);
		bgfx::setState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A);
		bgfx::setInstanceDataBuffer(&a);
		// A submit normally drops all bindings. This flag limits that to the instance data, so the
		// next draw needs nothing but new instances.
		bgfx::submit(0, m_kProgram, 0, BGFX_DISCARD_INSTANCE_DATA);
		bgfx::setInstanceDataBuffer(&b);	// vertex buffer and state are kept
		bgfx::submit(0, m_kProgram);
		bgfx::submit(0, m_kProgram);	// everything discarded: refused
		EXPECT_TRUE(m_kCallback.HasErrorContaining("no vertex buffer"));
		SImage k = Capture();
		EXPECT_EQ(k.At(16, 32)[0], 255);
		EXPECT_EQ(k.At(48, 32)[1], 255);
		// The refused third submit must not be counted.
		EXPECT_EQ(bgfx::getStats()->numDraw, 2u);
		bgfx::destroy(vb);
	}

	TEST_F(GfxDraw, ViewTransformFeedsTheViewUniforms)
	{
		bgfx::destroy(m_kProgram);
		m_kProgram = MakeProgram("#version 330 core\n"
		                         "in vec3 a_position; in vec4 a_color0; uniform mat4 u_viewProj; out vec4 v_color;\n"
		                         "void main() { v_color = a_color0; gl_Position = u_viewProj * vec4(a_position, 1.0); }\n",
		                         g_szColorFS);
		ASSERT_TRUE(bgfx::isValid(m_kProgram));
		// Row vectors: the view moves x by +0.5, the projection halves x and y.
		const float afView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
		const float afProj[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
		bgfx::setViewTransform(0, afView, afProj);
		SubmitTransientQuad(0, m_kProgram, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0xff00ff00);
		SImage k = Capture();
		EXPECT_EQ(k.At(40, 32)[1], 255);	// clip x 0.25
		EXPECT_EQ(k.At(24, 32)[1], 0x28);	// clip x -0.25: outside
		// Null matrices stand for identity. The quad then reaches from -0.5 to 0.5 again and
		// covers column 24, which also shows that the earlier matrices are not kept.
		bgfx::setViewTransform(0, nullptr, nullptr);
		SubmitTransientQuad(0, m_kProgram, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0xff00ff00);
		k = Capture();
		EXPECT_EQ(k.At(24, 32)[1], 255);
	}

	// The first texture coordinate carries the quad's index, which picks a column of the texture.
	// texelFetch addresses texels by whole numbers, so neither filtering nor wrapping can alter
	// the values.
	const char* const s_szFetchVS =
		"#version 330 core\n"
		"in vec3 a_position; in vec2 a_texcoord0; uniform sampler2D s_data; out vec4 v_color;\n"
		"void main() { int i = int(a_texcoord0.x); vec4 r = texelFetch(s_data, ivec2(i, 0), 0);\n"
		"  v_color = texelFetch(s_data, ivec2(i, 1), 0); gl_Position = vec4(a_position.xy * r.zw + r.xy, 0.0, 1.0); }\n";

	TEST_F(GfxDraw, VertexShaderReadsAnRgba32fTexture)
	{
		bgfx::UniformHandle sData = bgfx::createUniform("s_data", bgfx::UniformType::Sampler);
		bgfx::ProgramHandle p = MakeProgram(s_szFetchVS, g_szColorFS);
		ASSERT_TRUE(bgfx::isValid(p));
		// Row 0: offset and scale per quad; row 1: colour (values beyond 0..1 show float storage).
		const float af[2][4][4] = {{{-0.9f, -0.9f, 0.8f, 0.8f}, {0.1f, -0.9f, 0.8f, 0.4f}, {-0.9f, 0.1f, 0.4f, 0.8f}, {0.1f, 0.1f, 0.3f, 0.3f}},
		                           {{1.0f, 0.25f, 0.0f, 1.0f}, {0.0f, 0.5f, 1.0f, 1.0f}, {0.75f, 0.75f, 0.75f, 1.0f}, {3.0f, -1.0f, 0.5f, 1.0f}}};
		// Eight texels of four floats are 128 bytes, exactly the size of af. The first array index
		// is the row and the second the column.
		bgfx::TextureHandle t = bgfx::createTexture2D(4, 2, false, 1, bgfx::TextureFormat::RGBA32F, BGFX_SAMPLER_POINT | BGFX_SAMPLER_UVW_CLAMP,
		                                              bgfx::copy(af, sizeof(af)));
		ASSERT_TRUE(bgfx::isValid(t));
		bgfx::VertexLayout kLayout;
		// Five floats per vertex, which must match what the loop below appends.
		kLayout.begin().add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float).add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float).end();
		std::vector<float> vec;
		for (int q = 0; q < 4; ++q)
		{
			const float c[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
			// The six corners form a unit quad; the shader scales and moves it. The index is
			// repeated in each corner because the shader runs once per vertex.
			for (auto& xy : c)
				vec.insert(vec.end(), {xy[0], xy[1], 0.0f, float(q), 0.0f});
		}
		bgfx::VertexBufferHandle vb = bgfx::createVertexBuffer(bgfx::copy(vec.data(), uint32_t(vec.size() * 4)), kLayout);
		bgfx::setVertexBuffer(0, vb);
		bgfx::setTexture(0, sData, t);
		bgfx::setState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A);
		bgfx::submit(0, p);
		SImage k = Capture();
		EXPECT_TRUE(MatchesGolden(k, "vertex_texture_rgba32f"));
		// Pixel (40, 24) lies in quad 3, whose colour is 3.0, -1.0, 0.5. The values pass through
		// the texture unclamped and are limited when written to the target, giving 255 and 0.
		EXPECT_EQ(k.At(40, 24)[0], 255);	// colour 3.0 saturates
		EXPECT_EQ(k.At(40, 24)[1], 0);
		bgfx::destroy(vb);
		bgfx::destroy(t);
		bgfx::destroy(p);
		bgfx::destroy(sData);
	}

	TEST_F(GfxDraw, MisuseIsReportedAndRefusedWithoutACrash)
	{
		bgfx::TextureHandle t = bgfx::createTexture2D(4, 4, false, 1, bgfx::TextureFormat::BGRA8);
		bgfx::destroy(t);
		bgfx::frame();	// the slot is free now; the old handle is stale
		struct SCase { const char* m_szName; std::function<void()> m_fn; const char* m_szError; };
		const bgfx::ProgramHandle kBadProgram = {0x0ABC};
		// Each case pairs a wrong call with a piece of the error text it must cause. Cases that
		// create something also check that the handle or data pointer came back invalid.
		const SCase akCases[] = {
			{"submit with an invalid program", [&] { SubmitTransientQuad(0, kBadProgram, -1, -1, 1, 1, 0, 0); }, "program handle"},
			{"stale texture", [&] { bgfx::setTexture(0, BGFX_INVALID_HANDLE, t); }, "stale texture handle"},
			{"destroy twice", [&] { bgfx::destroy(t); }, "stale texture handle"},
			{"update a stale texture", [&] { uint32_t px = 0; bgfx::updateTexture2D(t, 0, 0, 0, 0, 1, 1, bgfx::copy(&px, 4)); }, "stale texture handle"},
			{"texture beyond the maximum size", [&] { EXPECT_FALSE(bgfx::isValid(bgfx::createTexture2D(uint16_t(bgfx::getCaps()->limits.maxTextureSize + 1), 4, false, 1, bgfx::TextureFormat::BGRA8))); }, "outside"},
			{"texture data too short", [&] { EXPECT_FALSE(bgfx::isValid(bgfx::createTexture2D(8, 8, false, 1, bgfx::TextureFormat::BGRA8, 0, bgfx::alloc(16)))); }, "needs"},
			{"arena overrun", [&] { bgfx::TransientVertexBuffer tvb; bgfx::allocTransientVertexBuffer(&tvb, 1u << 22, ColorLayout()); EXPECT_EQ(tvb.data, nullptr); }, "overrun"},
			{"index arena overrun", [&] { bgfx::TransientIndexBuffer tib; bgfx::allocTransientIndexBuffer(&tib, 1u << 22); EXPECT_EQ(tib.data, nullptr); }, "overrun"},
			{"stale vertex buffer", [&] { bgfx::setVertexBuffer(0, bgfx::VertexBufferHandle{0x0123}); }, "vertex buffer handle"},
			{"uniform too many values", [&] { bgfx::UniformHandle u = bgfx::createUniform("u_misuse", bgfx::UniformType::Mat4); float af[48] = {}; bgfx::setUniform(u, af, 3); bgfx::destroy(u); }, "declared with 1"},
			{"view beyond 255", [&] { bgfx::setViewClear(300, BGFX_CLEAR_COLOR); }, "beyond 255"},
			{"shader that does not compile", [&] { EXPECT_FALSE(bgfx::isValid(MakeProgram("#version 330 core\nvoid main() { nonsense; }\n", g_szColorFS))); }, "does not compile"},
			{"frame buffer of a plain texture", [&] { bgfx::TextureHandle p = bgfx::createTexture2D(4, 4, false, 1, bgfx::TextureFormat::BGRA8); EXPECT_FALSE(bgfx::isValid(bgfx::createFrameBuffer(1, &p))); bgfx::destroy(p); }, "render-target"},
			{"update rectangle outside the level", [&] { bgfx::TextureHandle p = bgfx::createTexture2D(4, 4, false, 1, bgfx::TextureFormat::BGRA8); bgfx::updateTexture2D(p, 0, 0, 2, 2, 4, 4, bgfx::alloc(64)); bgfx::destroy(p); }, "outside the level"},
		};
		for (const SCase& c : akCases)
		{
			// Empties the list, so a message from an earlier case cannot satisfy this one; several
			// cases expect the same text.
			m_kCallback.TakeErrors();
			c.m_fn();
			EXPECT_TRUE(m_kCallback.HasErrorContaining(c.m_szError)) << c.m_szName;
		}
		bgfx::touch(0);
		bgfx::frame();	// and the layer still runs
		// None of the refused calls may have left a draw behind in the queue.
		EXPECT_EQ(bgfx::getStats()->numDraw, 0u);
	}
}
