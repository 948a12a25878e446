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
	// Only super-spheres are filed: a moving object does not read the rest of its node.
	if (IsSuperSphere() && m_iGridBucket != -1 && m_pkFactory)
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

// The frustum of one pass in the form the walk tests spheres with: the six planes' coefficients
// across the lanes of two four-float vectors (left, right, far, bottom; near, top and the two
// again), so that one sphere meets all six planes at once, with no branch per plane.
struct SpherePack::SViewTest
{
	typedef float   TLanes __attribute__((vector_size(16)));
	typedef int32_t TMask  __attribute__((vector_size(16)));

	const CFrustum& rkFrustum;
	TLanes          akA[2], akB[2], akC[2], akD[2];
	SVector3        kSphereCentre;
	float           fSphereRadius;
	bool            bSphere;

	explicit SViewTest(const CFrustum& f)
		: rkFrustum(f), kSphereCentre(f.GetSphereCentre()), fSphereRadius(f.GetSphereRadius()), bSphere(f.IsSphereUsed())
	{
		constexpr int c_aiLane[8] = {CFrustum::PLANE_LEFT, CFrustum::PLANE_RIGHT, CFrustum::PLANE_FAR, CFrustum::PLANE_BOTTOM,
		                             CFrustum::PLANE_NEAR, CFrustum::PLANE_TOP, CFrustum::PLANE_NEAR, CFrustum::PLANE_TOP};
		for (int i = 0; i < 8; ++i)
		{
			const SPlane& p = f.GetPlane(c_aiLane[i]);
			akA[i / 4][i % 4] = p.a;
			akB[i / 4][i % 4] = p.b;
			akC[i / 4][i % 4] = p.c;
			akD[i / 4][i % 4] = p.d;
		}
	}

	static bool AnyLane(TMask m)
	{
#if defined(__SSE__)
		return __builtin_ia32_movmskps(reinterpret_cast<TLanes>(m)) != 0;
#else
		return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
	}

	// CFrustum::ViewVolumeTest to the bit: each lane sums a x + b y + c z + d in the order
	// PlaneDotCoord does, and a sphere is outside when any plane puts it outside, whatever the
	// order the planes are taken in.
	[[gnu::always_inline]] int Test(const SVector3& c, float fRadius, bool bSphereTest = true) const
	{
		if (bSphereTest && bSphere)
		{
			SVector3 d = c - kSphereCentre;
			float fSum = fRadius + fSphereRadius;
			if (Vec3LengthSq(d) > fSum * fSum)
				return CFrustum::VIEW_OUTSIDE;
		}
		const TLanes x = {c.x, c.x, c.x, c.x}, y = {c.y, c.y, c.y, c.y}, z = {c.z, c.z, c.z, c.z};
		const TLanes r = {fRadius, fRadius, fRadius, fRadius}, nr = -r;
		const TLanes d0 = akA[0] * x + akB[0] * y + akC[0] * z + akD[0];
		const TLanes d1 = akA[1] * x + akB[1] * y + akC[1] * z + akD[1];
		if (AnyLane((d0 <= nr) | (d1 <= nr)))
			return CFrustum::VIEW_OUTSIDE;
		return AnyLane((d0 <= r) | (d1 <= r)) ? CFrustum::VIEW_PARTIAL : CFrustum::VIEW_INSIDE;
	}

	// The sphere lies in the bounding sphere with room to spare, so every sphere it holds passes
	// that test too; the room covers rounding.
	[[gnu::always_inline]] bool HoldsInSphere(const SVector3& c, float fRadius) const
	{
		if (!bSphere)
			return false;
		const float c_fCoords = std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z);
		const float c_fRoom = fSphereRadius - fRadius - (1e-5f * (fSphereRadius + c_fCoords) + 1e-2f);
		return c_fRoom > 0.0f && Vec3LengthSq(c - kSphereCentre) < c_fRoom * c_fRoom;
	}
};

