/*
 * Keeps moving spheres in two trees of bounding spheres and answers frustum, range, point and ray
 * queries on them. The leaf tree groups spheres into super-spheres, and each of these has a link
 * node in the root tree; the two point at each other through m_pvUserData. Adding or moving a
 * sphere just queues work, and Process carries it out. Queries start at the root tree with the
 * factory as callback, cross the links into the leaf tree and report to the caller's callback. All
 * nodes come from a pool of fixed size.
 */
#include "SphereTreeReference.h"

#include <cmath>

namespace reference
{



// Sets everything back to its default except the list neighbours. __AllocNode calls this when the
// node is already in the used list, and losing the pointers would break that list.
void SpherePack::__Reset(SpherePackFactory* pkFactory)
{
	SpherePack* pkNext = m_pkNext;
	SpherePack* pkPrev = m_pkPrev;
	*this = SpherePack();
	m_pkNext    = pkNext;
	m_pkPrev    = pkPrev;
	m_pkFactory = pkFactory;
}

// Stores the square of how far the child's centre may lie from the parent's while the child still
// fits. With radii 10 and 3 that is 7 * 7 = 49. A child as large as its parent gets 0, so its next
// NewPos moves it out.
void SpherePack::__ComputeBindingDistance(const SpherePack* c_pkParent)
{
	float fDiff = c_pkParent->m_fRadius - m_fRadius;
	m_fBindingDistance2 = fDiff > 0.0f ? fDiff * fDiff : 0.0f;
}

// Forgets the cached frustum result from this node up to its root, and for a linked leaf
// super-sphere also from its link upwards. VisibilityTest skips a super-sphere whose state has not
// changed, so without this a new or moved child below it could go unreported.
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

// The three state flags exclude one another, so the old one is masked out first. Whatever is
// neither inside nor partial counts as hidden.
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

// While the sphere stays within its binding distance just the centre changes. A node without a
// parent or already queued needs nothing more, since integration reads the centre later.
void SpherePack::NewPos(const SVector3& c_rkCenter)
{
	m_v3Center = c_rkCenter;
	if (!m_pkParent || HasFlag(SPF_INTEGRATE))
		return;
	if (Vec3LengthSq(m_v3Center - m_pkParent->m_v3Center) >= m_fBindingDistance2)
	{
		// The parent is queued before Unlink, which clears m_pkParent. If this was its last child,
		// Unlink also removes the parent, and that takes it out of the queue again.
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
	// Has to be renewed before the comparison below, because it depends on the radius just
	// changed.
	if (bRadiusChanged)
		__ComputeBindingDistance(m_pkParent);
	// Queued even if the node stays, as the parent may now be able to shrink.
	m_pkFactory->AddRecompute(m_pkParent);
	if (Vec3LengthSq(m_v3Center - m_pkParent->m_v3Center) >= m_fBindingDistance2)
	{
		Unlink();
		m_pkFactory->AddIntegrate(this);
	}
}

// Takes the node out of both queues and out of its parent. A queue cell is set to null instead of
// being closed up, and the queue skips it later. Losing its last child removes a super-sphere, so
// the old parent must not be used after this call.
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

// Puts the child at the head of the list. It does not detach it from an earlier parent; callers
// unlink first.
void SpherePack::AddChild(SpherePack* pkChild)
{
	pkChild->m_pkPrevSibling = nullptr;
	pkChild->m_pkNextSibling = m_pkChildren;
	if (m_pkChildren)
		m_pkChildren->m_pkPrevSibling = pkChild;
	m_pkChildren        = pkChild;
	pkChild->m_pkParent = this;
	++m_iChildCount;
	// Counts plain spheres directly under the leaf tree's root, so the child's super-sphere flag
	// has to be set before it is added.
	if (m_pkFactory && this == m_pkFactory->m_pkLeaf && !pkChild->IsSuperSphere())
		++m_pkFactory->m_iLooseLeafCount;
	__ClearFrustumStateUpward();
}

// Does nothing when the node belongs to another parent.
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
	// An emptied super-sphere removes itself, so it may be gone on return. Remove clears
	// m_pkFactory beforehand to keep this from running a second time, and it ignores the tree
	// roots.
	if (m_iChildCount == 0 && IsSuperSphere() && m_pkFactory)
		m_pkFactory->Remove(this);
}

// Fits the sphere around its children, centred on the mean of their centres. True means that there
// are no children and the caller should remove the node. Tree roots keep their size.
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
			// With radius 10 and fGravy 1, a child reaching 9 from the new centre keeps the sphere
			// as it is, while a farthest reach of 8 shrinks it to 9.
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
	// Done even if the sphere stayed the same, because a child's radius may have changed.
	for (SpherePack* c = m_pkChildren; c; c = c->m_pkNextSibling)
		c->__ComputeBindingDistance(this);
	m_dwFlags &= ~uint32_t(SPF_RECOMPUTE);
	return false;
}

