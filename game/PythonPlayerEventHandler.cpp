/*
 * Turns the callbacks of the player's actor into network requests and calls on the player object.
 * State callbacks meet in __SendState; waiting and moving pass a timer first, and a move start
 * pushes both timers ahead. OnHit reports the attack and appends a pushed victim to the sync
 * queue, where it stays until SendSyncPositions hands the batch to the stream. The nested bow
 * handler is loaded with two VIDs before a shot and reports the target point and the shot when
 * called back. Stream, player and character manager are fetched at the moment of use, and a step
 * whose partner is absent is skipped.
 */
#include "game/PythonPlayerEventHandler.h"

#include "actor/ActorInstance.h"
#include "base/Timer.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"

#include <cmath>

namespace
{
	IAbstractGameStream* Net() { return IAbstractGameStream::InstancePtr(); }

	CInstanceBase* FindInstance(uint32_t dwVID)
	{
		// VID 0 stands for no character, so a bow handler that was cleared resolves to null here
		// without a lookup.
		if (!dwVID || !CPythonCharacterManager::IsInstance())
			return nullptr;
		return CPythonCharacterManager::Instance().GetInstancePtr(dwVID);
	}

	bool IsFinite(const IActorEventHandler::SState& c_rk)
	{
		return std::isfinite(c_rk.fX) && std::isfinite(c_rk.fY) && std::isfinite(c_rk.fZ) && std::isfinite(c_rk.fRotation);
	}
}

CPythonPlayerEventHandler& CPythonPlayerEventHandler::GetSingleton()
{
	static CPythonPlayerEventHandler s_kHandler;
	return s_kHandler;
}

void CPythonPlayerEventHandler::Reset()
{
	m_kSyncQueue.clear();
	m_dwNextWaitingNotifyTime = 0;
	m_dwNextMovingNotifyTime  = 0;
	m_fLastX = m_fLastY = m_fLastZ = 0.0f;
	m_dwMoveSendInterval  = MOVE_SEND_INTERVAL_INIT;
	m_dwNextRoundTripTime = 0;
	m_bRoundTripRead      = false;
	// Null instances store VID 0, so a late fly callback after a reset finds no target and sends
	// no targeting request.
	m_kNormalBowAttack_FlyEventHandler_AutoClear.Set(nullptr, nullptr, nullptr);
}

void CPythonPlayerEventHandler::__SendState(const SState& c_rkState, uint32_t eFunc, uint32_t uArg)
{
	if (!IsFinite(c_rkState))
		return;
	if (IAbstractGameStream* pkNet = Net())
		pkNet->SendCharacterStatePacket(c_rkState.fX, c_rkState.fY, c_rkState.fZ, c_rkState.fRotation, eFunc, uArg);
}

void CPythonPlayerEventHandler::OnSyncing(const SState& c_rkState)
{
	// This is the reference point OnWaiting measures from. It is stored without a finite check, as
	// the sending is filtered separately.
	m_fLastX = c_rkState.fX;
	m_fLastY = c_rkState.fY;
	m_fLastZ = c_rkState.fZ;
}

void CPythonPlayerEventHandler::OnWaiting(const SState& c_rkState)
{
	const uint32_t c_dwNow = ElapsedMSec();
	if (!IsTimeReached(c_dwNow, m_dwNextWaitingNotifyTime))
		return;
	// The timer moves on before the distance test, so a character standing still is measured once
	// per interval and not on each call.
	m_dwNextWaitingNotifyTime = c_dwNow + WAIT_SEND_INTERVAL;
	const float c_fX = c_rkState.fX - m_fLastX, c_fY = c_rkState.fY - m_fLastY;
	// Squared distance against 1 squared: a shift of (3, 4) gives 25 and is sent, (0.5, 0.5) gives
	// 0.5 and is not. The negated form also returns when the sum is NaN. Height does not count.
	if (!(c_fX * c_fX + c_fY * c_fY >= 1.0f))
		return;
	// The reference moves only when a wait state goes out, so small shifts add up across calls
	// until they reach 1 unit together.
	OnSyncing(c_rkState);
	__SendState(c_rkState, CInstanceBase::COMMAND_WAIT, 0);
}

void CPythonPlayerEventHandler::OnMoving(const SState& c_rkState)
{
	const uint32_t c_dwNow = ElapsedMSec();
	if (!IsTimeReached(c_dwNow, m_dwNextMovingNotifyTime))
		return;
	m_dwNextMovingNotifyTime = c_dwNow + __GetMoveSendInterval();
	__SendState(c_rkState, CInstanceBase::COMMAND_MOVE, 0);
}

