#pragma once
// Adapts a sphere-tree query to a small functor T that does the per-object work: T is called
// with each reported scene object (ray reports only within the distance limit, when one is set).
#include "graphics/Frustum.h"
#include "graphics/GraphicObjectInstance.h"
#include "graphics/SpherePack.h"
#include "graphics/SpherePackCallback.h"

template <typename T>
class RangeTester : public SpherePackCallback
{
public:
	explicit RangeTester(T* pkFunctor, float fMaxDistance = -1.0f)	// <= 0: no limit
		: m_pkFunctor(pkFunctor), m_fMaxDistance(fMaxDistance) {}

	void RayTraceCallback(const SVector3&, const SVector3&, float fLength, const SVector3&, SpherePack* pkSphere) override
	{
		if (m_fMaxDistance <= 0.0f || fLength <= m_fMaxDistance)
			__Call(pkSphere);
	}

	void RangeTestCallback(const SVector3&, float, SpherePack* pkSphere, int iState) override
	{
		if (iState != CFrustum::VIEW_OUTSIDE)
			__Call(pkSphere);
	}

	void PointTest2dCallback(const SVector3&, SpherePack* pkSphere, int iState) override
	{
		if (iState != CFrustum::VIEW_OUTSIDE)
			__Call(pkSphere);
	}

private:
	void __Call(SpherePack* pkSphere)
	{
		if (auto* pkObject = static_cast<CGraphicObjectInstance*>(pkSphere->GetUserData()))
			(*m_pkFunctor)(pkObject);
	}

	T*    m_pkFunctor;
	float m_fMaxDistance;
};

// The height of the objects under (x, y): the highest top among the objects that answer, so the
// answer does not depend on the order in which the tree reports them.
struct FGetObjectHeight
{
	bool  m_bHeightFound = false;
	float m_fReturnHeight = 0.0f;
	float m_fX = 0.0f;
	float m_fY = 0.0f;

	FGetObjectHeight(float fX, float fY) : m_fX(fX), m_fY(fY) {}

	void operator()(CGraphicObjectInstance* pkObject)
	{
		float fHeight = 0.0f;
		if (pkObject->GetObjectHeight(m_fX, m_fY, &fHeight) && (!m_bHeightFound || fHeight > m_fReturnHeight))
		{
			m_bHeightFound  = true;
			m_fReturnHeight = fHeight;
		}
	}
};

// The objects whose collision shapes a moving sphere touches.
struct FCollectCollisions
{
	SMovingSphere                         m_kSphere;
	std::vector<CGraphicObjectInstance*>  m_kVec_pkHit;

	void operator()(CGraphicObjectInstance* pkObject)
	{
		if (pkObject->CollisionDynamicSphere(m_kSphere))
			m_kVec_pkHit.push_back(pkObject);
	}
};
