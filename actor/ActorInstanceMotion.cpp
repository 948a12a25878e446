// Motion control: choosing, starting, queueing, looping and ending motions, and the motion
// events fired at their frames.
#include "actor/ActorInstance.h"
#include "model/GrannyLODController.h"

#include "actor/ActorBackground.h"
#include "actor/FlyEventHandler.h"
#include "actor/FlyingInstance.h"
#include "actor/FlyingManager.h"
#include "actor/GameEventManager.h"
#include "actor/MotionEvent.h"
#include "actor/RaceData.h"
#include "actor/RaceMotionData.h"
#include "actor/RaceMotionTable.h"
#include "base/Debug.h"
#include "base/Timer.h"
#include "effect/EffectManager.h"
#include "model/GraphicThing.h"
#include "model/GrannyMotion.h"
#include "sound/SoundManager.h"

#include <cmath>

namespace
{
	// Chooses, starts, queues, loops and ends an actor's motions and fires the events bound to
	// their frames. An intercept clears the queue and the current play state, passes a key to
	// __StartMotion and, once that accepts, fills m_kCurMotion with key, times and frame count;
	// queued motions go through the same start when they fall due. ProcessMotionEvents moves
	// dwcurFrame along and hands events to ProcessMotionEventData, while __ProcessMotionEnd
	// rewinds loops, changes fly targets or returns to waiting. Times are on the actor's local
	// clock, which a loop rewind sets back.
	uint32_t NowMs() { return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : 0; }

	// A log line at most every 2000 ms, on one clock for every actor (signed: the clock wraps).
	class CLogThrottle
	{
	public:
		bool Allow()
		{
			// A clock started or set back since the last line begins a new period.
			const uint32_t c_dwNow = NowMs();
			if (m_isStarted && m_dwGeneration == CTimer::GetGeneration() && int32_t(c_dwNow - m_dwLast) < 2000)
				return false;
			m_isStarted    = true;
			m_dwLast       = c_dwNow;
			m_dwGeneration = CTimer::GetGeneration();
			return true;
		}

	private:
		bool     m_isStarted    = false;
		uint32_t m_dwLast       = 0;
		uint32_t m_dwGeneration = 0;
	};
	// Two throttles, so a run of refused motions does not silence the report of an overstayed one.
	CLogThrottle s_kRefuseLog;
	CLogThrottle s_kOverstayLog;

	// The speeds the character hands down include 0 (attack speeds of 1101 and above): any speed
	// that is not a positive number plays at speed 1.
	float PlayableSpeed(float fSpeed) { return std::isfinite(fSpeed) && fSpeed > 0.0f ? fSpeed : 1.0f; }

	uint32_t FrameCountOf(float fPlaySeconds)
	{
		const float c_fFrames = fPlaySeconds * float(CActorInstance::MOTION_EVENT_FRAME_RATE);
		// Written as a negated comparison so that NaN also ends up as 0 frames, along with zero
		// and negative times.
		if (!(c_fFrames > 0.0f))
			return 0;
		// 4294967040 is the largest float below 2^32; converting anything above it to uint32_t
		// would be undefined, so the count stops there.
		return c_fFrames >= 4294967040.0f ? 0xFFFFFF00u : uint32_t(c_fFrames);
	}

	bool IsStandUp(uint16_t wIndex) { return wIndex == MOTION_STAND_UP || wIndex == MOTION_STAND_UP_BACK; }

	// Motions that stay on their last frame when they end instead of going back to waiting;
	// __ProcessMotionEnd asks this.
	bool IsHeldMotion(uint16_t wIndex)
	{
		return wIndex == MOTION_DAMAGE_FLYING || wIndex == MOTION_DAMAGE_FLYING_BACK || wIndex == MOTION_DEAD || wIndex == MOTION_INTRO_SELECTED ||
		       wIndex == MOTION_INTRO_NOT_SELECTED;
	}

	SMatrix Translation(const SVector3& c_rk)
	{
		SMatrix k;
		MatrixTranslation(&k, c_rk.x, c_rk.y, c_rk.z);
		return k;
	}
}

bool CActorInstance::SetMotionMode(uint16_t wMotionMode)
{
	// A polymorphed actor is held in the general mode whatever was asked for, and true tells the
	// caller that this happened.
	if (IsPolymorphed())
	{
		m_wcurMotionMode = MOTION_MODE_GENERAL;
		return true;
	}
	m_wcurMotionMode = wMotionMode;
	return false;
}

uint16_t CActorInstance::GetCurrentMotionIndex() const { return GetMotionIndexOfKey(m_kCurMotion.dwMotionKey); }

float CActorInstance::GetCurrentMotionTime() const
{
	// Elapsed clock time is turned into time inside the motion: 2 seconds at speed 1.5 are 3
	// seconds of animation.
	return (GetLocalTime() - m_kCurMotion.fStartTime) * m_kCurMotion.fSpeedRatio;
}

// Gives the length at speed 1, so callers that need real playing time divide by the speed. A
// missing motion gives 0, which makes an end time equal to the start time.
float CActorInstance::GetMotionDuration(uint32_t dwMotionKey)
{
	CGraphicThing* pkThing = GetMotionThing(dwMotionKey);
	std::shared_ptr<CGrannyMotion> pkMotion = pkThing ? pkThing->GetMotionPointer(0) : nullptr;
	if (!pkMotion)
	{
		Tracenf("CActorInstance::GetMotionDuration - Cannot get motion: %d / %d", int(GetMotionModeOfKey(dwMotionKey)), int(GetMotionIndexOfKey(dwMotionKey)));
		return 0.0f;
	}
	return pkMotion->GetDuration();
}

