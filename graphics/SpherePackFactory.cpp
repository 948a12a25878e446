/*
 * Sorts moving spheres into two trees so that frustum, range, point and ray queries can pass over
 * whole groups. The leaf tree groups object spheres under super-spheres; a link in the root tree
 * stands for such a super-sphere, and links are grouped in turn. Queries walk the root tree with
 * the factory as callback, which goes on through links into the leaf tree and hands object spheres
 * to the caller. New and strayed spheres wait under their tree's root until Process places them,
 * with a grid per tree finding super-spheres nearby.
 */
#include "graphics/SpherePackFactory.h"

#include "graphics/Frustum.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace
{
	constexpr float c_fRootTreeRootRadius = 6553600.0f;	// fixed, whatever sizes are passed
	constexpr float c_fLeafTreeRootRadius = 1638400.0f;
	// Must be a power of two, since size - 1 is the bucket mask; __GridFile only doubles it.
	constexpr size_t c_uFirstBuckets = 1024;
	constexpr double c_dMaxCellIndex = double(1 << 30);

	uint32_t CellHash(int32_t iX, int32_t iY)
	{
		uint64_t k = (uint64_t(uint32_t(iX)) << 32) | uint32_t(iY);
		k ^= k >> 33;
		k *= 0xFF51AFD7ED558CCDull;
		k ^= k >> 33;
		k *= 0xC4CEB9FE1A85EC53ull;
		return uint32_t(k ^ (k >> 33));
	}
}

SpherePackFactory::SpherePackFactory(int iMaxSpheres, float fRootSize, float fLeafSize, float fGravy)
	: m_kIntegrate((iMaxSpheres > 0 ? iMaxSpheres : 1) * 4, &SpherePack::m_ppkIntegrateSlot),
	  m_kRecompute((iMaxSpheres > 0 ? iMaxSpheres : 1) * 4, &SpherePack::m_ppkRecomputeSlot),
	  m_fMaxRootSize(fRootSize), m_fMaxLeafSize(fLeafSize), m_fGravy(fGravy)
{
	__Reserve((iMaxSpheres > 0 ? iMaxSpheres : 1) * 4);

	// Cells of half the tree's size: a search reaches about one and three quarter sizes out.
	for (auto [pkGrid, fSize] : {std::pair{&m_kRootGrid, fRootSize}, std::pair{&m_kLeafGrid, fLeafSize}})
	{
		pkGrid->fMaxRadius = fSize > 0.0f ? fSize : 0.0f;
		// A size of 512 gives cells of 256; 2 or less gives 1, never a zero divisor.
		pkGrid->fCell      = fSize > 2.0f ? fSize * 0.5f : 1.0f;
		__GridRehash(*pkGrid, c_uFirstBuckets);
	}

	m_pkRoot = __AllocNode();
	m_pkRoot->__SetRadius(c_fRootTreeRootRadius);
	m_pkRoot->m_dwFlags = SPF_SUPERSPHERE | SPF_ROOT_TREE | SPF_ROOTNODE;
	m_pkLeaf = __AllocNode();
	m_pkLeaf->__SetRadius(c_fLeafTreeRootRadius);
	m_pkLeaf->m_dwFlags = SPF_SUPERSPHERE | SPF_LEAF_TREE | SPF_ROOTNODE;
}

SpherePackFactory::~SpherePackFactory()
{
	for (SPoolBlock& rkBlock : m_kVec_kPool)
	{
		for (int i = 0; i < rkBlock.iBuilt; ++i)
			rkBlock.pkNodes[i].~SpherePack();
		::operator delete(rkBlock.pkNodes, std::align_val_t(alignof(SpherePack)));
	}
}

