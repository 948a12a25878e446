/*
 * Checks the collision shapes (sphere, cylinder, plane and both kinds of box) against a moving
 * sphere, after the segment geometry helpers. A case fills a shape record, has the factory place
 * it by a world matrix, then asks the shape whether the sphere collides, whether its movement runs
 * into the shape, and what push would free it. Tables list a start, an end and the two expected
 * answers, with contact distances following from the shape's size plus the sphere's radius. Shapes
 * come from pools that outlive a case, so the fixture empties them after each one. The last cases
 * cover pool reuse and a scene object that holds its shapes.
 */
#include "MathTestUtil.h"
#include "TestObject.h"

#include "graphics/CollisionInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
	// What the dimensions mean depends on the type: a radius for a sphere, radius and height for a
	// cylinder, full side lengths for a plane, half extents for the two boxes. The rotation keeps
	// its default unless the caller sets it.
	SCollisionShapeRecord Record(uint32_t dwType, SVector3 kPos, float d0, float d1 = 0, float d2 = 0)
	{
		SCollisionShapeRecord r;
		r.dwType = dwType;
		std::strncpy(r.szName, "shape", sizeof(r.szName) - 1);
		r.v3Position = kPos;
		r.afDimensions[0] = d0;
		r.afDimensions[1] = d1;
		r.afDimensions[2] = d2;
		return r;
	}

	SMovingSphere Moving(SVector3 kFrom, SVector3 kTo, float fRadius)
	{
		SMovingSphere s;
		s.v3LastPosition = kFrom;
		s.v3Position     = kTo;
		s.fRadius        = fRadius;
		return s;
	}

	// bStatic is the answer expected from CollisionDynamicSphere, bMoving the one from
	// MovementCollisionDynamicSphere. They differ when a sphere touches a shape but is moving away
	// from it.
	struct SCase
	{
		const char* c_szName;
		SVector3    kFrom, kTo;
		bool        bStatic, bMoving;
	};

	void CheckCases(const CBaseCollisionInstance& c_rkShape, std::initializer_list<SCase> kCases, float fRadius = 10)
	{
		for (const SCase& c : kCases)
		{
			SMovingSphere s = Moving(c.kFrom, c.kTo, fRadius);
			EXPECT_EQ(c_rkShape.CollisionDynamicSphere(s), c.bStatic) << c.c_szName;
			EXPECT_EQ(c_rkShape.MovementCollisionDynamicSphere(s), c.bMoving) << c.c_szName;
		}
	}

	struct CollisionFixture : testing::Test
	{
		// The pools are static members of the shape classes. Emptying them keeps counts from
		// leaking into the next case, and ends the life of the shapes Make returned.
		void TearDown() override { DestroyCollisionInstancePools(); }

		template <typename T>
		T* Make(const SCollisionShapeRecord& r, const SMatrix& W = SMatrix{})
		{
			CBaseCollisionInstance* p = __CreateCollisionInstance(r, W);
			EXPECT_NE(p, nullptr);
			// The result is null when no shape was made or when it is of another class, so callers
			// assert on it before use.
			return dynamic_cast<T*>(p);
		}
	};
}

TEST(CollisionGeometry, PointSegmentDistance)
{
	// The distances are squared, and each point is 3 and 4 units off along two axes: 9 + 16 = 25.
	const SVector3 A(0, 0, 0), B(10, 0, 0);
	EXPECT_FLOAT_EQ(__PointSegmentDistanceSq(A, B, SVector3(-3, 4, 0)), 25);	// before the start
	EXPECT_FLOAT_EQ(__PointSegmentDistanceSq(A, B, SVector3(13, 4, 0)), 25);	// beyond the end
	EXPECT_FLOAT_EQ(__PointSegmentDistanceSq(A, B, SVector3(5, 3, 4)), 25);	// beside it
}

