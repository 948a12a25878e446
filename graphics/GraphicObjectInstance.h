#pragma once
// The base of every placed 3D object of the world: position, rotation and world matrix, the
// visibility flag, the node in the culling sphere tree, the collision shapes built from the
// object's collision data and its height source. Drawing belongs to the derived classes,
// through the render hooks.
#include "graphics/CollisionInstance.h"
#include "graphics/GraphicMath.h"
#include "graphics/GraphicCollisionObject.h"

#include <cstdint>
#include <vector>

class CAttributeInstance;
class SpherePack;

class CGraphicObjectInstance : public CGraphicCollisionObject
{
public:
	CGraphicObjectInstance();
	~CGraphicObjectInstance() override;

	// Slots every scene object fills.
	virtual uint32_t GetType() const = 0;
	virtual int      OnInitialize();
	virtual void     GetBoundingSphere(SVector3* pv3Center, float* pfRadius) = 0;
	virtual void     OnRender() = 0;
	virtual void     OnRenderPass5() = 0;
	virtual void     OnRenderPass6() = 0;
	virtual void     OnRenderPass7() = 0;
	virtual void     OnRenderPass8() = 0;
	virtual void     OnClear() {}
	virtual void     OnUpdate() {}
	virtual void     OnDeform() {}
	virtual void     OnUpdateCollisionData(const CStaticCollisionDataVector* c_pkCollisionData) = 0;
	virtual void     OnUpdateHeightInstance(CAttributeInstance* pkHeightInstance) = 0;
	virtual bool     OnGetObjectHeight(float fX, float fY, float* pfHeight) = 0;

	void Initialize();							// unregistered, shown, at the origin, identity matrices
	void Clear();								// the same, keeping the rotation matrix and collision shapes

	void Show()          { m_isVisible = true; }
	void Hide()          { m_isVisible = false; }
	bool IsShow() const  { return m_isVisible; }

	void            SetPosition(float x, float y, float z) { m_v3Position = SVector3(x, y, z); }
	void            SetPosition(const SVector3& c_rkPos)   { m_v3Position = c_rkPos; }
	const SVector3& GetPosition() const                    { return m_v3Position; }
	void            SetRotation(float fYaw, float fPitch, float fRoll);	// degrees: z by roll first, then x by pitch, then y by yaw
	const SVector3& GetRotation() const                    { return m_v3Rotation; }
	const SMatrix&  GetRotationMatrix() const              { return m_kRotation; }
	void            SetRotationZ(float fDegrees);			// zeroes yaw and pitch
	// The rotation matrix of a quaternion; the stored angles stay as they were.
	void            SetRotationQuaternion(const SQuaternion& c_rkRotation) { MatrixRotationQuaternion(&m_kRotation, c_rkRotation); }
	void            UpdateTransform();						// world = rotation with the position added
	void            SetTransform(const SMatrix& c_rkWorld);	// the world matrix as given; the culling sphere follows
	const SMatrix&  GetTransform() const                   { return m_kWorld; }

	bool Render();								// false (nothing drawn) while hidden
	void RenderPass5();
	void RenderPass8();
	void Update();								// OnUpdate, then the culling sphere follows
	void Deform()                              { if (m_isVisible) OnDeform(); }	// only while shown

	// The culling sphere tree (through the culling manager, when there is one).
	void        RegisterCullingSphere();
	void        UnregisterCullingSphere();
	void        UpdateCullingSphere();
	void        SetPendingCullingSphere(const SVector3& c_rkCenter, float fRadius);
	void        ApplyPendingCullingSphere();
	SpherePack* GetCullingNode() const         { return m_pkCullingNode; }

	// Collision shapes: one per record, built under the collision mutex (workers may call it).
	void                    BuildCollisionData(const SCollisionShapeRecord& c_rkRecord, const SMatrix& c_rkWorld);
	void                    UpdateCollisionData(const CStaticCollisionDataVector* c_pkData) { OnUpdateCollisionData(c_pkData); }
	void                    ClearCollisionData();	// every shape back to its pool
	CBaseCollisionInstance* GetCollisionInstance(size_t uIndex) const;	// null beyond the list
	size_t                  GetCollisionInstanceCount() const { return m_kVec_pkCollision.size(); }
	bool                    CollisionDynamicSphere(const SMovingSphere& c_rkSphere) const;	// any shape touched
	bool                    MovementCollisionDynamicSphere(const SMovingSphere& c_rkSphere) const;

	void                SetHeightInstance(CAttributeInstance* pkInstance) { m_pkHeightInstance = pkInstance; OnUpdateHeightInstance(pkInstance); }
	CAttributeInstance* GetHeightInstance() const  { return m_pkHeightInstance; }
	bool                GetObjectHeight(float fX, float fY, float* pfHeight) { return OnGetObjectHeight(fX, fY, pfHeight); }
	// Height data: the held attribute instance has height triangles. The ray's hit on them is the
	// crossing nearest to the origin in x and y; false without height data or a hit.
	bool                HasHeightData() const;
	bool                PickHeightData(const SVector3& c_rkOrigin, const SVector3& c_rkDir, float* pfX, float* pfY) const;

	// The portal numbers of a placed building or dungeon block (0: none); cleared by Initialize.
	enum { PORTAL_ID_MAX_NUM = 8 };
	void    SetPortal(uint32_t dwIndex, uint8_t byNumber) { if (dwIndex < PORTAL_ID_MAX_NUM) m_abyPortalID[dwIndex] = byNumber; }	// beyond 8 ignored
	uint8_t GetPortal(uint32_t dwIndex) const             { return dwIndex < PORTAL_ID_MAX_NUM ? m_abyPortalID[dwIndex] : 0; }
	void    ClearPortal();

protected:
	void* m_pvDerivedData = nullptr;	// cleared by OnInitialize and Clear; the derived classes' own
	float m_afDerived[3]  = {0, 0, 0};	// cleared with the position
	bool  m_bDerivedFlag  = false;		// cleared by Initialize

private:
	SVector3                              m_v3Position;
	SVector3                              m_v3Rotation;
	SMatrix                               m_kRotation;
	bool                                  m_isVisible = true;
	SMatrix                               m_kWorld;
	SpherePack*                           m_pkCullingNode = nullptr;
	SVector3                              m_v3PendingCenter;
	float                                 m_fPendingRadius = 0.0f;
	bool                                  m_bPendingSphere = false;
	std::vector<CBaseCollisionInstance*>  m_kVec_pkCollision;
	CAttributeInstance*                   m_pkHeightInstance = nullptr;
	uint8_t                               m_abyPortalID[PORTAL_ID_MAX_NUM] = {};
};

// True when a's position is nearer to the current camera's eye than b's; false without a camera.
bool IsNearerToEye(const CGraphicObjectInstance* a, const CGraphicObjectInstance* b);