// Counts free-list nodes and unbuilt ones alike. With 400 nodes all in use, a request for 1 adds
// 400 more.
bool SpherePackFactory::__Reserve(int iNodes)
{
	if (m_iFreeCount >= iNodes)
		return true;
	// Each block doubles the pool; a failed allocation leaves the pool as it was. The storage is
	// not touched here: its nodes are built by __AllocNode, one by one.
	int iBlock = std::max(m_iPoolSize, iNodes - m_iFreeCount);
	void* pvBlock = ::operator new(size_t(iBlock) * sizeof(SpherePack), std::align_val_t(alignof(SpherePack)), std::nothrow);
	if (!pvBlock)
		return false;
	m_kVec_kPool.reserve(m_kVec_kPool.size() + 1);
	// What is left of the newest block is built now and goes to the free list.
	if (!m_kVec_kPool.empty())
	{
		// __AllocNode builds only in the last block, so leftovers would be lost once another is
		// appended.
		SPoolBlock& rkLast = m_kVec_kPool.back();
		for (; m_iUnbuilt > 0; --m_iUnbuilt)
		{
			SpherePack* pkNode = new (&rkLast.pkNodes[rkLast.iBuilt++]) SpherePack();
			pkNode->m_pkNext = m_pkFreeHead;
			m_pkFreeHead = pkNode;
		}
	}
	m_kVec_kPool.push_back(SPoolBlock{static_cast<SpherePack*>(pvBlock), 0});
	m_iUnbuilt   = iBlock;
	m_iPoolSize  += iBlock;
	m_iFreeCount += iBlock;
	return true;
}

// Prefers a recycled node to building one; null means the pool could not grow. The used-list links
// can be set before __Reset, which keeps them.
SpherePack* SpherePackFactory::__AllocNode()
{
	if (!__Reserve(1))
		return nullptr;
	SpherePack* pkNode = m_pkFreeHead;
	if (pkNode)
		m_pkFreeHead = pkNode->m_pkNext;
	else
	{
		SPoolBlock& rkLast = m_kVec_kPool.back();
		pkNode = new (&rkLast.pkNodes[rkLast.iBuilt++]) SpherePack();
		--m_iUnbuilt;
	}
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

// The node must already be out of its tree, grid and queues, since __Reset wipes those pointers
// without telling the neighbours.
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

// The sphere hangs under its tree's root at once, so queries find it before Process places it.
// Without SPF_ROOT_TREE in dwFlags it goes to the leaf tree; null means no node was available.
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
	pkNode->m_dwFlags    = (dwFlags & SPF_ROOT_TREE) ? SPF_ROOT_TREE : SPF_LEAF_TREE;
	AddIntegrate(pkNode);
	return pkNode;
}

// Parks the node under its tree's root and queues it. If the queue gives no cell, it stays there
// unflagged, so a later call can try again.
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
		// The node remembers its cell so that Unlink can blank it; Process skips blank cells.
		pkNode->m_ppkIntegrateSlot = ppkCell;
	}
}

// Queues a super-sphere to be fitted to its children again. A childless one is removed at once, so
// the node may be back in the pool on return.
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

