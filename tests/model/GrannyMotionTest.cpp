// Curve evaluation against a reference evaluator written here in double precision, the dedicated
// evaluators against the general one, the knot cache, control weights and the blend with the rest
// pose, loops, the motion switches and root motion.
#include "model/GrannyMotion.h"
#include "model/GrannyModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
	// De Boor over a window, as the pose sampling defines it, in double precision.
	std::vector<double> Reference(const std::vector<float>& K, const std::vector<float>& C, int dim, int d, double t, double dur, bool under, bool over, bool orient)
	{
		const int n = int(K.size()), last = n - 1;
		// i becomes the first knot above t and stays at the last one when there is none: with
		// knots 0, 1, 2 both t = 1.5 and t = 2 give 2.
		int i = n - 1;
		for (int k = 0; k < n; ++k)
			if (K[size_t(k)] > t)
			{
				i = k;
				break;
			}
		// The evaluation needs controls i - d to i and knots i - d to i + d - 1. The window rules
		// apply when either end leaves the curve, and also when a wrapping end merely touches the
		// last knot, because the first control then stands in for the last.
		const bool window = i - d < 0 || i + d - 1 > last || (over && d > 0 && i + d - 1 >= last);
		auto Src = [&](int idx, double* shift)
		{
			*shift = 0;
			if (!window)
				return idx;
			if (idx < 0)
			{
				if (!under)
					return 0;
				*shift = -dur;
				// The last knot and the first are the same point of the loop, so -1 maps to last -
				// 1. With five knots 0 to 4 and a duration of 4 that is knot 3, moved to time -1.
				// The max keeps short curves inside their arrays.
				return std::max(0, last + idx);
			}
			if (over && idx >= last)
			{
				*shift = dur;
				// The same step forwards: with those five knots index 4 becomes 0 at time 4, and
				// index 5 becomes 1 at time 5.
				return std::min(last, idx - last);
			}
			return std::min(idx, last);
		};
		std::vector<double> knots(size_t(2 * d + 1));
		for (int k = 0; k < 2 * d; ++k)
		{
			double s;
			const int src = Src(i - d + k, &s);
			knots[size_t(k)] = K[size_t(src)] + s;
		}
		std::vector<std::vector<double>> P(size_t(d + 1), std::vector<double>(size_t(dim)));
		bool wrapped = false;
		for (int j = 0; j <= d; ++j)
		{
			double s;
			const int idx = i - d + j;
			const int src = Src(idx, &s);
			wrapped = wrapped || (window && ((idx < 0 && under) || (idx >= last && over)));
			for (int c = 0; c < dim; ++c)
				P[size_t(j)][size_t(c)] = C[size_t(src * dim + c)];
		}
		// q and -q are the same rotation, but blending controls of opposite sign across a wrap
		// would pass near zero. Each control is turned towards the one before it, which has
		// already been turned, so the order matters.
		if (orient && dim == 4 && wrapped)
			for (int j = 1; j <= d; ++j)
			{
				double dot = 0;
				for (int c = 0; c < 4; ++c)
					dot += P[size_t(j)][size_t(c)] * P[size_t(j - 1)][size_t(c)];
				if (dot < 0)
					for (int c = 0; c < 4; ++c)
						P[size_t(j)][size_t(c)] = -P[size_t(j)][size_t(c)];
			}
		// j runs downwards because P[j] is overwritten from P[j - 1], which must still hold the
		// value of the previous round. The result ends up in P[d]; at degree 0 the loop is skipped
		// and control i is the answer.
		for (int r = 1; r <= d; ++r)
			for (int j = d; j >= r; --j)
			{
				const double k0 = knots[size_t(j - 1)], k1 = knots[size_t(d + j - r)];
				// Clamping at an end repeats a knot, so the span can be zero. A factor of 0 then
				// takes the left control instead of dividing by zero.
				const double a = k1 != k0 ? (t - k0) / (k1 - k0) : 0.0;
				for (int c = 0; c < dim; ++c)
					P[size_t(j)][size_t(c)] = (1 - a) * P[size_t(j - 1)][size_t(c)] + a * P[size_t(j)][size_t(c)];
			}
		std::vector<double> out = P[size_t(d)];
		if (dim == 4)
		{
			double l = 0;
			for (double v : out)
				l += v * v;
			l = std::sqrt(l);
			if (l > 0)
				for (double& v : out)
					v /= l;
		}
		return out;
	}

	SCurveBinding Bind(const std::vector<float>& K, const std::vector<float>& C, int dim, int d)
	{
		return SCurveBinding{uint32_t(d), uint32_t(dim), uint32_t(K.size()), K.data(), C.data()};
	}
}

