#pragma once
// One animated character of the world: a multi-part thing instance (body, weapon, head, left-hand
// weapon, hair) driven by its race's definition and motions. It owns its motion state and queue,
// combos, attacks and hit reactions, movement, rotation, push physics, collision and riding,
// attached effects, weapon trails and extra models, and reports what it does to one event sink.
// Flying objects aim at it through the fly-target face. Main thread only, except the two
// parallel steps of the character workers, which touch only this actor and its mount.
#include "actor/ActorEventHandler.h"
#include "actor/ActorInstanceInterface.h"
#include "actor/FlyTarget.h"
#include "actor/PhysicsObject.h"
#include "actor/RaceDataTypes.h"
#include "model/ActorBoneOperations.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <vector>

class CAttributeInstance;
class CGraphicThing;
class CRaceData;
class CRaceMotionData;
class CSpeedTreeWrapper;
class CWeaponTrace;
class IFlyEventHandler;

namespace NMotionEvent
{
	struct SMotionEventData;
	struct SMotionEventDataAttack;
}

class CActorInstance : public IActorInstance, public IFlyTargetableObject
{
public:
	using IEventHandler = IActorEventHandler;

	enum EType
	{
		TYPE_ENEMY    = 0,
		TYPE_NPC      = 1,
		TYPE_STONE    = 2,	// never knocked back, no hit reaction
		TYPE_WARP     = 3,
		TYPE_DOOR     = 4,	// as 2; hit effects 30 units before the attacker
		TYPE_BUILDING = 5,
		TYPE_PC       = 6,
		TYPE_POLY     = 7,	// polymorphed
		TYPE_HORSE    = 8,
		TYPE_GOTO     = 9,
		TYPE_OBJECT   = 10,
	};

	enum ERenderMode
	{
		RENDER_MODE_NORMAL   = 0,
		RENDER_MODE_BLEND    = 1,	// m_fAlpha
		RENDER_MODE_ADD      = 2,	// plus m_kAddColor
		RENDER_MODE_MODULATE = 3,	// times m_kAddColor
	};

	enum EPart
	{
		PART_MAIN        = 0,
		PART_WEAPON      = 1,
		PART_HEAD        = 2,
		PART_WEAPON_LEFT = 3,
		PART_HAIR        = 4,
		PART_MAX_NUM     = 5,
	};

	enum EPlayType
	{
		MOTION_PLAY_NONE = 0,
		MOTION_PLAY_ONCE = 1,
		MOTION_PLAY_LOOP = 2,
	};

	enum
	{
		MOTION_EVENT_FRAME_RATE = 60,
		CHARGE_SKILL_USER_VALUE = 137,
	};

	// The motion playing now.
	struct SCurrentMotionNode
	{
		int      iMotionType  = MOTION_PLAY_NONE;
		uint32_t dwMotionKey  = 0;
		uint32_t dwcurFrame   = 0;
		uint32_t dwFrameCount = 0;
		float    fStartTime   = 0.0f;
		float    fEndTime     = 0.0f;	// 0 for loops started by SetLoopMotion
		float    fSpeedRatio  = 0.0f;
		int      iLoopCount   = 0;		// -1 endless
		uint32_t dwUserValue  = 0;		// a skill index, 137 for the charge skill, or 0
	};

	// A motion waiting in the queue.
	struct SReservingMotionNode
	{
		int      iMotionType = MOTION_PLAY_NONE;
		float    fStartTime  = 0.0f;
		float    fBlendTime  = 0.0f;
		float    fDuration   = 0.0f;	// not divided by the speed
		float    fSpeedRatio = 1.0f;
		uint32_t dwMotionKey = 0;
	};

	// What the common start of a motion receives.
	struct SSetMotionData
	{
		uint32_t dwMotKey     = 0;
		float    fSpeedRatio  = 1.0f;
		float    fBlendTime   = 0.0f;
		uint32_t iLoopCount   = 0;	// 1 plays once, 0 loops
		uint16_t uSkill       = 0;	// the user value
	};

	// The attack motion event under way.
	struct SAttackEventInstance
	{
		uint32_t                                    isEnableHitProcess = 1;
		uint32_t                                    dwSkillIndex       = 0;
		uint32_t                                    dwMotionKey        = 0;
		float                                       fEndTime           = 0.0f;
		const NMotionEvent::SMotionEventDataAttack* pkEventData        = nullptr;
		std::vector<SAttachedSphere>                SphereVector;	// placed in the world
	};

	// A sphere record of the body or defending list (its collision data is the set's source).
	using SCollisionPointInstance    = SAttachedSphereSet;
	using TCollisionPointInstanceList = std::vector<SCollisionPointInstance>;

