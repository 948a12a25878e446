#pragma once
// One character of the world as the server announces it by its VID: a player, an NPC, a
// monster, a warp, a building or another object. It wraps one actor (animation, motions,
// combat, collision) and adds the game's side: the race and its parts, the mount, the item
// glows, the affect flags and their effects, emoticons, the name and its colour, the name tag,
// the server's timed commands and the floating damage numbers. The character manager owns the
// instances (they come from a pool of their own) and drives them each frame. Main thread only:
// the character worker pool runs only the pose and transform halves of its actor on workers.
#include "actor/ActorInstance.h"
#include "game/AffectFlagContainer.h"
#include "graphics/GraphicMath.h"

#include <atomic>
#include <compare>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

class CItemData;

class CInstanceBase
{
public:
	enum
	{
		EFFECT_DUST            = 0,
		EFFECT_STUN            = 1,
		EFFECT_HIT             = 2,
		EFFECT_SPAWN_APPEAR    = 9,
		EFFECT_SPAWN_DISAPPEAR = 10,
		EFFECT_WEAPON          = 23,
		EFFECT_AFFECT          = 27,
		EFFECT_EMOTICON        = 188,
		EFFECT_SELECT          = 317,
		EFFECT_TARGET          = 318,
		EFFECT_EMPIRE          = 319,
		EFFECT_HORSE_DUST      = 333,
		EFFECT_REFINED         = 334,
		EFFECT_DAMAGE_TARGET     = 485,
		EFFECT_DAMAGE_SELFDAMAGE = 487,
		EFFECT_DAMAGE_SELFDAMAGE2 = 488,
		EFFECT_DAMAGE_POISON     = 489,
		EFFECT_DAMAGE_MISS       = 490,
		EFFECT_DAMAGE_TARGETMISS = 491,
		EFFECT_DAMAGE_CRITICAL   = 492,
		EFFECT_NUM             = 508,

		EMOTICON_NUM           = 128,
		NAMECOLOR_NUM          = 68,
		TITLE_NUM              = 11,

		AFFECT_GAME_MASTER     = 0,
		AFFECT_INVISIBILITY    = 1,
		AFFECT_SPAWN           = 2,
		AFFECT_STUN            = 5,
		AFFECT_GEOMGYEONG      = 15,
		AFFECT_CHEONGEUN       = 16,
		AFFECT_GYEONGGONG      = 17,
		AFFECT_EUNHYEONG       = 18,
		AFFECT_KWAESOK         = 24,
		AFFECT_REVIVE_HIDDEN   = 27,
		AFFECT_NUM             = 160,

		PLAYER_RACE_COUNT      = 8,
		ATTRIBUTE_SAFE_ZONE    = 4,	// the safe-zone attribute flag
	};

	enum ECommand
	{
		COMMAND_WAIT           = 0,
		COMMAND_MOVE           = 1,
		COMMAND_ATTACK         = 2,
		COMMAND_COMBO          = 3,
		COMMAND_MOTION         = 4,	// a numbered motion
		COMMAND_PARTNER_ACTION = 5,
		COMMAND_SKILL          = 0x80,	// the skill number in bits 0..6
	};

	enum EDamageFlag
	{
		DAMAGE_POISON      = 1 << 1,
		DAMAGE_DODGE       = 1 << 2,
		DAMAGE_BLOCK       = 1 << 3,
		DAMAGE_PENETRATE   = 1 << 4,
		DAMAGE_CRITICAL    = 1 << 5,
	};

	// The creation record: what the network (or a script) knows of a character when it appears.
	struct SCreateRecord
	{
		uint8_t              m_bType        = 0;
		uint32_t             m_dwStateFlags = 0;	// 0 dead, 1 spawn motion, 3 killer, 4 party member
		uint32_t             m_dwEmpireID   = 0;
		uint32_t             m_dwGuildID    = 0;
		uint32_t             m_dwLevel      = 0;
		uint32_t             m_dwVID        = 0;
		uint32_t             m_dwRace       = 0;
		uint32_t             m_dwMovSpd     = 100;
		uint32_t             m_dwAtkSpd     = 100;
		int32_t              m_lPosX        = 0;
		int32_t              m_lPosY        = 0;
		float                m_fRot         = 0.0f;
		uint32_t             m_dwArmor      = 0;
		uint32_t             m_dwWeapon     = 0;
		uint32_t             m_dwHair       = 0;
		uint32_t             m_dwMountVnum  = 0;
		int32_t              m_sAlignment   = 0;
		uint32_t             m_dwRankPoints = 0;
		uint32_t             m_dwMaxHP      = 0;
		uint32_t             m_dwCvi        = 1;
		uint32_t             m_dwHvi        = 1;
		uint8_t              m_byPKMode     = 0;
		uint8_t              m_byVerified   = 0;
		CAffectFlagContainer m_kAffectFlags;
		std::string          m_stName;
		uint8_t              m_isMain       = 0;
	};

