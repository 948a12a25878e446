/*
 * Checks the matrix, vector, quaternion, angle and colour functions against values worked out by
 * hand. Most matrix cases build a matrix, send a point through Transform and compare the result
 * within a tolerance; exact comparison is kept for results that must match bit for bit. Vectors
 * are rows, so a product applies its left factor first and a translation sits in the last row. The
 * tests share no state and can run in any order.
 */
#include "MathTestUtil.h"

#include "graphics/GraphicMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	// Vec3TransformCoord divides by the resulting w, so the projection tests can read the final
	// depth straight from z.
	SVector3 Transform(const SVector3& p, const SMatrix& M)
	{
		SVector3 r;
		Vec3TransformCoord(&r, p, M);
		return r;
	}
}

TEST(MatrixMath, MultiplyAppliesTheLeftMatrixFirst)
{
	// Scale by 2, then move by (1, 2, 3): the point (1, 1, 1) lands on (3, 4, 5).
	SMatrix S, T, M;
	MatrixScaling(&S, 2, 2, 2);
	MatrixTranslation(&T, 1, 2, 3);
	MatrixMultiply(&M, S, T);
	ExpectNear(Transform(SVector3(1, 1, 1), M), SVector3(3, 4, 5));
	// With the factors swapped the move comes first: (1, 1, 1) goes to (2, 3, 4) and is then
	// doubled.
	MatrixMultiply(&M, T, S);
	ExpectNear(Transform(SVector3(1, 1, 1), M), SVector3(4, 6, 8));
}

TEST(MatrixMath, MultiplyIntoAnInputGivesTheSameResult)
{
	SMatrix A = MakeMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
	SMatrix B = MakeMatrix({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 2, 0, 0, 4, 0, 1});
	SMatrix kSeparate, kAliased = A, kAliasedRight = B;
	MatrixMultiply(&kSeparate, A, B);
	// Writing an element before its row or column has been fully read would spoil the later sums,
	// so the output is tried once as the left input and once as the right.
	MatrixMultiply(&kAliased, kAliased, B);
	MatrixMultiply(&kAliasedRight, A, kAliasedRight);
	// The entries are small whole numbers that a float holds exactly, so no tolerance is needed.
	EXPECT_EQ(kAliased, kSeparate);
	EXPECT_EQ(kAliasedRight, kSeparate);
	// Row 0 by hand: (1·2 + 3·1, 2·1 + 4·4, 1·1 + 3·2, 2·3 + 4·1).
	EXPECT_FLOAT_EQ(kSeparate(0, 0), 5);
	EXPECT_FLOAT_EQ(kSeparate(0, 1), 18);
	EXPECT_FLOAT_EQ(kSeparate(0, 2), 7);
	EXPECT_FLOAT_EQ(kSeparate(0, 3), 10);
}

