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
	m_dwFlags |= iState == CFrustum::VIEW_INSIDE ? SPF_INSIDE : (iState == CFrustum::VIEW_PARTIAL ? SPF_PARTIAL : SPF_HIDDEN);
}

void SpherePack::__RefileIfGridded()
{
	if (m_iGridBucket != -1 && m_pkFactory)
		m_pkFactory->__GridFile(this);
}

void SpherePack::NewPos(const SVector3& c_rkCenter)
{
	m_v3Center = c_rkCenter;
	__RefileIfGridded();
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
	__RefileIfGridded();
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
	if (m_pkFactory)
	{
		pkChild->m_uSequence = ++m_pkFactory->m_uChildSequence;
		if (this == m_pkFactory->m_pkLeaf && !pkChild->IsSuperSphere())
			++m_pkFactory->m_iLooseLeafCount;
		if (IsRootNode() && pkChild->IsSuperSphere())
			m_pkFactory->__GridFile(pkChild);
	}
	__ClearFrustumStateUpward();
}

void SpherePack::RemoveChild(SpherePack* pkChild)
{
	if (pkChild->m_pkParent != this)
		return;
	if (m_pkFactory)
		m_pkFactory->__GridUnfile(pkChild);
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
	__RefileIfGridded();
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

namespace
{
	// The frustum test of CFrustum::ViewVolumeTest, term for term, over the tests still set in
	// the mask: bit 6 the bounding sphere, bits 0 to 5 the planes. Tests that the sphere passes
	// with room to spare are cleared from the mask, since every sphere it holds passes them too;
	// the room covers rounding, so the children's results are the ones a full test gives.
	constexpr uint32_t c_uSphereTest = 1u << CFrustum::PLANE_COUNT;
	constexpr uint32_t c_uAllTests   = c_uSphereTest | ((1u << CFrustum::PLANE_COUNT) - 1);
	constexpr int c_aiPlaneOrder[CFrustum::PLANE_COUNT] = {CFrustum::PLANE_LEFT, CFrustum::PLANE_RIGHT, CFrustum::PLANE_FAR,
	                                                       CFrustum::PLANE_BOTTOM, CFrustum::PLANE_NEAR, CFrustum::PLANE_TOP};
	// The flag of each frustum state: inside, partly inside, outside.
	constexpr uint32_t c_adwFrustumStateBit[3] = {SPF_INSIDE, SPF_PARTIAL, SPF_HIDDEN};

	// bNarrow: for a node whose children are walked, a partly-inside result also clears the tests
	// the sphere passes with room (inside and outside are handed down untested).
	template <bool bNarrow>
	[[gnu::always_inline]] inline int MaskedViewVolumeTest(const CFrustum& f, const SVector3& c, float fRadius, uint32_t* puMask)
	{
		uint32_t uMask = *puMask;
		[[maybe_unused]] float fDist2 = 0.0f;
		if ((uMask & c_uSphereTest) && f.IsSphereUsed())
		{
			SVector3 d = c - f.GetSphereCentre();
			float fSum = fRadius + f.GetSphereRadius();
			fDist2 = Vec3LengthSq(d);
			if (fDist2 > fSum * fSum)
				return CFrustum::VIEW_OUTSIDE;
		}
		bool bPartial = false;
		const SPlane* c_pkPlane = f.GetPlanes();
		[[maybe_unused]] float afDist[CFrustum::PLANE_COUNT];
		// The side planes first: they turn away most spheres that pass the bounding sphere. The
		// result does not depend on the order.
		for (const int i : c_aiPlaneOrder)
		{
			if (!(uMask & (1u << i)))
				continue;
			float d = PlaneDotCoord(c_pkPlane[i], c);
			if (d <= -fRadius)
				return CFrustum::VIEW_OUTSIDE;
			if (d <= fRadius)
				bPartial = true;
			if constexpr (bNarrow)
				afDist[i] = d;
		}
		if (!bPartial)
			return CFrustum::VIEW_INSIDE;
		if constexpr (bNarrow)
		{
			const float c_fCoords = std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z);
			if ((uMask & c_uSphereTest) && f.IsSphereUsed())
			{
				float fRoom = f.GetSphereRadius() - fRadius - (1e-5f * (f.GetSphereRadius() + c_fCoords) + 1e-2f);
				if (fRoom > 0.0f && fDist2 < fRoom * fRoom)
					uMask &= ~c_uSphereTest;
			}
			// The planes are normalised: |a x| + |b y| + |c z| stays below twice the sum of |x|, |y|, |z|.
			for (int i = 0; i < CFrustum::PLANE_COUNT; ++i)
				if ((uMask & (1u << i)) &&
				    afDist[i] - fRadius > 1e-5f * (2.0f * c_fCoords + std::fabs(c_pkPlane[i].d) + fRadius) + 1e-2f)
					uMask &= ~(1u << i);
			*puMask = uMask;
		}
		return CFrustum::VIEW_PARTIAL;
	}

	bool SameSphere(const Sphere& a, const Sphere& b)
	{
		return a.GetCenter().x == b.GetCenter().x && a.GetCenter().y == b.GetCenter().y &&
		       a.GetCenter().z == b.GetCenter().z && a.GetRadius() == b.GetRadius();
	}
}

