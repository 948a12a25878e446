/*
 * Carries an actor from its race data through its per-frame steps to the events it reports.
 * Displacements gather in a position offset during the frame and are folded into the position when
 * the actor is transformed. That happens either in Transform, or split into
 * UpdateLODAndTimeParallel, TransformParallel and TransformFinish, in that order;
 * m_isSkipNextUpdate tells the steps whether the animation time was already advanced. A mount is
 * handled before its rider, because the rider copies its position. Fades and shakes run on
 * timestamps, and the senders at the end do nothing without a handler.
 */
#include "actor/ActorInstance.h"

#include "actor/FlyingManager.h"
#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/RaceMotionData.h"
#include "actor/RaceMotionTable.h"
#include "actor/WeaponTrace.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/Random.h"
#include "base/ResourceManager.h"
#include "base/Timer.h"
#include "graphics/AttributeInstance.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImage.h"
#include "model/GraphicThing.h"

#include <algorithm>
#include <cmath>

namespace
{
	bool s_isDirectionLine = false;

	// Gives 0 while no timer exists, so actors can be built and stepped without one.
	uint32_t NowMs() { return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : 0; }

	// Adds the step's duration to its profiling counter while the user asked for the character
	// steps (K4_CPU_STEPS); reads no clock otherwise.
	class CStepTimer
	{
	public:
		// A start of 0 doubles as the off mark: a scope entered with the switch off reports
		// nothing, even if it is turned on before the scope ends.
		explicit CStepTimer(const char* c_szZone) : m_c_szZone(c_szZone), m_qwStart(IsProfilerOn() && CGraphicDevice::IsCpuStepsOn() ? ProfileNow() : 0) {}
		~CStepTimer()
		{
			if (m_qwStart)
				ProfAccumulateStep(m_c_szZone, ProfileNow() - m_qwStart);
		}

	private:
		const char* m_c_szZone;
		uint64_t    m_qwStart;
	};

	// Both ends count as inside, so the race and motion tables below read as first and last
	// number.
	bool InRange(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }
}

void SetActorDirectionLine(bool isOn) { s_isDirectionLine = isOn; }
bool IsActorDirectionLine() { return s_isDirectionLine; }

// The shared do-nothing handler.
IActorEventHandler* IActorEventHandler::GetEmptyPtr()
{
	class CEmptyEventHandler : public IActorEventHandler
	{
	public:
		void OnSyncing(const SState&) override {}
		void OnWaiting(const SState&) override {}
		void OnMoving(const SState&) override {}
		void OnMoveStart(const SState&) override {}
		void OnStop(const SState&) override {}
		void OnWarp(const SState&) override {}
		void OnSetAffect(uint32_t) override {}
		void OnResetAffect(uint32_t) override {}
		void OnClearAffects() override {}
		void OnAttack(const SState&, uint16_t) override {}
		void OnUseSkill(const SState&, uint32_t, uint32_t) override {}
		void OnHit(uint32_t, CActorInstance&, bool) override {}
		void OnChangeShape() override {}
	};
	// A single instance with one address for the whole run; CanTransformInParallel compares
	// handler pointers against it.
	static CEmptyEventHandler s_kHandler;
	return &s_kHandler;
}

CActorInstance::CActorInstance()
{
	Initialize();
	m_kPhysics.SetActorInstance(this);
}

CActorInstance::~CActorInstance()
{
	// This ends in Initialize, so both handler pointers are already null when the flying manager
	// is told to drop the owner.
	ClearAttachingData();
	// Flying objects this actor launched forget it; targets aiming here keep their last point.
	if (CFlyingManager::IsInstance())
		CFlyingManager::Instance().DropOwner(this);
	ReleaseFlyTargets();
}

