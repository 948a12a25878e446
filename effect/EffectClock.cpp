/*
 * Answers each time query from the test clock if one is set, else from the frame timer, else with
 * 0.
 */
#include "effect/EffectClock.h"

#include "base/Timer.h"

namespace
{
	const float* s_c_pfSeconds = nullptr;
	const float* s_c_pfElapsed = nullptr;
}

float GetEffectSeconds()
{
	if (s_c_pfSeconds)
		return *s_c_pfSeconds;
	return CTimer::IsInstance() ? CTimer::Instance().GetSeconds() : 0.0f;
}

uint32_t GetEffectMilliseconds()
{
	// The fraction is cut off: 1.5 seconds give 1500.
	if (s_c_pfSeconds)
		return uint32_t(*s_c_pfSeconds * 1000.0f);
	return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : 0;
}

float GetEffectElapsedSeconds()
{
	if (s_c_pfElapsed)
		return *s_c_pfElapsed;
	return CTimer::IsInstance() ? CTimer::Instance().GetElapsedSecond() : 0.0f;
}

// The pointers are kept, not the values, so the caller's floats must outlive their use here.
void SetEffectTestClock(const float* c_pfSeconds, const float* c_pfElapsed)
{
	s_c_pfSeconds = c_pfSeconds;
	s_c_pfElapsed = c_pfElapsed;
}
