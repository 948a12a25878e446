/*
 * Keeps the placement, culling node, collision shapes and height source of a scene object and
 * passes drawing on to the derived hooks while it is shown. Position and rotation setters only
 * store their values; UpdateTransform must run afterwards to bring them into the world matrix. The
 * culling sphere is refreshed by Update and SetTransform, or set aside by SetPendingCullingSphere
 * until ApplyPendingCullingSphere moves the node.
 */
#include "graphics/GraphicObjectInstance.h"

#include "graphics/AttributeInstance.h"
#include "graphics/Camera.h"
#include "graphics/CullingManager.h"
#include "graphics/SpherePack.h"

#include <mutex>

CGraphicObjectInstance::CGraphicObjectInstance()
{
	// During base construction the virtual OnInitialize resolves to this class's version, so a
	// derived override does not run from here.
	Initialize();
}

CGraphicObjectInstance::~CGraphicObjectInstance()
{
	// Takes the node out of the culling tree before the object goes. Initialize leaves the
	// collision shapes alone, so they need their own call.
	Initialize();
	ClearCollisionData();
}

int CGraphicObjectInstance::OnInitialize()
{
	// Only forgets the pointer; whatever it refers to is not freed here.
	m_pvDerivedData = nullptr;
	return 0;
}

void CGraphicObjectInstance::Initialize()
{
	// Must come before the state is reset, since it needs the node pointer to give the node back.
	UnregisterCullingSphere();
	m_isVisible        = true;
	m_pkHeightInstance = nullptr;
	m_v3Position       = SVector3();
	m_v3Rotation       = SVector3();
	m_afDerived[0] = m_afDerived[1] = m_afDerived[2] = 0.0f;
	m_bDerivedFlag     = false;
	m_bPendingSphere   = false;
	m_kRotation        = SMatrix{};
	m_kWorld           = SMatrix{};
	ClearPortal();
	OnInitialize();
}

void CGraphicObjectInstance::ClearPortal()
{
	for (uint8_t& rbyNumber : m_abyPortalID)
		rbyNumber = 0;
}

void CGraphicObjectInstance::Clear()
{
	// Unlike Initialize, this leaves the portal numbers and m_bDerivedFlag as they are and ends in
	// OnClear instead of OnInitialize. The angles are zeroed while m_kRotation stays, so the next
	// UpdateTransform still uses the kept matrix.
	UnregisterCullingSphere();
	m_pkHeightInstance = nullptr;
	m_kWorld           = SMatrix{};
	m_isVisible        = true;
	m_v3Position       = SVector3();
	m_v3Rotation       = SVector3();
	m_afDerived[0] = m_afDerived[1] = m_afDerived[2] = 0.0f;
	m_pvDerivedData    = nullptr;
	m_bPendingSphere   = false;
	OnClear();
}

void CGraphicObjectInstance::SetRotation(float fYaw, float fPitch, float fRoll)
{
	// The angles are kept in degrees for GetRotation, while the matrix builders take radians.
	m_v3Rotation = SVector3(fYaw, fPitch, fRoll);
	MatrixRotationYawPitchRoll(&m_kRotation, fYaw * c_fDegToRad, fPitch * c_fDegToRad, fRoll * c_fDegToRad);
}

void CGraphicObjectInstance::SetRotationZ(float fDegrees)
{
	m_v3Rotation = SVector3(0.0f, 0.0f, fDegrees);
	MatrixRotationZ(&m_kRotation, fDegrees * c_fDegToRad);
}

void CGraphicObjectInstance::SetTransform(const SMatrix& c_rkWorld)
{
	// The stored position and rotation do not change, so a later UpdateTransform replaces this
	// matrix with one built from them.
	m_kWorld = c_rkWorld;
	UpdateCullingSphere();
}

bool CGraphicObjectInstance::HasHeightData() const
{
	return m_pkHeightInstance && !m_pkHeightInstance->IsEmpty();
}

bool CGraphicObjectInstance::PickHeightData(const SVector3& c_rkOrigin, const SVector3& c_rkDir, float* pfX, float* pfY) const
{
	if (!HasHeightData())
		return false;
	return m_pkHeightInstance->Picking(c_rkOrigin, c_rkDir, pfX, pfY);
}

void CGraphicObjectInstance::UpdateTransform()
{
	// The rotation builders leave the fourth row at (0, 0, 0, 1), so adding the position there
	// amounts to setting it.
	m_kWorld = m_kRotation;
	m_kWorld(3, 0) += m_v3Position.x;
	m_kWorld(3, 1) += m_v3Position.y;
	m_kWorld(3, 2) += m_v3Position.z;
}

bool CGraphicObjectInstance::Render()
{
	if (!m_isVisible)
		return false;
	OnRender();
	return true;
}

void CGraphicObjectInstance::RenderPass5()
{
	if (m_isVisible)
		OnRenderPass5();
}