void CPythonPlayerEventHandler::OnMoveStart(const SState& c_rkState)
{
	const uint32_t c_dwNow = ElapsedMSec();
	// The start itself is sent at once. Pushing both timers ahead keeps OnMoving and OnWaiting
	// from sending a second state right behind it.
	m_dwNextWaitingNotifyTime = c_dwNow + WAIT_SEND_INTERVAL;
	m_dwNextMovingNotifyTime  = c_dwNow + __GetMoveSendInterval();
	__SendState(c_rkState, CInstanceBase::COMMAND_MOVE, 0);
}

// A stop and a warp go out without looking at the timers or touching them, because the end
// position must not be lost to pacing.
void CPythonPlayerEventHandler::OnStop(const SState& c_rkState) { __SendState(c_rkState, CInstanceBase::COMMAND_WAIT, 0); }
void CPythonPlayerEventHandler::OnWarp(const SState& c_rkState) { __SendState(c_rkState, CInstanceBase::COMMAND_WAIT, 0); }

void CPythonPlayerEventHandler::OnSetAffect(uint32_t dwAffect)
{
	if (CPythonPlayer::IsInstance())
		CPythonPlayer::Instance().SetAffect(dwAffect);
}

void CPythonPlayerEventHandler::OnResetAffect(uint32_t dwAffect)
{
	if (CPythonPlayer::IsInstance())
		CPythonPlayer::Instance().ResetAffect(dwAffect);
}

void CPythonPlayerEventHandler::OnClearAffects()
{
	if (CPythonPlayer::IsInstance())
		CPythonPlayer::Instance().ClearAffects();
}

void CPythonPlayerEventHandler::OnAttack(const SState& c_rkState, uint16_t wMotionIndex)
{
	__SendState(c_rkState, CInstanceBase::COMMAND_COMBO, wMotionIndex);
}

void CPythonPlayerEventHandler::OnUseSkill(const SState& c_rkState, uint32_t dwMotionValue, uint32_t dwArg)
{
	// The skill command is a flag merged into the motion value, so one field carries both; the
	// separate argument travels unchanged.
	__SendState(c_rkState, dwMotionValue | CInstanceBase::COMMAND_SKILL, dwArg);
}

// Works in two independent halves: the target change and attack request, then the push record.
// With isSendPacket false the attack request is left out, but a pushed victim is still queued.
void CPythonPlayerEventHandler::OnHit(uint32_t dwAttackType, CActorInstance& rkVictim, bool isSendPacket)
{
	const uint32_t c_dwVID = rkVictim.GetVirtualID();
	if (CPythonPlayer::IsInstance())
		CPythonPlayer::Instance().SetTarget(c_dwVID, false);
	IAbstractGameStream* pkNet = Net();
	if (isSendPacket && pkNet)
		pkNet->SendBattleAttackPacket(uint8_t(dwAttackType), c_dwVID);

	if (!rkVictim.IsPushed() || rkVictim.GetRace() == UNPUSHABLE_RACE)
		return;
	// The victim leaves the others it was pushed into before its place is sent.
	if (CPythonCharacterManager::IsInstance())
		CPythonCharacterManager::Instance().AdjustCollisionWithOtherObjects(&rkVictim);
	const SVector3 c_kStart = rkVictim.GetMapPosition();
	const SVector3 c_kDest  = rkVictim.GetPushEndMapPosition();
	// A float that is not finite has no defined conversion to int32_t, so such a victim is dropped
	// before the casts below, which cut toward zero (12.9 becomes 12).
	if (!std::isfinite(c_kStart.x) || !std::isfinite(c_kStart.y) || !std::isfinite(c_kDest.x) || !std::isfinite(c_kDest.y))
		return;
	SSyncPositionElement kElement;
	kElement.dwVID   = c_dwVID;
	kElement.lStartX = int32_t(c_kStart.x);
	kElement.lStartY = int32_t(c_kStart.y);
	kElement.lDestX  = int32_t(c_kDest.x);
	kElement.lDestY  = int32_t(c_kDest.y);
	m_kSyncQueue.push_back(kElement);
}

void CPythonPlayerEventHandler::OnChangeShape()
{
	if (CPythonPlayer::IsInstance())
		CPythonPlayer::Instance().EndKeyWalkingImmediately();
}

