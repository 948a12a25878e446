#pragma once
// The processor's cycle counter, for measurements that compare shares of one piece of work.
#include <cstdint>

namespace platform
{
	uint64_t ReadCycleCounter();	// time-stamp counter on x86-64; the steady clock's ns elsewhere
}