// A null factory marks a node that is free or already being removed; this stops the recursion when
// RemoveChild takes the last child away.
void SpherePackFactory::Remove(SpherePack* pkNode)
{
	if (!pkNode || pkNode->IsRootNode() || !pkNode->m_pkFactory)
		return;
	if (pkNode->__IsLinkedLeafSuperSphere())
	{
		// Both pointers are cut before the link is freed, so neither node is left pointing at the
		// other.
		SpherePack* pkLink = static_cast<SpherePack*>(pkNode->m_pvUserData);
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
	pkNode->Unlink();
	__FreeNode(pkNode);
}

// Places a queued node, in order of preference: in the super-sphere with the nearest centre that
// holds it, in the one that must grow least without passing fMaxSize, or in a new one.
void SpherePackFactory::Integrate(SpherePack* pkNode, SpherePack* S, float fMaxSize)
{
	SpherePack* pkContain  = nullptr;
	float       fContainD2 = 0.0f;
	SpherePack* pkGrow     = nullptr;
	float       fMinGrow   = 1e38f;

	auto choose = [&]
	{
		pkContain  = nullptr;
		fContainD2 = 0.0f;
		pkGrow     = nullptr;
		fMinGrow   = 1e38f;
		for (SpherePack* C : m_kVec_pkCandidate)
		{
			float fD2 = Vec3LengthSq(C->m_v3Center - pkNode->m_v3Center);
			float fD  = std::sqrt(fD2);
			if (!pkContain)
			{
				// How far C must grow to hold the node. For node radius 50 at distance 100, a
				// radius of 200 gives -50 and holds it; 120 gives 30, a growth candidate.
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
				// Only a nearer holder replaces the first; at equal distance the earlier candidate
				// stays, so list order matters.
				pkContain  = C;
				fContainD2 = fD2;
			}
		}
	};
	// First only the super-spheres near enough to hold the node: when one does, those decide.
	// Otherwise the growth candidate is sought farther out.
	bool bAll = __GatherCandidates(pkNode, S, fMaxSize, true);
	choose();
	if (!pkContain && !bAll)
	{
		__GatherCandidates(pkNode, S, fMaxSize, false);
		choose();
	}

	// Hands a leaf super-sphere's new sphere to its link, which may then be queued itself. Runs
	// after Recompute, which can still change centre and radius.
	auto moveLink = [](SpherePack* C)
	{
		if (C->__IsLinkedLeafSuperSphere())
			static_cast<SpherePack*>(C->m_pvUserData)->NewPosRadius(C->m_v3Center, C->m_fRadius);
	};

	if (pkContain)
	{
		pkNode->Unlink();
		pkContain->AddChild(pkNode);
		pkNode->__ComputeBindingDistance(pkContain);
		pkContain->Recompute(m_fGravy);
		moveLink(pkContain);
	}
	else if (pkGrow && fMinGrow + pkGrow->m_fRadius + m_fGravy <= fMaxSize)
	{
		pkNode->Unlink();
		// Growth 30 on radius 120 with gravy 20 gives 170: the node's far side at 150 plus the
		// gravy.
		pkGrow->__SetRadius(fMinGrow + pkGrow->m_fRadius + m_fGravy);
		pkGrow->AddChild(pkNode);
		// Needed for the grid too: __SetRadius does not refile the super-sphere, Recompute does.
		pkGrow->Recompute(m_fGravy);
		pkNode->__ComputeBindingDistance(pkGrow);
		moveLink(pkGrow);
	}
	else
	{
		// A new super-sphere; in the leaf tree it needs a second node for its link. Without
		// them the node stays directly under its tree's root.
		bool bRootTree = S->HasFlag(SPF_ROOT_TREE);
		// Both nodes are reserved up front, so that a leaf super-sphere cannot end up without its
		// link.
		if (__Reserve(bRootTree ? 1 : 2))
		{
			SpherePack* pkSuper = __AllocNode();
			pkSuper->m_v3Center = pkNode->m_v3Center;
			pkSuper->__SetRadius(pkNode->m_fRadius + m_fGravy);
			pkSuper->m_dwFlags = SPF_SUPERSPHERE | (bRootTree ? SPF_ROOT_TREE : SPF_LEAF_TREE);
			pkNode->Unlink();
			pkSuper->AddChild(pkNode);
			S->AddChild(pkSuper);
			pkSuper->__ComputeBindingDistance(S);
			pkSuper->Recompute(m_fGravy);
			// Node radius 80 and gravy 20 make a super-sphere of 100 and a binding distance of 20,
			// stored as 400; the node leaves once its centre is that far off.
			pkNode->__ComputeBindingDistance(pkSuper);
			if (!bRootTree)
			{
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
	// Unlink has cleared the flag on the other paths; a node left under the root needs this, or
	// AddIntegrate would never queue it again.
	pkNode->m_dwFlags &= ~uint32_t(SPF_INTEGRATE);
}

SpherePackFactory::SGrid* SpherePackFactory::__GridOf(const SpherePack* c_pkRoot)
{
	if (c_pkRoot == m_pkRoot)
		return &m_kRootGrid;
	if (c_pkRoot == m_pkLeaf)
		return &m_kLeafGrid;
	return nullptr;
}

// Only x and y choose the cell; floor puts -10 in cell -1, apart from cell 0. The negated
// comparisons also send NaN to the unbucketed list.
int SpherePackFactory::__GridBucketOf(const SGrid& c_rkGrid, const SVector3& c_rkCenter, float fRadius) const
{
	if (!(fRadius <= c_rkGrid.fMaxRadius))
		return -2;
	double dX = std::floor(double(c_rkCenter.x) / c_rkGrid.fCell);
	double dY = std::floor(double(c_rkCenter.y) / c_rkGrid.fCell);
	if (!(std::fabs(dX) < c_dMaxCellIndex && std::fabs(dY) < c_dMaxCellIndex))
		return -2;
	return int(CellHash(int32_t(dX), int32_t(dY)) & uint32_t(c_rkGrid.kVec_pkBucket.size() - 1));
}

void SpherePackFactory::__GridLink(SGrid& rkGrid, SpherePack* pkSuper, int iBucket)
{
	SpherePack*& rpkHead = iBucket >= 0 ? rkGrid.kVec_pkBucket[size_t(iBucket)] : rkGrid.pkUnbucketed;
	pkSuper->m_pkGridPrev = nullptr;
	pkSuper->m_pkGridNext = rpkHead;
	if (rpkHead)
		rpkHead->m_pkGridPrev = pkSuper;
	rpkHead = pkSuper;
	pkSuper->m_iGridBucket = iBucket;
	if (iBucket >= 0)
		++rkGrid.iBucketed;
}

void SpherePackFactory::__GridUnfile(SpherePack* pkSuper)
{
	if (pkSuper->m_iGridBucket == -1)
		return;
	SGrid& rkGrid = pkSuper->HasFlag(SPF_ROOT_TREE) ? m_kRootGrid : m_kLeafGrid;
	// The stored bucket is used because the centre may already have moved to another cell.
	SpherePack*& rpkHead = pkSuper->m_iGridBucket >= 0 ? rkGrid.kVec_pkBucket[size_t(pkSuper->m_iGridBucket)]
	                                                   : rkGrid.pkUnbucketed;
	if (pkSuper->m_pkGridPrev)
		pkSuper->m_pkGridPrev->m_pkGridNext = pkSuper->m_pkGridNext;
	else
		rpkHead = pkSuper->m_pkGridNext;
	if (pkSuper->m_pkGridNext)
		pkSuper->m_pkGridNext->m_pkGridPrev = pkSuper->m_pkGridPrev;
	if (pkSuper->m_iGridBucket >= 0)
		--rkGrid.iBucketed;
	pkSuper->m_pkGridNext  = nullptr;
	pkSuper->m_pkGridPrev  = nullptr;
	pkSuper->m_iGridBucket = -1;
}

void SpherePackFactory::__GridFile(SpherePack* pkSuper)
{
	SGrid* pkGrid = __GridOf(pkSuper->m_pkParent);
	if (!pkGrid || !pkSuper->IsSuperSphere())
	{
		__GridUnfile(pkSuper);
		return;
	}
	int iBucket = __GridBucketOf(*pkGrid, pkSuper->m_v3Center, pkSuper->m_fRadius);
	if (iBucket == pkSuper->m_iGridBucket)
		return;
	__GridUnfile(pkSuper);
	if (iBucket >= 0 && size_t(pkGrid->iBucketed) >= pkGrid->kVec_pkBucket.size())
	{
		// The 1025th bucketed sphere turns 1024 buckets into 2048. It is unfiled beforehand, or
		// the rehash would file it too, and the new mask calls for a new bucket number.
		__GridRehash(*pkGrid, pkGrid->kVec_pkBucket.size() * 2);
		iBucket = __GridBucketOf(*pkGrid, pkSuper->m_v3Center, pkSuper->m_fRadius);
	}
	__GridLink(*pkGrid, pkSuper, iBucket);
}

void SpherePackFactory::__GridRehash(SGrid& rkGrid, size_t uBuckets)
{
	// Spheres are collected first, since __GridLink overwrites the chain links being followed. The
	// unbucketed list stays as it is.
	std::vector<SpherePack*> kVec_pkFiled;
	kVec_pkFiled.reserve(size_t(rkGrid.iBucketed));
	for (SpherePack* pkHead : rkGrid.kVec_pkBucket)
		for (SpherePack* p = pkHead; p; p = p->m_pkGridNext)
			kVec_pkFiled.push_back(p);
	rkGrid.kVec_pkBucket.assign(uBuckets, nullptr);
	rkGrid.kVec_uStamp.assign(uBuckets, 0);
	rkGrid.uStamp    = 0;
	rkGrid.iBucketed = 0;
	for (SpherePack* p : kVec_pkFiled)
		__GridLink(rkGrid, p, __GridBucketOf(rkGrid, p->m_v3Center, p->m_fRadius));
}

// Fills m_kVec_pkCandidate with super-spheres under S that might take the node, newest first.
// Returns true when the whole child list was scanned, false when only those within reach were
// gathered.
bool SpherePackFactory::__GatherCandidates(const SpherePack* c_pkNode, SpherePack* S, float fMaxSize, bool bHoldingOnly)
{
	m_kVec_pkCandidate.clear();
	auto isCandidate = [c_pkNode](const SpherePack* C)
	{
		return C != c_pkNode && C->IsSuperSphere() && !C->IsRootNode() && C->m_iChildCount != 0;
	};
	auto scanChildren = [&]
	{
		for (SpherePack* C = S->m_pkChildren; C; C = C->m_pkNextSibling)
			if (isCandidate(C))
				m_kVec_pkCandidate.push_back(C);
	};

	SGrid* pkGrid = __GridOf(S);
	if (!pkGrid)
	{
		scanChildren();
		return true;
	}
	// A super-sphere can hold the node only when their centres lie within its radius less the
	// node's; it can be grown to take the node only within the maximum size less the node's
	// radius and the gravy, and it is the one grown only when none grows less, which one farther
	// than the bucketed radius bound beyond that cannot. The reach covers both, with slack for
	// rounding; the search is horizontal, which only widens it.
	const SVector3& p = c_pkNode->m_v3Center;
	const double c_dR = double(c_pkNode->m_fRadius);
	// With a bound and maximum size of 512, node radius 100 and gravy 50, this is 412 for holding
	// and 874 for growing.
	double dReach = double(pkGrid->fMaxRadius) - c_dR;
	if (!bHoldingOnly)
		dReach = std::max(dReach, double(fMaxSize) - c_dR - double(m_fGravy) + double(pkGrid->fMaxRadius));
	dReach = dReach * 1.001 + 1.0;
	if (!std::isfinite(dReach) || !std::isfinite(p.x) || !std::isfinite(p.y))
	{
		scanChildren();
		return true;
	}
	// Below zero the node is bigger than any bucketed sphere, so only the unbucketed list can hold
	// it.
	if (dReach >= 0.0)
	{
		const double c_dCell = pkGrid->fCell;
		double dX0 = std::floor((p.x - dReach) / c_dCell), dX1 = std::floor((p.x + dReach) / c_dCell);
		double dY0 = std::floor((p.y - dReach) / c_dCell), dY1 = std::floor((p.y + dReach) / c_dCell);
		// Beyond the grid's numbers, or more cells than bucketed spheres: the child list is cheaper.
		if (!(std::max({-dX0, dX1, -dY0, dY1}) < c_dMaxCellIndex) ||
		    (dX1 - dX0 + 1.0) * (dY1 - dY0 + 1.0) > double(pkGrid->iBucketed) + 16.0)
		{
			scanChildren();
			return true;
		}
		// A new stamp makes old marks stale without clearing them; after wrapping to 0 they could
		// match again, so they are wiped.
		if (++pkGrid->uStamp == 0)
		{
			std::fill(pkGrid->kVec_uStamp.begin(), pkGrid->kVec_uStamp.end(), 0u);
			pkGrid->uStamp = 1;
		}
		const double c_dReach2 = dReach * dReach;
		const uint32_t c_uMask = uint32_t(pkGrid->kVec_pkBucket.size() - 1);
		for (int32_t iX = int32_t(dX0); iX <= int32_t(dX1); ++iX)
		{
			double dLeft = iX * c_dCell, dRight = dLeft + c_dCell;
			double dx = p.x < dLeft ? dLeft - p.x : (p.x > dRight ? p.x - dRight : 0.0);
			for (int32_t iY = int32_t(dY0); iY <= int32_t(dY1); ++iY)
			{
				double dBottom = iY * c_dCell, dTop = dBottom + c_dCell;
				double dy = p.y < dBottom ? dBottom - p.y : (p.y > dTop ? p.y - dTop : 0.0);
				if (dx * dx + dy * dy > c_dReach2)
					continue;
				// Several cells may share a bucket; the stamp has its chain read once, so no
				// candidate appears twice.
				uint32_t uBucket = CellHash(iX, iY) & c_uMask;
				if (pkGrid->kVec_uStamp[uBucket] == pkGrid->uStamp)
					continue;
				pkGrid->kVec_uStamp[uBucket] = pkGrid->uStamp;
				for (SpherePack* C = pkGrid->kVec_pkBucket[uBucket]; C; C = C->m_pkGridNext)
					if (isCandidate(C))
						m_kVec_pkCandidate.push_back(C);
			}
		}
	}
	for (SpherePack* C = pkGrid->pkUnbucketed; C; C = C->m_pkGridNext)
		if (isCandidate(C))
			m_kVec_pkCandidate.push_back(C);
	// Restores the order of the child list, so that ties in Integrate fall the same way by either
	// route.
	std::sort(m_kVec_pkCandidate.begin(), m_kVec_pkCandidate.end(),
	          [](const SpherePack* a, const SpherePack* b) { return a->m_uSequence > b->m_uSequence; });
	return false;
}

// Recomputation comes first because it can push links out of their groups; the integration count
// is taken afterwards and so includes them.
void SpherePackFactory::Process()
{
	int iTodo = m_kRecompute.GetCount();
	for (int iDone = 0; iDone < iTodo && !m_kRecompute.IsEmpty();)
	{
		SpherePack* pkNode = m_kRecompute.Pop();
		if (!pkNode)
			continue;
		++iDone;
		// The popped cell is no longer the node's; a later Unlink must not write through to it.
		pkNode->m_ppkRecomputeSlot = nullptr;
		if (pkNode->Recompute(m_fGravy))
		{
			Remove(pkNode);
			continue;
		}
		if (pkNode->__IsLinkedLeafSuperSphere())
		{
			static_cast<SpherePack*>(pkNode->m_pvUserData)->NewPosRadius(pkNode->m_v3Center, pkNode->m_fRadius);
			// Stored inside and outside states no longer fit the new sphere; left in place, they
			// could make FrustumTest skip it.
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
		pkNode->m_ppkIntegrateSlot = nullptr;
		if (pkNode->HasFlag(SPF_ROOT_TREE))
			Integrate(pkNode, m_pkRoot, m_fMaxRootSize);
		else
			Integrate(pkNode, m_pkLeaf, m_fMaxLeafSize);
	}
}

// Loose leaves are objects directly under the leaf root. No link leads to them, so the root-tree
// walk misses them. fn must leave c in the list, since its sibling is read afterwards.
template <typename F>
void SpherePackFactory::__ForLooseLeaves(F&& fn)
{
	if (m_iLooseLeafCount == 0)
		return;
	for (SpherePack* c = m_pkLeaf->m_pkChildren; c; c = c->m_pkNextSibling)
		if (!c->IsSuperSphere())
			fn(c);
}

// Partly inside spheres are reported on every call, others only when their state is not already
// recorded. The callback must not start another query, which would clear m_pkCallback and silence
// the rest.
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

// The length of c_rkDir is the length of the trace: (0, 300, 400) traces 500 units along (0, 0.6,
// 0.8).
void SpherePackFactory::RayTrace(const SVector3& c_rkOrigin, const SVector3& c_rkDir, SpherePackCallback* pkCallback)
{
	float fLength = Vec3Length(c_rkDir);
	SVector3 kDir = Vec3Normalized(c_rkDir);
	m_pkCallback = pkCallback;
	m_pkRoot->RayTrace(c_rkOrigin, kDir, fLength, this);
	__ForLooseLeaves([&](SpherePack* c) { c->RayTrace(c_rkOrigin, kDir, fLength, this); });
	m_pkCallback = nullptr;
}

// SpherePack::__VisitLeaf makes the same choice inline when the factory is the callback, so the
// two must change together.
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

// iState goes down through the link, so a link wholly in range spares its objects their tests.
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
