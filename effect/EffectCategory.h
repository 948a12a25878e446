#pragma once
// Effect categories: the category of an effect file by the built-in name lists, the display
// filter the graphics options set, and the range culling around the main character. Written by
// the main thread, read by effect updates on the pool while the main thread waits.
#include <cstdint>

enum
{
	EFFECT_CATEGORY_OPTION_ALL = 9,		// the master switch among the options
	EFFECT_CATEGORY_DAMAGE     = 9,		// damage numbers: never hidden by the master switch, never culled
	EFFECT_CATEGORY_UNLISTED   = 11,
};

uint8_t GetEffectCategoryByFileName(const char* c_szFileName);	// the normalised name; 11 when unlisted
// Option 9 sets the master switch; 0..8 and 10 hide their category when not shown; others: nothing.
void    SetEffectCategoryVisible(uint32_t dwOption, bool bShow);
bool    IsEffectCategoryHidden(uint32_t dwCategory);
void    SetEffectRangeCulling(float x, float y, float fRange);	// off for a range of 0 or less
// Categories 0..8 and 10 always, 11 and above only with the instance's flag: beyond the range.
bool    IsEffectRangeCulled(uint32_t dwCategory, bool bRangeCulledFlag, float x, float y);
void    ResetEffectCategoryFilter();	// all shown, master on, culling off (a new run, tests)
