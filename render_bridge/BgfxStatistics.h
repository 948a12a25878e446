#pragma once
// The frame end's statistics: smoothed timings, the second slow-frame check, the measurement
// dump (its lines are debug lines) and the statistics text over the picture (the HUD).
#include "platform/gfx/bgfx.h"
#include "render_bridge/BgfxBridge.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>

namespace Bgfx
{
	enum { STAT_VIEWS = 256 };

	// The translator's ten timed parts, in the dump's order.
	enum EXlatPart
	{
		PART_RESOLVE, PART_GEOMETRY, PART_STAGES, PART_MATRICES, PART_LIGHTING, PART_FOG_STATE, PART_SKIN_PALETTE, PART_SKIN_KEY, PART_SKIN_OTHER,
		PART_SUBMIT, PART_COUNT
	};
	// What ends a run of draws that could have been one: the first difference from the previous draw.
	enum EBreakCause { BREAK_GEOMETRY, BREAK_PROGRAM, BREAK_TEXTURE, BREAK_STATE, BREAK_UNIFORM, BREAK_COUNT };
	enum { VARIANT_COUNT = 8 };	// "pd" .. "pnt_skin"

	// What a translated draw is compared with by the next one.
	struct SDrawKey
	{
		const void* c_pvVB = nullptr;		// null for user-pointer draws
		const void* c_pvIB = nullptr;
		uint32_t    uFirst = 0, uBase = 0, uPrims = 0, dwFVF = 0;
		uint16_t    wProgram = 0xFFFF;
		uint16_t    awTex[2] = {0xFFFF, 0xFFFF};
		uint32_t    adwSampler[2] = {};
		uint64_t    qwState = 0;
		uint32_t    dwRGBA = 0;
	};

	// The fog of the last fogged draw (for the HUD).
	struct SFogState { int iMode = 0; float fStart = 0, fEnd = 0, fDensity = 0; int iRange = 0; };

	// Counted by the translating side per translated draw; moved to a last-frame copy at frame end.
	struct SDrawStatistics
	{
		uint32_t  auVariants[VARIANT_COUNT] = {};
		uint64_t  qwCbufferBytes = 0;			// (uniform vectors + 8) x 16 per draw
		uint64_t  aqwPartTicks[PART_COUNT] = {};
		uint64_t  qwXlatTicks = 0;				// the whole translation of a measured frame
		bool      bMeasured = false;			// this frame's translation time was taken
		uint32_t  uMatrixHits = 0, uMatrixLookups = 0;
		uint32_t  uFoggedDraws = 0;
		SFogState kFog;
		uint32_t  uSkinDraws = 0, uSkinBones = 0;
		uint32_t  uStage1White = 0;				// stage-1 textures without a layer texture
		uint32_t  auBreaks[BREAK_COUNT] = {};
		uint32_t  uUpMergeable = 0, uUpDraws = 0, uStaticMergeable = 0, uStaticDraws = 0, uSkinSameModel = 0, uSkinModelDraws = 0;
		// Skin draws in consecutive groups of one key, and the groups they would make sorted.
		uint32_t  uSkinGroupDraws = 0, uSkinGroups = 0, uSkinGroupLength = 0, uLongestSkinGroup = 0, uSortedSkinGroups = 0;
	};
	// The translating side's comparison state across the draws of a frame.
	struct SDrawComparison
	{
		bool      bHavePrevious = false;
		SDrawKey  kPrevious;
		uint16_t  wPreviousView = 0;
		bool      bHaveSkin = false;
		SDrawKey  kPreviousSkin;
		std::unordered_set<uint64_t> setSkinCombinations;
	};

	// Ctrl+Shift+6: the blended draws of one frame, grouped by their description.
	struct SBlendGroup { uint32_t uDraws = 0; uint32_t dwFirstFactor = 0, dwLastFactor = 0; };
	struct SBlendCollection
	{
		bool bCollecting = false;
		std::map<std::string, SBlendGroup> mapGroups;
	};

	// An exponential moving average; the first sample is taken as it is.
	struct SSmoothed
	{
		double d = 0.0;
		bool   bSet = false;
		void Add(double dSample, double dWeight = 0.05)
		{
			d = bSet ? dWeight * dSample + (1.0 - dWeight) * d : dSample;
			bSet = true;
		}
	};

	// Counted by the translating side per submitted draw, emptied at every frame end.
	struct SViewDraws
	{
		uint16_t awDraws[STAT_VIEWS] = {};		// saturating
		uint8_t  abyPass[STAT_VIEWS] = {};		// pass kind of the view's first draw
		int16_t  asRegion[STAT_VIEWS] = {};		// top-level region of the view's first draw + 1 (0: none)
		uint32_t uNoRegionDraws = 0;
	};