// Overwrites the members without freeing what they point to: the tree and attribute pointers are
// simply nulled. The motion queue, the effect list and the weapon traces are not emptied here
// either. An actor already in use must therefore go through ClearAttachingData, which releases
// these first.
void CActorInstance::Initialize()
{
	m_eActorType = TYPE_PC;
	m_dwRace = 0;
	m_pkCurRaceMotionData = nullptr;
	m_pkCurRaceData = nullptr;
	m_pkMount = nullptr;
	m_pkTreeInstance = nullptr;
	m_fLastAttackedTime = 0.0f;
	m_dwShape = 0;
	m_dwHair = 0;
	m_dwVirtualID = 0;
	m_dwLastAttackerVID = 0;
	// Null until SetEventHandler is called again; meanwhile the senders return at once and
	// CanTransformInParallel answers false.
	m_pEventHandler = nullptr;
	// A pooled character comes back as another VID: it must not report its launches to the
	// handler of the player it was, nor aim at that player's targets.
	m_pFlyEventHandler = nullptr;
	ClearFlyTarget();
	for (uint32_t& rdw : m_adwPartItemID)
		rdw = 0;
	m_kPhysics.Initialize();
	m_pkAttributeInstance = nullptr;
	m_kFishingEffectPosition = SVector3(0.0f, 0.0f, 0.0f);
	m_dwFishingEffectInstance = 0xFFFFFFFF;

	m_x = m_y = m_z = 0.0f;
	m_kMapPosition = m_kMovingTarget = m_kAttackStartPosition = m_kAdvancingPosition = SVector3(0.0f, 0.0f, 0.0f);
	m_isTransformDirty = 0;
	m_dwShakeEndTime = 0;
	ClearPositionOffset();

	m_fRotation = m_fBlendStartRotation = m_fTargetRotation = 0.0f;
	m_fBlendEndTime = m_fBlendStartTime = m_fBlendDuration = 0.0f;
	m_fAdvancingRotation = m_fYaw = m_fPitch = 0.0f;
	m_fAttackRotation = 0.0f;

	m_wcurMotionMode = MOTION_MODE_GENERAL;
	m_wComboType = 0;
	m_fAttackRangeFactor = m_fMoveSpeed = m_fAttackSpeed = 1.0f;
	m_fInvincibleEndTime = 0.0f;
	m_kAttackEvent = SAttackEventInstance();
	m_HitTimeMap.clear();
	m_kCurMotion = SCurrentMotionNode();
	m_dwComboIndex = 0;
	m_isNextComboReserved = 0;
	m_isBowComboPending = 0;
	m_pkCurRaceMotionData = nullptr;

	m_isDead = m_isStun = m_isStunAffect = m_isFaint = m_isResistKnockBack = m_isSleepAffect = 0;
	m_isHiddenByEvent = m_isPushedByHit = m_isWalkMode = m_isMain = 0;
	m_dwEffectHideReasons = 0;
	m_isItemEffectsAttached = 0;
	m_eRenderMode = RENDER_MODE_NORMAL;
	m_kAddColor = SVector4{0.0f, 0.0f, 0.0f, 1.0f};
	m_fAlpha = 0.0f;
	m_dwMtrlColor = 0xFFFFFFFF;
	m_dwSpecularColor = 0xFF000000;
	m_dwHitEffectID = m_dwHitAttachEffectID = 0;
	m_isCollisionDisabled = 0;

	m_isAlphaFading = 0;
	m_fFadeStartTime = m_fFadeStartAlpha = m_fFadeDuration = m_fFadeTargetAlpha = 0.0f;
	m_eFadeSavedRenderMode = RENDER_MODE_NORMAL;

	m_kKnockBackStartPosition = SVector3(0.0f, 0.0f, 0.0f);
	m_dwKnockBackTime = m_dwKnockBackAttackerVID = 0;
	m_kMoveBlock = SMoveBlock();
	m_dwMoveStartTime = m_dwMoveInputTime = 0;
	m_isSkipNextUpdate = 0;
	m_kCharacterPoint = SVector3(0.0f, 0.0f, 0.0f);
	m_byFaintFlag = 0;

	ReleaseAimingFlyTargets();
}

void CActorInstance::ClearAttachingData()
{
	ReleaseAimingFlyTargets();
	m_MotionAttackHitMap.clear();
	m_MotionDeque.clear();
	__DestroyAttributeInstance();
	ClearAttachingEffect();
	CGraphicObjectInstance::Clear();
	__DestroyWeaponTrace();
	__DestroyTree();
	// Must stay last: it nulls the tree and attribute pointers, after which the destroy steps
	// above could no longer find what to release.
	Initialize();
}

// Builds the mount and hands it to the record, which owns it from then on. The record must be
// empty on entry, since its pointer is overwritten without a delete.
bool CActorInstance::Create(SMountRecord& rkRecord, float fX, float fY, float fZ, uint32_t dwRace, uint32_t dwHitEffectID)
{
	rkRecord.pkHorse = new CActorInstance;
	CActorInstance& rkHorse = *rkRecord.pkHorse;
	// The shared handler rather than null: CanTransformInParallel accepts an actor only with this
	// one, and a rider asks its mount as well.
	rkHorse.SetEventHandler(IEventHandler::GetEmptyPtr());
	if (!rkHorse.SetRace(dwRace))
	{
		delete rkRecord.pkHorse;
		rkRecord.pkHorse = nullptr;
		return false;
	}
	rkHorse.SetShape(0);
	rkHorse.m_dwHitEffectID = dwHitEffectID;
	// The alpha has to be set before the fade starts, because BlendAlphaValue takes the current
	// alpha as its starting point. The mount thus appears from 0 to 1 within half a second.
	rkHorse.SetAlpha(0.0f);
	rkHorse.BlendAlphaValue(1.0f, 0.5f);
	rkHorse.SetMoveSpeed(1.0f);
	rkHorse.SetAttackSpeed(1.0f);
	rkHorse.SetMotionMode(MOTION_MODE_GENERAL);
	rkHorse.SetWaitMotion(0.15f);
	rkHorse.RefreshActorInstance();
	rkHorse.SetPixelPosition(fX, fY, fZ);
	// Set only after everything succeeded; the riding rules below look at this flag before they
	// look at the horse.
	rkRecord.isMounting = true;
	return true;
}