// Expects a direction of length one. f is the distance along the ray to the point nearest the
// centre, and c is the squared radius less the squared distance there; a ray that just touches,
// with c at 0, misses. For radius 5 around 0 and a start at x = 3 going right, the direction is
// turned round, f is 3 and the hit is 3 - (3 - 5) = 5. A sphere behind an outside origin is hit
// too, which the callers below filter out.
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

// Rejects hits behind the origin and writes *pkHit on success alone.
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
	// Direction and length matter just from outside: with a first hit 8 away, a limit of 8 is
	// enough and 7 is not. From inside the sphere counts as hit even if the exit point lies beyond
	// fLimit.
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

// iState is the parent's result. Wholly inside or outside holds for everything below, so a node
// makes its own test just when the parent was partial.
void SpherePack::VisibilityTest(const CFrustum& f, SpherePackCallback* pkCallback, int iState)
{
	if (iState == CFrustum::VIEW_PARTIAL)
		iState = f.ViewVolumeTest(m_v3Center, m_fRadius);

	if (IsSuperSphere())
	{
		// Same result as last time, so everything below is settled already. This relies on
		// __ClearFrustumStateUpward having run whenever something below changed.
		if ((iState == CFrustum::VIEW_OUTSIDE && HasFlag(SPF_HIDDEN)) ||
		    (iState == CFrustum::VIEW_INSIDE && HasFlag(SPF_INSIDE)))
			return;
		__SetFrustumState(iState);
		for (SpherePack* c = m_pkChildren; c;)
		{
			// Read before the call, so the walk goes on even if the callback moves c to another
			// list.
			SpherePack* pkNext = c->m_pkNextSibling;
			c->VisibilityTest(f, pkCallback, iState);
			c = pkNext;
		}
		return;
	}

	// A partly visible sphere is reported every time, the other two states when they change. This
	// must be worked out before the new state overwrites the old flag.
	bool bReport = iState == CFrustum::VIEW_PARTIAL ||
	               (iState == CFrustum::VIEW_OUTSIDE && !HasFlag(SPF_HIDDEN)) ||
	               (iState == CFrustum::VIEW_INSIDE && !HasFlag(SPF_INSIDE));
	__SetFrustumState(iState);
	if (bReport)
		pkCallback->VisibilityCallback(f, this, iState);
}

// Spheres out of range are not reported. With a range of 10 and a sphere of radius 2, a distance
// of 13 is out, 9 is partial, and 5 is inside, after which nothing below is tested again. The next
// sibling is read after the callback, so the callback must not move or remove spheres.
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

// Ignores z, so each sphere acts as a circle in the xy plane, its edge included.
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



// A ring of at least one cell, all null at first. pmSlot names the member in which a node keeps
// the address of its cell, so that __Compact can correct it when the cell moves.
SpherePackFifo::SpherePackFifo(int iCapacity, TSlotMember pmSlot)
	: m_iCapacity(iCapacity > 0 ? iCapacity : 1), m_apkEntry(new SpherePack*[m_iCapacity]()), m_pmSlot(pmSlot)
{
}

// The count includes cells that Unlink has set to null, so a full ring is compacted before giving
// up with null. The address returned holds until the cell is popped or compacted.
SpherePack** SpherePackFifo::Push(SpherePack* pkNode)
{
	if (m_iCount == m_iCapacity)
		__Compact();
	if (m_iCount == m_iCapacity)
		return nullptr;
	SpherePack** ppkCell = &m_apkEntry[m_iWrite];
	*ppkCell = pkNode;
	m_iWrite = (m_iWrite + 1) % m_iCapacity;
	++m_iCount;
	return ppkCell;
}