TEST(GrannyMotionTest, HandComputedValues)
{
	const std::vector<float> K = {0, 1, 2}, C = {0, 0, 0, 10, 20, 30, 40, 40, 40};
	float f[3];
	// One cache index is carried through the calls below, also on to curves with fewer knots,
	// where it may lie past the end.
	int32_t iCache = 0;
	EvaluateCurve(Bind(K, C, 3, 1), 0.25f, 2.0f, false, false, &iCache, false, f);	// linear between controls 0 and 1
	EXPECT_FLOAT_EQ(f[0], 2.5f);
	EXPECT_FLOAT_EQ(f[2], 7.5f);
	EvaluateCurve(Bind(K, C, 3, 1), 1.5f, 2.0f, false, false, &iCache, false, f);
	EXPECT_FLOAT_EQ(f[0], 25.0f);
	EXPECT_EQ(iCache, 2);
	EvaluateCurve(Bind(K, C, 3, 1), 2.0f, 2.0f, false, false, &iCache, false, f);	// at the last knot: the last control
	EXPECT_FLOAT_EQ(f[1], 40.0f);
	EvaluateCurve(Bind(K, C, 3, 0), 0.5f, 2.0f, false, false, &iCache, false, f);	// steps take control i, the first knot after t
	EXPECT_FLOAT_EQ(f[0], 10.0f);
	const std::vector<float> K1 = {0}, C1 = {1, 2, 3};
	EvaluateCurve(Bind(K1, C1, 3, 0), 7.0f, 2.0f, true, true, &iCache, false, f);	// a constant
	EXPECT_FLOAT_EQ(f[2], 3.0f);
	// Equal controls stay equal under any degree, windows included (partition of unity).
	const std::vector<float> K5 = {0, 1, 2, 3, 4}, C5(15, 6.0f);
	for (int d = 2; d <= 3; ++d)
		for (float t : {0.0f, 0.5f, 2.2f, 3.9f})
		{
			EvaluateCurve(Bind(K5, C5, 3, d), t, 4.0f, true, true, &iCache, false, f);
			EXPECT_NEAR(f[1], 6.0f, 1e-5f) << d << " " << t;
		}
	// An orientation is normalised; a zero quaternion stays zero.
	const std::vector<float> KQ = {0, 1}, CQ = {0, 0, 0, 2, 0, 0, 0, 2}, CZ(8, 0.0f);
	float q[4];
	EvaluateCurve(Bind(KQ, CQ, 4, 1), 0.5f, 1.0f, false, false, &iCache, true, q);
	EXPECT_FLOAT_EQ(q[3], 1.0f);
	EvaluateCurve(Bind(KQ, CZ, 4, 1), 0.5f, 1.0f, false, false, &iCache, true, q);
	EXPECT_EQ(q[3], 0.0f);
}

