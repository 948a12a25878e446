#include "base/Random.h"

#include <atomic>
#include <cmath>

namespace
{
	std::atomic<int32_t> s_iParkMillerState{1};

	// One step by Schrage's method, which keeps 16807 x state inside 32 bits. A state of 0 or
	// 2^31 - 1 (both outside the generator's cycle) yields 2^31 - 1 from then on.
	inline int32_t ParkMillerStep(int32_t iState)
	{
		const int32_t hi = iState / 127773;
		const int32_t lo = iState % 127773;
		int32_t next = 16807 * lo - 2836 * hi;
		if (next <= 0)
			next += 2147483647;
		return next;
	}
}

int32_t ParkMillerRandom()
{
	int32_t iState = s_iParkMillerState.load(std::memory_order_relaxed);
	int32_t iNext;
	do
		iNext = ParkMillerStep(iState);
	while (!s_iParkMillerState.compare_exchange_weak(iState, iNext, std::memory_order_relaxed));
	return iNext;
}

void SetRandomSeed(int32_t iSeed)
{
	s_iParkMillerState.store(iSeed, std::memory_order_relaxed);
}

uint32_t RandomRange(uint32_t dwLow, uint32_t dwHigh)
{
	const uint32_t dwSpan = dwHigh - dwLow + 1u;
	const uint32_t dwRand = static_cast<uint32_t>(ParkMillerRandom());
	// A span of 2^32 (the whole range) wraps to 0: the raw value is then already in range.
	return dwLow + (dwSpan ? dwRand % dwSpan : dwRand);
}

float RandomFloatRange(float fLow, float fHigh)
{
	// In double, then rounded once: in single precision the largest draws round up to 2^31 and
	// the result would reach fHigh. A result rounded onto fHigh is moved one step back.
	const double dUnit = static_cast<double>(ParkMillerRandom()) * (1.0 / 2147483648.0);
	const float  fValue = static_cast<float>(dUnit * (static_cast<double>(fHigh) - fLow) + fLow);
	if (fValue == fHigh && fHigh != fLow)
		return std::nextafter(fHigh, fLow);
	return fValue;
}
