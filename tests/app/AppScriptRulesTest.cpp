// The small rules of the app module: angle differences and turning directions, the persistent
// cursor shapes, the scripts' random integers and the guild-mark path.
#include "app/AngleMath.h"
#include "platform/CursorImages.h"
#include "app/CursorShape.h"
#include "app/GuildMarkPath.h"
#include "app/ScriptRandom.h"

#include "base/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

// The result does not depend on the order of the angles, so most pairs stand in both orders. For
// 350 and 10 the plain difference is 340, and the expected answer is the rest of the circle, 360 -
// 340 = 20. Opposite angles give 180.
TEST(AngleMath, DifferenceIsTheShortWayRound)
{
	struct SCase { float fA, fB, fExpected; } const c_akCases[] = {
		{350.0f, 10.0f, 20.0f},	// across 0 from above
		{10.0f, 350.0f, 20.0f},	// across 0 from below
		{30.0f, 10.0f, 20.0f},
		{10.0f, 30.0f, 20.0f},
		{200.0f, 190.0f, 10.0f},
		{190.0f, 200.0f, 10.0f},
		{0.0f, 180.0f, 180.0f},
		{90.0f, 90.0f, 0.0f},
	};
	for (const SCase& c : c_akCases)
		EXPECT_FLOAT_EQ(GetDegreeDifference(c.fA, c.fB), c.fExpected) << c.fA << " " << c.fB;
}