int CActorInstance::__GetLoopCount() const
{
	if (!m_pkCurRaceMotionData)
	{
		TraceError("CActorInstance::__GetLoopCount() - m_pkCurRaceMotionData==NULL");
		return -1;
	}
	return m_pkCurRaceMotionData->GetLoopCount();
}

bool CActorInstance::__IsAttackingMotion() const
{
	return m_pkCurRaceMotionData && m_pkCurRaceMotionData->IsAttackingMotion();
}

bool CActorInstance::IsNeedFlyTargetMotion() const
{
	// With no motion data bound the answer is yes, so a caller has to test the binding itself if
	// that matters, as __StartMotion does.
	if (!m_pkCurRaceMotionData)
		return true;
	for (const auto& c_rpkEvent : m_pkCurRaceMotionData->GetMotionEvents())
	{
		const int t = c_rpkEvent->iType;
		if (t == NMotionEvent::MOTION_EVENT_TYPE_FLY || t == NMotionEvent::MOTION_EVENT_TYPE_WARP || t == NMotionEvent::MOTION_EVENT_TYPE_EFFECT_TO_TARGET)
			return true;
	}
	return false;
}

void CActorInstance::SetMotionAtEnd() { CGraphicThingInstance::SetMotionAtEnd(); }

bool CActorInstance::SetMotionAtOnce(uint32_t dwMotionKey, bool isOnce, float fSpeedRatio)
{
	return CGraphicThingInstance::SetMotionAtOnce(dwMotionKey, isOnce ? 1 : 0, PlayableSpeed(fSpeedRatio));
}

// Returns the key that was really started, which may be a variant of the one asked for, or 0 when
// the motion is refused. Callers must store this key and not their own, and fill the times
// themselves.
uint32_t CActorInstance::__StartMotion(const SSetMotionData& c_rkData, uint32_t dwRandMotKey)
{
	const uint32_t c_dwKey = dwRandMotKey ? dwRandMotKey : PickMotionVariant(c_rkData.dwMotKey);
	const uint16_t c_wIndex = GetMotionIndexOfKey(c_dwKey);

	// A dead actor accepts just the flying and death motions; a refusal here comes before any
	// event is sent or state is changed.
	if (m_isDead && c_wIndex != MOTION_DAMAGE_FLYING && c_wIndex != MOTION_DAMAGE_FLYING_BACK && c_wIndex != MOTION_DEAD && c_wIndex != MOTION_DEAD_BACK)
		return 0;

	if (IsSkillMotion())
		SendEventStop();
	// The binding still belongs to the motion being replaced, since __ClearMotion leaves it alone
	// and it is rebound further down. The checks on the old motion therefore have to stay above
	// that point.
	if (m_pkCurRaceMotionData && m_pkCurRaceMotionData->GetType() == CRaceMotionData::MOTION_TYPE_STANDUP)
		SendEventStop();

	const bool c_isCharge = IsChargeSkillValue(c_rkData.uSkill);
	if (IsMoving())
	{
		// A moving actor other than the main one ignores hit reactions, so its walk is not
		// interrupted.
		if ((c_wIndex == MOTION_DAMAGE || c_wIndex == MOTION_DAMAGE_FLYING || c_wIndex == MOTION_DAMAGE_BACK || c_wIndex == MOTION_DAMAGE_FLYING_BACK) && !m_isMain)
		{
			LogLevel(0, "주인공이 아니라면 이동중이라 데미지 동작을 취하지 않음");
			return 0;
		}
		if (c_wIndex != MOTION_WALK && c_wIndex != MOTION_RUN && !c_isCharge)
			SendEventStop();
	}
	else if (c_wIndex == MOTION_RUN || c_isCharge)
		SendEventMoveStart();

	// The motion that hid the actor may be cut off before its show event, so the next start makes
	// it visible again.
	if (m_isHiddenByEvent)
	{
		m_isHiddenByEvent = 0;
		RestoreRenderMode();
		SetAlpha(1.0f);
	}

	if (m_dwFishingEffectInstance != 0xFFFFFFFF)
	{
		if (CEffectManager::IsInstance())
			CEffectManager::Instance().DeactivateEffectInstance(m_dwFishingEffectInstance);
		// Clearing the number keeps the same effect from being ended a second time at the next
		// start.
		m_dwFishingEffectInstance = 0xFFFFFFFF;
	}

	// The shooter's handler hears when a motion that aims at the fly target is replaced.
	if (m_pFlyEventHandler && m_pkCurRaceMotionData && IsNeedFlyTargetMotion())
		m_pFlyEventHandler->OnSetFlyTarget();

	// Despite the name, a nonzero count in the request means play once and 0 means loop, as the
	// motion type chosen for the mount below shows.
	const int   c_iLoop  = c_rkData.iLoopCount ? 1 : 0;
	const float c_fSpeed = PlayableSpeed(c_rkData.fSpeedRatio);
	if (!m_pkMount)
		SetMotion(c_dwKey, c_rkData.fBlendTime, c_iLoop, c_fSpeed);
	else
	{
		// A mounted actor drops into the death motion without blending; other motions blend as
		// usual.
		if (c_wIndex == MOTION_DEAD)
			SetMotionAtOnce(c_dwKey, c_iLoop != 0, c_fSpeed);
		else
			SetMotion(c_dwKey, c_rkData.fBlendTime, c_iLoop, c_fSpeed);

		CActorInstance& rkMount = *m_pkMount;
		// The mount plays the same motion in its own mode: the top byte is replaced and the lower
		// 24 bits stay. Key 0x01000500 with mount mode 3 becomes 0x03000500.
		const uint32_t  c_dwMountKey = (uint32_t(rkMount.m_wcurMotionMode & 0xFF) << 24) | (c_dwKey & 0x00FFFFFFu);
		rkMount.SetMotion(c_dwMountKey, c_rkData.fBlendTime, c_iLoop, c_fSpeed);
		if (!rkMount.m_pkCurRaceData || !rkMount.m_pkCurRaceData->GetMotionDataPointer(c_dwMountKey, &rkMount.m_pkCurRaceMotionData))
			rkMount.m_pkCurRaceMotionData = nullptr;
		rkMount.m_kCurMotion.iMotionType  = c_iLoop ? MOTION_PLAY_ONCE : MOTION_PLAY_LOOP;
		rkMount.m_kCurMotion.dwcurFrame   = 0;
		rkMount.m_kCurMotion.dwFrameCount = FrameCountOf(rkMount.GetMotionDuration(c_dwMountKey));
		rkMount.m_kCurMotion.dwMotionKey  = c_dwMountKey;
	}

	__HideWeaponTrace();

	// The animation has already been set, so a missing binding still counts as started and returns
	// the key. What is lost is the motion data: no events fire, and the combo ends.
	if (!m_pkCurRaceData || !m_pkCurRaceData->GetMotionDataPointer(c_dwKey, &m_pkCurRaceMotionData) || !m_pkCurRaceMotionData)
	{
		Tracen("Failed to bind motion.");
		m_pkCurRaceMotionData = nullptr;
		m_dwComboIndex = 0;
		return c_dwKey;
	}

	m_kCurMotion.iLoopCount = __GetLoopCount();
	if (__CanAttack())
	{
		__ShowWeaponTrace();
		// Hits recorded during the former motion are forgotten, so the new attack starts with an
		// empty record.
		m_MotionAttackHitMap.clear();
	}

	if (m_dwComboIndex && !m_pkCurRaceMotionData->IsComboInputTimeData())
		m_dwComboIndex = 0;
	return c_dwKey;
}

