#include "graphics/SpherePackFactory.h"

#include "graphics/Frustum.h"

#include <cmath>

namespace
{
	constexpr float c_fRootTreeRootRadius = 6553600.0f;	// fixed, whatever sizes are passed
	constexpr float c_fLeafTreeRootRadius = 1638400.0f;
}

SpherePackFactory::SpherePackFactory(int iMaxSpheres, float fRootSize, float fLeafSize, float fGravy)
	: m_iPoolSize((iMaxSpheres > 0 ? iMaxSpheres : 1) * 4),
	  m_kIntegrate(m_iPoolSize, &SpherePack::m_ppkIntegrateSlot),
	  m_kRecompute(m_iPoolSize, &SpherePack::m_ppkRecomputeSlot),
	  m_fMaxRootSize(fRootSize), m_fMaxLeafSize(fLeafSize), m_fGravy(fGravy)
{
	m_akPool.reset(new SpherePack[m_iPoolSize]);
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

void SpherePackFactory::Remove(SpherePack* pkNode)
{
	if (!pkNode || pkNode->IsRootNode() || !pkNode->m_pkFactory)
		return;
	if (pkNode->__IsLinkedLeafSuperSphere())
	{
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
		if (m_iFreeCount >= (bRootTree ? 1 : 2))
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
	pkNode->m_dwFlags &= ~uint32_t(SPF_INTEGRATE);
}

void SpherePackFactory::Process()
{
	int iTodo = m_kRecompute.GetCount();
	for (int iDone = 0; iDone < iTodo && !m_kRecompute.IsEmpty();)
	{
		SpherePack* pkNode = m_kRecompute.Pop();
		if (!pkNode)
			continue;
		++iDone;
		pkNode->m_ppkRecomputeSlot = nullptr;
		if (pkNode->Recompute(m_fGravy))
		{
			Remove(pkNode);
			continue;
		}
		if (pkNode->__IsLinkedLeafSuperSphere())
		{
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
		pkNode->m_ppkIntegrateSlot = nullptr;
		if (pkNode->HasFlag(SPF_ROOT_TREE))
			Integrate(pkNode, m_pkRoot, m_fMaxRootSize);
		else
			Integrate(pkNode, m_pkLeaf, m_fMaxLeafSize);
	}
}

template <typename F>
void SpherePackFactory::__ForLooseLeaves(F&& fn)
{
	if (m_iLooseLeafCount == 0)
		return;
	for (SpherePack* c = m_pkLeaf->m_pkChildren; c; c = c->m_pkNextSibling)
		if (!c->IsSuperSphere())
			fn(c);
}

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
	float fLength = Vec3Length(c_rkDir);
	SVector3 kDir = Vec3Normalized(c_rkDir);
	m_pkCallback = pkCallback;
	m_pkRoot->RayTrace(c_rkOrigin, kDir, fLength, this);
	__ForLooseLeaves([&](SpherePack* c) { c->RayTrace(c_rkOrigin, kDir, fLength, this); });
	m_pkCallback = nullptr;
}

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
