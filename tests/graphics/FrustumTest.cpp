/*
 * Checks the view geometry: the frustum's planes and bounding sphere, the triangle, box and mesh
 * hit tests, and the picking ray from a screen point to the ground. The fixture derives a view and
 * a projection matrix from one simple camera, and CScreenMath turns them into the frustum and the
 * rays that the tests query. The expected numbers follow by hand from the cameras set up here, so
 * moving a camera or changing its angle or its near and far distances changes them too.
 */
#include "MathTestUtil.h"

#include "graphics/Camera.h"
#include "graphics/Frustum.h"
#include "graphics/GraphicCollisionObject.h"
#include "graphics/ScreenMath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// A camera at the origin looking along +y with z up, 90 degrees wide, square, near 10, far 1000.
	struct ViewFixture : testing::Test
	{
		CCamera  kCamera;
		SMatrix  kProj;
		CFrustum kFrustum;

		void SetUp() override
		{
			kCamera.SetViewParams(SVector3(0, 0, 0), SVector3(0, 100, 0), SVector3(0, 0, 1));
			MatrixPerspectiveFov(&kProj, 90 * c_fDegToRad, 1.0f, 10.0f, 1000.0f);
			// The angle, aspect, near and far repeat what the projection was built from. They have
			// to agree with it, or the frustum would be described by two different volumes.
			CScreenMath::BuildViewFrustum(&kFrustum, kCamera.GetViewMatrix(), kProj, 90, 1.0f, 10.0f, 1000.0f,
			                              kCamera.GetEye(), kCamera.GetView());
		}
	};
}

TEST_F(ViewFixture, PlanesPointInsideAndAreNormalised)
{
	// Near: y = 10 facing +y; far: y = 1000 facing -y; the side planes at 45 degrees.
	const SPlane& n = kFrustum.GetPlane(CFrustum::PLANE_NEAR);
	// The inner side is where b * y + d is positive: at y = 500 the near plane gives 500 - 10 =
	// 490 and the far plane -500 + 1000 = 500.
	EXPECT_NEAR(n.b, 1.0f, 1e-4f);
	EXPECT_NEAR(n.d, -10.0f, 1e-2f);
	const SPlane& f = kFrustum.GetPlane(CFrustum::PLANE_FAR);
	EXPECT_NEAR(f.b, -1.0f, 1e-4f);
	EXPECT_NEAR(f.d, 1000.0f, 1e-1f);
	for (int i = 0; i < CFrustum::PLANE_COUNT; ++i)
	{
		const SPlane& p = kFrustum.GetPlane(i);
		EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-4f) << i;
		EXPECT_GT(PlaneDotCoord(p, SVector3(0, 500, 0)), 0.0f) << i;	// a point inside is on every inner side
	}
	EXPECT_TRUE(kFrustum.IsSphereUsed());
	// The centre lies on the view axis halfway between near and far: (10 + 1000) / 2 = 505.
	ExpectNear(kFrustum.GetSphereCentre(), SVector3(0, 505, 0));
}

