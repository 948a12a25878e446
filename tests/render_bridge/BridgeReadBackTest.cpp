// Read-backs of a small rectangle on a running layer: a read between two draws sees the frame as
// it stood there (depth and colour), with the translation worker on and off and on a multisampled
// back buffer; the values arrive with the next frame's end and are handed over once; rectangles
// cut at the target's edge; a pushed target is read; the requests refused; records reused.
#include "render_bridge/BgfxBridgeState.h"

#include "tests/render_bridge/RawDrawStates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

	class BridgeReadBack : public ::testing::Test, protected k4test::SRawDrawStates
	{
	protected:
		// A projection of the world (not orthographic) that leaves clip coordinates as they are.
		float m_afWorldProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1e-9f, 0, 0, 0, 1};

		void SetUp() override
		{
			ResetRawDrawStates();
			m_adwRS[D3DRS_ZENABLE] = 1;
			m_adwRS[D3DRS_ZWRITEENABLE] = 1;
			m_adwRS[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
			std::remove("bgfx.ini");
		}
		void TearDown() override
		{
			Bgfx::Shutdown();
			Bgfx::SetMSAAOption(0);
			std::remove("bgfx.ini");
		}
		void Start(bool bWorker, int iMSAA = 0)
		{
			if (!bWorker)
			{
				FILE* fp = std::fopen("bgfx.ini", "w");
				ASSERT_NE(fp, nullptr);
				std::fputs("[bgfx]\nK4_XLAT_THREAD=0\n", fp);
				std::fclose(fp);
			}
			Bgfx::SetMSAAOption(iMSAA);
			ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
			ASSERT_EQ(Bgfx::IsTranslationThreadOn(), bWorker);
		}
		// A rectangle in clip space at depth z (y up), writing depth.
		void Rect(float x0, float y0, float x1, float y1, float z, uint32_t dwColor)
		{
			SubmitClipRect(x0, y0, x1, y1, z, dwColor, m_afWorldProjection);
		}
		static void EmptyFrame()
		{
			Bgfx::BeginFrame();
			Bgfx::EndFrame();
		}
	};

	// A blue frame, a red square over the top-left quarter at depth 0.5, the reads, then a green
	// square over everything nearer still: the reads see the red square and never the green one.
	struct SPathCase
	{
		const char* szName;
		bool        bWorker;
		int         iMSAA;
	};

	class BridgeReadBackPaths : public BridgeReadBack, public ::testing::WithParamInterface<SPathCase>
	{
	};

	TEST_P(BridgeReadBackPaths, AReadBetweenTwoDrawsSeesTheFirstAndArrivesWithTheNextFrame)
	{
		Start(GetParam().bWorker, GetParam().iMSAA);
		Bgfx::BeginFrame();
		Bgfx::Clear(3, 0xFF0000FF, 1.0f);
		Rect(-1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0xFFFF0000);
		const uint32_t c_uDepth = Bgfx::RequestRectRead(24, 20, 16, 16, Bgfx::RECT_READ_DEPTH);
		const uint32_t c_uColor = Bgfx::RequestRectRead(24, 20, 16, 16, Bgfx::RECT_READ_COLOR);
		ASSERT_NE(c_uDepth, 0u);
		ASSERT_NE(c_uColor, 0u);
		Rect(-1.0f, -1.0f, 1.0f, 1.0f, 0.25f, 0xFF00FF00);
		EXPECT_EQ(Bgfx::TakeRectRead(c_uDepth, nullptr), Bgfx::RECT_READ_PENDING) << "inside the frame";
		Bgfx::EndFrame();
		EXPECT_EQ(Bgfx::TakeRectRead(c_uDepth, nullptr), Bgfx::RECT_READ_PENDING) << "read, not handed over yet";
		EmptyFrame();

		Bgfx::SRectRead kDepth, kColor;
		ASSERT_EQ(Bgfx::TakeRectRead(c_uDepth, &kDepth), Bgfx::RECT_READ_READY);
		ASSERT_EQ(Bgfx::TakeRectRead(c_uColor, &kColor), Bgfx::RECT_READ_READY);
		EXPECT_EQ(Bgfx::TakeRectRead(c_uDepth, &kDepth), Bgfx::RECT_READ_UNKNOWN) << "handed over once";
		ASSERT_EQ(kDepth.iWidth, 16);
		ASSERT_EQ(kDepth.iHeight, 16);
		ASSERT_EQ(kDepth.vecDepth.size(), 256u);
		ASSERT_EQ(kColor.vecColor.size(), 256u);
		EXPECT_TRUE(kDepth.vecColor.empty());
		for (int y = 0; y < 16; ++y)
			for (int x = 0; x < 16; ++x)
			{
				// The square's edges fall on pixel boundaries: the pixels beside them may go either way.
				if (24 + x == 31 || 24 + x == 32 || 20 + y == 31 || 20 + y == 32)
					continue;
				const bool c_bRed = 24 + x < 32 && 20 + y < 32;
				const size_t i = size_t(y) * 16 + size_t(x);
				if (c_bRed)
					EXPECT_NEAR(kDepth.vecDepth[i], 0.5f, 0.01f) << x << "," << y;
				else
					EXPECT_EQ(kDepth.vecDepth[i], 1.0f) << x << "," << y;
				EXPECT_EQ(kColor.vecColor[i], c_bRed ? 0xFFFF0000u : 0xFF0000FFu) << x << "," << y;
			}
	}

	INSTANTIATE_TEST_SUITE_P(Paths, BridgeReadBackPaths,
	                         ::testing::Values(SPathCase{"Worker", true, 0}, SPathCase{"Inline", false, 0}, SPathCase{"Multisampled", true, 4}),
	                         [](const ::testing::TestParamInfo<SPathCase>& c_rk) { return std::string(c_rk.param.szName); });

	TEST_F(BridgeReadBack, RectanglesAreCutToTheTargetAndAPushedTargetIsRead)
	{
		Start(true);
		SBgfxTexture* pkTarget = Bgfx::CreateRenderTargetFrameBuffer(16, 16, 21);
		ASSERT_NE(pkTarget, nullptr);
		Bgfx::BeginFrame();
		Bgfx::Clear(3, 0xFF0000FF, 1.0f);
		Rect(0.0f, -1.0f, 1.0f, 0.0f, 0.5f, 0xFFFF0000);	// the bottom-right quarter
		const uint32_t c_uEdge = Bgfx::RequestRectRead(56, -4, 16, 16, Bgfx::RECT_READ_COLOR);
		Bgfx::PushRenderTarget(pkTarget);
		Bgfx::Clear(3, 0xFF00FF00, 1.0f);
		const uint32_t c_uTarget = Bgfx::RequestRectRead(8, 8, 16, 16, Bgfx::RECT_READ_COLOR);
		Bgfx::PopRenderTarget();
		const uint32_t c_uBottom = Bgfx::RequestRectRead(60, 60, 8, 8, Bgfx::RECT_READ_DEPTH);
		Bgfx::EndFrame();
		EmptyFrame();

		struct SCase
		{
			const char* szName;
			uint32_t    uTicket;
			int         iX, iY, iWidth, iHeight;
			uint32_t    dwColor;	// every value; 0 for a depth read
			float       fDepth;
		};
		for (const SCase& c : {SCase{"top-right corner of the back buffer", c_uEdge, 56, 0, 8, 12, 0xFF0000FFu, 0.0f},
		                       SCase{"the pushed target's bottom-right quarter", c_uTarget, 8, 8, 8, 8, 0xFF00FF00u, 0.0f},
		                       SCase{"bottom-right corner under the red quarter", c_uBottom, 60, 60, 4, 4, 0u, 0.5f}})
		{
			Bgfx::SRectRead k;
			ASSERT_EQ(Bgfx::TakeRectRead(c.uTicket, &k), Bgfx::RECT_READ_READY) << c.szName;
			EXPECT_EQ(k.iX, c.iX) << c.szName;
			EXPECT_EQ(k.iY, c.iY) << c.szName;
			ASSERT_EQ(k.iWidth, c.iWidth) << c.szName;
			ASSERT_EQ(k.iHeight, c.iHeight) << c.szName;
			if (c.dwColor)
			{
				ASSERT_EQ(k.vecColor.size(), size_t(c.iWidth * c.iHeight)) << c.szName;
				for (uint32_t dw : k.vecColor)
					ASSERT_EQ(dw, c.dwColor) << c.szName;
			}
			else
			{
				ASSERT_EQ(k.vecDepth.size(), size_t(c.iWidth * c.iHeight)) << c.szName;
				for (float f : k.vecDepth)
					ASSERT_NEAR(f, c.fDepth, 0.01f) << c.szName;
			}
		}
		pkTarget->Release();
	}

	TEST_F(BridgeReadBack, RefusedRequestsAndReusedRecords)
	{
		EXPECT_EQ(Bgfx::RequestRectRead(0, 0, 4, 4, Bgfx::RECT_READ_DEPTH), 0u) << "not started";
		Start(true);
		EXPECT_EQ(Bgfx::RequestRectRead(0, 0, 4, 4, Bgfx::RECT_READ_DEPTH), 0u) << "outside a frame";
		Bgfx::BeginFrame();
		struct SCase
		{
			const char* szName;
			int         x, y, w, h;
		};
		for (const SCase& c : {SCase{"empty", 0, 0, 0, 4}, SCase{"negative height", 0, 0, 4, -1}, SCase{"too wide", 0, 0, 65, 4},
		                       SCase{"too high", 0, 0, 4, 65}, SCase{"right of the target", 64, 0, 4, 4}, SCase{"above the target", 0, -4, 4, 4},
		                       SCase{"far outside", -2000000000, -2000000000, 64, 64}})
			EXPECT_EQ(Bgfx::RequestRectRead(c.x, c.y, c.w, c.h, Bgfx::RECT_READ_DEPTH), 0u) << c.szName;
		EXPECT_EQ(Bgfx::RequestRectRead(0, 0, 4, 4, Bgfx::ERectReadKind(7)), 0u) << "unknown kind";
		EXPECT_EQ(Bgfx::TakeRectRead(0, nullptr), Bgfx::RECT_READ_UNKNOWN);

		// Every record in use: the next request is refused until values arrive.
		uint32_t auTickets[Bgfx::RECT_READ_RECORDS];
		for (uint32_t& u : auTickets)
		{
			u = Bgfx::RequestRectRead(0, 0, 64, 64, Bgfx::RECT_READ_DEPTH);
			ASSERT_NE(u, 0u);
		}
		EXPECT_EQ(Bgfx::RequestRectRead(0, 0, 4, 4, Bgfx::RECT_READ_DEPTH), 0u) << "no record left";
		Bgfx::EndFrame();
		EmptyFrame();
		ASSERT_EQ(Bgfx::TakeRectRead(auTickets[0], nullptr), Bgfx::RECT_READ_READY);
		// Values nobody takes are dropped after a few frames; their records serve new requests.
		for (int i = 0; i < Bgfx::RECT_READ_KEEP_FRAMES; ++i)
			EmptyFrame();
		EXPECT_EQ(Bgfx::TakeRectRead(auTickets[1], nullptr), Bgfx::RECT_READ_UNKNOWN) << "dropped";
		Bgfx::BeginFrame();
		for (int i = 0; i < Bgfx::RECT_READ_RECORDS; ++i)
			EXPECT_NE(Bgfx::RequestRectRead(0, 0, 4, 4, Bgfx::RECT_READ_COLOR), 0u) << i;
		Bgfx::EndFrame();
		for (int i = 0; i <= Bgfx::RECT_READ_KEEP_FRAMES; ++i)
			EmptyFrame();

		// Draws made while the back buffer is pushed go nowhere: so does a read.
		Bgfx::BeginFrame();
		Bgfx::PushRenderTarget(nullptr);
		const uint32_t c_uNowhere = Bgfx::RequestRectRead(0, 0, 4, 4, Bgfx::RECT_READ_COLOR);
		ASSERT_NE(c_uNowhere, 0u) << "asked for on the main thread, refused where the frame is translated";
		Bgfx::PopRenderTarget();
		const uint32_t c_uKept = Bgfx::RequestRectRead(0, 0, 4, 4, Bgfx::RECT_READ_COLOR);
		Bgfx::EndFrame();
		EmptyFrame();
		EXPECT_EQ(Bgfx::TakeRectRead(c_uNowhere, nullptr), Bgfx::RECT_READ_UNKNOWN);
		// A shutdown forgets every ticket.
		Bgfx::Shutdown();
		Start(true);
		EXPECT_EQ(Bgfx::TakeRectRead(c_uKept, nullptr), Bgfx::RECT_READ_UNKNOWN);
	}
}
