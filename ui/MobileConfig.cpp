/*
 * Keeps a fixed table of named settings beside an array of their current values, both indexed by
 * the entry's place in the table. Reading and writing first turn the key into that index, and
 * writing also forces the number into the entry's range. Changes live in memory only.
 */
#include "ui/MobileConfig.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
	struct SMobileConfigEntry
	{
		const char* c_szKey;
		float       fDefault;
		float       fMin;
		float       fMax;
	};

	// Columns are key, default, minimum and maximum. Each default must lie in its own range,
	// because the first fill copies it without clamping.
	constexpr SMobileConfigEntry c_akMobileConfig[] = {
		{"NET_CHANGE_KICK",        1.0f,  0.0f,   1.0f},
		{"NET_CHANGE_CHECK_MS",  500.0f,  100.0f, 10000.0f},
		{"PIP_WORLD_ONLY",         1.0f,  0.0f,   1.0f},
		{"PIP_FPS_HALF",           1.0f,  0.0f,   1.0f},
		{"BG_AUDIO_SUSPEND",       1.0f,  0.0f,   1.0f},
		{"NUMBER_KEYBOARD",        1.0f,  0.0f,   1.0f},
		{"MENU_DAMAGE_CLOSE",      1.0f,  0.0f,   1.0f},
		{"FEED_OLD_TRIM",          1.0f,  0.0f,   1.0f},
		{"TCP_KEEPIDLE",          15.0f,  5.0f,   600.0f},
		{"TCP_KEEPINTVL",          5.0f,  1.0f,   60.0f},
		{"TCP_KEEPCNT",            3.0f,  1.0f,   20.0f},
		{"TAP_MOVE",              14.0f,  4.0f,   60.0f},
		{"LONG_PRESS_MS",        550.0f,  200.0f, 2000.0f},
		{"CAMERA_DEG_PER_PX",      0.3f,  0.05f,  2.0f},
		{"JOY_DEAD_ZONE",          0.22f, 0.0f,   0.8f},
		{"MENU_DAMAGE_GRACE_MS", 3000.0f, 0.0f,   30000.0f},
		{"SCROLL_STEP",           16.0f,  4.0f,   80.0f},
		{"RIPPLE_LIFE_MS",       480.0f,  100.0f, 2000.0f},
		{"SIDE_SLIDE_MS",        180.0f,  1.0f,   1000.0f},
		{"MIN_SIZE",               0.02f, 0.005f, 0.2f},
		{"MAX_SIZE",               0.3f,  0.1f,   0.6f},
		{"MENU_PITCH",             1.25f, 0.8f,   2.0f},
	};
	constexpr int c_iMobileConfigCount = int(sizeof(c_akMobileConfig) / sizeof(c_akMobileConfig[0]));
	static_assert(c_iMobileConfigCount == 22);

	// The current values, filled with the defaults on first use.
	float* GetValues()
	{
		static float s_afValue[c_iMobileConfigCount];
		static bool  s_isFilled = false;
		// Filled once; a later refill would wipe what the scripts have set.
		if (!s_isFilled)
		{
			for (int i = 0; i < c_iMobileConfigCount; ++i)
				s_afValue[i] = c_akMobileConfig[i].fDefault;
			s_isFilled = true;
		}
		return s_afValue;
	}

	int FindEntry(const char* c_szKey)
	{
		if (!c_szKey)
			return -1;
		// A linear search; the index found is also the place in the value array.
		for (int i = 0; i < c_iMobileConfigCount; ++i)
			if (std::strcmp(c_akMobileConfig[i].c_szKey, c_szKey) == 0)
				return i;
		return -1;
	}
}

bool GetMobileConfig(const char* c_szKey, float* pfValue)
{
	const int i = FindEntry(c_szKey);
	if (i < 0)
		return false;
	// A null target is allowed and makes the call a plain test for the key.
	if (pfValue)
		*pfValue = GetValues()[i];
	return true;
}

int SetMobileConfig(const char* c_szKey, float fValue)
{
	const int i = FindEntry(c_szKey);
	if (i < 0)
		return 0;
	const SMobileConfigEntry& c_rkEntry = c_akMobileConfig[i];
	// Must come before the clamp, which would let NaN through since its comparisons are false. For
	// TAP_MOVE, NaN stores 14, 100 stores 60 and 1 stores 4.
	if (std::isnan(fValue))
		fValue = c_rkEntry.fDefault;
	GetValues()[i] = std::clamp(fValue, c_rkEntry.fMin, c_rkEntry.fMax);
	return 1;
}

float GetMobileConfigOrDefault(const char* c_szKey)
{
	float fValue = 0.0f;
	// The 0 for an unknown key looks the same as a stored 0; use GetMobileConfig to tell them
	// apart.
	return GetMobileConfig(c_szKey, &fValue) ? fValue : 0.0f;
}