	// An effect attached to the actor or one of its bones.
	struct SAttachingEffectInstance
	{
		uint32_t dwEffectIndex = 0;
		int      iBoneIndex    = -1;
		uint32_t dwModelIndex  = 0;
		SMatrix  matLocal;
		uint32_t isAttaching   = 0;
		uint32_t iLifeType     = 0;	// 0 until dwEndTime, 1 while the effect lives, 2 permanent
		uint32_t dwEndTime     = 0;	// ms, life type 0
	};

	using THitTimeMap       = std::map<CActorInstance*, float>;
	using TMotionHitTimeMap = std::map<const NRaceData::SHitData*, THitTimeMap>;

	CActorInstance();
	~CActorInstance() override;

	CActorInstance(const CActorInstance&)            = delete;
	CActorInstance& operator=(const CActorInstance&) = delete;

	// The virtual slots the actor fills (the rest are the thing instance's).
	uint32_t GetType() const override { return ACTOR_TYPE_ID; }		// 1
	void     OnRender() override;										// 4
	void     OnUpdate() override;										// 10
	bool     OnGetObjectHeight(float fX, float fY, float* pfHeight) override;	// 14: buildings only
	bool     TestCollision(const SMovingSphere& c_rkSphere) override;	// 17: any body sphere
	uint32_t GetVirtualID() override { return m_dwVirtualID; }			// 18
	SVector3 GetFlyTargetPoint() override;
	void     OnHitByFlyingObject() override;

	// Lifecycle and wiring.
	void Initialize();			// every member back to its default
	void ClearAttachingData();	// fly targets, hits, queue, attribute, effects, traces, tree, then Initialize
	// A mount actor for a character's mount record: false (the record left empty) for an unknown
	// race.
	struct SMountRecord
	{
		bool            isMounting = false;
		CActorInstance* pkHorse    = nullptr;	// owned by the record
	};
	static bool Create(SMountRecord& rkRecord, float fX, float fY, float fZ, uint32_t dwRace, uint32_t dwHitEffectID);
	// The mount record's riding rules: horse level 0 when not mounted.
	static uint32_t GetHorseLevel(const SMountRecord& c_rkRecord);
	static bool     CanUseSkillMounted(const SMountRecord& c_rkRecord);
	static bool     CanAttackMounted(const SMountRecord& c_rkRecord);
	static bool     IsSpecialHorseRace(const SMountRecord& c_rkRecord);
	static void     SetHorseAttackSpeed(SMountRecord& rkRecord, uint32_t dwPercent);
	static void     SetHorseMoveSpeed(SMountRecord& rkRecord, uint32_t dwPercent);
	bool SetRace(uint32_t dwRace);	// false (race 0, no data) when the race manager has none

	void           SetEventHandler(IEventHandler* pkHandler) { m_pEventHandler = pkHandler; }
	IEventHandler* GetEventHandler() const                   { return m_pEventHandler; }
	void           SetFlyEventHandler(IFlyEventHandler* pkHandler) { m_pFlyEventHandler = pkHandler; }
	IFlyEventHandler* GetFlyEventHandler() const              { return m_pFlyEventHandler; }

	// Identity.
	uint32_t GetActorType() const            { return m_eActorType; }
	void     SetActorType(uint32_t eType)    { m_eActorType = eType; }
	uint32_t GetRace() const                 { return m_dwRace; }
	CRaceData* GetRaceDataPointer() const    { return m_pkCurRaceData; }
	uint32_t GetShape() const                { return m_dwShape; }
	void     SetVirtualID(uint32_t dwVID)    { m_dwVirtualID = dwVID; }
	void     SetMainActor()                  { m_isMain = 1; }
	bool     IsMain() const                  { return m_isMain != 0; }
	// The server's report of who hit this actor last (header 62), stamped with the local time;
	// for 3 s that attacker's hits may knock it back.
	void     SetLastAttacker(uint32_t dwVID);
	uint32_t GetLastAttackerVID() const      { return m_dwLastAttackerVID; }
	uint32_t GetPartIndex(uint32_t dwPart) const;	// the item shown on the part; 0 (logged) from 5 on

	// State flags.
	bool IsDead() const              { return m_isDead != 0; }
	bool IsStun() const              { return m_isStun != 0; }
	void SetStun(bool isStun)        { m_isStun = isStun; }
	void SetStunAffect(bool isOn);	// the flag, then the wait motion again
	void SetSleepAffect(bool isOn);
	bool IsSleepAffect() const       { return m_isSleepAffect != 0; }
	void SetResistKnockBack(bool isOn) { m_isResistKnockBack = isOn; }
	bool IsResistKnockBack() const   { return m_isResistKnockBack != 0; }
	bool IsFaint() const             { return m_isFaint != 0; }
	void SetFaint(bool isFaint)      { m_isFaint = isFaint; }
	bool IsHiddenByEvent() const     { return m_isHiddenByEvent != 0; }
	bool IsInCombo() const           { return m_dwComboIndex != 0; }
	uint32_t GetComboIndex() const   { return m_dwComboIndex; }
	bool IsWalkMode() const          { return m_isWalkMode != 0; }

