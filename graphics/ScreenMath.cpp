/*
 * Turns camera matrices into culling, picking and projection results, with points treated as row
 * vectors, so transforms multiply left to right. Picking takes two steps: BuildPickingRay makes
 * the ray from a pixel, then GetCursorPosition meets its unnormalised line with two planes. No
 * state is kept between calls.
 */
#include "graphics/ScreenMath.h"

#include "graphics/GraphicCollisionObject.h"

void CScreenMath::BuildViewFrustum(CFrustum* pkFrustum, const SMatrix& c_rkView, const SMatrix& c_rkProj,
                                   float fFovDeg, float fAspect, float fNear, float fFar,
                                   const SVector3& c_rkEye, const SVector3& c_rkViewDir)
{
	SMatrix kViewProj;
	MatrixMultiply(&kViewProj, c_rkView, c_rkProj);
	pkFrustum->BuildViewFrustum2(kViewProj, fNear, fFar, fFovDeg * c_fDegToRad, fAspect, c_rkEye, c_rkViewDir);
}

void CScreenMath::BuildPickingRay(SPickingRay* pkRay, int x, int y, int w, int h, const SMatrix& P,
                                  const SMatrix& R)
{
	// Undoes the projection at view depth 1, with both signs flipped for a direction pointing
	// backwards. For w = 800, x = 400 gives vx = 0 and x = 800 gives -1 / P(0, 0). Neither w, h
	// nor the two diagonal terms may be zero.
	float vx = -(2.0f * float(x) / float(w) - 1.0f) / P(0, 0);
	float vy = (2.0f * float(y) / float(h) - 1.0f) / P(1, 1);
	pkRay->v3PickDirection = SVector3(vx * R(0, 0) + vy * R(1, 0) + R(2, 0),
	                                  vx * R(0, 1) + vy * R(1, 1) + R(2, 1),
	                                  vx * R(0, 2) + vy * R(1, 2) + R(2, 2));
	// Row 3 of the inverse view holds the camera's translation, hence the eye.
	pkRay->v3PickOrigin   = SVector3(R(3, 0), R(3, 1), R(3, 2));
	pkRay->v3RayOrigin    = pkRay->v3PickOrigin;
	// The sign turns here: v3RayDirection looks into the scene, while v3PickDirection keeps
	// pointing away.
	pkRay->v3RayDirection = Vec3Normalized(-pkRay->v3PickDirection);
	pkRay->fRayLength     = 51200.0f;
	pkRay->v3RayEnd       = pkRay->v3RayOrigin + pkRay->v3RayDirection * pkRay->fRayLength;
}

namespace
{
	// The line against the square of the two triangles (c0, c2, c1) and (c2, c3, c1).
	bool IntersectSquare(const SVector3& o, const SVector3& d, const SVector3& c0, const SVector3& c1,
	                     const SVector3& c2, const SVector3& c3, float* pfT)
	{
		float fX, fY;
		return CGraphicCollisionObject::IntersectTriangle(o, d, c0, c2, c1, &fX, &fY, pfT) ||
		       CGraphicCollisionObject::IntersectTriangle(o, d, c2, c3, c1, &fX, &fY, pfT);
	}
}

bool CScreenMath::GetCursorPosition(const SPickingRay& c_rkRay, const SVector3& e, float* pfX, float* pfY,
                                    float* pfZ)
{
	// Half the side of the squares standing in for the planes; a crossing further from the eye
	// than this along a side counts as a miss.
	constexpr float s = 90000000.0f;
	const SVector3& o = c_rkRay.v3PickOrigin;
	const SVector3& d = c_rkRay.v3PickDirection;
	float t;
	if (!IntersectSquare(o, d, SVector3(e.x - s, e.y + s, 0), SVector3(e.x - s, e.y - s, 0),
	                     SVector3(e.x + s, e.y + s, 0), SVector3(e.x + s, e.y - s, 0), &t))
		return false;
	// Taken now because the second test overwrites t. Ground ahead of the eye has a negative t, as
	// d points away from the scene: o.z = 100 and d.z = 0.5 give t = -200.
	float fX = o.x + t * d.x, fY = o.y + t * d.y;
	if (!IntersectSquare(o, d, SVector3(e.x - s, 0, e.z + s), SVector3(e.x - s, 0, e.z - s),
	                     SVector3(e.x + s, 0, e.z + s), SVector3(e.x + s, 0, e.z - s), &t))
		return false;
	*pfX = fX;
	*pfY = fY;
	*pfZ = o.z + t * d.z;
	return true;
}

void CScreenMath::ProjectPosition(const SMatrix& c_rkWorld, const SMatrix& c_rkView, const SMatrix& c_rkProj,
                                  const SViewport& vp, const SVector3& c_rkPos, float* pfScreenX,
                                  float* pfScreenY, float* pfScreenZ)
{
	SMatrix M;
	MatrixMultiply(&M, c_rkWorld, c_rkView);
	MatrixMultiply(&M, M, c_rkProj);
	SVector3 p;
	// p is read as normalised coordinates, y up. In an 800 by 600 viewport at 0, 0, p = (0, 0)
	// lands on (400, 300) and p.y = 1 on the top edge.
	Vec3TransformCoord(&p, c_rkPos, M);
	*pfScreenX = (p.x + 1.0f) * vp.fWidth * 0.5f + vp.fX;
	*pfScreenY = (1.0f - p.y) * vp.fHeight * 0.5f + vp.fY;
	*pfScreenZ = (vp.fMaxZ - vp.fMinZ) * p.z + vp.fMinZ;
}