// Binds the race's data, clears the old parts and effects, then reserves the part slots and
// registers the motions. When the race is unknown it returns before the clearing, so the models
// and effects shown so far stay although the race is 0.
bool CActorInstance::SetRace(uint32_t dwRace)
{
	CRaceData* pkRaceData = nullptr;
	if (!CRaceManager::IsInstance() || !CRaceManager::Instance().GetRaceDataPointer(dwRace, &pkRaceData) || !pkRaceData)
	{
		m_dwRace = 0;
		m_pkCurRaceData = nullptr;
		return false;
	}
	m_dwRace = dwRace;
	m_pkCurRaceData = pkRaceData;
	if (CGraphicThing* pkAttribute = pkRaceData->GetAttributeThing())
		__CreateAttributeInstance(pkAttribute);

	for (uint32_t& rdw : m_adwPartItemID)
		rdw = 0;
	ClearAttachingEffect();
	CGraphicObjectInstance::Clear();
	// Player types get all five part slots, every other type just the body. The slot count is
	// fixed here, so the actor type has to be set before the race.
	const int c_iParts = IsPlayerType() ? int(PART_MAX_NUM) : 1;
	ReserveModelThing(c_iParts);
	ReserveModelInstance(c_iParts);

	// Each motion is registered under a key made of mode, index and variant number, so a key names
	// one exact variant. Variants from MAX_MOTION_VARIANT on are left out.
	for (const auto& [wMode, pkMode] : pkRaceData->GetMotionModeDataMap())
		for (const auto& [wIndex, c_rvecVariants] : pkMode->MotionVectorMap)
			for (size_t n = 0; n < c_rvecVariants.size() && n < CRaceData::MAX_MOTION_VARIANT; ++n)
				RegisterMotionThing(MakeMotionKey(wMode, wIndex, uint8_t(n)), c_rvecVariants[n].pMotion);
	return true;
}

// Mount records.

uint32_t CActorInstance::GetHorseLevel(const SMountRecord& c_rkRecord)
{
	// A record marked as mounting but without a horse also ranks as level 0.
	if (!c_rkRecord.isMounting || !c_rkRecord.pkHorse)
		return 0;
	const uint32_t r = c_rkRecord.pkHorse->GetRace();
	if (InRange(r, 20101, 20103))
		return 1;
	// Level 2 is enough to attack but not to use skills: on race 20105 CanAttackMounted is true
	// and CanUseSkillMounted false.
	if (InRange(r, 20104, 20106) || r == 20119 || InRange(r, 20220, 20222))
		return 2;
	if (InRange(r, 20107, 20118) || InRange(r, 20120, 20125) || InRange(r, 20205, 20212) || r == 20214 || r == 20215 ||
	    InRange(r, 20217, 20219) || InRange(r, 20224, 20227) || r == 20229 || r == 20230 || InRange(r, 20750, 20766))
		return 3;
	// A mount missing from the lists ranks as 0, so its rider can neither attack nor use skills. A
	// new mount race has to be added above.
	return 0;
}

bool CActorInstance::CanUseSkillMounted(const SMountRecord& c_rkRecord)
{
	return !c_rkRecord.isMounting || GetHorseLevel(c_rkRecord) > 2;
}

bool CActorInstance::CanAttackMounted(const SMountRecord& c_rkRecord)
{
	return !c_rkRecord.isMounting || GetHorseLevel(c_rkRecord) > 1;
}

bool CActorInstance::IsSpecialHorseRace(const SMountRecord& c_rkRecord)
{
	if (!c_rkRecord.isMounting || !c_rkRecord.pkHorse)
		return false;
	const uint32_t r = c_rkRecord.pkHorse->GetRace();
	// A list of its own, not derived from the levels: 20218 has level 3 but is not special. Both
	// lists need a look when a race is added.
	return InRange(r, 20205, 20212) || r == 20214 || r == 20215 || r == 20217 || InRange(r, 20750, 20770);
}

void CActorInstance::SetHorseAttackSpeed(SMountRecord& rkRecord, uint32_t dwPercent)
{
	// 100 percent is the normal speed 1.0, and 150 gives 1.5. Without a mount the call does
	// nothing.
	if (rkRecord.isMounting && rkRecord.pkHorse)
		rkRecord.pkHorse->SetAttackSpeed(float(dwPercent) / 100.0f);
}

void CActorInstance::SetHorseMoveSpeed(SMountRecord& rkRecord, uint32_t dwPercent)
{
	if (rkRecord.isMounting && rkRecord.pkHorse)
		rkRecord.pkHorse->SetMoveSpeed(float(dwPercent) / 100.0f);
}

// Identity and state.

void CActorInstance::SetLastAttacker(uint32_t dwVID)
{
	m_dwLastAttackerVID = dwVID;
	m_fLastAttackedTime = GetLocalTime();
}

uint32_t CActorInstance::GetPartIndex(uint32_t dwPart) const
{
	if (dwPart >= PART_MAX_NUM)
	{
		TraceError("CActorInstance::GetPartIndex(dwPartIndex=%u/CRaceData::PART_MAX_NUM=%d)", dwPart, int(PART_MAX_NUM));
		return 0;
	}
	return m_adwPartItemID[dwPart];
}

void CActorInstance::SetStunAffect(bool isOn)
{
	m_isStunAffect = isOn;
	SetWaitMotion(0.15f);
}