	// Types.
	bool IsEnemyType() const      { return m_eActorType == TYPE_ENEMY; }
	bool IsNPCType() const        { return m_eActorType == TYPE_NPC; }
	bool IsActorTypeTwo() const   { return m_eActorType == TYPE_STONE; }
	bool IsActorTypeThree() const { return m_eActorType == TYPE_WARP; }
	bool IsActorTypeFour() const  { return m_eActorType == TYPE_DOOR; }
	bool IsBuilding() const       { return m_eActorType == TYPE_BUILDING; }
	bool IsPlayerType() const     { return m_eActorType == TYPE_PC; }
	bool IsObjectType() const     { return m_eActorType == TYPE_OBJECT; }
	bool IsPolymorphed() const;	// type 7, or a player type whose race is above 7

	// Motion-state predicates; those reading the bound motion data answer false without it.
	bool IsUsingSkillOrKnockDown() const;	// can act: not dead, stunned, stun-affected or fainted
	bool CanAct() const                   { return IsUsingSkillOrKnockDown(); }
	bool IsSkillMotion() const;
	bool IsKissMotion() const;
	bool IsBusyMotion() const;
	bool IsFishingWaiting() const;
	bool IsIdleOrMoving() const;
	bool IsInterruptibleMotion() const;
	bool CanStartSkill() const;
	bool CanStartMoving() const;
	bool IsUnableToMove() const;
	bool IsInHitReaction() const;
	bool IsWaiting() const;
	bool IsMoving() const;
	bool IsDamageMotion() const;
	bool IsKnockDown() const;
	bool IsStandingUp() const;
	bool IsDownOrDead() const;
	bool IsSittingOrBusy() const;
	bool IsInEquipBlockingMotion() const  { return IsSittingOrBusy(); }
	bool IsLoopCancelEnabled() const;
	bool IsChargeSkill() const;
	bool IsKnockDownOrDying() const;	// knocked down, or in motion type 7
	static bool IsChargeSkillValue(uint32_t dwValue) { return dwValue == CHARGE_SKILL_USER_VALUE; }

	// Render state.
	void     SetBlendRenderMode();
	void     SetAddRenderMode();
	void     SetModulateRenderMode();
	void     RestoreRenderMode();
	uint32_t GetRenderMode() const { return m_eRenderMode; }
	void     SetAlpha(float fAlpha) { m_fAlpha = fAlpha; }
	float    GetAlpha() const      { return m_fAlpha; }
	void     BlendAlphaValue(float fDstAlpha, float fDuration);
	bool     IsAlphaFading() const { return m_isAlphaFading != 0; }
	// Ends a running alpha fade where it stands, the render mode back to the one it saved.
	void     StopAlphaFade()       { if (m_isAlphaFading) { m_eRenderMode = m_eFadeSavedRenderMode; m_isAlphaFading = 0; } }
	float    GetAlphaFadeElapsed() const;	// local time since the fade started
	void     SetMaterialColor(uint32_t dwColor);	// red, green and blue; the alpha byte stays
	uint32_t GetMaterialColor() const { return m_dwMtrlColor; }
	void     SetAddColor(float fR, float fG, float fB, float fA);	// alpha forced to 1
	const SVector4& GetAddColor() const { return m_kAddColor; }
	void     SetShake(uint32_t dwMilliseconds);
	void     SetHitEffect(uint32_t dwEffectID) { m_dwHitEffectID = dwEffectID; }	// the registered hit effect
	uint32_t GetShakeEndTime() const { return m_dwShakeEndTime; }

	// Per-frame steps, in the order the character drives them.
	void MotionProcess(bool isPC);
	void Transform();
	void UpdateLODAndTimeParallel();
	void TransformParallel();
	void TransformFinish();
	void Deform();
	void RenderAreaPass();
	bool CanTransformInParallel() const;
	bool IsSkipNextUpdate() const { return m_isSkipNextUpdate != 0; }

	// The small operations the character and the network forward.
	void     SetFishingEffectPosition(const SVector3& c_rkPosition) { m_kFishingEffectPosition = c_rkPosition; }
	// Header 62's per-actor value: the last attacker's VID, the one stamp SetLastAttacker writes.
	void     SetNetworkValue(uint32_t dwValue) { SetLastAttacker(dwValue); }
	uint32_t GetNetworkValue() const       { return m_dwLastAttackerVID; }