// Null means an empty ring or a cancelled cell, so callers ask IsEmpty to tell them apart. The
// node's slot pointer is left for the caller to clear.
SpherePack* SpherePackFifo::Pop()
{
	if (m_iCount == 0)
		return nullptr;
	SpherePack* pkNode = m_apkEntry[m_iRead];
	m_apkEntry[m_iRead] = nullptr;
	m_iRead = (m_iRead + 1) % m_iCapacity;
	--m_iCount;
	return pkNode;
}

void SpherePackFifo::__Compact()
{
	// In ring order, the kept cells move toward the read index; a write never passes a read.
	int iKept = 0;
	// Cells A, null, B read from index 0 become A, B: the count drops to 2 and B's slot now points
	// at cell 1.
	for (int i = 0; i < m_iCount; ++i)
	{
		int iFrom = (m_iRead + i) % m_iCapacity;
		SpherePack* pkNode = m_apkEntry[iFrom];
		if (!pkNode)
			continue;
		int iTo = (m_iRead + iKept) % m_iCapacity;
		// Cleared before the write because iFrom and iTo are the same cell until the first gap.
		m_apkEntry[iFrom] = nullptr;
		m_apkEntry[iTo]   = pkNode;
		pkNode->*m_pmSlot = &m_apkEntry[iTo];
		++iKept;
	}
	m_iCount = iKept;
	m_iWrite = (m_iRead + iKept) % m_iCapacity;
}




namespace
{
	constexpr float c_fRootTreeRootRadius = 6553600.0f;	// fixed, whatever sizes are passed
	constexpr float c_fLeafTreeRootRadius = 1638400.0f;
}

// One sphere can bring along a leaf super-sphere, its link and a super-sphere in the root tree,
// hence four nodes per sphere; the two tree roots come from the same pool. Both queues have as
// many cells as the pool has nodes, enough for every node to wait at once. fRootSize and fLeafSize
// limit how far super-spheres may grow.
SpherePackFactory::SpherePackFactory(int iMaxSpheres, float fRootSize, float fLeafSize, float fGravy)
	: m_iPoolSize((iMaxSpheres > 0 ? iMaxSpheres : 1) * 4),
	  m_kIntegrate(m_iPoolSize, &SpherePack::m_ppkIntegrateSlot),
	  m_kRecompute(m_iPoolSize, &SpherePack::m_ppkRecomputeSlot),
	  m_fMaxRootSize(fRootSize), m_fMaxLeafSize(fLeafSize), m_fGravy(fGravy)
{
	m_akPool.reset(new SpherePack[m_iPoolSize]);
	// Filled from the back, so the free list hands out index 0 first.
	for (int i = m_iPoolSize - 1; i >= 0; --i)
	{
		m_akPool[i].m_pkNext = m_pkFreeHead;
		m_pkFreeHead = &m_akPool[i];
	}
	m_iFreeCount = m_iPoolSize;

	m_pkRoot = __AllocNode();
	m_pkRoot->__SetRadius(c_fRootTreeRootRadius);
	m_pkRoot->m_dwFlags = SPF_SUPERSPHERE | SPF_ROOT_TREE | SPF_ROOTNODE;
	m_pkLeaf = __AllocNode();
	m_pkLeaf->__SetRadius(c_fLeafTreeRootRadius);
	m_pkLeaf->m_dwFlags = SPF_SUPERSPHERE | SPF_LEAF_TREE | SPF_ROOTNODE;
}

SpherePackFactory::~SpherePackFactory() = default;

// Moves a node from the free list to the end of the used list; null when the pool is used up.
SpherePack* SpherePackFactory::__AllocNode()
{
	SpherePack* pkNode = m_pkFreeHead;
	if (!pkNode)
		return nullptr;
	m_pkFreeHead = pkNode->m_pkNext;
	--m_iFreeCount;

	pkNode->m_pkNext = nullptr;
	pkNode->m_pkPrev = m_pkUsedTail;
	if (m_pkUsedTail)
		m_pkUsedTail->m_pkNext = pkNode;
	else
		m_pkUsedHead = pkNode;
	m_pkUsedTail = pkNode;
	++m_iUsedCount;
	pkNode->__Reset(this);
	return pkNode;
}