// Empties the queue and the play state but keeps the key, the start time, the speed and the bound
// motion data, which __StartMotion still reads to learn what is being replaced.
void CActorInstance::__ClearMotion()
{
	__HideWeaponTrace();
	std::deque<SReservingMotionNode>().swap(m_MotionDeque);
	m_kCurMotion.iMotionType  = MOTION_PLAY_NONE;
	m_kCurMotion.dwcurFrame   = 0;
	m_kCurMotion.dwFrameCount = 0;
	m_kCurMotion.iLoopCount   = 0;
	m_kCurMotion.dwUserValue  = 0;
}

bool CActorInstance::InterceptMotion(int iPlayType, uint16_t wMotion, float fBlendTime, uint32_t dwUserValue, float fSpeedRatio)
{
	if (!m_pkCurRaceData)
	{
		Tracef("CActorInstance::InterceptMotion(iMotionType=%d, wMotion=%d, fBlendTime=%f) - m_pkCurRaceData=NULL", iPlayType, int(wMotion), double(fBlendTime));
		return false;
	}
	// The key is looked up before anything is cleared, so an unknown motion leaves the current one
	// and the queue as they were.
	uint32_t dwKey = 0;
	if (!m_pkCurRaceData->GetMotionKey(m_wcurMotionMode, wMotion, &dwKey))
	{
		Tracenf("CActorInstance::InterceptMotion(iLoopType=%d, wMotionMode=%d, wMotion=%d, fBlendTime=%f) - GetMotionKey(m_wcurMotionMode=%d, wMotion=%d, &MotionKey) ERROR",
		        iPlayType, int(m_wcurMotionMode), int(wMotion), double(fBlendTime), int(m_wcurMotionMode), int(wMotion));
		return false;
	}

	// The speed is scaled so that a polymorphed actor's motion lasts 1.1 seconds at a requested
	// speed of 1: a 2.2 second motion gets speed 2. A missing motion gives 0 here, which
	// PlayableSpeed turns into 1.
	const bool c_isPoly = IsPolymorphed();
	if (c_isPoly)
		fSpeedRatio *= GetMotionDuration(dwKey) / 1.1f;
	fSpeedRatio = PlayableSpeed(fSpeedRatio);

	const uint16_t c_wCurrent = GetCurrentMotionIndex();
	__ClearMotion();

	SSetMotionData kData;
	kData.dwMotKey    = dwKey;
	kData.fSpeedRatio = fSpeedRatio;
	kData.fBlendTime  = fBlendTime;
	kData.iLoopCount  = iPlayType == MOTION_PLAY_ONCE ? 1 : 0;
	// Just the low 16 bits of the user value are used as the skill.
	kData.uSkill      = uint16_t(dwUserValue);
	// For a polymorphed actor the exact key is forced, because the speed was worked out from that
	// motion's length and another variant could be longer or shorter.
	const uint32_t c_dwStarted = __StartMotion(kData, c_isPoly ? dwKey : 0);
	if (!c_dwStarted)
	{
		if (m_isMain && s_kRefuseLog.Allow())
			TraceError("SKILL_STUCK refuse cur=%u next=%u dead=%d", unsigned(c_wCurrent), unsigned(wMotion), m_isDead ? 1 : 0);
		return false;
	}

	// A 3 second motion at speed 1.5 plays for 2 seconds; the end time and the frame count both
	// follow from this shortened time.
	const float c_fPlay = GetMotionDuration(c_dwStarted) / fSpeedRatio;
	m_kCurMotion.iMotionType  = iPlayType;
	m_kCurMotion.dwMotionKey  = c_dwStarted;
	m_kCurMotion.dwcurFrame   = 0;
	m_kCurMotion.fStartTime   = GetLocalTime();
	m_kCurMotion.fEndTime     = m_kCurMotion.fStartTime + c_fPlay;
	m_kCurMotion.fSpeedRatio  = fSpeedRatio;
	m_kCurMotion.dwUserValue  = dwUserValue;
	m_kCurMotion.dwFrameCount = FrameCountOf(c_fPlay);
	return true;
}

