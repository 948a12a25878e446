#pragma once
// One node of the two-level sphere tree: an object sphere, a super-sphere grouping children, or
// a root-tree link standing for a leaf-tree super-sphere.
#include "graphics/GraphicMath.h"

#include <cstdint>

class CFrustum;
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

// Nodes start on a cache line, so that the first line holds what the per-frame work reads.
class alignas(64) SpherePack : public Sphere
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
	void __RefileIfGridded();	// after the centre or radius of a filed super-sphere changed
	// The frustum walk of a node whose state is known, with the pass's frustum prepared once.
	struct SViewTest;
	void __VisibilityTest(const SViewTest& c_rkTest, SpherePackCallback* pkCallback, int iState);
	void __VisitSuperSphere(const SViewTest& c_rkTest, SpherePackCallback* pkCallback, int iState);
	void __VisitLeaf(const SViewTest& c_rkTest, SpherePackCallback* pkCallback, int iState);
	// A super-sphere found inside or outside again is skipped with its subtree.
	bool __IsUnchanged(int iState) const
	{
		return (iState == 2 && HasFlag(SPF_HIDDEN)) || (iState == 0 && HasFlag(SPF_INSIDE));
	}
	bool __IsLinkedLeafSuperSphere() const
	{
		return HasFlag(SPF_LEAF_TREE) && IsSuperSphere() && m_bLink && m_pvUserData;
	}

	// The fields the per-frame work reads (a move, the placement search, the view test) come
	// first and fill the node's first cache line; the list links and queue cells follow.
	uint32_t           m_dwFlags           = 0;
	SpherePack*        m_pkParent          = nullptr;
	// A super-sphere directly under its tree's root is filed in the factory's placement grid
	// (a chain per bucket, or the list of spheres too big or too far out for the grid).
	SpherePack*        m_pkGridNext        = nullptr;
	// When the node joined its parent's child list; children are kept newest first, so a
	// larger number is an earlier sibling.
	uint64_t           m_uSequence         = 0;
	float              m_fBindingDistance2 = 0.0f;
	int                m_iChildCount       = 0;

	SpherePack*        m_pkChildren        = nullptr;
	SpherePack*        m_pkNextSibling     = nullptr;
	SpherePack*        m_pkPrevSibling     = nullptr;
	void*              m_pvUserData        = nullptr;
	SpherePackFactory* m_pkFactory         = nullptr;
	bool               m_bLink             = false;
	int                m_iGridBucket       = -1;	// -1 not filed, -2 the unbucketed list
	SpherePack*        m_pkGridPrev        = nullptr;
	SpherePack*        m_pkNext            = nullptr;	// used list, or free list
	SpherePack*        m_pkPrev            = nullptr;
	SpherePack**       m_ppkRecomputeSlot  = nullptr;
	SpherePack**       m_ppkIntegrateSlot  = nullptr;
};