TEST(CollisionGeometry, ClosestPointsOfSegments)
{
	struct SSeg { const char* c_szName; SVector3 P1, Q1, P2, Q2, kOn1, kOn2; };
	// Parallel segments have no single closest pair. Where they overlap, the middle of the overlap
	// is expected: x from 4 to 10 gives 7. Where they don't, the facing ends are, 10 and 12. The
	// last row has a first segment only 0.01 long.
	const SSeg aCases[] = {
		{"crossing", {-10, 0, 0}, {10, 0, 0}, {0, -10, 5}, {0, 10, 5}, {0, 0, 0}, {0, 0, 5}},
		{"clamped at an end", {0, 0, 0}, {10, 0, 0}, {20, -5, 0}, {20, 5, 0}, {10, 0, 0}, {20, 0, 0}},
		{"parallel overlap", {0, 0, 0}, {10, 0, 0}, {4, 3, 0}, {20, 3, 0}, {7, 0, 0}, {7, 3, 0}},
		{"parallel beyond", {0, 0, 0}, {10, 0, 0}, {12, 3, 0}, {20, 3, 0}, {10, 0, 0}, {12, 3, 0}},
		{"a point", {5, 5, 5}, {5, 5, 5.01f}, {0, 0, 0}, {10, 0, 0}, {5, 5, 5}, {5, 0, 0}},
	};
	for (const SSeg& c : aCases)
	{
		SCOPED_TRACE(c.c_szName);
		SVector3 a, b;
		ClosestPointsOfSegments(c.P1, c.Q1, c.P2, c.Q2, &a, &b);
		ExpectNear(a, c.kOn1, 1e-3f);
		ExpectNear(b, c.kOn2, 1e-3f);
	}
}

TEST_F(CollisionFixture, SphereShape)
{
	auto* p = Make<CSphereCollisionInstance>(Record(COLLISION_TYPE_SPHERE, {0, 0, 0}, 50));
	ASSERT_TRUE(p);
	// Contact begins at 50 + 10 = 60 from the centre. The first row starts and ends 100 away and
	// still collides, so the path between counts, but its movement does not, as it ends no nearer
	// than it began.
	CheckCases(*p, {
		{"through the centre, out the far side", {-100, 0, 0}, {100, 0, 0}, true, false},
		{"passing by", {-100, 70, 0}, {100, 70, 0}, false, false},
		{"arriving", {-100, 0, 0}, {-55, 0, 0}, true, true},
		{"overlapping and leaving", {-55, 0, 0}, {-58, 0, 0}, true, false},
		{"overlapping, moving only up", {-55, 0, 0}, {-55, 0, 5}, true, false},
	});

	// The push is perpendicular to the movement and ends the overlap exactly.
	SMovingSphere s = Moving({-20, 5, 0}, {0, 5, 0}, 10);
	// The sphere travels along x at y = 5, so the push goes along y: 55 units, ending 60 from the
	// centre.
	SVector3 kPush = p->GetCollisionMovementAdjust(s);
	EXPECT_NEAR(kPush.x, 0.0f, 1e-4f);
	EXPECT_NEAR(Vec3Length(s.v3Position + kPush), 60.0f, 1e-2f);
	EXPECT_GT(kPush.y, 0.0f);	// to the nearer side
	ExpectNear(p->GetCollisionMovementAdjust(Moving({0, 5, -5}, {0, 5, 0}, 10)), SVector3());	// no horizontal movement
	ExpectNear(p->GetCollisionMovementAdjust(Moving({-100, 0, 0}, {-70, 0, 0}, 10)), SVector3());	// no contact
}

