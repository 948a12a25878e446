// The frame end's statistics on a running layer with a fake clock: the measurement dump's lines
// in their order (debug lines), its timer and Ctrl+Shift+5, the second slow-frame line on new
// textures, and the HUD left out of a frame whose screen shot is pending.
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxCompressedTexture.h"
#include "render_bridge/BgfxStatistics.h"
#include "render_bridge/BgfxTexture.h"

#include "base/Debug.h"
#include "base/Profiler.h"

#include "tests/render_bridge/RawDrawStates.h"

#include <gtest/gtest.h>

#include "tests/render_bridge/BridgeGolden.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
	struct SVertex { float x, y, z; uint32_t dwColor; };

	std::atomic<uint64_t> g_qwNow{1};	// the worker reads it too
	uint64_t FakeNow() { return g_qwNow.load(); }
	void AdvanceMs(double dMs) { g_qwNow += uint64_t(dMs * double(ProfileTicksPerSecond()) / 1000.0); }

	bool g_bFivePressed = false;
	bool g_bSixPressed = false;
	bool KeyDown(uint8_t byScan) { return byScan == 29 || byScan == 42 || (byScan == 6 && g_bFivePressed) || (byScan == 7 && g_bSixPressed); }

	std::string ReadFile(const char* c_szPath)
	{
		std::ifstream kIn(c_szPath, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(kIn), {});
	}

	// The number after the text in the log ("GPU " 1.25 " ms"); -1 when the text is missing or
	// no number follows it (as for "n/a").
	// With a second text: the number after the second one, found after the first.
	double NumberAfter(const std::string& c_strLog, const std::string& c_strText, const std::string& c_strThen = "")
	{
		size_t u = c_strLog.find(c_strText);
		if (u == std::string::npos)
			return -1.0;
		u += c_strText.size();
		if (!c_strThen.empty())
		{
			u = c_strLog.find(c_strThen, u);
			if (u == std::string::npos)
				return -1.0;
			u += c_strThen.size();
		}
		double d = -1.0;
		return std::sscanf(c_strLog.c_str() + u, "%lf", &d) == 1 ? d : -1.0;
	}

	size_t Count(const std::string& c_strText, const std::string& c_strPart)
	{
		size_t n = 0;
		for (size_t u = c_strText.find(c_strPart); u != std::string::npos; u = c_strText.find(c_strPart, u + 1))
			++n;
		return n;
	}

	class BridgeStatistics : public ::testing::Test, protected k4test::SRawDrawStates
	{
	protected:

		void SetUp() override
		{
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
			setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
			ResetRawDrawStates();
			g_qwNow = 1;
			g_bFivePressed = false;
			g_bSixPressed = false;
			Bgfx::SetStatisticsClock(FakeNow);
		}
		void TearDown() override
		{
			Bgfx::Shutdown();
			Bgfx::SetStatisticsClock(nullptr);
			Bgfx::SetLayerStatisticsSource(nullptr);
			Bgfx::SetDiagnosticKeyReader(nullptr, nullptr);
			Bgfx::SetCharacterCounts(0, 0, -1);	// as a start has them: none reported
		}
		// The settings, and the error log ("syserr.txt") with diagnostic lines when asked.
		static void Settings(const char* c_szLines, bool bDiagnostics)
		{
			std::FILE* fp = std::fopen("bgfx.ini", "wb");
			ASSERT_NE(fp, nullptr);
			std::fprintf(fp, "[bgfx]\n%s", c_szLines);
			std::fclose(fp);
			if (bDiagnostics)
			{
				fp = std::fopen("k4diag.flag", "wb");
				ASSERT_NE(fp, nullptr);
				std::fclose(fp);
			}
			OpenLogFiles(false);
		}
		void DrawTriangle(uint32_t uStateVersion = 10)
		{
			static const SVertex s_akTriangle[3] = {{-1, -1, 0.5f, 0xFFFFFFFF}, {-1, 3, 0.5f, 0xFFFFFFFF}, {3, -1, 0.5f, 0xFFFFFFFF}};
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
			for (uint32_t i = 0; i < 6; ++i) c.auVersions[i] = 10 + i;
			c.auVersions[0] = uStateVersion;
			Bgfx::GetCurrentViewport(&c.viewport);
			c.pVertexData = s_akTriangle;
			c.uVertexStride = sizeof(SVertex);
			Bgfx::SubmitDraw(c);
		}
		static void Frame(double dMs)
		{
			Bgfx::BeginFrame();
			AdvanceMs(dMs);
			Bgfx::EndFrame();
		}
	};

	// The kinds of dump line, in the order they are written.
	const char* const c_aszDumpKinds[] = {
		"olcum: kare ", "olcum: render thread ", "olcum: ceviri thread: ", "olcum: ceviri thread kayit: ", "olcum: bellek: ",
		"olcum: bellek ayrinti: ", "olcum: karakter: ", "olcum: cpu ", "olcum: arazi batch draw ", "olcum: draw dunya ", "olcum: VS varyantlari:",
		"olcum: uniform set ", "olcum: ceviri bolumleri (ms):", "olcum: instancing: skin draw ", "olcum: instancing cizilen: ",
		"olcum: skin dogrudan ", "olcum: efekt mesh instancing: ", "olcum: instancing kirilma: ", "olcum: birlestirilebilir ardisik draw ",
		"olcum: GPU dunya ", "olcum: bolgesiz draw ", "olcum: bolge ", "olcum: view "};

	TEST_F(BridgeStatistics, CtrlShiftFiveWritesTheTwentyThreeDumpLinesInOrder)
	{
		Settings("K4_BGFX_PROFILER=1\nK4_BGFX_PHASES=1\nK4_DIAG_KEYS=1\n", true);
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		ASSERT_TRUE(Bgfx::IsTranslationThreadOn());
		Bgfx::SetDiagnosticKeyReader(KeyDown, nullptr);
		// Two frames of the same draw: the layer's GPU times of a frame arrive at the next frame end.
		for (int i = 0; i < 2; ++i)
		{
			g_bFivePressed = i == 1;
			Bgfx::BeginFrame();
			{
				Bgfx::PhaseGuard kRegion("Test bolge");
				ProfileScope kStep("Test::Adim");
				DrawTriangle();
			}
			AdvanceMs(i == 0 ? 16.0 : 20.0);
			Bgfx::EndFrame();
		}

		const std::string c_strLog = ReadFile("syserr.txt");
		std::vector<int> vecKinds;
		for (size_t u = c_strLog.find("[BGFX] olcum: "); u != std::string::npos; u = c_strLog.find("[BGFX] olcum: ", u + 1))
		{
			const std::string c_strLine = c_strLog.substr(u + 7, c_strLog.find('\n', u) - u - 7);
			int iKind = -1;
			for (int i = 0; i < 23; ++i)
				if (c_strLine.rfind(c_aszDumpKinds[i], 0) == 0)
					iKind = i;
			ASSERT_GE(iKind, 0) << c_strLine;
			if (vecKinds.empty() || vecKinds.back() != iKind)
				vecKinds.push_back(iKind);
		}
		ASSERT_EQ(vecKinds.size(), 23u) << c_strLog;
		for (int i = 0; i < 23; ++i)
			EXPECT_EQ(vecKinds[size_t(i)], i) << c_aszDumpKinds[i];
		EXPECT_NE(c_strLog.find("[BGFX] olcum: karakter: canli 0, olu 0, cizilen ?"), std::string::npos);
		EXPECT_NE(c_strLog.find("[BGFX] olcum: cpu Test::Adim"), std::string::npos);
		EXPECT_NE(c_strLog.find("[BGFX] olcum: bolge Test bolge: draw 1 (kendi 1), primitive 1, CPU "), std::string::npos) << c_strLog;
		// The profiler's GPU figures come from the layer's timer queries: measured, not "n/a", and
		// the interface's share is its one view's time, within the frame's.
		const double c_dFrameGpu = NumberAfter(c_strLog, "), GPU ");
		const double c_dViewGpu = NumberAfter(c_strLog, "[BGFX] olcum: view 1 (UI): 1 draw, GPU ");
		const double c_dUiGpu = NumberAfter(c_strLog, "[BGFX] olcum: GPU dunya ", ", UI ");
		EXPECT_GE(c_dFrameGpu, 0.0) << c_strLog;
		EXPECT_GE(c_dViewGpu, 0.0) << c_strLog;
		EXPECT_NEAR(c_dUiGpu, c_dViewGpu, 0.011) << c_strLog;
		EXPECT_LE(c_dViewGpu, c_dFrameGpu + 0.011) << c_strLog;
		EXPECT_EQ(c_strLog.find("n/a"), std::string::npos) << c_strLog;
		EXPECT_NE(c_strLog.find("[BGFX] olcum: bolgesiz draw 0"), std::string::npos);
		// The frame time is the fake clock's: 16 ms, then 0.05 x 20 + 0.95 x 16.
		EXPECT_NE(c_strLog.find("[BGFX] olcum: kare 16.20 ms"), std::string::npos) << c_strLog;
		// The layer's stamps themselves: nanoseconds, each view's inside the frame's, in view order.
		const bgfx::Stats* c_pkLayer = bgfx::getStats();
		ASSERT_NE(c_pkLayer, nullptr);
		EXPECT_EQ(c_pkLayer->gpuTimerFreq, 1000000000);
		ASSERT_GE(c_pkLayer->numViews, 1u);
		int64_t iLast = c_pkLayer->gpuTimeBegin;
		for (uint32_t i = 0; i < c_pkLayer->numViews; ++i)
		{
			const bgfx::ViewStats& v = c_pkLayer->viewStats[i];
			EXPECT_GE(v.gpuTimeBegin, iLast) << i;
			EXPECT_GE(v.gpuTimeEnd, v.gpuTimeBegin) << i;
			iLast = v.gpuTimeEnd;
		}
		EXPECT_GE(c_pkLayer->gpuTimeEnd, iLast);

		// A character count reported and a pressed key held: no second dump.
		Bgfx::SetCharacterCounts(3, 1, 2);
		Frame(16.0);
		EXPECT_EQ(Count(ReadFile("syserr.txt"), "olcum: karakter:"), 1u);
		g_bFivePressed = false;
		Frame(16.0);
		g_bFivePressed = true;
		Frame(16.0);
		EXPECT_NE(ReadFile("syserr.txt").find("[BGFX] olcum: karakter: canli 3, olu 1, cizilen 2"), std::string::npos);
	}

	// Without a driver timer, or without the profiler, nothing measures the GPU: the dump says "n/a"
	// where a measured zero would mislead.
	TEST_F(BridgeStatistics, UnmeasuredGpuTimesPrintNotAvailable)
	{
		struct SCase { const char* szName; const char* szSettings; bool bNoTimer; };
		for (const SCase& c : {SCase{"a driver without timer queries", "K4_BGFX_PROFILER=1\nK4_DIAG_KEYS=1\n", true},
		                       SCase{"the profiler off", "K4_DIAG_KEYS=1\n", false}})
		{
			std::remove("syserr.txt");
			if (c.bNoTimer)
				setenv("K4_GFX_NO_GPU_TIMER", "1", 1);
			Settings(c.szSettings, true);
			ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true)) << c.szName;
			Bgfx::SetDiagnosticKeyReader(KeyDown, nullptr);
			for (int i = 0; i < 2; ++i)
			{
				g_bFivePressed = i == 1;
				Bgfx::BeginFrame();
				DrawTriangle();
				AdvanceMs(16.0);
				Bgfx::EndFrame();
			}
			g_bFivePressed = false;
			unsetenv("K4_GFX_NO_GPU_TIMER");
			const bgfx::Stats* c_pkLayer = bgfx::getStats();
			ASSERT_NE(c_pkLayer, nullptr);
			EXPECT_EQ(c_pkLayer->gpuTimerFreq, 0) << c.szName;
			EXPECT_FALSE(Bgfx::Bridge().m_kStats.bGpuTimed) << c.szName;
			EXPECT_FALSE(Bgfx::Bridge().m_kStats.kGpu.bMeasured) << c.szName;
			const std::string c_strLog = ReadFile("syserr.txt");
			EXPECT_NE(c_strLog.find("), GPU n/a, bgfx draw "), std::string::npos) << c.szName << c_strLog;
			EXPECT_NE(c_strLog.find("[BGFX] olcum: view 1 (UI): 1 draw, GPU n/a"), std::string::npos) << c.szName << c_strLog;
			if (c.bNoTimer)
			{
				EXPECT_NE(c_strLog.find("[BGFX] olcum: GPU dunya n/a, UI n/a, RT n/a (profiler)"), std::string::npos) << c.szName << c_strLog;
			}
			EXPECT_EQ(c_strLog.find("GPU 0.00"), std::string::npos) << c.szName << c_strLog;
			Bgfx::Shutdown();
		}
	}

	// The layer's view times of one frame, pinned: each view's time goes to the pass kind of the
	// frame it measured and to the region its first draw was in, and the costliest view is kept.
	const bgfx::Stats* PinnedViewTimes()
	{
		static bgfx::ViewStats s_akViews[3] = {};
		static bgfx::Stats s_kStats = [] {
			s_akViews[0].view = 1;	// the interface view of the test's draws: 1.25 ms
			s_akViews[0].gpuTimeBegin = 1000;
			s_akViews[0].gpuTimeEnd = 2250;
			s_akViews[1].view = 7;	// a view without draws (a clear): counted as the world's, 3 ms
			s_akViews[1].gpuTimeBegin = 2250;
			s_akViews[1].gpuTimeEnd = 5250;
			s_akViews[2].view = 9;	// stamps out of order measure nothing
			s_akViews[2].gpuTimeBegin = 6000;
			s_akViews[2].gpuTimeEnd = 5500;
			bgfx::Stats k{};
			k.gpuTimeBegin = 1000;
			k.gpuTimeEnd = 6000;
			k.gpuTimerFreq = 1000000;	// microseconds: 5 ms
			k.numViews = 3;
			k.viewStats = s_akViews;
			return k;
		}();
		return &s_kStats;
	}

	TEST_F(BridgeStatistics, ViewTimesGoToTheirPassKindRegionAndTheCostliestView)
	{
		Settings("K4_BGFX_PROFILER=1\nK4_DIAG_KEYS=1\n", true);
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		Bgfx::SetDiagnosticKeyReader(KeyDown, nullptr);
		Bgfx::SetLayerStatisticsSource(PinnedViewTimes);
		for (int i = 0; i < 2; ++i)
		{
			g_bFivePressed = i == 1;
			Bgfx::BeginFrame();
			{
				Bgfx::PhaseGuard kRegion("Zaman bolgesi");
				DrawTriangle();
			}
			AdvanceMs(16.0);
			Bgfx::EndFrame();
		}
		g_bFivePressed = false;
		const Bgfx::SGpuTimes& g = Bgfx::Bridge().m_kStats.kGpu;
		ASSERT_TRUE(g.bMeasured);
		EXPECT_NEAR(g.adPassMs[0], 3.0, 1e-9);
		EXPECT_NEAR(g.adPassMs[1], 1.25, 1e-9);
		EXPECT_NEAR(g.adPassMs[2], 0.0, 1e-9);
		EXPECT_EQ(g.iCostliestView, 7);
		EXPECT_NEAR(g.dCostliestMs, 3.0, 1e-9);
		EXPECT_NEAR(g.dViewMs[9], 0.0, 1e-9);
		double dRegions = 0.0, dLargest = 0.0;
		for (double d : g.adRegionMs)
		{
			dRegions += d;
			dLargest = std::max(dLargest, d);
		}
		EXPECT_NEAR(dRegions, 1.25, 1e-9) << "only the interface view had a region";
		EXPECT_NEAR(dLargest, 1.25, 1e-9);
		const std::string c_strLog = ReadFile("syserr.txt");
		EXPECT_NE(c_strLog.find("), GPU 5.00 ms, bgfx draw "), std::string::npos) << c_strLog;
		EXPECT_NE(c_strLog.find("[BGFX] olcum: GPU dunya 3.00 ms, UI 1.25 ms, RT 0.00 ms (profiler)"), std::string::npos) << c_strLog;
		EXPECT_NE(c_strLog.find("[BGFX] olcum: view 1 (UI): 1 draw, GPU 1.25 ms"), std::string::npos) << c_strLog;
	}

	// Block textures the driver lacks are decoded by the layer: the counters carry their decoded
	// size for the dump and the HUD, and give it back with the texture.
	TEST_F(BridgeStatistics, EmulatedTexturesAreCountedWhileTheyLive)
	{
		setenv("K4_GFX_CPU_DECODE", "1", 1);
		Settings("", false);
		const bool c_bInit = Bgfx::Init(nullptr, 64, 64, true);
		unsetenv("K4_GFX_CPU_DECODE");
		ASSERT_TRUE(c_bInit);
		const uint32_t c_uBefore = Bgfx::GetTextureCounters().uEmulatedBytes;
		std::vector<uint8_t> vecBlocks(size_t(16) * 16 / 16 * 8, 0x55);	// DXT1, 16 x 16, one level
		SBgfxTexture* pk = Bgfx::CreateTextureFromMips(0x31545844, 16, 16, 1, vecBlocks.data(), uint32_t(vecBlocks.size()), 0, "emulated", 0);
		ASSERT_NE(pk, nullptr);
		EXPECT_EQ(Bgfx::GetTextureCounters().uEmulatedBytes - c_uBefore, 16u * 16u * 4u);
		Frame(16.0);
		pk->Release();
		Frame(16.0);
		EXPECT_EQ(Bgfx::GetTextureCounters().uEmulatedBytes, c_uBefore);
	}

	TEST_F(BridgeStatistics, DumpLinesAreDebugLines)
	{
		Settings("K4_DIAG_KEYS=1\n", false);
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		Bgfx::SetDiagnosticKeyReader(KeyDown, nullptr);
		g_bFivePressed = true;
		Frame(16.0);
		EXPECT_EQ(ReadFile("syserr.txt").find("olcum:"), std::string::npos);
	}

	TEST_F(BridgeStatistics, TheDumpTimerRunsFromTheFirstFrameEndAndTheKeyDoesNotMoveIt)
	{
		Settings("K4_BGFX_DUMP_SEC=10\nK4_DIAG_KEYS=1\n", true);
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		Bgfx::SetDiagnosticKeyReader(KeyDown, nullptr);
		auto Dumps = [] { return Count(ReadFile("syserr.txt"), "[BGFX] olcum: kare "); };
		struct SStep { double dAdvanceMs; bool bKey; size_t uDumps; };
		const SStep akSteps[] = {
			{0.0, false, 0},		// the first frame end: the timer is set 10 s ahead
			{5000.0, false, 0}, {4999.0, false, 0}, {1.0, false, 1},	// 10 s
			{2000.0, true, 2},		// 12 s: the key adds one at once
			{3000.0, false, 2}, {4999.0, false, 2}, {1.0, false, 3},	// 20 s: the timer was not moved
		};
		for (const SStep& c : akSteps)
		{
			g_bFivePressed = c.bKey;
			Frame(c.dAdvanceMs);
			EXPECT_EQ(Dumps(), c.uDumps) << "at " << double(g_qwNow) / double(ProfileTicksPerSecond()) << " s";
		}
	}

	TEST_F(BridgeStatistics, TwentyMebibytesOfNewTexturesWriteTheSlowFrameLine)
	{
		Settings("K4_SLOW_FRAME_MS=1\n", false);
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		Frame(1.0);
		Frame(1.0);
		EXPECT_EQ(ReadFile("syserr.txt").find("[yavas kare] bgfx kare"), std::string::npos);
		SBgfxTexture* apTextures[2] = {Bgfx::CreateLockableTexture(2048, 2048, 1, 21), Bgfx::CreateLockableTexture(1024, 1024, 1, 21)};
		ASSERT_NE(apTextures[0], nullptr);
		ASSERT_NE(apTextures[1], nullptr);
		Frame(1.0);
		const std::string c_strLog = ReadFile("syserr.txt");
		EXPECT_NE(c_strLog.find("SYSERR: [yavas kare] bgfx kare 2: render thread (onceki kare) 0.0 ms"), std::string::npos) << c_strLog;
		EXPECT_NE(c_strLog.find("| bu kare olusan: doku 2 (20.0 MB), VB 0, IB 0, buffer 0.0 MB | toplam doku 2 "), std::string::npos) << c_strLog;
		Frame(1.0);
		EXPECT_EQ(Count(ReadFile("syserr.txt"), "[yavas kare] bgfx kare"), 1u);
		for (SBgfxTexture* p : apTextures)
			p->Release();
	}

	bool IgnoreShot(const char*, const uint8_t*, uint32_t, uint32_t) { return true; }

	TEST_F(BridgeStatistics, NoHudWhileAScreenShotIsPending)
	{
		Settings("K4_BGFX_NOHUD=0\n", false);
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		Frame(16.0);
		EXPECT_TRUE(Bgfx::IsHudShown());
		Bgfx::RequestScreenShot("shot.png", IgnoreShot);
		Frame(16.0);
		EXPECT_FALSE(Bgfx::IsHudShown());
		EXPECT_FALSE(Bgfx::IsScreenShotPending());
		Frame(16.0);
		EXPECT_TRUE(Bgfx::IsHudShown());
	}

	// The line of the log that begins with c_szStart (empty when none).
	std::string LineOf(const std::string& c_strLog, const char* c_szStart)
	{
		const size_t u = c_strLog.find(c_szStart);
		return u == std::string::npos ? std::string() : c_strLog.substr(u, c_strLog.find('\n', u) - u);
	}

	// Three interface draws of one format, the third with another blend state, the fourth fogged:
	// the dump counts them per program, compares each with the one before and says what broke.
	TEST_F(BridgeStatistics, TheDumpCountsProgramsBreaksAndMergeableDraws)
	{
		for (const char* c_szWorker : {"K4_XLAT_THREAD=1\n", "K4_XLAT_THREAD=0\n"})
		{
			SCOPED_TRACE(c_szWorker);
			std::remove("syserr.txt");
			Settings((std::string("K4_BGFX_PHASES=1\nK4_DIAG_KEYS=1\n") + c_szWorker).c_str(), true);
			ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
			Bgfx::SetDiagnosticKeyReader(KeyDown, nullptr);
			Frame(16.0);
			g_bFivePressed = true;
			Bgfx::BeginFrame();
			DrawTriangle(10);
			DrawTriangle(10);
			m_adwRS[D3DRS_ALPHABLENDENABLE] = 1;
			DrawTriangle(11);
			m_adwRS[D3DRS_FOGENABLE] = 1;
			DrawTriangle(12);
			Bgfx::EndFrame();
			g_bFivePressed = false;
			const std::string c_strLog = ReadFile("syserr.txt");
			EXPECT_EQ(LineOf(c_strLog, "[BGFX] olcum: VS varyantlari:"), "[BGFX] olcum: VS varyantlari: pd 4 pt 0 pdt 0 pdt2 0 pn 0 pnt 0 pnt2 0 pnt_skin 0");
			EXPECT_EQ(LineOf(c_strLog, "[BGFX] olcum: instancing kirilma:"),
			          "[BGFX] olcum: instancing kirilma: geometri 0, program 0, doku 0, state 1, uniform 1");
			EXPECT_NE(LineOf(c_strLog, "[BGFX] olcum: birlestirilebilir").find(": UP 1 / 4, statik ayni VB+IB 0 / 0, skin ayni model farkli mesh 0 / 0"),
			          std::string::npos) << c_strLog;
			// Four draws of 88 vectors: 5632 bytes.
			EXPECT_NE(LineOf(c_strLog, "[BGFX] olcum: draw dunya ").find("| tahmini cbuffer 5 KB/kare |"), std::string::npos) << c_strLog;
			const std::string c_strParts = LineOf(c_strLog, "[BGFX] olcum: ceviri bolumleri (ms):");
			EXPECT_NE(c_strParts.find(" cozumleme "), std::string::npos) << c_strParts;
			EXPECT_NE(c_strParts.find("/8"), std::string::npos) << c_strParts;	// two matrix lookups a draw
			Bgfx::Shutdown();
			ResetRawDrawStates();
		}
	}

	TEST_F(BridgeStatistics, CtrlShiftSixDumpsTheBlendedDrawGroupsOfOneFrame)
	{
		Settings("K4_DIAG_KEYS=1\n", true);
		ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
		Bgfx::SetDiagnosticKeyReader(KeyDown, nullptr);
		Frame(16.0);
		g_bSixPressed = true;
		Bgfx::BeginFrame();
		DrawTriangle(10);							// not blended: not collected
		m_adwRS[D3DRS_ALPHABLENDENABLE] = 1;
		m_adwRS[D3DRS_TEXTUREFACTOR] = 0xFF000001;
		DrawTriangle(11);
		m_adwRS[D3DRS_TEXTUREFACTOR] = 0xFF000002;
		DrawTriangle(12);
		m_adwRS[D3DRS_DESTBLEND] = D3DBLEND_ONE;		// additive: a group of its own
		DrawTriangle(13);
		Bgfx::EndFrame();
		g_bSixPressed = false;
		Frame(16.0);
		const std::string c_strLog = ReadFile("syserr.txt");
		EXPECT_EQ(Count(c_strLog, "[BGFX] efekt dokumu: 2 farkli harmanlamali draw grubu"), 1u) << c_strLog;
		EXPECT_EQ(Count(c_strLog, "[BGFX] efekt: "), 2u) << c_strLog;
		EXPECT_NE(c_strLog.find("[BGFX] efekt: x2 tf ff000001..ff000002 | t0 - | t1 - | blend 2/1 op 1 | s0 c 2(0,1) a 2(0,1) | s1 c 1(2,1) a 1(2,1) | "
		                        "atest 0 ref 0 fn 8 | fog 0 | zwrite 1 zfunc 4 | light 0 | fvf 42 vs 0 fs 0"),
		          std::string::npos) << c_strLog;
		EXPECT_NE(c_strLog.find("[BGFX] efekt: x1 tf ff000002..ff000002 | t0 - | t1 - | blend 2/2 op 1 |"), std::string::npos) << c_strLog;
	}

	// The layer's figures a HUD shows, fixed: with the fake clock the whole text is the same each run.
	const bgfx::Stats* PinnedLayerStatistics()
	{
		static bgfx::Stats s_kStats = [] {
			bgfx::Stats k{};
			k.gpuTimeBegin = 1000;
			k.gpuTimeEnd = 4500;
			k.gpuTimerFreq = 1000000;	// 3.5 ms
			k.numDraw = 7;
			k.numTextures = 3;
			k.numDynamicVertexBuffers = 2;
			k.numDynamicIndexBuffers = 1;
			k.transientVbUsed = 40960;
			k.transientIbUsed = 1024;
			return k;
		}();
		return &s_kStats;
	}

	TEST_F(BridgeStatistics, HudGoldenWithPinnedValues)
	{
		Settings("K4_BGFX_NOHUD=0\n", false);
		Bgfx::SetLayerStatisticsSource(PinnedLayerStatistics);
		ASSERT_TRUE(Bgfx::Init(nullptr, 1024, 176, false));
		// The upload, queued-tail and error counts run for the whole process: the picture shows this case's own.
		Bgfx::Bridge().m_kTextureCounters.uUpdates = 0;
		Bgfx::Bridge().m_kTextureCounters.uQueueTail = 0;
		Bgfx::Bridge().m_kTextureCounters.uErrors = 0;
		SBgfxTexture* pkTexture = Bgfx::CreateLockableTexture(64, 64, 1, 21);
		ASSERT_NE(pkTexture, nullptr);
		Frame(20.0);
		// A dark picture under the text: the draws take the texture factor's colour.
		m_adwStage[0][D3DTSS_COLORARG1] = D3DTA_TFACTOR;
		m_adwRS[D3DRS_TEXTUREFACTOR] = 0xFF203048;
		m_adwRS[D3DRS_FOGENABLE] = 1;
		m_adwRS[D3DRS_FOGTABLEMODE] = 3;	// linear, from 10 to 250
		const float c_afFog[2] = {10.0f, 250.0f};
		std::memcpy(&m_adwRS[D3DRS_FOGSTART], &c_afFog[0], 4);
		std::memcpy(&m_adwRS[D3DRS_FOGEND], &c_afFog[1], 4);
		for (int i = 0; i < 2; ++i)
		{
			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF102040, 1.0f);
			DrawTriangle(20);
			DrawTriangle(20);
			AdvanceMs(16.0);
			if (i == 1)
			{
				// The shot of a frame with its HUD: the pending flag that would hide it is taken back.
				Bgfx::RequestScreenShot("hud", k4test::SaveBridgeShot);
				Bgfx::State().bScreenShotPending = false;
			}
			Bgfx::EndFrame();
		}
		EXPECT_TRUE(Bgfx::IsHudShown());
		ASSERT_EQ(k4test::BridgeShot().w, 1024u);
		EXPECT_TRUE(k4test::MatchesBridgeGolden("hud_pinned", 2));
		pkTexture->Release();
	}
}