TEST_F(ViewFixture, SphereTests)
{
	struct SCase { const char* c_szName; SVector3 kCentre; float fRadius; CFrustum::EViewState eState; };
	// The state follows from the signed distance to a plane against the radius. For the near plane
	// that is y - 10: y = 15 gives 5, equal to the radius and still partial, while y = 5 gives -5
	// and is already outside. For the left plane (500 - 600) / sqrt(2) is about -71, well past a
	// radius of 10; the point (500, 500, 0) lies on the right plane itself.
	const SCase aCases[] = {
		{"well inside", {0, 500, 0}, 10, CFrustum::VIEW_INSIDE},
		{"behind the eye", {0, -100, 0}, 10, CFrustum::VIEW_OUTSIDE},
		{"beyond far", {0, 1100, 0}, 10, CFrustum::VIEW_OUTSIDE},
		{"crossing the near plane", {0, 10, 0}, 5, CFrustum::VIEW_PARTIAL},
		{"touching the near plane from inside", {0, 15, 0}, 5, CFrustum::VIEW_PARTIAL},
		{"touching the near plane from outside", {0, 5, 0}, 5, CFrustum::VIEW_OUTSIDE},
		{"off to the left", {-600, 500, 0}, 10, CFrustum::VIEW_OUTSIDE},
		{"on the right edge", {500, 500, 0}, 10, CFrustum::VIEW_PARTIAL},
	};
	for (const SCase& c : aCases)
		EXPECT_EQ(kFrustum.ViewVolumeTest(c.kCentre, c.fRadius), c.eState) << c.c_szName;

	// The bounding sphere is tested first: the plane tests alone cannot reject beyond the corners.
	CFrustum kPlanesOnly;
	SMatrix kViewProj;
	MatrixMultiply(&kViewProj, kCamera.GetViewMatrix(), kProj);
	// Built from the combined matrix alone, a frustum has its planes but no bounding sphere, so
	// the sphere step is skipped.
	kPlanesOnly.BuildViewFrustum(kViewProj);
	EXPECT_FALSE(kPlanesOnly.IsSphereUsed());
	EXPECT_EQ(kPlanesOnly.ViewVolumeTest(SVector3(0, 500, 0), 10), CFrustum::VIEW_INSIDE);
}

TEST_F(ViewFixture, MapSphereTestNegatesYAndSwapsInsideAndOutside)
{
	SMatrix kViewProj;
	MatrixMultiply(&kViewProj, kCamera.GetViewMatrix(), kProj);
	CFrustum kPlanes;
	kPlanes.BuildViewFrustum(kViewProj);
	const SVector3 akCentre[] = {{0, -500, 0}, {0, 100, 0}, {0, -10, 0}, {300, -300, 0}};
	for (const SVector3& c : akCentre)
	{
		// IsSphereInFrustum negates y itself, so the reference test gets the negated y by hand. 2
		// - state exchanges 0 and 2 and keeps 1 for partial. The centre (0, -500, 0) is judged at
		// (0, 500, 0), well inside; (0, 100, 0) ends up behind the eye, and (0, -10, 0) on the
		// near plane.
		int iExpected = 2 - int(kPlanes.ViewVolumeTest(SVector3(c.x, -c.y, c.z), 5));
		EXPECT_EQ(IsSphereInFrustum(kPlanes.GetPlanes(), c, 5), iExpected) << c.y;
	}
}

TEST(TriangleTest, HitsMissesAndTheLineBehindTheOrigin)
{
	const SVector3 A(0, 0, 0), B(10, 0, 0), C(0, 10, 0);
	struct SCase { const char* c_szName; SVector3 kOrigin, kDir; bool bHit; float fX, fY, fT; };
	// x and y come back as the coordinates of the hit point, and t counts lengths of the direction
	// vector: from height 10 along (0, 0, -2) it is 5, not 10. A negative t is still reported as a
	// hit, so a caller that wants only what lies ahead has to check its sign. (8, 8) misses
	// because 8 + 8 exceeds the 10 of the slanted edge, and a line within the plane counts as a
	// miss.
	const SCase aCases[] = {
		{"straight down", {2, 3, 10}, {0, 0, -1}, true, 2, 3, 10},
		{"from below", {2, 3, -10}, {0, 0, 1}, true, 2, 3, 10},
		{"behind the origin", {2, 3, -10}, {0, 0, -1}, true, 2, 3, -10},
		{"outside the edge", {8, 8, 10}, {0, 0, -1}, false, 0, 0, 0},
		{"in the plane", {-5, 1, 0}, {1, 0, 0}, false, 0, 0, 0},
		{"on a corner", {0, 0, 10}, {0, 0, -2}, true, 0, 0, 5},
	};
	for (const SCase& c : aCases)
	{
		float x = 0, y = 0, t = 0;
		ASSERT_EQ(CGraphicCollisionObject::IntersectTriangle(c.kOrigin, c.kDir, A, B, C, &x, &y, &t), c.bHit) << c.c_szName;
		if (!c.bHit)
			continue;
		EXPECT_NEAR(x, c.fX, 1e-4f) << c.c_szName;
		EXPECT_NEAR(y, c.fY, 1e-4f) << c.c_szName;
		EXPECT_NEAR(t, c.fT, 1e-4f) << c.c_szName;
	}
}