// The null factory marks the node as freed, which makes a second Remove do nothing. The node goes
// to the front of the free list, so the next allocation reuses it and an old pointer would then
// mean another sphere.
void SpherePackFactory::__FreeNode(SpherePack* pkNode)
{
	if (pkNode->m_pkPrev)
		pkNode->m_pkPrev->m_pkNext = pkNode->m_pkNext;
	else
		m_pkUsedHead = pkNode->m_pkNext;
	if (pkNode->m_pkNext)
		pkNode->m_pkNext->m_pkPrev = pkNode->m_pkPrev;
	else
		m_pkUsedTail = pkNode->m_pkPrev;
	--m_iUsedCount;

	pkNode->__Reset(nullptr);
	pkNode->m_pkPrev = nullptr;
	pkNode->m_pkNext = m_pkFreeHead;
	m_pkFreeHead = pkNode;
	++m_iFreeCount;
}

// The sphere hangs under its tree's root until Process finds it a place, and queries find it there
// already. Of dwFlags just the root tree bit counts; otherwise the sphere joins the leaf tree.
// Returns null when the pool is empty.
SpherePack* SpherePackFactory::AddSphere(const SVector3& c_rkPos, float fRadius, void* pvUserData, bool bLink,
                                         uint32_t dwFlags)
{
	SpherePack* pkNode = __AllocNode();
	if (!pkNode)
		return nullptr;
	pkNode->m_v3Center = c_rkPos;
	pkNode->__SetRadius(fRadius);
	pkNode->m_pvUserData = pvUserData;
	pkNode->m_bLink      = bLink;
	// Set before AddIntegrate, which picks the tree by this flag.
	pkNode->m_dwFlags    = (dwFlags & SPF_ROOT_TREE) ? SPF_ROOT_TREE : SPF_LEAF_TREE;
	AddIntegrate(pkNode);
	return pkNode;
}

// Hangs the node under its tree's root, then queues it unless it is waiting already. Leaving the
// old parent can remove that parent.
void SpherePackFactory::AddIntegrate(SpherePack* pkNode)
{
	SpherePack* pkRoot = pkNode->HasFlag(SPF_ROOT_TREE) ? m_pkRoot : m_pkLeaf;
	if (pkNode->m_pkParent != pkRoot)
	{
		if (pkNode->m_pkParent)
			pkNode->m_pkParent->RemoveChild(pkNode);
		pkRoot->AddChild(pkNode);
	}
	if (pkNode->HasFlag(SPF_INTEGRATE))
		return;
	if (SpherePack** ppkCell = m_kIntegrate.Push(pkNode))
	{
		pkNode->m_dwFlags |= SPF_INTEGRATE;
		pkNode->m_ppkIntegrateSlot = ppkCell;
	}
}

// A node waits at most once, and tree roots are not queued. A node without children is removed at
// once instead.
void SpherePackFactory::AddRecompute(SpherePack* pkNode)
{
	if (pkNode->HasFlag(SPF_RECOMPUTE) || pkNode->IsRootNode())
		return;
	if (pkNode->m_iChildCount == 0)
	{
		Remove(pkNode);
		return;
	}
	if (SpherePack** ppkCell = m_kRecompute.Push(pkNode))
	{
		pkNode->m_dwFlags |= SPF_RECOMPUTE;
		pkNode->m_ppkRecomputeSlot = ppkCell;
	}
}

// Does nothing for null, tree roots and nodes already freed.
void SpherePackFactory::Remove(SpherePack* pkNode)
{
	if (!pkNode || pkNode->IsRootNode() || !pkNode->m_pkFactory)
		return;
	if (pkNode->__IsLinkedLeafSuperSphere())
	{
		SpherePack* pkLink = static_cast<SpherePack*>(pkNode->m_pvUserData);
		// Both pointers are cut before the link is removed, so neither node can lead back to the
		// other. The query callbacks check for this null.
		pkNode->m_pvUserData = nullptr;
		pkLink->m_pvUserData = nullptr;
		Remove(pkLink);
	}
	// Without its factory the node is not removed a second time when its last child leaves.
	pkNode->m_pkFactory = nullptr;
	// A super-sphere is normally empty here; any children left go back for integration.
	while (SpherePack* pkChild = pkNode->m_pkChildren)
	{
		pkNode->RemoveChild(pkChild);
		AddIntegrate(pkChild);
	}
	// Can in turn empty and remove the parent, so a chain of super-spheres disappears from the
	// bottom up.
	pkNode->Unlink();
	__FreeNode(pkNode);
}

