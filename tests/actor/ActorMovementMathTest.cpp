// The self-contained movement pieces: the ease-out curve (its finite 0.01 s form for a zero
// duration), the swept-sphere test, the shortest-way angle blend and the facing angle.
#include "actor/ActorGeometry.h"
#include "actor/EaseOutInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(EaseOutInterpolationTest, StartsAtTwiceTheMeanSpeedAndStopsAtZero)
{
	CEaseOutInterpolation kCurve;
	EXPECT_FALSE(kCurve.IsPlaying());
	kCurve.Setup(0.0f, 100.0f, 1.0f);
	ASSERT_TRUE(kCurve.IsPlaying());
	EXPECT_EQ(kCurve.GetValue(), 0.0f);
	// Setup alone moves nothing; the first delta comes with the first Interpolate.
	EXPECT_EQ(kCurve.GetDelta(), 0.0f);

	// Speed 200 falling by 200 per second: after k steps of 0.1 s the value is 20k - k(k + 1).
	float fSum = 0.0f;
	for (int k = 1; k <= 9; ++k)
	{
		kCurve.Interpolate(0.1f);
		fSum += kCurve.GetDelta();
		// The speed falls before the move, so step k covers (200 - 20k) * 0.1 = 20 - 2k: 18 first,
		// then 16. After nine steps that makes 180 - 90 = 90, where the exact curve would be at
		// 99, so the result depends on the step size.
		EXPECT_NEAR(kCurve.GetValue(), 20.0f * k - k * (k + 1), 1e-3f) << "step " << k;
		EXPECT_TRUE(kCurve.IsPlaying()) << "step " << k;
	}
	EXPECT_NEAR(fSum, 90.0f, 1e-3f);
	EXPECT_GT(kCurve.GetDelta(), 0.0f);	// still moving, slower each step

	kCurve.Interpolate(0.2f);	// past the end
	EXPECT_FALSE(kCurve.IsPlaying());
	// A finished curve answers 0 and not its target of 100, so a caller cannot read the end point
	// from it.
	EXPECT_EQ(kCurve.GetValue(), 0.0f);
	EXPECT_EQ(kCurve.GetDelta(), 0.0f);
}

TEST(EaseOutInterpolationTest, AZeroDurationPlaysOverOneHundredthOfASecond)
{
	// Tiny durations of either sign count as zero too, which keeps the division by the duration
	// finite.
	for (float fDuration : {0.0f, 1e-9f, -1e-9f})
	{
		CEaseOutInterpolation kCurve;
		kCurve.Setup(5.0f, 15.0f, fDuration);
		ASSERT_TRUE(kCurve.IsPlaying()) << fDuration;
		EXPECT_FLOAT_EQ(kCurve.GetRemainingTime(), 0.01f);
		kCurve.Interpolate(0.005f);
		EXPECT_TRUE(std::isfinite(kCurve.GetValue()));
		// The start speed is 2 * 10 / 0.01 = 2000. Half the time brings it down to 1000, and 1000
		// * 0.005 = 5 on top of the start value 5 gives 10.
		EXPECT_NEAR(kCurve.GetValue(), 10.0f, 1e-3f);	// one step of half the time at the halved speed
		EXPECT_TRUE(kCurve.IsPlaying());
		kCurve.Interpolate(0.005f);
		// A little extra time gets past any rounding remainder that two halves of 0.01 may leave.
		kCurve.Interpolate(0.001f);
		EXPECT_FALSE(kCurve.IsPlaying());
		EXPECT_EQ(kCurve.GetValue(), 0.0f);
	}
}

TEST(EaseOutInterpolationTest, InitializeStopsAPlayingCurve)
{
	CEaseOutInterpolation kCurve;
	kCurve.Setup(0.0f, 10.0f, 1.0f);
	kCurve.Interpolate(0.1f);
	kCurve.Initialize();
	EXPECT_FALSE(kCurve.IsPlaying());
	EXPECT_EQ(kCurve.GetValue(), 0.0f);
	EXPECT_EQ(kCurve.GetDelta(), 0.0f);
}

namespace
{
	// The sphere sweeps from kFrom to kTo; equal points make it rest.
	SMovingSphere Sphere(SVector3 kFrom, SVector3 kTo, float fRadius)
	{
		SMovingSphere s;
		s.v3LastPosition = kFrom;
		s.v3Position     = kTo;
		s.fRadius        = fRadius;
		return s;
	}
}

