#pragma once
// The frame end's statistics: smoothed timings, the second slow-frame check, the measurement
// dump (its lines are debug lines) and the statistics text over the picture (the HUD).
#include "render_bridge/BgfxBridge.h"

#include <cstdint>

namespace Bgfx
{
	enum { STAT_VIEWS = 256 };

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
		uint32_t uNoRegionDraws = 0;
	};
	void CountViewDraw(uint16_t wView, int iPass, bool bInRegion);

	// Kept by the main thread across frames.
	struct SFrameStatistics
	{
		SSmoothed kFrameMs, kSubmitMs, kXlatMs, kRenderMs, kWaitRenderMs, kWaitSubmitMs;
		uint64_t  qwLastFrameEnd = 0;
		double    dGpuMs = 0.0;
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
}
