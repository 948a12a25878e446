#pragma once
// The game clock the effects run on: the frame timer's seconds and milliseconds, or a clock the
// tests set (their steps must be exact).
#include <cstdint>

float    GetEffectSeconds();
uint32_t GetEffectMilliseconds();
float    GetEffectElapsedSeconds();					// the frame's step
void     SetEffectTestClock(const float* c_pfSeconds, const float* c_pfElapsed);	// null: the frame timer