	// Bone-driven operations over the model's parts.
	void     SetHair(uint32_t dwHair);
	void     SetSpecularInfoByShapeSkin(int iMode, int iPart, float fPower);
	uint32_t PickMotionVariant(uint32_t dwMotionKey) const;
	void     UpdateWeaponTraces();
	void     UpdateAttachedSpheres(TCollisionPointInstanceList& rkList);
	void     AccumulateRootMotion(float fRotation);
	void     AddPositionOffset(float fDX, float fDY, float fDZ);

	// Event handler senders (each builds the state record and calls one slot).
	void SendEventWaiting();
	void SendEventMoving();
	void SendEventMoveStart();
	void SendEventStop();
	void SendEventWarp();
	void SendEventSetAffect(uint32_t dwAffect);
	void SendEventResetAffect(uint32_t dwAffect);
	void SendEventClearAffects();
	void SendEventAttack(uint16_t wMotionIndex);
	void SendEventUseSkill(uint32_t dwSkillIndex, uint32_t dwLoopCount, bool isMovingSkill);
	void SendEventHit(uint32_t dwSkillIndex, CActorInstance& rkVictim, bool isSendPacket);

	// Motion control.
	bool     SetMotionMode(uint16_t wMotionMode);	// true when polymorphed (the general mode is kept)
	uint16_t GetMotionMode() const { return m_wcurMotionMode; }
	bool     InterceptMotion(int iPlayType, uint16_t wMotion, float fBlendTime = 0.1f, uint32_t dwUserValue = 0, float fSpeedRatio = 1.0f);
	bool     InterceptOnceMotion(uint16_t wMotion, float fBlendTime = 0.1f, uint32_t dwUserValue = 0, float fSpeedRatio = 1.0f);
	bool     InterceptLoopMotion(uint16_t wMotion, float fBlendTime = 0.1f);
	bool     InterceptMotionOnce(uint16_t wMotion, float fBlendTime = 0.1f, uint32_t dwUserValue = 0, float fSpeedRatio = 1.0f) { return InterceptOnceMotion(wMotion, fBlendTime, dwUserValue, fSpeedRatio); }
	bool     InterceptMotionLoop(uint16_t wMotion, float fBlendTime = 0.1f) { return InterceptLoopMotion(wMotion, fBlendTime); }
	bool     InterceptMotionOnceByIndex(uint16_t wMotion, float fBlendTime, float fSpeedRatio = 1.0f);
	bool     InterceptMotionLoopByIndex(uint16_t wMotion, float fBlendTime, float fSpeedRatio = 1.0f);
	void     SetLoopMotion(uint16_t wMotion, float fBlendTime = 0.1f, float fSpeedRatio = 1.0f);
	void     SetWaitMotion(float fBlendTime);
	void     SetWalkMode();
	void     SetRunMode();
	void     RestartMovingLoop();
	void     SetMoveSpeed(float fMoveSpeed);
	float    GetMoveSpeed() const             { return m_fMoveSpeed; }
	void     SetAttackSpeed(float fAttackSpeed) { m_fAttackSpeed = fAttackSpeed; }
	float    GetAttackSpeed() const           { return m_fAttackSpeed; }
	void     SetMotionLoopCount(int iCount)   { m_kCurMotion.iLoopCount = iCount; }
	uint16_t GetCurrentMotionIndex() const;
	uint32_t GetCurrentMotionKey() const      { return m_kCurMotion.dwMotionKey; }
	float    GetCurrentMotionTime() const;
	float    GetMotionDuration(uint32_t dwMotionKey);
	const SCurrentMotionNode&               GetCurrentMotion() const { return m_kCurMotion; }
	const std::deque<SReservingMotionNode>& GetMotionQueue() const   { return m_MotionDeque; }
	CRaceMotionData* GetCurrentMotionData() const { return m_pkCurRaceMotionData; }
	void     ProcessMotionEvents(bool isPC);
	void     ProcessMotionEventData(uint32_t dwFrame, int iIndex, const NMotionEvent::SMotionEventData* c_pkData);
	void     SetMotionAtEnd();
	bool     SetMotionAtOnce(uint32_t dwMotionKey, bool isOnce, float fSpeedRatio);
	bool     IsNeedFlyTargetMotion() const;
	bool     HasNoFlyTargetEvent() const { return !IsNeedFlyTargetMotion(); }

