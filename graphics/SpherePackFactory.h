#pragma once
// The two-level sphere tree. Object spheres live in the leaf tree under super-spheres of at most
// the leaf size; each leaf-tree super-sphere has a link sphere in the root tree, grouped under
// root-tree super-spheres of at most the root size. Queries walk the root tree and continue
// through each link into its leaf-tree super-sphere. Added and moved spheres are queued and
// placed by Process, once per frame. No allocation after construction: nodes come from a fixed
// pool of four times the sphere budget.
#include "graphics/SpherePack.h"
#include "graphics/SpherePackCallback.h"
#include "graphics/SpherePackFifo.h"

#include <memory>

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