TEST(MatrixMath, InverseAndDeterminant)
{
	float fDet = 0;
	SMatrix I, kOut;
	// On success the return value is the output pointer, on failure it is null, so it doubles as
	// the success flag.
	ASSERT_EQ(MatrixInverse(&kOut, &fDet, I), &kOut);
	EXPECT_FLOAT_EQ(fDet, 1);
	EXPECT_EQ(kOut, I);

	// diag(2, 4, 8) with translation (1, 2, 3): determinant 64, inverse by hand.
	SMatrix M = MakeMatrix({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1});
	EXPECT_FLOAT_EQ(MatrixDet(M), 64);
	ASSERT_TRUE(MatrixInverse(&kOut, &fDet, M));
	// The last row is the negated translation scaled by the inverse diagonal: -1 · 0.5, -2 · 0.25
	// and -3 · 0.125.
	ExpectNear(kOut, MakeMatrix({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1}));

	// A row of zeros makes the determinant 0. The 7s and the 42 are markers: a failed inversion
	// must leave both outputs as the caller had them.
	SMatrix kZeroRow = MakeMatrix({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3});
	SMatrix kUntouched = MakeMatrix({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
	kOut = kUntouched;
	fDet = 42;
	EXPECT_EQ(MatrixInverse(&kOut, &fDet, kZeroRow), nullptr);
	EXPECT_EQ(kOut, kUntouched);
	EXPECT_EQ(fDet, 42);
}

TEST(MatrixMath, RotationsFollowTheRowVectorConvention)
{
	const float c_fQuarter = c_fPi / 2;
	SMatrix M;
	struct SCase { const char* c_szName; SMatrix kMatrix; SVector3 kIn, kOut; };
	SMatrix kZ, kAxis, kYpr, kQuat;
	MatrixRotationZ(&kZ, c_fQuarter);
	MatrixRotationAxis(&kAxis, SVector3(0, 0, 5), c_fQuarter);	// the axis is normalised
	MatrixRotationYawPitchRoll(&kYpr, c_fQuarter, 0, 0);		// yaw turns about y
	SQuaternion q;
	QuaternionRotationAxis(&q, SVector3(1, 0, 0), c_fQuarter);
	MatrixRotationQuaternion(&kQuat, q);
	// Each quarter turn carries one axis onto another, so a transposed matrix, which turns the
	// other way, shows up as a flipped sign.
	const SCase aCases[] = {
		{"z", kZ, {1, 0, 0}, {0, 1, 0}},
		{"axis z", kAxis, {1, 0, 0}, {0, 1, 0}},
		{"yaw", kYpr, {1, 0, 0}, {0, 0, -1}},
		{"quaternion about x", kQuat, {0, 1, 0}, {0, 0, 1}},
	};
	for (const SCase& c : aCases)
	{
		SCOPED_TRACE(c.c_szName);
		ExpectNear(Transform(c.kIn, c.kMatrix), c.kOut);
	}
	// Roll first, then pitch, then yaw.
	MatrixRotationYawPitchRoll(&M, c_fQuarter, c_fQuarter, c_fQuarter);
	SMatrix kRoll, kPitch, kYaw, kExpected;
	MatrixRotationZ(&kRoll, c_fQuarter);
	MatrixRotationX(&kPitch, c_fQuarter);
	MatrixRotationY(&kYaw, c_fQuarter);
	MatrixMultiply(&kExpected, kRoll, kPitch);
	// The output is also the left input here, which MatrixMultiply allows.
	MatrixMultiply(&kExpected, kExpected, kYaw);
	ExpectNear(M, kExpected);
	// (1, 0, 0): roll to (0, 1, 0), pitch to (0, 0, 1), yaw to (1, 0, 0).
	ExpectNear(Transform(SVector3(1, 0, 0), M), SVector3(1, 0, 0));
}

TEST(MatrixMath, QuaternionYawPitchRollMatchesTheMatrix)
{
	SQuaternion q;
	// Three unequal angles of mixed sign keep a swapped axis or a wrong order from cancelling out.
	QuaternionRotationYawPitchRoll(&q, 0.3f, -0.7f, 1.1f);
	SMatrix kFromQuat, kDirect;
	MatrixRotationQuaternion(&kFromQuat, q);
	MatrixRotationYawPitchRoll(&kDirect, 0.3f, -0.7f, 1.1f);
	ExpectNear(kFromQuat, kDirect);
}

TEST(MatrixMath, LookAtIsRightHanded)
{
	SMatrix V;
	MatrixLookAt(&V, SVector3(0, 0, 10), SVector3(0, 0, 0), SVector3(0, 1, 0));
	ExpectNear(Transform(SVector3(0, 0, 0), V), SVector3(0, 0, -10));	// the target lies along -z
	ExpectNear(Transform(SVector3(1, 0, 0), V), SVector3(1, 0, -10));
	// The eye looks along +y with z up, so a point 5 above the target gets view y 5 and stays 10
	// ahead, at z -10.
	MatrixLookAt(&V, SVector3(0, -10, 0), SVector3(0, 0, 0), SVector3(0, 0, 1));
	ExpectNear(Transform(SVector3(0, 0, 5), V), SVector3(0, 5, -10));

	// Up parallel to the view: the x and y axes are zero.
	MatrixLookAt(&V, SVector3(0, 0, 10), SVector3(0, 0, 0), SVector3(0, 0, 1));
	// Columns 0 and 1 of the first three rows hold the x and y axes. The exact comparison also
	// fails on NaN, which dividing by a zero length would give.
	for (int r = 0; r < 3; ++r)
	{
		EXPECT_EQ(V(r, 0), 0.0f);
		EXPECT_EQ(V(r, 1), 0.0f);
	}
}

TEST(MatrixMath, ProjectionsMapDepthToZeroAndOne)
{
	SMatrix P;
	// A field of view of 90 degrees gives a y scale of 1 / tan(45°) = 1, and the aspect of 2
	// halves it for x. The -1 at (2, 3) makes w equal to -z, the distance ahead of the eye.
	MatrixPerspectiveFov(&P, c_fPi / 2, 2.0f, 1.0f, 101.0f);
	EXPECT_FLOAT_EQ(P(0, 0), 0.5f);
	EXPECT_FLOAT_EQ(P(1, 1), 1.0f);
	EXPECT_FLOAT_EQ(P(2, 3), -1.0f);
	EXPECT_FLOAT_EQ(P(3, 3), 0.0f);
	EXPECT_NEAR(Transform(SVector3(0, 0, -1), P).z, 0.0f, 1e-5f);
	EXPECT_NEAR(Transform(SVector3(0, 0, -101), P).z, 1.0f, 1e-5f);

	// Half of 200 by 100 puts the corner (100, 50) at (1, 1); the planes lie at z -10 and -110.
	MatrixOrtho(&P, 200, 100, 10, 110);
	ExpectNear(Transform(SVector3(100, 50, -10), P), SVector3(1, 1, 0));
	ExpectNear(Transform(SVector3(-100, -50, -110), P), SVector3(-1, -1, 1));

	// A bottom of 600 and a top of 0 turn y over, so the screen origin is the upper left corner.
	// Depth 0 lies halfway between -1 and 1, hence 0.5.
	MatrixOrthoOffCenter(&P, 0, 800, 600, 0, -1, 1);
	ExpectNear(Transform(SVector3(0, 0, 0), P), SVector3(-1, 1, 0.5f));
	ExpectNear(Transform(SVector3(800, 600, 0), P), SVector3(1, -1, 0.5f));
}

TEST(VectorMath, NormalisingZeroGivesZero)
{
	ExpectNear(Vec3Normalized(SVector3(0, 0, 0)), SVector3(0, 0, 0));
	ExpectNear(Vec3Normalized(SVector3(3, 0, 4)), SVector3(0.6f, 0, 0.8f));
	SVector2 v;
	Vec2Normalize(&v, SVector2{0, 0});
	EXPECT_EQ(v.x, 0.0f);
	EXPECT_EQ(v.y, 0.0f);
	SPlane p;
	// The length is that of the normal alone, and d is scaled with it: (0, 0, 2, 4) has length 2
	// and becomes (0, 0, 1, 2). A zero normal clears d too.
	PlaneNormalize(&p, SPlane{0, 0, 0, 5});
	EXPECT_EQ(p.d, 0.0f);
	PlaneNormalize(&p, SPlane{0, 0, 2, 4});
	EXPECT_FLOAT_EQ(p.c, 1);
	EXPECT_FLOAT_EQ(p.d, 2);
}

TEST(VectorMath, TransformsOfPointsNormalsAndFourVectors)
{
	// The 0.5 in the last column of row 2 makes w = 1 + 0.5 · z for a point.
	SMatrix M = MakeMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f, 4, 5, 6, 1});
	SVector3 r;
	Vec3TransformCoord(&r, SVector3(2, 0, 2), M);	// w = 2: (6, 5, 8) / 2
	ExpectNear(r, SVector3(3, 2.5f, 4));
	Vec3TransformNormal(&r, SVector3(2, 0, 2), M);	// no translation
	ExpectNear(r, SVector3(2, 0, 2));
	SVector4 v;
	// An input w of 0 leaves out the translation row, and nothing is divided by the resulting 0.5:
	// x stays 1 instead of becoming 2.
	Vec4Transform(&v, SVector4{1, 1, 1, 0}, M);
	EXPECT_FLOAT_EQ(v.w, 0.5f);
	EXPECT_FLOAT_EQ(v.x, 1);
}

