/*
 * Builds six inward-facing planes from a view-projection matrix and sorts spheres into outside,
 * partial or inside. BuildViewFrustum2 adds an enclosing sphere as a quick first rejection.
 */
#include "graphics/Frustum.h"

#include <cmath>

void CFrustum::BuildViewFrustum(const SMatrix& M)
{
	m_bUseSphere = false;
	// Points are row vectors, so column 2 yields clip z and column 3 yields w. The rows stand for
	// z >= 0, z <= w, then x and y each against -w and w.
	const SPlane akRaw[PLANE_COUNT] = {
		{M(0, 2), M(1, 2), M(2, 2), M(3, 2)},
		{M(0, 3) - M(0, 2), M(1, 3) - M(1, 2), M(2, 3) - M(2, 2), M(3, 3) - M(3, 2)},
		{M(0, 3) + M(0, 0), M(1, 3) + M(1, 0), M(2, 3) + M(2, 0), M(3, 3) + M(3, 0)},
		{M(0, 3) - M(0, 0), M(1, 3) - M(1, 0), M(2, 3) - M(2, 0), M(3, 3) - M(3, 0)},
		{M(0, 3) + M(0, 1), M(1, 3) + M(1, 1), M(2, 3) + M(2, 1), M(3, 3) + M(3, 1)},
		{M(0, 3) - M(0, 1), M(1, 3) - M(1, 1), M(2, 3) - M(2, 1), M(3, 3) - M(3, 1)},
	};
	for (int i = 0; i < PLANE_COUNT; ++i)
		PlaneNormalize(&m_akPlane[i], akRaw[i]);
}

void CFrustum::BuildViewFrustum2(const SMatrix& kViewProj, float fNear, float fFar, float fFov, float fAspect,
                                 const SVector3& kEye, const SVector3& kViewDir)
{
	float fLength = fFar - fNear;
	float fHeight = fLength * std::tan(fFov * 0.5f);
	float fWidth  = fHeight * fAspect;
	SVector3 kP(-fWidth, -fHeight, fNear + fLength * 0.5f - fLength);
	m_fSphereRadius = Vec3Length(kP);
	m_kSphereCentre = kEye + kViewDir * (fNear + fLength * 0.5f);
	BuildViewFrustum(kViewProj);
	// Set last because BuildViewFrustum clears it.
	m_bUseSphere = true;
}

CFrustum::EViewState CFrustum::ViewVolumeTest(const SVector3& c, float fRadius) const
{
	if (m_bUseSphere)
	{
		SVector3 d = c - m_kSphereCentre;
		float fSum = fRadius + m_fSphereRadius;
		if (Vec3LengthSq(d) > fSum * fSum)
			return VIEW_OUTSIDE;
	}
	bool bPartial = false;
	for (const SPlane& p : m_akPlane)
	{
		float d = PlaneDotCoord(p, c);
		// For radius 5, a distance of -5 is outside, 3 is partial and 6 is inside this plane. A
		// partial result does not end the loop, as a later plane may still reject the sphere.
		if (d <= -fRadius)
			return VIEW_OUTSIDE;
		if (d <= fRadius)
			bPartial = true;
	}
	return bPartial ? VIEW_PARTIAL : VIEW_INSIDE;
}

int IsSphereInFrustum(const SPlane* c_pkPlanes, const SVector3& c_rkCentre, float fRadius)
{
	// The centre's y is negated here, so the planes must belong to a space whose y runs opposite
	// to the caller's.
	SVector3 c(c_rkCentre.x, -c_rkCentre.y, c_rkCentre.z);
	bool bPartial = false;
	for (int i = 0; i < CFrustum::PLANE_COUNT; ++i)
	{
		float d = PlaneDotCoord(c_pkPlanes[i], c);
		if (d <= -fRadius)
			return 0;
		if (d <= fRadius)
			bPartial = true;
	}
	return bPartial ? 1 : 2;
}