void CGraphicObjectInstance::RenderPass8()
{
	if (m_isVisible)
		OnRenderPass8();
}

void CGraphicObjectInstance::Update()
{
	// The hook runs first so that the sphere is read after the derived class has moved or changed.
	OnUpdate();
	UpdateCullingSphere();
}

void CGraphicObjectInstance::RegisterCullingSphere()
{
	// Dropping the old node first keeps a repeated call from leaving two nodes for one object.
	// Without a manager the object stays unregistered.
	UnregisterCullingSphere();
	if (CCullingManager::IsInstance())
		m_pkCullingNode = CCullingManager::Instance().Register(this);
}

void CGraphicObjectInstance::UnregisterCullingSphere()
{
	// The manager may already be gone, for example at shutdown; then the pointer is just dropped.
	if (m_pkCullingNode && CCullingManager::IsInstance())
		CCullingManager::Instance().Unregister(m_pkCullingNode);
	m_pkCullingNode = nullptr;
}

namespace
{
	void MoveNode(SpherePack* pkNode, const SVector3& c_rkCenter, float fRadius)
	{
		// A change of position alone takes the call that leaves the radius as it is.
		if (fRadius != pkNode->GetRadius())
			pkNode->NewPosRadius(c_rkCenter, fRadius);
		else
			pkNode->NewPos(c_rkCenter);
	}
}

void CGraphicObjectInstance::UpdateCullingSphere()
{
	if (!m_pkCullingNode)
		return;
	SVector3 kCenter;
	float    fRadius = 0.0f;
	GetBoundingSphere(&kCenter, &fRadius);
	MoveNode(m_pkCullingNode, kCenter, fRadius);
}

void CGraphicObjectInstance::SetPendingCullingSphere(const SVector3& c_rkCenter, float fRadius)
{
	// The tree is not touched here, and a second call before the apply replaces the first sphere.
	m_v3PendingCenter = c_rkCenter;
	m_fPendingRadius  = fRadius;
	m_bPendingSphere  = true;
}

void CGraphicObjectInstance::ApplyPendingCullingSphere()
{
	if (!m_bPendingSphere)
		return;
	// The flag falls even without a node, so a sphere set for an unregistered object is discarded,
	// not kept for a later registration.
	m_bPendingSphere = false;
	if (m_pkCullingNode)
		MoveNode(m_pkCullingNode, m_v3PendingCenter, m_fPendingRadius);
}

void CGraphicObjectInstance::BuildCollisionData(const SCollisionShapeRecord& c_rkRecord, const SMatrix& c_rkWorld)
{
	// The lock covers both creating the shape and growing the list. When no shape comes back the
	// list stays as it was, so it holds no null entries.
	std::lock_guard<std::recursive_mutex> kLock(CollisionInstanceMutex);
	if (CBaseCollisionInstance* pkInstance = __CreateCollisionInstance(c_rkRecord, c_rkWorld))
		m_kVec_pkCollision.push_back(pkInstance);
}

void CGraphicObjectInstance::ClearCollisionData()
{
	std::lock_guard<std::recursive_mutex> kLock(CollisionInstanceMutex);
	// Shapes go back through Destroy, not delete. Pointers obtained from GetCollisionInstance must
	// not be used after this.
	for (CBaseCollisionInstance* pkInstance : m_kVec_pkCollision)
		pkInstance->Destroy();
	m_kVec_pkCollision.clear();
}

CBaseCollisionInstance* CGraphicObjectInstance::GetCollisionInstance(size_t uIndex) const
{
	return uIndex < m_kVec_pkCollision.size() ? m_kVec_pkCollision[uIndex] : nullptr;
}

bool CGraphicObjectInstance::CollisionDynamicSphere(const SMovingSphere& c_rkSphere) const
{
	for (const CBaseCollisionInstance* pkInstance : m_kVec_pkCollision)
		if (pkInstance->CollisionDynamicSphere(c_rkSphere))
			return true;
	return false;
}

bool CGraphicObjectInstance::MovementCollisionDynamicSphere(const SMovingSphere& c_rkSphere) const
{
	for (const CBaseCollisionInstance* pkInstance : m_kVec_pkCollision)
		if (pkInstance->MovementCollisionDynamicSphere(c_rkSphere))
			return true;
	return false;
}

bool IsNearerToEye(const CGraphicObjectInstance* a, const CGraphicObjectInstance* b)
{
	// Without a camera every pair compares false, which a sort takes as all equal, so the ordering
	// stays valid.
	const CCamera* c_pkCamera = CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	if (!c_pkCamera)
		return false;
	const SVector3& e = c_pkCamera->GetEye();
	// Squared distances order the same way as distances and spare the square root. The strict
	// comparison returns false for equal ones, as sorting requires.
	return Vec3LengthSq(a->GetPosition() - e) < Vec3LengthSq(b->GetPosition() - e);
}
