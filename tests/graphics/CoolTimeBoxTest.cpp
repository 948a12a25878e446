// The cool-time sweep's triangle fan: the part still to run, clockwise from the top middle, and
// nothing once the cool time is over (or for NaN).
#include "graphics/Screen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	TEST(CoolTimeBox, VertexCountsByProgress)
	{
		struct { float fProgress; uint32_t uVertices; } const c_akCases[] = {
			{0.0f, 10}, {-3.0f, 10}, {0.5f, 6}, {0.25f, 8}, {0.9375f, 3}, {0.99f, 3}, {1.0f, 0}, {7.0f, 0}, {NAN, 0}, {0.6f, 6}};
		for (const auto& c : c_akCases)
		{
			SPDTVertex akFan[COOLTIME_BOX_MAX_VERTICES];
			EXPECT_EQ(BuildCoolTimeBoxFan(50.0f, 40.0f, 16.0f, c.fProgress, 0x80000000, akFan), c.uVertices) << c.fProgress;
		}
	}

	TEST(CoolTimeBox, TheRemainingPartRunsClockwiseFromTheTop)
	{
		SPDTVertex akFan[COOLTIME_BOX_MAX_VERTICES];
		// A fifth done: four fifths remain, ending 0.4 of the way along the left edge's upper half.
		ASSERT_EQ(BuildCoolTimeBoxFan(50.0f, 40.0f, 16.0f, 0.2f, 0x80000000, akFan), 9u);
		const float c_afExpected[9][2] = {{50, 40}, {50, 24}, {66, 24}, {66, 40}, {66, 56}, {50, 56}, {34, 56}, {34, 40}, {34, 33.6f}};
		for (int i = 0; i < 9; ++i)
		{
			EXPECT_NEAR(akFan[i].x, c_afExpected[i][0], 1e-4f) << i;
			EXPECT_NEAR(akFan[i].y, c_afExpected[i][1], 1e-4f) << i;
			EXPECT_EQ(akFan[i].dwColor, 0x80000000u);
		}
	}
}