void CActorInstance::SetSleepAffect(bool isOn)
{
	m_isSleepAffect = isOn;
	SetWaitMotion(0.15f);
}

bool CActorInstance::IsPolymorphed() const
{
	return m_eActorType == TYPE_POLY || (m_eActorType == TYPE_PC && m_dwRace > 7);
}

// Motion-state predicates.

bool CActorInstance::IsUsingSkillOrKnockDown() const
{
	// The common base of the predicates below. Sleep is not part of it; CanStartSkill and
	// CanStartMoving test that themselves.
	return !m_isDead && !m_isStun && !m_isStunAffect && !m_isFaint;
}

bool CActorInstance::IsSkillMotion() const
{
	const uint32_t i = GetCurrentMotionIndex();
	// Two separate blocks: 38 and 50 are skill motions, 39 to 49 are not.
	return InRange(i, 33, 38) || InRange(i, 50, 304);
}

bool CActorInstance::IsKissMotion() const
{
	return InRange(GetCurrentMotionIndex(), 309, 316);
}

bool CActorInstance::IsBusyMotion() const
{
	const uint32_t i = GetCurrentMotionIndex();
	// These ranges are busy whatever their motion data says. Other skill motions are busy only
	// while their data forbids cancelling: index 35 always blocks, index 100 only without the
	// cancel flag.
	if (InRange(i, 13, 21) || InRange(i, 26, 31) || InRange(i, 33, 38) || InRange(i, 306, 324) || InRange(i, 326, 331) || InRange(i, 343, 351))
		return true;
	return IsSkillMotion() && m_pkCurRaceMotionData && !m_pkCurRaceMotionData->IsCancelEnableSkill();
}

bool CActorInstance::IsFishingWaiting() const
{
	const uint32_t i = GetCurrentMotionIndex();
	return m_pkCurRaceMotionData && (i == MOTION_FISHING_WAIT || i == MOTION_FISHING_REACT);
}

bool CActorInstance::IsIdleOrMoving() const
{
	return IsUsingSkillOrKnockDown() && !IsSkillMotion() && InRange(GetCurrentMotionIndex(), MOTION_WAIT, MOTION_RUN);
}

bool CActorInstance::IsInterruptibleMotion() const
{
	return IsUsingSkillOrKnockDown() && (InRange(GetCurrentMotionIndex(), 26, 31) || !IsSkillMotion() || IsLoopCancelEnabled());
}

bool CActorInstance::CanStartSkill() const
{
	// The fixed busy ranges are not consulted here, unlike in CanStartMoving: during motion 15 an
	// awake actor able to act may start a skill but not walk.
	return IsUsingSkillOrKnockDown() && !m_isSleepAffect && (!IsSkillMotion() || IsLoopCancelEnabled());
}

bool CActorInstance::CanStartMoving() const
{
	return !m_isSleepAffect && IsUsingSkillOrKnockDown() && !IsBusyMotion();
}

bool CActorInstance::IsUnableToMove() const
{
	return m_isDead || m_isStun || IsPushed();
}

bool CActorInstance::IsInHitReaction() const
{
	// Tested before the motion data, because a push counts as a reaction whatever motion is
	// playing, and even when none is bound.
	if (IsPushed())
		return true;
	if (!m_pkCurRaceMotionData)
		return false;
	const uint32_t t = m_pkCurRaceMotionData->GetType();
	return t == CRaceMotionData::MOTION_TYPE_DAMAGE || t == CRaceMotionData::MOTION_TYPE_KNOCKDOWN || t == CRaceMotionData::MOTION_TYPE_DIE;
}

bool CActorInstance::IsWaiting() const       { return m_pkCurRaceMotionData && m_pkCurRaceMotionData->GetType() == CRaceMotionData::MOTION_TYPE_WAIT; }
bool CActorInstance::IsMoving() const        { return m_pkCurRaceMotionData && m_pkCurRaceMotionData->GetType() == CRaceMotionData::MOTION_TYPE_MOVE; }
bool CActorInstance::IsDamageMotion() const  { return m_pkCurRaceMotionData && m_pkCurRaceMotionData->GetType() == CRaceMotionData::MOTION_TYPE_DAMAGE; }
bool CActorInstance::IsKnockDown() const     { return m_pkCurRaceMotionData && m_pkCurRaceMotionData->GetType() == CRaceMotionData::MOTION_TYPE_KNOCKDOWN; }
bool CActorInstance::IsStandingUp() const    { return m_pkCurRaceMotionData && m_pkCurRaceMotionData->GetType() == CRaceMotionData::MOTION_TYPE_STANDUP; }

bool CActorInstance::IsDownOrDead() const
{
	return IsKnockDown() || (m_pkCurRaceMotionData && m_pkCurRaceMotionData->GetType() == CRaceMotionData::MOTION_TYPE_DIE);
}

bool CActorInstance::IsKnockDownOrDying() const { return IsDownOrDead(); }