	// What a frame of the instance did, for the test harness: commands taken, motions started,
	// effects attached and detached, name tag calls, load steps. Off (null) in the game.
	class IRecorder
	{
	public:
		virtual ~IRecorder() = default;
		virtual void Note(const CInstanceBase& c_rkInstance, const std::string& c_rstrWhat) = 0;
	};
	static void SetRecorder(IRecorder* pkRecorder) { ms_pkRecorder = pkRecorder; }
	void        NoteStep(const char* c_szStep) const;	// a timed creation or part step

	CInstanceBase();
	// A character over an actor owned elsewhere (a tool's or a test's actor); the actor outlives it.
	explicit CInstanceBase(CActorInstance* pkActor);
	virtual ~CInstanceBase();

	CInstanceBase(const CInstanceBase&)            = delete;
	CInstanceBase& operator=(const CInstanceBase&) = delete;

	// The pool: New takes the most recently released instance, else builds one.
	static CInstanceBase* New();
	static void           Delete(CInstanceBase* pkInstance);	// Destroy, then back to the free list
	static void           DestroyAll();
	static size_t         GetPoolSize() { return ms_kFreeList.size(); }
	static size_t         GetAllCount() { return ms_kAllList.size(); }
	// The frame counters: instances updated, rendered and deformed.
	static void     ResetPerFrameCount();
	static uint32_t GetDeformedCount() { return ms_dwDeformCounter.load(std::memory_order_relaxed); }
	static void     GetInfo(std::string* pstrInfo);	// "Inst - UC %d, RC %d Pool - %d "

	// ---- creation, race and parts ----
	bool Create(const SCreateRecord& c_rkCreate);
	void Destroy();
	bool SetRace(uint32_t dwRace);
	void SetArmor(uint32_t dwArmor);
	void SetShape(uint32_t dwShape, float fSpecular = 0.0f);
	bool ChangeShape(uint32_t dwArmor);
	void SetHair(uint32_t dwHair, float fSpecular = 0.0f);
	void ChangeHair(uint32_t dwHair);
	bool SetWeapon(uint32_t dwWeapon);
	void ChangeWeapon(uint32_t dwWeapon);
	bool IsWeaponAllowedForShape(uint32_t dwWeapon) const;
	void MountHorse(uint32_t dwMountRace);
	void DismountHorse();
	void AttachSaddle();
	void DetachSaddle();
	bool IsMountingHorse() const { return m_kHorse.isMounting && m_kHorse.pkHorse; }
	CActorInstance* GetHorseActor() const { return m_kHorse.pkHorse; }
	void SetMoveSpeed(uint32_t dwPercent);
	void SetAttackSpeed(uint32_t dwPercent);
	void SetVirtualNumber(uint32_t dwVirtualNumber) { m_dwVirtualNumber = dwVirtualNumber; }
	void SetVirtualID(uint32_t dwVID);
	void SetAlignment(int32_t sAlignment);
	void SetRankPoints(uint32_t dwRankPoints);
	void SetMaxHP(uint32_t dwMaxHP)   { m_dwMaxHP = dwMaxHP; }
	void SetHP(int32_t iHP)           { m_iHP = iHP < 0 ? 0 : iHP; }	// the server's last word on it; below 0 is 0
	void SetCvi(uint32_t dwCvi)       { m_byCvi = static_cast<uint8_t>(dwCvi); }
	void SetHvi(uint32_t dwHvi)       { m_byHvi = static_cast<uint8_t>(dwHvi); }
	void SetVerified(uint8_t byVerified);
	void SetStateFlags(uint32_t dwStateFlags);
	void SetKiller(uint8_t byKiller);
	void SetPartyMember(uint8_t byPartyMember) { m_isPartyMember = byPartyMember; }
	// The state values of the server's updates: A and B are the two bytes player.GetCvi and
	// player.GetHvi read, the name-tag marker shows or hides the verified badge, and bits 3 and 4
	// of the extra state bits are the killer and party member flags.
	void SetStateValueA(uint8_t byValue)    { m_byCvi = byValue; }
	void SetStateValueB(uint8_t byValue)    { m_byHvi = byValue; }
	void SetNameTailMarker(uint8_t byFlag)  { SetVerified(byFlag); }
	void SetExtraStateBits(uint8_t byBits);
	void SetEmpireEffect(uint32_t dwEmpire);
	void SetNameString(const char* c_szName, int iLength);
	void SetEventHandler(CActorInstance::IEventHandler* pkHandler);
	void RefreshMotionMode(uint16_t wMotion = 1, bool isLoop = true);
	// The motion mode of a weapon (its type and sub type, 255 without one) and mount.
	static uint16_t SelectMotionMode(bool isPoly, uint32_t dwShape, uint32_t dwWeapon, uint32_t dwType, uint32_t dwSubType, bool isMounted);
	void SetMotionMode(uint16_t wMode);
	void SetAddRenderMode();
	void RefreshCullingSphere();

