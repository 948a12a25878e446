/*
 * Tests swept spheres against each other and does the actors' angle arithmetic, keeping no state.
 * A sweep is the segment from a sphere's last position to its current one, thickened by the
 * radius; boxes reject distant pairs before the exact segment distance is computed. The flat test
 * takes the same path on copies with z cleared.
 */
#include "actor/ActorGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
	struct SBounds
	{
		SVector3 kMin, kMax;
	};

	SBounds CapsuleBounds(const SMovingSphere& s)
	{
		SBounds b;
		b.kMin = SVector3(std::min(s.v3Position.x, s.v3LastPosition.x) - s.fRadius,
		                  std::min(s.v3Position.y, s.v3LastPosition.y) - s.fRadius,
		                  std::min(s.v3Position.z, s.v3LastPosition.z) - s.fRadius);
		b.kMax = SVector3(std::max(s.v3Position.x, s.v3LastPosition.x) + s.fRadius,
		                  std::max(s.v3Position.y, s.v3LastPosition.y) + s.fRadius,
		                  std::max(s.v3Position.z, s.v3LastPosition.z) + s.fRadius);
		return b;
	}

	bool BoundsOverlap(const SBounds& a, const SBounds& b)
	{
		return a.kMin.x <= b.kMax.x && b.kMin.x <= a.kMax.x && a.kMin.y <= b.kMax.y && b.kMin.y <= a.kMax.y &&
		       a.kMin.z <= b.kMax.z && b.kMin.z <= a.kMax.z;
	}

	SMovingSphere Flattened(const SMovingSphere& s)
	{
		SMovingSphere f = s;
		f.v3Position.z     = 0.0f;
		f.v3LastPosition.z = 0.0f;
		return f;
	}
}

bool TestSweptSpheres(const SMovingSphere& c_rkA, const SMovingSphere& c_rkB)
{
	if (!BoundsOverlap(CapsuleBounds(c_rkA), CapsuleBounds(c_rkB)))
		return false;

	SVector3 kOnA, kOnB;
	ClosestPointsOfSegments(c_rkA.v3LastPosition, c_rkA.v3Position, c_rkB.v3LastPosition, c_rkB.v3Position, &kOnA, &kOnB);
	float fReach = c_rkA.fRadius + c_rkB.fRadius;
	// Comparing squares avoids the root; being strict, it counts spheres that just touch as a
	// miss.
	return Vec3LengthSq(kOnA - kOnB) < fReach * fReach;
}

bool TestSweptSpheres2D(const SMovingSphere& c_rkA, const SMovingSphere& c_rkB)
{
	return TestSweptSpheres(Flattened(c_rkA), Flattened(c_rkB));
}

float HorizontalDistanceSq(const SVector3& c_rkA, const SVector3& c_rkB)
{
	float dx = c_rkA.x - c_rkB.x, dy = c_rkA.y - c_rkB.y;
	return dx * dx + dy * dy;
}

float BlendAngle(float a, float b, float t)
{
	auto Lerp = [](float fFrom, float fTo, float fT) { return (fTo - fFrom) * fT + fFrom; };
	if (a < b)
	{
		// For (10, 350, 0.5), 20 is less than 340, so b becomes -10 and the blend 0, returned as
		// 360. The result is not wrapped: t = 0.25 gives 365.
		if (std::abs(int(360.0f - b + a)) < b - a)
			return Lerp(a, b - 360.0f, t) + 360.0f;
	}
	else if (360.0f - a + b <= a - b)
	{
		b += 360.0f;
	}
	return Lerp(a, b, t);
}

float GetDegreeBetweenPositions(float x1, float y1, float x2, float y2)
{
	float dx = x2 - x1, dy = y2 - y1;
	if (dx == 0.0f && dy == 0.0f)
		return 0.0f;
	// Rotation r turns the facing (0, -1) into (sin r, -cos r).
	float fDegree = std::atan2(dx, -dy) / c_fDegToRad;
	// atan2 gives -180 to 180: a target due -x yields -90, returned as 270.
	if (fDegree < 0.0f)
		fDegree += 360.0f;
	// A tiny negative angle plus 360 can round to exactly 360, which becomes 0 here.
	if (fDegree >= 360.0f)
		fDegree -= 360.0f;
	return fDegree;
}
