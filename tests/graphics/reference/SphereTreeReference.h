#pragma once
// The sphere tree as it was before placement went through a grid: every queued sphere is placed by
// scanning each super-sphere under its tree's root. Tests and the culling benchmark run the same
// scenes through it and through the product's tree and compare the two; nothing else uses it.
#include "graphics/GraphicMath.h"
#include "graphics/Frustum.h"

#include <cstdint>
#include <memory>

namespace reference
{
// The interface through which sphere-tree queries report. State: 0 inside, 1 partly inside,
// 2 outside (the values of CFrustum::EViewState).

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

// One node of the two-level sphere tree: an object sphere, a super-sphere grouping children, or
// a root-tree link standing for a leaf-tree super-sphere.


class SpherePackCallback;
class SpherePackFactory;

class Sphere
{
public:
	virtual ~Sphere() = default;

	const SVector3& GetCenter() const        { return m_v3Center; }
	float           GetRadius() const        { return m_fRadius; }
	float           GetRadius2() const       { return m_fRadius2; }

protected:
	SVector3 m_v3Center;
	float    m_fRadius  = 0.0f;
	float    m_fRadius2 = 0.0f;
};

enum ESpherePackFlag
{
	SPF_SUPERSPHERE = 0x01,		// groups children
	SPF_ROOT_TREE   = 0x02,
	SPF_LEAF_TREE   = 0x04,
	SPF_ROOTNODE    = 0x08,		// never removed, never recomputed
	SPF_RECOMPUTE   = 0x10,		// queued for recomputation
	SPF_INTEGRATE   = 0x20,		// queued for integration
	SPF_HIDDEN      = 0x40,		// last frustum state: outside
	SPF_PARTIAL     = 0x80,		// last frustum state: partly inside
	SPF_INSIDE      = 0x100,	// last frustum state: inside
	SPF_FRUSTUM_MASK = SPF_HIDDEN | SPF_PARTIAL | SPF_INSIDE,
};

class SpherePack : public Sphere
{
public:
	SpherePack() = default;
	~SpherePack() override = default;

	// Moves the node. It stays under its parent while its centre keeps within the binding
	// distance; otherwise the parent is queued for recomputation and the node for integration.
	void NewPos(const SVector3& c_rkCenter);
	// The same with a new radius; the parent is queued for recomputation in any case.
	void NewPosRadius(const SVector3& c_rkCenter, float fRadius);

	void Unlink();									// out of both queues and away from its parent
	void AddChild(SpherePack* pkChild);				// at the head; clears the frustum state upward
	void RemoveChild(SpherePack* pkChild);			// a super-sphere left without children is removed
	bool Recompute(float fGravy);					// true: no children left, the caller removes the node

	// Ray against the sphere's surface: the entry point (the exit point when the origin is inside).
	bool RayIntersection(const SVector3& c_rkOrigin, const SVector3& c_rkDir, SVector3* pkHit) const;
	bool RayIntersectionInFront(const SVector3& c_rkOrigin, const SVector3& c_rkDir, SVector3* pkHit) const;
	// The segment of the given length from the origin touches the sphere: the origin is inside, or
	// the entry point lies ahead within the length.
	bool RayIntersectInFront(const SVector3& c_rkOrigin, const SVector3& c_rkDir, float fLimit, SVector3* pkHit) const;

	// The walks; pkCallback receives the reports of the nodes without children.
	void VisibilityTest(const CFrustum& c_rkFrustum, SpherePackCallback* pkCallback, int iState);
	void RangeTest(const SVector3& c_rkCenter, float fRadius, SpherePackCallback* pkCallback, int iState);
	void PointTest2d(const SVector3& c_rkPoint, SpherePackCallback* pkCallback);
	void RayTrace(const SVector3& c_rkOrigin, const SVector3& c_rkDir, float fLength, SpherePackCallback* pkCallback);

