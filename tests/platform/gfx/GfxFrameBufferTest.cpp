// Frame buffers: a target drawn in one view and sampled in a later one, multisampled targets
// resolved before they are sampled, a multisampled back buffer, screen shots of a target,
// rectangle read-backs of a target.
#include "tests/platform/gfx/GfxTestUtil.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace gfxtest;
using TF = bgfx::TextureFormat;

namespace
{

	uint32_t Abgr(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }

	class GfxFrameBuffer : public CGfxTest
	{
	protected:
		void SetUp() override
		{
			CGfxTest::SetUp();
			Prepare();
		}
		void Prepare()
		{
			m_kColor = MakeProgram(g_szColorVS, g_szColorFS);
			m_kTex = MakeProgram(c_szTexturedVS, c_szTexturedFS);
			m_kSampler = bgfx::createUniform("s_tex", bgfx::UniformType::Sampler);
			ASSERT_TRUE(bgfx::isValid(m_kColor) && bgfx::isValid(m_kTex));
		}
		void TearDown() override
		{
			if (m_bUp)
			{
				bgfx::destroy(m_kColor);
				bgfx::destroy(m_kTex);
				bgfx::destroy(m_kSampler);
			}
			CGfxTest::TearDown();
		}
		void Triangle(bgfx::ViewId v, float z, uint32_t c, uint64_t ulExtra = 0)
		{
			bgfx::TransientVertexBuffer tvb;
			bgfx::allocTransientVertexBuffer(&tvb, 3, ColorLayout());
			SColorVertex a[3] = {{-0.8f, -0.7f, z, c}, {0.9f, -0.2f, z, c}, {-0.3f, 0.85f, z, c}};
			std::memcpy(tvb.data, a, sizeof(a));
			bgfx::setVertexBuffer(0, &tvb);
			bgfx::setState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A | BGFX_STATE_WRITE_Z | BGFX_STATE_DEPTH_TEST_LESS | ulExtra);
			bgfx::submit(v, m_kColor);
		}
		void Blit(bgfx::ViewId v, bgfx::TextureHandle t, uint32_t dwFlags)
		{
			struct SV { float x, y, z, u, vv; };
			bgfx::VertexLayout k;
			k.begin().add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float).add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float).end();
			bgfx::TransientVertexBuffer tvb;
			bgfx::allocTransientVertexBuffer(&tvb, 3, k);
			SV a[3] = {{-1, -1, 0, 0, 0}, {3, -1, 0, 2, 0}, {-1, 3, 0, 0, 2}};	// bottom-left origin: v = 0 is the bottom
			std::memcpy(tvb.data, a, sizeof(a));
			bgfx::setVertexBuffer(0, &tvb);
			bgfx::setTexture(0, m_kSampler, t, dwFlags);
			bgfx::setState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A);
			bgfx::submit(v, m_kTex);
		}
		bgfx::FrameBufferHandle MakeTarget(uint16_t s, uint64_t ulMsaa)
		{
			bgfx::TextureHandle at[2] = {
				bgfx::createTexture2D(s, s, false, 1, TF::BGRA8, BGFX_TEXTURE_RT | ulMsaa | BGFX_SAMPLER_UVW_CLAMP),
				bgfx::createTexture2D(s, s, false, 1, TF::D24S8, BGFX_TEXTURE_RT_WRITE_ONLY | ulMsaa)};
			EXPECT_TRUE(bgfx::isValid(at[0]) && bgfx::isValid(at[1]));
			bgfx::FrameBufferHandle fb = bgfx::createFrameBuffer(2, at, true);
			EXPECT_TRUE(bgfx::isValid(fb));
			EXPECT_EQ(bgfx::getTexture(fb, 0).idx, at[0].idx);
			return fb;
		}
		bgfx::ProgramHandle m_kColor = BGFX_INVALID_HANDLE, m_kTex = BGFX_INVALID_HANDLE;
		bgfx::UniformHandle m_kSampler = BGFX_INVALID_HANDLE;
	};

	TEST_F(GfxFrameBuffer, TargetDrawnInOneViewIsSampledInALaterView)
	{
		bgfx::FrameBufferHandle fb = MakeTarget(32, 0);
		// View 3 draws into the target; view 7 samples it. Submitted in the other order on purpose.
		bgfx::setViewRect(7, 0, 0, 64, 64);
		bgfx::setViewClear(7, BGFX_CLEAR_COLOR, 0x202838ff);
		Blit(7, bgfx::getTexture(fb), BGFX_SAMPLER_POINT | BGFX_SAMPLER_UVW_CLAMP);
		bgfx::setViewFrameBuffer(3, fb);
		bgfx::setViewRect(3, 0, 0, 32, 32);
		bgfx::setViewClear(3, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH, 0xffff00ff, 1.0f, 0);
		Triangle(3, 0.5f, Abgr(255, 0, 0));
		Triangle(3, 0.7f, Abgr(0, 0, 255));	// behind the red one: the target's depth works
		SImage k = Capture();
		EXPECT_TRUE(MatchesGolden(k, "render_target"));
		EXPECT_EQ(k.At(2, 2)[0], 255);	// yellow corner of the target
		EXPECT_EQ(k.At(2, 2)[1], 255);
		EXPECT_EQ(bgfx::getStats()->numFrameBuffers, 1);
		// A screen shot of the target itself.
		bgfx::requestScreenShot(fb, "target");
		bgfx::setViewFrameBuffer(3, fb);
		bgfx::touch(3);
		bgfx::frame();
		EXPECT_EQ(m_kCallback.m_uShotW, 32u);
		EXPECT_EQ(m_kCallback.m_strShotPath, "target");
		bgfx::destroy(fb);	// the textures go with it
		bgfx::setViewFrameBuffer(3, BGFX_INVALID_HANDLE);
		bgfx::frame();
		EXPECT_EQ(bgfx::getStats()->numTextures, 0);
		EXPECT_EQ(bgfx::getStats()->numFrameBuffers, 0);
		EXPECT_EQ(bgfx::getStats()->rtMemoryUsed, 0);
		EXPECT_TRUE(m_kCallback.TakeErrors().empty());
	}

	// The test switch that leaves undrawn the pixels no screen shot takes: a target drawn in such a
	// frame is there for the next frame that samples it, a read-back gets what a whole frame gives,
	// and every draw is still counted.
	TEST_F(GfxFrameBuffer, FramesNobodyLooksAtKeepTargetsAndReadsWhole)
	{
		setenv("K4_GFX_DRAW_READ_FRAMES_ONLY", "1", 1);
		Restart({});
		unsetenv("K4_GFX_DRAW_READ_FRAMES_ONLY");
		Prepare();
		bgfx::FrameBufferHandle fb = MakeTarget(32, 0);
		bgfx::setViewFrameBuffer(3, fb);
		bgfx::setViewRect(3, 0, 0, 32, 32);
		bgfx::setViewClear(3, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH, 0xffff00ff, 1.0f, 0);
		Triangle(3, 0.5f, Abgr(255, 0, 0));
		bgfx::setViewRect(7, 0, 0, 64, 64);
		bgfx::setViewClear(7, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH, 0x202838ff, 1.0f, 0);
		Triangle(7, 0.5f, Abgr(0, 255, 0));
		bgfx::frame();
		EXPECT_EQ(bgfx::getStats()->numDraw, 2u);
		// The next frame samples the target without drawing it again, and is shot.
		bgfx::setViewClear(3, BGFX_CLEAR_NONE);
		bgfx::setViewFrameBuffer(3, BGFX_INVALID_HANDLE);
		Blit(7, bgfx::getTexture(fb), BGFX_SAMPLER_POINT | BGFX_SAMPLER_UVW_CLAMP);
		SImage k = Capture();
		EXPECT_EQ(k.At(2, 2)[0], 255);	// the target's yellow corner
		EXPECT_EQ(k.At(2, 2)[1], 255);
		EXPECT_EQ(k.At(2, 2)[2], 0);
		EXPECT_EQ(k.At(28, 36)[0], 255);	// its red triangle
		EXPECT_EQ(k.At(28, 36)[1], 0);
		// A frame with read-backs and no shot: the back buffer's reads see the triangle and the clear.
		uint32_t adwInside[16], adwOutside[16];
		std::fill(std::begin(adwInside), std::end(adwInside), 0u);
		std::fill(std::begin(adwOutside), std::end(adwOutside), 0u);
		Triangle(7, 0.5f, Abgr(0, 255, 0));
		bgfx::readFrameBufferRect(7, 26, 34, 4, 4, bgfx::ReadBackFormat::Color, adwInside);
		bgfx::readFrameBufferRect(7, 60, 0, 4, 4, bgfx::ReadBackFormat::Color, adwOutside);
		bgfx::frame();
		bgfx::frame();
		for (int i = 0; i < 16; ++i)
		{
			EXPECT_EQ(adwInside[i], 0xFF00FF00u) << i;	// green as B, G, R, A bytes
			EXPECT_EQ(adwOutside[i], 0xFF202838u) << i;
		}
		bgfx::destroy(fb);
		EXPECT_TRUE(m_kCallback.TakeErrors().empty());
	}

	TEST_F(GfxFrameBuffer, MultisampledTargetIsResolvedBeforeItIsSampled)
	{
		bgfx::FrameBufferHandle fb = MakeTarget(16, BGFX_TEXTURE_RT_MSAA_X4);
		bgfx::setViewFrameBuffer(1, fb);
		bgfx::setViewRect(1, 0, 0, 16, 16);
		bgfx::setViewClear(1, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH, 0x000000ff, 1.0f, 0);
		Triangle(1, 0.5f, Abgr(255, 255, 255));
		bgfx::setViewRect(2, 0, 0, 64, 64);
		Blit(2, bgfx::getTexture(fb), BGFX_SAMPLER_POINT | BGFX_SAMPLER_UVW_CLAMP);
		SImage k = Capture();
		EXPECT_TRUE(MatchesGolden(k, "msaa_target"));
		// Edge texels carry partial coverage: values strictly between black and white.
		int iPartial = 0;
		for (uint32_t y = 0; y < 64; y += 4)
			for (uint32_t x = 0; x < 64; x += 4)
				iPartial += k.At(x, y)[0] > 10 && k.At(x, y)[0] < 245;
		EXPECT_GT(iPartial, 4);
		bgfx::destroy(fb);
	}

	TEST_F(GfxFrameBuffer, RectangleReadsOfAMultisampledTargetArriveAtTheNextFrame)
	{
		bgfx::FrameBufferHandle fb = MakeTarget(16, BGFX_TEXTURE_RT_MSAA_X4);
		bgfx::setViewFrameBuffer(1, fb);
		bgfx::setViewRect(1, 0, 0, 16, 16);
		bgfx::setViewClear(1, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH, 0xffff00ff, 0.25f, 0);
		// 8 x 8 from (12, 12): the target's last 4 x 4 texels, the rest beyond its edge.
		float afDepth[64];
		uint32_t adwColor[64];
		std::fill(std::begin(afDepth), std::end(afDepth), -1.0f);
		std::fill(std::begin(adwColor), std::end(adwColor), 0x12345678u);
		const uint32_t c_uFirst = bgfx::readFrameBufferRect(1, 12, 12, 8, 8, bgfx::ReadBackFormat::Depth, afDepth);
		const uint32_t c_uSecond = bgfx::readFrameBufferRect(1, 12, 12, 8, 8, bgfx::ReadBackFormat::Color, adwColor);
		EXPECT_EQ(c_uFirst, c_uSecond);
		const uint32_t c_uRead = bgfx::frame();
		EXPECT_EQ(afDepth[0], -1.0f) << "read, not handed over";
		EXPECT_EQ(bgfx::frame(), c_uFirst);
		EXPECT_EQ(c_uRead + 1, c_uFirst);
		for (int y = 0; y < 8; ++y)
			for (int x = 0; x < 8; ++x)
			{
				const bool c_bInside = x < 4 && y < 4;
				EXPECT_NEAR(afDepth[y * 8 + x], c_bInside ? 0.25f : 1.0f, c_bInside ? 1e-6f : 0.0f) << x << "," << y;	// 24 bits of depth
				EXPECT_EQ(adwColor[y * 8 + x], c_bInside ? 0xFFFFFF00u : 0u) << x << "," << y;	// yellow as B, G, R, A bytes
			}
		EXPECT_TRUE(m_kCallback.TakeErrors().empty());

		struct SCase
		{
			const char* szName;
			bgfx::ViewId wView;
			uint16_t    w, h;
			bool        bData;
		};
		for (const SCase& c : {SCase{"view beyond 255", 256, 4, 4, true}, SCase{"empty", 1, 0, 4, true},
		                       SCase{"wider than the limit", 1, BGFX_READBACK_MAX_SIDE + 1, 4, true}, SCase{"no memory", 1, 4, 4, false}})
		{
			EXPECT_EQ(bgfx::readFrameBufferRect(c.wView, 0, 0, c.w, c.h, bgfx::ReadBackFormat::Depth, c.bData ? afDepth : nullptr), 0u) << c.szName;
			EXPECT_EQ(m_kCallback.TakeErrors().size(), 1u) << c.szName;
		}
		bgfx::destroy(fb);
	}

	TEST_F(GfxFrameBuffer, MultisampledBackBufferFromTheResetFlags)
	{
		auto count = [this] {
			bgfx::setViewRect(0, 0, 0, 64, 64);
			bgfx::setViewClear(0, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH, 0x000000ff, 1.0f, 0);
			Triangle(0, 0.5f, Abgr(255, 255, 255), BGFX_STATE_MSAA);
			SImage k = Capture();
			int n = 0;
			for (uint32_t y = 0; y < 64; ++y)
				for (uint32_t x = 0; x < 64; ++x)
					n += k.At(x, y)[0] > 10 && k.At(x, y)[0] < 245;
			return n;
		};
		EXPECT_EQ(count(), 0);	// no multisampling: hard edges
		bgfx::reset(64, 64, BGFX_RESET_MSAA_X4);
		EXPECT_GT(count(), 20);
	}
}
