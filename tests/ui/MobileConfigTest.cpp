// The mobile configuration table: every entry's default and both ends of its range, NaN, unknown
// and wrongly cased keys.
#include "ui/MobileConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace
{
	// What the tests expect of one entry, written out apart from the table itself. An entry
	// without a row here is not checked by the loop below.
	struct SEntryCase
	{
		const char* c_szKey;
		float       fDefault, fMin, fMax;
	};

	constexpr SEntryCase c_akEntries[] = {
		{"NET_CHANGE_KICK", 1, 0, 1},          {"NET_CHANGE_CHECK_MS", 500, 100, 10000},
		{"PIP_WORLD_ONLY", 1, 0, 1},           {"PIP_FPS_HALF", 1, 0, 1},
		{"BG_AUDIO_SUSPEND", 1, 0, 1},         {"NUMBER_KEYBOARD", 1, 0, 1},
		{"MENU_DAMAGE_CLOSE", 1, 0, 1},        {"FEED_OLD_TRIM", 1, 0, 1},
		{"TCP_KEEPIDLE", 15, 5, 600},          {"TCP_KEEPINTVL", 5, 1, 60},
		{"TCP_KEEPCNT", 3, 1, 20},             {"TAP_MOVE", 14, 4, 60},
		{"LONG_PRESS_MS", 550, 200, 2000},     {"CAMERA_DEG_PER_PX", 0.3f, 0.05f, 2},
		{"JOY_DEAD_ZONE", 0.22f, 0, 0.8f},     {"MENU_DAMAGE_GRACE_MS", 3000, 0, 30000},
		{"SCROLL_STEP", 16, 4, 80},            {"RIPPLE_LIFE_MS", 480, 100, 2000},
		{"SIDE_SLIDE_MS", 180, 1, 1000},       {"MIN_SIZE", 0.02f, 0.005f, 0.2f},
		{"MAX_SIZE", 0.3f, 0.1f, 0.6f},        {"MENU_PITCH", 1.25f, 0.8f, 2},
	};

	// The preset value lies outside the range of each entry, so a call that writes nothing fails
	// the comparison too. ASSERT_TRUE cannot stand here, as it needs a function returning void.
	float Current(const char* c_szKey)
	{
		float f = -12345.0f;
		EXPECT_TRUE(GetMobileConfig(c_szKey, &f)) << c_szKey;
		return f;
	}
}

// Runs first in its program, so the table is still untouched: every value starts as its default.
TEST(MobileConfig, EveryEntryStartsAtItsDefaultAndClampsBothEnds)
{
	for (const SEntryCase& c : c_akEntries)
	{
		SCOPED_TRACE(c.c_szKey);
		EXPECT_FLOAT_EQ(Current(c.c_szKey), c.fDefault);

		// A value out of range is accepted and clamped, not refused: TAP_MOVE gets -996 and stores
		// 4.
		EXPECT_EQ(SetMobileConfig(c.c_szKey, c.fMin - 1000.0f), 1);
		EXPECT_FLOAT_EQ(Current(c.c_szKey), c.fMin);
		EXPECT_EQ(SetMobileConfig(c.c_szKey, c.fMax + 1000.0f), 1);
		EXPECT_FLOAT_EQ(Current(c.c_szKey), c.fMax);
		EXPECT_EQ(SetMobileConfig(c.c_szKey, -std::numeric_limits<float>::infinity()), 1);
		EXPECT_FLOAT_EQ(GetMobileConfigOrDefault(c.c_szKey), c.fMin);

		// The middle is kept as it is, even for the 0 to 1 entries, which then hold 0.5.
		const float fInside = (c.fMin + c.fMax) * 0.5f;
		EXPECT_EQ(SetMobileConfig(c.c_szKey, fInside), 1);
		EXPECT_FLOAT_EQ(Current(c.c_szKey), fInside);

		// NaN brings the default back.
		EXPECT_EQ(SetMobileConfig(c.c_szKey, std::nanf("")), 1);
		// This also leaves each entry at its default for the test below.
		EXPECT_FLOAT_EQ(Current(c.c_szKey), c.fDefault);
	}
}

TEST(MobileConfig, UnknownAndWronglyCasedKeysAreRefused)
{
	for (const char* c_szKey : {"", "UNKNOWN", "tap_move", "Tap_Move", "TAP_MOVE ", " TAP_MOVE", "TAP_MOV"})
	{
		SCOPED_TRACE(c_szKey);
		float f = 7.0f;
		EXPECT_FALSE(GetMobileConfig(c_szKey, &f));
		// A refused read must not touch the caller's variable.
		EXPECT_EQ(f, 7.0f);
		EXPECT_EQ(SetMobileConfig(c_szKey, 20.0f), 0);
		EXPECT_EQ(GetMobileConfigOrDefault(c_szKey), 0.0f);
	}
	EXPECT_FALSE(GetMobileConfig(nullptr, nullptr));
	EXPECT_EQ(SetMobileConfig(nullptr, 1.0f), 0);
	// 20 is within this entry's range of 4 to 60, so a near miss that matched after all would show
	// here.
	EXPECT_FLOAT_EQ(Current("TAP_MOVE"), 14.0f);	// the refused sets touched no entry
}