	// The item glows that come with parts.
	void AttachItemRefineEffects(const CItemData& c_rkItem);
	void AttachItemShiningEffects(const CItemData& c_rkItem);
	uint32_t AttachWeaponShiningEffect(uint32_t dwPart, uint32_t uIndex, const char* c_szEffectFileName);
	uint32_t AttachArmorShiningEffect(uint32_t uIndex, const char* c_szEffectFileName);
	void ClearWeaponRefineEffects();
	void ClearWeaponShiningEffects();
	void ClearArmorRefineEffects();
	void ClearArmorShiningEffects();
	uint32_t GetWeaponRefineEffect(int i) const  { return i == 0 ? m_dwWeaponRefineEffect : m_dwWeaponRefineEffect2; }
	uint32_t GetArmorRefineEffect() const        { return m_dwArmorRefineEffect; }
	const std::vector<uint32_t>& GetItemEffects() const { return m_vecItemEffects; }
	static uint32_t GetGlowCategory(uint32_t dwEffectType);	// 4 weapon, 5 armour, 6 costume; 0 none

	// ---- queries ----
	bool IsPC() const;
	bool IsNPC() const;
	bool IsEnemy() const;
	bool IsBlockingObject() const;
	bool IsWarp() const;
	bool IsWaypoint() const;
	bool IsBuilding() const;
	bool IsPoly() const;
	bool IsMainInstance() const;
	bool IsGameMaster() const { return IsAffect(AFFECT_GAME_MASTER); }
	bool IsAffect(uint32_t dwAffect) const { return m_kAffectFlagContainer.IsSet(dwAffect); }
	bool IsInSafe() const;
	bool IsAttackableBlockingObject() const;
	bool IsEmpireEffectExemptRace() const { return m_dwRace >= 20035 && m_dwRace <= 20037; }
	bool IsMineVein() const;
	bool IsWeaponlessShape() const        { return m_dwShape >= 100 && m_dwShape <= 103; }
	bool IsWeddingDressShape() const      { return m_dwShape == 201; }
	bool IsAnchoredObjectRace() const;
	bool IsFishingWaiting() const         { return m_pkActor->IsFishingWaiting(); }
	bool IsDead() const                   { return m_pkActor->IsDead(); }
	bool IsWalking() const                { return m_pkActor->IsMoving(); }
	bool IsSameEmpire(const CInstanceBase& c_rkOther) const;
	uint32_t GetRace() const            { return m_dwRace; }
	uint32_t GetVirtualNumber() const   { return m_dwVirtualNumber; }
	uint32_t GetShape() const           { return m_dwShape; }
	uint32_t GetLevel() const           { return m_dwLevel; }
	uint32_t GetEmpireID() const        { return m_dwEmpireID; }
	uint32_t GetGuildID() const         { return m_dwGuildID; }
	int32_t  GetAlignment() const       { return m_sAlignment; }
	uint32_t GetRankPoints() const      { return m_dwRankPoints; }
	uint32_t GetMaxHP() const           { return m_dwMaxHP; }
	int32_t  GetHP() const              { return m_iHP; }
	uint8_t  GetCvi() const             { return m_byCvi; }
	uint8_t  GetHvi() const             { return m_byHvi; }
	uint8_t  GetPKMode() const          { return m_byPKMode; }
	uint32_t GetDuelMode() const        { return m_dwDuelMode; }
	void     SetDuelMode(uint32_t dwMode) { m_dwDuelMode = dwMode; }
	bool     IsVerified() const         { return m_byVerified != 0; }
	bool     IsKiller() const           { return m_isKiller != 0; }
	bool     IsPartyMember() const      { return m_isPartyMember != 0; }
	uint32_t GetPart(uint32_t uIndex) const { return uIndex < 5 ? m_adwPartVnum[uIndex] : 0; }
	uint32_t GetVirtualID() const;
	const std::string& GetName() const  { return m_stName; }
	const CAffectFlagContainer& GetAffectFlagContainer() const { return m_kAffectFlagContainer; }
	CActorInstance& GetActorInstanceRef() const      { return *m_pkActor; }
	CActorInstance* GetGraphicThingInstancePtr() const { return m_pkActor; }
	SVector3 GetActorPosition() const   { return m_pkActor->GetPositionVectorRef(); }
	void     GetPixelPosition(SVector3* pkPixelPosition) const;	// (x, -y, z) of the actor
	void     SetPixelPosition(const SVector3& c_rkPixelPosition);
	float    GetRotation() const        { return m_pkActor->GetRotation(); }
	float    GetAdvancingRotation() const { return m_pkActor->GetAdvancingRotation(); }
	uint32_t GetRotatingDirection() const { return m_dwRotatingDirection; }
	float    GetRotatingSpeed() const   { return m_fRotSpd; }
	uint32_t GetAffectEffect(uint32_t dwAffect) const { return dwAffect < AFFECT_NUM ? m_adwCRCAffectEffect[dwAffect] : 0; }
	uint32_t GetKeyedEffect(uint32_t dwType) const;
	size_t   GetKeyedEffectCount() const { return m_kEffectContainer.size(); }
	uint32_t GetAffect15Effect() const  { return m_dwAffect15Effect; }
	bool     IsAlwaysVisible() const    { return m_isAlwaysVisible != 0; }
	void     SetAlwaysVisible(bool isOn) { m_isAlwaysVisible = isOn; }
	bool     IsHiddenByLimit() const    { return m_isHiddenByLimit != 0; }
	void     SetHiddenByLimit(bool isOn) { m_isHiddenByLimit = isOn; }