bool CActorInstance::InterceptOnceMotion(uint16_t wMotion, float fBlendTime, uint32_t dwUserValue, float fSpeedRatio)
{
	return InterceptMotion(MOTION_PLAY_ONCE, wMotion, fBlendTime, dwUserValue, fSpeedRatio);
}

bool CActorInstance::InterceptLoopMotion(uint16_t wMotion, float fBlendTime)
{
	return InterceptMotion(MOTION_PLAY_LOOP, wMotion, fBlendTime, 0, 1.0f);
}

void CActorInstance::SetLoopMotion(uint16_t wMotion, float fBlendTime, float fSpeedRatio)
{
	if (!m_pkCurRaceData)
	{
		Tracenf("CActorInstance::SetLoopMotion(dwMotion=%d, fBlendTime=%f, fSpeedRatio=%f)", int(wMotion), double(fBlendTime), double(fSpeedRatio));
		return;
	}
	uint32_t dwKey = 0;
	if (!m_pkCurRaceData->GetMotionKey(m_wcurMotionMode, wMotion, &dwKey))
	{
		Tracenf("CActorInstance::SetLoopMotion(dwMotion=%d, fBlendTime=%f, fSpeedRatio=%f) - GetMotionKey(m_wcurMotionMode=%d, dwMotion=%d, &MotionKey) ERROR",
		        int(wMotion), double(fBlendTime), double(fSpeedRatio), int(m_wcurMotionMode), int(wMotion));
		return;
	}
	fSpeedRatio = PlayableSpeed(fSpeedRatio);
	__ClearMotion();
	SSetMotionData kData;
	kData.dwMotKey    = dwKey;
	kData.fSpeedRatio = fSpeedRatio;
	kData.fBlendTime  = fBlendTime;
	const uint32_t c_dwStarted = __StartMotion(kData, 0);
	if (!c_dwStarted)
		return;
	m_kCurMotion.iMotionType  = MOTION_PLAY_LOOP;
	m_kCurMotion.fStartTime   = GetLocalTime();
	m_kCurMotion.fSpeedRatio  = fSpeedRatio;
	m_kCurMotion.dwMotionKey  = c_dwStarted;
	// No end is kept for this loop. With 0 the end check in __ProcessMotionEnd passes as soon as
	// the local clock is above 0, and for a waiting actor that queues the next wait motion.
	m_kCurMotion.fEndTime     = 0.0f;
	m_kCurMotion.dwcurFrame   = 0;
	m_kCurMotion.dwUserValue  = 0;
	m_kCurMotion.dwFrameCount = FrameCountOf(GetMotionDuration(c_dwStarted));
}

void CActorInstance::SetWaitMotion(float fBlendTime) { SetLoopMotion(MOTION_WAIT, fBlendTime, 1.0f); }

void CActorInstance::SetWalkMode()
{
	// An actor that is not running takes just the flag, which RestartMovingLoop reads when it
	// picks a moving motion.
	m_isWalkMode = 1;
	if (GetCurrentMotionIndex() == MOTION_RUN)
		SetLoopMotion(MOTION_WALK, 0.15f, m_fMoveSpeed);
}

void CActorInstance::SetRunMode()
{
	m_isWalkMode = 0;
	if (GetCurrentMotionIndex() == MOTION_WALK)
		SetLoopMotion(MOTION_RUN, 0.15f, m_fMoveSpeed);
}

void CActorInstance::RestartMovingLoop() { SetLoopMotion(m_isWalkMode ? MOTION_WALK : MOTION_RUN, 0.15f, m_fMoveSpeed); }

void CActorInstance::SetMoveSpeed(float fMoveSpeed)
{
	// Setting the same speed again must not restart the loop, or the steps would begin anew at
	// each call.
	if (fMoveSpeed == m_fMoveSpeed)
		return;
	m_fMoveSpeed = fMoveSpeed;
	if (IsMoving())
	{
		// A running motion keeps the speed it was started with, so the moving loop is begun again,
		// by way of the wait motion, to take up the new one.
		SetWaitMotion(0.15f);
		RestartMovingLoop();
	}
}