TEST_F(CollisionFixture, CylinderShape)
{
	auto* p = Make<CCylinderCollisionInstance>(Record(COLLISION_TYPE_CYLINDER, {0, 0, 0}, 50, 100));
	ASSERT_TRUE(p);
	// The cylinder stands on its position, filling z from 0 to 100, with side contact at 60 from
	// the axis. At z = 120 the sphere's lowest point is 110, clear of the top. Unlike the sphere
	// shape, passing right through to an equal distance counts as a movement collision.
	CheckCases(*p, {
		{"arriving from the side", {-100, 0, 50}, {-55, 0, 50}, true, true},
		{"passing by", {-200, 80, 50}, {200, 80, 50}, false, false},
		{"passing through to the same distance", {-200, 0, 50}, {200, 0, 50}, true, true},
		{"touching and stepping away", {-55, 0, 50}, {-58, 0, 50}, true, false},
		{"touching and leaving far", {-55, 0, 50}, {-300, 0, 50}, true, false},
		{"above the top", {-20, 0, 120}, {0, 0, 120}, false, false},
		{"under the base", {0, 0, -20}, {1, 0, -20}, false, false},
	});

	// A cylinder whose base is 10 above the sphere's top never collides, whatever the distance.
	auto* pkHigh = Make<CCylinderCollisionInstance>(Record(COLLISION_TYPE_CYLINDER, {0, 0, 20}, 50, 100));
	ASSERT_TRUE(pkHigh);
	// These x values all lie inside the radius of 50, so only the height gap, from 10 to 20, can
	// rule out a contact.
	for (float x : {0.0f, 10.0f, 40.0f})
		EXPECT_FALSE(pkHigh->CollisionDynamicSphere(Moving({x, 0, 0}, {x + 1, 0, 0}, 10))) << x;

	// At z = 300 the sphere is far above the top, yet a push is still expected: the adjustment
	// does not look at height.
	SMovingSphere s = Moving({-20, 5, 300}, {0, 5, 300}, 10);
	SVector3 kPush = p->GetCollisionMovementAdjust(s);
	SVector3 kAfter = s.v3Position + kPush;
	EXPECT_NEAR(std::sqrt(kAfter.x * kAfter.x + kAfter.y * kAfter.y), 60.0f, 1e-2f);	// measured horizontally
}

TEST_F(CollisionFixture, PlaneShape)
{
	// A 200 x 100 rectangle in z = 0, facing up.
	auto* p = Make<CPlaneCollisionInstance>(Record(COLLISION_TYPE_PLANE, {0, 0, 0}, 200, 100));
	ASSERT_TRUE(p);
	ExpectNear(p->m_v3Normal, SVector3(0, 0, 1));
	ExpectNear(p->m_av3Corner[3], SVector3(100, 50, 0));
	// Both ends of the first row are 20 away, beyond the radius of 10, so crossing the plane is
	// enough for a hit. Otherwise the end position decides: moving from 5 to 30 does not collide
	// although it starts within reach. The radius widens the rectangle too, so x = 105 still hits
	// an edge at 100.
	CheckCases(*p, {
		{"crossing", {0, 0, 20}, {0, 0, -20}, true, true},
		{"crossing far through", {0, 0, 5}, {0, 0, -30}, true, true},
		{"arriving within the radius", {0, 0, 30}, {0, 0, 5}, true, true},
		{"leaving within the radius", {0, 0, 5}, {0, 0, 8}, true, false},
		{"away from it", {0, 0, 5}, {0, 0, 30}, false, false},
		{"beside the rectangle", {150, 0, 30}, {150, 0, 5}, false, false},
		{"at the widened edge", {105, 0, 30}, {105, 0, 5}, true, true},
	});

	// The sphere overlaps the plane here, 5 away with a radius of 10, but movement along the plane
	// gets no push.
	ExpectNear(p->GetCollisionMovementAdjust(Moving({0, 0, 5}, {10, 0, 5}, 10)), SVector3());	// parallel
	SMovingSphere s = Moving({0, 0, 20}, {0, 0, -20}, 10);
	ExpectNear(s.v3Position + p->GetCollisionMovementAdjust(s), SVector3(0, 0, 10));	// back on its side

	// Rotated by the record and moved by the world matrix: a wall in x = 500 facing -x... or +x.
	SCollisionShapeRecord r = Record(COLLISION_TYPE_PLANE, {0, 0, 0}, 200, 100);
	// A quarter turn about y lays the normal along the x axis. Only its size is checked below, so
	// either facing passes.
	QuaternionRotationAxis(&r.qRotation, SVector3(0, 1, 0), c_fPi / 2);
	SMatrix W;
	MatrixTranslation(&W, 500, 0, 0);
	auto* pkWall = Make<CPlaneCollisionInstance>(r, W);
	ASSERT_TRUE(pkWall);
	EXPECT_NEAR(std::fabs(pkWall->m_v3Normal.x), 1.0f, 1e-4f);
	EXPECT_TRUE(pkWall->MovementCollisionDynamicSphere(Moving({450, 0, 0}, {495, 0, 0}, 10)));
	EXPECT_FALSE(pkWall->CollisionDynamicSphere(Moving({450, 0, 0}, {470, 0, 0}, 10)));
}

