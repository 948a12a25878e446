// The radial image sector's triangle fan: how much of the image each percentage reveals, where
// the partial edge point lies, and that nothing is drawn for values outside 0..100 or NaN.
#include "graphics/GraphicImageInstance.h"
#include "graphics/StateManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	// A 40 x 20 image at (100, 50) filling its texture: centre (119.5, 59.5).
	SRadialFanInput Input(float fPercent)
	{
		return SRadialFanInput{fPercent, 100.0f, 50.0f, 20.0f, 10.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF};
	}

	TEST(RadialFan, VertexCountsByPercentage)
	{
		struct { float fPercent; uint32_t uVertices; } const c_akCases[] = {
			{100.0f, 10}, {50.0f, 6}, {37.5f, 5}, {12.5f, 3}, {0.0f, 0}, {150.0f, 0}, {-5.0f, 0}, {-1.0f, 0}, {NAN, 0},
			{31.25f, 5}, {1.0f, 3}};
		for (const auto& c : c_akCases)
		{
			SPDTVertex akFan[RADIAL_FAN_MAX_VERTICES + 4];
			EXPECT_EQ(BuildRadialFan(Input(c.fPercent), akFan), c.uVertices) << c.fPercent;
		}
	}

	TEST(RadialFan, SectorsRunCounterClockwiseFromTheTopCentre)
	{
		SPDTVertex akFan[RADIAL_FAN_MAX_VERTICES];
		ASSERT_EQ(BuildRadialFan(Input(37.5f), akFan), 5u);
		EXPECT_FLOAT_EQ(akFan[0].x, 119.5f);	// the centre
		EXPECT_FLOAT_EQ(akFan[0].y, 59.5f);
		EXPECT_FLOAT_EQ(akFan[1].y, 49.0f);		// top centre
		EXPECT_FLOAT_EQ(akFan[2].x, 99.0f);		// top-left corner
		EXPECT_FLOAT_EQ(akFan[2].y, 49.0f);
		EXPECT_FLOAT_EQ(akFan[3].y, 59.0f);		// left middle
		EXPECT_FLOAT_EQ(akFan[4].y, 69.0f);		// bottom-left corner
		EXPECT_FLOAT_EQ(akFan[4].u, 0.0f);
		EXPECT_FLOAT_EQ(akFan[4].v, 1.0f);

		ASSERT_EQ(BuildRadialFan(Input(31.25f), akFan), 5u);	// two and a half eighths
		EXPECT_FLOAT_EQ(akFan[4].x, 99.0f);		// halfway from the left middle to the bottom-left corner
		EXPECT_FLOAT_EQ(akFan[4].y, 64.0f);
		EXPECT_FLOAT_EQ(akFan[4].v, 0.75f);

		ASSERT_EQ(BuildRadialFan(Input(100.0f), akFan), 10u);	// back at the top centre
		EXPECT_FLOAT_EQ(akFan[9].x, akFan[1].x - 0.5f);
		EXPECT_FLOAT_EQ(akFan[9].y, 49.0f);
	}
}