namespace
{
	bool QueueMotion(CActorInstance& rkActor, CRaceData* pkRace, uint16_t wMode, int iPlayType, uint16_t wMotion, float fBlendTime, float fSpeedRatio,
	                 std::deque<CActorInstance::SReservingMotionNode>& rkDeque, const CActorInstance::SCurrentMotionNode& c_rkCurrent)
	{
		uint32_t dwKey = 0;
		if (!pkRace || !pkRace->GetMotionKey(wMode, wMotion, &dwKey))
		{
			Tracef(" Error - Not found want to using motion : %d\n", int(wMotion));
			return false;
		}
		CActorInstance::SReservingMotionNode kNode;
		kNode.iMotionType = iPlayType;
		kNode.fBlendTime  = fBlendTime;
		kNode.fDuration   = rkActor.GetMotionDuration(dwKey);
		kNode.fSpeedRatio = PlayableSpeed(fSpeedRatio);
		kNode.dwMotionKey = dwKey;
		// A queued motion starts one blend time before its predecessor ends, so the two overlap.
		// If the current once motion ends at 10.0 and the blend is 0.2, the first node starts at
		// 9.8; with a duration of 2 the next starts at 11.6. Behind a loop, which has no end to
		// wait for, it starts now.
		if (!rkDeque.empty())
			kNode.fStartTime = rkDeque.back().fStartTime + rkDeque.back().fDuration - fBlendTime;
		else if (c_rkCurrent.iMotionType == CActorInstance::MOTION_PLAY_ONCE)
			kNode.fStartTime = c_rkCurrent.fEndTime - fBlendTime;
		else
			kNode.fStartTime = rkActor.GetLocalTime();
		rkDeque.push_back(kNode);
		return true;
	}
}

// Despite the name nothing is interrupted: the motion is put at the end of the queue, unlike
// InterceptMotion, which clears it.
bool CActorInstance::InterceptMotionOnceByIndex(uint16_t wMotion, float fBlendTime, float fSpeedRatio)
{
	return QueueMotion(*this, m_pkCurRaceData, m_wcurMotionMode, MOTION_PLAY_ONCE, wMotion, fBlendTime, fSpeedRatio, m_MotionDeque, m_kCurMotion);
}

bool CActorInstance::InterceptMotionLoopByIndex(uint16_t wMotion, float fBlendTime, float fSpeedRatio)
{
	return QueueMotion(*this, m_pkCurRaceData, m_wcurMotionMode, MOTION_PLAY_LOOP, wMotion, fBlendTime, fSpeedRatio, m_MotionDeque, m_kCurMotion);
}

void CActorInstance::__ProcessMotionQueue()
{
	// Just the front node is checked and at most one is started per call, so nodes further back
	// cannot overtake it.
	if (m_MotionDeque.empty() || GetLocalTime() < m_MotionDeque.front().fStartTime)
		return;

	const uint16_t c_wFront = GetMotionIndexOfKey(m_MotionDeque.front().dwMotionKey);
	if (IsStandUp(c_wFront) && m_isFaint)
	{
		SetMotionAtEnd();
		// The whole queue moves back by a second, not just the stand-up, so the spacing between
		// the nodes is kept. The check then repeats until the faint is over.
		for (SReservingMotionNode& rkNode : m_MotionDeque)
			rkNode.fStartTime += 1.0f;
		return;
	}

	// Copied before the pop, since a reference to the front would dangle afterwards.
	const SReservingMotionNode c_kNode = m_MotionDeque.front();
	m_MotionDeque.pop_front();

	// A dead actor does not get up: the stand-up and whatever was queued behind it are dropped,
	// and the pose stays at the end of the motion.
	if (IsStandUp(c_wFront) && m_isDead)
	{
		__ClearMotion();
		SetMotionAtEnd();
		return;
	}

	SSetMotionData kData;
	kData.dwMotKey    = c_kNode.dwMotionKey;
	kData.fSpeedRatio = c_kNode.fSpeedRatio;
	kData.fBlendTime  = c_kNode.fBlendTime;
	kData.iLoopCount  = c_kNode.iMotionType == MOTION_PLAY_ONCE ? 1 : 0;
	const uint32_t c_dwStarted = __StartMotion(kData, 0);
	if (!c_dwStarted)
		return;

	const float c_fSpeed = PlayableSpeed(c_kNode.fSpeedRatio);
	const float c_fPlay  = c_kNode.fDuration / c_fSpeed;
	m_kCurMotion.dwUserValue  = 0;
	m_kCurMotion.iMotionType  = c_kNode.iMotionType;
	m_kCurMotion.dwMotionKey  = c_dwStarted;
	m_kCurMotion.dwcurFrame   = 0;
	// The planned start is kept, not the present time, so a late call does not push the following
	// motions back. A node planned for 9.8 and started at 9.85 is already 0.05 seconds in.
	m_kCurMotion.fStartTime   = c_kNode.fStartTime;
	m_kCurMotion.fSpeedRatio  = c_fSpeed;
	m_kCurMotion.fEndTime     = c_kNode.fStartTime + c_fPlay;
	m_kCurMotion.dwFrameCount = FrameCountOf(c_fPlay);
}