// Finds a place for the node among the super-spheres under the tree root S: the nearest one that
// holds it, else the one that has to grow least if it stays within fMaxSize, else a new one.
void SpherePackFactory::Integrate(SpherePack* pkNode, SpherePack* S, float fMaxSize)
{
	SpherePack* pkContain  = nullptr;
	float       fContainD2 = 0.0f;
	SpherePack* pkGrow     = nullptr;
	float       fMinGrow   = 1e38f;

	for (SpherePack* C = S->m_pkChildren; C; C = C->m_pkNextSibling)
	{
		if (C == pkNode || !C->IsSuperSphere() || C->IsRootNode() || C->m_iChildCount == 0)
			continue;
		float fD2 = Vec3LengthSq(C->m_v3Center - pkNode->m_v3Center);
		float fD  = std::sqrt(fD2);
		if (!pkContain)
		{
			// How much C would have to grow. For a node of radius 2 at distance 5, a sphere of
			// radius 10 gives -3 and holds it, one of radius 6 gives 1. Once a holding sphere is
			// found, growing ones are no longer considered.
			float g = fD + pkNode->m_fRadius - C->m_fRadius;
			if (g < fMinGrow)
			{
				if (g < 0.0f)
				{
					pkContain  = C;
					fContainD2 = fD2;
				}
				else
				{
					pkGrow   = C;
					fMinGrow = g;
				}
			}
		}
		else if (fD2 < fContainD2 && C->m_fRadius >= fD + pkNode->m_fRadius)
		{
			pkContain  = C;
			fContainD2 = fD2;
		}
	}

	// Keeps the link in the root tree at the place and size of its leaf super-sphere; NewPosRadius
	// then queues whatever that changes there.
	auto moveLink = [](SpherePack* C)
	{
		if (C->__IsLinkedLeafSuperSphere())
			static_cast<SpherePack*>(C->m_pvUserData)->NewPosRadius(C->m_v3Center, C->m_fRadius);
	};

	if (pkContain)
	{
		// AddChild does not detach, so this comes first. The old parent is a tree root, which
		// stays even when it becomes empty.
		pkNode->Unlink();
		pkContain->AddChild(pkNode);
		pkNode->__ComputeBindingDistance(pkContain);
		pkContain->Recompute(m_fGravy);
		moveLink(pkContain);
	}
	else if (pkGrow && fMinGrow + pkGrow->m_fRadius + m_fGravy <= fMaxSize)
	{
		pkNode->Unlink();
		// A radius of 6 that lacks 1, with fGravy 1, becomes 8. It has to grow before Recompute,
		// which can shrink a sphere but not enlarge it.
		pkGrow->__SetRadius(fMinGrow + pkGrow->m_fRadius + m_fGravy);
		pkGrow->AddChild(pkNode);
		pkGrow->Recompute(m_fGravy);
		pkNode->__ComputeBindingDistance(pkGrow);
		moveLink(pkGrow);
	}
	else
	{
		// A new super-sphere; in the leaf tree it needs a second node for its link. Without
		// them the node stays directly under its tree's root.
		bool bRootTree = S->HasFlag(SPF_ROOT_TREE);
		// Checked in advance, so neither the allocation here nor AddSphere further down comes back
		// empty.
		if (m_iFreeCount >= (bRootTree ? 1 : 2))
		{
			SpherePack* pkSuper = __AllocNode();
			pkSuper->m_v3Center = pkNode->m_v3Center;
			pkSuper->__SetRadius(pkNode->m_fRadius + m_fGravy);
			// Set before S->AddChild, which would otherwise count the new node as a loose leaf.
			pkSuper->m_dwFlags = SPF_SUPERSPHERE | (bRootTree ? SPF_ROOT_TREE : SPF_LEAF_TREE);
			pkNode->Unlink();
			pkSuper->AddChild(pkNode);
			S->AddChild(pkSuper);
			pkSuper->__ComputeBindingDistance(S);
			pkSuper->Recompute(m_fGravy);
			pkNode->__ComputeBindingDistance(pkSuper);
			if (!bRootTree)
			{
				// The link is an ordinary sphere of the root tree whose user data is the
				// super-sphere. It goes through the integration queue like any other.
				SpherePack* pkLink = AddSphere(pkSuper->m_v3Center, pkSuper->m_fRadius, pkSuper, true, SPF_ROOT_TREE);
				pkSuper->m_pvUserData = pkLink;
				pkSuper->m_bLink      = true;
			}
		}
		else if (pkNode->m_pkParent != S)
		{
			pkNode->Unlink();
			S->AddChild(pkNode);
		}
	}
	// Unlink clears this flag on the other paths. A node left under the root needs it here, or
	// AddIntegrate would take it for still queued and not accept it again.
	pkNode->m_dwFlags &= ~uint32_t(SPF_INTEGRATE);
}

