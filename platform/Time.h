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
}
