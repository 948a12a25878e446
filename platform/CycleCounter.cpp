/*
 * Reads a running tick count whose unit depends on the processor, so only differences between
 * readings on one machine are comparable.
 */
#include "platform/CycleCounter.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

namespace platform
{
	uint64_t ReadCycleCounter()
	{
#if defined(__x86_64__) || defined(__i386__)
		return __rdtsc();
#else
		return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
#endif
	}
}
