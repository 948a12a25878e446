// Life cycle, capabilities, views, clears, debug text and the screen-shot callback.
#include "tests/platform/gfx/GfxTestUtil.h"

#include <algorithm>
#include <cstring>
#include <fstream>

using namespace gfxtest;

namespace
{
	class GfxLifeCycle : public CGfxTest {};

	TEST_F(GfxLifeCycle, CapsDescribeOpenGLWithZeroToOneDepthAndBottomLeftOrigin)
	{
		const bgfx::Caps* c = bgfx::getCaps();
		ASSERT_NE(c, nullptr);
		EXPECT_EQ(c->rendererType, bgfx::RendererType::OpenGL);
		EXPECT_EQ(bgfx::getRendererType(), bgfx::RendererType::OpenGL);
		EXPECT_TRUE(c->originBottomLeft);
		EXPECT_FALSE(c->homogeneousDepth);
		EXPECT_FALSE(c->supported & BGFX_CAPS_RENDERER_MULTITHREADED);
		EXPECT_TRUE(c->supported & BGFX_CAPS_INSTANCING);
		EXPECT_GE(c->limits.maxTextureSize, 2048u);
		EXPECT_GE(c->limits.maxTextureSamplers, 8u);
		EXPECT_GT(c->limits.maxTextures, 1000u);
		EXPECT_NE(c->vendorName, nullptr);
		EXPECT_NE(c->deviceName, nullptr);
		EXPECT_TRUE(c->formats[bgfx::TextureFormat::BGRA8] & BGFX_CAPS_FORMAT_TEXTURE_2D);
		EXPECT_TRUE(c->formats[bgfx::TextureFormat::BGRA8] & BGFX_CAPS_FORMAT_TEXTURE_MSAA);
		EXPECT_TRUE(c->formats[bgfx::TextureFormat::RGBA32F] & BGFX_CAPS_FORMAT_TEXTURE_VERTEX);
		EXPECT_STREQ(bgfx::getRendererName(bgfx::RendererType::OpenGL), "OpenGL 3.3");
		bgfx::RendererType::Enum ae[4];
		uint8_t n = bgfx::getSupportedRenderers(4, ae);
		ASSERT_GE(n, 1);
		EXPECT_EQ(ae[n - 1], bgfx::RendererType::OpenGL);
		// The layer renders inside frame(): the render-thread switch reports no render thread.
		EXPECT_EQ(bgfx::renderFrame(), bgfx::RenderFrame::NoContext);
	}

	// Resident bytes of this process (the second field of /proc/self/statm, in pages of 4 KiB).
	uint64_t ResidentBytes()
	{
		std::ifstream kIn("/proc/self/statm");
		uint64_t qwSize = 0, qwResident = 0;
		kIn >> qwSize >> qwResident;
		return qwResident * 4096;
	}

	TEST_F(GfxLifeCycle, ALargeTransientArenaCostsOnlyWhatAFrameFills)
	{
		bgfx::shutdown();
		m_bUp = false;
		const uint64_t qwBefore = ResidentBytes();
		Restart({}, 512u << 20);	// a zero-filled arena would make all 512 MiB resident
		EXPECT_LT(ResidentBytes() - std::min(ResidentBytes(), qwBefore), uint64_t(256) << 20);
		// What is allocated is usable, and the gap an alignment leaves is uploaded as zeros.
		bgfx::VertexLayout k3;
		k3.begin().add(bgfx::Attrib::Position, 1, bgfx::AttribType::Float).end();
		bgfx::TransientVertexBuffer a, b;
		bgfx::allocTransientVertexBuffer(&a, 1, k3);
		bgfx::allocTransientVertexBuffer(&b, 1, ColorLayout());
		ASSERT_NE(a.data, nullptr);
		ASSERT_NE(b.data, nullptr);
		for (uint8_t* p = a.data + a.size; p < b.data; ++p)
			EXPECT_EQ(*p, 0);
		bgfx::frame();
	}

