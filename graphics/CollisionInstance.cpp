/*
 * Tests a moving sphere, given by its last and present position, against five kinds of collision
 * shape. __CreateCollisionInstance works a record and a world matrix into one shape from its
 * type's pool, so the tests need no matrix. Each shape tells whether the sphere touches it,
 * whether the movement also goes inward, and what push to apply, which is zero for the two box
 * types. Creating and destroying shapes and pools share one mutex; the tests take no lock.
 */
#include "graphics/CollisionInstance.h"

#include "graphics/Screen.h"
#include "graphics/StateSaveGuard.h"

#include <algorithm>
#include <cmath>

// Recursive, so a thread that already holds it may call Destroy or __CreateCollisionInstance,
// which lock it again.
std::recursive_mutex CollisionInstanceMutex;

CDynamicPool<CSphereCollisionInstance>   CSphereCollisionInstance::ms_kPool;
CDynamicPool<CCylinderCollisionInstance> CCylinderCollisionInstance::ms_kPool;
CDynamicPool<CPlaneCollisionInstance>    CPlaneCollisionInstance::ms_kPool;
CDynamicPool<CAABBCollisionInstance>     CAABBCollisionInstance::ms_kPool;
CDynamicPool<COBBCollisionInstance>      COBBCollisionInstance::ms_kPool;

namespace
{
	float Horizontal2(const SVector3& a, const SVector3& b)
	{
		float dx = a.x - b.x, dy = a.y - b.y;
		return dx * dx + dy * dy;
	}

	// The one drawing object of the shapes' debug draws, made on first use.
	CScreen& ShapeScreen()
	{
		static CScreen s_kScreen;
		return s_kScreen;
	}

	SVector3 Transformed(const SVector3& p, const SMatrix& M)
	{
		SVector3 r;
		Vec3TransformCoord(&r, p, M);
		return r;
	}

	// Parameter of P's projection onto the segment A + t·d (|d|² = fLen2), clamped to 0..1.
	float ProjectClamped(const SVector3& A, const SVector3& d, float fLen2, const SVector3& P)
	{
		return std::clamp(Vec3Dot(P - A, d) / fLen2, 0.0f, 1.0f);
	}

	// The push along the perpendicular of the horizontal movement that puts the sphere's centre
	// at exactly fReach from the shape's centre (w = centre offset, 3D or horizontal): the root of
	// |w + k·v|² = reach² of smaller magnitude. Zero without contact or horizontal movement.
	SVector3 PerpendicularPush(const SVector3& w, const SMovingSphere& s, float fReach)
	{
		float d = Vec3LengthSq(w);
		if (d >= fReach * fReach)
			return SVector3();
		float dx = s.v3Position.x - s.v3LastPosition.x, dy = s.v3Position.y - s.v3LastPosition.y;
		SVector3 v(dy, -dx, 0.0f);
		float a = Vec3LengthSq(v);
		if (a == 0.0f)
			return SVector3();
		// Solves a·k² + 2b·k + d - reach² = 0. A movement of 1 along +y gives v = (1, 0, 0); with
		// w = (3, 0, 0) and a reach of 5, b is 3, the roots are -8 and 2, and the push is (2, 0,
		// 0).
		float b = Vec3Dot(v, w);
		float fDisc = b * b + a * (fReach * fReach - d);	// positive: the centre is inside the reach
		float fRoot = std::sqrt(fDisc);
		float t1 = (-b - fRoot) / a, t2 = (-b + fRoot) / a;
		float t = std::fabs(t2) >= std::fabs(t1) ? t1 : t2;
		return v * t;
	}

	template <typename T>
	T* AllocShape()
	{
		return T::ms_kPool.Alloc();
	}
}

float __PointSegmentDistanceSq(const SVector3& A, const SVector3& B, const SVector3& P)
{
	SVector3 v = B - A, w = P - A;
	// t is the projection times the squared length, so the ends are decided without a division. A
	// segment of zero length gives t = 0 and leaves at the first return, before the division
	// below.
	float t = Vec3Dot(w, v);
	if (t <= 0.0f)
		return Vec3LengthSq(w);
	float fLen2 = Vec3LengthSq(v);
	if (t >= fLen2)
		return Vec3LengthSq(P - B);
	// The squared area of the parallelogram over its squared base: A (0, 0, 0), B (10, 0, 0) and P
	// (5, 3, 0) give 900 / 100 = 9.
	return Vec3LengthSq(Vec3Cross(w, v)) / fLen2;
}