	uint32_t    GetFlags() const                 { return m_dwFlags; }
	bool        HasFlag(uint32_t dwFlag) const   { return (m_dwFlags & dwFlag) != 0; }
	bool        IsSuperSphere() const            { return HasFlag(SPF_SUPERSPHERE); }
	bool        IsRootNode() const               { return HasFlag(SPF_ROOTNODE); }
	bool        IsLink() const                   { return m_bLink; }
	void*       GetUserData() const              { return m_pvUserData; }
	SpherePack* GetParent() const                { return m_pkParent; }
	SpherePack* GetChildren() const              { return m_pkChildren; }
	SpherePack* GetNextSibling() const           { return m_pkNextSibling; }
	int         GetChildCount() const            { return m_iChildCount; }
	float       GetBindingDistance2() const      { return m_fBindingDistance2; }
	SpherePackFactory* GetFactory() const        { return m_pkFactory; }

private:
	friend class SpherePackFactory;
	friend class SpherePackFifo;

	void __Reset(SpherePackFactory* pkFactory);
	void __SetRadius(float fRadius)              { m_fRadius = fRadius; m_fRadius2 = fRadius * fRadius; }
	void __ComputeBindingDistance(const SpherePack* c_pkParent);
	void __ClearFrustumStateUpward();
	void __SetFrustumState(int iState);
	bool __IsLinkedLeafSuperSphere() const
	{
		return HasFlag(SPF_LEAF_TREE) && IsSuperSphere() && m_bLink && m_pvUserData;
	}

	SpherePack*        m_pkNext            = nullptr;	// used list, or free list
	SpherePack*        m_pkPrev            = nullptr;
	SpherePack*        m_pkParent          = nullptr;
	SpherePack*        m_pkChildren        = nullptr;
	SpherePack*        m_pkNextSibling     = nullptr;
	SpherePack*        m_pkPrevSibling     = nullptr;
	SpherePack**       m_ppkRecomputeSlot  = nullptr;
	SpherePack**       m_ppkIntegrateSlot  = nullptr;
	uint32_t           m_dwFlags           = 0;
	int                m_iChildCount       = 0;
	float              m_fBindingDistance2 = 0.0f;
	void*              m_pvUserData        = nullptr;
	SpherePackFactory* m_pkFactory         = nullptr;
	bool               m_bLink             = false;
};

// A fixed ring of sphere-tree nodes waiting for integration or recomputation. Each queued node
// knows its cell; a node that leaves the queue early clears its cell to null, and popping skips
// such cells. A full ring (possible only through cleared cells) is compacted before a push.

class SpherePack;

class SpherePackFifo
{
public:
	using TSlotMember = SpherePack** SpherePack::*;

	// pmSlot: the node member that records the node's cell in this queue.
	SpherePackFifo(int iCapacity, TSlotMember pmSlot);
	virtual ~SpherePackFifo() = default;

	SpherePackFifo(const SpherePackFifo&)            = delete;
	SpherePackFifo& operator=(const SpherePackFifo&) = delete;

	SpherePack** Push(SpherePack* pkNode);	// the cell now holding the node
	SpherePack*  Pop();						// the next cell's node (null for a cleared cell); the caller clears the node's slot
	int          GetCount() const  { return m_iCount; }	// cells, cleared ones included
	bool         IsEmpty() const   { return m_iCount == 0; }

private:
	void __Compact();

	int                           m_iCount    = 0;
	int                           m_iWrite    = 0;
	int                           m_iRead     = 0;
	int                           m_iCapacity = 0;
	std::unique_ptr<SpherePack*[]> m_apkEntry;
	TSlotMember                   m_pmSlot;
};

// The two-level sphere tree. Object spheres live in the leaf tree under super-spheres of at most
// the leaf size; each leaf-tree super-sphere has a link sphere in the root tree, grouped under
// root-tree super-spheres of at most the root size. Queries walk the root tree and continue
// through each link into its leaf-tree super-sphere. Added and moved spheres are queued and
// placed by Process, once per frame. No allocation after construction: nodes come from a fixed
// pool of four times the sphere budget.


class SpherePackFactory : public SpherePackCallback
{
public:
	SpherePackFactory(int iMaxSpheres, float fRootSize, float fLeafSize, float fGravy);
	~SpherePackFactory() override;