	// Transient draws find their shared layout through a per-thread memo: a later device, whose
	// table starts empty again, must not be handed the earlier device's handle, which there names
	// the first layout the program made.
	TEST_F(GfxLifeCycle, ATransientLayoutIsLookedUpAgainOnTheNextDevice)
	{
		bgfx::TransientVertexBuffer a;
		bgfx::allocTransientVertexBuffer(&a, 1, ColorLayout());
		ASSERT_TRUE(bgfx::isValid(a.layoutHandle));
		bgfx::frame();
		bgfx::shutdown();
		m_bUp = false;
		Restart({});
		bgfx::VertexLayout k3;
		k3.begin().add(bgfx::Attrib::Position, 1, bgfx::AttribType::Float).end();
		bgfx::VertexLayoutHandle hOwn = bgfx::createVertexLayout(k3);
		ASSERT_TRUE(bgfx::isValid(hOwn));
		bgfx::TransientVertexBuffer b, c;
		bgfx::allocTransientVertexBuffer(&b, 1, ColorLayout());
		bgfx::allocTransientVertexBuffer(&c, 1, ColorLayout());
		ASSERT_TRUE(bgfx::isValid(b.layoutHandle));
		EXPECT_NE(b.layoutHandle.idx, hOwn.idx);
		EXPECT_EQ(c.layoutHandle.idx, b.layoutHandle.idx);
		bgfx::frame();
		bgfx::destroy(hOwn);
	}

	TEST_F(GfxLifeCycle, FrameReturnsTheFrameNumberAndSecondInitIsRefused)
	{
		uint32_t a = bgfx::frame(), b = bgfx::frame();
		EXPECT_EQ(b, a + 1);
		bgfx::Init k;
		EXPECT_FALSE(bgfx::init(k));
	}

	TEST_F(GfxLifeCycle, ClearOnlyViewsAreClearedInIdOrderWithoutDraws)
	{
		// View 0 whole picture; views 1..3 quarters; view 9 has a clear but is not touched.
		bgfx::setViewRect(0, 0, 0, 64, 64);
		bgfx::setViewClear(0, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH, 0x202838ff, 1.0f, 0);
		bgfx::setViewRect(1, 0, 0, 32, 32);
		bgfx::setViewClear(1, BGFX_CLEAR_COLOR, 0xff0000ff);
		bgfx::setViewRect(2, 32, 0, 32, 32);
		bgfx::setViewClear(2, BGFX_CLEAR_COLOR, 0x00ff00ff);
		bgfx::setViewRect(3, 16, 16, 32, 32);	// overlaps 1 and 2: a later view wins
		bgfx::setViewClear(3, BGFX_CLEAR_COLOR, 0x0000ffff);
		bgfx::setViewRect(9, 0, 0, 64, 64);
		bgfx::setViewClear(9, BGFX_CLEAR_COLOR, 0xffffffff);
		for (bgfx::ViewId v : {3, 1, 0, 2})
			bgfx::touch(v);
		SImage k = Capture();
		ASSERT_EQ(k.m_uWidth, 64u);
		EXPECT_EQ(k.At(2, 2)[0], 255);	// view 1, top left (view rectangles run from the top)
		EXPECT_EQ(k.At(60, 2)[1], 255);	// view 2
		EXPECT_EQ(k.At(32, 32)[2], 255);	// view 3 over both
		EXPECT_EQ(k.At(2, 60)[0], 0x20);	// view 0 only
		EXPECT_TRUE(MatchesGolden(k, "clear_views"));
		EXPECT_EQ(bgfx::getStats()->numViews, 4);
	}

	TEST_F(GfxLifeCycle, TouchedViewIsClearedAgainEveryFrameButAnUntouchedOneIsNot)
	{
		bgfx::setViewClear(0, BGFX_CLEAR_COLOR, 0x00ff00ff);
		bgfx::touch(0);
		bgfx::frame();
		bgfx::setViewClear(0, BGFX_CLEAR_COLOR, 0xff0000ff);
		SImage k = Capture();	// view 0 not touched this frame: last frame's picture stays
		EXPECT_EQ(k.At(10, 10)[1], 255);
		EXPECT_EQ(k.At(10, 10)[0], 0);
		bgfx::touch(0);
		k = Capture();
		EXPECT_EQ(k.At(10, 10)[0], 255);
	}