void ClosestPointsOfSegments(const SVector3& P1, const SVector3& Q1, const SVector3& P2, const SVector3& Q2,
                             SVector3* pkOn1, SVector3* pkOn2)
{
	constexpr float c_fPointLen2 = 0.010000001f;
	SVector3 d1 = Q1 - P1, d2 = Q2 - P2;
	float L1 = Vec3LengthSq(d1), L2 = Vec3LengthSq(d2);
	// Segments shorter than about 0.1 count as points, such as the path of a sphere at rest, which
	// keeps L1 and L2 usable as divisors below.
	bool bPoint1 = L1 < c_fPointLen2, bPoint2 = L2 < c_fPointLen2;
	if (bPoint1 && bPoint2)
	{
		*pkOn1 = P1;
		*pkOn2 = P2;
		return;
	}
	if (bPoint1)
	{
		*pkOn1 = P1;
		*pkOn2 = P2 + d2 * ProjectClamped(P2, d2, L2, P1);
		return;
	}
	if (bPoint2)
	{
		*pkOn2 = P2;
		*pkOn1 = P1 + d1 * ProjectClamped(P1, d1, L1, P2);
		return;
	}

	float fD12 = Vec3Dot(d1, d2);
	// Equals L1·L2·sin² of the angle between the segments and divides the general solution, so
	// values near 0 need their own branch.
	float r = L1 * L2 - fD12 * fD12;
	float s;
	if (std::fabs(r) < 0.1f)
	{
		// Parallel: the overlap's middle, or the end nearer to the other segment.
		float s0 = Vec3Dot(P2 - P1, d1) / L1, s1 = Vec3Dot(Q2 - P1, d1) / L1;
		// s0 and s1 are the other segment's ends measured along the first. For 0.4 and 2 the
		// second is clamped to 1 and the middle 0.7 is taken.
		if (s0 > 1.0f && s1 > 1.0f)
			s = 1.0f;
		else if (s0 < 0.0f && s1 < 0.0f)
			s = 0.0f;
		else
			s = (std::clamp(s0, 0.0f, 1.0f) + std::clamp(s1, 0.0f, 1.0f)) * 0.5f;
		*pkOn1 = P1 + d1 * s;
		*pkOn2 = P2 + d2 * ProjectClamped(P2, d2, L2, *pkOn1);
		return;
	}
	SVector3 kP = P2 - P1;
	s = (Vec3Dot(kP, d1) * L2 - Vec3Dot(kP, d2) * fD12) / r;
	float t;
	// A parameter outside 0..1 means the lines come closest beyond a segment's end: it is clamped,
	// and the other one is projected anew from the clamped point.
	if (s < 0.0f || s > 1.0f)
	{
		s = std::clamp(s, 0.0f, 1.0f);
		t = ProjectClamped(P2, d2, L2, P1 + d1 * s);
	}
	else
	{
		t = (Vec3Dot(P1 + d1 * s - P2, d2)) / L2;
		if (t < 0.0f || t > 1.0f)
		{
			t = std::clamp(t, 0.0f, 1.0f);
			s = ProjectClamped(P1, d1, L1, P2 + d2 * t);
		}
	}
	*pkOn1 = P1 + d1 * s;
	*pkOn2 = P2 + d2 * t;
}