	// ---- what the character manager asks of an instance ----
	// The draw order key: translucent (alpha below 1) last, then race, armour shape, the body's
	// current level of detail and the weapon, so equal looks draw together.
	struct SRenderSortKey
	{
		int32_t  iTranslucent = 0;
		uint32_t dwRace       = 0;
		uint32_t dwShape      = 0;
		uint32_t dwLOD        = 0;
		uint32_t dwWeapon     = 0;
		auto operator<=>(const SRenderSortKey&) const = default;
	};
	SRenderSortKey GetRenderSortKey() const;
	// The manager's per-frame update: commands, push physics, turning, attacks, root motion, the
	// ground height, the advancing point, movement, motions, the mount's motions and the damage
	// numbers, each timed into its profiler step while the profiler samples this thread.
	void  FrameUpdate();
	void  DeleteBlendOut();				// the start of a fade-out: blended, opaque, no name tag, forgotten by the player
	bool  UpdateDeleting();				// one fading frame; false once the alpha went below 0
	bool  IsDisplayLimitExempt() const;	// affect 7, or an object, a building or an actor of type 4
	void  SetHiddenByDisplayLimit(bool isHidden);	// also hides the actor's and the mount's effects
	bool  IsHiddenByDisplayLimit() const { return m_isHiddenByLimit != 0; }
	bool  IsShow() const;
	bool  IsInvisible() const            { return IsAffect(AFFECT_INVISIBILITY); }
	bool  IsPushed() const;
	// The cursor ray against the body part's current model; false for a hidden or unbuilt body.
	bool  IntersectBodyModel(const SVector3& c_rkOrigin, const SVector3& c_rkDirection) const;
	bool  IsSelectEffectExempt() const;	// dead, or the actor of type 4 with virtual number 13001
	void  AttachSelectEffect()           { AttachKeyedEffect(EFFECT_SELECT); }
	void  DetachSelectEffect()           { DetachKeyedEffect(EFFECT_SELECT); }
	bool  IsSelectEffectAttached() const { return m_kEffectContainer.count(EFFECT_SELECT) != 0; }
	void  TransformFinish();
	void  RenderTrace();				// the weapon traces, for an instance that can render
	void  RenderCollision();			// the collision display
	void  RenderUntextured();			// the shadow pass: shown, not of type 4, near the main instance
	bool  CastsShadow() const;			// what RenderUntextured asks before it draws anything
	// A sphere around the actor on the ground that holds its body (and the horse ridden) in any pose.
	void  GetShadowCasterSphere(SVector3* pkCenter, float* pfRadius) const;
	float GetGroundDistanceTo(const CInstanceBase& c_rkOther) const;	// x and y only
	bool  IsBuilt() const                { return m_pkActor->GetRaceDataPointer() != nullptr; }

