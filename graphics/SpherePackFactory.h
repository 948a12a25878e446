#pragma once
// The two-level sphere tree. Object spheres live in the leaf tree under super-spheres of at most
// the leaf size; each leaf-tree super-sphere has a link sphere in the root tree, grouped under
// root-tree super-spheres of at most the root size. Queries walk the root tree and continue
// through each link into its leaf-tree super-sphere. Added and moved spheres are queued and
// placed by Process, once per frame. Nodes come from a pool of four times the sphere budget that
// grows by whole blocks when it runs out, so objects beyond the budget still get nodes; nothing
// is allocated while the pool and the grid suffice.
//
// Placement looks for super-spheres near the sphere through a grid over each root's
// super-spheres instead of scanning every one: only super-spheres that could hold the sphere
// or be grown to take it are visited, in their sibling order, so the choice is the one a scan
// of all of them would make.
#include "graphics/SpherePack.h"
#include "graphics/SpherePackCallback.h"
#include "graphics/SpherePackFifo.h"

#include <memory>
#include <vector>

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

	// The super-spheres directly under one tree's root, by the cell of their centre. Every
	// bucketed one has a radius of at most the tree's maximum size; bigger ones, and ones too
	// far out for the cell numbers, go on the unbucketed list that every search visits.
	struct SGrid
	{
		std::vector<SpherePack*> kVec_pkBucket;		// chain heads; a power of two of them
		std::vector<uint32_t>    kVec_uStamp;		// the search that last visited each bucket
		uint32_t                 uStamp        = 0;
		SpherePack*              pkUnbucketed  = nullptr;
		int                      iBucketed     = 0;
		float                    fCell         = 1.0f;	// cell edge
		float                    fMaxRadius    = 0.0f;	// bound of every bucketed radius
	};

	SpherePack* __AllocNode();
	void        __FreeNode(SpherePack* pkNode);
	bool        __Reserve(int iNodes);			// grows the pool to hold that many free nodes
	SGrid*      __GridOf(const SpherePack* c_pkRoot);	// null for a node that is not a tree root
	void        __GridFile(SpherePack* pkSuper);	// (re)files a super-sphere under a root
	void        __GridUnfile(SpherePack* pkSuper);
	void        __GridLink(SGrid& rkGrid, SpherePack* pkSuper, int iBucket);
	void        __GridRehash(SGrid& rkGrid, size_t uBuckets);
	int         __GridBucketOf(const SGrid& c_rkGrid, const SVector3& c_rkCenter, float fRadius) const;
	// Fills m_kVec_pkCandidate, in sibling order, with the children of S that may hold the node
	// (bHoldingOnly) or also be the one grown to take it; true when that is all of them.
	bool        __GatherCandidates(const SpherePack* c_pkNode, SpherePack* S, float fMaxSize, bool bHoldingOnly);
	// Object spheres directly under the leaf-tree root (waiting for integration, or left there by
	// an exhausted pool) have no link: the walks visit them after the root tree.
	template <typename F>
	void        __ForLooseLeaves(F&& fn);

	SpherePack*                   m_pkRoot     = nullptr;
	SpherePack*                   m_pkLeaf     = nullptr;
	SpherePackCallback*           m_pkCallback = nullptr;
	// Blocks of raw storage; nodes never move. A block's nodes are built as they are first handed
	// out, so a pool reserved for the budget costs only the nodes used.
	struct SPoolBlock
	{
		SpherePack* pkNodes = nullptr;
		int         iBuilt  = 0;
	};
	std::vector<SPoolBlock>       m_kVec_kPool;
	int                           m_iPoolSize  = 0;
	int                           m_iUnbuilt   = 0;	// nodes of the newest block not built yet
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
	uint64_t                      m_uChildSequence = 0;
	SGrid                         m_kRootGrid;
	SGrid                         m_kLeafGrid;
	std::vector<SpherePack*>      m_kVec_pkCandidate;
};