bool __CylinderSphereCollision(const CCylinderCollisionInstance& C, const SMovingSphere& S)
{
	// The axis runs up from m_v3Position, the centre of the base. The distance test alone would
	// reach too far past its ends: with base 0, height 200, radius 50 and a sphere of radius 20
	// ending at z 230 over the axis, 30 is within the reach of 70, yet the sphere's bottom at 210
	// is above the top.
	if (C.m_v3Position.z > S.v3Position.z + S.fRadius)
		return false;
	if (S.v3Position.z - S.fRadius > C.m_v3Position.z + C.m_fHeight)
		return false;
	SVector3 kTop = C.m_v3Position + SVector3(0.0f, 0.0f, C.m_fHeight);
	SVector3 kOnAxis, kOnPath;
	ClosestPointsOfSegments(C.m_v3Position, kTop, S.v3LastPosition, S.v3Position, &kOnAxis, &kOnPath);
	float fReach = C.m_fRadius + S.fRadius;
	return Vec3LengthSq(kOnAxis - kOnPath) <= fReach * fReach;
}

// Sphere.

SVector3 CSphereCollisionInstance::GetCollisionMovementAdjust(const SMovingSphere& s) const
{
	return PerpendicularPush(s.v3Position - m_v3Center, s, m_fRadius + s.fRadius);
}

bool CSphereCollisionInstance::CollisionDynamicSphere(const SMovingSphere& s) const
{
	float fReach = m_fRadius + s.fRadius;
	return __PointSegmentDistanceSq(s.v3LastPosition, s.v3Position, m_v3Center) < fReach * fReach;
}

bool CSphereCollisionInstance::MovementCollisionDynamicSphere(const SMovingSphere& s) const
{
	// A sphere already in contact may move away: going from 40 to 45 from the centre, seen from
	// above, returns false.
	return CollisionDynamicSphere(s) && Horizontal2(m_v3Center, s.v3LastPosition) > Horizontal2(m_v3Center, s.v3Position);
}

// The object returns to the pool it was allocated from, and the pointer must not be used
// afterwards.
void CSphereCollisionInstance::Destroy()
{
	std::lock_guard<std::recursive_mutex> kLock(CollisionInstanceMutex);
	ms_kPool.Free(this);
}

// Cylinder.

SVector3 CCylinderCollisionInstance::GetCollisionMovementAdjust(const SMovingSphere& s) const
{
	SVector3 w = s.v3Position - m_v3Position;
	// Height is left out of the push, so contact has to be established by a collision test first.
	w.z = 0.0f;
	return PerpendicularPush(w, s, m_fRadius + s.fRadius);
}

bool CCylinderCollisionInstance::CollisionDynamicSphere(const SMovingSphere& s) const
{
	return __CylinderSphereCollision(*this, s);
}

bool CCylinderCollisionInstance::MovementCollisionDynamicSphere(const SMovingSphere& s) const
{
	if (!__CylinderSphereCollision(*this, s))
		return false;
	float fLast = Horizontal2(m_v3Position, s.v3LastPosition);
	if (fLast > Horizontal2(m_v3Position, s.v3Position))
		return true;
	// A long movement may pass the axis and end as far as it started: the sphere is stepped
	// along its path and counts where it first touches while still closing in.
	if (s.fRadius <= 0.0001f)
		return false;
	SVector3 kMove = s.v3Position - s.v3LastPosition;
	float fLength = Vec3Length(kMove);
	if (fLength < 2.0f * s.fRadius)
		return false;
	// Steps of half a radius: a movement of 100 with radius 20 gives 10 steps of 10. The cap
	// bounds the work and keeps the conversion to int in range.
	int n = int(std::min(2.0f * fLength / s.fRadius, 1024.0f));
	for (int k = 1; k <= n; ++k)
	{
		SMovingSphere kStep;
		// Equal last and present positions make the cylinder test look at a single point of the
		// path.
		kStep.v3Position = kStep.v3LastPosition = s.v3LastPosition + kMove * (float(k) / float(n));
		kStep.fRadius = s.fRadius;
		float fNow = Horizontal2(m_v3Position, kStep.v3Position);
		if (fNow < fLast && __CylinderSphereCollision(*this, kStep))
			return true;
		fLast = fNow;
	}
	return false;
}

void CCylinderCollisionInstance::Destroy()
{
	std::lock_guard<std::recursive_mutex> kLock(CollisionInstanceMutex);
	ms_kPool.Free(this);
}

// Plane.

