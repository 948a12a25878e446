// Frame begin and end, the slow-frame report, the measurement dump and the profiler regions.
#include "render_bridge/BgfxBridgeState.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/Profiler.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Bgfx
{
	namespace
	{
		int      s_iSlowFrameMs   = -1;	// K4_SLOW_FRAME_MS, read at the first frame end
		uint64_t s_qwLastReport   = 0;
		int      s_iDumpSec       = -1;
		uint64_t s_qwLastDump     = 0;
		uint32_t s_uDumpFrames    = 0;	// frames since the last dump
		int      s_iDiagKeys      = -1;
		SDrawCounters s_kCounters{};
		TIsKeyDown    s_pfnKeyDown = nullptr;
		TIsForeground s_pfnForeground = nullptr;
		bool          s_abSwitches[DIAG_SWITCH_COUNT] = {};
		bool          s_abKeyWasDown[10] = {};

		// Ctrl+Shift with the digit keys 1..0 (scan codes 2..11); 2 has no switch of ours.
		void PollDiagnosticKeys()
		{
			if (s_iDiagKeys != 1 || !s_pfnKeyDown || (s_pfnForeground && !s_pfnForeground()))
				return;
			const bool bCtrl = s_pfnKeyDown(29) || s_pfnKeyDown(157);
			const bool bShift = s_pfnKeyDown(42) || s_pfnKeyDown(54);
			static const int s_aiSwitchOfKey[10] = {DIAG_ALPHA_TEST_OFF, -1, DIAG_FOG_OFF, DIAG_DEPTH_TEST_OFF, -1, -1, DIAG_TERRAIN_BATCH_OFF,
			                                        DIAG_PARALLEL_POSE_OFF, DIAG_SKIN_FAST_PATH_OFF, DIAG_EFFECT_MERGE_OFF};
			for (int i = 0; i < 10; ++i)
			{
				const bool bDown = s_pfnKeyDown(uint8_t(2 + i));
				const bool bPressed = bDown && !s_abKeyWasDown[i];
				s_abKeyWasDown[i] = bDown;
				if (!bPressed || !bCtrl || !bShift)
					continue;
				if (i == 4)
					WriteMeasurementDump();
				const int iSwitch = s_aiSwitchOfKey[i];
				if (iSwitch < 0)
					continue;
				s_abSwitches[iSwitch] = !s_abSwitches[iSwitch];
				if (iSwitch == DIAG_EFFECT_MERGE_OFF)
					TraceDebugError("[BGFX] Ctrl+Shift+0: toplamali efekt birlestirme %s", s_abSwitches[iSwitch] ? "KAPALI" : "acik");
			}
		}

		// Profiler regions.
		struct SRegion
		{
			const char* c_szName;
			bool        bTopLevel;
			uint32_t    uDraws, uOwnDraws, uPrims;
			double      dCpuMs;
		};
		enum { MAX_REGIONS = 120, REGION_DEPTH = 8 };
		std::vector<SRegion> s_vecRegions;
		int      s_iOpenDepth = 0;
		int      s_aiOpenIndex[REGION_DEPTH];
		uint64_t s_aqwOpenStart[REGION_DEPTH];
		int      s_iCurDepth = 0;
		int      s_aiCurIndex[REGION_DEPTH];

		int FindRegion(const char* c_szName)
		{
			for (size_t i = 0; i < s_vecRegions.size(); ++i)
				if (s_vecRegions[i].c_szName == c_szName)
					return int(i);
			for (size_t i = 0; i < s_vecRegions.size(); ++i)
				if (std::strcmp(s_vecRegions[i].c_szName, c_szName) == 0)
					return int(i);
			if (s_vecRegions.size() >= MAX_REGIONS)
				return -1;
			s_vecRegions.push_back(SRegion{c_szName, false, 0, 0, 0, 0.0});
			return int(s_vecRegions.size() - 1);
		}

		std::vector<SProfileRow> SortedByTime(const SProfileRow* c_pRows, uint32_t uCount)
		{
			std::vector<SProfileRow> vec(c_pRows, c_pRows + uCount);
			std::stable_sort(vec.begin(), vec.end(), [](const SProfileRow& a, const SProfileRow& b) { return a.qwTicks > b.qwTicks; });
			return vec;
		}
	}

	SDrawCounters& MutableCounters() { return s_kCounters; }
	const SDrawCounters& GetDrawCounters() { return s_kCounters; }
	void ResetDrawCounters() { s_kCounters = SDrawCounters{}; }
	bool IsInFrame() { return State().bInFrame; }

	void ResetFrameSettings()
	{
		s_iSlowFrameMs = -1;
		s_iDumpSec = -1;
		s_iDiagKeys = -1;
		s_uDumpFrames = 0;
		for (bool& b : s_abKeyWasDown) b = false;
	}
	bool GetStat(int) { return false; }
	void SetDiagnosticKeyReader(TIsKeyDown pfnKeyDown, TIsForeground pfnForeground)
	{
		s_pfnKeyDown = pfnKeyDown;
		s_pfnForeground = pfnForeground;
	}
	bool IsDiagnosticSwitchOn(int iSwitch) { return iSwitch >= 0 && iSwitch < DIAG_SWITCH_COUNT && s_abSwitches[iSwitch]; }

	void BeginFrame()
	{
		if (!State().bInitialised)
			return;
		if (HasFailed())
		{
			ShowPendingFatalMessage();
			return;
		}
		SBridgeState& s = State();
		s.bInFrame = true;
		bgfx::setViewRect(0, 0, 0, uint16_t(s.iGameWidth), uint16_t(s.iGameHeight));
		bgfx::touch(0);
		if (s_iDiagKeys < 0)
			s_iDiagKeys = ReadIntSetting("K4_DIAG_KEYS") == 1 ? 1 : 0;
		PollDiagnosticKeys();
		SPassState& p = Pass();
		p.uViewId = 1;
		p.bNewViewNeeded = true;
		p.bViewOpened = false;
		p.uPassCount = 0;
		s_kCounters.uViews = 0;
	}

	void ProcessDiagnosticKeys()
	{
		// The keys are polled once per frame by Bgfx::BeginFrame.
	}

	void SlowFrameReport()
	{
		++s_uDumpFrames;
		if (s_iSlowFrameMs < 0)
		{
			s_iSlowFrameMs = ReadIntSetting("K4_SLOW_FRAME_MS");
			SetSlowFrameThresholdMs(s_iSlowFrameMs);
			s_qwLastReport = ProfileNow();
		}
		if (s_iSlowFrameMs <= 0)
			return;
		const uint64_t qwNow = ProfileNow();
		const double dMs = double(qwNow - s_qwLastReport) * State().dMsPerTick;
		if (dMs >= double(s_iSlowFrameMs))
		{
			std::vector<SProfileRow> vec = SortedByTime(GetSlowFrameSteps(), GetSlowFrameStepCount());
			TraceError("[yavas kare] %.0f ms (bolgeler ic ice dahil):", dMs);
			for (size_t i = 0; i < vec.size() && i < 30; ++i)
				TraceError("[yavas kare]   %-26s %8.1f ms (%u cagri)", vec[i].c_szName, double(vec[i].qwTicks) * State().dMsPerTick, vec[i].dwCalls);
		}
		ClearSlowFrameSteps();
		s_qwLastReport = qwNow;
	}

	void WriteMeasurementDump()
	{
		const uint32_t uFrames = std::max<uint32_t>(s_uDumpFrames, 1);
		std::vector<SProfileRow> vec = SortedByTime(GetProfileZones(), GetProfileZoneCount());
		const double dMsPerTick = State().dMsPerTick > 0.0 ? State().dMsPerTick : 1000.0 / double(ProfileTicksPerSecond());
		for (const SProfileRow& r : vec)
			TraceError("[BGFX] olcum: cpu %-24s %7.2f ms/kare (%.1f cagri/kare, toplam %u / %u kare)", r.c_szName,
			           double(r.qwTicks) * dMsPerTick / uFrames, double(r.dwCalls) / uFrames, r.dwCalls, uFrames);
		ClearProfileZones();
		s_uDumpFrames = 0;
	}

	void EndFrame()
	{
		ProfileScope kScope("Bgfx::EndFrame");
		SBridgeState& s = State();
		if (!s.bInitialised)
			return;
		if (HasFailed())
		{
			s.bInFrame = false;
			ShowPendingFatalMessage();
			return;
		}
		{
			ProfileScope kStep("EndFrame::OnFrame");
			SlowFrameReport();
		}
		s.bInFrame = false;
		{
			ProfileScope kStep("EndFrame::FlushPendingTex");
			FlushPendingTextures();
		}
		if (s_iDumpSec < 0)
		{
			s_iDumpSec = ReadIntSetting("K4_BGFX_DUMP_SEC");
			s_qwLastDump = ProfileNow();
		}
		if (s_iDumpSec > 0 && double(ProfileNow() - s_qwLastDump) * s.dMsPerTick >= s_iDumpSec * 1000.0)
		{
			WriteMeasurementDump();
			s_qwLastDump = ProfileNow();
		}
		bgfx::dbgTextClear();
		ResetPhaseStacks();
		{
			ProfileScope kStep(s.bScreenShotPending || s.bHudHidden ? "bgfx::frame (hudsuz)" : "bgfx::frame");
			bgfx::frame();
		}
		++s.uFrameCounter;
	}

	bool Frame(void*, int)
	{
		EndFrame();
		return true;
	}

	// ---- regions ----
	void BeginPhase(const char* c_szName)
	{
		if (!c_szName)
			return;
		const int iIndex = FindRegion(c_szName);
		if (s_iOpenDepth < REGION_DEPTH)
		{
			s_aiOpenIndex[s_iOpenDepth] = iIndex;
			s_aqwOpenStart[s_iOpenDepth] = ProfileNow();
			if (s_iOpenDepth == 0 && iIndex >= 0)
				s_vecRegions[size_t(iIndex)].bTopLevel = true;
		}
		++s_iOpenDepth;
		// Inline translation: the translating side follows at once.
		if (s_iCurDepth < REGION_DEPTH)
			s_aiCurIndex[s_iCurDepth] = iIndex;
		++s_iCurDepth;
	}

	void EndPhase()
	{
		if (s_iOpenDepth == 0)
			return;
		--s_iOpenDepth;
		if (s_iCurDepth > 0)
			--s_iCurDepth;
		if (s_iOpenDepth < REGION_DEPTH && s_aiOpenIndex[s_iOpenDepth] >= 0)
			s_vecRegions[size_t(s_aiOpenIndex[s_iOpenDepth])].dCpuMs +=
				double(ProfileNow() - s_aqwOpenStart[s_iOpenDepth]) * (State().dMsPerTick > 0.0 ? State().dMsPerTick : 0.0);
	}

	void ResetPhaseStacks()
	{
		s_iOpenDepth = 0;
		s_iCurDepth = 0;
	}

	int CurrentRegion()
	{
		if (s_iCurDepth == 0)
			return -1;
		return s_iCurDepth <= REGION_DEPTH ? s_aiCurIndex[s_iCurDepth - 1] : -1;
	}

	void CountRegionDraw(int iRegion, uint32_t uPrims)
	{
		if (iRegion < 0 || size_t(iRegion) >= s_vecRegions.size())
			return;
		s_vecRegions[size_t(iRegion)].uOwnDraws++;
		s_vecRegions[size_t(iRegion)].uPrims += uPrims;
		for (int i = 0; i < std::min<int>(s_iCurDepth, REGION_DEPTH); ++i)
			if (s_aiCurIndex[i] >= 0)
				s_vecRegions[size_t(s_aiCurIndex[i])].uDraws++;
	}
}