TEST(GrannyMotionTest, EvaluatorsMatchTheReferenceAndEachOther)
{
	std::mt19937 kRandom(7);
	std::uniform_real_distribution<float> kValue(-1.0f, 1.0f);
	int iCases = 0;
	for (int dim : {3, 4, 9})
		for (int d = 0; d <= 3; ++d)
			for (int n : {d + 1, d + 2, 6, 9})
				for (int iFlags = 0; iFlags < 4; ++iFlags)
				{
					std::vector<float> K(static_cast<size_t>(n)), C(static_cast<size_t>(n * dim));
					float fTime = 0.0f;
					for (int k = 0; k < n; ++k)
					{
						K[size_t(k)] = fTime;
						fTime += 0.1f + 0.4f * std::abs(kValue(kRandom));
					}
					for (float& c : C)
						c = kValue(kRandom);
					const float c_fDuration = K.back();
					const bool bUnder = iFlags & 1, bOver = iFlags & 2;
					int32_t iCacheA = 0, iCacheB = 0;
					for (int s = 0; s <= 20; ++s)
					{
						const float t = c_fDuration * float(s) / 20.0f;
						float afA[9], afB[9];
						EvaluateCurve(Bind(K, C, dim, d), t, c_fDuration, bUnder, bOver, &iCacheA, dim == 4, afA);
						EvaluateCurveGeneral(Bind(K, C, dim, d), t, c_fDuration, bUnder, bOver, &iCacheB, dim == 4, afB);
						const std::vector<double> c_vecRef = Reference(K, C, dim, d, t, c_fDuration, bUnder, bOver, dim == 4);
						for (int c = 0; c < dim; ++c)
						{
							// The two evaluators must agree exactly, while the double precision
							// reference is met within a tolerance.
							ASSERT_EQ(afA[c], afB[c]) << "dim " << dim << " degree " << d << " t " << t;
							ASSERT_NEAR(afA[c], c_vecRef[size_t(c)], 2e-4) << "dim " << dim << " degree " << d << " knots " << n << " flags " << iFlags << " t " << t;
						}
						++iCases;
					}
				}
	// 3 dimensions * 4 degrees * 4 knot counts * 4 flag pairs * 21 times make 4032 cases; the
	// bound catches loops that stop running.
	EXPECT_GT(iCases, 1000);
}

TEST(GrannyMotionTest, KnotSearchFromTheCacheAndByBisection)
{
	const float K[] = {0, 1, 2, 3, 4, 5};
	struct SCase { int32_t iCache; float t; int32_t iAnswer; };
	// The answer is the first knot above t, so t = 1, right on a knot, gives 2, and a time past
	// the end gives the last index, 5. The cached values -4 and 99 lie outside the array and must
	// not be used as an index.
	const SCase c_akCases[] = {{0, 0.0f, 1}, {1, 0.5f, 1}, {1, 1.0f, 2}, {2, 2.5f, 3}, {5, 0.2f, 1}, {0, 4.5f, 5}, {3, 9.0f, 5}, {0, -1.0f, 0}, {-4, 3.5f, 4}, {99, 1.5f, 2}};
	for (const SCase& c : c_akCases)
	{
		int32_t iCache = c.iCache;
		EXPECT_EQ(FindKnot(K, 6, c.t, &iCache), c.iAnswer) << c.t;
		EXPECT_EQ(iCache, c.iAnswer);
	}
}

namespace
{
	// A one-bone binding whose position is a constant curve.
	struct SPositionMotion
	{
		std::vector<float> vecKnots = {0.0f};
		std::vector<float> vecControls;
		SBoundTrackGroup   kGroup;

		SPositionMotion(float x, float fDuration = 1.0f, uint8_t byMode = 0)
		{
			vecControls = {x, 0, 0};
			kGroup.fDuration = fDuration;
			kGroup.vecTracks.resize(1);
			kGroup.vecHasTrack = {1};
			kGroup.vecMode = {byMode};
			kGroup.vecTracks[0].abyKind[COMPONENT_POSITION] = CURVE_CONSTANT;
			// The group points into this object's own vectors, so the object must outlive the
			// group's use, a copy would still point at the original, and vecControls has to be
			// filled before this line.
			kGroup.vecTracks[0].akCurve[COMPONENT_POSITION] = {0, 3, 1, vecKnots.data(), vecControls.data()};
		}
	};

	std::unique_ptr<SMotionControl> Control(const SBoundTrackGroup& c_rk, float fWeight)
	{
		auto pk = std::make_unique<SMotionControl>();
		pk->c_pkBinding = &c_rk;
		pk->fWeight = fWeight;
		pk->iLoopCount = 0;
		return pk;
	}