SVector3 CPlaneCollisionInstance::GetCollisionMovementAdjust(const SMovingSphere& s) const
{
	SVector3 kMove = s.v3Position - s.v3LastPosition;
	float g = Vec3Dot(m_v3Normal, kMove);
	// A movement along the plane has no crossing point, and c would divide by nearly zero.
	if (std::fabs(g) <= 0.0001f)
		return SVector3();
	// c takes the centre back along its movement onto the plane, and the radius is then added on
	// the side it came from. With normal +x at x = 0, a movement from -10 to 5 and radius 2, c is
	// -1/3 and the push -5 - 2 = -7, so the centre ends at -2.
	float c = -Vec3Dot(s.v3Position - m_v3Position, m_v3Normal) / g;
	return g >= 0.0f ? kMove * c - m_v3Normal * s.fRadius : kMove * c + m_v3Normal * s.fRadius;
}

bool CPlaneCollisionInstance::CollisionDynamicSphere(const SMovingSphere& s) const
{
	float d = Vec3Dot(s.v3Position - m_v3Position, m_v3Normal);
	float e = Vec3Dot(s.v3LastPosition - m_v3Position, m_v3Normal);
	float r = s.fRadius;
	// A fast sphere may jump to the other side without ending within a radius of the plane, so a
	// change of sign counts as well.
	bool bCrossed = (d < 0.0f && e > 0.0f) || (d > 0.0f && e < 0.0f);
	if (!bCrossed && !(d >= -r && d <= r))
		return false;
	const SVector3& p = s.v3Position;
	// The edge normals point into the rectangle, so each product is the distance inside that edge,
	// and -r allows an overlap by the radius. Corner 0 lies on the first two edges, corner 3 on
	// the other two. The end position alone is compared.
	return Vec3Dot(p - m_av3Corner[0], m_av3EdgeNormal[0]) > -r && Vec3Dot(p - m_av3Corner[0], m_av3EdgeNormal[1]) > -r &&
	       Vec3Dot(p - m_av3Corner[3], m_av3EdgeNormal[2]) > -r && Vec3Dot(p - m_av3Corner[3], m_av3EdgeNormal[3]) > -r;
}

bool CPlaneCollisionInstance::MovementCollisionDynamicSphere(const SMovingSphere& s) const
{
	if (!CollisionDynamicSphere(s))
		return false;
	float d = Vec3Dot(s.v3Position - m_v3Position, m_v3Normal);
	float e = Vec3Dot(s.v3LastPosition - m_v3Position, m_v3Normal);
	bool bCrossed = (d < 0.0f && e > 0.0f) || (d > 0.0f && e < 0.0f);
	return bCrossed || std::fabs(e) > std::fabs(d);	// a crossing counts however far it went
}

void CPlaneCollisionInstance::Destroy()
{
	std::lock_guard<std::recursive_mutex> kLock(CollisionInstanceMutex);
	ms_kPool.Free(this);
}

// Axis-aligned box.

namespace
{
	bool TouchesBox2D(const SVector3& c_rkMin, const SVector3& c_rkMax, const SVector3& p, float r)
	{
		// Clamping gives the nearest point of the rectangle, which is p itself when p is inside,
		// so the distance is then 0. Height plays no part.
		float dx = std::clamp(p.x, c_rkMin.x, c_rkMax.x) - p.x;
		float dy = std::clamp(p.y, c_rkMin.y, c_rkMax.y) - p.y;
		return dx * dx + dy * dy <= r * r;
	}

	float Penetration(const SVector3& v, const SVector3& h, float r)	// v: offset from the box centre
	{
		// Depth within the box grown by r, on the shallower axis, and negative outside it. Half
		// extents 100 and 50, r = 10 and the offset (90, 0) give min(20, 60) = 20.
		return std::min(r + h.x - std::fabs(v.x), r + h.y - std::fabs(v.y));
	}
}

SVector3 CAABBCollisionInstance::GetCollisionMovementAdjust(const SMovingSphere&) const
{
	return SVector3();
}