	SpherePackFactory(const SpherePackFactory&)            = delete;
	SpherePackFactory& operator=(const SpherePackFactory&) = delete;

	// A new sphere of the root tree (flags with SPF_ROOT_TREE) or the leaf tree, queued for
	// integration; null when the pool is empty.
	SpherePack* AddSphere(const SVector3& c_rkPos, float fRadius, void* pvUserData, bool bLink, uint32_t dwFlags);
	void        AddIntegrate(SpherePack* pkNode);	// under its tree's root, queued
	void        AddRecompute(SpherePack* pkNode);	// once; a node without children is removed instead
	void        Remove(SpherePack* pkNode);			// root nodes are kept
	void        Integrate(SpherePack* pkNode, SpherePack* pkSuperSphere, float fMaxSize);
	void        Process();							// the recompute queue, then the integration queue

	void FrustumTest(const CFrustum& c_rkFrustum, SpherePackCallback* pkCallback);
	void RangeTest(const SVector3& c_rkCenter, float fRadius, SpherePackCallback* pkCallback);
	void PointTest2d(const SVector3& c_rkPoint, SpherePackCallback* pkCallback);	// vertical column through the point
	void RayTrace(const SVector3& c_rkOrigin, const SVector3& c_rkDir, SpherePackCallback* pkCallback);	// length |dir|

	// Root-tree links continue the walk in their leaf-tree super-sphere; other reports go to the
	// callback of the query in progress.
	void VisibilityCallback(const CFrustum& c_rkFrustum, SpherePack* pkSphere, int iState) override;
	void RayTraceCallback(const SVector3& c_rkOrigin, const SVector3& c_rkDir, float fLength, const SVector3& c_rkHit,
	                      SpherePack* pkSphere) override;
	void RangeTestCallback(const SVector3& c_rkCenter, float fRadius, SpherePack* pkSphere, int iState) override;
	void PointTest2dCallback(const SVector3& c_rkPoint, SpherePack* pkSphere, int iState) override;

	SpherePack* GetRootTreeRoot() const   { return m_pkRoot; }
	SpherePack* GetLeafTreeRoot() const   { return m_pkLeaf; }
	int         GetUsedCount() const      { return m_iUsedCount; }
	int         GetFreeCount() const      { return m_iFreeCount; }
	int         GetPoolSize() const       { return m_iPoolSize; }
	float       GetGravy() const          { return m_fGravy; }
	int         GetLooseLeafCount() const { return m_iLooseLeafCount; }

private:
	friend class SpherePack;

	SpherePack* __AllocNode();
	void        __FreeNode(SpherePack* pkNode);
	// Object spheres directly under the leaf-tree root (waiting for integration, or left there by
	// an exhausted pool) have no link: the walks visit them after the root tree.
	template <typename F>
	void        __ForLooseLeaves(F&& fn);

	SpherePack*                   m_pkRoot     = nullptr;
	SpherePack*                   m_pkLeaf     = nullptr;
	SpherePackCallback*           m_pkCallback = nullptr;
	std::unique_ptr<SpherePack[]> m_akPool;
	int                           m_iPoolSize  = 0;
	SpherePack*                   m_pkUsedHead = nullptr;
	SpherePack*                   m_pkUsedTail = nullptr;
	SpherePack*                   m_pkFreeHead = nullptr;
	int                           m_iUsedCount = 0;
	int                           m_iFreeCount = 0;
	int                           m_iLooseLeafCount = 0;
	SpherePackFifo                m_kIntegrate;
	SpherePackFifo                m_kRecompute;
	float                         m_fMaxRootSize = 0.0f;
	float                         m_fMaxLeafSize = 0.0f;
	float                         m_fGravy       = 0.0f;
};

}
