/*
 * Answers time questions from the system's clocks or, while a fixed step is set, from a simulated
 * clock that moves once per frame. AdvanceFixedFrameClock is the frame loop's call: it moves the
 * clock, steps the lockstep with the new time and then sleeps to hold the pace. Step, time and
 * pace are atomics that other threads may read; the pace deadline is not.
 */
#include "platform/Time.h"

#include "platform/FrameLockstep.h"

#include <atomic>

#include <ctime>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace platform
{
	namespace
	{
		std::atomic<uint32_t> s_dwFixedStep{0};
		std::atomic<uint32_t> s_dwFixedNow{FIXED_CLOCK_START_MS};
		std::atomic<uint32_t> s_dwFixedPaceMs{0};
		uint64_t              s_ulPaceDeadlineMs = 0;	// the frame loop's thread alone

		uint64_t MonotonicMs()
		{
			timespec ts;
			clock_gettime(CLOCK_MONOTONIC, &ts);
			return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
		}
	}

	void SetFixedFrameStep(uint32_t dwStepMs)
	{
		if (dwStepMs == 0)
			CloseFrameLockstep();	// the wall clock has no frames to keep in step

		s_dwFixedNow.store(FIXED_CLOCK_START_MS);
		s_dwFixedStep.store(dwStepMs);
	}

	void SetFixedFrameNow(uint32_t dwNowMs) { s_dwFixedNow.store(dwNowMs); }

	uint32_t GetFixedFrameStep() { return s_dwFixedStep.load(); }

	void SetFixedFramePace(uint32_t dwWallMs)
	{
		s_dwFixedPaceMs.store(dwWallMs);
		// Zero means no deadline yet, so the next frame starts the pace without waiting. This
		// plain write belongs on the frame loop's thread.
		s_ulPaceDeadlineMs = 0;
	}

	void AdvanceFixedFrameClock()
	{
		const uint32_t c_dwStep = s_dwFixedStep.load();
		if (c_dwStep == 0)
			return;
		// fetch_add returns the old value, so the step is added again: from 100000 with step 16,
		// both the clock and c_dwNow are 100016.
		const uint32_t c_dwNow = s_dwFixedNow.fetch_add(c_dwStep) + c_dwStep;
		StepFrameLockstep(c_dwNow);	// nothing unless the lockstep switch connected
		const uint32_t c_dwPace = s_dwFixedPaceMs.load(std::memory_order_relaxed);
		if (c_dwPace == 0)
			return;
		// The pace of the wall clock a frame at the least; a frame that came late moves the
		// deadline on rather than letting the next ones catch up.
		const uint64_t c_ulNow = MonotonicMs();
		// With pace 16 and deadline 1000, a frame at 1010 gets deadline 1016 and sleeps 6 ms; a
		// frame at 1020 is late, so the deadline becomes 1020 and it does not sleep.
		s_ulPaceDeadlineMs = s_ulPaceDeadlineMs == 0 || c_ulNow > s_ulPaceDeadlineMs + c_dwPace ? c_ulNow : s_ulPaceDeadlineMs + c_dwPace;
		if (s_ulPaceDeadlineMs > c_ulNow)
			std::this_thread::sleep_for(std::chrono::milliseconds(s_ulPaceDeadlineMs - c_ulNow));
	}

	uint32_t TimeGetTime()
	{
		if (s_dwFixedStep.load(std::memory_order_relaxed) != 0)
			return s_dwFixedNow.load(std::memory_order_relaxed);
		timespec ts;
		clock_gettime(CLOCK_MONOTONIC, &ts);
		return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
	}

	uint64_t QueryPerformanceCounter()
	{
		timespec ts;
		clock_gettime(CLOCK_MONOTONIC, &ts);
		return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
	}

	uint64_t QueryPerformanceFrequency()
	{
		// Matches the nanosecond ticks of QueryPerformanceCounter; the two must change together.
		return 1000000000ull;
	}

	void SleepMs(uint32_t dwMilliseconds)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
	}

	void GetLocalTime(SLocalTime& rkOut)
	{
		time_t now = time(nullptr);
		tm t{};
		localtime_r(&now, &t);
		// tm counts years from 1900 and months from 0.
		rkOut.iYear   = t.tm_year + 1900;
		rkOut.iMonth  = t.tm_mon + 1;
		rkOut.iDay    = t.tm_mday;
		rkOut.iHour   = t.tm_hour;
		rkOut.iMinute = t.tm_min;
		rkOut.iSecond = t.tm_sec;
	}

	int64_t GetCalendarSeconds()
	{
		// Whole seconds only: a fixed clock at 102500 is 2500 ms past its start and gives the
		// epoch plus 2.
		if (s_dwFixedStep.load(std::memory_order_relaxed) != 0)
			return FIXED_CLOCK_EPOCH + int64_t((s_dwFixedNow.load(std::memory_order_relaxed) - FIXED_CLOCK_START_MS) / 1000u);
		return static_cast<int64_t>(time(nullptr));
	}

	namespace
	{
		std::atomic<int> s_iProcessorCountOverride{0};
	}

	void SetProcessorCountOverride(int iCount)
	{
		s_iProcessorCountOverride.store(iCount > 0 ? iCount : 0);
	}

	int GetProcessorCount()
	{
		const int c_iOverride = s_iProcessorCountOverride.load();
		if (c_iOverride > 0)
			return c_iOverride;
		long n = sysconf(_SC_NPROCESSORS_ONLN);
		// sysconf gives -1 on failure, which becomes one processor.
		return n > 0 ? static_cast<int>(n) : 1;
	}
}