bool CAABBCollisionInstance::CollisionDynamicSphere(const SMovingSphere& s) const
{
	// Both ends of the movement are tested; the path between them is not.
	for (const SVector3* p : {&s.v3Position, &s.v3LastPosition})
	{
		bool bInside = p->x > m_v3Min.x && p->x < m_v3Max.x && p->y > m_v3Min.y && p->y < m_v3Max.y &&
		               p->z > m_v3Min.z && p->z < m_v3Max.z;
		if (bInside || TouchesBox2D(m_v3Min, m_v3Max, *p, s.fRadius))
			return true;
	}
	return false;
}

bool CAABBCollisionInstance::MovementCollisionDynamicSphere(const SMovingSphere& s) const
{
	// A sphere already in contact may only move outward: a depth going from 20 to 15 passes, while
	// an unchanged 20 still counts as a collision. From outside, touching at the new position is
	// enough.
	if (TouchesBox2D(m_v3Min, m_v3Max, s.v3LastPosition, s.fRadius))
	{
		SVector3 c = (m_v3Min + m_v3Max) * 0.5f, h = (m_v3Max - m_v3Min) * 0.5f;
		return Penetration(s.v3Position - c, h, s.fRadius) >= Penetration(s.v3LastPosition - c, h, s.fRadius);
	}
	return TouchesBox2D(m_v3Min, m_v3Max, s.v3Position, s.fRadius);
}

void CAABBCollisionInstance::Destroy()
{
	std::lock_guard<std::recursive_mutex> kLock(CollisionInstanceMutex);
	ms_kPool.Free(this);
}

// Oriented box.

SVector3 COBBCollisionInstance::ToLocal(const SVector3& c_rkWorld) const
{
	SVector3 v;
	// The normal transform leaves out translation, so the centre is subtracted first. The inverse
	// also undoes any scale in the world matrix, so the half extents stay in the record's units.
	Vec3TransformNormal(&v, c_rkWorld - m_v3Center, m_kInverseRotation);
	return v;
}

SVector3 COBBCollisionInstance::GetCollisionMovementAdjust(const SMovingSphere&) const
{
	return SVector3();
}

bool COBBCollisionInstance::CollisionDynamicSphere(const SMovingSphere& s) const
{
	return TouchesBox2D(-m_v3HalfExtent, m_v3HalfExtent, ToLocal(s.v3Position), s.fRadius) ||
	       TouchesBox2D(-m_v3HalfExtent, m_v3HalfExtent, ToLocal(s.v3LastPosition), s.fRadius);
}

bool COBBCollisionInstance::MovementCollisionDynamicSphere(const SMovingSphere& s) const
{
	SVector3 kLast = ToLocal(s.v3LastPosition), kNow = ToLocal(s.v3Position);
	if (TouchesBox2D(-m_v3HalfExtent, m_v3HalfExtent, kLast, s.fRadius))
		return Penetration(kNow, m_v3HalfExtent, s.fRadius) >= Penetration(kLast, m_v3HalfExtent, s.fRadius);
	return TouchesBox2D(-m_v3HalfExtent, m_v3HalfExtent, kNow, s.fRadius);
}

void COBBCollisionInstance::Destroy()
{
	std::lock_guard<std::recursive_mutex> kLock(CollisionInstanceMutex);
	ms_kPool.Free(this);
}

// Creation.