TEST(SweptSphereTest, CapsulesMeetAlongTheirSegments)
{
	struct SCase
	{
		const char*   szName;
		SMovingSphere a, b;
		bool          bHit3D, bHit2D;
	};
	// A hit needs the paths to come within the sum of the radii: 20 apart misses with 9 + 9 = 18
	// and hits with 11 + 11 = 22. The flat test drops z, so the last pair, 100 apart in height
	// only, meets there alone.
	const SCase c_akCases[] = {
		{"crossing paths", Sphere({-100, 0, 0}, {100, 0, 0}, 5), Sphere({0, -100, 0}, {0, 100, 0}, 5), true, true},
		{"parallel, 20 apart, radii 9", Sphere({0, 0, 0}, {100, 0, 0}, 9), Sphere({0, 20, 0}, {100, 20, 0}, 9), false, false},
		{"parallel, 20 apart, radii 11", Sphere({0, 0, 0}, {100, 0, 0}, 11), Sphere({0, 20, 0}, {100, 20, 0}, 11), true, true},
		{"resting spheres touching", Sphere({0, 0, 0}, {0, 0, 0}, 10), Sphere({15, 0, 0}, {15, 0, 0}, 10), true, true},
		{"resting spheres apart", Sphere({0, 0, 0}, {0, 0, 0}, 10), Sphere({25, 0, 0}, {25, 0, 0}, 10), false, false},
		{"sweep passing a resting sphere", Sphere({-50, 8, 0}, {50, 8, 0}, 5), Sphere({0, 0, 0}, {0, 0, 0}, 5), true, true},
		{"segment ends short of it", Sphere({-50, 0, 0}, {-20, 0, 0}, 5), Sphere({0, 0, 0}, {0, 0, 0}, 5), false, false},
		{"above it by 100", Sphere({0, 0, 100}, {0, 0, 100}, 10), Sphere({0, 0, 0}, {0, 0, 0}, 10), false, true},
	};
	for (const SCase& c : c_akCases)
	{
		EXPECT_EQ(TestSweptSpheres(c.a, c.b), c.bHit3D) << c.szName;
		// The order of the two spheres must not change the answer.
		EXPECT_EQ(TestSweptSpheres(c.b, c.a), c.bHit3D) << c.szName << " (swapped)";
		EXPECT_EQ(TestSweptSpheres2D(c.a, c.b), c.bHit2D) << c.szName << " (flat)";
	}
}

TEST(ActorAngleTest, BlendsTakeTheShortWay)
{
	struct SCase
	{
		float a, b, t, fExpected;
	};
	// Results are not wrapped back below 360. For 300 to 60 the target counts as 420, and at t = 1
	// that is the answer. For 270 to 90 it counts as 450, so a quarter of the way is 270 + 45 =
	// 315.
	const SCase c_akCases[] = {
		{350, 10, 0.5f, 360},	// north, not 180
		{10, 350, 0.5f, 360},
		{0, 90, 0.5f, 45},
		{90, 0, 0.5f, 45},
		{270, 90, 0.25f, 315},	// opposite: a tie goes up through 360
		{300, 60, 1.0f, 420},
		{20, 20, 0.5f, 20},
	};
	for (const SCase& c : c_akCases)
		EXPECT_FLOAT_EQ(BlendAngle(c.a, c.b, c.t), c.fExpected) << c.a << " -> " << c.b << " at " << c.t;
}

TEST(ActorAngleTest, FacingAngleTurnsTheMinusYAxis)
{
	struct SCase
	{
		float x, y, fExpected;
	};
	// Offsets from the first point to the second. The angle grows from minus y towards plus x and
	// stays positive, so minus x is 270 and not -90; two equal points give 0.
	const SCase c_akCases[] = {{0, -10, 0}, {10, 0, 90}, {0, 10, 180}, {-10, 0, 270}, {10, -10, 45}, {0, 0, 0}};
	for (const SCase& c : c_akCases)
		EXPECT_NEAR(GetDegreeBetweenPositions(100, 100, 100 + c.x, 100 + c.y), c.fExpected, 1e-3f) << c.x << ", " << c.y;
}