	// ---- movement, actions and battle ----
	void PushCommand(uint32_t dwServerTime, const SVector3& c_rkPosition, float fRotation, uint32_t eFunc, uint32_t uArg);
	void ProcessCommandQueue();
	void UpdateMovement();
	void Update();	// the character manager's per-frame step: commands, movement, damage
	void StartWalking();
	void EndWalking(float fBlendingTime = 0.15f);
	void MoveInDirection(float fRotation);
	// A walk toward the point with no end of its own: the caller turns it, stops it or sends it
	// again (a chase, a held button); false when the character cannot act.
	virtual bool MoveToDestPosition(const SVector3& c_rkPixelPosition);
	// The walk to a point with its rotation (the core of the two above): false while the actor
	// cannot move, plays a busy motion or sleeps; a charge only turns; a point where the character
	// stands ends the walk.
	bool MoveToDestPixelPosition(const SVector3& c_rkPixelPosition, float fRotation);
	bool IsPositionDifferent(const SVector3& c_rkPixelPosition) const;	// x or y differ (NaN differs)
	// A walk that ends at the point (the movement step stops it once it got there), as a press or
	// a click on the ground asks; false when the character cannot act.
	bool GoToDestPosition(const SVector3& c_rkPixelPosition);
	void SetAdvancingRotation(float fRotation);
	void SetAdvancingRotationFromDirection(const SVector3& c_rkDirection);
	// The advancing rotation (and turning direction) from one pixel point towards another; the
	// turning speed stays.
	void SetAdvancingRotationToward(const SVector3& c_rkFrom, const SVector3& c_rkTo);
	void SetRotation(float fRotation);
	void BlendRotation(float fRotation, float fBlendTime = 0.1f);
	void LookAt(const CInstanceBase& c_rkOther);
	bool UseSkillMotion(uint32_t dwFlag, uint32_t dwSkill, uint32_t dwArg, bool isMoving);
	void BeginPartnerAction(CInstanceBase& rkPartner, uint16_t wMotionA, uint16_t wMotionB);
	void PartnerAction(uint32_t dwArg, uint32_t dwPartnerVID, const SVector3& c_rkPoint);
	void AttackToward(float fRotation);	// the swing starts at once (the server's commands)
	// The player's attack in a direction: false, and nothing started, while dead, unable to act,
	// in a skill motion or while the swing or combo step playing does not allow the next one yet.
	bool NEW_AttackToDirection(float fRotation);
	void ComboToward(float fRotation, uint32_t dwArg);
	bool PushLoopMotion(uint16_t wMotion, float fBlendTime = 0.1f, float fSpeed = 1.0f);
	bool PushOnceMotion(uint16_t wMotion, float fBlendTime = 0.1f, float fSpeed = 1.0f);
	void AddDamageEffect(uint32_t dwDamage, uint8_t byFlag, bool isSelf, bool isVisible);
	void ProcessDamage();
	size_t GetDamageQueueSize() const { return m_DamageQueue.size(); }
	void Die();
	void Stop();
	bool CanAct() const     { return m_pkActor->CanAct(); }
	// A skill may start: not polymorphed, no pickaxe in hand, and the actor able to start one.
	bool CanUseSkill() const;
	bool CanRender() const;
	// The whole deformation of the actor and the mount on the calling thread, with the distance
	// skip as the thread's skip-repeat flag; without rendering only the attached effects move.
	void Deform();
	bool DeformSkipTest() const;	// true: this frame may reuse the last pose and vertices
	// The worker pool's form of Deform, which only decides (main thread): an instance that
	// cannot render moves its attached effects and answers false; any other counts as deformed
	// and answers true with its skip-repeat flag.
	bool PrepareDeform(bool* pbSkipRepeat);
	void Transform();
	void TransformParallel();
	// Whether the worker pool may transform the instance: not the main instance, and its actor
	// (and mount) advanced its update on a worker and reports to the empty event handler.
	bool CanTransformInParallel() const;
	void Render();
	// While an attacking motion plays: of the other instances less than 1000 units away in x,
	// attackable by the player, outside a safe zone (this one too) and overlapping this actor,
	// the last one found becomes the nearby VID; otherwise it stays.
	void UpdateNearbyOverlap();
	// The attack step of the frame: the main character's attack (its attack window or its
	// motion's timed hit positions) is tested against every other live instance the player may
	// attack; each hit reaches the actor's event handler. Other characters' hits are the server's.
	void ProcessAttackHits();
	bool CheckAdvancing();
	CInstanceBase* FindNearestTargetInFront(float fRange);
	bool FindTargetsInCone(float fRange, CInstanceBase& rkTarget, std::vector<CInstanceBase*>* pvecOut);
	bool CanPickInstance() const;
	bool IntersectBodySpheres(const SVector3& c_rkOrigin, const SVector3& c_rkDirection) const;
	bool IsInRange(CInstanceBase& rkOther);
	bool IsFootstepRange() const;
	// The server's position sync of a character: the actor is pushed there (blocks end the way,
	// the push takes 1 s, a long one knocks it down when the entry allows the reaction).
	void ApplyServerPosition(int32_t lX, int32_t lY, bool isAllowReaction, bool isInput, bool isForce);
	void ApplyServerPush(float fOffsetX, float fOffsetY);
	void SetSyncFlag()     { m_dwSyncFlag = 1; }
	void ClearSyncFlag()   { m_dwSyncFlag = 0; }
	uint32_t GetSyncFlag() const { return m_dwSyncFlag; }
	bool IsGoing() const   { return m_isGoing != 0; }
	uint32_t GetPendingCommand() const { return m_dwPendingCmd; }
	size_t GetCommandQueueSize() const { return m_kMovementQueue.size(); }
	int32_t GetNetworkDelay() const { return m_lNetworkDelay; }
	uint32_t GetCommandExecutionTime(size_t uIndex) const;
	static void SetDustGap(float fDustGap)           { ms_fDustGap = fDustGap; }
	static void SetHorseDustGap(float fDustGap)      { ms_fHorseDustGap = fDustGap; }
	static void SetDirectionLine(bool isOn);