CBaseCollisionInstance* __CreateCollisionInstance(const SCollisionShapeRecord& r, const SMatrix& W)
{
	std::lock_guard<std::recursive_mutex> kLock(CollisionInstanceMutex);
	const SVector3 kDim(r.afDimensions[0], r.afDimensions[1], r.afDimensions[2]);
	switch (r.dwType)
	{
		case COLLISION_TYPE_SPHERE:
		{
			CSphereCollisionInstance* p = AllocShape<CSphereCollisionInstance>();
			p->m_v3Center = Transformed(r.v3Position, W);
			p->m_fRadius  = r.afDimensions[0];
			return p;
		}
		case COLLISION_TYPE_CYLINDER:
		{
			CCylinderCollisionInstance* p = AllocShape<CCylinderCollisionInstance>();
			// The matrix moves the base centre only: radius and height keep the record's values
			// and the axis stays vertical, whatever scale or tilt the matrix holds.
			p->m_v3Position = Transformed(r.v3Position, W);
			p->m_fRadius    = r.afDimensions[0];
			p->m_fHeight    = r.afDimensions[1];
			return p;
		}
		case COLLISION_TYPE_AABB:
		{
			// The eight corners placed by the matrix, then the per-axis minimum and maximum.
			CAABBCollisionInstance* p = AllocShape<CAABBCollisionInstance>();
			for (int i = 0; i < 8; ++i)
			{
				// The bits of i choose the signs: i = 5 is +x, -y, +z. The dimensions are half
				// extents, and a turned box grows: 100 by 100 at 45 degrees about z reaches 141.4
				// along x and y.
				SVector3 kCorner(r.v3Position.x + ((i & 1) ? kDim.x : -kDim.x),
				                 r.v3Position.y + ((i & 2) ? kDim.y : -kDim.y),
				                 r.v3Position.z + ((i & 4) ? kDim.z : -kDim.z));
				SVector3 w = Transformed(kCorner, W);
				if (i == 0)
					p->m_v3Min = p->m_v3Max = w;
				p->m_v3Min = SVector3(std::min(p->m_v3Min.x, w.x), std::min(p->m_v3Min.y, w.y), std::min(p->m_v3Min.z, w.z));
				p->m_v3Max = SVector3(std::max(p->m_v3Max.x, w.x), std::max(p->m_v3Max.y, w.y), std::max(p->m_v3Max.z, w.z));
			}
			return p;
		}
		case COLLISION_TYPE_OBB:
		{
			COBBCollisionInstance* p = AllocShape<COBBCollisionInstance>();
			p->m_v3Center     = (Transformed(r.v3Position - kDim, W) + Transformed(r.v3Position + kDim, W)) * 0.5f;
			p->m_v3HalfExtent = kDim;
			p->m_kRotation    = W;
			p->m_kRotation(3, 0) = p->m_kRotation(3, 1) = p->m_kRotation(3, 2) = 0.0f;
			p->m_kRotation(0, 3) = p->m_kRotation(1, 3) = p->m_kRotation(2, 3) = 0.0f;
			p->m_kRotation(3, 3) = 1.0f;
			// Where the matrix has no inverse its transpose is used, which equals the inverse for
			// a pure rotation.
			if (!MatrixInverse(&p->m_kInverseRotation, nullptr, p->m_kRotation))
				MatrixTranspose(&p->m_kInverseRotation, p->m_kRotation);
			return p;
		}
		case COLLISION_TYPE_PLANE:
		{
			CPlaneCollisionInstance* p = AllocShape<CPlaneCollisionInstance>();
			SMatrix kRot, kTrans, M;
			MatrixRotationQuaternion(&kRot, r.qRotation);
			MatrixTranslation(&kTrans, r.v3Position.x, r.v3Position.y, r.v3Position.z);
			// Vectors are rows here, so the rectangle is first turned, then moved to the record's
			// position, then placed in the world.
			MatrixMultiply(&M, kRot, kTrans);
			MatrixMultiply(&M, M, W);
			p->m_v3Position = Transformed(r.v3Position, W);
			// Plane dimensions are full lengths, unlike those of the boxes: 100 by 60 gives
			// corners at ±50 and ±30.
			float hw = r.afDimensions[0] * 0.5f, hh = r.afDimensions[1] * 0.5f;
			p->m_av3Corner[0] = Transformed(SVector3(-hw, -hh, 0.0f), M);
			p->m_av3Corner[1] = Transformed(SVector3(hw, -hh, 0.0f), M);
			p->m_av3Corner[2] = Transformed(SVector3(-hw, hh, 0.0f), M);
			p->m_av3Corner[3] = Transformed(SVector3(hw, hh, 0.0f), M);
			SVector3 e01 = Vec3Normalized(p->m_av3Corner[1] - p->m_av3Corner[0]);
			SVector3 e02 = Vec3Normalized(p->m_av3Corner[2] - p->m_av3Corner[0]);
			SVector3 e31 = Vec3Normalized(p->m_av3Corner[1] - p->m_av3Corner[3]);
			SVector3 e32 = Vec3Normalized(p->m_av3Corner[2] - p->m_av3Corner[3]);
			p->m_v3Normal = Vec3Normalized(Vec3Cross(e01, e02));
			// Each edge normal lies in the plane and points inward. For an unturned rectangle the
			// four are +y, +x, -x and -y, the order in which CollisionDynamicSphere pairs them
			// with corners 0, 0, 3 and 3.
			p->m_av3EdgeNormal[0] = Vec3Cross(p->m_v3Normal, e01);
			p->m_av3EdgeNormal[1] = Vec3Cross(e02, p->m_v3Normal);
			p->m_av3EdgeNormal[2] = Vec3Cross(e31, p->m_v3Normal);
			p->m_av3EdgeNormal[3] = Vec3Cross(p->m_v3Normal, e32);
			return p;
		}
		default:
			return nullptr;
	}
}

