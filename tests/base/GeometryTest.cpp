/*
 * Checks that the 2D triangle test counts edges and corners as inside, whichever way the corners
 * run.
 */
#include "base/Geometry.h"

#include <gtest/gtest.h>

TEST(PointInTriangle, InsideEdgesAndOutside)
{
	// The "extended" points lie on an edge's line but beyond its ends: (-1,5) satisfies x + y = 4
	// like the hypotenuse, yet is outside.
	struct SCase { const char* c_szName; float fPX, fPY; bool bInside; };
	// The triangle (0,0) (4,0) (0,4), tried in both windings.
	const SCase c_akCases[] = {
		{"centre",                  1.0f, 1.0f, true},
		{"vertex",                  0.0f, 0.0f, true},
		{"on the bottom edge",      2.0f, 0.0f, true},
		{"on the hypotenuse",       2.0f, 2.0f, true},
		{"on the left edge",        0.0f, 3.0f, true},
		{"outside, past the slope", 3.0f, 3.0f, false},
		{"outside, below",          1.0f, -1.0f, false},
		{"bottom edge extended",    6.0f, 0.0f, false},
		{"left edge extended",      0.0f, -2.0f, false},
		{"hypotenuse extended",     -1.0f, 5.0f, false},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		EXPECT_EQ(IsPointInTriangle2D(0, 0, 4, 0, 0, 4, c_rkCase.fPX, c_rkCase.fPY), c_rkCase.bInside)
		    << c_rkCase.c_szName;
		// Swapping two corners reverses the winding, which flips the sign of edge cross products.
		EXPECT_EQ(IsPointInTriangle2D(0, 0, 0, 4, 4, 0, c_rkCase.fPX, c_rkCase.fPY), c_rkCase.bInside)
		    << c_rkCase.c_szName << " (other winding)";
	}
}