bool CActorInstance::IsSittingOrBusy() const
{
	if (!m_pkCurRaceMotionData)
		return false;
	// Decided by the bound motion's data, not by its index. IsInEquipBlockingMotion forwards here,
	// so a change to this test reaches its callers too.
	const int t = m_pkCurRaceMotionData->GetMotionAttackDataReference().iMotionType;
	return t == 1 || t == 2 || m_pkCurRaceMotionData->HasAttackEvent();
}

bool CActorInstance::IsLoopCancelEnabled() const
{
	return m_pkCurRaceMotionData && m_pkCurRaceMotionData->IsCancelEnableSkill();
}

bool CActorInstance::IsChargeSkill() const { return IsChargeSkillValue(m_kCurMotion.dwUserValue); }

// Render state.

void CActorInstance::SetBlendRenderMode() { m_eRenderMode = RENDER_MODE_BLEND; }

void CActorInstance::SetAddRenderMode()
{
	m_eRenderMode = RENDER_MODE_ADD;
	// A running fade overwrites the render mode at each step and restores the saved one when it
	// ends at full alpha. The new mode must therefore be saved too, or the end of the fade would
	// undo it.
	if (m_isAlphaFading)
		m_eFadeSavedRenderMode = RENDER_MODE_ADD;
}

void CActorInstance::SetModulateRenderMode()
{
	m_eRenderMode = RENDER_MODE_MODULATE;
	if (m_isAlphaFading)
		m_eFadeSavedRenderMode = RENDER_MODE_MODULATE;
}

void CActorInstance::RestoreRenderMode()
{
	m_eRenderMode = RENDER_MODE_NORMAL;
	if (m_isAlphaFading)
		m_eFadeSavedRenderMode = RENDER_MODE_NORMAL;
}

void CActorInstance::BlendAlphaValue(float fDstAlpha, float fDuration)
{
	m_isAlphaFading = 1;
	// Starting from the alpha shown now lets a fade that replaces another continue without a jump.
	m_fFadeStartAlpha = m_fAlpha;
	m_fFadeStartTime = GetLocalTime();
	m_fFadeDuration = fDuration;
	m_fFadeTargetAlpha = fDstAlpha;
	m_eFadeSavedRenderMode = m_eRenderMode;
}

float CActorInstance::GetAlphaFadeElapsed() const { return GetLocalTime() - m_fFadeStartTime; }

void CActorInstance::__AlphaFadeProcess()
{
	if (!m_isAlphaFading)
		return;
	const float t = GetLocalTime() - m_fFadeStartTime;
	// Linear in time: from 0 to 1 over 0.5 s, 0.25 s after the start gives 0.5. A duration of 0
	// fails this test, so the division is not reached and the target is set at once.
	if (t < m_fFadeDuration)
	{
		m_eRenderMode = RENDER_MODE_BLEND;
		m_fAlpha = m_fFadeStartAlpha + (m_fFadeTargetAlpha - m_fFadeStartAlpha) * t / m_fFadeDuration;
		return;
	}
	// An actor left below full alpha is still see-through and has to keep blending; only a fade
	// that reaches 1 returns to the saved mode.
	m_eRenderMode = m_fFadeTargetAlpha < 1.0f ? uint32_t(RENDER_MODE_BLEND) : m_eFadeSavedRenderMode;
	m_fAlpha = m_fFadeTargetAlpha;
	m_isAlphaFading = 0;
}

void CActorInstance::SetMaterialColor(uint32_t dwColor)
{
	// Along the mount chain, each actor once: a chain that comes back to an actor it passed
	// (two actors given each other as mounts) ends there instead of recursing for ever.
	std::vector<CActorInstance*> vecDone;
	for (CActorInstance* pkActor = this; pkActor; pkActor = pkActor->m_pkMount)
	{
		if (std::find(vecDone.begin(), vecDone.end(), pkActor) != vecDone.end())
			break;
		vecDone.push_back(pkActor);
		// The masks replace the colour and keep each actor's own alpha byte: 0x80FFFFFF given
		// 0x00FF0000 becomes 0x80FF0000.
		pkActor->m_dwMtrlColor = (pkActor->m_dwMtrlColor & 0xFF000000u) | (dwColor & 0x00FFFFFFu);
	}
}

void CActorInstance::SetAddColor(float fR, float fG, float fB, float)
{
	m_kAddColor = SVector4{fR, fG, fB, 1.0f};
}

void CActorInstance::SetShake(uint32_t dwMilliseconds) { m_dwShakeEndTime = NowMs() + dwMilliseconds; }

void CActorInstance::__ApplyShake()
{
	// 0 means that no shake is running.
	if (!m_dwShakeEndTime)
		return;
	// Reading the unsigned difference as signed survives the wrap of the millisecond counter: an
	// end time of 0x10 seen at 0xFFFFFFF0 gives -32, so the shake goes on.
	if (int32_t(NowMs() - m_dwShakeEndTime) > 0)
	{
		m_dwShakeEndTime = 0;
		return;
	}
	// Only the translation row of the matrix is moved. The actor's own position stays as it is, so
	// map positions and events do not pick up the jitter.
	SMatrix kWorld = GetTransform();
	for (int i = 0; i < 3; ++i)
	{
		// Two draws per axis: the first gives the sign by its parity, the second a step of 0 to 9.
		// Draws of 6 and 37 move the axis by +7, 5 and 37 by -7.
		const int32_t r = ParkMillerRandom();
		const float c_fStep = float(ParkMillerRandom() % 10);
		kWorld.m[3][i] += (r % 2 == 0) ? c_fStep : -c_fStep;
	}
	SetTransform(kWorld);
}

