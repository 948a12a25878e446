#include "graphics/SpherePack.h"

#include "graphics/Frustum.h"
#include "graphics/SpherePackCallback.h"
#include "graphics/SpherePackFactory.h"

#include <cmath>

void SpherePack::__Reset(SpherePackFactory* pkFactory)
{
	SpherePack* pkNext = m_pkNext;
	SpherePack* pkPrev = m_pkPrev;
	*this = SpherePack();
	m_pkNext    = pkNext;
	m_pkPrev    = pkPrev;
	m_pkFactory = pkFactory;
}

void SpherePack::__ComputeBindingDistance(const SpherePack* c_pkParent)
{
	float fDiff = c_pkParent->m_fRadius - m_fRadius;
	m_fBindingDistance2 = fDiff > 0.0f ? fDiff * fDiff : 0.0f;
}

void SpherePack::__ClearFrustumStateUpward()
{
	for (SpherePack* p = this; p; p = p->m_pkParent)
	{
		p->m_dwFlags &= ~uint32_t(SPF_FRUSTUM_MASK);
		if (p->__IsLinkedLeafSuperSphere())
			for (SpherePack* l = static_cast<SpherePack*>(p->m_pvUserData); l; l = l->m_pkParent)
				l->m_dwFlags &= ~uint32_t(SPF_FRUSTUM_MASK);
	}
}

void SpherePack::__SetFrustumState(int iState)
{
	m_dwFlags &= ~uint32_t(SPF_FRUSTUM_MASK);
	switch (iState)
	{
		case CFrustum::VIEW_INSIDE:  m_dwFlags |= SPF_INSIDE;  break;
		case CFrustum::VIEW_PARTIAL: m_dwFlags |= SPF_PARTIAL; break;
		default:                     m_dwFlags |= SPF_HIDDEN;  break;
	}
}

void SpherePack::NewPos(const SVector3& c_rkCenter)
{
	m_v3Center = c_rkCenter;
	if (!m_pkParent || HasFlag(SPF_INTEGRATE))
		return;
	if (Vec3LengthSq(m_v3Center - m_pkParent->m_v3Center) >= m_fBindingDistance2)
	{
		m_pkFactory->AddRecompute(m_pkParent);
		Unlink();
		m_pkFactory->AddIntegrate(this);
	}
}

void SpherePack::NewPosRadius(const SVector3& c_rkCenter, float fRadius)
{
	m_v3Center = c_rkCenter;
	// The radius is kept even while the node waits for integration, which then uses it.
	bool bRadiusChanged = fRadius != m_fRadius;
	if (bRadiusChanged)
		__SetRadius(fRadius);
	if (!m_pkParent || HasFlag(SPF_INTEGRATE))
		return;
	if (bRadiusChanged)
		__ComputeBindingDistance(m_pkParent);
	m_pkFactory->AddRecompute(m_pkParent);
	if (Vec3LengthSq(m_v3Center - m_pkParent->m_v3Center) >= m_fBindingDistance2)
	{
		Unlink();
		m_pkFactory->AddIntegrate(this);
	}
}

void SpherePack::Unlink()
{
	if (m_ppkIntegrateSlot)
	{
		*m_ppkIntegrateSlot = nullptr;
		m_ppkIntegrateSlot  = nullptr;
	}
	if (m_ppkRecomputeSlot)
	{
		*m_ppkRecomputeSlot = nullptr;
		m_ppkRecomputeSlot  = nullptr;
	}
	m_dwFlags &= ~uint32_t(SPF_INTEGRATE | SPF_RECOMPUTE);
	if (m_pkParent)
		m_pkParent->RemoveChild(this);
}

void SpherePack::AddChild(SpherePack* pkChild)
{
	pkChild->m_pkPrevSibling = nullptr;
	pkChild->m_pkNextSibling = m_pkChildren;
	if (m_pkChildren)
		m_pkChildren->m_pkPrevSibling = pkChild;
	m_pkChildren        = pkChild;
	pkChild->m_pkParent = this;
	++m_iChildCount;
	if (m_pkFactory && this == m_pkFactory->m_pkLeaf && !pkChild->IsSuperSphere())
		++m_pkFactory->m_iLooseLeafCount;
	__ClearFrustumStateUpward();
}

void SpherePack::RemoveChild(SpherePack* pkChild)
{
	if (pkChild->m_pkParent != this)
		return;
	if (pkChild->m_pkPrevSibling)
		pkChild->m_pkPrevSibling->m_pkNextSibling = pkChild->m_pkNextSibling;
	else
		m_pkChildren = pkChild->m_pkNextSibling;
	if (pkChild->m_pkNextSibling)
		pkChild->m_pkNextSibling->m_pkPrevSibling = pkChild->m_pkPrevSibling;
	pkChild->m_pkParent      = nullptr;
	pkChild->m_pkNextSibling = nullptr;
	pkChild->m_pkPrevSibling = nullptr;
	--m_iChildCount;
	if (m_pkFactory && this == m_pkFactory->m_pkLeaf && !pkChild->IsSuperSphere())
		--m_pkFactory->m_iLooseLeafCount;
	if (m_iChildCount == 0 && IsSuperSphere() && m_pkFactory)
		m_pkFactory->Remove(this);
}