// Equal angles still get a side, and which one depends on the angle: left at 90, right at 270.
// Otherwise the shorter turn decides, so 350 to 10 is left although the number falls.
TEST(AngleMath, RotatingDirectionIsNeverSame)
{
	struct SCase { float fFrom, fTo; int iExpected; } const c_akCases[] = {
		{90.0f, 90.0f, DEGREE_DIRECTION_LEFT},
		{270.0f, 270.0f, DEGREE_DIRECTION_RIGHT},
		{350.0f, 10.0f, DEGREE_DIRECTION_LEFT},		// 360 - 350 + 10 = 20 < 180
		{10.0f, 350.0f, DEGREE_DIRECTION_RIGHT},	// 360 - 350 + 10 = 20 < 180
		{90.0f, 45.0f, DEGREE_DIRECTION_RIGHT},
		{90.0f, 135.0f, DEGREE_DIRECTION_LEFT},
		{200.0f, 250.0f, DEGREE_DIRECTION_LEFT},
		{200.0f, 150.0f, DEGREE_DIRECTION_RIGHT},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(GetRotatingDirection(c.fFrom, c.fTo), c.iExpected) << c.fFrom << " -> " << c.fTo;
}

TEST(CursorShape, NormalReturnsToTheLastReplacedPersistentShape)
{
	struct SCase
	{
		const char*      c_szName;
		std::vector<int> kRequests;
		int              iExpected;
	} const c_akCases[] = {
		{"attack, talk, normal", {CURSOR_SHAPE_ATTACK, CURSOR_SHAPE_TALK, CURSOR_SHAPE_NORMAL}, CURSOR_SHAPE_ATTACK},
		{"attack, normal", {CURSOR_SHAPE_ATTACK, CURSOR_SHAPE_NORMAL}, CURSOR_SHAPE_NORMAL},
		{"talk, normal", {CURSOR_SHAPE_TALK, CURSOR_SHAPE_NORMAL}, CURSOR_SHAPE_NORMAL},
		{"a second passing shape keeps the memory",
		 {CURSOR_SHAPE_ATTACK, CURSOR_SHAPE_TALK, CURSOR_SHAPE_PICK, CURSOR_SHAPE_NORMAL}, CURSOR_SHAPE_ATTACK},
		{"the latest persistent shape wins",
		 {CURSOR_SHAPE_MAGIC, CURSOR_SHAPE_BUY, CURSOR_SHAPE_TALK, CURSOR_SHAPE_NORMAL}, CURSOR_SHAPE_BUY},
		{"normal twice ends at normal",
		 {CURSOR_SHAPE_ATTACK, CURSOR_SHAPE_TALK, CURSOR_SHAPE_NORMAL, CURSOR_SHAPE_NORMAL}, CURSOR_SHAPE_NORMAL},
		{"camera rotation and back", {CURSOR_SHAPE_SELL, CURSOR_SHAPE_CAMERA_ROTATE, CURSOR_SHAPE_NORMAL}, CURSOR_SHAPE_SELL},
	};
	for (const SCase& c : c_akCases)
	{
		// Both values live through one case's requests. The loop never assigns iRemembered, so
		// ResolveCursorShape has to update it through its argument: talk replaces attack and
		// stores it, then normal brings attack back.
		int iCurrent = CURSOR_SHAPE_NORMAL, iRemembered = CURSOR_SHAPE_NORMAL;
		for (int iRequest : c.kRequests)
			iCurrent = ResolveCursorShape(iRequest, iCurrent, iRemembered);
		EXPECT_EQ(iCurrent, c.iExpected) << c.c_szName;
	}
}

TEST(CursorShape, PersistentShapes)
{
	// The loop starts below zero and includes the count itself, so numbers outside the shapes are
	// asked about too and must not be persistent.
	for (int iShape = -1; iShape <= CURSOR_SHAPE_COUNT; ++iShape)
	{
		bool bExpected = iShape == CURSOR_SHAPE_NORMAL || iShape == CURSOR_SHAPE_ATTACK || iShape == CURSOR_SHAPE_TARGET ||
		                 iShape == CURSOR_SHAPE_MAGIC || iShape == CURSOR_SHAPE_BUY || iShape == CURSOR_SHAPE_SELL;
		EXPECT_EQ(IsPersistentCursorShape(iShape), bExpected) << iShape;
	}
}

TEST(ScriptRandom, BoundsInEitherOrderBothIncluded)
{
	// A fixed seed repeats the same draws in each run, so the check that both bounds turn up
	// cannot fail by chance.
	SetRandomSeed(12345);
	// The last two rows sit at the ends of int, where computing one past a bound would overflow.
	struct SCase { int iA, iB, iLow, iHigh; } const c_akCases[] = {
		{1, 5, 1, 5},
		{5, 1, 1, 5},
		{-3, 3, -3, 3},
		{7, 7, 7, 7},
		{INT_MAX - 2, INT_MAX, INT_MAX - 2, INT_MAX},
		{INT_MIN, INT_MIN + 2, INT_MIN, INT_MIN + 2},
	};
	for (const SCase& c : c_akCases)
	{
		bool bLow = false, bHigh = false;
		// The widest range here has 7 values, so 2000 draws missing a bound would point to an
		// excluded bound, not bad luck.
		for (int i = 0; i < 2000; ++i)
		{
			int iValue = GetScriptRandom(c.iA, c.iB);
			ASSERT_GE(iValue, c.iLow) << c.iA << " " << c.iB;
			ASSERT_LE(iValue, c.iHigh) << c.iA << " " << c.iB;
			bLow  |= iValue == c.iLow;
			bHigh |= iValue == c.iHigh;
		}
		EXPECT_TRUE(bLow && bHigh) << c.iA << " " << c.iB;
	}
}

TEST(ScriptRandom, WholeIntegerRangeDoesNotDivideByZero)
{
	// From INT_MIN to INT_MAX there are 2^32 values, a count that wraps to 0 in 32 bits and would
	// be a zero divisor.
	SetRandomSeed(99);
	std::vector<int> kValues;
	for (int i = 0; i < 4; ++i)
	{
		kValues.push_back(GetScriptRandom(INT_MIN, INT_MAX));
		kValues.push_back(GetScriptRandom(INT_MAX, INT_MIN));
	}
	EXPECT_NE(kValues[0], kValues[1]);	// still drawn, not a fixed answer
}

TEST(GuildMarkPath, TextBeforeTheFirstTgaCutTo255)
{
	const std::string c_strLong(300, 'm');
	// With ".tga" at position 300 the cut to 255 decides; in the last row the early ".tga" does,
	// and the long tail is dropped.
	struct SCase { std::string strIn, strExpected; } const c_akCases[] = {
		{"mark/guild.tga", "mark/guild"},
		{"mark/a.tga.tga", "mark/a"},
		{"mark/a.tga/b", "mark/a"},
		{"mark/noext", "mark/noext"},
		{"mark/upper.TGA", "mark/upper.TGA"},	// the comparison is exact
		{"", ""},
		{c_strLong, c_strLong.substr(0, 255)},
		{c_strLong + ".tga", c_strLong.substr(0, 255)},
		{"m.tga" + c_strLong, "m"},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(TrimGuildMarkPath(c.strIn.c_str()), c.strExpected) << c.strIn;
	// A null path gives an empty string instead of being read.
	EXPECT_EQ(TrimGuildMarkPath(nullptr), "");
}