// Shrinks first and places second, so nodes are placed among spheres already tightened, and links
// moved by the first loop are in the second queue before its count is read.
void SpherePackFactory::Process()
{
	// The number of cells at the start limits how many nodes are handled, so nodes queued by the
	// work itself cannot keep the loop going.
	int iTodo = m_kRecompute.GetCount();
	for (int iDone = 0; iDone < iTodo && !m_kRecompute.IsEmpty();)
	{
		SpherePack* pkNode = m_kRecompute.Pop();
		// A cell cancelled by Unlink; it is not counted as work done.
		if (!pkNode)
			continue;
		++iDone;
		// The cell is free for another node now. With the old address kept, a later Unlink would
		// wipe out that node's entry.
		pkNode->m_ppkRecomputeSlot = nullptr;
		if (pkNode->Recompute(m_fGravy))
		{
			Remove(pkNode);
			continue;
		}
		if (pkNode->__IsLinkedLeafSuperSphere())
		{
			// The link takes over the new size, and the cached frustum states of both trees above
			// are dropped.
			static_cast<SpherePack*>(pkNode->m_pvUserData)->NewPosRadius(pkNode->m_v3Center, pkNode->m_fRadius);
			pkNode->__ClearFrustumStateUpward();
		}
	}

	iTodo = m_kIntegrate.GetCount();
	for (int iDone = 0; iDone < iTodo && !m_kIntegrate.IsEmpty();)
	{
		SpherePack* pkNode = m_kIntegrate.Pop();
		if (!pkNode)
			continue;
		++iDone;
		// As with the recompute slot, the address must not outlive the popped cell.
		pkNode->m_ppkIntegrateSlot = nullptr;
		if (pkNode->HasFlag(SPF_ROOT_TREE))
			Integrate(pkNode, m_pkRoot, m_fMaxRootSize);
		else
			Integrate(pkNode, m_pkLeaf, m_fMaxLeafSize);
	}
}

// Calls fn for the spheres directly under the leaf tree's root. They belong to no super-sphere, so
// no link in the root tree leads to them and the queries have to visit them separately. The count
// saves walking past all super-spheres when there are none.
template <typename F>
void SpherePackFactory::__ForLooseLeaves(F&& fn)
{
	if (m_iLooseLeafCount == 0)
		return;
	for (SpherePack* c = m_pkLeaf->m_pkChildren; c; c = c->m_pkNextSibling)
		if (!c->IsSuperSphere())
			fn(c);
}

// The caller's callback is kept in m_pkCallback while the factory itself receives the results. A
// callback must not start another query, which would set the pointer to null for the rest of this
// one.
void SpherePackFactory::FrustumTest(const CFrustum& c_rkFrustum, SpherePackCallback* pkCallback)
{
	m_pkCallback = pkCallback;
	m_pkRoot->VisibilityTest(c_rkFrustum, this, CFrustum::VIEW_PARTIAL);
	__ForLooseLeaves([&](SpherePack* c) { c->VisibilityTest(c_rkFrustum, this, CFrustum::VIEW_PARTIAL); });
	m_pkCallback = nullptr;
}