	// combat
	bool     InputComboAttack(float fDirRot);
	void     ProcessAttacking();
	void     SetComboType(uint16_t wComboType) { m_wComboType = wComboType; }
	uint16_t GetComboType() const;
	void     ComboAttack(uint32_t dwMotionIndex, float fDirRot, float fBlendTime = 0.1f);
	bool     NormalAttack(float fDirRot, float fBlendTime = 0.1f);
	bool     RequestNormalAttack(float fDirRot);
	bool     CanNormalAttack() const;
	bool     TestAttack(CActorInstance& rkVictim);
	bool     IsInvincible() const;
	void     ProcessSucceedingAttacking(const NRaceData::SAttackData& c_rkAttackData, CActorInstance& rkVictim, const SVector3& c_rkHitPosition,
	                                    uint32_t dwSkillIndex, uint32_t isSendPacket);
	void     Die();
	float    GetAttackRangeFactor() const      { return m_fAttackRangeFactor; }
	void     SetRangeFactor(float fFactor)     { m_fAttackRangeFactor = fFactor; }
	SVector3 GetPushEndMapPosition();
	bool     IsBowMode() const;
	bool     IsHandMode() const;
	bool     IsMounted() const                 { return m_pkMount != nullptr; }
	void     SetMount(CActorInstance* pkMount) { m_pkMount = pkMount; }
	CActorInstance* GetMount() const           { return m_pkMount; }
	float    GetInvincibleEndTime() const      { return m_fInvincibleEndTime; }
	const SAttackEventInstance& GetAttackEvent() const { return m_kAttackEvent; }

	// movement
	void     UpdatePhysics();
	void     UpdatePlayerPhysics();
	void     RotationProcess();
	void     MovementProcess();
	void     UpdateAdvancingPointInstance();
	void     SetRotation(float fRotation);
	void     BlendRotation(float fRotation, float fBlendTime);
	void     TurnTo(float fRotation) { BlendRotation(fRotation, 0.3f); }
	void     LookAtPosition(float fX, float fY);
	void     LookAtFlyTarget();
	void     SetAdvancingRotation(float fRotation);
	float    GetRotation() const            { return m_fRotation; }
	float    GetTargetRotation() const      { return m_fTargetRotation; }
	float    GetAdvancingRotation() const   { return m_fAdvancingRotation; }
	void     SetYawPitch(float fYaw, float fPitch) { m_fYaw = fYaw; m_fPitch = fPitch; }
	void     SetPosition(float fX, float fY, float fZ);
	void     SetPosition(const SVector3& c_rkPosition) { SetPosition(c_rkPosition.x, c_rkPosition.y, c_rkPosition.z); }
	void     SetPixelPosition(float fX, float fY, float fZ) { SetPosition(fX, -fY, fZ); }
	void     GetPosition(SVector3* pkOut) const { *pkOut = SVector3(m_x, m_y, m_z); }
	SVector3 GetPositionVectorRef() const       { return SVector3(m_x, m_y, m_z); }
	SVector3 GetPositionRef() const             { return SVector3(m_x, m_y, m_z); }	// the network and interface name
	const SVector3& GetMapPosition() const;
	float    GetDistanceTo(const SVector3& c_rkMapPosition) const;
	SVector3 GetAdvancingPosition() const;
	void     SetMovingTarget(const SVector3& c_rkMapPosition) { m_kMovingTarget = c_rkMapPosition; }
	const SVector3& GetMovingTarget() const     { return m_kMovingTarget; }
	void     ClearPositionOffset()              { m_kPositionOffset = SVector3(0.0f, 0.0f, 0.0f); }
	const SVector3& GetPositionOffset() const   { return m_kPositionOffset; }
	void     ClearRootPositionOffset();
	SVector3 GetRootPositionOffset() const;
	bool     HasPendingOffset() const;
	bool     IsPushed() const;
	void     SetPushDirection(float fX, float fY);
	void     SetPushTarget(const SVector3& c_rkPosition, float fBlendTime);
	void     ResetPush();
	void     PushToMapPosition(float fMapX, float fMapY, bool isAllowReaction, bool isInput, bool isForce);
	void     SlideToMapPosition(float fMapX, float fMapY);
	bool     IsBlockedByActor(CActorInstance& rkOther);
	void     PushOutOfActor(CActorInstance& rkOther);
	// Against any scene object's collision shapes (a building, a dungeon block, another actor).
	bool     TestCollisionWithActor(CGraphicObjectInstance& rkOther, bool isIgnored = false);
	bool     CollideWithActor(CGraphicObjectInstance& rkOther, bool isIgnored = false);
	bool     TestAttackCollision(CActorInstance& rkOther);
	bool     IsInBodyRange(CActorInstance& rkOther, float fDistance);
	void     SetFlyTarget(const CFlyTarget& c_rkTarget) { m_kFlyTarget = c_rkTarget; }
	void     AddFlyTarget(const CFlyTarget& c_rkTarget);
	void     ClearFlyTarget();
	SVector3 GetFlyTargetPosition();
	const CFlyTarget& GetFlyTarget() const      { return m_kFlyTarget; }
	void     ReleaseAimingFlyTargets()          { ReleaseFlyTargets(); }	// every aiming target becomes a position target
	void     SetCollisionDisabled(bool isOn)    { m_isCollisionDisabled = isOn; }
	const TCollisionPointInstanceList& GetBodySphereList() const      { return m_BodySphereList; }
	const TCollisionPointInstanceList& GetDefendingSphereList() const { return m_DefendingSphereList; }
	CPhysicsObject& GetPhysics()                { return m_kPhysics; }