TEST(TriangleTest, BoxAndMeshLimits)
{
	// Moved by 100, the box spans x from 99 to 101. The line at x = 100.5 meets it there, and the
	// one at x = 0.5 would hit only if the matrix were ignored.
	SMatrix kMove;
	MatrixTranslation(&kMove, 100, 0, 0);
	float x = 0, y = 0, t = 0;
	EXPECT_TRUE(CGraphicCollisionObject::IntersectBox(kMove, -1, -1, -1, 1, 1, 1, SVector3(100.5f, 0.5f, 10),
	                                                  SVector3(0, 0, -1), &x, &y, &t));
	EXPECT_NEAR(x, 100.5f, 1e-4f);
	EXPECT_FALSE(CGraphicCollisionObject::IntersectBox(kMove, -1, -1, -1, 1, 1, 1, SVector3(0.5f, 0.5f, 10),
	                                                   SVector3(0, 0, -1), &x, &y, &t));

	// 1024 vertices are tested; 1025 are refused with the message.
	std::vector<SVector3> kVertices(1025, SVector3(0, 0, 0));
	// The triangle uses the first three vertices. The others stay at the origin and merely raise
	// the count to the limit, so the same line that hits with 1024 is refused with 1025.
	kVertices[1] = SVector3(10, 0, 0);
	kVertices[2] = SVector3(0, 10, 0);
	const uint16_t awIndices[] = {0, 1, 2};
	SMatrix I;
	EXPECT_TRUE(CGraphicCollisionObject::TransformCollisionMesh(I, kVertices.data(), sizeof(SVector3), 1024, awIndices,
	                                                            3, SVector3(1, 1, 5), SVector3(0, 0, -1), &x, &y, &t));
	CaptureStderr();
	EXPECT_FALSE(CGraphicCollisionObject::TransformCollisionMesh(I, kVertices.data(), sizeof(SVector3), 1025, awIndices,
	                                                             3, SVector3(1, 1, 5), SVector3(0, 0, -1), &x, &y, &t));
	std::string strLog = GetCapturedStderr();
	EXPECT_NE(strLog.find("The vertex count of mesh which is worked collision detection is too much : 1025 / 1024"),
	          std::string::npos) << strLog;

	// Index 5000 lies beyond the three vertices announced, so the mesh must be refused with a
	// logged error instead of being read there.
	const uint16_t awBad[] = {0, 1, 5000};
	CaptureStderr();
	EXPECT_FALSE(CGraphicCollisionObject::TransformCollisionMesh(I, kVertices.data(), sizeof(SVector3), 3, awBad, 3,
	                                                             SVector3(1, 1, 5), SVector3(0, 0, -1), &x, &y, &t));
	EXPECT_NE(GetCapturedStderr().find("SYSERR"), std::string::npos);
}