	// ---- the chr module's operations on an instance (game/InstanceBaseScript.cpp) ----
	void Hide();				// alpha 0 at once and a 0.1 s fade to it; the actor's shown flag stays
	void Show();				// alpha 1 likewise
	// No longer moving; the actor's knock-back immunity, push, stun and sleep affects and its
	// collision switch are reset; a mounted instance gets its saddle again.
	void Revive();
	void ClearAllItemEffects();	// every item glow, then every effect attached to the actor
	void SetInstanceType(uint32_t eType) { m_pkActor->SetActorType(eType); }

	// ---- affects, effects and appearance ----
	static bool RegisterEffect(uint32_t eEftType, const char* c_szEftAttachBone, const char* c_szEftName, bool isCache);
	static void SetRegisteredEffect(uint32_t eEftType, const char* c_szBone, uint32_t dwEffectID);	// tests and tools
	static uint32_t GetRegisteredEffectID(uint32_t eEftType) { return eEftType < EFFECT_NUM ? ms_adwCRCAffectEffect[eEftType] : 0; }
	static void ClearEffectRegistry();
	uint32_t AttachSpecialEffect(uint32_t eEftType);
	void     CreateSpecialEffect(uint32_t eEftType);	// once, at the character's world matrix; not attached
	uint32_t AttachLeftWeaponEffect(uint32_t eEftType);
	void     DetachEffect(uint32_t dwEffectID);
	uint32_t AttachKeyedEffect(uint32_t eEftType);
	void     DetachKeyedEffect(uint32_t eEftType);
	void     ClearKeyedEffects();
	void     SetAffect(uint32_t eAffect, bool isVisible);
	void     SetAffectFlagContainer(const CAffectFlagContainer& c_rkAffectFlagContainer);
	void     ClearAffectEffects();
	void     SetEmoticon(uint32_t eEmoticon);
	bool     IsPossibleEmoticon() const;
	int      GetNameColorIndex() const;
	const SVector4& GetNameColor() const { return GetIndexedNameColor(GetNameColorIndex()); }
	static const SVector4& GetIndexedNameColor(int iIndex);
	static bool RegisterNameColor(uint32_t uIndex, uint32_t r, uint32_t g, uint32_t b);
	static void SetEmpireNameMode(bool isEnable);
	uint32_t GetAlignmentGrade() const;
	static bool RegisterTitleColor(uint32_t uGrade, uint32_t r, uint32_t g, uint32_t b);
	static void RegisterTitleName(uint32_t uGrade, const char* c_szName);
	static const char* GetTitleName(uint32_t uGrade);	// "" without one
	const SVector4& GetTitleColor() const;
	void     SetPKMode(uint8_t byPKMode);
	std::string GetNameString() const;
	static void ResetAppearanceTables();	// white colours, no titles, empire mode off (tests, a new run)

	// The pair keys the network fills: duels, PvP fights and guild wars.
	static void InsertDUELKey(uint32_t dwA, uint32_t dwB);
	static void InsertPVPKey(uint32_t dwA, uint32_t dwB);
	static void InsertGVGKey(uint32_t dwA, uint32_t dwB);
	static void RemovePVPKey(uint32_t dwA, uint32_t dwB);
	static void RemoveGVGKey(uint32_t dwA, uint32_t dwB);
	static void ClearPVPKeys();
	static bool FindDUELKey(uint32_t dwA, uint32_t dwB);
	static bool FindPVPKey(uint32_t dwA, uint32_t dwB);
	static bool FindGVGKey(uint32_t dwA, uint32_t dwB);