void SpherePack::VisibilityTest(const CFrustum& f, SpherePackCallback* pkCallback, int iState)
{
	if (iState != CFrustum::VIEW_INSIDE && iState != CFrustum::VIEW_PARTIAL)
		iState = CFrustum::VIEW_OUTSIDE;
	uint32_t uMask = c_uAllTests;
	if (iState == CFrustum::VIEW_PARTIAL)
		iState = IsSuperSphere() || m_bLink ? MaskedViewVolumeTest<true>(f, m_v3Center, m_fRadius, &uMask)
		                                    : MaskedViewVolumeTest<false>(f, m_v3Center, m_fRadius, &uMask);
	if (IsSuperSphere())
		__VisitSuperSphere(f, pkCallback, iState, uMask);
	else
		__VisitLeaf(f, pkCallback, iState, uMask);
}

void SpherePack::__VisitSuperSphere(const CFrustum& f, SpherePackCallback* pkCallback, int iState, uint32_t uMask)
{
	if ((iState == CFrustum::VIEW_OUTSIDE && HasFlag(SPF_HIDDEN)) ||
	    (iState == CFrustum::VIEW_INSIDE && HasFlag(SPF_INSIDE)))
		return;
	__SetFrustumState(iState);
	// Children without children of their own are handled here, without a call each.
	for (SpherePack* c = m_pkChildren; c;)
	{
		SpherePack* pkNext = c->m_pkNextSibling;
		int      iChildState = iState;
		uint32_t uChildMask  = uMask;
		const bool c_bSuper = c->IsSuperSphere();
		if (iChildState == CFrustum::VIEW_PARTIAL)
			iChildState = c_bSuper || c->m_bLink ? MaskedViewVolumeTest<true>(f, c->m_v3Center, c->m_fRadius, &uChildMask)
			                                     : MaskedViewVolumeTest<false>(f, c->m_v3Center, c->m_fRadius, &uChildMask);
		if (c_bSuper)
			c->__VisitSuperSphere(f, pkCallback, iChildState, uChildMask);
		else
			c->__VisitLeaf(f, pkCallback, iChildState, uChildMask);
		c = pkNext;
	}
}

[[gnu::always_inline]] inline void SpherePack::__VisitLeaf(const CFrustum& f, SpherePackCallback* pkCallback, int iState, uint32_t uMask)
{
	const uint32_t c_dwStateBit = c_adwFrustumStateBit[iState];
	const bool c_bReport = iState == CFrustum::VIEW_PARTIAL || !(m_dwFlags & c_dwStateBit);
	m_dwFlags = (m_dwFlags & ~uint32_t(SPF_FRUSTUM_MASK)) | c_dwStateBit;
	if (!c_bReport)
		return;
	// A root-tree link reported to its factory continues in its leaf-tree super-sphere, as the
	// factory's callback would; a super-sphere of the link's own sphere takes the link's result
	// instead of testing the same sphere again.
	if (pkCallback == m_pkFactory && m_bLink && HasFlag(SPF_ROOT_TREE) && m_pvUserData)
	{
		SpherePack* pkLeaf = static_cast<SpherePack*>(m_pvUserData);
		if (!pkLeaf->IsSuperSphere())
			pkLeaf->VisibilityTest(f, pkCallback, iState);
		else if (iState != CFrustum::VIEW_PARTIAL || SameSphere(*pkLeaf, *this))
			pkLeaf->__VisitSuperSphere(f, pkCallback, iState, uMask);
		else
		{
			uMask = c_uAllTests;
			int iLeafState = MaskedViewVolumeTest<true>(f, pkLeaf->m_v3Center, pkLeaf->m_fRadius, &uMask);
			pkLeaf->__VisitSuperSphere(f, pkCallback, iLeafState, uMask);
		}
		return;
	}
	if (pkCallback == m_pkFactory)	// what the factory's callback would do with the report
	{
		if (!(m_bLink && HasFlag(SPF_ROOT_TREE)) && m_pkFactory->m_pkCallback)
			m_pkFactory->m_pkCallback->VisibilityCallback(f, this, iState);
		return;
	}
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