	float PoseX(std::vector<std::unique_ptr<SMotionControl>>& rvec, float fRestX = 100.0f)
	{
		SK4GTransform kRest, kOut;
		kRest.afPosition[0] = fRestX;
		SampleLocalPose(rvec, &kRest, 1, 0.2f, &kOut);
		EXPECT_EQ(kOut.dwFlags, 7u);
		return kOut.afPosition[0];
	}
}

TEST(GrannyMotionTest, WeightsAndTheFillWithTheRestPose)
{
	SPositionMotion a(10.0f), b(30.0f);
	struct SCase { const char* c_szName; std::vector<float> vecWeights; float fX; };
	// A total weight below 0.2 is topped up to 0.2 with the rest pose at x = 100. For 0.19 that
	// gives (1.9 + 1) / 0.2 = 14.5; for twice 0.05 it gives (0.5 + 1.5 + 10) / 0.2 = 60.
	const SCase c_akCases[] = {
		{"weight 0.001 contributes nothing", {0.001f}, 100.0f},
		{"weight 0.2 is sampled directly", {0.2f}, 10.0f},
		{"weight 0.19 is filled with the rest pose", {0.19f}, (10.0f * 0.19f + 100.0f * 0.01f) / 0.2f},
		{"two of 0.05: halfway between the blend and the rest", {0.05f, 0.05f}, (20.0f + 100.0f) / 2.0f},
		{"two full weights blend evenly", {1.0f, 1.0f}, 20.0f},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		std::vector<std::unique_ptr<SMotionControl>> vec;
		for (size_t i = 0; i < c.vecWeights.size(); ++i)
			vec.push_back(Control(i ? b.kGroup : a.kGroup, c.vecWeights[i]));
		EXPECT_NEAR(PoseX(vec), c.fX, 1e-4f);
	}
}

TEST(GrannyMotionTest, EaseCurvesAndTheirEnds)
{
	SPositionMotion a(10.0f);
	SMotionControl c;
	c.c_pkBinding = &a.kGroup;
	c.bEaseIn = 1;
	c.fEaseInStart = 1.0f;
	c.fEaseInEnd = 2.0f;
	c.fClock = 0.5f;
	EXPECT_FLOAT_EQ(GetControlWeight(c), 0.0f);
	c.fClock = 1.5f;
	EXPECT_FLOAT_EQ(GetControlWeight(c), 0.5f);	// (0, 0, 1, 1) at u = 0.5
	c.fClock = 2.5f;
	EXPECT_FLOAT_EQ(GetControlWeight(c), 1.0f);
	c.bEaseOut = 1;
	c.fEaseOutStart = 2.0f;
	c.fEaseOutEnd = 2.0f;	// a zero-length span
	c.fClock = 2.0f;
	// With start and end equal there is no span to divide by: the fade counts as finished at its
	// start.
	EXPECT_FLOAT_EQ(GetControlWeight(c), 0.0f);
	c.fClock = 3.0f;
	EXPECT_FLOAT_EQ(GetControlWeight(c), 0.0f);
	c.fWeight = 0.5f;
	// Ease-out is switched off because it would hold the weight at 0. The finished ease-in leaves
	// a factor of 1, so fWeight shows alone.
	c.bEaseOut = 0;
	EXPECT_FLOAT_EQ(GetControlWeight(c), 0.5f);
}