	// body
	void     SetShape(uint32_t dwShape, float fSpecular = 0.0f);
	void     SetWeapon(uint32_t dwItemIndex, uint32_t dwDstPart, uint32_t dwPartIndex);
	void     RefreshActorInstance();
	void     SetGuildSymbolImage(const char* c_szFileName);
	void     AddAttachingModel(int iSlot, CGraphicThing* pkThing) { RegisterLODThing(iSlot, pkThing); }
	uint32_t AttachEffectByBone(uint32_t dwParentPartIndex, const char* c_szBoneName, uint32_t dwEffectID, const SVector3* c_pv3Position = nullptr);
	uint32_t AttachEffectByName(uint32_t dwParentPartIndex, const char* c_szBoneName, const char* c_szEffectName);
	uint32_t AttachSmokeEffect(uint32_t eSmoke);
	void     ClearAttachingEffect();
	void     DetachEffect(uint32_t dwEffectIndex);	// every record of the index goes, and the effect instance
	// Why the attached effects are hidden (bits); an effect shows only while no reason holds,
	// and one attached while a reason holds starts hidden.
	enum EEffectHideReason
	{
		EFFECT_HIDE_DISPLAY_LIMIT = 1u << 0,	// the character manager's display limit
		EFFECT_HIDE_TRANSPARENCY  = 1u << 1,	// stealth (affects 18 and 27) on another character
	};
	void     SetAttachedEffectsHidden(uint32_t dwReason, bool isHidden);
	bool     AreAttachedEffectsHidden() const { return m_dwEffectHideReasons != 0; }
	void     UpdateAttachingEffects();
	void     UpdateAttachingEffectPositions();
	void     UpdateAttachingEffectsLife();
	bool     GetAttachingBoneName(uint32_t dwPartIndex, const char** c_pszBoneName) const;
	void     UpdateAttributeInstance();
	const std::list<SAttachingEffectInstance>& GetAttachingEffectList() const { return m_AttachingEffectList; }
	CAttributeInstance* GetAttributeInstance() const { return m_pkAttributeInstance; }
	CSpeedTreeWrapper*  GetTreeInstance() const      { return m_pkTreeInstance; }
	// The life of an attached effect's record: type 0 ends at the millisecond end time (or with
	// the effect), 1 with the effect, 2 never. The character's timed effects use it.
	void     SetAttachingEffectLife(uint32_t dwEffectIndex, uint32_t iLifeType, uint32_t dwEndTime);
	bool     IsItemEffectsAttached() const    { return m_isItemEffectsAttached != 0; }
	static void DestroyAttributeInstancePool();	// shutdown and tests; no actor may hold one

	// weapon traces
	void     RenderTrace();
	void     SetWeaponTraceTexture(const char* c_szFileName);
	void     SetWeaponTraceUseTexture(bool isOn);
	const std::vector<CWeaponTrace*>& GetWeaponTraces() const { return m_WeaponTraceVector; }

protected:
	// Motion internals.
	uint32_t __StartMotion(const SSetMotionData& c_rkData, uint32_t dwRandMotKey = 0);
	void     __ClearMotion();
	void     __ProcessMotionQueue();
	void     __ProcessMotionEnd();
	int      __GetLoopCount() const;
	void     __RewindLoop(float fLoopStartTime);
	bool     __IsAttackingMotion() const;	// the bound motion data is an attacking motion

	// Frame internals.
	void     __AlphaFadeProcess();
	void     __ApplyShake();
	void     __ApplyPositionOffset();
	void     __CopyMountPosition();
	void     __BuildState(IEventHandler::SState* pkState, float fRotation) const;