	// The GPU times of one frame's views by the layer's timer queries, when the profiler is on.
	// The layer's figures arrive one frame end late, so they are matched with the views of the
	// frame they measured.
	struct SGpuTimes
	{
		bool   bMeasured = false;				// the layer's timer ran (profiler on, a driver timer)
		double adPassMs[3] = {};				// world, interface, render target
		double adRegionMs[120] = {};			// per region index
		double dViewMs[STAT_VIEWS] = {};
		int    iCostliestView = -1;
		double dCostliestMs = 0.0;
	};

	// Kept by the main thread across frames.
	struct SFrameStatistics
	{
		SSmoothed kFrameMs, kSubmitMs, kXlatMs, kRenderMs, kWaitRenderMs, kWaitSubmitMs;
		uint64_t  qwLastFrameEnd = 0;
		double    dGpuMs = 0.0;
		bool      bGpuTimed = false;			// dGpuMs was measured (else the dump and the HUD say "n/a")
		SGpuTimes kGpu{};
		SViewDraws kPreviousViews{};			// the views of the frame the layer's figures measure
		uint32_t  uBgfxDraws = 0;
		// The counters at the previous frame end: a frame's values are the differences.
		SDrawCounters kAtLastFrame{};
		SDrawCounters kFrame{};				// the frame just ended
		uint32_t  uUploadedAtLastFrame = 0, uFrameUploaded = 0;
		// The second slow-frame check's totals of the previous frame.
		bool      bTotalsKnown = false;
		uint32_t  uTextures = 0, uTextureBytes = 0, uVertexBuffers = 0, uIndexBuffers = 0, uBufferBytes = 0;
		// Dump requests and the timer.
		bool      bDumpRequested = false;
		bool      bDumpTimerSet = false;
		uint64_t  qwNextDump = 0;
		uint32_t  uTransientPeakKB = 0, uTransientFull = 0;
		// Recording figures of the worker, between dumps.
		uint32_t  uMeasuredFrames = 0, uXlatFrames = 0;
		double    dWaitMs = 0.0;
		uint32_t  uWaitsAtDump = 0;
		double    dWaitMsAtDump = 0.0;
		// The region counters at the previous frame end (the counters themselves run on).
		uint32_t  auRegionDrawsAt[120] = {}, auRegionOwnAt[120] = {}, auRegionPrimsAt[120] = {};
		double    adRegionCpuAt[120] = {};
		// The translating side's figures of the frame just ended, and the recording side's between dumps.
		SDrawStatistics kDraws{};
		SSmoothed akPartMs[PART_COUNT];		// smoothed, of the frames whose parts were timed
		uint64_t  qwRecordTicks = 0;			// main-thread recording of measured frames
		uint32_t  uRecordedNoCopy = 0, uRecordedCopy = 0, uSmallBufferToUser = 0;
		// Characters (the character manager reports; drawn -1 is "?").
		int       iLive = 0, iDead = 0, iDrawn = -1;
		bool      bHudDrawn = false;
	};

	// A clock for the statistics (tests give a fake one); null: the high-resolution counter.
	using TStatisticsClock = uint64_t (*)();
	void     SetStatisticsClock(TStatisticsClock pfnNow);
	uint64_t StatisticsNow();

	void RequestMeasurementDump();			// Ctrl+Shift+5: at this frame's end
	void CountFrameWait(double dMs);		// the frame end's wait for the worker
	void RunFrameStatistics();				// the frame end's statistics step: checks, dump, counters moved on
	bool DrawHud();							// true when drawn (not while a screen shot is pending)
	void NoteSubmitTime(double dMs);		// the layer's frame call, timed

	// A source of the layer's statistics for tests (values pinned); null: the layer's own.
	using TLayerStatistics = const bgfx::Stats* (*)();
	void SetLayerStatisticsSource(TLayerStatistics pfnStats);
	const bgfx::Stats* LayerStatistics();

	// Per-draw statistics of the translating side (BgfxStatistics.cpp).
	bool IsPartTimingOn();					// the ten parts are timed (phase timing)
	void BeginFrameStatistics();			// frame start, after the idle wait: measured or not
	void CountFog(const SFogState& c_rkFog);
	void CompareWithPrevious(const SDrawKey& c_rkKey, bool bUser, bool bSkinned, bool bUniformsChanged, uint16_t wView);
	void CollectBlendGroup(const std::string& c_strKey, uint32_t dwTextureFactor);
	bool IsCollectingBlendGroups();
	void RequestBlendGroupDump();			// Ctrl+Shift+6: collect this frame, dump at its end
	uint64_t SkinUniformHash();				// the cached uniforms a sorted skin draw would share

	// A lap timer over the translator's parts: each Lap gives the time since the previous one to a part.
	class CPartTimer
	{
	public:
		CPartTimer();
		void Lap(int iPart)
		{
			if (m_bOn)	// a draw laps eight to ten times: no call while the timing is off
				__Lap(iPart);
		}
	private:
		void     __Lap(int iPart);
		bool     m_bOn;
		uint64_t m_qwLast;
	};
}
