/*
 * Shared helpers of the maths tests: comparison by component within an absolute tolerance, and a
 * matrix builder.
 */
#pragma once
#include "graphics/GraphicMath.h"

#include <gtest/gtest.h>

#include <cmath>

inline void ExpectNear(const SVector3& a, const SVector3& b, float fTol = 1e-4f)
{
	EXPECT_NEAR(a.x, b.x, fTol);
	EXPECT_NEAR(a.y, b.y, fTol);
	EXPECT_NEAR(a.z, b.z, fTol);
}

inline void ExpectNear(const SMatrix& a, const SMatrix& b, float fTol = 1e-4f)
{
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			EXPECT_NEAR(a(r, c), b(r, c), fTol) << "row " << r << " column " << c;
}

inline SMatrix MakeMatrix(std::initializer_list<float> kValues)
{
	SMatrix M;
	int i = 0;
	/* Values go in row by row, the fifth landing in m[1][0]; pass at most 16. */
	for (float f : kValues)
	{
		M.m[i / 4][i % 4] = f;
		++i;
	}
	return M;
}
