#pragma once
// The ground as the camera's collision step sees it: a ray pick against the map's terrain and the
// world height at a point. The world's map manager implements it; until a map exists the empty
// world answers: no ray meets anything, the height is 0.
#include "base/Singleton.h"
#include "graphics/ScreenMath.h"

class ICameraTerrain : public TAbstractSingleton<ICameraTerrain>
{
public:
	ICameraTerrain()           = default;
	~ICameraTerrain() override = default;

	virtual bool  PickAlongRay(const SPickingRay& c_rkRay, SVector3* pkPoint) = 0;	// true: the terrain is met at *pkPoint
	virtual float GetHeight(float x, float y)                                  = 0;	// terrain or objects

protected:
	explicit ICameraTerrain(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};

class CEmptyWorldCameraTerrain : public ICameraTerrain
{
public:
	explicit CEmptyWorldCameraTerrain(SStandIn kStandIn) : ICameraTerrain(kStandIn) {}
	bool  PickAlongRay(const SPickingRay&, SVector3*) override { return false; }
	float GetHeight(float, float) override                     { return 0.0f; }
};

// The published ground, else the empty world's. Main thread only.
inline ICameraTerrain& CameraTerrain() { return ICameraTerrain::InstanceOr<CEmptyWorldCameraTerrain>(); }
