#pragma once
// Clocks and sleeping: the only place that asks the operating system for the time.
#include <cstdint>

namespace platform
{
	struct SLocalTime
	{
		int iYear, iMonth, iDay, iHour, iMinute, iSecond;	// month 1..12, day 1..31
	};

	uint32_t TimeGetTime();					// monotonic milliseconds, wraps at 2^32
	uint64_t QueryPerformanceCounter();		// monotonic high-resolution ticks
	uint64_t QueryPerformanceFrequency();		// ticks per second
	void     SleepMs(uint32_t dwMilliseconds);
	void     GetLocalTime(SLocalTime& rkOut);	// wall-clock local time
	int64_t  GetCalendarSeconds();				// seconds since 1970 (time())
	int      GetProcessorCount();				// logical processors, at least 1
	void     SetProcessorCountOverride(int iCount);	// tests: the count GetProcessorCount answers; 0 or less clears

	// The fixed frame clock, a test switch for pictures that must come out the same in every run.
	// While a step above 0 is set, TimeGetTime stands still between two AdvanceFixedFrameClock
	// calls and moves on by the step at each, from FIXED_CLOCK_START_MS; GetCalendarSeconds counts
	// from FIXED_CLOCK_EPOCH by the same clock. The high-resolution counter, the local time and
	// sleeping stay real (they measure and name, they do not move the picture). A step of 0, the
	// default, is the wall clock.
	enum : uint32_t { FIXED_CLOCK_START_MS = 100000 };
	enum : int64_t  { FIXED_CLOCK_EPOCH = 1700000000 };
	void     SetFixedFrameStep(uint32_t dwStepMs);	// 0: the wall clock again
	uint32_t GetFixedFrameStep();
	void     AdvanceFixedFrameClock();				// nothing while the step is 0; then the frame lockstep's step (FrameLockstep.h)
	// The test server's side of the frame lockstep: its fixed clock follows the client's frames.
	void     SetFixedFrameNow(uint32_t dwNowMs);
	// With a pace above 0, each AdvanceFixedFrameClock also waits until that many milliseconds of
	// the wall clock have passed since the last one, so that frames that cost little do not run
	// ahead of what the program talks to on the wall clock (a server answers within the frames it
	// would while every frame was drawn whole); 0, the default, waits for nothing.
	void     SetFixedFramePace(uint32_t dwWallMs);
}