TEST_F(CollisionFixture, AxisAlignedBoxTakesTheBoundsOfRotatedCorners)
{
	SMatrix W;
	MatrixRotationZ(&W, c_fPi / 4);
	auto* p = Make<CAABBCollisionInstance>(Record(COLLISION_TYPE_AABB, {0, 0, 0}, 50, 50, 50), W);
	ASSERT_TRUE(p);
	// Turned by 45 degrees, the corners reach 50 · √2, about 70.7, along x and y. With the radius,
	// contact starts near 80.7, which is why 79 touches and 150 does not.
	const float e = 50 * std::sqrt(2.0f);
	ExpectNear(p->m_v3Min, SVector3(-e, -e, -50), 1e-3f);
	ExpectNear(p->m_v3Max, SVector3(e, e, 50), 1e-3f);
	CheckCases(*p, {
		{"arriving", {-100, 0, 0}, {-79, 0, 0}, true, true},
		{"touching and going in", {-79, 0, 0}, {-75, 0, 0}, true, true},
		{"touching and going out", {-75, 0, 0}, {-79, 0, 0}, true, false},
		{"far off", {-200, 0, 0}, {-150, 0, 0}, false, false},
	});
	// The sphere is touching the box here, and the push is still zero: a box of this kind reports
	// a collision but does not move the sphere out.
	ExpectNear(p->GetCollisionMovementAdjust(Moving({-75, 0, 0}, {-70, 0, 0}, 10)), SVector3());
}

TEST_F(CollisionFixture, OrientedBoxTestsInItsOwnFrame)
{
	// Half extents 50 x 20 around (100, 0, 0), turned 90 degrees about z: in the world the box
	// is centred on (0, 100, 0), 40 wide in x and 100 long in y.
	SMatrix W;
	MatrixRotationZ(&W, c_fPi / 2);
	auto* p = Make<COBBCollisionInstance>(Record(COLLISION_TYPE_OBB, {100, 0, 0}, 50, 20, 10), W);
	ASSERT_TRUE(p);
	ExpectNear(p->m_v3Center, SVector3(0, 100, 0), 1e-3f);
	// Local coordinates are measured from the box's centre along its own axes: 159 - 100 = 59 on
	// the long one. That is within 50 + 10, so the first row below hits. Across the short side the
	// limit is 20 + 10 = 30, so 25 hits and 35 does not.
	ExpectNear(p->ToLocal(SVector3(0, 159, 0)), SVector3(59, 0, 0), 1e-3f);
	CheckCases(*p, {
		{"beyond the long end", {0, 170, 0}, {0, 159, 0}, true, true},
		{"beside the short side", {40, 100, 0}, {25, 100, 0}, true, true},
		{"off the short side", {50, 100, 0}, {35, 100, 0}, false, false},
		{"touching and moving in", {0, 158, 0}, {0, 152, 0}, true, true},
		{"touching and moving out", {0, 152, 0}, {0, 158, 0}, true, false},
	});
	ExpectNear(p->GetCollisionMovementAdjust(Moving({0, 158, 0}, {0, 152, 0}, 10)), SVector3());
}