// Slots.

bool CActorInstance::OnGetObjectHeight(float fX, float fY, float* pfHeight)
{
	return IsBuilding() && CGraphicThingInstance::OnGetObjectHeight(fX, fY, pfHeight);
}

SVector3 CActorInstance::GetFlyTargetPoint()
{
	SVector3 kCenter;
	float    fRadius = 0.0f;
	GetBoundingSphere(&kCenter, &fRadius);
	return kCenter;
}

// Per-frame steps.

void CActorInstance::MotionProcess(bool isPC)
{
	// Events come first, while the motion they belong to is still bound; the end and queue steps
	// can replace it.
	ProcessMotionEvents(isPC);
	__ProcessMotionEnd();
	__ProcessMotionQueue();
}

void CActorInstance::OnUpdate()
{
	{
		CStepTimer kTimer("Actor::UpdateLODAndTime");
		// The flag says that UpdateLODAndTimeParallel already advanced this frame's animation. It
		// is used up here, so the time is neither advanced twice now nor skipped in the next
		// frame.
		if (m_isSkipNextUpdate)
			m_isSkipNextUpdate = 0;
		else
			CGraphicThingInstance::OnUpdate();
	}
	{
		CStepTimer kTimer("Actor::UpdateAttachingEffectsLife");
		UpdateAttachingEffectsLife();
	}
	CStepTimer kTimer("Actor::AlphaFade");
	__AlphaFadeProcess();
}

void CActorInstance::__CopyMountPosition()
{
	if (!m_pkMount)
		return;
	// Only the position is taken over; the rider keeps its own rotation. The members are written
	// directly, so the transform has to be marked dirty by hand.
	m_x = m_pkMount->m_x;
	m_y = m_pkMount->m_y;
	m_z = m_pkMount->m_z;
	m_isTransformDirty = 1;
}

void CActorInstance::__ApplyPositionOffset()
{
	// Applies everything AddPositionOffset gathered: at x 100, steps of 3 and 2 give 105. Clearing
	// the offset afterwards keeps it from being added again in the next frame.
	m_x += m_kPositionOffset.x;
	m_y += m_kPositionOffset.y;
	m_z += m_kPositionOffset.z;
	ClearPositionOffset();
	CGraphicObjectInstance::SetPosition(m_x, m_y, m_z);
}

void CActorInstance::Transform()
{
	// The mount is transformed first so that the rider copies this frame's position and not the
	// last one. The rider's own offset is added on top of the copy afterwards.
	if (m_pkMount)
	{
		m_pkMount->Transform();
		__CopyMountPosition();
	}
	{
		CStepTimer kTimer("Actor::Update");
		CGraphicObjectInstance::Update();
	}
	{
		CStepTimer kTimer("Actor::Transform");
		__ApplyPositionOffset();
		UpdateTransform();
	}
	{
		CStepTimer kTimer("Actor::Spheres");
		// Placed with the new matrix, hence after UpdateTransform, and before the shake, so the
		// jitter does not move the defending spheres.
		UpdateAttachedSpheres(m_DefendingSphereList);
	}
	__ApplyShake();
	{
		CStepTimer kTimer("Actor::CullingSphere");
		UpdateCullingSphere();
	}
	CStepTimer kTimer("Actor::Attribute");
	UpdateAttributeInstance();
}

void CActorInstance::UpdateLODAndTimeParallel()
{
	if (m_pkMount)
		m_pkMount->UpdateLODAndTimeParallel();
	// When the step is not done here the flag stays 0: OnUpdate then does it, and
	// CanTransformInParallel keeps the actor on the ordinary path.
	m_isSkipNextUpdate = UpdateLODAndTime() ? 1 : 0;
}

void CActorInstance::TransformParallel()
{
	if (m_pkMount)
	{
		m_pkMount->TransformParallel();
		__CopyMountPosition();
	}
	// This path bypasses OnUpdate, so it takes the flag down itself and advances the fade that
	// OnUpdate would have run. The effects' lifetimes wait for TransformFinish.
	m_isSkipNextUpdate = 0;
	__AlphaFadeProcess();
	// Only stores the sphere. TransformFinish applies it on the main thread, since a worker may
	// touch nothing beyond this actor and its mount.
	if (GetCullingNode())
	{
		SVector3 kCenter;
		float    fRadius = 0.0f;
		GetBoundingSphere(&kCenter, &fRadius);
		SetPendingCullingSphere(kCenter, fRadius);
	}
	__ApplyPositionOffset();
	UpdateTransform();
	UpdateAttachedSpheres(m_DefendingSphereList);
}