namespace
{
	// The flag of each frustum state: inside, partly inside, outside.
	constexpr uint32_t c_adwFrustumStateBit[3] = {SPF_INSIDE, SPF_PARTIAL, SPF_HIDDEN};

	bool SameSphere(const Sphere& a, const Sphere& b)
	{
		return a.GetCenter().x == b.GetCenter().x && a.GetCenter().y == b.GetCenter().y &&
		       a.GetCenter().z == b.GetCenter().z && a.GetRadius() == b.GetRadius();
	}
}

void SpherePack::VisibilityTest(const CFrustum& f, SpherePackCallback* pkCallback, int iState)
{
	const SViewTest c_kTest(f);
	__VisibilityTest(c_kTest, pkCallback, iState);
}

void SpherePack::__VisibilityTest(const SViewTest& c_rkTest, SpherePackCallback* pkCallback, int iState)
{
	if (iState != CFrustum::VIEW_INSIDE && iState != CFrustum::VIEW_PARTIAL)
		iState = CFrustum::VIEW_OUTSIDE;
	if (iState == CFrustum::VIEW_PARTIAL)
		iState = c_rkTest.Test(m_v3Center, m_fRadius);
	if (IsSuperSphere())
		__VisitSuperSphere(c_rkTest, pkCallback, iState);
	else
		__VisitLeaf(c_rkTest, pkCallback, iState);
}

void SpherePack::__VisitSuperSphere(const SViewTest& c_rkTest, SpherePackCallback* pkCallback, int iState)
{
	if (__IsUnchanged(iState))
		return;
	__SetFrustumState(iState);
	// Children without children of their own are handled here, without a call each, and a
	// super-sphere child that keeps its state is passed over without one.
	const bool c_bSphereTest = iState == CFrustum::VIEW_PARTIAL && !c_rkTest.HoldsInSphere(m_v3Center, m_fRadius);
	for (SpherePack* c = m_pkChildren; c;)
	{
		SpherePack* pkNext = c->m_pkNextSibling;
		int iChildState = iState;
		if (iChildState == CFrustum::VIEW_PARTIAL)
			iChildState = c_rkTest.Test(c->m_v3Center, c->m_fRadius, c_bSphereTest);
		if (!c->IsSuperSphere())
			c->__VisitLeaf(c_rkTest, pkCallback, iChildState);
		else if (!c->__IsUnchanged(iChildState))
			c->__VisitSuperSphere(c_rkTest, pkCallback, iChildState);
		c = pkNext;
	}
}

[[gnu::always_inline]] inline void SpherePack::__VisitLeaf(const SViewTest& c_rkTest, SpherePackCallback* pkCallback, int iState)
{
	const uint32_t c_dwStateBit = c_adwFrustumStateBit[iState];
	const bool c_bReport = iState == CFrustum::VIEW_PARTIAL || !(m_dwFlags & c_dwStateBit);
	m_dwFlags = (m_dwFlags & ~uint32_t(SPF_FRUSTUM_MASK)) | c_dwStateBit;
	if (!c_bReport)
		return;
	const CFrustum& f = c_rkTest.rkFrustum;
	// A root-tree link reported to its factory continues in its leaf-tree super-sphere, as the
	// factory's callback would; a super-sphere of the link's own sphere takes the link's result
	// instead of testing the same sphere again.
	if (pkCallback == m_pkFactory && m_bLink && HasFlag(SPF_ROOT_TREE) && m_pvUserData)
	{
		SpherePack* pkLeaf = static_cast<SpherePack*>(m_pvUserData);
		if (!pkLeaf->IsSuperSphere())
			pkLeaf->__VisibilityTest(c_rkTest, pkCallback, iState);
		else if (iState != CFrustum::VIEW_PARTIAL || SameSphere(*pkLeaf, *this))
			pkLeaf->__VisitSuperSphere(c_rkTest, pkCallback, iState);
		else
			pkLeaf->__VisitSuperSphere(c_rkTest, pkCallback, c_rkTest.Test(pkLeaf->m_v3Center, pkLeaf->m_fRadius));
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
