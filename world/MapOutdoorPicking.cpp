// The outdoor map's picking: where a ray from the eye meets the buildings' height data or the
// terrain, the nearer of the two.
#include "world/MapOutdoor.h"

#include "graphics/CullingManager.h"
#include "graphics/Screen.h"
#include "graphics/ScreenMath.h"
#include "world/MapFunctors.h"
#include "world/Terrain.h"

#include <algorithm>
#include <cmath>

namespace
{
	// The three tries of the terrain march: search length and step; each goes on from where the
	// previous one stopped.
	struct SMarchTry
	{
		// The search length is measured from the ray's origin, not from where this try begins.
		float fSearchLength, fStep;
	};
	// The first try covers 0 to 5000 in fine steps, the second goes on to 10000 and the last to
	// 100000, coarser each time.
	constexpr SMarchTry c_akMarchTry[] = {{5000.0f, 5.0f}, {10000.0f, 10.0f}, {100000.0f, 100.0f}};

	float DistanceSq(const SVector3& a, const SVector3& b)
	{
		// The squared distance is enough to tell which of two points is nearer and saves the root.
		const SVector3 d = a - b;
		return d.x * d.x + d.y * d.y + d.z * d.z;
	}
}

bool CMapOutdoor::__PickTerrainAlongRay(float* pfT, const SVector3& c_rkOrigin, const SVector3& c_rkEnd, float fStep, float fRayLength,
                                        float fSearchLength, SVector3* pv3Out)
{
	// A step of zero would never advance the march. The negated test on the length also turns away
	// NaN.
	if (!pfT || !pv3Out || fStep <= 0.0f || !(fRayLength > 0.0f))
		return false;
	const SVector3 c_kSpan = c_rkEnd - c_rkOrigin;
	while (*pfT < fSearchLength && *pfT < fRayLength)
	{
		// *pfT is a distance along the ray: 2500 on a ray of length 10000 samples a quarter of the
		// span.
		const SVector3 c_kSample = c_rkOrigin + c_kSpan * (*pfT / fRayLength);
		float fFactor = 1.0f;
		uint8_t   byNum = 0;
		CTerrain* pkTerrain = nullptr;
		const int32_t c_lX = int32_t(std::floor(c_kSample.x));
		// The terrain lookup takes y as a positive number, so its sign is dropped before rounding.
		const int32_t c_lY = int32_t(std::floor(std::fabs(c_kSample.y)));
		// The sign of x is tested first, because a small negative x would truncate to terrain 0 in
		// the division. Where no terrain is found the march goes on at the plain step.
		if (c_lX >= 0 && GetTerrainNumFromCoord(c_lX / TERRAIN_XSIZE, c_lY / TERRAIN_XSIZE, &byNum) && GetTerrainPointer(byNum, &pkTerrain))
		{
			const float c_fHeight = pkTerrain->GetHeightAt(c_lX, c_lY);
			// The first sample at or below the ground is the answer, with no refinement, so it can
			// lie up to one step past the surface.
			if (c_kSample.z <= c_fHeight)
			{
				*pv3Out = c_kSample;
				return true;
			}
			// High above the ground the step grows: 3000 units up gives a factor of 30, so a step
			// of 5 becomes 150. Below 100 units it stays at the plain step.
			fFactor = std::max(1.0f, (c_kSample.z - c_fHeight) * 0.01f);
		}
		*pfT += fFactor * fStep;
	}
	return false;
}

bool CMapOutdoor::GetPickingPointWithRay(const SPickingRay& c_rkRay, SVector3* pv3Out)
{
	// Shared by all tries, so a later one does not search the same stretch again.
	float t = 0.0f;
	for (const SMarchTry& c_rkTry : c_akMarchTry)
		if (__PickTerrainAlongRay(&t, c_rkRay.v3RayOrigin, c_rkRay.v3RayEnd, c_rkTry.fStep, c_rkRay.fRayLength, c_rkTry.fSearchLength, pv3Out))
			return true;
	return false;
}

bool CMapOutdoor::GetPickingPoint(const SPickingRay& c_rkRay, SVector3* pv3Out)
{
	if (!pv3Out)
		return false;
	bool     bObject = false;
	SVector3 kObjectPoint;
	if (!m_bDungeonMap && CCullingManager::IsInstance())
	{
		FGetPickingPoint kPicking(c_rkRay.v3RayOrigin, c_rkRay.v3RayDirection);
		RangeTester<FGetPickingPoint> kTester(&kPicking);
		CCullingManager::Instance().RayTrace(c_rkRay.v3RayOrigin, c_rkRay.v3RayEnd - c_rkRay.v3RayOrigin, &kTester);
		bObject      = kPicking.m_bPicked;
		kObjectPoint = kPicking.m_v3PickingPoint;
	}

	SVector3   kTerrainPoint;
	const bool c_bTerrain = GetPickingPointWithRay(c_rkRay, &kTerrainPoint);
	if (!c_bTerrain && !bObject)
		return false;
	// With both hit, the one nearer the ray's origin wins; at equal distance it is the terrain.
	if (c_bTerrain && bObject)
		*pv3Out = DistanceSq(kObjectPoint, c_rkRay.v3RayOrigin) < DistanceSq(kTerrainPoint, c_rkRay.v3RayOrigin) ? kObjectPoint : kTerrainPoint;
	else
		*pv3Out = c_bTerrain ? kTerrainPoint : kObjectPoint;
	return true;
}

bool CMapOutdoor::GetPickingPointWithScreenRay(SVector3* pv3Out)
{
	return GetPickingPoint(CScreen::GetPickingRay(), pv3Out);
}