	TEST_F(GfxLifeCycle, ScreenShotCallbackGetsBgraBytesBottomRowFirstWithTheFlipFlag)
	{
		bgfx::setViewRect(0, 0, 0, 64, 64);
		bgfx::setViewClear(0, BGFX_CLEAR_COLOR, 0x10203040);
		bgfx::setViewRect(1, 0, 0, 64, 16);	// the top 16 rows
		bgfx::setViewClear(1, BGFX_CLEAR_COLOR, 0xc0a08060);
		bgfx::touch(0);
		bgfx::touch(1);
		bgfx::requestScreenShot(BGFX_INVALID_HANDLE, "shot.png");
		bgfx::frame();
		ASSERT_EQ(m_kCallback.m_iShots, 1);
		EXPECT_EQ(m_kCallback.m_strShotPath, "shot.png");
		EXPECT_EQ(m_kCallback.m_eShotFormat, bgfx::TextureFormat::BGRA8);
		EXPECT_TRUE(m_kCallback.m_bShotFlip);
		EXPECT_EQ(m_kCallback.m_uShotW, 64u);
		EXPECT_EQ(m_kCallback.m_uShotH, 64u);
		EXPECT_EQ(m_kCallback.m_uShotPitch, 256u);
		EXPECT_EQ(m_kCallback.m_uShotSize, 64u * 64u * 4u);
		const uint8_t* pFirst = m_kCallback.m_vecShotBytes.data();	// bottom row: view 0's colour
		EXPECT_EQ(pFirst[0], 0x30);	// B
		EXPECT_EQ(pFirst[1], 0x20);	// G
		EXPECT_EQ(pFirst[2], 0x10);	// R
		EXPECT_EQ(pFirst[3], 0x40);	// A
		const uint8_t* pLast = &m_kCallback.m_vecShotBytes[63 * 256];	// top row: view 1's colour
		EXPECT_EQ(pLast[0], 0x80);
		EXPECT_EQ(pLast[1], 0xa0);
		EXPECT_EQ(pLast[2], 0xc0);
		EXPECT_EQ(pLast[3], 0x60);
		// Only one delivery per request.
		bgfx::frame();
		EXPECT_EQ(m_kCallback.m_iShots, 1);
	}

	TEST_F(GfxLifeCycle, DebugTextDrawsVgaColouredCellsOverThePicture)
	{
		bgfx::reset(256, 64);
		bgfx::setViewRect(0, 0, 0, 256, 64);
		bgfx::setViewClear(0, BGFX_CLEAR_COLOR, 0x202838ff);
		bgfx::touch(0);
		bgfx::setDebug(BGFX_DEBUG_TEXT);
		bgfx::dbgTextClear();
		bgfx::dbgTextPrintf(0, 0, 0x0f, "Frame %d ok", 7);
		bgfx::dbgTextPrintf(1, 1, 0x1e, "Yellow on blue");
		bgfx::dbgTextPrintf(2, 2, 0x0c, "Light red 0123456789!?");
		bgfx::dbgTextPrintf(30, 3, 0x0a, "cut at the edge");	// clipped at 32 columns
		bgfx::dbgTextPrintf(0, 99, 0x0f, "beyond the last row");	// ignored
		SImage k = Capture();
		EXPECT_EQ(bgfx::getStats()->textWidth, 32);
		EXPECT_EQ(bgfx::getStats()->textHeight, 4);
		EXPECT_TRUE(MatchesGolden(k, "debug_text"));
		// Background colour 1 (blue) fills the cells of row 1.
		EXPECT_EQ(k.At(8 * 1 + 7, 16 + 1)[2], 170);
		bgfx::setDebug(BGFX_DEBUG_NONE);
		bgfx::touch(0);
		SImage kOff = Capture();
		EXPECT_EQ(kOff.At(8 * 1 + 7, 16 + 1)[2], 0x38);
	}

	TEST_F(GfxLifeCycle, ResetChangesTheBackBufferSize)
	{
		bgfx::reset(48, 32, BGFX_RESET_VSYNC);
		bgfx::touch(0);
		SImage k = Capture();
		EXPECT_EQ(k.m_uWidth, 48u);
		EXPECT_EQ(k.m_uHeight, 32u);
		EXPECT_EQ(bgfx::getStats()->width, 48);
	}
}
