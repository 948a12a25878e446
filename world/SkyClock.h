#pragma once
// The two clocks the sky, flare, snow and water passes read: the system tick count (colour fades)
// and the game timer (cloud scroll, snow, water frames and wave). Tests put fake clocks in their
// place; a null clock restores the real one.
#include <cstdint>

using TSkyClock = uint32_t (*)();

void     SetSkyClocks(TSkyClock pfnSystemMSec, TSkyClock pfnGameMSec);
uint32_t SkySystemMSec();	// ELTimer_GetMSec
uint32_t SkyGameMSec();		// the frame timer's milliseconds, else ElapsedMSec without a timer