TEST(QuaternionMath, ProductAndTwoVectorRotations)
{
	SQuaternion a, b, ab;
	QuaternionRotationAxis(&a, SVector3(0, 0, 1), c_fPi / 2);
	QuaternionRotationAxis(&b, SVector3(1, 0, 0), c_fPi / 2);
	QuaternionMultiply(&ab, a, b);	// a, then b
	SMatrix M;
	MatrixRotationQuaternion(&M, ab);
	ExpectNear(Transform(SVector3(1, 0, 0), M), SVector3(0, 0, 1));	// z takes x to y, then x takes y to z

	struct SCase { SVector3 kFrom, kTo; SQuaternion qExpected; };
	const float h = std::sqrt(0.5f);
	// Equal directions give the identity. Opposite ones fix no axis by themselves; for x to -x a
	// half turn about z is expected. A quarter turn has sin 45° = cos 45° = h in z and w.
	for (const SCase& c : {SCase{{1, 0, 0}, {1, 0, 0}, {0, 0, 0, 1}},
	                       SCase{{1, 0, 0}, {-1, 0, 0}, {0, 0, 1, 0}},
	                       SCase{{1, 0, 0}, {0, 1, 0}, {0, 0, h, h}}})
	{
		SQuaternion q;
		QuaternionFromTwoVectors(&q, c.kFrom, c.kTo);
		EXPECT_NEAR(q.x, c.qExpected.x, 1e-5f);
		EXPECT_NEAR(q.y, c.qExpected.y, 1e-5f);
		EXPECT_NEAR(q.z, c.qExpected.z, 1e-5f);
		EXPECT_NEAR(q.w, c.qExpected.w, 1e-5f);
	}
}