void SpherePackFactory::RangeTest(const SVector3& c_rkCenter, float fRadius, SpherePackCallback* pkCallback)
{
	m_pkCallback = pkCallback;
	m_pkRoot->RangeTest(c_rkCenter, fRadius, this, CFrustum::VIEW_PARTIAL);
	__ForLooseLeaves([&](SpherePack* c) { c->RangeTest(c_rkCenter, fRadius, this, CFrustum::VIEW_PARTIAL); });
	m_pkCallback = nullptr;
}

void SpherePackFactory::PointTest2d(const SVector3& c_rkPoint, SpherePackCallback* pkCallback)
{
	m_pkCallback = pkCallback;
	m_pkRoot->PointTest2d(c_rkPoint, this);
	__ForLooseLeaves([&](SpherePack* c) { c->PointTest2d(c_rkPoint, this); });
	m_pkCallback = nullptr;
}

void SpherePackFactory::RayTrace(const SVector3& c_rkOrigin, const SVector3& c_rkDir, SpherePackCallback* pkCallback)
{
	// The length of c_rkDir is the reach of the ray: (0, 0, 50) gives a reach of 50 along (0, 0,
	// 1). The nodes need the direction at length one.
	float fLength = Vec3Length(c_rkDir);
	SVector3 kDir = Vec3Normalized(c_rkDir);
	m_pkCallback = pkCallback;
	m_pkRoot->RayTrace(c_rkOrigin, kDir, fLength, this);
	__ForLooseLeaves([&](SpherePack* c) { c->RayTrace(c_rkOrigin, kDir, fLength, this); });
	m_pkCallback = nullptr;
}

// A link is not reported to the caller; the test goes on in its leaf super-sphere. The state is
// handed over, so a link wholly inside or outside settles the spheres below without testing them.
void SpherePackFactory::VisibilityCallback(const CFrustum& c_rkFrustum, SpherePack* pkSphere, int iState)
{
	if (pkSphere->HasFlag(SPF_ROOT_TREE) && pkSphere->IsLink())
	{
		if (SpherePack* pkLeaf = static_cast<SpherePack*>(pkSphere->GetUserData()))
			pkLeaf->VisibilityTest(c_rkFrustum, this, iState);
	}
	else if (m_pkCallback)
		m_pkCallback->VisibilityCallback(c_rkFrustum, pkSphere, iState);
}

// The hit on a link is dropped, and the spheres in its leaf super-sphere are tested with the same
// ray and length to find their own hits.
void SpherePackFactory::RayTraceCallback(const SVector3& c_rkOrigin, const SVector3& c_rkDir, float fLength,
                                         const SVector3& c_rkHit, SpherePack* pkSphere)
{
	if (pkSphere->HasFlag(SPF_ROOT_TREE) && pkSphere->IsLink())
	{
		if (SpherePack* pkLeaf = static_cast<SpherePack*>(pkSphere->GetUserData()))
			pkLeaf->RayTrace(c_rkOrigin, c_rkDir, fLength, this);
	}
	else if (m_pkCallback)
		m_pkCallback->RayTraceCallback(c_rkOrigin, c_rkDir, fLength, c_rkHit, pkSphere);
}

// A state of wholly inside passes through the link, so everything below is reported without
// another distance test.
void SpherePackFactory::RangeTestCallback(const SVector3& c_rkCenter, float fRadius, SpherePack* pkSphere, int iState)
{
	if (pkSphere->HasFlag(SPF_ROOT_TREE) && pkSphere->IsLink())
	{
		if (SpherePack* pkLeaf = static_cast<SpherePack*>(pkSphere->GetUserData()))
			pkLeaf->RangeTest(c_rkCenter, fRadius, this, iState);
	}
	else if (m_pkCallback)
		m_pkCallback->RangeTestCallback(c_rkCenter, fRadius, pkSphere, iState);
}

// Crosses links in the same way, but the point is tested again on each level, as no state is
// passed down.
void SpherePackFactory::PointTest2dCallback(const SVector3& c_rkPoint, SpherePack* pkSphere, int iState)
{
	if (pkSphere->HasFlag(SPF_ROOT_TREE) && pkSphere->IsLink())
	{
		if (SpherePack* pkLeaf = static_cast<SpherePack*>(pkSphere->GetUserData()))
			pkLeaf->PointTest2d(c_rkPoint, this);
	}
	else if (m_pkCallback)
		m_pkCallback->PointTest2dCallback(c_rkPoint, pkSphere, iState);
}

}