	// combat (internals)
	bool     __CanAttack() const;
	bool     __CanNextComboAttack() const;
	void     __RunNextCombo();
	void     __StartAttackEvent(const NMotionEvent::SMotionEventDataAttack& c_rkEvent);
	bool     __TestAttackEvent(CActorInstance& rkVictim);
	bool     __TestHitData(CActorInstance& rkVictim);
	bool     __CanPushVictim(const CActorInstance& c_rkVictim) const;
	bool     __HasMotion(uint16_t wMotionIndex) const;	// the current mode (or its fallback) has it
	bool     __IsFacing(const CActorInstance& c_rkAttacker) const;	// the two rotations face each other
	void     __ReactPlain();
	void     __ReactFlinch(const CActorInstance& c_rkAttacker);
	void     __ReactKnockDown(const CActorInstance& c_rkAttacker);
	void     __SlideVictim(CActorInstance& rkVictim);	// the skill-33 drag along the attack's path

	// movement (internals)
	CActorInstance*       __GetMountChainEnd();	// the actor that moves: the last mount, else this one
	const CActorInstance* __GetMountChainEnd() const;
	// Whether every one of 32 directions from the point runs into the other's shapes within
	// 1000 units; cached for the other and the point's 25-unit cell.
	bool                  __IsEnclosedBy(const SVector3& c_rkCenter, CGraphicObjectInstance& rkOther);
	void                  __PushOutOfObject(CGraphicObjectInstance& rkOther);	// the offset slides along the shapes, at most 5 long
	struct SEnclosureCache
	{
		bool                  isValid    = false;
		const CGraphicObjectInstance* c_pkObject = nullptr;
		int                   iCellX     = 0;
		int                   iCellY     = 0;
		bool                  isEnclosed = false;
	};
	SEnclosureCache       m_kEnclosure;

	// body (internals)
	void     __CreateTree(const char* c_szFileName);
	void     __DestroyTree();
	void     __CreateAttributeInstance(CGraphicThing* pkAttributeThing);
	void     __DestroyAttributeInstance();
	void     __EmptyPart(uint32_t dwPart);
	void     __LoadHandWeapon(uint32_t dwDstPart, uint32_t dwPart, const struct SActorItemData& c_rkItem);
	SCollisionPointInstance __MakeSphereRecord(const NRaceData::SCollisionData& c_rkData, uint32_t dwPart, int isAttaching, const std::string& c_rstrBoneName) const;
	void     __AppendSphereRecord(const NRaceData::SCollisionData* c_pkData, uint32_t dwPart, int isAttaching, const std::string& c_rstrBoneName);
	void     __AttachItemEffect(uint32_t dwPart, const std::string& c_rstrBoneName, const std::string& c_rstrEffectFileName, uint32_t dwAttachingIndex);
	void     __PlaceAttachedEffect(const SAttachingEffectInstance& c_rkRecord);
	void     __KeepAttachedEffect(const SAttachingEffectInstance& c_rkRecord);	// listed, hidden while a reason holds, placed
	void     __UpdateAttachingEffects(bool isShow);

	// Where the attribute instance was last placed (it is placed again once the actor moves or turns).
	uint8_t                          m_isAttributePlaced  = 0;
	SVector3                         m_kAttributePosition;
	float                            m_fAttributeRotation = 0.0f;

	// weapon traces (internals)
	void     __DestroyWeaponTrace();
	void     __ShowWeaponTrace();
	void     __HideWeaponTrace();

	// The actor's data, in the order of its data model.
	uint32_t                         m_eActorType = TYPE_PC;
	uint32_t                         m_dwRace     = 0;
	uint32_t                         m_dwShape    = 0;
	uint32_t                         m_dwHair     = 0;
	uint32_t                         m_dwVirtualID = 0;
	uint32_t                         m_dwLastAttackerVID = 0;
	float                            m_fLastAttackedTime = 0.0f;
	CRaceData*                       m_pkCurRaceData       = nullptr;
	CRaceMotionData*                 m_pkCurRaceMotionData = nullptr;
	uint16_t                         m_wcurMotionMode = 1;
	SCurrentMotionNode               m_kCurMotion;
	std::deque<SReservingMotionNode> m_MotionDeque;
	CFlyTarget                       m_kFlyTarget;
	CFlyTarget                       m_kNextFlyTarget;
	std::deque<CFlyTarget>           m_FlyTargetDeque;
	uint32_t                         m_dwComboIndex        = 0;
	uint16_t                         m_wComboType          = 0;
	uint32_t                         m_isNextComboReserved = 0;
	uint32_t                         m_isBowComboPending   = 0;
	float                            m_fAttackRotation     = 0.0f;
	SAttackEventInstance             m_kAttackEvent;
	THitTimeMap                      m_HitTimeMap;
	TMotionHitTimeMap                m_MotionAttackHitMap;	// per hit data of the playing motion
	float                            m_fInvincibleEndTime = 0.0f;
	CPhysicsObject                   m_kPhysics;
	TCollisionPointInstanceList      m_BodySphereList;
	TCollisionPointInstanceList      m_DefendingSphereList;
	CAttributeInstance*              m_pkAttributeInstance = nullptr;
	std::vector<CWeaponTrace*>       m_WeaponTraceVector;
	std::list<SAttachingEffectInstance> m_AttachingEffectList;
	uint32_t                         m_dwEffectHideReasons = 0;	// EEffectHideReason bits
	uint8_t                          m_isItemEffectsAttached = 0;
	uint32_t                         m_adwPartItemID[PART_MAX_NUM] = {};
	SVector3                         m_kFishingEffectPosition;
	uint32_t                         m_dwFishingEffectInstance = 0xFFFFFFFF;

