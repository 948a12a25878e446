/*
 * Supplies two millisecond clocks, each read through a replaceable function pointer that is tested
 * on every call, with the real timers as fallback.
 */
#include "world/SkyClock.h"

#include "base/Timer.h"

namespace
{
	TSkyClock s_pfnSystem = nullptr;
	TSkyClock s_pfnGame   = nullptr;
}

void SetSkyClocks(TSkyClock pfnSystemMSec, TSkyClock pfnGameMSec)
{
	s_pfnSystem = pfnSystemMSec;
	s_pfnGame   = pfnGameMSec;
}

uint32_t SkySystemMSec() { return s_pfnSystem ? s_pfnSystem() : ELTimer_GetMSec(); }

uint32_t SkyGameMSec()
{
	if (s_pfnGame)
		return s_pfnGame();
	return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ElapsedMSec();
}