	// Name tag: the instance's tag in the text tails, made when the instance is created and
	// remade or refreshed as its guild, shop state, colour, rank, alignment or level change.
	struct STextTailState
	{
		uint32_t dwGuildID    = 0;
		uint32_t dwLevel      = 0;
		uint32_t dwRace       = 0;
		uint32_t dwRankPoints = 0;
		uint8_t  byVerified   = 0;
		uint8_t  byFakeShop   = 0;	// PK mode 11
		uint8_t  byMounted    = 0;
		uint8_t  byHasHeight  = 0;	// the model's height is above 0
		bool operator==(const STextTailState&) const = default;
	};
	void AttachTextTail();
	void DetachTextTail();
	void RefreshTextTail();
	void RefreshTextTailOf() { RefreshTextTail(); }
	void ChangeGuild(uint32_t dwGuildID, bool bForce = false);
	void SetLevelText(uint32_t dwLevel);
	void UpdateRankFlag(uint32_t dwRankPoints, uint32_t dwLevel);
	void ShowVerifiedBadge(bool isShow);
	void UpdateTextTailLevel(uint32_t dwLevel);	// stores the level and shows it on the tag
	bool IsTextTailAttached() const                { return m_dwTextTailAttached != 0; }
	const STextTailState& GetTextTailState() const { return m_kTextTailState; }
	// The band of the rank flag for the points: image file, text and colour; false below 500
	// (points of 9500 and more give an empty image and text).
	static bool GetRankFlag(uint32_t dwRankPoints, std::string* pstrImage, std::string* pstrText, float* pfColor);

protected:
	void __Initialize();
	void __SetNameFromMobTable(const std::string& c_rstrRecordName);
	STextTailState __MakeTextTailState() const;
	void           __ApplyShopOrGuild();
	void __Note(const std::string& c_rstrWhat) const;
	const CItemData* __GetItemData(uint32_t dwVnum) const;
	static uint32_t  __GetItemShape(const CItemData& c_rkItem);
	static float     __GetItemSpecular(const CItemData& c_rkItem);
	static void      __GetItemType(const CItemData& c_rkItem, uint32_t* pdwType, uint32_t* pdwSubType);
	bool  __ResolveArmorShape(uint32_t dwArmor, uint32_t* pdwShape, const CItemData** ppkItem) const;
	void  __ClearHorse();
	void  __SetWaitMotion(float fBlendTime);
	void  __Walk(const SVector3& c_rkDest, float fRotation);	// source here, destination the point
	void  __SnapTo(const SVector3& c_rkPixelPosition);
	void  __StopWalking(float fBlendTime);
	bool  __HoldsWait() const;	// the actor plays a wait it must not leave
	bool  __IsBusy() const      { return m_pkActor->IsBusyMotion(); }
	bool  __CheckAdvancingIntoDoor();	// another player walking into a door: the step stops
	void  __RecomputeRotatingDirection();
	void  __SetAdvancingAndRotation(float fRotation);
	void  __ProcessFootsteps();
	bool  __SetAffectColourPair(uint32_t eAffect, bool isVisible);
	void  __SetAffect15(bool isVisible);
	void  __SetTransparency(bool isVisible);
	void  __AddItemEffect(uint32_t eEftType);
	void  __TagGlow(uint32_t dwEffectID, uint32_t dwCategory) const;
	float __GetBackgroundHeight(float fX, float fY) const;
	static bool __IsMap(const char* c_szName);
	CInstanceBase* __GetMainInstance() const;

	struct SCommand
	{
		uint32_t m_dwChkTime = 0;	// execution time
		uint32_t m_dwCmdTime = 0;	// server time
		float    m_fDstRot   = 0.0f;
		uint32_t m_eFunc     = 0;
		uint32_t m_uArg      = 0;
		uint32_t m_uTargetVID = 0;	// the second argument (partner actions)
		SVector3 m_kPPosDst;
	};
	bool __RunQueuedCommand(const SCommand& c_rkCmd, float fDistance, uint32_t dwNow);	// true: a walk started

	struct SDamage
	{
		uint32_t m_dwDamage  = 0;
		uint8_t  m_byFlag    = 0;
		uint32_t m_isSelf    = 0;
		uint32_t m_isVisible = 1;
	};