TEST(AngleMath, DegreesBetweenScreenPoints)
{
	struct SCase { int x1, y1, x2, y2; float fDegrees; };
	// The angle belongs to the direction from the first point to the second, counted from +y
	// towards +x: (10, 0) to (0, 0) runs along -x and gives 270. Straight along +y gives 360, not
	// 0.
	for (const SCase& c : {SCase{10, 0, 0, 0, 270}, SCase{0, 10, 0, 0, 180}, SCase{-10, 0, 0, 0, 90},
	                       SCase{0, -10, 0, 0, 360}})
		EXPECT_NEAR(GetDegreeBetween(c.x1, c.y1, c.x2, c.y2), c.fDegrees, 1e-3f) << c.x1 << "," << c.y1;
	// The signed form also starts at +y but is negative on the -x side.
	EXPECT_NEAR(GetSignedDegreeFromDirection(SVector3(0, 1, 0)), 0, 1e-3f);
	EXPECT_NEAR(GetSignedDegreeFromDirection(SVector3(1, 0, 0)), 90, 1e-3f);
	EXPECT_NEAR(GetSignedDegreeFromDirection(SVector3(-1, 0, 0)), -90, 1e-3f);
}

TEST(ColourMath, PackTruncatesEachChannel)
{
	// Channels are passed red first and alpha last, while alpha takes the top byte. 0.5 · 255 =
	// 127.5 is cut to 127, 0x7F; rounding would give 0x80.
	EXPECT_EQ(PackColorARGB(1, 0.5f, 0, 1), 0xFFFF7F00u);
	EXPECT_EQ(PackColorARGB(0, 0, 1, 0.5f), 0x7F0000FFu);
	EXPECT_EQ(PackColorARGB(2, 0, 0, 0), 0x00FE0000u);	// 510 modulo 256
	EXPECT_TRUE(IsFiniteFloat(1.0f));
	EXPECT_FALSE(IsFiniteFloat(std::nanf("")));
	EXPECT_FALSE(IsFiniteFloat(INFINITY));
}