// The main-thread half, to be called after TransformParallel: it does what that step left out,
// with the mount first again. The shake still follows the placing of the defending spheres, as in
// Transform.
void CActorInstance::TransformFinish()
{
	if (m_pkMount)
		m_pkMount->TransformFinish();
	UpdateAttachingEffectsLife();
	ApplyPendingCullingSphere();
	__ApplyShake();
	UpdateCullingSphere();
	UpdateAttributeInstance();
}

void CActorInstance::Deform()
{
	// The model is deformed first; the attached effects, some of which sit on bones, and the
	// weapon trails are updated afterwards.
	CGraphicObjectInstance::Deform();
	UpdateAttachingEffects();
	UpdateWeaponTraces();
}

void CActorInstance::RenderAreaPass()
{
	if (IsShow())
		OnRenderPass7();
}

bool CActorInstance::CanTransformInParallel() const
{
	// Valid between UpdateLODAndTimeParallel, which sets the flag, and the step that clears it.
	// Demanding the shared empty handler keeps workers from calling a handler that acts outside
	// the actor; null is refused too. One unfit mount in the chain rules out its riders.
	if (!m_isSkipNextUpdate || m_pEventHandler != IEventHandler::GetEmptyPtr())
		return false;
	return !m_pkMount || m_pkMount->CanTransformInParallel();
}

// Bone-driven operations.

void CActorInstance::SetHair(uint32_t dwHair)
{
	// The number is kept even when the race or the hair has no data; the call then ends without
	// changing the hair shown.
	m_dwHair = dwHair;
	if (!m_pkCurRaceData)
		return;
	CRaceData::SShapeData* pkHair = m_pkCurRaceData->GetHairDataPointer(dwHair);
	if (!pkHair)
		return;
	CGraphicThing* pkThing = nullptr;
	// The cast turns a resource of another type into null. With a null thing ApplyHair is still
	// called, so the skins are handed on either way.
	if (!pkHair->m_stModelFileName.empty() && CResourceManager::IsInstance())
		pkThing = dynamic_cast<CGraphicThing*>(CResourceManager::Instance().GetResourcePointer(pkHair->m_stModelFileName.c_str()));
	std::vector<std::pair<std::string, CGraphicImage*>> vecSkins;
	for (const CRaceData::SSkin& c_rkSkin : pkHair->m_kVct_kSkin)
	{
		vecSkins.emplace_back(c_rkSkin.m_stSrcFileName, CGraphicImage::Find(c_rkSkin.m_stDstFileName.c_str()));
	}
	ApplyHair(*this, dwHair, pkThing, vecSkins);
}

void CActorInstance::SetSpecularInfoByShapeSkin(int iMode, int iPart, float fPower)
{
	if (!m_pkCurRaceData)
		return;
	CRaceData::SShapeData* pkShape = m_pkCurRaceData->GetShapeDataPointer(m_dwShape);
	if (!pkShape)
		return;
	// The free function of the same name receives the source image names of the current shape's
	// skins; the leading :: selects it over this member.
	std::vector<std::string> vecNames;
	for (const CRaceData::SSkin& c_rkSkin : pkShape->m_kVct_kSkin)
		vecNames.push_back(c_rkSkin.m_stSrcFileName);
	::SetSpecularInfoByShapeSkin(*this, iMode, iPart, fPower, vecNames);
}

uint32_t CActorInstance::PickMotionVariant(uint32_t dwMotionKey) const
{
	// The given key comes back unchanged when there is nothing to choose: no race data, no such
	// motion, or fewer than two variants. No random number is drawn then.
	if (!m_pkCurRaceData)
		return dwMotionKey;
	const CRaceData::TMotionVector* pkVariants = nullptr;
	if (!m_pkCurRaceData->GetMotionVectorPointer(GetMotionModeOfKey(dwMotionKey), GetMotionIndexOfKey(dwMotionKey), &pkVariants) || !pkVariants)
		return dwMotionKey;
	// Kept in the vector's order, because a variant's place in it is the number SetRace registered
	// it under.
	std::vector<uint8_t> vecPercentages;
	for (const CRaceData::SMotion& c_rk : *pkVariants)
		vecPercentages.push_back(c_rk.byPercentage);
	if (vecPercentages.size() < 2)
		return dwMotionKey;
	return ::PickMotionVariant(dwMotionKey, vecPercentages, uint32_t(ParkMillerRandom()));
}

void CActorInstance::UpdateWeaponTraces()
{
	for (CWeaponTrace* pkTrace : m_WeaponTraceVector)
	{
		pkTrace->SetPosition(m_x, m_y, m_z);
		pkTrace->SetRotation(m_fRotation);
		pkTrace->Update(m_fAttackRangeFactor);
	}
}

void CActorInstance::UpdateAttachedSpheres(TCollisionPointInstanceList& rkList)
{
	::UpdateAttachedSpheres(*this, GetTransform(), rkList);
}

void CActorInstance::AccumulateRootMotion(float fRotation)
{
	SVector3 kDelta;
	// The movement goes into the position offset instead of the position, so it takes effect with
	// the next transform. On false nothing is added.
	if (::AccumulateRootMotion(*this, fRotation, GetCurrentMotionIndex(), m_kMoveBlock, NowMs(), &kDelta))
		AddPositionOffset(kDelta.x, kDelta.y, kDelta.z);
}