	// The members, in the order of the instance's data.
	uint32_t                  m_adwColorSwapMarkA[4] = {};
	uint32_t                  m_adwColorSwapMarkB[4] = {};
	CActorInstance::SMountRecord m_kHorse;
	STextTailState            m_kTextTailState;	// what the tag was made from
	uint32_t                  m_dwTextTailAttached = 0;
	std::string               m_stName;
	uint32_t                  m_adwPartVnum[5] = {};
	uint32_t                  m_dwLevel    = 0;
	uint32_t                  m_dwEmpireID = 0;
	uint32_t                  m_dwGuildID  = 0;
	CAffectFlagContainer      m_kAffectFlagContainer;
	uint32_t                  m_adwCRCAffectEffect[AFFECT_NUM] = {};
	std::map<uint32_t, uint32_t> m_kEffectContainer;	// keyed effects: type -> id
	uint32_t                  m_dwSmokeEffect   = 0;
	uint32_t                  m_dwShape         = 0;
	uint32_t                  m_dwRace          = 0;
	uint32_t                  m_dwVirtualNumber = 0;
	int32_t                   m_sAlignment      = 0;
	uint32_t                  m_dwRankPoints    = 0;
	uint32_t                  m_dwMaxHP         = 0;
	int32_t                   m_iHP             = 0;
	uint8_t                   m_byCvi = 1, m_byHvi = 1;
	uint8_t                   m_byPKMode      = 0;
	uint8_t                   m_byVerified    = 0;
	uint8_t                   m_isKiller      = 0;
	uint8_t                   m_isPartyMember = 0;
	// Movement state.
	uint32_t                  m_dwRotatingDirection = 0;
	int32_t                   m_lNetworkDelay       = 0;
	uint32_t                  m_dwNearbyVID         = 0;
	uint32_t                  m_dwCmdDeadline       = 0;
	uint8_t                   m_isGoing             = 0;
	SVector3                  m_kFootstepPosition;
	uint32_t                  m_dwPendingCmd  = 0;
	uint32_t                  m_dwPendingArg  = 0;
	uint32_t                  m_dwPendingArg2 = 0;
	SVector3                  m_kPendingPoint;
	float                     m_fDstRot         = 0.0f;
	float                     m_fRotSpd         = 1200.0f;
	float                     m_fMaxRotSpd      = 1200.0f;
	uint32_t                  m_dwSyncFlag      = 1;
	// Glows.
	uint32_t                  m_dwWeaponRefineEffect  = 0;
	uint32_t                  m_dwWeaponRefineEffect2 = 0;
	uint32_t                  m_dwArmorRefineEffect   = 0;
	std::vector<uint32_t>     m_vecItemEffects;
	uint32_t                  m_adwWeaponShiningEffect[6] = {};
	uint32_t                  m_adwArmorShiningEffect[3]  = {};
	CActorInstance            m_GraphicThingInstance;
	CActorInstance*           m_pkActor = &m_GraphicThingInstance;	// the embedded actor, or an outside one
	std::list<SCommand>       m_kMovementQueue;
	uint32_t                  m_dwOwnDamageToggle = 0;
	std::list<SDamage>        m_DamageQueue;
	uint32_t                  m_dwAffect15Effect = 0;
	uint32_t                  m_dwDuelMode       = 0;
	uint32_t                  m_dwEmoticonTime   = 0;
	uint8_t                   m_isAlwaysVisible  = 0;
	uint8_t                   m_isHiddenByLimit  = 0;
	uint32_t                  m_dwEmoticonEffect = 0;	// the last emoticon's effect
	uint8_t                   m_isEmoticonShown  = 0;	// an emoticon was shown since the start
	SVector3                  m_kWalkSrc;	// pixel space: where the walk to a command point began
	SVector3                  m_kWalkDst;	// and where it ends
	// The ground height cache of a non-main instance: the 16-unit cell it was taken in.
	int32_t                   m_iHeightCellX      = 0;
	int32_t                   m_iHeightCellY      = 0;
	float                     m_fCachedHeight     = 0.0f;
	uint8_t                   m_isHeightCacheValid = 0;
	uint32_t                  m_dwHeightTime      = 0;

	static IRecorder*                 ms_pkRecorder;
	static std::list<CInstanceBase*>  ms_kAllList;
	static std::list<CInstanceBase*>  ms_kFreeList;
	static uint32_t                   ms_dwUpdateCounter, ms_dwRenderCounter;
	static std::atomic<uint32_t>      ms_dwDeformCounter;
	static float                      ms_fDustGap, ms_fHorseDustGap;
	static std::string                ms_astrAffectEffectAttachBone[EFFECT_NUM];
	static uint32_t                   ms_adwCRCAffectEffect[EFFECT_NUM];
	static SVector4                   ms_akNameColor[NAMECOLOR_NUM];
	static SVector4                   ms_akTitleColor[TITLE_NUM];
	static std::map<uint32_t, std::string> ms_kTitleNameMap;
	static uint8_t                    ms_isEmpireNameMode;
	static std::set<uint32_t>         ms_kDUELKeySet, ms_kPVPKeySet, ms_kGVGKeySet;
};

// True for the anchored object races 14201..14204 (their ground height comes from their affect
// bytes; they get no affects and no name tag).
bool IsAnchoredObjectRaceNumber(uint32_t dwRace);
// The direction-line switch of the character manager's toggle.
bool IsShowDirectionLine();
// Angles in degrees: into -180..180; of a 2-D direction from the negative y axis (0..360).
float NormalizeAngle180(float fAngle);
float GetDegreeFromDirection(float fX, float fY);
float GetDegreeBetweenPoints(const SVector3& c_rkFrom, const SVector3& c_rkTo);	// pixel space
