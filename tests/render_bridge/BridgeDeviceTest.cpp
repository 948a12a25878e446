// The bridge on a running layer (llvmpipe, headless): start-up and shutdown, file and lockable
// textures, render targets, the callback object (fatal reports, screen shots) and the frame
// end's slow-frame report and measurement dump.
#include "render_bridge/BgfxBridge.h"
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxCallback.h"
#include "render_bridge/BgfxTextureObject.h"
#include "tests/base/DdsFixture.h"

#include "base/Debug.h"
#include "base/ImageFile.h"
#include "base/Profiler.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
	void AppendBytes(void* pvContext, void* pvData, int iSize)
	{
		std::vector<uint8_t>* p = static_cast<std::vector<uint8_t>*>(pvContext);
		p->insert(p->end(), static_cast<uint8_t*>(pvData), static_cast<uint8_t*>(pvData) + iSize);
	}

	std::vector<uint8_t> PNG(const std::vector<uint8_t>& c_rvecRGBA, int w, int h)
	{
		std::vector<uint8_t> vec;
		stbi_write_png_to_func(AppendBytes, &vec, w, h, 4, c_rvecRGBA.data(), w * 4);
		return vec;
	}

	class BridgeDevice : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
			setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
		}
		void Start()
		{
			ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		}
		void TearDown() override { Bgfx::Shutdown(); }
	};

	TEST_F(BridgeDevice, StartsOnceAndDoesNothingWhenStopped)
	{
		EXPECT_TRUE(Bgfx::IsGpuSkinning());	// asked before start-up: answered, not kept
		EXPECT_EQ(Bgfx::CreateLockableTexture(4, 4, 1, 21), nullptr);
		EXPECT_FALSE(IsBgfxTranslationActive());
		Start();
		EXPECT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		EXPECT_TRUE(IsBgfxTranslationActive());
		EXPECT_TRUE(Bgfx::IsSkinInstancingAvailable());	// OpenGL: bones can go through the instance texture
		EXPECT_FALSE(Bgfx::IsGpuSkinning());	// but llvmpipe would run the vertex programs on this thread
		EXPECT_EQ(Bgfx::GetGameWidth(), 64);
		EXPECT_TRUE(Bgfx::ResizeBackBuffer(64, 64));
		SBgfxViewport k;
		Bgfx::GetCurrentViewport(&k);
		EXPECT_EQ(k.dwWidth, 64u);
		EXPECT_EQ(k.fMaxZ, 1.0f);
		Bgfx::BeginFrame();
		Bgfx::EndFrame();
		EXPECT_EQ(Bgfx::GetFrameCounter(), 1u);
		Bgfx::Shutdown();
		EXPECT_FALSE(IsBgfxTranslationActive());
		EXPECT_EQ(Bgfx::CreateRenderTargetFrameBuffer(8, 8, 21), nullptr);
		Bgfx::EndFrame();	// nothing but the profiler scope
		EXPECT_EQ(Bgfx::GetFrameCounter(), 1u);
	}

	// The skinning path a layer chooses on llvmpipe, decided again by each new layer: the posing
	// workers skin unless a switch forces the vertex programs (the forced CPU switch wins).
	TEST_F(BridgeDevice, SoftwareRasteriserSkinsOnTheCpuUnlessForced)
	{
		struct SCase { const char* c_szName; const char* c_szGpu; const char* c_szCpu; bool bGpu; };
		const SCase c_akCases[] = {
			{"chosen by the device", nullptr, nullptr, false},
			{"vertex programs forced", "1", nullptr, true},
			{"both forced: the CPU wins", "1", "1", false},
			{"CPU forced", nullptr, "1", false},
		};
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			c.c_szGpu ? setenv("K4_BGFX_GPU_SKIN", c.c_szGpu, 1) : unsetenv("K4_BGFX_GPU_SKIN");
			c.c_szCpu ? setenv("K4_BGFX_CPU_SKIN", c.c_szCpu, 1) : unsetenv("K4_BGFX_CPU_SKIN");
			Start();
			EXPECT_EQ(Bgfx::IsGpuSkinning(), c.bGpu);
			unsetenv("K4_BGFX_GPU_SKIN");
			unsetenv("K4_BGFX_CPU_SKIN");
			EXPECT_EQ(Bgfx::IsGpuSkinning(), c.bGpu) << "answered once per layer";
			Bgfx::Shutdown();
		}
	}

	// Skin instancing switched off takes the bones' texture with it: the characters are skinned on
	// the processor even where the vertex programs were asked for, and the line names the switch.
	TEST_F(BridgeDevice, WithoutSkinInstancingTheLineNamesTheSwitch)
	{
		std::FILE* fp = std::fopen("k4diag.flag", "wb");
		ASSERT_NE(fp, nullptr);
		std::fclose(fp);
		OpenLogFiles(false);
		setenv("K4_BGFX_GPU_SKIN", "1", 1);
		setenv("K4_BGFX_NOINSTANCING", "1", 1);
		Start();
		EXPECT_FALSE(Bgfx::IsSkinInstancingAvailable());
		EXPECT_FALSE(Bgfx::IsGpuSkinning());
		unsetenv("K4_BGFX_GPU_SKIN");
		unsetenv("K4_BGFX_NOINSTANCING");
		std::fflush(stderr);
		std::string strLog;
		if (std::FILE* fpLog = std::fopen("syserr.txt", "rb"))
		{
			char sz[4096];
			for (size_t n; (n = std::fread(sz, 1, sizeof(sz), fpLog)) > 0;)
				strLog.append(sz, n);
			std::fclose(fpLog);
		}
		EXPECT_NE(strLog.find("[BGFX] skin instancing kapali (K4_BGFX_NOINSTANCING=1)"), std::string::npos) << strLog;
		EXPECT_NE(strLog.find("[BGFX] Granny skinning: CPU (K4_BGFX_NOINSTANCING=1)"), std::string::npos) << strLog;
	}

	TEST_F(BridgeDevice, PngColourKeyTurnsOpaqueMagentaTransparent)
	{
		const std::vector<uint8_t> vecRGBA = {255, 0, 255, 255, 255, 0, 255, 128, 10, 20, 30, 255};
		const std::vector<uint8_t> vecPng = PNG(vecRGBA, 3, 1);
		SDecodedImage k;
		ASSERT_TRUE(DecodeImage(vecPng.data(), uint32_t(vecPng.size()), 0xFFFF00FF, &k, nullptr));
		EXPECT_EQ(k.vecLevels[0], (std::vector<uint8_t>{0, 0, 0, 0, 255, 0, 255, 128, 30, 20, 10, 255}));	// BGRA
		ASSERT_TRUE(DecodeImage(vecPng.data(), uint32_t(vecPng.size()), 0, &k, nullptr));
		EXPECT_EQ(k.vecLevels[0][3], 255);	// no key: kept

		Start();
		uint32_t w = 0, h = 0;
		SBgfxTexture* t = Bgfx::CreateTextureFromFile(vecPng.data(), uint32_t(vecPng.size()), 0xFFFF00FF, &w, &h, "key.png");
		ASSERT_NE(t, nullptr);
		EXPECT_EQ(w, 3u);
		EXPECT_EQ(h, 1u);
		EXPECT_TRUE(t->HasHandle());
		t->Release();

		const char* c_szReason = nullptr;
		const uint8_t abyJunk[16] = {1, 2, 3};
		EXPECT_FALSE(DecodeImage(abyJunk, sizeof(abyJunk), 0, &k, &c_szReason));
		testing::internal::CaptureStderr();
		w = 77;
		EXPECT_EQ(Bgfx::CreateTextureFromFile(abyJunk, sizeof(abyJunk), 0, &w, &h, "junk.png"), nullptr);
		EXPECT_NE(testing::internal::GetCapturedStderr().find("[BGFX] goruntu cozulemedi: junk.png ("), std::string::npos);
		EXPECT_EQ(w, 77u);	// written on success only
	}

	TEST_F(BridgeDevice, DdsTexturesGetTheirChainAndBadFilesTheirLine)
	{
		Start();
		ddstest::SDdsHeader hd;
		hd.uWidth = hd.uHeight = 256;
		hd.uMips = 3;
		std::vector<uint8_t> v = ddstest::MakeDds(hd, ddstest::ChainPixels(256, 256, 3));
		const uint32_t uTail = Bgfx::GetTextureCounters().uQueueTail;
		SBgfxTexture* t = Bgfx::CreateTextureFromFile(v.data(), uint32_t(v.size()), 0, nullptr, nullptr, "three.dds");
		ASSERT_NE(t, nullptr);
		EXPECT_EQ(t->GetStoredLevels(), 3u);
		EXPECT_EQ(t->GetTotalLevels(), 9u);
		EXPECT_EQ(Bgfx::GetTextureCounters().uQueueTail, uTail + 1);
		t->Release();

		struct SCase { const char* c_szName; uint32_t w, h; size_t uPixels; const char* c_szLine; };
		const SCase akCases[] = {
			{"big.dds", 20000, 20000, 16, "[BGFX] doku cok buyuk: 20000x20000 (big.dds)"},
			{"cut.dds", 4, 4, 10, "[BGFX] DDS cozulemedi: cut.dds (DDS verisi eksik)"},
			{"", 0, 4, 16, "[BGFX] DDS cozulemedi: ? (desteklenmeyen DDS formati)"},
		};
		for (const SCase& c : akCases)
		{
			SCOPED_TRACE(c.c_szLine);
			ddstest::SDdsHeader h;
			h.uWidth = c.w;
			h.uHeight = c.h;
			std::vector<uint8_t> vBad = ddstest::MakeDds(h, std::vector<uint8_t>(c.uPixels, 1));
			testing::internal::CaptureStderr();
			EXPECT_EQ(Bgfx::CreateTextureFromFile(vBad.data(), uint32_t(vBad.size()), 0, nullptr, nullptr, c.c_szName), nullptr);
			EXPECT_NE(testing::internal::GetCapturedStderr().find(c.c_szLine), std::string::npos);
		}
	}

	TEST_F(BridgeDevice, LockableTexturesLockClampedRectanglesOfTheirMirror)
	{
		Start();
		testing::internal::CaptureStderr();
		EXPECT_EQ(Bgfx::CreateLockableTexture(8, 8, 1, 0x31545844), nullptr);	// DXT1
		EXPECT_NE(testing::internal::GetCapturedStderr().find("[BGFX] kilitlenebilir doku formati desteklenmiyor: fmt=827611204 (8x8)"), std::string::npos);

		SBgfxTexture* t = Bgfx::CreateLockableTexture(16, 8, 0, 24);	// X1R5G5B5, full chain
		ASSERT_NE(t, nullptr);
		EXPECT_EQ(t->GetStoredLevels(), 5u);
		int32_t iPitch = 0;
		void* pv = nullptr;
		const SBgfxRect kOutside{20, 0, 30, 4};
		EXPECT_EQ(t->LockRect(0, &iPitch, &pv, &kOutside), D3DERR_INVALIDCALL_CODE);
		EXPECT_EQ(t->LockRect(7, &iPitch, &pv, nullptr), D3DERR_INVALIDCALL_CODE);
		const SBgfxRect kPart{-4, 2, 100, 5};
		ASSERT_EQ(t->LockRect(0, &iPitch, &pv, &kPart), 0);
		EXPECT_EQ(iPitch, 32);
		EXPECT_EQ(pv, Bgfx::Obj(t)->m_vecMirrors[0].data() + 2 * 16 * 2);
		EXPECT_EQ(Bgfx::Obj(t)->m_vecLockRects[0].iRight, 16);
		std::memset(pv, 0, 32);
		ASSERT_EQ(t->UnlockRect(0), 0);
		EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL_CODE);	// nothing locked
		Bgfx::BeginFrame();
		Bgfx::EndFrame();	// uploads with bit 15 set, never in the mirror
		EXPECT_EQ(Bgfx::Obj(t)->m_vecMirrors[0][2 * 32 + 1], 0);
		EXPECT_FALSE(Bgfx::Obj(t)->m_bQueued);
		t->ReleaseMirrors();
		EXPECT_TRUE(Bgfx::Obj(t)->m_vecMirrors.empty());
		EXPECT_EQ(t->LockRect(0, &iPitch, &pv, nullptr), D3DERR_INVALIDCALL_CODE);
		t->Release();
	}

	TEST_F(BridgeDevice, RenderTargetsAndTheTargetStack)
	{
		Start();
		testing::internal::CaptureStderr();
		SBgfxTexture* rt = Bgfx::CreateRenderTargetFrameBuffer(32, 16, 22);
		SBgfxTexture* rtBig = Bgfx::CreateRenderTargetFrameBuffer(100000, 16, 21);
		const std::string strErr = testing::internal::GetCapturedStderr();
		ASSERT_NE(rt, nullptr);
		EXPECT_EQ(rtBig, nullptr);
		EXPECT_NE(strErr.find("[BGFX] doku cok buyuk: 100000x16 (render target)"), std::string::npos);
		EXPECT_TRUE(rt->IsOpaqueTarget());
		Bgfx::BeginFrame();
		Bgfx::PushRenderTarget(rt);
		SBgfxViewport k;
		Bgfx::GetCurrentViewport(&k);
		EXPECT_EQ(k.dwWidth, 32u);
		EXPECT_EQ(k.dwHeight, 16u);
		Bgfx::PopRenderTarget();
		Bgfx::PopRenderTarget();	// unbalanced: ignored
		Bgfx::GetCurrentViewport(&k);
		EXPECT_EQ(k.dwWidth, 64u);
		const uint32_t uViews = Bgfx::GetDrawCounters().uViews;
		Bgfx::PushRenderTarget(nullptr);
		Bgfx::Clear(3, 0xFF00FF00, 1.0f);	// dropped while the back buffer is pushed
		EXPECT_EQ(Bgfx::GetDrawCounters().uViews, uViews);
		Bgfx::PopRenderTarget();
		Bgfx::Clear(3, 0xFF00FF00, 1.0f);
		Bgfx::Clear(3, 0xFF00FF00, 1.0f);	// two clears: two views
		EXPECT_EQ(Bgfx::GetDrawCounters().uViews, uViews + 2);
		Bgfx::EndFrame();
		rt->Release();
	}

	struct SShot { int iCalls = 0; std::vector<uint8_t> vecRGB; uint32_t w = 0, h = 0; std::string strPath; } g_kShot;
	bool SaveShot(const char* c_szPath, const uint8_t* c_pRGB, uint32_t w, uint32_t h)
	{
		g_kShot.iCalls++;
		g_kShot.vecRGB.assign(c_pRGB, c_pRGB + size_t(w) * h * 3);
		g_kShot.w = w;
		g_kShot.h = h;
		g_kShot.strPath = c_szPath;
		return true;
	}

	TEST_F(BridgeDevice, ScreenShotRowsBecomeTopDownRGB)
	{
		Start();
		g_kShot = SShot{};
		Bgfx::RequestScreenShot("a.jpg", SaveShot);
		EXPECT_TRUE(Bgfx::IsScreenShotPending());
		// A 2x2 BGRA picture, bottom row first, rows 12 bytes apart.
		const uint8_t aby[24] = {1, 2, 3, 255, 4, 5, 6, 255, 0, 0, 0, 0, 7, 8, 9, 255, 10, 11, 12, 255, 0, 0, 0, 0};
		SBgfxCallback& cb = Bgfx::GetCallback();
		cb.screenShot("a.jpg", 2, 2, 12, bgfx::TextureFormat::BGRA8, aby, sizeof(aby), true);
		EXPECT_FALSE(Bgfx::IsScreenShotPending());
		ASSERT_EQ(g_kShot.iCalls, 1);
		EXPECT_EQ(g_kShot.vecRGB, (std::vector<uint8_t>{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
		testing::internal::CaptureStderr();
		Bgfx::RequestScreenShot("b.jpg", SaveShot);
		cb.screenShot("b.jpg", 2, 2, 12, bgfx::TextureFormat::RGBA16F, aby, sizeof(aby), false);
		Bgfx::RequestScreenShot("c.jpg", SaveShot);
		cb.screenShot("c.jpg", 2, 2, 12, bgfx::TextureFormat::RGBA8, aby, 20, false);	// fewer bytes than the rows need
		EXPECT_NE(testing::internal::GetCapturedStderr().find("[BGFX] screenshot: desteklenmeyen format"), std::string::npos);
		EXPECT_EQ(g_kShot.iCalls, 1);

		cb.screenShot("nobody.jpg", 2, 2, 12, bgfx::TextureFormat::BGRA8, aby, sizeof(aby), true);	// not asked for
		EXPECT_EQ(g_kShot.iCalls, 1);

		// Through the layer: the shot is saved inside the frame (no render thread); two
		// requests before delivery are both saved, in their order.
		Bgfx::RequestScreenShot("first.jpg", SaveShot);
		Bgfx::RequestScreenShot("real.jpg", SaveShot);
		Bgfx::BeginFrame();
		Bgfx::Clear(3, 0xFF102030, 1.0f);
		Bgfx::EndFrame();
		EXPECT_FALSE(Bgfx::IsScreenShotPending());
		ASSERT_EQ(g_kShot.iCalls, 3);
		EXPECT_EQ(g_kShot.w, 64u);
		EXPECT_EQ(g_kShot.strPath, "real.jpg");
		EXPECT_EQ(g_kShot.vecRGB[0], 0x10);
		EXPECT_EQ(g_kShot.vecRGB[2], 0x30);
	}

	int g_iQuits = 0;
	void OnQuit() { ++g_iQuits; }

	TEST_F(BridgeDevice, FatalReportStopsTheBridgeWithoutEndingTheProcess)
	{
		Start();
		Bgfx::SetQuitHook(OnQuit);
		g_iQuits = 0;
		SBgfxCallback& cb = Bgfx::GetCallback();
		testing::internal::CaptureStderr();
		cb.fatal("x.cpp", 12, bgfx::Fatal::DebugCheck, "only a check");
		EXPECT_FALSE(Bgfx::HasFailed());
		cb.fatal("gl.cpp", 34, bgfx::Fatal::DeviceLost, "context lost");
		cb.fatal("gl.cpp", 35, bgfx::Fatal::DeviceLost, "again");
		const std::string strErr = testing::internal::GetCapturedStderr();
		EXPECT_NE(strErr.find("[BGFX] FATAL 0: only a check (x.cpp:12)"), std::string::npos);
		EXPECT_NE(strErr.find("[BGFX] FATAL 4: context lost (gl.cpp:34)"), std::string::npos);
		EXPECT_TRUE(Bgfx::HasFailed());
		EXPECT_EQ(g_iQuits, 1);	// the frame loop is asked once
		EXPECT_FALSE(IsBgfxTranslationActive());
		EXPECT_EQ(Bgfx::CreateLockableTexture(4, 4, 1, 21), nullptr);
		testing::internal::CaptureStderr();
		Bgfx::BeginFrame();	// the main thread shows the box here, once
		EXPECT_FALSE(Bgfx::IsInFrame());
		EXPECT_FALSE(Bgfx::ShowPendingFatalMessage());
		testing::internal::GetCapturedStderr();
		Bgfx::EndFrame();
		EXPECT_EQ(Bgfx::GetFrameCounter(), 0u);
		Bgfx::SetQuitHook(nullptr);
	}

	TEST_F(BridgeDevice, SlowFramesAndTheMeasurementDumpAreReported)
	{
		std::FILE* fp = std::fopen("bgfx.ini", "wb");
		ASSERT_NE(fp, nullptr);
		std::fputs("[bgfx]\nK4_SLOW_FRAME_MS=1\n", fp);
		std::fclose(fp);
		// The dump's lines are diagnostic lines: the marker turns them on.
		fp = std::fopen("k4diag.flag", "wb");
		ASSERT_NE(fp, nullptr);
		std::fclose(fp);
		OpenLogFiles(false);
		Start();
		Bgfx::BeginFrame();
		Bgfx::EndFrame();	// reads the threshold
		EXPECT_EQ(GetSlowFrameThresholdMs(), 1);
		Bgfx::BeginFrame();
		{
			ProfileScope kScope("Test::YavasAdim");
			std::this_thread::sleep_for(std::chrono::milliseconds(3));
		}
		testing::internal::CaptureStderr();
		Bgfx::EndFrame();
		std::string strErr = testing::internal::GetCapturedStderr();
		EXPECT_NE(strErr.find("[yavas kare] "), std::string::npos);
		EXPECT_NE(strErr.find("ms (bolgeler ic ice dahil):"), std::string::npos);
		EXPECT_NE(strErr.find("[yavas kare]   Test::YavasAdim"), std::string::npos);
		testing::internal::CaptureStderr();
		Bgfx::WriteMeasurementDump();
		strErr = testing::internal::GetCapturedStderr();
		EXPECT_NE(strErr.find("[BGFX] olcum: cpu Test::YavasAdim"), std::string::npos);
		EXPECT_NE(strErr.find("ms/kare"), std::string::npos);
		EXPECT_EQ(GetProfileZoneCount(), 0u);	// emptied
	}

	// The translating side's current region, the one a draw is charged to: after an end without a
	// begin, past the eighth depth, after one end too many and across a frame end.
	TEST_F(BridgeDevice, RegionsIgnoreUnbalancedEnds)
	{
		Start();
		static const char* const c_aszNames[] = {"Bolge 1", "Bolge 2", "Bolge 3", "Bolge 4", "Bolge 5", "Bolge 6",
			"Bolge 7", "Bolge 8", "Bolge 9"};
		EXPECT_EQ(Bgfx::CurrentRegion(), -1);
		Bgfx::EndPhase();	// nothing open: does nothing
		EXPECT_EQ(Bgfx::CurrentRegion(), -1);

		int aiRegion[9] = {};
		for (int i = 0; i < 9; ++i)
		{
			Bgfx::BeginPhase(c_aszNames[i]);
			aiRegion[i] = Bgfx::CurrentRegion();
		}
		for (int i = 0; i < 8; ++i)
		{
			EXPECT_GE(aiRegion[i], 0) << c_aszNames[i];
			for (int j = 0; j < i; ++j)
				EXPECT_NE(aiRegion[i], aiRegion[j]) << c_aszNames[i] << " " << c_aszNames[j];
		}
		EXPECT_EQ(aiRegion[8], -1);	// the ninth is counted in depth only: no draw is charged to it
		// Closing the ninth leaves the eighth current; each end goes one region out.
		for (int i = 8; i > 0; --i)
		{
			Bgfx::EndPhase();
			EXPECT_EQ(Bgfx::CurrentRegion(), aiRegion[i - 1]) << "after closing " << c_aszNames[i];
		}
		Bgfx::EndPhase();
		EXPECT_EQ(Bgfx::CurrentRegion(), -1);
		Bgfx::EndPhase();	// the tenth end: nothing open
		EXPECT_EQ(Bgfx::CurrentRegion(), -1);

		// The next region opens at depth 0 again; the same text under another address is the same region.
		static const char s_szSameText[] = "Bolge 1";
		{
			Bgfx::PhaseGuard kGuard(s_szSameText);
			EXPECT_EQ(Bgfx::CurrentRegion(), aiRegion[0]);
		}
		EXPECT_EQ(Bgfx::CurrentRegion(), -1);

		// Regions left open end with the frame.
		Bgfx::BeginFrame();
		Bgfx::BeginPhase(c_aszNames[0]);
		Bgfx::BeginPhase(c_aszNames[1]);
		Bgfx::EndFrame();
		EXPECT_EQ(Bgfx::CurrentRegion(), -1);
		Bgfx::EndPhase();
		EXPECT_EQ(Bgfx::CurrentRegion(), -1);
		Bgfx::BeginPhase(c_aszNames[2]);
		EXPECT_EQ(Bgfx::CurrentRegion(), aiRegion[2]);
		Bgfx::EndPhase();
	}
}

#include "render_bridge/BgfxCompressedTexture.h"

namespace
{
	TEST_F(BridgeDevice, CompressedTexturesFromMipsAndFromPreparedData)
	{
		Start();
		const uint32_t kDXT1 = 0x31545844;
		std::vector<uint8_t> v(size_t(4 + 1) * 8, 0x11);	// 6x6 level 0 (2x2 blocks) and 3x3 level 1 (1 block)
		SBgfxTexture* t = Bgfx::CreateTextureFromMips(kDXT1, 6, 6, 2, v.data(), uint32_t(v.size()), 5, "six.dds", 0);
		ASSERT_NE(t, nullptr);
		EXPECT_EQ(t->GetWidth(), 8u);
		EXPECT_EQ(t->GetTotalLevels(), 4u);
		t->Release();
		testing::internal::CaptureStderr();
		EXPECT_EQ(Bgfx::CreateTextureFromMips(kDXT1, 64, 64, 1, v.data(), uint32_t(v.size()), 0, "short.dds", 0), nullptr);
		EXPECT_NE(testing::internal::GetCapturedStderr().find("[BGFX] DDS verisi eksik: 64x64 (short.dds)"), std::string::npos);

		SCompressedImageData k;
		ASSERT_TRUE(Bgfx::CreateCompressedTexture(kDXT1, 6, 6, 2, v.data(), uint32_t(v.size()), 0, 0, &k));
		SBgfxTexture* t2 = Bgfx::CreateTextureFromCompressedData(&k, "job.ktx");
		ASSERT_NE(t2, nullptr);
		EXPECT_EQ(k.pData, nullptr);	// the texture took the block
		EXPECT_EQ(Bgfx::CreateTextureFromCompressedData(&k, "again"), nullptr);
		Bgfx::BeginFrame();
		Bgfx::EndFrame();
		t2->Release();
	}
}

#include "render_bridge/BgfxBufferObject.h"

namespace
{
	bool g_abKeys[256] = {};
	bool g_bForeground = true;
	bool KeyDown(uint8_t by) { return g_abKeys[by]; }
	bool Foreground() { return g_bForeground; }

	TEST_F(BridgeDevice, DiagnosticKeysToggleOncePerPress)
	{
		std::FILE* fp = std::fopen("bgfx.ini", "wb");
		ASSERT_NE(fp, nullptr);
		std::fputs("[bgfx]\nK4_DIAG_KEYS=1\n", fp);
		std::fclose(fp);
		// No key held from an earlier case: a key still down would toggle its switch at the first frame.
		std::fill(std::begin(g_abKeys), std::end(g_abKeys), false);
		g_bForeground = true;
		Start();
		Bgfx::SetDiagnosticKeyReader(KeyDown, Foreground);
		auto Frame = [] {
			Bgfx::BeginFrame();
			Bgfx::EndFrame();
		};
		g_abKeys[29] = g_abKeys[42] = true;	// Ctrl, Shift
		g_abKeys[2] = true;					// 1, held for three frames
		Frame();
		Frame();
		Frame();
		EXPECT_TRUE(Bgfx::IsDiagnosticSwitchOn(Bgfx::DIAG_ALPHA_TEST_OFF));
		g_abKeys[2] = false;
		Frame();
		g_abKeys[2] = true;
		Frame();
		EXPECT_FALSE(Bgfx::IsDiagnosticSwitchOn(Bgfx::DIAG_ALPHA_TEST_OFF));
		g_abKeys[2] = false;
		Frame();
		g_bForeground = false;	// another application has the focus
		g_abKeys[4] = true;
		Frame();
		EXPECT_FALSE(Bgfx::IsDiagnosticSwitchOn(Bgfx::DIAG_FOG_OFF));
		g_bForeground = true;
		g_abKeys[4] = false;
		Frame();
		g_abKeys[42] = false;	// without Shift nothing happens
		g_abKeys[5] = true;
		Frame();
		EXPECT_FALSE(Bgfx::IsDiagnosticSwitchOn(Bgfx::DIAG_DEPTH_TEST_OFF));
		Bgfx::SetDiagnosticKeyReader(nullptr, nullptr);
		std::fill(std::begin(g_abKeys), std::end(g_abKeys), false);
	}

	// A stream draw of n triangles from a buffer, recorded as the state cache would.
	void DrawFromBuffer(SBgfxBuffer* pkBuffer, uint32_t* adwRS)
	{
		SXlatDrawCommand c{};
		c.iKind = XLAT_DRAW_STREAM;
		c.ePrimType = D3DPT_TRIANGLELIST;
		c.uPrimCount = 1;
		c.pRenderStates = adwRS;
		c.dwFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
		c.pStreamBuffer = pkBuffer;
		c.uStreamStride = 16;
		Bgfx::GetCurrentViewport(&c.viewport);
		Bgfx::SubmitDraw(c);
	}

	TEST_F(BridgeDevice, BuffersUploadTheirMirrorAndMayReleaseIt)
	{
		Start();
		Bgfx::Front().m_bMirrorRelockLogged = false;	// the line is written once per run: this case's run starts here
		uint32_t adwRS[256];
		for (uint32_t& v : adwRS) v = XLAT_STATE_UNSET;
		SBgfxBuffer* a = SBgfxBuffer::CreateVertexBuffer(48, 0x42);
		SBgfxBuffer* b = SBgfxBuffer::CreateVertexBuffer(48, 0x42);
		a->AllowMirrorRelease();
		b->AllowMirrorRelease();
		void* pv = nullptr;
		ASSERT_EQ(a->Lock(0, 0, &pv), 0);
		a->Unlock();
		ASSERT_EQ(b->Lock(0, 0, &pv), 0);
		b->Unlock();
		Bgfx::BeginFrame();
		const uint32_t c_uSubmittedBefore = Bgfx::GetDrawCounters().uSubmitted;	// the counters run for the whole process
		DrawFromBuffer(a, adwRS);
		DrawFromBuffer(b, adwRS);
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted - c_uSubmittedBefore, 2u);
		EXPECT_TRUE(Bgfx::Obj(a)->HasDeviceBuffer());
		EXPECT_TRUE(Bgfx::Obj(a)->m_bMirrorReleased);	// the whole buffer went up once
		EXPECT_TRUE(Bgfx::Obj(a)->m_vecMirror.empty());
		Bgfx::EndFrame();
		testing::internal::CaptureStderr();
		ASSERT_EQ(a->Lock(0, 16, &pv), 0);
		ASSERT_EQ(b->Lock(0, 16, &pv), 0);
		const std::string strErr = testing::internal::GetCapturedStderr();
		const std::string strLine = "[BGFX] CPU aynasi birakilmis buffer yeniden kilitlendi (48 bayt): ayna yeniden ayriliyor";
		EXPECT_NE(strErr.find(strLine), std::string::npos);
		EXPECT_EQ(strErr.find(strLine, strErr.find(strLine) + 1), std::string::npos);	// once per run
		EXPECT_EQ(Bgfx::Obj(a)->m_vecMirror.size(), 48u);
		EXPECT_FALSE(Bgfx::Obj(a)->m_bMirrorReleaseAllowed);
		a->Unlock();
		b->Unlock();

		// Rewritten after a draw in the same frame: drawn from the mirror for the rest of the frame.
		SBgfxBuffer* c = SBgfxBuffer::CreateVertexBuffer(48, 0x42);
		Bgfx::BeginFrame();
		EXPECT_FALSE(Bgfx::Obj(c)->PrepareForDraw(false));
		ASSERT_EQ(c->Lock(0, 0, &pv), 0);
		c->Unlock();
		EXPECT_TRUE(Bgfx::Obj(c)->PrepareForDraw(false));
		Bgfx::EndFrame();
		Bgfx::BeginFrame();
		EXPECT_FALSE(Bgfx::Obj(c)->PrepareForDraw(false));	// the next frame uploads and uses the layer buffer
		EXPECT_FALSE(Bgfx::Obj(c)->HasDirtyRange());
		Bgfx::EndFrame();
		a->Release();
		b->Release();
		c->Release();
	}
}