void CActorInstance::AddPositionOffset(float fDX, float fDY, float fDZ)
{
	m_kPositionOffset.x += fDX;
	m_kPositionOffset.y += fDY;
	m_kPositionOffset.z += fDZ;
}

// Event senders.

void CActorInstance::__BuildState(IEventHandler::SState* pkState, float fRotation) const
{
	// Handlers get map coordinates, in which y is the negated world y. The caller picks the
	// rotation: the advancing one for most events, the target one for attacks.
	const SVector3& c_rkMap = GetMapPosition();
	pkState->fX = c_rkMap.x;
	pkState->fY = c_rkMap.y;
	pkState->fZ = c_rkMap.z;
	pkState->fRotation = fRotation;
}

// Holds a return statement, so it fits only functions returning void.
#define K4_ACTOR_HANDLER_OR_RETURN() \
	if (!m_pEventHandler)            \
		return;

void CActorInstance::SendEventWaiting()
{
	K4_ACTOR_HANDLER_OR_RETURN();
	IEventHandler::SState kState;
	__BuildState(&kState, m_fAdvancingRotation);
	m_pEventHandler->OnWaiting(kState);
}

void CActorInstance::SendEventMoving()
{
	K4_ACTOR_HANDLER_OR_RETURN();
	IEventHandler::SState kState;
	__BuildState(&kState, m_fAdvancingRotation);
	SVector3 d(m_kMovingTarget.x - kState.fX, m_kMovingTarget.y - kState.fY, m_kMovingTarget.z - kState.fZ);
	// A target farther than 1000 units is reported as a nearer point on the way: from x 100 toward
	// x 3100 at equal y and z, OnMoving gets 1100. Height is ignored by the test, but it counts in
	// the shortening.
	const float c_fHorizontal = std::sqrt(d.x * d.x + d.y * d.y);
	if (c_fHorizontal > 1000.0f)
	{
		d = Vec3Normalized(d) * 1000.0f;
		kState.fX += d.x;
		kState.fY += d.y;
		kState.fZ += d.z;
	}
	else
	{
		kState.fX = m_kMovingTarget.x;
		kState.fY = m_kMovingTarget.y;
		kState.fZ = m_kMovingTarget.z;
	}
	m_pEventHandler->OnMoving(kState);
}

void CActorInstance::SendEventMoveStart()
{
	K4_ACTOR_HANDLER_OR_RETURN();
	IEventHandler::SState kState;
	__BuildState(&kState, m_fAdvancingRotation);
	m_pEventHandler->OnMoveStart(kState);
}

void CActorInstance::SendEventStop()
{
	K4_ACTOR_HANDLER_OR_RETURN();
	IEventHandler::SState kState;
	__BuildState(&kState, m_fAdvancingRotation);
	m_pEventHandler->OnStop(kState);
}

void CActorInstance::SendEventWarp()
{
	K4_ACTOR_HANDLER_OR_RETURN();
	IEventHandler::SState kState;
	__BuildState(&kState, m_fAdvancingRotation);
	m_pEventHandler->OnWarp(kState);
}

void CActorInstance::SendEventSetAffect(uint32_t dwAffect)
{
	K4_ACTOR_HANDLER_OR_RETURN();
	m_pEventHandler->OnSetAffect(dwAffect);
}

void CActorInstance::SendEventResetAffect(uint32_t dwAffect)
{
	K4_ACTOR_HANDLER_OR_RETURN();
	m_pEventHandler->OnResetAffect(dwAffect);
}

void CActorInstance::SendEventClearAffects()
{
	K4_ACTOR_HANDLER_OR_RETURN();
	m_pEventHandler->OnClearAffects();
}

void CActorInstance::SendEventAttack(uint16_t wMotionIndex)
{
	K4_ACTOR_HANDLER_OR_RETURN();
	IEventHandler::SState kState;
	// The target rotation and not the current one, because the actor may still be turning toward
	// its attack direction.
	__BuildState(&kState, m_fTargetRotation);
	m_pEventHandler->OnAttack(kState, wMotionIndex);
}

void CActorInstance::SendEventUseSkill(uint32_t dwSkillIndex, uint32_t dwLoopCount, bool isMovingSkill)
{
	K4_ACTOR_HANDLER_OR_RETURN();
	IEventHandler::SState kState;
	__BuildState(&kState, m_fAdvancingRotation);
	// Bit 0x10 marks a moving skill inside the loop count: 3 becomes 0x13. Counts have to stay
	// below 16 for the mark to remain readable.
	m_pEventHandler->OnUseSkill(kState, dwSkillIndex, isMovingSkill ? (dwLoopCount | 0x10u) : dwLoopCount);
}

void CActorInstance::SendEventHit(uint32_t dwSkillIndex, CActorInstance& rkVictim, bool isSendPacket)
{
	K4_ACTOR_HANDLER_OR_RETURN();
	m_pEventHandler->OnHit(dwSkillIndex, rkVictim, isSendPacket);
}

#undef K4_ACTOR_HANDLER_OR_RETURN
