#pragma once
// The interface through which sphere-tree queries report. State: 0 inside, 1 partly inside,
// 2 outside (the values of CFrustum::EViewState).
#include "graphics/GraphicMath.h"

class CFrustum;
class SpherePack;

class SpherePackCallback
{
public:
	virtual ~SpherePackCallback() = default;

	virtual void VisibilityCallback(const CFrustum& /*c_rkFrustum*/, SpherePack* /*pkSphere*/, int /*iState*/) {}
	virtual void RayTraceCallback(const SVector3& /*c_rkOrigin*/, const SVector3& /*c_rkDir*/, float /*fLength*/,
	                              const SVector3& /*c_rkHit*/, SpherePack* /*pkSphere*/) {}
	virtual void RangeTestCallback(const SVector3& /*c_rkCentre*/, float /*fRadius*/, SpherePack* /*pkSphere*/,
	                               int /*iState*/) {}
	virtual void PointTest2dCallback(const SVector3& /*c_rkPoint*/, SpherePack* /*pkSphere*/, int /*iState*/) {}
};
