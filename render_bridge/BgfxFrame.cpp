// Frame begin and end, the slow-frame report, the measurement dump and the profiler regions.
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxStatistics.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/Profiler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Bgfx
{
	namespace
	{
		// Ctrl+Shift with the digit keys 1..0 (scan codes 2..11); 2 has no switch of ours.
		void PollDiagnosticKeys()
		{
			CBgfxBridge& b = Bridge();
			// Only 1 enables polling; -1 means the setting is still unread. Without a foreground
			// callback the window counts as being in front.
			if (b.m_iDiagKeys != 1 || !b.m_pfnKeyDown || (b.m_pfnForeground && !b.m_pfnForeground()))
				return;
			const bool bCtrl = b.m_pfnKeyDown(29) || b.m_pfnKeyDown(157);
			const bool bShift = b.m_pfnKeyDown(42) || b.m_pfnKeyDown(54);
			// Indexed by key position, so entry 0 is digit 1 and entry 9 is digit 0. Entries 4 and
			// 5 are -1 because those keys request dumps below instead of flipping a switch.
			static const int s_aiSwitchOfKey[10] = {DIAG_ALPHA_TEST_OFF, -1, DIAG_FOG_OFF, DIAG_DEPTH_TEST_OFF, -1, -1, DIAG_TERRAIN_BATCH_OFF,
			                                        DIAG_PARALLEL_POSE_OFF, DIAG_SKIN_FAST_PATH_OFF, DIAG_EFFECT_MERGE_OFF};
			for (int i = 0; i < 10; ++i)
			{
				const bool bDown = b.m_pfnKeyDown(uint8_t(2 + i));
				const bool bPressed = bDown && !b.m_abKeyWasDown[i];
				// Stored before the modifier test, so a held digit acts once, and adding
				// Ctrl+Shift to a digit already down does not count as a press.
				b.m_abKeyWasDown[i] = bDown;
				if (!bPressed || !bCtrl || !bShift)
					continue;
				if (i == 4)
					RequestMeasurementDump();
				if (i == 5)
					RequestBlendGroupDump();
				const int iSwitch = s_aiSwitchOfKey[i];
				if (iSwitch < 0)
					continue;
				b.m_abSwitches[iSwitch] = !b.m_abSwitches[iSwitch];
				if (iSwitch == DIAG_EFFECT_MERGE_OFF)
					TraceDebugError("[BGFX] Ctrl+Shift+0: toplamali efekt birlestirme %s", b.m_abSwitches[iSwitch] ? "KAPALI" : "acik");
			}
		}

		// The region of a name: the caller's pointer first, then the text; a new one while the fixed
		// table has room (its name copied, cut to fit), else -1.
		int FindRegion(const char* c_szName)
		{
			CBgfxBridge& b = Bridge();
			// The pointer alone decides here, without reading the text. A caller must therefore
			// not reuse one buffer for different names; string literals meet this.
			for (uint32_t i = 0; i < b.m_uRegionCount; ++i)
				if (b.m_akRegions[i].c_pvKey == c_szName)
					return int(i);
			// Catches the same name at another address. A name too long for the table is stored
			// cut and never matches by text, so each distinct pointer to it takes its own entry.
			for (uint32_t i = 0; i < b.m_uRegionCount; ++i)
				if (std::strncmp(b.m_akRegions[i].szName, c_szName, REGION_NAME_BYTES - 1) == 0 && std::strlen(c_szName) < REGION_NAME_BYTES)
					return int(i);
			if (b.m_uRegionCount >= MAX_REGIONS)
				return -1;
			SRegion& r = b.m_akRegions[b.m_uRegionCount];
			std::snprintf(r.szName, sizeof(r.szName), "%s", c_szName);
			r.c_pvKey = c_szName;
			r.bTopLevel = false;
			r.dCpuMs = 0.0;
			return int(b.m_uRegionCount++);
		}

		std::vector<SProfileRow> SortedByTime(const SProfileRow* c_pRows, uint32_t uCount)
		{
			std::vector<SProfileRow> vec(c_pRows, c_pRows + uCount);
			// Sorts a copy, longest first, leaving the profiler's table as it was; steps with
			// equal ticks keep their order.
			std::stable_sort(vec.begin(), vec.end(), [](const SProfileRow& a, const SProfileRow& b) { return a.qwTicks > b.qwTicks; });
			return vec;
		}
	}

	const SDrawCounters& GetDrawCounters()
	{
		// Each side counts its own; the sum is read once the worker has nothing left to do.
		WaitTranslationIdle();
		CBgfxBridge& b = Bridge();
		const SDrawCounters& t = b.m_kTranslator.m_kCounters;
		const SDrawCounters& f = b.m_kFront.m_kCounters;
		// The sum lives in the bridge and is rewritten by the next call. Copy it to compare two
		// moments, since the returned reference changes.
		SDrawCounters& s = b.m_kSummedCounters;
		for (int i = 0; i < SKIP_REASON_COUNT; ++i)
			s.auSkips[i] = t.auSkips[i] + f.auSkips[i];
		s.uSubmitted = t.uSubmitted + f.uSubmitted;
		s.uStateManagerDraws = t.uStateManagerDraws + f.uStateManagerDraws;
		s.uOutsideFrame = t.uOutsideFrame + f.uOutsideFrame;
		s.uUniformUploads = t.uUniformUploads + f.uUniformUploads;
		s.uUniformsDropped = t.uUniformsDropped + f.uUniformsDropped;
		s.uViews = t.uViews + f.uViews;
		s.uStatePrograms = t.uStatePrograms + f.uStatePrograms;
		for (int i = 0; i < 3; ++i)
			s.auPassDraws[i] = t.auPassDraws[i] + f.auPassDraws[i];
		return s;
	}
	void ResetDrawCounters()
	{
		// The translator's counters belong to the worker while it runs, so it must be idle before
		// they are cleared.
		WaitTranslationIdle();
		Translator().m_kCounters = SDrawCounters{};
		Front().m_kCounters = SDrawCounters{};
	}
	bool IsInFrame() { return State().bInFrame; }

	void ResetFrameSettings()
	{
		CBgfxBridge& b = Bridge();
		// -1 marks a setting as unread: BeginFrame then reads the key setting again and
		// SlowFrameReport its threshold.
		b.m_iSlowFrameMs = -1;
		b.m_iDumpSec = -1;
		b.m_iDiagKeys = -1;
		b.m_uDumpFrames = 0;
		for (bool& k : b.m_abKeyWasDown) k = false;
		// A new start counts its frames afresh (the draw counters run on across starts).
		const TStatisticsClock c_pfnClock = b.m_pfnStatisticsClock;
		// The character counts are saved across the clearing of the statistics and put back below.
		const int iLive = b.m_kStats.iLive, iDead = b.m_kStats.iDead, iDrawn = b.m_kStats.iDrawn;
		b.m_kStats = SFrameStatistics{};
		// Running totals become the baseline, so the first frame's difference excludes earlier
		// work. This call also waits for the worker, which lets the loop below read the
		// translator's region arrays.
		b.m_kStats.kAtLastFrame = GetDrawCounters();
		b.m_kStats.uUploadedAtLastFrame = GetBufferCounters().uUploadedBytes;
		SetCharacterCounts(iLive, iDead, iDrawn);
		b.m_pfnStatisticsClock = c_pfnClock;
		b.m_kStats.qwLastFrameEnd = StatisticsNow();
		for (uint32_t i = 0; i < MAX_REGIONS; ++i)
		{
			b.m_kStats.auRegionDrawsAt[i] = b.m_kTranslator.m_auRegionDraws[i];
			b.m_kStats.auRegionOwnAt[i] = b.m_kTranslator.m_auRegionOwnDraws[i];
			b.m_kStats.auRegionPrimsAt[i] = b.m_kTranslator.m_auRegionPrims[i];
			b.m_kStats.adRegionCpuAt[i] = b.m_akRegions[i].dCpuMs;
		}
	}
	bool GetStat(int) { return false; }
	// Either pointer may be null: without a key reader nothing is polled, and without a foreground
	// test the keys are not tied to focus.
	void SetDiagnosticKeyReader(TIsKeyDown pfnKeyDown, TIsForeground pfnForeground)
	{
		Bridge().m_pfnKeyDown = pfnKeyDown;
		Bridge().m_pfnForeground = pfnForeground;
	}
	bool IsDiagnosticSwitchOn(int iSwitch) { return iSwitch >= 0 && iSwitch < DIAG_SWITCH_COUNT && Bridge().m_abSwitches[iSwitch]; }

	void BeginFrame()
	{
		if (!State().bInitialised)
			return;
		// A failed bridge shows its message and opens no frame.
		if (HasFailed())
		{
			ShowPendingFatalMessage();
			return;
		}
		SBridgeState& s = State();
		WaitTranslationIdle();	// a frame begun twice: the pass state below is the translator's
		s.bInFrame = true;
		const SPostEffects& c_rkPost = Bridge().m_kPost;
		// While upscaling, view 0 first covers the output size; it is narrowed to the game size
		// below if the base frame buffer is valid.
		bgfx::setViewRect(0, 0, 0, uint16_t(IsUpscaling() ? c_rkPost.iUpscaleWidth : s.iGameWidth), uint16_t(IsUpscaling() ? c_rkPost.iUpscaleHeight : s.iGameHeight));
		CBgfxBridge& b = Bridge();
		if (b.m_iDiagKeys < 0)
			b.m_iDiagKeys = ReadIntSetting("K4_DIAG_KEYS") == 1 ? 1 : 0;
		PollDiagnosticKeys();
		SPassState& p = Pass();
		// View 0 is kept for the base clear, so passes number from 1.
		p.uViewId = 1;
		p.bNewViewNeeded = true;
		// Both depths restart, so a BeginWorldScreenDraws left open last frame cannot affect this
		// one.
		Translator().m_iWorldScreenDepth = 0;
		Front().m_iWorldScreenDepth = 0;
		p.bViewOpened = false;
		p.uPassCount = 0;
		p.iSplitKey = -1;
		MutableCounters().uViews = 0;
		BeginFrameStatistics();
		// The base view is cleared where the frame's passes start: the scene target while sharpening.
		PreparePostEffects();
		const bgfx::FrameBufferHandle c_hBase = UnpushedFrameBuffer();
		bgfx::setViewFrameBuffer(0, c_hBase);
		const SBgfxViewport c_kWhole{0, 0, uint32_t(s.iGameWidth), uint32_t(s.iGameHeight), 0.0f, 1.0f};
		bgfx::setViewClear(0, WaitingViewClear(0, kBaseViewClearFlags, kBaseViewClearRGBA, 1.0f, c_kWhole), kBaseViewClearRGBA, 1.0f, 0);
		if (bgfx::isValid(c_hBase))
			bgfx::setViewRect(0, 0, 0, uint16_t(s.iGameWidth), uint16_t(s.iGameHeight));
		// bgfx skips a view with no submissions; the touch makes the clear happen even in a frame
		// without draws.
		bgfx::touch(0);
	}

	void BeginWorldScreenDraws()
	{
		if (!State().bInFrame)
			return;
		// The front end's depth changes at once. The translator's changes through the recorded
		// stream while recording, so it takes effect in order with the queued draws.
		++Front().m_iWorldScreenDepth;
		if (IsRecording())
			RecordWorldScreenDraws(true);
		else
			++Translator().m_iWorldScreenDepth;
	}

	void EndWorldScreenDraws()
	{
		CXlatFrontEnd& f = Front();
		// An end without a begin is dropped here, before the translator hears of it, which keeps
		// the two depths paired.
		if (!State().bInFrame || f.m_iWorldScreenDepth == 0)
			return;
		--f.m_iWorldScreenDepth;
		if (IsRecording())
			RecordWorldScreenDraws(false);
		else
			--Translator().m_iWorldScreenDepth;
	}

	void ProcessDiagnosticKeys()
	{
		// The keys are polled once per frame by Bgfx::BeginFrame.
	}

	void SlowFrameReport()
	{
		CBgfxBridge& b = Bridge();
		uint64_t& qwLastReport = b.m_qwLastReport;
		int& iSlowFrameMs = b.m_iSlowFrameMs;
		++b.m_uDumpFrames;
		if (iSlowFrameMs < 0)
		{
			// The first call after a reset reads the threshold and starts the clock, so it
			// measures almost nothing.
			iSlowFrameMs = ReadIntSetting("K4_SLOW_FRAME_MS");
			SetSlowFrameThresholdMs(iSlowFrameMs);
			qwLastReport = ProfileNow();
		}
		if (iSlowFrameMs <= 0)
			return;
		const uint64_t qwNow = ProfileNow();
		// Measured from the previous call, so the span includes the rest of the last EndFrame, its
		// bgfx::frame call too.
		const double dMs = double(qwNow - qwLastReport) * State().dMsPerTick;
		if (dMs >= double(iSlowFrameMs))
		{
			std::vector<SProfileRow> vec = SortedByTime(GetSlowFrameSteps(), GetSlowFrameStepCount());
			TraceError("[yavas kare] %.0f ms (bolgeler ic ice dahil):", dMs);
			for (size_t i = 0; i < vec.size() && i < 30; ++i)
				TraceError("[yavas kare]   %-26s %8.1f ms (%u cagri)", vec[i].c_szName, double(vec[i].qwTicks) * State().dMsPerTick, vec[i].dwCalls);
		}
		// Cleared after fast frames as well; otherwise a slow frame's report would include steps
		// from the frames before it.
		ClearSlowFrameSteps();
		qwLastReport = qwNow;
	}

	void EndFrame()
	{
		ProfileScope kScope("Bgfx::EndFrame");
		SBridgeState& s = State();
		if (!s.bInitialised)
			return;
		if (IsTranslationThreadOn())
		{
			// Nothing the worker uses is touched before it has executed every queued slot.
			ProfileScope kStep("EndFrame::CeviriBekle");
			// The wait is timed on its own, so time lost to the worker can be told apart from the
			// rest of the frame.
			const uint64_t c_qwWait = ProfileNow();
			WaitTranslationIdle();
			CountFrameWait(double(ProfileNow() - c_qwWait) * s.dMsPerTick);
		}
		// Queued slots refer to arena memory, so the reset must follow the wait. The channels hold
		// references to copies in that arena and must forget them along with it, or a later draw
		// could name stale data.
		Front().m_kArena.Reset();
		Front().m_kChannels.Forget();
		if (HasFailed())
		{
			// The frame is closed without calling bgfx::frame, and uFrameCounter does not advance.
			s.bInFrame = false;
			ShowPendingFatalMessage();
			return;
		}
		// The sharpening pass when no interface draw ran it, then the stretch to the window.
		ApplySharpen();
		ApplyUpscale();
		{
			ProfileScope kStep("EndFrame::OnFrame");
			SlowFrameReport();
		}
		s.bInFrame = false;
		EndFrameInstancing();
		DestroyDeferredObjects();	// nothing names them any more
		{
			ProfileScope kStep("EndFrame::FlushPendingTex");
			FlushPendingTextures();
		}
		// Statistics, the dump when asked, then the HUD unless a screen shot would show it.
		const uint64_t c_qwStatistics = ProfileNow();
		RunFrameStatistics();
		bgfx::dbgTextClear();
		const bool bHud = DrawHud();
		ProfAccumulateStep("EndFrame::Istatistik+HUD", ProfileNow() - c_qwStatistics);
		// Only frames with the HUD pass their submit time to NoteSubmitTime; the profiler step
		// names keep the two cases apart.
		if (!bHud)
		{
			ProfileScope kStep("bgfx::frame (hudsuz)");
			s.uLayerFrame = bgfx::frame();
		}
		else
		{
			ProfileScope kStep("bgfx::frame");
			const uint64_t c_qwSubmit = StatisticsNow();
			s.uLayerFrame = bgfx::frame();
			NoteSubmitTime(double(StatisticsNow() - c_qwSubmit) * s.dMsPerTick);
		}
		++s.uFrameCounter;
	}

	bool Frame(void*, int)
	{
		// Both arguments are ignored, and the result is true even when EndFrame returned early.
		EndFrame();
		return true;
	}

	// ---- regions ----
	void BeginPhase(const char* c_szName)
	{
		// A null name opens nothing, so it must not be paired with an EndPhase, which would close
		// the enclosing region.
		if (!c_szName)
			return;
		CXlatFrontEnd& f = Front();
		const int iIndex = FindRegion(c_szName);
		// Regions nested deeper than REGION_DEPTH are counted but not stored, so every EndPhase
		// still matches its own BeginPhase. An index of -1, from a full table, is stored too and
		// tells EndPhase to add no time.
		if (f.m_iOpenDepth < REGION_DEPTH)
		{
			f.m_aiOpenIndex[f.m_iOpenDepth] = iIndex;
			f.m_aqwOpenStart[f.m_iOpenDepth] = ProfileNow();
			if (f.m_iOpenDepth == 0 && iIndex >= 0)
				Bridge().m_akRegions[iIndex].bTopLevel = true;
		}
		++f.m_iOpenDepth;
		if (IsRecording())
			RecordRegion(true, iIndex);
		else
			ApplyPushRegion(iIndex);
	}

	void EndPhase()
	{
		CXlatFrontEnd& f = Front();
		if (f.m_iOpenDepth == 0)
			return;
		// Lowered first, so the depth now indexes the region being closed.
		--f.m_iOpenDepth;
		if (IsRecording())
			RecordRegion(false, -1);
		else
			ApplyPopRegion();
		// The time added includes nested regions: an outer region of 10 ms holding an inner one of
		// 4 ms is charged the full 10.
		if (f.m_iOpenDepth < REGION_DEPTH && f.m_aiOpenIndex[f.m_iOpenDepth] >= 0)
			Bridge().m_akRegions[f.m_aiOpenIndex[f.m_iOpenDepth]].dCpuMs +=
				double(ProfileNow() - f.m_aqwOpenStart[f.m_iOpenDepth]) * (State().dMsPerTick > 0.0 ? State().dMsPerTick : 0.0);
	}

	// The translator's own region stack, separate from the front end's because queued work runs
	// later. Depth grows past REGION_DEPTH without storing, as in BeginPhase.
	void ApplyPushRegion(int iRegion)
	{
		CXlatTranslator& t = Translator();
		if (t.m_iRegionDepth < REGION_DEPTH)
			t.m_aiRegionIndex[t.m_iRegionDepth] = iRegion;
		++t.m_iRegionDepth;
	}

	void ApplyPopRegion()
	{
		// A pop on an empty stack is ignored, so the depth cannot go negative and index before the
		// array.
		CXlatTranslator& t = Translator();
		if (t.m_iRegionDepth > 0)
			--t.m_iRegionDepth;
	}

	void ResetPhaseStacks()
	{
		// Regions still open are dropped without adding their time; an EndPhase arriving later for
		// one of them finds depth 0 and returns.
		Front().m_iOpenDepth = 0;
		Translator().m_iRegionDepth = 0;
	}
}
