/*
 * Adds up ticks and calls per zone name in two fixed tables, one for all zones and one for
 * slow-frame steps. A scope asks IsProfilerOn when it starts and hands its ticks to
 * ProfAccumulateStep when it ends, which feeds the slow-frame table only while a threshold is set
 * and the zone table in either case. Readers take the count and the rows, then clear.
 */
#include "base/Profiler.h"
#include "platform/Time.h"

#include <atomic>

namespace
{
	struct STable
	{
		SProfileRow aRows[PROFILE_TABLE_ROWS];
		uint32_t    dwCount = 0;

		void Add(const char* c_szName, uint64_t qwTicks)
		{
			for (uint32_t i = 0; i < dwCount; ++i)
			{
				// Addresses are compared, not letters: equal text at two addresses gets two rows,
				// and a name must stay valid as long as its row is read.
				if (aRows[i].c_szName == c_szName)
				{
					aRows[i].qwTicks += qwTicks;
					++aRows[i].dwCalls;
					return;
				}
			}
			// A full table still adds to the rows it has; only a new name is lost.
			if (dwCount < PROFILE_TABLE_ROWS)
				aRows[dwCount++] = {c_szName, qwTicks, 1};
		}
	};

	// Written only by the thread with the profiler on (the main thread); no lock.
	STable              s_kZones;
	STable              s_kSlowFrame;
	std::atomic<bool>   s_bProcessOn{false};
	thread_local bool   s_bThreadOn = false;
	std::atomic<int>    s_iSlowFrameMs{0};
}

uint64_t ProfileNow()
{
	return platform::QueryPerformanceCounter();
}

uint64_t ProfileTicksPerSecond()
{
	return platform::QueryPerformanceFrequency();
}

SThreadDeformContext& GetThreadDeformContext()
{
	static thread_local SThreadDeformContext s_kContext;
	return s_kContext;
}

bool IsProfilerOn()
{
	// Relaxed order is enough, as the flag publishes no other data.
	return s_bThreadOn && s_bProcessOn.load(std::memory_order_relaxed);
}

void SetProfilerEnabled(bool bProcess, bool bThisThread)
{
	s_bProcessOn.store(bProcess, std::memory_order_relaxed);
	s_bThreadOn = bThisThread;
}

void SetSlowFrameThresholdMs(int iMs)
{
	s_iSlowFrameMs.store(iMs, std::memory_order_relaxed);
}

int GetSlowFrameThresholdMs()
{
	return s_iSlowFrameMs.load(std::memory_order_relaxed);
}

void AddSlowFrameStep(const char* c_szZone, uint64_t qwTicks)
{
	s_kSlowFrame.Add(c_szZone, qwTicks);
}

void ProfAccumulateStep(const char* c_szZone, uint64_t qwTicks)
{
	if (GetSlowFrameThresholdMs() > 0)
		AddSlowFrameStep(c_szZone, qwTicks);
	s_kZones.Add(c_szZone, qwTicks);
}

uint32_t GetProfileZoneCount()           { return s_kZones.dwCount; }
const SProfileRow* GetProfileZones()     { return s_kZones.aRows; }
// Old rows stay in memory past the count; Add overwrites a whole row when it takes it again.
void ClearProfileZones()                 { s_kZones.dwCount = 0; }
uint32_t GetSlowFrameStepCount()         { return s_kSlowFrame.dwCount; }
const SProfileRow* GetSlowFrameSteps()   { return s_kSlowFrame.aRows; }
void ClearSlowFrameSteps()               { s_kSlowFrame.dwCount = 0; }