TEST(GrannyMotionTest, OrientationHemisphereModes)
{
	// Two controls with opposite quaternions of the same rotation.
	std::vector<float> K = {0.0f}, Q1 = {0, 0, 0.6f, 0.8f}, Q2 = {0, 0, -0.6f, -0.8f};
	// Q is taken by reference because the returned group keeps pointers into K and Q; a local copy
	// would be gone by the time the pose is sampled.
	auto Group = [&](std::vector<float>& Q, uint8_t byMode)
	{
		SBoundTrackGroup k;
		k.fDuration = 1.0f;
		k.vecTracks.resize(1);
		k.vecHasTrack = {1};
		k.vecMode = {byMode};
		k.vecTracks[0].abyKind[COMPONENT_ORIENTATION] = CURVE_CONSTANT;
		k.vecTracks[0].akCurve[COMPONENT_ORIENTATION] = {0, 4, 1, K.data(), Q.data()};
		return k;
	};
	struct SCase { uint8_t byMode; float fW; };
	// Mode 0 adds as they are (they cancel to zero), mode 2 and 3 turn the second to the first's
	// hemisphere, mode 1 negates every sample.
	for (const SCase& c : {SCase{0, 0.0f}, SCase{2, 0.8f}, SCase{3, 0.8f}, SCase{1, 0.0f}})
	{
		SCOPED_TRACE(int(c.byMode));
		SBoundTrackGroup g1 = Group(Q1, c.byMode), g2 = Group(Q2, c.byMode);
		std::vector<std::unique_ptr<SMotionControl>> vec;
		vec.push_back(Control(g1, 1.0f));
		vec.push_back(Control(g2, 1.0f));
		SK4GTransform kRest, kOut;
		SampleLocalPose(vec, &kRest, 1, 0.2f, &kOut);
		// The sign is dropped since q and -q are one rotation. Mode 1 negates both samples, so
		// they remain opposite and cancel as in mode 0.
		EXPECT_NEAR(std::abs(kOut.afOrientation[3]), c.fW, 1e-5f);
	}
}

TEST(GrannyMotionTest, RootMotionWithAndWithoutAPeriodicLoop)
{
	SBoundTrackGroup kStraight;
	kStraight.fDuration = 2.0f;
	kStraight.bAccumulation = true;
	kStraight.afLoopTranslation[1] = 100.0f;
	std::vector<std::unique_ptr<SMotionControl>> vec;
	vec.push_back(Control(kStraight, 1.0f));
	// The local clock marks the end of the span, so half a second back runs from 0.5 to 1.0,
	// inside one loop.
	vec[0]->fLocalClock = 1.0f;
	float t[3], r[3];
	GetRootMotion(vec, 0.5f, t, r);
	EXPECT_FLOAT_EQ(t[1], 25.0f);	// half a second of 100 per 2 seconds
	EXPECT_FLOAT_EQ(r[2], 0.0f);

	SBoundTrackGroup kCircle = kStraight;
	kCircle.bPeriodicLoop = true;
	// By the values expected below, 10 is the radius, half a second turns by 0.5 radians and the
	// rise is 2 per second. The copied 100 of straight travel no longer counts.
	const float P[12] = {10.0f, 1.0f, 2.0f, 1, 0, 0, 0, 1, 0, 0, 0, 1};
	std::memcpy(kCircle.afPeriodicLoop, P, sizeof(P));
	vec[0]->c_pkBinding = &kCircle;
	GetRootMotion(vec, 0.5f, t, r);
	EXPECT_NEAR(t[0], (std::cos(0.5f) - 1.0f) * 10.0f, 1e-5f);
	EXPECT_NEAR(t[1], std::sin(0.5f) * 10.0f, 1e-5f);
	EXPECT_NEAR(t[2], 0.5f * 2.0f, 1e-5f);
	EXPECT_NEAR(r[2], 0.5f, 1e-6f);

	// The last loop of a finite count limits the span to the duration; a duration of 0 moves nothing.
	vec[0]->c_pkBinding = &kStraight;
	vec[0]->iLoopCount = 1;
	vec[0]->fLocalClock = 2.2f;
	GetRootMotion(vec, 0.5f, t, r);
	// The span would run from 1.7 to 2.2 but is cut at the duration of 2.0, which leaves 0.3
	// seconds at 50 per second, or 15.
	EXPECT_FLOAT_EQ(t[1], 0.3f * 50.0f);
	kStraight.fDuration = 0.0f;
	vec[0]->fLocalClock = 0.0f;
	GetRootMotion(vec, 0.5f, t, r);
	EXPECT_EQ(t[1], 0.0f);
	vec[0]->c_pkBinding = nullptr;
	GetRootMotion(vec, 0.5f, t, r);
	EXPECT_EQ(t[1], 0.0f);
}