TEST_F(CollisionFixture, OtherTypesMakeNoShapeAndPoolsReuseReleasedShapes)
{
	EXPECT_EQ(__CreateCollisionInstance(Record(COLLISION_TYPE_BOX, {0, 0, 0}, 1, 1, 1), SMatrix{}), nullptr);
	EXPECT_EQ(__CreateCollisionInstance(Record(6, {0, 0, 0}, 1), SMatrix{}), nullptr);

	CBaseCollisionInstance* a = __CreateCollisionInstance(Record(COLLISION_TYPE_SPHERE, {0, 0, 0}, 1), SMatrix{});
	// The count is read after the first shape exists, so any growth later could come only from the
	// second request.
	const uint32_t c_dwCreated = CSphereCollisionInstance::ms_kPool.GetCreatedCount();
	// Destroy hands the shape back to its pool. From here on the old pointer serves only for
	// comparing addresses.
	a->Destroy();
	CBaseCollisionInstance* b = __CreateCollisionInstance(Record(COLLISION_TYPE_SPHERE, {5, 0, 0}, 2), SMatrix{});
	EXPECT_EQ(a, b);	// the released shape comes back, no new one is made
	EXPECT_EQ(CSphereCollisionInstance::ms_kPool.GetCreatedCount(), c_dwCreated);
}

TEST_F(CollisionFixture, SceneObjectKeepsItsShapes)
{
	CTestObject kObject;
	kObject.SetPosition(1000, 0, 0);
	// The world matrix has to be current before the collision data is set, since the shapes are
	// placed by it.
	kObject.UpdateTransform();
	CStaticCollisionDataVector kData = {Record(COLLISION_TYPE_SPHERE, {0, 0, 0}, 50),
	                                    Record(COLLISION_TYPE_BOX, {0, 0, 0}, 5, 5, 5),
	                                    Record(COLLISION_TYPE_CYLINDER, {0, 200, 0}, 20, 100)};
	kObject.UpdateCollisionData(&kData);
	ASSERT_EQ(kObject.GetCollisionInstanceCount(), 2u);	// the box record makes no shape
	EXPECT_EQ(kObject.GetCollisionInstance(2), nullptr);
	auto* pkSphere = dynamic_cast<CSphereCollisionInstance*>(kObject.GetCollisionInstance(0));
	ASSERT_TRUE(pkSphere);
	ExpectNear(pkSphere->m_v3Center, SVector3(1000, 0, 0));	// placed by the world matrix
	EXPECT_TRUE(kObject.CollisionDynamicSphere(Moving({900, 0, 0}, {945, 0, 0}, 10)));
	// This hit comes from the cylinder at y = 200: the sphere ends 25 from its axis, within 20 +
	// 10, and far from the sphere shape. One shape that hits is enough for the object.
	EXPECT_TRUE(kObject.MovementCollisionDynamicSphere(Moving({1000, 300, 50}, {1000, 225, 50}, 10)));
	EXPECT_FALSE(kObject.CollisionDynamicSphere(Moving({0, 0, 0}, {10, 0, 0}, 10)));

	kObject.Clear();	// keeps the shapes
	EXPECT_EQ(kObject.GetCollisionInstanceCount(), 2u);
	kObject.ClearCollisionData();
	EXPECT_EQ(kObject.GetCollisionInstanceCount(), 0u);
	// Clearing the collision data returned the sphere shape to its pool. The count of one relies
	// on the pools having been emptied after the case before.
	EXPECT_EQ(CSphereCollisionInstance::ms_kPool.GetFreeCount(), 1u);
}