void CActorInstance::ProcessMotionEvents(bool)
{
	// Events fire on an exact match of the frame number, so a frame that is passed over loses its
	// events. The frame's sounds follow its events.
	auto Dispatch = [this](uint32_t dwFrame) {
		if (!m_pkCurRaceMotionData)
			return;
		const CRaceMotionData::TMotionEventVector& c_rkEvents = m_pkCurRaceMotionData->GetMotionEvents();
		for (size_t i = 0; i < c_rkEvents.size(); ++i)
			if (c_rkEvents[i]->iStartingFrame >= 0 && uint32_t(c_rkEvents[i]->iStartingFrame) == dwFrame)
				ProcessMotionEventData(dwFrame, int(i % 256), c_rkEvents[i].get());
		// An event may have cleared the binding (a warp into a refused motion, a hit reaction).
		if (m_pkCurRaceMotionData && CSoundManager::IsInstance())
			CSoundManager::Instance().PlayMotionSounds(m_x, m_y, m_z, int(dwFrame), m_pkCurRaceMotionData->GetSoundInstances(), !IsPlayerType());
	};

	// Attacking motions catch up with the clock, so a slow frame loses no hit. With 7.9 frames
	// elapsed and dwcurFrame at 5, frames 5 and 6 are dispatched and the count stops at 7.
	if (__IsAttackingMotion())
	{
		const float c_fFrames = GetCurrentMotionTime() * float(MOTION_EVENT_FRAME_RATE);
		// Negative and NaN times give 0. The upper limit is 2^24, beyond which a float no longer
		// holds every whole number.
		const uint32_t c_dwTarget = c_fFrames > 0.0f ? (c_fFrames < 16777216.0f ? uint32_t(c_fFrames) : 16777216u) : 0u;
		const uint32_t c_dwKey = m_kCurMotion.dwMotionKey;
		while (m_kCurMotion.dwcurFrame < c_dwTarget && m_kCurMotion.dwMotionKey == c_dwKey)
		{
			const uint32_t c_dwFrame = m_kCurMotion.dwcurFrame;
			Dispatch(c_dwFrame);
			// The new motion has set its own frame counter, which the line below would overwrite.
			if (m_kCurMotion.dwMotionKey != c_dwKey)
				break;	// an event started another motion
			m_kCurMotion.dwcurFrame = c_dwFrame + 1;
		}
		return;
	}
	// Other motions advance one frame per call, whatever time has passed.
	Dispatch(m_kCurMotion.dwcurFrame);
	++m_kCurMotion.dwcurFrame;
}

void CActorInstance::__RewindLoop(float fLoopStartTime)
{
	m_kCurMotion.dwcurFrame = FrameCountOf(fLoopStartTime);
	// The local clock goes back to the loop's start: an alpha fade measured on it moves back
	// with it, so it keeps its own pace instead of running backwards past its start.
	const float c_fRewound = m_kCurMotion.fStartTime + fLoopStartTime;
	// Must come before SetLocalTime, since it needs the old clock. Going from 12.0 back to 10.5
	// moves a fade begun at 11.8 to 10.3, and 0.2 seconds have still elapsed.
	m_fFadeStartTime += c_fRewound - GetLocalTime();
	SetLocalTime(c_fRewound);
}

void CActorInstance::__ProcessMotionEnd()
{
	// A loop's frame counter starts over at the end of its cycle, so its events fire again on the
	// next round. A motion of unknown length, with 0 frames, is left counting.
	if (m_kCurMotion.iMotionType == MOTION_PLAY_LOOP && m_kCurMotion.dwFrameCount && m_kCurMotion.dwcurFrame >= m_kCurMotion.dwFrameCount)
		m_kCurMotion.dwcurFrame = 0;

	if (m_isMain && IsSkillMotion())
	{
		const float c_fOver = GetLocalTime() - m_kCurMotion.fEndTime;
		// A play type of none is what remains when an intercept was refused after __ClearMotion
		// had run. In that case, or half a second past the end of a once motion, the main actor is
		// brought back to waiting unless it is dead.
		if (m_kCurMotion.iMotionType == MOTION_PLAY_NONE || (m_kCurMotion.iMotionType == MOTION_PLAY_ONCE && c_fOver > 0.5f))
		{
			if (s_kOverstayLog.Allow())
				TraceError("SKILL_STUCK mot=%u type=%d over=%.2f dead=%d deque=%u next=%u", unsigned(GetCurrentMotionIndex()), m_kCurMotion.iMotionType,
				           double(c_fOver), m_isDead ? 1 : 0, unsigned(m_MotionDeque.size()),
				           m_MotionDeque.empty() ? 0u : unsigned(GetMotionIndexOfKey(m_MotionDeque.front().dwMotionKey)));
			if (!m_isDead)
			{
				InterceptMotionLoop(MOTION_WAIT, 0.1f);
				return;
			}
		}
	}

	// With motions waiting in the queue, their start times decide what follows, so nothing is
	// looped or ended here.
	if (m_isDead || !m_MotionDeque.empty())
		return;

	if (m_pkCurRaceMotionData && m_pkCurRaceMotionData->IsLoopMotion())
	{
		const float c_fInside   = GetLocalTime() - m_kCurMotion.fStartTime;
		const float c_fLoopEnd  = m_pkCurRaceMotionData->GetLoopEndTime();
		const float c_fLoopStart = m_pkCurRaceMotionData->GetLoopStartTime();
		// A count of -1 loops without limit. A count of 3 rewinds twice, going to 2 and then 1,
		// after which the motion plays on past the loop to its end.
		if (m_kCurMotion.iLoopCount > 1 || m_kCurMotion.iLoopCount == -1)
		{
			if (c_fInside > c_fLoopEnd)
			{
				__RewindLoop(c_fLoopStart);
				if (m_kCurMotion.iLoopCount != -1)
					--m_kCurMotion.iLoopCount;
			}
			return;
		}
		if (!m_FlyTargetDeque.empty())
		{
			// The first target is put aside before the queued ones take its place, and it comes
			// back when the motion ends.
			if (!m_kNextFlyTarget.IsObject())
				m_kNextFlyTarget = m_kFlyTarget;
			// Each queued target gets one more pass of the loop, with the change made at the
			// rewind so that the next pass aims at it.
			if (c_fInside > c_fLoopEnd)
			{
				__RewindLoop(c_fLoopStart);
				m_kFlyTarget = m_FlyTargetDeque.front();
				m_FlyTargetDeque.pop_front();
			}
			return;
		}
	}

	if (GetLocalTime() <= m_kCurMotion.fEndTime)
		return;

	if (m_kNextFlyTarget.IsValid())
	{
		m_kFlyTarget = m_kNextFlyTarget;
		m_kNextFlyTarget.Clear();
	}

	const uint16_t c_wIndex = GetCurrentMotionIndex();
	if (m_kCurMotion.iMotionType == MOTION_PLAY_ONCE)
	{
		if (IsHeldMotion(c_wIndex))
		{
			// The pose is held, and the end time moves on so that this check comes round again 3
			// seconds later.
			m_kCurMotion.fEndTime += 3.0f;
			SetMotionAtEnd();
		}
		else
			InterceptMotionLoop(MOTION_WAIT, 0.1f);
	}
	else if (m_kCurMotion.iMotionType == MOTION_PLAY_LOOP && c_wIndex == MOTION_WAIT)
		InterceptMotionLoopByIndex(MOTION_WAIT, 0.5f, 1.0f);
}

