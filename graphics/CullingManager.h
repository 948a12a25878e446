#pragma once
// The registry of every scene object's bounding sphere in the sphere tree, and the queries over
// it: the per-frame view-frustum pass that shows and hides objects, ranges, vertical columns
// and rays. Queries must not nest (the tree keeps the callback of the query in progress).
#include "base/Singleton.h"
#include "graphics/GraphicMath.h"
#include "graphics/Frustum.h"
#include "graphics/SpherePackCallback.h"

#include <memory>
#include <vector>

class CGraphicObjectInstance;
class SpherePackFactory;

class CCullingManager : public CSingleton<CCullingManager>, public SpherePackCallback
{
public:
	enum
	{
		MAX_SPHERES = 10000,
	};

	CCullingManager();
	~CCullingManager() override;

	SpherePack* Register(CGraphicObjectInstance* pkObject);	// null when the pool is exhausted
	void        Unregister(SpherePack* pkNode);

	void Update();									// the tree's per-frame maintenance
	// The frustum pass of the game frame: the VIEW transform from the current camera, the
	// PROJECTION transform again from the stored projection, the screen's frustum rebuilt from
	// both, then the tree tested against it. Nothing without a camera or a state cache.
	void Process();
	void Process(const CFrustum& c_rkFrustum);		// the frustum pass with a given frustum

	// Queries that report to a callback (a RangeTester, say).
	void RangeTest(const SVector3& c_rkCenter, float fRadius, SpherePackCallback* pkCallback);
	void PointTest2d(const SVector3& c_rkPoint, SpherePackCallback* pkCallback);
	void RayTrace(const SVector3& c_rkOrigin, const SVector3& c_rkDir, SpherePackCallback* pkCallback);

	// The same, collecting the objects (cleared first).
	const std::vector<CGraphicObjectInstance*>& FindInRange(const SVector3& c_rkCenter, float fRadius);
	const std::vector<CGraphicObjectInstance*>& FindOnRay(const SVector3& c_rkOrigin, const SVector3& c_rkDir,
	                                                      float fMaxDistance = -1.0f);	// <= 0: no limit

	SpherePackFactory* GetFactory() const { return m_pkFactory.get(); }
	const CFrustum&    GetFrustum() const { return m_kFrustum; }

	void VisibilityCallback(const CFrustum& c_rkFrustum, SpherePack* pkSphere, int iState) override;
	void RayTraceCallback(const SVector3& c_rkOrigin, const SVector3& c_rkDir, float fLength, const SVector3& c_rkHit,
	                      SpherePack* pkSphere) override;
	void RangeTestCallback(const SVector3& c_rkCenter, float fRadius, SpherePack* pkSphere, int iState) override;

private:
	std::vector<CGraphicObjectInstance*> m_kVec_pkResult;
	float                                m_fMaxDistance = -1.0f;
	std::unique_ptr<SpherePackFactory>   m_pkFactory;
	CFrustum                             m_kFrustum;	// the last pass's frustum
};