	// Position block (world coordinates; map coordinates negate y).
	float                            m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
	SVector3                         m_kPositionOffset;
	mutable SVector3                 m_kMapPosition;		// refreshed by GetMapPosition
	SVector3                         m_kAdvancingPosition;
	SVector3                         m_kMovingTarget;		// map coordinates
	SVector3                         m_kAttackStartPosition;	// map coordinates

	// Rotation block (degrees; times are local seconds).
	float                            m_fRotation           = 0.0f;
	float                            m_fBlendStartRotation = 0.0f;
	float                            m_fTargetRotation     = 0.0f;
	float                            m_fBlendEndTime       = 0.0f;
	float                            m_fBlendStartTime     = 0.0f;
	float                            m_fBlendDuration      = 0.0f;
	float                            m_fAdvancingRotation  = 0.0f;
	float                            m_fYaw   = 0.0f;
	float                            m_fPitch = 0.0f;

	uint32_t                         m_isTransformDirty = 0;
	uint32_t                         m_dwShakeEndTime   = 0;	// ms
	float                            m_fAttackRangeFactor = 1.0f;
	float                            m_fMoveSpeed         = 1.0f;
	float                            m_fAttackSpeed       = 1.0f;
	uint8_t                          m_isCollisionDisabled = 0;

	uint32_t                         m_isDead            = 0;
	uint32_t                         m_isStun            = 0;
	uint32_t                         m_isStunAffect      = 0;
	uint32_t                         m_isFaint           = 0;
	uint32_t                         m_isResistKnockBack = 0;
	uint32_t                         m_isSleepAffect     = 0;
	uint32_t                         m_isHiddenByEvent   = 0;
	uint32_t                         m_isPushedByHit     = 0;
	uint32_t                         m_isWalkMode        = 0;
	uint32_t                         m_isMain            = 0;

	uint32_t                         m_dwHitEffectID       = 0;
	uint32_t                         m_dwHitAttachEffectID = 0;
	SVector3                         m_kKnockBackStartPosition;
	uint32_t                         m_dwKnockBackTime        = 0;	// ms
	uint32_t                         m_dwKnockBackAttackerVID = 0;
	SMoveBlock                       m_kMoveBlock;		// distance (at most 300) and when it was set (ms)
	uint32_t                         m_dwMoveStartTime = 0;	// ms
	uint32_t                         m_dwMoveInputTime = 0;	// ms

	uint32_t                         m_eRenderMode = RENDER_MODE_NORMAL;
	SVector4                         m_kAddColor{0.0f, 0.0f, 0.0f, 1.0f};
	float                            m_fAlpha = 0.0f;
	uint32_t                         m_dwMtrlColor     = 0xFFFFFFFF;
	uint32_t                         m_dwSpecularColor = 0xFF000000;

	uint8_t                          m_isAlphaFading         = 0;
	float                            m_fFadeStartTime        = 0.0f;
	float                            m_fFadeStartAlpha       = 0.0f;
	float                            m_fFadeDuration         = 0.0f;
	float                            m_fFadeTargetAlpha      = 0.0f;
	uint32_t                         m_eFadeSavedRenderMode  = RENDER_MODE_NORMAL;

	CActorInstance*                  m_pkMount         = nullptr;	// not owned
	CSpeedTreeWrapper*               m_pkTreeInstance  = nullptr;	// through the tree forest
	uint8_t                          m_isSkipNextUpdate = 0;
	IEventHandler*                   m_pEventHandler    = nullptr;	// not owned
	IFlyEventHandler*                m_pFlyEventHandler = nullptr;	// not owned

	// The small values the character forwards.
	SVector3                         m_kCharacterPoint;
	uint8_t                          m_byFaintFlag       = 0;
};

// Whether the direction lines are drawn (off until the character manager's switch exists).
void SetActorDirectionLine(bool isOn);
bool IsActorDirectionLine();