void CActorInstance::ProcessMotionEventData(uint32_t dwFrame, int, const NMotionEvent::SMotionEventData* c_pkData)
{
	using namespace NMotionEvent;
	if (!c_pkData || c_pkData->iStartingFrame < 0 || uint32_t(c_pkData->iStartingFrame) != dwFrame)
		return;
	CEffectManager* pkEffects = CEffectManager::IsInstance() ? &CEffectManager::Instance() : nullptr;
	const SVector3  c_kZero(0.0f, 0.0f, 0.0f);

	switch (c_pkData->iType)
	{
	case MOTION_EVENT_TYPE_EFFECT:
	{
		const auto& c_rk = static_cast<const SMotionEventDataEffect&>(*c_pkData);
		// An independent effect is placed at the actor and left there. Attaching without following
		// uses the bone's present place once, and the remaining case binds the effect to the actor
		// so that it moves along.
		if (c_rk.iIndependentFlag)
		{
			if (!pkEffects)
				return;
			const uint32_t c_dwIndex = pkEffects->CreateEffect(c_rk.dwEffectIndex, c_kZero, c_kZero);
			SMatrix kGlobal;
			// The offset is applied before the actor's transform, so it turns with the actor.
			MatrixMultiply(&kGlobal, Translation(c_rk.v3EffectPosition), GetTransform());
			if (pkEffects->SelectEffectInstance(c_dwIndex))
				pkEffects->SetEffectInstanceGlobalMatrix(kGlobal);
		}
		else if (c_rk.iAttachingEnable && !c_rk.iFollowingEnable)
		{
			CGrannyLODController* pkPart = GetPart(PART_MAIN);
			int iBone = -1;
			if (!pkEffects || !pkPart || !pkPart->HasModelInstance() || !pkPart->GetModelInstance()->GetBoneIndexByName(c_rk.strAttachingBoneName.c_str(), &iBone))
				return;
			SMatrix kBone, kLocal, kGlobal;
			GetBoneMatrix(PART_MAIN, iBone, &kBone);
			// The offset comes after the bone matrix, so it is measured along the actor's axes and
			// not along the bone's.
			MatrixMultiply(&kLocal, kBone, Translation(c_rk.v3EffectPosition));
			MatrixMultiply(&kGlobal, kLocal, GetTransform());
			const uint32_t c_dwIndex = pkEffects->CreateEffect(c_rk.dwEffectIndex, c_rk.v3EffectPosition, c_kZero);
			if (pkEffects->SelectEffectInstance(c_dwIndex))
				pkEffects->SetEffectInstanceGlobalMatrix(kGlobal);
		}
		else
			AttachEffectByBone(PART_MAIN, c_rk.iAttachingEnable ? c_rk.strAttachingBoneName.c_str() : nullptr, c_rk.dwEffectIndex, &c_rk.v3EffectPosition);
		break;
	}
	case MOTION_EVENT_TYPE_SCREEN_WAVING:
	{
		const auto& c_rk = static_cast<const SMotionEventDataScreenWaving&>(*c_pkData);
		if (CGameEventManager::IsInstance())
			CGameEventManager::Instance().ApplyScreenWaving(*this, c_rk.fDuringTime, c_rk.iPower, c_rk.iAffectingRange);
		break;
	}
	case MOTION_EVENT_TYPE_SPECIAL_ATTACKING:
		__StartAttackEvent(static_cast<const SMotionEventDataAttack&>(*c_pkData));
		break;
	case MOTION_EVENT_TYPE_SOUND:
	{
		const auto& c_rk = static_cast<const SMotionEventDataSound&>(*c_pkData);
		Tracenf("PLAY SOUND: %s", c_rk.strSoundFileName.c_str());
		if (CSoundManager::IsInstance())
			CSoundManager::Instance().PlaySound3D(m_x, m_y, m_z, c_rk.strSoundFileName.c_str(), 1);
		break;
	}
	case MOTION_EVENT_TYPE_FLY:
	{
		const auto& c_rk = static_cast<const SMotionEventDataFly&>(*c_pkData);
		// Without a valid target nothing is launched and the handler is not told of a shot.
		if (!m_kFlyTarget.IsValid())
			return;
		SVector3 kStart = SVector3(m_x, m_y, m_z) + c_rk.v3FlyPosition;
		CGrannyLODController* pkPart = GetPart(PART_MAIN);
		int iBone = -1;
		if (c_rk.iAttachingEnable && pkPart && pkPart->HasModelInstance() && pkPart->GetModelInstance()->GetBoneIndexByName(c_rk.strAttachingBoneName.c_str(), &iBone))
		{
			SMatrix kBone;
			GetBoneMatrix(PART_MAIN, iBone, &kBone);
			// Row 3 of the matrix holds the translation, so the bone adds its position but not its
			// rotation.
			kStart += SVector3(kBone.m[3][0], kBone.m[3][1], kBone.m[3][2]);
		}
		if (CFlyingManager::IsInstance())
			if (CFlyingInstance* pkFly = CFlyingManager::Instance().CreateFlyInstance(c_rk.dwFlyIndex, kStart, m_kFlyTarget, true))
			{
				pkFly->SetEventHandler(m_pFlyEventHandler);
				pkFly->SetOwner(this);
				pkFly->SetEventIndex(m_kCurMotion.dwUserValue);
			}
		// The handler hears of the shot even when no flying instance was made; the user value is
		// the same one given to the instance as its event index.
		if (m_pFlyEventHandler)
			m_pFlyEventHandler->OnShoot(m_kCurMotion.dwUserValue);
		break;
	}
	case MOTION_EVENT_TYPE_CHARACTER_SHOW:
		m_isHiddenByEvent = 0;
		RestoreRenderMode();
		SetAlpha(1.0f);
		break;
	case MOTION_EVENT_TYPE_CHARACTER_HIDE:
		// The flag lets __StartMotion undo the hiding if this motion ends without its show event.
		m_isHiddenByEvent = 1;
		SetBlendRenderMode();
		SetAlpha(0.0f);
		break;
	case MOTION_EVENT_TYPE_WARP:
	{
		if (!m_kFlyTarget.IsValid())
			return;
		const SVector3 c_kTarget = m_kFlyTarget.GetPosition();
		const SVector3 c_kToward = c_kTarget - SVector3(m_x, m_y, m_z);
		// From the target's own point there is no direction: the actor stays.
		if (Vec3LengthSq(c_kToward) > 0.0f)
		{
			// The actor lands 270 units short of the target on its own side: from 1000 units away
			// it moves 730. From 100 units away it is set 170 units back instead.
			const SVector3 c_kDestination = c_kTarget - Vec3Normalized(c_kToward) * 270.0f;
			// The map query takes y with the opposite sign. If the place is blocked the actor
			// stays, but it still turns to the target and the warp event is still sent.
			if (!ActorBackground().IsBlock(int(c_kDestination.x), int(-c_kDestination.y)))
				SetPosition(c_kDestination);
		}
		LookAtPosition(c_kTarget.x, c_kTarget.y);
		SendEventWarp();
		break;
	}
	case MOTION_EVENT_TYPE_EFFECT_TO_TARGET:
	{
		const auto& c_rk = static_cast<const SMotionEventDataEffectToTarget&>(*c_pkData);
		if (c_rk.iFishingEffectFlag)
		{
			if (!pkEffects)
				return;
			// One fishing effect is kept at a time, and its number is stored so that the next
			// motion start can end it.
			if (m_dwFishingEffectInstance != 0xFFFFFFFF)
				pkEffects->DeactivateEffectInstance(m_dwFishingEffectInstance);
			m_dwFishingEffectInstance = pkEffects->CreateEffect(c_rk.dwEffectIndex, m_kFishingEffectPosition, c_kZero);
			break;
		}
		if (!m_kFlyTarget.IsValid())
			return;
		// The cast gives null for a target that is a bare position or an object other than an
		// actor; the effect is then created at the target's position and does not follow it.
		CActorInstance* pkTargetActor = m_kFlyTarget.IsObject() ? dynamic_cast<CActorInstance*>(m_kFlyTarget.GetObject()) : nullptr;
		if (c_rk.iFollowingEnable && pkTargetActor)
			pkTargetActor->AttachEffectByBone(PART_MAIN, nullptr, c_rk.dwEffectIndex, &c_rk.v3EffectPosition);
		else if (pkEffects)
			pkEffects->CreateEffect(c_rk.dwEffectIndex, m_kFlyTarget.GetPosition() + c_rk.v3EffectPosition, c_kZero);
		break;
	}
	default:
		break;
	}
}
