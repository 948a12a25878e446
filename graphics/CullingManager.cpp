/*
 * Decides which scene objects are visible, near a point or on a ray by asking one sphere tree.
 * Each object enters the tree as a leaf that carries its pointer, and the tree reports back
 * through the callbacks at the end. The frustum pass shows or hides objects there, while
 * FindInRange and FindOnRay pass the manager itself as callback and gather into one shared vector.
 */
#include "graphics/CullingManager.h"

#include "base/Profiler.h"
#include "graphics/Camera.h"
#include "graphics/GraphicObjectInstance.h"
#include "graphics/Screen.h"
#include "graphics/SpherePackFactory.h"
#include "graphics/StateManager.h"

CCullingManager::CCullingManager()
	: m_pkFactory(std::make_unique<SpherePackFactory>(MAX_SPHERES, 6400.0f, 1600.0f, 400.0f))
{
}

CCullingManager::~CCullingManager() = default;

SpherePack* CCullingManager::Register(CGraphicObjectInstance* pkObject)
{
	SVector3 kCenter;
	float    fRadius = 0.0f;
	pkObject->GetBoundingSphere(&kCenter, &fRadius);
	// The object pointer becomes the node's user data, which the callbacks cast back to
	// CGraphicObjectInstance. The bounding sphere is read once here; nothing in this class reads
	// it again when the object moves.
	return m_pkFactory->AddSphere(kCenter, fRadius, pkObject, false, SPF_LEAF_TREE);
}

void CCullingManager::Unregister(SpherePack* pkNode)
{
	m_pkFactory->Remove(pkNode);
}

void CCullingManager::Update()
{
	ProfileScope kScope("Culling::Update");
	m_pkFactory->Process();
}

void CCullingManager::Process()
{
	ProfileScope kScope("Culling::Process");
	const CCamera* c_pkCamera = CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	if (!c_pkCamera || !CStateManager::IsInstance())
		return;
	// The pass works from the scene's own view and projection: the interface drawing before it
	// leaves identity transforms behind, and whatever it draws after (effects, particles) tests
	// against the screen's frustum, so both are brought up to this frame's camera here.
	CScreen::UpdateViewMatrix();
	STATEMANAGER.SetTransform(D3DTS_PROJECTION, &CGraphicBase::ms_kProjection);
	CScreen::BuildViewFrustum();
	// Copied only after the rebuild, so GetFrustum keeps answering with the frustum of this pass
	// until the next one. The early return above leaves the previous copy in place.
	m_kFrustum = CScreen::GetFrustum();
	m_pkFactory->FrustumTest(m_kFrustum, this);
}

void CCullingManager::Process(const CFrustum& c_rkFrustum)
{
	m_kFrustum = c_rkFrustum;
	m_pkFactory->FrustumTest(m_kFrustum, this);
}

void CCullingManager::RangeTest(const SVector3& c_rkCenter, float fRadius, SpherePackCallback* pkCallback)
{
	m_pkFactory->RangeTest(c_rkCenter, fRadius, pkCallback);
}

void CCullingManager::PointTest2d(const SVector3& c_rkPoint, SpherePackCallback* pkCallback)
{
	m_pkFactory->PointTest2d(c_rkPoint, pkCallback);
}

void CCullingManager::RayTrace(const SVector3& c_rkOrigin, const SVector3& c_rkDir, SpherePackCallback* pkCallback)
{
	m_pkFactory->RayTrace(c_rkOrigin, c_rkDir, pkCallback);
}

// The returned reference is the member vector that FindOnRay fills too, so the next call of either
// replaces its contents; copy it to keep it.
const std::vector<CGraphicObjectInstance*>& CCullingManager::FindInRange(const SVector3& c_rkCenter, float fRadius)
{
	m_kVec_pkResult.clear();
	m_pkFactory->RangeTest(c_rkCenter, fRadius, this);
	return m_kVec_pkResult;
}

const std::vector<CGraphicObjectInstance*>& CCullingManager::FindOnRay(const SVector3& c_rkOrigin,
                                                                       const SVector3& c_rkDir, float fMaxDistance)
{
	m_kVec_pkResult.clear();
	// The callback has no parameter for the limit, so it travels in this member and goes back to
	// no limit once the trace is done.
	m_fMaxDistance = fMaxDistance;
	m_pkFactory->RayTrace(c_rkOrigin, c_rkDir, this);
	m_fMaxDistance = -1.0f;
	return m_kVec_pkResult;
}

void CCullingManager::VisibilityCallback(const CFrustum&, SpherePack* pkSphere, int iState)
{
	CGraphicObjectInstance* pkObject = static_cast<CGraphicObjectInstance*>(pkSphere->GetUserData());
	if (!pkObject)
		return;
	// Partly visible counts as visible: only a sphere wholly outside hides its object.
	if (iState == CFrustum::VIEW_OUTSIDE)
		pkObject->Hide();
	else
		pkObject->Show();
}

void CCullingManager::RayTraceCallback(const SVector3&, const SVector3&, float fLength, const SVector3&,
                                       SpherePack* pkSphere)
{
	// With a limit of 50 a hit at length 50 is kept and one at 51 dropped; a limit of 0 or less
	// keeps both.
	if (m_fMaxDistance <= 0.0f || fLength <= m_fMaxDistance)
		if (auto* pkObject = static_cast<CGraphicObjectInstance*>(pkSphere->GetUserData()))
			m_kVec_pkResult.push_back(pkObject);
}

void CCullingManager::RangeTestCallback(const SVector3&, float, SpherePack* pkSphere, int iState)
{
	if (iState != CFrustum::VIEW_OUTSIDE)
		if (auto* pkObject = static_cast<CGraphicObjectInstance*>(pkSphere->GetUserData()))
			m_kVec_pkResult.push_back(pkObject);
}