TEST_F(ViewFixture, PickingRayThroughTheScreenCentreFollowsTheView)
{
	SPickingRay kRay;
	CScreenMath::BuildPickingRay(&kRay, 400, 300, 800, 600, kProj, kCamera.GetInverseViewMatrix());
	ExpectNear(kRay.v3PickOrigin, SVector3(0, 0, 0));
	ExpectNear(kRay.v3PickDirection, SVector3(0, -1, 0));	// the third row of the inverse view: away from the scene
	ExpectNear(kRay.v3RayDirection, SVector3(0, 1, 0));
	EXPECT_FLOAT_EQ(kRay.fRayLength, 51200.0f);
	// The end is the origin plus 51200 times the direction, so a direction error of 1e-6 already
	// shifts it by 0.05; hence the wider tolerance.
	ExpectNear(kRay.v3RayEnd, SVector3(0, 51200, 0), 1e-1f);

	// The right edge of a 90-degree view: 45 degrees to the right; the top edge: 45 degrees up.
	CScreenMath::BuildPickingRay(&kRay, 800, 300, 800, 600, kProj, kCamera.GetInverseViewMatrix());
	// The projection is square although the screen is 800 x 600, so both edges lie at tan(45) = 1
	// from the axis and give equal components.
	ExpectNear(kRay.v3RayDirection, Vec3Normalized(SVector3(1, 1, 0)));
	CScreenMath::BuildPickingRay(&kRay, 400, 0, 800, 600, kProj, kCamera.GetInverseViewMatrix());
	ExpectNear(kRay.v3RayDirection, Vec3Normalized(SVector3(0, 1, 1)));
}

TEST(ScreenPicking, GroundPointUnderTheCursor)
{
	// Looking down at 45 degrees from (0, -100, 100): the screen centre meets the ground at the origin.
	CCamera kCamera;
	kCamera.SetViewParams(SVector3(0, -100, 100), SVector3(0, 0, 0), SVector3(0, 0, 1));
	SMatrix kProj;
	MatrixPerspectiveFov(&kProj, 60 * c_fDegToRad, 4.0f / 3.0f, 10.0f, 10000.0f);
	SPickingRay kRay;
	CScreenMath::BuildPickingRay(&kRay, 400, 300, 800, 600, kProj, kCamera.GetInverseViewMatrix());
	// Starting at 1 keeps an output that was not written from passing as the expected 0.
	float x = 1, y = 1, z = 1;
	ASSERT_TRUE(CScreenMath::GetCursorPosition(kRay, kCamera.GetEye(), &x, &y, &z));
	EXPECT_NEAR(x, 0.0f, 1e-2f);
	EXPECT_NEAR(y, 0.0f, 1e-2f);
	EXPECT_NEAR(z, 0.0f, 1e-2f);	// the same line crosses y = 0 at height 0

	// Looking level along +y: the line never meets the ground.
	kCamera.SetViewParams(SVector3(0, -100, 100), SVector3(0, 0, 100), SVector3(0, 0, 1));
	// The ray has to be built again after the camera moves, as it keeps the values of the earlier
	// view. At a constant height of 100 it cannot reach z = 0.
	CScreenMath::BuildPickingRay(&kRay, 400, 300, 800, 600, kProj, kCamera.GetInverseViewMatrix());
	EXPECT_FALSE(CScreenMath::GetCursorPosition(kRay, kCamera.GetEye(), &x, &y, &z));
}

TEST(ScreenPicking, ProjectionOfTheTargetIsTheViewportCentre)
{
	CCamera kCamera;
	kCamera.SetViewParams(SVector3(30, -400, 250), SVector3(30, 20, 10), SVector3(0, 0, 1));
	SMatrix kProj;
	MatrixPerspectiveFov(&kProj, 45 * c_fDegToRad, 1.5f, 1.0f, 5000.0f);
	SViewport kViewport{10, 20, 600, 400, 0, 1};
	float sx = 0, sy = 0, sz = 0;
	CScreenMath::ProjectPosition(SMatrix{}, kCamera.GetViewMatrix(), kProj, kViewport, kCamera.GetTarget(), &sx, &sy, &sz);
	// The target lies on the view axis and so lands in the middle of the viewport, offset
	// included: 10 + 600 / 2 = 310 and 20 + 400 / 2 = 220. Its distance of about 484 is between
	// near and far, which puts the depth strictly between 0 and 1.
	EXPECT_NEAR(sx, 310.0f, 1e-2f);
	EXPECT_NEAR(sy, 220.0f, 1e-2f);
	EXPECT_GT(sz, 0.0f);
	EXPECT_LT(sz, 1.0f);
}