void CPythonPlayerEventHandler::SendSyncPositions()
{
	if (m_kSyncQueue.empty())
		return;
	if (IAbstractGameStream* pkNet = Net())
		pkNet->SendSyncPositionPacket(m_kSyncQueue.data(), m_kSyncQueue.size());
	// Cleared even when there is no stream: the queued places belong to this moment and would be
	// out of date if they were sent after a reconnect.
	m_kSyncQueue.clear();
}

// Gives the cached interval until the period has run out, then derives a new one as round trip
// plus 40, held within 65 to 150. A round trip of 60 gives 100, 10 gives 50 and is raised to 65,
// 200 gives 240 and is cut to 150.
uint32_t CPythonPlayerEventHandler::__GetMoveSendInterval()
{
	const uint32_t c_dwNow = ElapsedMSec();
	// The flag forces the first read. A start time of 0 alone would not do, since the signed
	// comparison calls 0 not yet reached once the clock is past half its range.
	if (m_bRoundTripRead && !IsTimeReached(c_dwNow, m_dwNextRoundTripTime))
		return m_dwMoveSendInterval;
	m_bRoundTripRead      = true;
	m_dwNextRoundTripTime = c_dwNow + ROUND_TRIP_PERIOD;
	uint32_t dwRoundTrip = 0;
	IAbstractGameStream* pkNet = Net();
	// A failed read or a round trip of 0 keeps the last interval. The next attempt still waits a
	// full period, as the time was set above.
	if (pkNet && pkNet->GetTcpRoundTrip(&dwRoundTrip) && dwRoundTrip != 0)
	{
		uint32_t dwInterval = dwRoundTrip + ROUND_TRIP_EXTRA;
		if (dwInterval < MOVE_SEND_INTERVAL_MIN)
			dwInterval = MOVE_SEND_INTERVAL_MIN;
		if (dwInterval > MOVE_SEND_INTERVAL_MAX)
			dwInterval = MOVE_SEND_INTERVAL_MAX;
		m_dwMoveSendInterval = dwInterval;
	}
	return m_dwMoveSendInterval;
}

CPythonPlayerEventHandler::CNormalBowAttack_FlyEventHandler_AutoClear&
CPythonPlayerEventHandler::GetNormalBowAttackFlyEventHandler(CInstanceBase* pkMain, CInstanceBase* pkTarget)
{
	// There is one handler object, so a new call overwrites the VIDs of the previous shot, and the
	// returned reference shows whatever was set last.
	m_kNormalBowAttack_FlyEventHandler_AutoClear.Set(this, pkMain, pkTarget);
	return m_kNormalBowAttack_FlyEventHandler_AutoClear;
}

void CPythonPlayerEventHandler::CNormalBowAttack_FlyEventHandler_AutoClear::Set(CPythonPlayerEventHandler* pkParent, CInstanceBase* pkMain, CInstanceBase* pkTarget)
{
	m_pkParent  = pkParent;
	m_dwMainVID = pkMain ? pkMain->GetVirtualID() : 0;
	SetTarget(pkTarget);
}

void CPythonPlayerEventHandler::CNormalBowAttack_FlyEventHandler_AutoClear::SetTarget(CInstanceBase* pkTarget)
{
	m_dwTargetVID = pkTarget ? pkTarget->GetVirtualID() : 0;
}

void CPythonPlayerEventHandler::CNormalBowAttack_FlyEventHandler_AutoClear::OnSetFlyTarget()
{
	CInstanceBase* pkTarget = FindInstance(m_dwTargetVID);
	if (!pkTarget)
		return;
	const SVector3 c_kPoint = pkTarget->GetGraphicThingInstancePtr()->GetFlyTargetPoint();
	if (!std::isfinite(c_kPoint.x) || !std::isfinite(c_kPoint.y) || !std::isfinite(c_kPoint.z))
		return;
	// The y sign is flipped between the graphics point and the position sent, the same flip the
	// player's input code applies to ground items.
	if (IAbstractGameStream* pkNet = Net())
		pkNet->SendFlyTargetingPacket(m_dwTargetVID, c_kPoint.x, -c_kPoint.y, c_kPoint.z);
}

void CPythonPlayerEventHandler::CNormalBowAttack_FlyEventHandler_AutoClear::OnShoot(uint32_t dwSkillIndex)
{
	if (IAbstractGameStream* pkNet = Net())
		pkNet->SendShootPacket(uint8_t(dwSkillIndex));
}
