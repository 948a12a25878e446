#pragma once
// One flying object in flight: it moves each frame, steers toward an object target when homing,
// carries its attached effects and trails, tests its path against its target, other actors and
// the background, reports to its event handler and explodes. The flying manager creates, updates
// and clears it; the local forward axis is -y.
#include "actor/FlyTarget.h"
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <set>
#include <vector>

class CFlyingData;
class CFlyTrace;
class IActorInstance;
class IFlyEventHandler;

class CFlyingInstance
{
public:
	struct SFlyingAttachInstance
	{
		uint32_t   dwAttachIndex       = 0;	// into the data's attach records
		uint32_t   dwEffectInstanceIndex = 0;
		CFlyTrace* pkTrace             = nullptr;
	};

	CFlyingInstance();
	virtual ~CFlyingInstance();

	CFlyingInstance(const CFlyingInstance&)            = delete;
	CFlyingInstance& operator=(const CFlyingInstance&) = delete;

	void Create(CFlyingData* pkData, const SVector3& c_rv3StartPosition, const CFlyTarget& c_rkTarget, bool bNotifyTarget);
	bool Update();		// one frame; false when the instance is to be removed
	void Render();		// the trails, while alive
	void Clear();		// effects destroyed, trails back to their pool, every member zeroed

	void SetID(uint32_t dwID)                        { m_dwID = dwID; }
	void SetEventHandler(IFlyEventHandler* pkHandler) { m_pHandler = pkHandler; }
	void SetOwner(IActorInstance* pkOwner)           { m_pOwner = pkOwner; }
	void SetEventIndex(uint32_t dwIndex)             { m_dwSkillIndex = dwIndex; }

	uint32_t           GetID() const            { return m_dwID; }
	const CFlyingData* GetData() const          { return m_pData; }
	IFlyEventHandler*  GetEventHandler() const  { return m_pHandler; }
	IActorInstance*    GetOwner() const         { return m_pOwner; }
	bool               IsAlive() const          { return m_bAlive; }
	float              GetRemainRange() const   { return m_fRemainRange; }
	const SVector3&    GetPosition() const      { return m_v3Position; }
	const SVector3&    GetVelocity() const      { return m_v3Velocity; }
	const SVector3&    GetAcceleration() const  { return m_v3Accel; }
	const SQuaternion& GetRotation() const      { return m_qRot; }
	const CFlyTarget&  GetTarget() const        { return m_FlyTarget; }
	size_t             GetAttachInstanceCount() const { return m_vecAttachEffectInstance.size(); }
	const SFlyingAttachInstance& GetAttachInstance(size_t i) const { return m_vecAttachEffectInstance[i]; }	// i below the count

private:
	void __SetTargetDirection();
	void __Steer();
	void __UpdateAttachInstances();
	void __Explode(bool bBomb);
	void __Bomb();
	bool __PierceRule();			// what to answer when something was hit
	bool __FindAnotherMonster(const SVector3& c_rkLast, float fQueryRadius, IActorInstance** ppkVictim);
	bool __HitsBackground(const SVector3& c_rkLast, float fQueryRadius);

	uint32_t                           m_dwID            = 0;
	CFlyingData*                       m_pData           = nullptr;
	SQuaternion                        m_qRot;
	float                              m_fStartTime      = 0.0f;
	bool                               m_bAlive          = false;
	bool                               m_bTargetHitted   = false;
	bool                               m_bNotifyTarget   = false;
	int                                m_iPierceCount    = 0;
	uint32_t                           m_dwSkillIndex    = 0;
	SVector3                           m_v3Position;
	SVector3                           m_v3Velocity;
	SVector3                           m_v3LocalVelocity;
	SVector3                           m_v3Accel;
	float                              m_fRemainRange    = 0.0f;
	CFlyTarget                         m_FlyTarget;
	SQuaternion                        m_qAttachRotation;
	std::vector<SFlyingAttachInstance> m_vecAttachEffectInstance;
	IFlyEventHandler*                  m_pHandler        = nullptr;
	IActorInstance*                    m_pOwner          = nullptr;
	std::set<const void*>              m_ssetHittedObject;	// compared only, never followed
};

// Rotates v by the unit quaternion q (q v q^-1), as MatrixRotationQuaternion(q) does a row vector.
SVector3 Vec3RotateByQuaternion(const SVector3& c_rkVector, const SQuaternion& c_rkRotation);
