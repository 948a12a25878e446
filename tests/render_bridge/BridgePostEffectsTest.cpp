// Sharpening and windowed upscaling on a running layer: no extra pass at level 0, a plain copy
// at level 0 with upscaling, the world's screen draws before the pass, no target or pass before
// the first draw into the world, the world drawn after the interface's first draw tested against
// the frame's cleared depth, goldens of level 3 and of
// upscaling (tests/render_bridge/golden,
// K4_UPDATE_GOLDEN=1 rewrites them), a multisampled scene target the driver refuses, and the
// multisampling a software rasteriser keeps only when it was chosen.
#include "render_bridge/BgfxBridgeState.h"

#include "base/Debug.h"

#include "tests/render_bridge/BridgeGolden.h"
#include "tests/render_bridge/RawDrawStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

	using SShot = k4test::SBridgeShot;
	SShot& g_kShot = k4test::BridgeShot();
	constexpr auto SaveShot = k4test::SaveBridgeShot;
	constexpr auto MatchesGolden = k4test::MatchesBridgeGolden;

	class BridgePostEffects : public ::testing::Test, protected k4test::SRawDrawStates
	{
	protected:
		// A projection of the world (not orthographic) that leaves clip coordinates as they are.
		float    m_afWorldProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1e-9f, 0, 0, 0, 1};

		void SetUp() override
		{
			ResetRawDrawStates();
			g_kShot = SShot{};
		}
		void TearDown() override
		{
			Bgfx::Shutdown();
			Bgfx::SetSharpenLevel(0);
			Bgfx::SetMSAAOption(0);
			Bgfx::SetDisplayScale(1.0, 0, 0);
			unsetenv("K4_GFX_REFUSE_MSAA");
		}
		// A rectangle in clip space, drawn as the world or as the interface.
		void Rect(float x0, float y0, float x1, float y1, uint32_t dwColor, bool bInterface)
		{
			SubmitClipRect(x0, y0, x1, y1, 0.5f, dwColor, bInterface ? m_afIdentity : m_afWorldProjection);
		}
		// A blue world with a red top-left quadrant and a white 1x1-quadrant square in its middle;
		// optionally a green interface bar at the bottom. The frame's shot.
		void DrawScene(bool bInterface)
		{
			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF0000FF, 1.0f);
			Rect(-1.0f, 0.0f, 0.0f, 1.0f, 0xFFFF0000, false);
			Rect(-0.5f, 0.25f, -0.25f, 0.5f, 0xFFFFFFFF, false);
			if (bInterface)
				Rect(-1.0f, -1.0f, 1.0f, -0.75f, 0xFF00FF00, true);
			Bgfx::RequestScreenShot("shot", SaveShot);
			Bgfx::EndFrame();
		}
		static const uint8_t* Pixel(uint32_t x, uint32_t y) { return &g_kShot.vecRGB[(size_t(y) * g_kShot.w + x) * 3]; }
		static bool IsColor(uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b)
		{
			const uint8_t* p = Pixel(x, y);
			return p[0] == r && p[1] == g && p[2] == b;
		}
	};

	TEST_F(BridgePostEffects, LevelZeroWithoutUpscalingAddsNoTargetAndNoPass)
	{
		Bgfx::SetSharpenLevel(0);
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		DrawScene(false);
		EXPECT_FALSE(bgfx::isValid(Bgfx::Bridge().m_kPost.hScene));
		EXPECT_EQ(Bgfx::Pass().uPassCount, 1u);	// the clear's view, which the draws share
		ASSERT_EQ(g_kShot.w, 64u);
		EXPECT_TRUE(IsColor(8, 8, 255, 0, 0));
		EXPECT_TRUE(IsColor(56, 56, 0, 0, 255));
	}

	TEST_F(BridgePostEffects, LevelZeroWithUpscalingIsAPlainCopyStretchedToTheWindow)
	{
		// The input: the scene at the game size, straight into the back buffer.
		Bgfx::SetSharpenLevel(0);
		ASSERT_TRUE(Bgfx::Init(nullptr, 32, 32, true));
		DrawScene(false);
		ASSERT_EQ(g_kShot.w, 32u);
		const SShot c_kInput = g_kShot;
		Bgfx::Shutdown();

		// The same scene through the scene target, a copy at sharpness 0, and the stretch to 64x64.
		Bgfx::SetDisplayScale(2.0, 64, 64);
		ASSERT_TRUE(Bgfx::Init(nullptr, 32, 32, true));
		DrawScene(false);
		EXPECT_TRUE(bgfx::isValid(Bgfx::Bridge().m_kPost.hScene));
		ASSERT_EQ(g_kShot.w, 64u);
		ASSERT_EQ(g_kShot.h, 64u);
		// Where the input is flat around a texel the stretch cannot blend: the output is the input.
		auto In = [&](int x, int y) { return &c_kInput.vecRGB[(size_t(y) * 32 + size_t(x)) * 3]; };
		size_t uChecked = 0;
		for (int y = 0; y < 64; ++y)
			for (int x = 0; x < 64; ++x)
			{
				const int tx = x / 2, ty = y / 2;
				bool bFlat = true;
				for (int dy = -1; dy <= 1; ++dy)
					for (int dx = -1; dx <= 1; ++dx)
					{
						const int nx = std::clamp(tx + dx, 0, 31), ny = std::clamp(ty + dy, 0, 31);
						bFlat = bFlat && std::memcmp(In(nx, ny), In(tx, ty), 3) == 0;
					}
				if (!bFlat)
					continue;
				++uChecked;
				ASSERT_EQ(std::memcmp(Pixel(uint32_t(x), uint32_t(y)), In(tx, ty), 3), 0) << x << "," << y;
			}
		EXPECT_GT(uChecked, 64u * 64u * 6 / 10);
	}

	TEST_F(BridgePostEffects, LevelThreeSharpensTheWorldButNotTheInterface)
	{
		Bgfx::SetSharpenLevel(3);
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		DrawScene(true);
		ASSERT_EQ(g_kShot.w, 64u);
		EXPECT_TRUE(MatchesGolden("sharpen3", 2));
		EXPECT_TRUE(IsColor(32, 60, 0, 255, 0));	// the interface comes after the pass, unfiltered
	}

	TEST_F(BridgePostEffects, ScreenDrawsOfTheWorldDoNotStartTheInterface)
	{
		Bgfx::SetSharpenLevel(3);
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		const auto Sharpening = [] {
			Bgfx::WaitTranslationIdle();
			return Bgfx::Bridge().m_kPost.bSharpenActive;
		};
		Bgfx::BeginFrame();
		Bgfx::Clear(3, 0xFF0000FF, 1.0f);
		Rect(-1.0f, 0.0f, 0.0f, 1.0f, 0xFFFF0000, false);
		Bgfx::EndWorldScreenDraws();	// none open: ignored
		Bgfx::BeginWorldScreenDraws();
		Bgfx::BeginWorldScreenDraws();
		Rect(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF, true);	// orthographic, like the lens flare
		Bgfx::EndWorldScreenDraws();
		Rect(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF, true);	// the outer scope is still open
		EXPECT_TRUE(Sharpening()) << "the world goes on";
		Bgfx::EndWorldScreenDraws();
		Rect(-1.0f, -1.0f, 1.0f, -0.75f, 0xFF00FF00, true);
		EXPECT_FALSE(Sharpening()) << "the interface has begun";
		Bgfx::EndFrame();
		// A scope left open at a frame's end does not reach into the next frame.
		Bgfx::BeginFrame();
		Bgfx::BeginWorldScreenDraws();
		Bgfx::EndFrame();
		Bgfx::BeginFrame();
		Rect(-1.0f, -1.0f, 1.0f, -0.75f, 0xFF00FF00, true);
		EXPECT_FALSE(Sharpening());
		Bgfx::EndFrame();
	}

	// A frame with no world (the title, the login) sharpens nothing but its clear: the scene
	// target, the program and the pass wait for the first draw into the world, and the picture is
	// the one sharpening gave. The first frame with a world after such frames is sharpened as
	// before (its clear, opened before the target was taken, included); the target stays for later.
	TEST_F(BridgePostEffects, SharpeningWaitsForTheFirstDrawIntoTheWorld)
	{
		const auto TitleFrame = [&] {
			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF336699, 1.0f);
			Rect(-0.75f, -0.5f, 0.75f, 0.5f, 0xFFC08040, true);
			Rect(-1.0f, -1.0f, 1.0f, -0.75f, 0xFF00FF00, true);
			Bgfx::RequestScreenShot("shot", SaveShot);
			Bgfx::EndFrame();
			Bgfx::WaitTranslationIdle();
			return g_kShot;
		};
		Bgfx::SetSharpenLevel(0);
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		const SShot c_kTitle = TitleFrame();
		const uint32_t c_uTitlePasses = Bgfx::Pass().uPassCount;
		ASSERT_EQ(c_kTitle.w, 64u);
		Bgfx::Shutdown();

		Bgfx::SetSharpenLevel(3);
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		const Bgfx::SPostEffects& k = Bgfx::Bridge().m_kPost;
		for (int i = 0; i < 2; ++i)
		{
			SCOPED_TRACE(i);
			EXPECT_EQ(TitleFrame().vecRGB, c_kTitle.vecRGB);
			EXPECT_EQ(Bgfx::Pass().uPassCount, c_uTitlePasses) << "no sharpening pass";
			EXPECT_FALSE(bgfx::isValid(k.hScene));
			EXPECT_FALSE(bgfx::isValid(k.hProgram));
		}
		DrawScene(true);
		EXPECT_TRUE(MatchesGolden("sharpen3", 2));
		EXPECT_TRUE(bgfx::isValid(k.hScene));
		EXPECT_EQ(TitleFrame().vecRGB, c_kTitle.vecRGB);
		EXPECT_EQ(Bgfx::Pass().uPassCount, c_uTitlePasses);
		EXPECT_TRUE(bgfx::isValid(k.hScene)) << "kept for the next frame with a world";
		DrawScene(true);
		EXPECT_TRUE(MatchesGolden("sharpen3", 2));

		// The world's screen draws are the world: the first of them takes the scene target too.
		Bgfx::BeginFrame();
		Bgfx::Clear(3, 0xFF0000FF, 1.0f);
		Bgfx::BeginWorldScreenDraws();
		Rect(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF, true);
		Bgfx::EndWorldScreenDraws();
		Bgfx::WaitTranslationIdle();
		EXPECT_TRUE(k.bSharpenActive);
		Rect(-1.0f, -1.0f, 1.0f, -0.75f, 0xFF00FF00, true);
		Bgfx::WaitTranslationIdle();
		EXPECT_FALSE(k.bSharpenActive);
		Bgfx::EndFrame();
	}

	// The world drawn after the interface's first draw (a game frame drawn after its windows) lands
	// on the back buffer: it is tested against the frame's cleared depth there, with sharpening as
	// without, whether or not some of the world came before the interface. The frame before leaves
	// the back buffer's depth at the near plane (a whole-screen interface that writes depth), which
	// an uncleared depth would keep. The interface's own depth still hides the world behind it.
	TEST_F(BridgePostEffects, TheWorldAfterTheInterfaceIsTestedAgainstTheClearedDepth)
	{
		const auto DepthStates = [&](bool bTest, uint32_t dwFunc) {
			m_adwRS[D3DRS_ZENABLE] = bTest ? 1 : 0;
			m_adwRS[D3DRS_ZWRITEENABLE] = 1;
			m_adwRS[D3DRS_ZFUNC] = dwFunc;
			++m_uRenderStateVersion;
		};
		const auto Quad = [&](float x0, float y0, float x1, float y1, float z, uint32_t dwColor, bool bInterface) {
			SubmitClipRect(x0, y0, x1, y1, z, dwColor, bInterface ? m_afIdentity : m_afWorldProjection);
		};
		struct SCase { const char* c_szName; int iSharpen; bool bWorldFirst; };
		const SCase c_akCases[] = {
			{"no_sharpening_interface_first", 0, false},
			{"no_sharpening_world_around_the_interface", 0, true},
			{"sharpening_interface_first", 3, false},
			{"sharpening_world_around_the_interface", 3, true},
		};
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			Bgfx::SetSharpenLevel(c.iSharpen);
			ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
			// The frame before: a world, then a whole-screen interface at depth 0.
			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF0000FF, 1.0f);
			DepthStates(true, D3DCMP_LESSEQUAL);
			Quad(-1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0xFFFF0000, false);
			DepthStates(true, D3DCMP_ALWAYS);
			Quad(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0xFF404040, true);
			Bgfx::EndFrame();
			Bgfx::WaitTranslationIdle();

			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF0000FF, 1.0f);
			DepthStates(true, D3DCMP_LESSEQUAL);
			if (c.bWorldFirst)
				Quad(-1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0xFFFF0000, false);	// red, top left
			DepthStates(true, D3DCMP_ALWAYS);
			Quad(-1.0f, -1.0f, 1.0f, -0.75f, 0.25f, 0xFF00FF00, true);		// green bar, bottom
			DepthStates(true, D3DCMP_LESSEQUAL);
			Quad(0.0f, -1.0f, 1.0f, 1.0f, 0.5f, 0xFFFFFFFF, false);			// white, the right half
			Bgfx::RequestScreenShot("shot", SaveShot);
			Bgfx::EndFrame();
			Bgfx::WaitTranslationIdle();
			ASSERT_EQ(g_kShot.w, 64u);
			// Rows run top-down in the shot.
			EXPECT_TRUE(IsColor(48, 24, 255, 255, 255)) << "the world after the interface";
			EXPECT_TRUE(IsColor(48, 62, 0, 255, 0)) << "behind the interface's depth";
			EXPECT_TRUE(IsColor(16, 62, 0, 255, 0));
			EXPECT_TRUE(c.bWorldFirst ? IsColor(8, 8, 255, 0, 0) : IsColor(8, 8, 0, 0, 255));
			EXPECT_TRUE(IsColor(16, 40, 0, 0, 255)) << "the clear";
			Bgfx::Shutdown();
			g_kShot = SShot{};
		}
	}

	TEST_F(BridgePostEffects, UpscalingWithSharpeningAndAnInterface)
	{
		Bgfx::SetSharpenLevel(3);
		Bgfx::SetDisplayScale(2.0, 96, 64);
		ASSERT_TRUE(Bgfx::Init(nullptr, 48, 32, true));
		DrawScene(true);
		ASSERT_EQ(g_kShot.w, 96u);
		ASSERT_EQ(g_kShot.h, 64u);
		EXPECT_TRUE(MatchesGolden("upscale_sharpen3", 2));
	}

	TEST_F(BridgePostEffects, ARefusedMultisampledSceneTargetIsMadeOnceWithoutMultisampling)
	{
		setenv("K4_GFX_REFUSE_MSAA", "1", 1);
		Bgfx::SetMSAAOption(4);
		Bgfx::SetSharpenLevel(1);
		testing::internal::CaptureStderr();
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		for (int i = 0; i < 3; ++i)
			DrawScene(false);
		const std::string c_strErr = testing::internal::GetCapturedStderr();
		const std::string c_strRefused =
			"[BGFX] keskinlestirme sahne dokusu olusturulamadi: 64x64 MSAA 4x (renk HATA, derinlik HATA, framebuffer -) -> MSAA'siz deneniyor";
		size_t uCount = 0;
		for (size_t u = c_strErr.find(c_strRefused); u != std::string::npos; u = c_strErr.find(c_strRefused, u + 1))
			++uCount;
		EXPECT_EQ(uCount, 1u) << c_strErr;
		EXPECT_TRUE(bgfx::isValid(Bgfx::Bridge().m_kPost.hScene));
		EXPECT_EQ(Bgfx::Bridge().m_kPost.uSceneSamples, 4u);	// asked for: kept, so no new attempt
		EXPECT_TRUE(IsColor(8, 8, 255, 0, 0));
		// A new size is a new attempt.
		Bgfx::ResizeBackBuffer(48, 48);
		testing::internal::CaptureStderr();
		DrawScene(false);
		EXPECT_NE(testing::internal::GetCapturedStderr().find("48x48 MSAA 4x (renk HATA"), std::string::npos);
	}

	// A level the settings only defaulted to costs a software rasteriser every sample on the CPU:
	// it is dropped there, from the back buffer and the sharpening's scene target alike; a chosen
	// level stays. The picture is the same scene either way.
	TEST_F(BridgePostEffects, ADefaultMultisampleLevelIsDroppedOnASoftwareRasteriser)
	{
		struct SCase { int iLevel; bool bChosen; uint32_t uSamples; };
		const SCase c_akCases[] = {{4, false, 0}, {2, false, 0}, {4, true, 4}, {2, true, 2}, {0, false, 0}, {0, true, 0}};
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(std::to_string(c.iLevel) + (c.bChosen ? " chosen" : " default"));
			Bgfx::SetMSAAOption(c.iLevel, c.bChosen);
			Bgfx::SetSharpenLevel(1);
			ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
			const bgfx::Caps* c_pkCaps = bgfx::getCaps();
			ASSERT_NE(c_pkCaps, nullptr);
			if (!c_pkCaps->softwareRasterizer)
				GTEST_SKIP() << "the renderer is not a software rasteriser: " << c_pkCaps->deviceName;
			DrawScene(false);
			const uint32_t c_dwMSAA = Bgfx::State().dwResetFlags & BGFX_RESET_MSAA_MASK;
			EXPECT_EQ(c_dwMSAA, c.uSamples == 4 ? BGFX_RESET_MSAA_X4 : c.uSamples == 2 ? BGFX_RESET_MSAA_X2 : 0u);
			EXPECT_EQ(Bgfx::Bridge().m_kPost.uSceneSamples, c.uSamples);
			EXPECT_TRUE(IsColor(8, 8, 255, 0, 0));
			EXPECT_TRUE(IsColor(56, 56, 0, 0, 255));
			Bgfx::Shutdown();
		}
	}
}