// ---- debug draws ----------------------------------------------------------------------------
// Without the render-state cache nothing is drawn.

void CSphereCollisionInstance::Render(int iFillMode)
{
	if (!CStateManager::IsInstance())
		return;
	STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
	ShapeScreen().RenderSphere(nullptr, m_v3Center.x, m_v3Center.y, m_v3Center.z, m_fRadius, uint32_t(iFillMode));
}

// The screen's cylinder keeps the unit length whatever length it is given; a collision cylinder
// is drawn its own height (the scale along z goes in through the matrix), centred half-way up.
void CCylinderCollisionInstance::Render(int iFillMode)
{
	// The height is divided by the radius below, so a zero, negative or NaN radius draws nothing.
	if (!CStateManager::IsInstance() || !(m_fRadius > 0.0f))
		return;
	SMatrix kStretch, kPlace, kMatrix;
	MatrixScaling(&kStretch, 1.0f, 1.0f, m_fHeight / m_fRadius);
	MatrixTranslation(&kPlace, m_v3Position.x, m_v3Position.y, m_v3Position.z + m_fHeight * 0.5f);
	// Stretch first, then place: the other way round, the z of the position would be stretched
	// too.
	MatrixMultiply(&kMatrix, kStretch, kPlace);
	STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
	ShapeScreen().RenderCylinder(&kMatrix, 0.0f, 0.0f, 0.0f, m_fRadius, m_fHeight, uint32_t(iFillMode));
}

// The corners are in the world: the rectangle is drawn with an identity world transform.
void CPlaneCollisionInstance::Render(int)
{
	if (!CStateManager::IsInstance())
		return;
	const SMatrix c_kIdentity = SMatrix::Identity();
	CStateSaveGuard kStates;
	kStates.SaveTransform(D3DTS_WORLD, &c_kIdentity);
	ShapeScreen().RenderQuad3d(m_av3Corner[0], m_av3Corner[1], m_av3Corner[2], m_av3Corner[3]);
}

void CAABBCollisionInstance::Render(int)
{
	if (!CStateManager::IsInstance())
		return;
	ShapeScreen().RenderCube(m_v3Min.x, m_v3Min.y, m_v3Min.z, m_v3Max.x, m_v3Max.y, m_v3Max.z);
}

void COBBCollisionInstance::Render(int)
{
	if (!CStateManager::IsInstance())
		return;
	// The box is handed over unturned around its centre, and the rotation goes in separately.
	const SVector3 c_kMin = m_v3Center - m_v3HalfExtent;
	const SVector3 c_kMax = m_v3Center + m_v3HalfExtent;
	STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
	ShapeScreen().RenderRotatedCube(c_kMin.x, c_kMin.y, c_kMin.z, c_kMax.x, c_kMax.y, c_kMax.z, m_kRotation);
}


void DestroyCollisionInstancePools()
{
	// One lock covers all five pools, so no other thread can create or free a shape between one
	// and the next.
	std::lock_guard<std::recursive_mutex> kLock(CollisionInstanceMutex);
	CSphereCollisionInstance::ms_kPool.Destroy();
	CCylinderCollisionInstance::ms_kPool.Destroy();
	CPlaneCollisionInstance::ms_kPool.Destroy();
	CAABBCollisionInstance::ms_kPool.Destroy();
	COBBCollisionInstance::ms_kPool.Destroy();
}