bool SpherePack::Recompute(float fGravy)
{
	if (m_iChildCount == 0)
		return true;
	if (IsRootNode())
		return false;

	SVector3 kSum;
	for (SpherePack* c = m_pkChildren; c; c = c->m_pkNextSibling)
		kSum += c->m_v3Center;
	SVector3 kCenter = kSum / float(m_iChildCount);

	// The sphere only shrinks: when a child would need the current radius or more, it stays.
	float fMax  = 0.0f;
	bool  bKeep = false;
	for (SpherePack* c = m_pkChildren; c; c = c->m_pkNextSibling)
	{
		float d = Vec3Length(kCenter - c->m_v3Center) + c->m_fRadius;
		if (d > fMax)
		{
			if (m_fRadius <= d + fGravy)
			{
				bKeep = true;
				break;
			}
			fMax = d;
		}
	}
	if (!bKeep)
	{
		m_v3Center = kCenter;
		__SetRadius(fMax + fGravy);
	}
	for (SpherePack* c = m_pkChildren; c; c = c->m_pkNextSibling)
		c->__ComputeBindingDistance(this);
	m_dwFlags &= ~uint32_t(SPF_RECOMPUTE);
	return false;
}

bool SpherePack::RayIntersection(const SVector3& o, const SVector3& c_rkDir, SVector3* pkHit) const
{
	SVector3 w = m_v3Center - o;
	float e = Vec3LengthSq(w);
	SVector3 d = m_fRadius2 > e ? -c_rkDir : c_rkDir;	// from inside: the exit point ahead
	float f = Vec3Dot(w, d);
	float c = m_fRadius2 - (e - f * f);
	if (c <= 0.0f)
		return false;
	*pkHit = o + d * (f - std::sqrt(c));
	return true;
}

bool SpherePack::RayIntersectionInFront(const SVector3& o, const SVector3& c_rkDir, SVector3* pkHit) const
{
	SVector3 kHit;
	if (!RayIntersection(o, c_rkDir, &kHit))
		return false;
	if (Vec3Dot(kHit - o, c_rkDir) < 0.0f)
		return false;
	*pkHit = kHit;
	return true;
}

bool SpherePack::RayIntersectInFront(const SVector3& o, const SVector3& c_rkDir, float fLimit, SVector3* pkHit) const
{
	bool bInside = Vec3LengthSq(m_v3Center - o) < m_fRadius2;
	SVector3 kHit;
	if (!RayIntersection(o, c_rkDir, &kHit))
	{
		if (!bInside)	// a zero direction from inside still touches
			return false;
		kHit = o;
	}
	if (!bInside)
	{
		if (Vec3Dot(kHit - o, c_rkDir) < 0.0f)
			return false;
		if (Vec3LengthSq(kHit - o) > fLimit * fLimit)
			return false;
	}
	if (pkHit)
		*pkHit = kHit;
	return true;
}

void SpherePack::VisibilityTest(const CFrustum& f, SpherePackCallback* pkCallback, int iState)
{
	if (iState == CFrustum::VIEW_PARTIAL)
		iState = f.ViewVolumeTest(m_v3Center, m_fRadius);

	if (IsSuperSphere())
	{
		if ((iState == CFrustum::VIEW_OUTSIDE && HasFlag(SPF_HIDDEN)) ||
		    (iState == CFrustum::VIEW_INSIDE && HasFlag(SPF_INSIDE)))
			return;
		__SetFrustumState(iState);
		for (SpherePack* c = m_pkChildren; c;)
		{
			SpherePack* pkNext = c->m_pkNextSibling;
			c->VisibilityTest(f, pkCallback, iState);
			c = pkNext;
		}
		return;
	}

	bool bReport = iState == CFrustum::VIEW_PARTIAL ||
	               (iState == CFrustum::VIEW_OUTSIDE && !HasFlag(SPF_HIDDEN)) ||
	               (iState == CFrustum::VIEW_INSIDE && !HasFlag(SPF_INSIDE));
	__SetFrustumState(iState);
	if (bReport)
		pkCallback->VisibilityCallback(f, this, iState);
}

void SpherePack::RangeTest(const SVector3& c_rkCenter, float fRadius, SpherePackCallback* pkCallback, int iState)
{
	if (iState == CFrustum::VIEW_PARTIAL)
	{
		float d = Vec3Length(c_rkCenter - m_v3Center);
		if (d - fRadius > m_fRadius)
			return;
		if (fRadius > d + m_fRadius)
			iState = CFrustum::VIEW_INSIDE;
	}
	if (IsSuperSphere())
	{
		for (SpherePack* c = m_pkChildren; c; c = c->m_pkNextSibling)
			c->RangeTest(c_rkCenter, fRadius, pkCallback, iState);
		return;
	}
	pkCallback->RangeTestCallback(c_rkCenter, fRadius, this, iState);
}

void SpherePack::PointTest2d(const SVector3& p, SpherePackCallback* pkCallback)
{
	float dx = p.x - m_v3Center.x, dy = p.y - m_v3Center.y;
	if (dx * dx + dy * dy > m_fRadius2)
		return;
	if (IsSuperSphere())
	{
		for (SpherePack* c = m_pkChildren; c; c = c->m_pkNextSibling)
			c->PointTest2d(p, pkCallback);
		return;
	}
	pkCallback->PointTest2dCallback(p, this, CFrustum::VIEW_PARTIAL);
}

void SpherePack::RayTrace(const SVector3& o, const SVector3& d, float fLength, SpherePackCallback* pkCallback)
{
	SVector3 kHit;
	if (IsSuperSphere())
	{
		// Super-spheres are tested against the forward ray (no length), or hold its origin.
		if (!RayIntersectionInFront(o, d, &kHit) && Vec3LengthSq(m_v3Center - o) >= m_fRadius2)
			return;
		for (SpherePack* c = m_pkChildren; c; c = c->m_pkNextSibling)
			c->RayTrace(o, d, fLength, pkCallback);
		return;
	}
	if (RayIntersectInFront(o, d, fLength, &kHit))
		pkCallback->RayTraceCallback(o, d, fLength, kHit, this);
}
