// The character instance: the server's timed commands, walking and turning, skill motions,
// partner actions, damage numbers, death, the deform and render gates, the target searches
// and the server's corrections.
#include "game/InstanceBase.h"

#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/Timer.h"
#include "effect/EffectManager.h"
#include "game/CharacterWorkerPool.h"
#include "game/GameSwitches.h"
#include "game/PythonCharacterManager.h"
#include "graphics/Camera.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "actor/PhysicsWorld.h"
#include "actor/RaceData.h"
#include "ui/AbstractBackground.h"
#include "ui/AbstractPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Both gaps start at zero, and __ProcessFootsteps skips only distances that are not above the gap,
// so until they are set every change of position in range leaves dust.
float CInstanceBase::ms_fDustGap      = 0.0f;
float CInstanceBase::ms_fHorseDustGap = 0.0f;

namespace
{
	// The longest a command may wait for its time: a server clock running ahead of ours would
	// otherwise hold every command of the character for as long as the clocks disagree.
	constexpr int32_t c_lMaxNetworkDelay = 3000;
	// Milliseconds from the start of a walk towards a skill, attack or combo during which later
	// waits and moves are held back in the queue.
	constexpr uint32_t c_dwPendingDeadline = 1500;
	constexpr uint32_t c_dwRequeueDelay    = 50;

	bool s_isShowDirectionLine = false;

	// The clock is a 32-bit count of milliseconds that can wrap. Times taken from it are therefore
	// compared by the sign of their difference, not with a plain less-than.
	uint32_t GameNow() { return GetServerMillisecond(); }

	// Height is left out on purpose of the result: a slope or a wrong z in a command has no effect
	// on whether a character counts as near or arrived.
	float Distance2D(const SVector3& a, const SVector3& b)
	{
		const float dx = a.x - b.x, dy = a.y - b.y;
		return std::sqrt(dx * dx + dy * dy);
	}

	std::string Number(float f)
	{
		char sz[32];
		std::snprintf(sz, sizeof(sz), "%.1f", double(f));
		return sz;
	}
}

// Corrects by one turn only, so the input must lie within -540 to 540. The difference of two
// angles between 0 and 360 always does: 350 - 10 = 340 becomes -20, the short way round. Exactly
// 180 and -180 stay as they are.
float NormalizeAngle180(float fAngle)
{
	if (fAngle > 180.0f)
		return fAngle - 360.0f;
	if (fAngle < -180.0f)
		return fAngle + 360.0f;
	return fAngle;
}

// Measures the angle from the negative y axis: (0, -1) gives 0, (1, 0) gives 90, (0, 1) gives 180
// and (-1, 0) gives 270. The arc cosine covers only 0 to 180, so a negative x is mirrored to the
// other half. A zero vector gives 0.
float GetDegreeFromDirection(float fX, float fY)
{
	const float c_fLength = std::sqrt(fX * fX + fY * fY);
	if (c_fLength <= 0.0f)
		return 0.0f;
	const float c_fDot = -fY / c_fLength;	// against the negative y axis
	// Rounding can push the quotient a hair outside -1 to 1, where acos returns NaN; the clamp
	// prevents that.
	float       fDegree = std::acos(std::clamp(c_fDot, -1.0f, 1.0f)) * 180.0f / 3.141592f;
	if (fX < 0.0f)
		fDegree = 360.0f - fDegree;
	return fDegree;
}

// Takes pixel-space points and negates the y difference to get a world direction. From (0, 0), the
// point (100, 0) lies at 90 degrees and (0, 100) at 0. The same point twice gives 0.
float GetDegreeBetweenPoints(const SVector3& c_rkFrom, const SVector3& c_rkTo)
{
	float fDegree = GetDegreeFromDirection(c_rkTo.x - c_rkFrom.x, -(c_rkTo.y - c_rkFrom.y));
	if (fDegree < 0.0f)
		fDegree += 360.0f;
	// A tiny negative x can round to exactly 360 in GetDegreeFromDirection; it is folded to 0 so
	// the result stays below 360.
	if (fDegree >= 360.0f)
		fDegree -= 360.0f;
	return fDegree;
}

bool IsShowDirectionLine() { return s_isShowDirectionLine; }

// The flag is kept here for Render and also passed on to the actor code, so both must be switched
// through this function to agree.
void CInstanceBase::SetDirectionLine(bool isOn)
{
	s_isShowDirectionLine = isOn;
	SetActorDirectionLine(isOn);
}

// ---------------------------------------------------------------------------------------------
// The command queue

void CInstanceBase::PushCommand(uint32_t dwServerTime, const SVector3& c_rkPosition, float fRotation, uint32_t eFunc, uint32_t uArg)
{
	// The main instance takes no timed commands from here. Its queue can still hold a partner
	// action, which BeginPartnerAction puts in directly.
	if (IsMainInstance())
		return;
	// The difference is signed: a command stamped ahead of our clock is late by a negative
	// amount, not by four billion milliseconds.
	const int32_t c_lElapsed = int32_t(GameNow() - dwServerTime);
	// A running average, 70 parts old and 30 parts new: with a delay of 100 and a command 200 ms
	// old it becomes (7000 + 6000) / 100 = 130. The products are 64-bit because a wild elapsed
	// time multiplied by 30 would overflow 32 bits.
	int64_t       llDelay    = (int64_t(m_lNetworkDelay) * 70 + int64_t(c_lElapsed) * 30) / 100;
	llDelay = std::clamp<int64_t>(llDelay, -c_lMaxNetworkDelay, c_lMaxNetworkDelay);
	m_lNetworkDelay = int32_t(llDelay);

	SCommand kCommand;
	kCommand.m_dwCmdTime = dwServerTime;
	// Adding the averaged delay to the server's stamp keeps the spacing the server gave the
	// commands, whatever the jitter of their arrival. Stamp 10000 with delay 130 is due at 10130.
	// A negative delay wraps in the cast and so subtracts correctly.
	kCommand.m_dwChkTime = dwServerTime + uint32_t(m_lNetworkDelay);
	// However far the server's clock runs ahead, a command waits a few seconds at most.
	const uint32_t c_dwNow = GameNow();
	if (int32_t(kCommand.m_dwChkTime - c_dwNow) > c_lMaxNetworkDelay)
		kCommand.m_dwChkTime = c_dwNow + uint32_t(c_lMaxNetworkDelay);
	kCommand.m_fDstRot   = fRotation;
	kCommand.m_eFunc     = eFunc;
	kCommand.m_uArg      = uArg;
	kCommand.m_kPPosDst  = c_rkPosition;
	// The queue stays in order of arrival and isn't sorted by due time: a command that is due
	// earlier still waits behind the one in front of it.
	m_kMovementQueue.push_back(kCommand);
	__Note("push " + std::to_string(eFunc) + " at " + std::to_string(kCommand.m_dwChkTime));
}

// Counts the index down while walking the queue from the front. An index past the end gives 0.
uint32_t CInstanceBase::GetCommandExecutionTime(size_t uIndex) const
{
	for (const SCommand& c_rk : m_kMovementQueue)
	{
		if (uIndex-- == 0)
			return c_rk.m_dwChkTime;
	}
	return 0;
}

// The z passed in is ignored and replaced by the ground height at that x and y, so callers may
// hand over a command's point as it came.
void CInstanceBase::__SnapTo(const SVector3& c_rkPixelPosition)
{
	SVector3 kPosition = c_rkPixelPosition;
	kPosition.z        = __GetBackgroundHeight(kPosition.x, kPosition.y);
	SetPixelPosition(kPosition);
}

bool CInstanceBase::__HoldsWait() const
{
	// A wait the actor must not leave: a motion that can't be interrupted and isn't a move.
	return m_pkActor->IsWaiting() && !m_pkActor->IsInterruptibleMotion();
}

void CInstanceBase::__StopWalking(float fBlendTime)
{
	if (IsWalking() && !__HoldsWait())
		EndWalking(fBlendTime);
}

// The order matters: the heading is set first, then the facing. SetRotation recomputes the turning
// direction last, finds both angles equal and leaves no turn to play out.
void CInstanceBase::__SetAdvancingAndRotation(float fRotation)
{
	SetAdvancingRotation(fRotation);
	SetRotation(fRotation);
}

// Only prepares the walk; the walking motion is started by the caller. m_kWalkSrc and m_kWalkDst
// are the line on which UpdateMovement measures progress, and m_fDstRot is the facing to take on
// arrival, not the heading on the way.
void CInstanceBase::__Walk(const SVector3& c_rkDest, float fRotation)
{
	GetPixelPosition(&m_kWalkSrc);
	m_kWalkDst = c_rkDest;
	m_fDstRot  = fRotation;
	m_isGoing  = 1;
	// The actor works in world space, where y has the opposite sign to pixel space.
	m_pkActor->SetMovingTarget(SVector3(c_rkDest.x, -c_rkDest.y, c_rkDest.z));
	SetAdvancingRotation(GetDegreeBetweenPoints(m_kWalkSrc, m_kWalkDst));
}

// Plays a due command: near enough, the skill, attack, motion or partner action at once, the
// wait or move in place; else a walk towards its point, the action held as pending. True when
// a walk started (the queue waits for it).
bool CInstanceBase::__RunQueuedCommand(const SCommand& kCmd, float fDistance, uint32_t c_dwNow)
{
	const bool     c_isMain  = IsMainInstance();
	const uint32_t c_eFunc   = kCmd.m_eFunc;
	const bool     c_isSkill = (c_eFunc & COMMAND_SKILL) != 0;
	const bool     c_isNear  = fDistance < 50.0f;
	bool           bWalk     = false;
	if (c_isSkill)
	{
		if (c_isNear)
		{
			m_isGoing = 0;
			__SnapTo(kCmd.m_kPPosDst);
			__SetAdvancingAndRotation(kCmd.m_fDstRot);
			// The low seven bits of the function are the skill number. The argument carries two
			// things: its low four bits are passed on, and any value above 15 marks a moving
			// skill. For example, 19 gives argument 3 and moving.
			UseSkillMotion(0, c_eFunc & 0x7F, kCmd.m_uArg & 15, kCmd.m_uArg > 15);
		}
		else
		{
			__Walk(kCmd.m_kPPosDst, kCmd.m_fDstRot);
			// The skill is held until UpdateMovement sees the character arrive. The deadline
			// limits how long ProcessCommandQueue lets it hold back waits and moves.
			m_dwPendingCmd  = c_eFunc;
			m_dwCmdDeadline = c_dwNow + c_dwPendingDeadline;
			m_dwPendingArg  = kCmd.m_uArg;
			bWalk = true;
		}
	}
	else
	{
		switch (c_eFunc)
		{
			case COMMAND_WAIT:
				if (!c_isMain && fDistance <= 30.0f)
				{
					m_isGoing = 0;
					// A character in the middle of an action keeps its motion and facing, and only
					// its position is corrected.
					if (__IsBusy())
					{
						if (fDistance > 1.0f)
							__SnapTo(kCmd.m_kPPosDst);
					}
					else
					{
						__StopWalking(0.15f);
						__SnapTo(kCmd.m_kPPosDst);
						__SetAdvancingAndRotation(kCmd.m_fDstRot);
					}
				}
				else if (fDistance > 1.0f)
				{
					__Walk(kCmd.m_kPPosDst, kCmd.m_fDstRot);
					// No pending command means that arrival takes the default branch in
					// UpdateMovement: snap to the point, turn to the final rotation and stand.
					m_dwPendingCmd = 0;
					bWalk = true;
				}
				else
				{
					__SnapTo(kCmd.m_kPPosDst);
					__SetAdvancingAndRotation(kCmd.m_fDstRot);
				}
				break;
			case COMMAND_MOVE:
				if (fDistance > 1.0f)
				{
					__Walk(kCmd.m_kPPosDst, kCmd.m_fDstRot);
					// A pending move is not ended on arrival: UpdateMovement lets the character
					// walk on, so that the next move can follow without a stop.
					m_dwPendingCmd = COMMAND_MOVE;
					bWalk = true;
				}
				else
				{
					m_fDstRot = kCmd.m_fDstRot;
					m_isGoing = 0;
					__StopWalking(0.15f);
					__SetAdvancingAndRotation(kCmd.m_fDstRot);
				}
				break;
			case COMMAND_ATTACK:
			case COMMAND_COMBO:
				if (c_isNear)
				{
					m_isGoing = 0;
					__StopWalking(0.15f);
					__SnapTo(kCmd.m_kPPosDst);
					BlendRotation(kCmd.m_fDstRot, 0.1f);
					if (c_eFunc == COMMAND_ATTACK)
						AttackToward(kCmd.m_fDstRot);
					else
						ComboToward(kCmd.m_fDstRot, kCmd.m_uArg);
				}
				else
				{
					__Walk(kCmd.m_kPPosDst, kCmd.m_fDstRot);
					m_dwPendingCmd  = c_eFunc;
					m_dwCmdDeadline = c_dwNow + c_dwPendingDeadline;
					m_dwPendingArg  = kCmd.m_uArg;
					bWalk = true;
				}
				break;
			case COMMAND_MOTION:
				if (c_isNear)
				{
					__SnapTo(kCmd.m_kPPosDst);
					BlendRotation(kCmd.m_fDstRot, 0.1f);
					// The argument counts from motion index 33, so an argument of 2 plays motion
					// 35. UpdateMovement uses the same base when the motion had to wait for a
					// walk.
					PushOnceMotion(uint16_t(33 + kCmd.m_uArg), 0.1f);
				}
				else
				{
					__Walk(kCmd.m_kPPosDst, kCmd.m_fDstRot);
					m_dwPendingCmd = COMMAND_MOTION;
					m_dwPendingArg = kCmd.m_uArg;
					bWalk = true;
				}
				break;
			case COMMAND_PARTNER_ACTION:
				if (fDistance > 100.0f)
				{
					__Walk(kCmd.m_kPPosDst, kCmd.m_fDstRot);
					if (c_isMain)
						StartWalking();
					m_dwPendingCmd  = COMMAND_PARTNER_ACTION;
					m_dwPendingArg  = kCmd.m_uArg;
					m_dwPendingArg2 = kCmd.m_uTargetVID;
					// The point is stored apart from m_kWalkDst because a later move can redirect
					// the walk, while PartnerAction must still snap to the agreed place.
					m_kPendingPoint = kCmd.m_kPPosDst;
					bWalk = true;
				}
				else
					PartnerAction(kCmd.m_uArg, kCmd.m_uTargetVID, kCmd.m_kPPosDst);
				break;
			default:
				break;
		}
	}
	return bWalk;
}

// Plays the due commands in order until the front one isn't due yet, a walk starts or the
// character's state refuses one. A command is taken off before the checks, so one that meets a
// later break is gone unless it is put back explicitly; those behind it stay for the next frame.
void CInstanceBase::ProcessCommandQueue()
{
	bool isWalkStarted = false;
	while (!m_kMovementQueue.empty())
	{
		const uint32_t c_dwNow = GameNow();
		SCommand       kCmd    = m_kMovementQueue.front();
		// The signed difference survives a wrap of the clock: due at 5 with the clock at
		// 0xFFFFFFFB gives 10, so the command still waits.
		if (int32_t(kCmd.m_dwChkTime - c_dwNow) > 0)
			break;
		m_kMovementQueue.pop_front();

		SVector3 kPosition;
		GetPixelPosition(&kPosition);
		float          fDistance = Distance2D(kCmd.m_kPPosDst, kPosition);
		const bool     c_isMain  = IsMainInstance();
		const uint32_t c_eFunc   = kCmd.m_eFunc;
		const bool     c_isSkill = (c_eFunc & COMMAND_SKILL) != 0;
		__Note("cmd " + std::to_string(c_eFunc) + " d " + Number(fDistance));

		// A wait or a move must not cut short the walk to a pending attack: it comes back in
		// 50 ms until the attack was played or its deadline passed.
		if (!c_isMain && (c_eFunc == COMMAND_WAIT || c_eFunc == COMMAND_MOVE) && m_isGoing && IsWalking() && m_dwCmdDeadline != 0)
		{
			const bool c_isAttackPending = m_dwPendingCmd == COMMAND_ATTACK || m_dwPendingCmd == COMMAND_COMBO || (m_dwPendingCmd & COMMAND_SKILL);
			if (c_isAttackPending && int32_t(m_dwCmdDeadline - c_dwNow) > 0)
			{
				// Put back at the front with a new time, the command keeps its place, and
				// everything behind it waits as well.
				kCmd.m_dwChkTime = c_dwNow + c_dwRequeueDelay;
				m_kMovementQueue.push_front(kCmd);
				break;
			}
			// Reached when the deadline has passed or what is pending isn't an attack, combo or
			// skill. Clearing it lets this and later waits and moves through.
			m_dwCmdDeadline = 0;
		}

		if (!c_isMain && IsWalking())
		{
			// A character that is already walking is only redirected: the motion isn't restarted
			// and m_kWalkSrc stays the old start, so progress is still measured from there.
			if (c_eFunc == COMMAND_MOVE)
			{
				m_fDstRot = kCmd.m_fDstRot;
				SetAdvancingRotation(kCmd.m_fDstRot);
				m_kWalkDst = kCmd.m_kPPosDst;
				m_pkActor->SetMovingTarget(SVector3(kCmd.m_kPPosDst.x, -kCmd.m_kPPosDst.y, kCmd.m_kPPosDst.z));
				break;
			}
			// Any other command ends the walk first. The flag is cleared separately because
			// __StopWalking does nothing when the actor holds a wait.
			__StopWalking(0.15f);
			m_isGoing = 0;
		}

		if (!c_isMain && IsPC() && !IsDead())
		{
			const bool c_isAction = c_eFunc == COMMAND_ATTACK || c_eFunc == COMMAND_COMBO || c_isSkill || c_eFunc == COMMAND_MOVE;
			// A move counts as stuck only in a knockdown. Attacks, combos and skills also do when
			// a busy motion can't be interrupted.
			const bool c_isStuck  = m_pkActor->IsKnockDown() || (c_eFunc != COMMAND_MOVE && __IsBusy() && !m_pkActor->IsInterruptibleMotion());
			if (c_isAction && c_isStuck)
			{
				const float c_fDuration = m_pkActor->GetMotionDuration(m_pkActor->GetCurrentMotionKey());
				// Once half of the blocking motion has played, it is cut off so that the command
				// can take effect. A motion of 1.2 seconds gives way from 0.6 on; before that it
				// stays, and a knocked-down character then loses the command below.
				if (c_fDuration > 0.0f && m_pkActor->GetCurrentMotionTime() >= c_fDuration * 0.5f)
					m_pkActor->InterceptMotionLoop(1, 0.1f);
			}
		}

		if (!m_pkActor->CanAct() || m_pkActor->IsKnockDown())
		{
			Tracef("vid=%d \xbf\xf2\xc1\xf7\xc0\xcf \xbc\xf6 \xbe\xf8\xb4\xc2 \xbb\xf3\xc5\xc2\xb6\xf3 \xbd\xba\xc5\xb5 IsDead=%d, IsKnockDown=%d\n", static_cast<int>(GetVirtualID()),
			       IsDead() ? 1 : 0, m_pkActor->IsKnockDown() ? 1 : 0);
			__Note("dropped " + std::to_string(c_eFunc));
			break;
		}
		const uint16_t c_wMotion = m_pkActor->GetCurrentMotionIndex();
		// While one of the motions 309 to 316 plays, the command is consumed without effect.
		if (c_wMotion >= 309 && c_wMotion <= 316)
			break;
		// BeginPartnerAction clears this flag on both characters. Until PartnerAction sets it
		// again, other commands are taken off and discarded, so that nothing moves the pair apart.
		if (m_dwSyncFlag == 0 && c_eFunc != COMMAND_PARTNER_ACTION)
			break;

		// Between 50 and 80 units the attack is played at once instead of after a walk of a few
		// steps. A distance of 65 becomes 0, which counts as near, and the snap to the command's
		// point closes the gap.
		if (!c_isMain && (c_eFunc == COMMAND_ATTACK || c_eFunc == COMMAND_COMBO || c_isSkill) && fDistance >= 50.0f && fDistance <= 80.0f)
			fDistance = 0.0f;

		if (__RunQueuedCommand(kCmd, fDistance, c_dwNow))
		{
			isWalkStarted = true;
			break;
		}
	}
	// A walk that was merely redirected must not restart its loop, hence the check.
	if (isWalkStarted && !IsWalking())
		StartWalking();
}

// ---------------------------------------------------------------------------------------------
// Walking and turning

void CInstanceBase::StartWalking()
{
	// Starts the motion only; heading and destination are the caller's to set. When both affects
	// are on, the first one decides and only its effect is attached.
	m_pkActor->RestartMovingLoop();
	if (IsAffect(AFFECT_GYEONGGONG))
		AttachKeyedEffect(44);
	else if (IsAffect(AFFECT_KWAESOK))
		AttachKeyedEffect(51);
	__Note("walk");
}

void CInstanceBase::EndWalking(float fBlendingTime)
{
	// Cleared before the early return below, so steering to a point stops even when the motion is
	// left alone.
	m_isGoing = 0;
	// A push, knockdown or hit reaction keeps its own motion; the wait motion set below would cut
	// it short.
	if (!IsWalking() && (m_pkActor->IsPushed() || m_pkActor->IsKnockDown() || m_pkActor->IsInHitReaction()))
		return;
	// When no turn to a target rotation is still running, the main character ends its walk facing
	// the way it was heading, even if it hadn't fully turned there yet.
	if (IsMainInstance() && std::fabs(m_pkActor->GetRotation() - m_pkActor->GetTargetRotation()) < 1.0f)
		m_pkActor->SetRotation(m_pkActor->GetAdvancingRotation());
	m_pkActor->SetWaitMotion(fBlendingTime);
	if (IsAffect(AFFECT_GYEONGGONG))
		DetachKeyedEffect(44);
	else if (IsAffect(AFFECT_KWAESOK))
		DetachKeyedEffect(51);
	__Note("stop walking");
}

void CInstanceBase::Stop()
{
	if (!__HoldsWait())
		EndWalking(0.15f);
	// The event goes out even when a held wait kept the motion from being changed.
	m_pkActor->SendEventStop();
}

void CInstanceBase::MoveInDirection(float fRotation)
{
	if (!m_pkActor->CanAct())
		return;
	if (IsWalking())
	{
		m_isGoing = 0;	// a walk to a point gives way to the direction
		SetAdvancingRotation(fRotation);
		return;
	}
	if (__IsBusy())
		return;
	m_isGoing = 0;
	SetAdvancingRotation(fRotation);
	StartWalking();
	GetPixelPosition(&m_kWalkSrc);
	const float c_fRadian = fRotation * 3.141592f / 180.0f;
	// (0, -1, 0) turned by the rotation in world space, y negated back into pixel space.
	const float c_fWorldX = std::sin(c_fRadian);
	const float c_fWorldY = -std::cos(c_fRadian);
	// The point lies 300 units ahead: at 90 degrees x grows by 300, at 0 degrees pixel y does. As
	// m_isGoing is 0, UpdateMovement neither steers to this point nor stops at it.
	m_kWalkDst = SVector3(m_kWalkSrc.x + c_fWorldX * 300.0f, m_kWalkSrc.y - c_fWorldY * 300.0f, m_kWalkSrc.z);
	m_pkActor->SetMovingTarget(SVector3(m_kWalkDst.x, -m_kWalkDst.y, m_kWalkDst.z));
}

// Doesn't move the character itself: the manager's WalkToPoint gets the point and the straight
// direction to it, and its answer is returned. Without a manager the result is false.
bool CInstanceBase::MoveToDestPosition(const SVector3& c_rkPixelPosition)
{
	SVector3 kPosition;
	GetPixelPosition(&kPosition);
	const float c_fDegree = GetDegreeBetweenPoints(kPosition, c_rkPixelPosition);
	if (!CPythonCharacterManager::IsInstance())
		return false;
	return CPythonCharacterManager::Instance().WalkToPoint(*this, c_rkPixelPosition, c_fDegree);
}

bool CInstanceBase::IsPositionDifferent(const SVector3& c_rkPixelPosition) const
{
	SVector3 kPosition;
	GetPixelPosition(&kPosition);
	// An exact comparison without tolerance, and without height: the smallest difference in x or y
	// counts as another place.
	return !(kPosition.x == c_rkPixelPosition.x) || !(kPosition.y == c_rkPixelPosition.y);
}

bool CInstanceBase::MoveToDestPixelPosition(const SVector3& c_rkPixelPosition, float fRotation)
{
	// The result tells the caller whether the click was used up: true also when the character only
	// turned or already stood there, false when it could not take the click now.
	if (m_pkActor->IsUnableToMove())
		return false;
	// A charge keeps its own way: the click only turns it.
	if (m_pkActor->IsChargeSkill())
	{
		SetAdvancingRotation(fRotation);
		return true;
	}
	// An attack plays to its end and a sleeper stays: the caller keeps the click for later.
	if (__IsBusy() || m_pkActor->IsSleepAffect())
		return false;
	if (!IsPositionDifferent(c_rkPixelPosition))
	{
		if (!m_pkActor->IsWaiting())
			EndWalking(0.15f);
		return true;
	}
	GetPixelPosition(&m_kWalkSrc);
	// The height of the start is kept, since the z of a clicked point isn't used for walking.
	m_kWalkDst = SVector3(c_rkPixelPosition.x, c_rkPixelPosition.y, m_kWalkSrc.z);
	m_pkActor->SetMovingTarget(SVector3(m_kWalkDst.x, -m_kWalkDst.y, m_kWalkDst.z));
	m_fDstRot = fRotation;
	m_isGoing = 1;
	if (!IsWalking())
		StartWalking();
	// Turned toward the point; the turning speed is the one the actor had.
	SetAdvancingRotationToward(m_kWalkSrc, m_kWalkDst);
	return true;
}

bool CInstanceBase::GoToDestPosition(const SVector3& c_rkPixelPosition)
{
	if (!MoveToDestPosition(c_rkPixelPosition))
		return false;
	// Forgotten only once the walk was accepted: otherwise the arrival at the new point would
	// carry out the partner action of the old one.
	m_dwPendingCmd = 0;
	return true;
}

// Sets the way to turn: 2 for growing degrees, 1 for falling ones, 0 when facing and heading
// agree. Facing 350 and heading 10, the difference of -340 becomes 20, so it turns upwards through
// 0. Call it after a change of either angle.
void CInstanceBase::__RecomputeRotatingDirection()
{
	const float c_fDiff = NormalizeAngle180(m_pkActor->GetAdvancingRotation() - m_pkActor->GetRotation());
	if (std::fabs(c_fDiff) < 0.0001f)
		m_dwRotatingDirection = 0;
	else
		m_dwRotatingDirection = c_fDiff > 0.0f ? 2 : 1;
}

void CInstanceBase::SetAdvancingRotation(float fRotation)
{
	const float c_fTurn = std::fabs(NormalizeAngle180(fRotation - m_pkActor->GetRotation()));
	// A turn of more than 45 degrees runs at full speed, a smaller one at five twelfths of it: a
	// maximum of 360 gives 150. This must be worked out before the heading is stored, from the
	// facing the character has now.
	m_fRotSpd = c_fTurn > 45.0f ? m_fMaxRotSpd : m_fMaxRotSpd * 5.0f / 12.0f;
	if (fRotation >= 360.0f)
		fRotation -= 360.0f;
	else if (fRotation < 0.0f)
		fRotation += 360.0f;
	m_pkActor->SetAdvancingRotation(fRotation);
	__RecomputeRotatingDirection();
}

void CInstanceBase::SetAdvancingRotationFromDirection(const SVector3& c_rkDirection)
{
	float fDegree = GetDegreeFromDirection(c_rkDirection.x, -c_rkDirection.y);
	// GetDegreeFromDirection can return exactly 360 for a direction just left of the axis.
	if (fDegree >= 360.0f)
		fDegree -= 360.0f;
	m_pkActor->SetAdvancingRotation(fDegree);
	__RecomputeRotatingDirection();
}

void CInstanceBase::SetAdvancingRotationToward(const SVector3& c_rkFrom, const SVector3& c_rkTo)
{
	SetAdvancingRotationFromDirection(SVector3(c_rkTo.x - c_rkFrom.x, c_rkTo.y - c_rkFrom.y, 0.0f));
}

void CInstanceBase::SetRotation(float fRotation)
{
	m_pkActor->SetRotation(fRotation);
	__RecomputeRotatingDirection();
}

void CInstanceBase::BlendRotation(float fRotation, float fBlendTime)
{
	m_pkActor->BlendRotation(fRotation, fBlendTime);
}

// Turns at once, and writes to the actor directly so that the turning speed stays as it was. With
// both angles equal there is nothing left to turn. Two characters on the same spot face 0 degrees.
void CInstanceBase::LookAt(const CInstanceBase& c_rkOther)
{
	SVector3 kFrom, kTo;
	GetPixelPosition(&kFrom);
	c_rkOther.GetPixelPosition(&kTo);
	const float c_fDegree = GetDegreeBetweenPoints(kFrom, kTo);
	m_pkActor->SetRotation(c_fDegree);
	m_pkActor->SetAdvancingRotation(c_fDegree);
	m_dwRotatingDirection = 0;
}

void CInstanceBase::UpdateMovement()
{
	SVector3 kPosition;
	GetPixelPosition(&kPosition);
	const SVector3 c_kOffset = m_pkActor->GetPositionOffset();
	// The actor's offset is in world space, so its y is subtracted to give the pixel position
	// after this frame's step.
	const SVector3 c_kNext(kPosition.x + c_kOffset.x, kPosition.y - c_kOffset.y, kPosition.z);
	const float    d = Distance2D(kPosition, m_kWalkSrc);
	const float    f = Distance2D(c_kNext, m_kWalkSrc);
	const float    h = Distance2D(m_kWalkDst, m_kWalkSrc);
	// Measured from the start of the walk: d is the way done, f the way after this step, h the
	// whole way and l what is left. With h = 1000, d = 990 and a step of 15, f is 1005: the step
	// crosses the end, and that counts as arrival for other characters.
	const float    l = h - d;

	if (m_isGoing && IsWalking())
	{
		if (IsMainInstance())
		{
			SetAdvancingRotation(GetDegreeBetweenPoints(m_kWalkSrc, m_kWalkDst));
			// The main character stops once it has covered the full length of the walk, and then
			// carries out a waiting partner action.
			if (l <= 0.0f)
			{
				EndWalking(0.15f);
				m_isGoing = 0;
				if (m_dwPendingCmd == COMMAND_PARTNER_ACTION)
				{
					m_dwPendingCmd = 0;
					PartnerAction(m_dwPendingArg, m_dwPendingArg2, m_kPendingPoint);
				}
			}
		}
		else
		{
			SetAdvancingRotation(GetDegreeBetweenPoints(m_kWalkSrc, m_kWalkDst));
			// More than 100 units past the end, as a pending move can get by walking on, the
			// character turns back: the walk restarts from here towards the same point. With the
			// move no longer pending, the next arrival snaps and stands.
			if (l < -100.0f)
			{
				m_kWalkSrc = kPosition;
				SetAdvancingRotation(GetDegreeBetweenPoints(kPosition, m_kWalkDst));
				if (m_dwPendingCmd == COMMAND_MOVE)
					m_dwPendingCmd = 0;
			}
			else if (h >= d && f >= h)
			{
				__Note("arrive " + std::to_string(m_dwPendingCmd));
				if (IsDead() || m_pkActor->IsKnockDown())
					m_isGoing = 0;
				else
				{
					const uint32_t c_dwPending = m_dwPendingCmd;
					switch (c_dwPending)
					{
						// Nothing happens on purpose: the character keeps walking until another
						// command comes or it has overshot by more than 100 units.
						case COMMAND_MOVE:
							break;
						case COMMAND_ATTACK:
							EndWalking(0.15f);
							__SnapTo(m_kWalkDst);
							__SetAdvancingAndRotation(m_fDstRot);
							AttackToward(m_fDstRot);
							break;
						case COMMAND_COMBO:
							EndWalking(0.15f);
							__SnapTo(m_kWalkDst);
							ComboToward(m_fDstRot, m_dwPendingArg);
							break;
						case COMMAND_MOTION:
							EndWalking(0.15f);
							__SnapTo(m_kWalkDst);
							__SetAdvancingAndRotation(m_fDstRot);
							PushOnceMotion(uint16_t(33 + m_dwPendingArg), 0.1f);
							break;
						case COMMAND_PARTNER_ACTION:
							m_isGoing = 0;
							m_dwPendingCmd = 0;
							EndWalking(0.15f);
							PartnerAction(m_dwPendingArg, m_dwPendingArg2, m_kPendingPoint);
							break;
						default:
							// The walk isn't ended here. UseSkillMotion decides that: a moving
							// skill keeps walking, any other stops first.
							if (c_dwPending & COMMAND_SKILL)
							{
								m_pkActor->SetAdvancingRotation(m_fDstRot);
								BlendRotation(m_fDstRot, 0.1f);
								UseSkillMotion(0, c_dwPending & 0x7F, m_dwPendingArg & 15, m_dwPendingArg > 15);
							}
							else
							{
								__SnapTo(m_kWalkDst);
								SetAdvancingRotation(m_fDstRot);
								BlendRotation(m_fDstRot, 0.1f);
								if (!__HoldsWait())
									EndWalking(0.15f);
							}
							break;
					}
					// An action is forgotten so that it plays once. A move stays pending because
					// the overshoot check above has to recognize it.
					if (c_dwPending != COMMAND_MOVE)
						m_dwPendingCmd = 0;
				}
			}
		}
	}

	if (IsWalking() || m_pkActor->IsMoving())
	{
		float       r = m_pkActor->GetRotation();
		const float a = m_pkActor->GetAdvancingRotation();
		if (m_dwRotatingDirection)
		{
			// The turn ends when the remaining difference changes sign or vanishes. Facing 350,
			// heading 10 and a step of 30: 20 degrees were left, the new angle is 20, and -10 are
			// left, so the facing is set to exactly 10. Without this it would swing around the
			// heading.
			const float c_fStep = m_fRotSpd * m_pkActor->GetAverageElapsed();
			const float c_fBefore = NormalizeAngle180(a - r);
			r = m_dwRotatingDirection == 2 ? r + c_fStep : r - c_fStep;
			// Adding 360 first keeps fmod from returning a negative angle after a downward step
			// through 0.
			r = std::fmod(r + 360.0f, 360.0f);
			const float c_fAfter = NormalizeAngle180(a - r);
			if ((c_fBefore > 0.0f) != (c_fAfter > 0.0f) || std::fabs(c_fAfter) < 0.0001f)
			{
				m_dwRotatingDirection = 0;
				r = a;
			}
			m_pkActor->SetRotation(r);
		}
		__ProcessFootsteps();
	}

	// A moving actor (or a charge) tells its handler every frame whether it moved; the player's
	// handler paces the state messages it sends from them.
	if (m_pkActor->IsMoving() || m_pkActor->IsChargeSkill())
	{
		if (m_pkActor->HasPendingOffset())
			m_pkActor->SendEventMoving();
		else
			m_pkActor->SendEventWaiting();
	}
}

// Players leave dust up to 2000 units from the main character, others up to 1000. Without a main
// instance there is none.
bool CInstanceBase::IsFootstepRange() const
{
	CInstanceBase* pkMain = __GetMainInstance();
	if (!pkMain)
		return false;
	const float c_fRange = IsPC() ? 2000.0f : 1000.0f;
	return Distance2D(pkMain->GetActorPosition(), GetActorPosition()) < c_fRange;
}

void CInstanceBase::__ProcessFootsteps()
{
	if (!IsFootstepRange())
		return;
	SVector3 kPosition;
	GetPixelPosition(&kPosition);
	const float c_fGap = IsMountingHorse() ? ms_fHorseDustGap : ms_fDustGap;
	if (Distance2D(kPosition, m_kFootstepPosition) <= c_fGap)
		return;
	// Stored only when dust was placed, so short steps add up until their distance from the last
	// dust exceeds the gap.
	m_kFootstepPosition = kPosition;
	AttachSpecialEffect(IsMountingHorse() ? EFFECT_HORSE_DUST : EFFECT_DUST);
}

// Commands run first so that a walk started by one is already steered in the same frame. At most
// one damage number is shown per call.
void CInstanceBase::Update()
{
	++ms_dwUpdateCounter;
	ProcessCommandQueue();
	UpdateMovement();
	ProcessDamage();
}

// ---------------------------------------------------------------------------------------------
// Actions

bool CInstanceBase::UseSkillMotion(uint32_t dwFlag, uint32_t dwSkill, uint32_t dwArg, bool isMoving)
{
	if (IsDead() || m_pkActor->IsStun() || m_pkActor->IsKnockDown())
		return false;
	if (isMoving)
	{
		if (!IsWalking())
			StartWalking();
		// A moving skill goes on along the line from m_kWalkSrc to m_kWalkDst, so UpdateMovement
		// keeps steering it.
		m_isGoing = 1;
	}
	else
	{
		if (IsWalking())
			EndWalking(0.15f);
		m_isGoing = 0;
	}
	m_pkActor->SetAdvancingRotation(m_pkActor->GetRotation());
	// A flag that isn't zero goes to the motion unchanged. Only with flag 0 does a moving skill
	// get the charge value.
	const uint32_t c_dwUserValue = (dwFlag == 0 && isMoving) ? uint32_t(CActorInstance::CHARGE_SKILL_USER_VALUE) : dwFlag;
	// Skill motions start at 50, so skill 3 plays motion 53.
	m_pkActor->InterceptMotionOnce(uint16_t(dwSkill + 50), 0.1f, c_dwUserValue, 1.0f);
	m_pkActor->SendEventUseSkill(dwSkill, dwArg, isMoving);
	__Note("skill " + std::to_string(dwSkill) + " arg " + std::to_string(dwArg));
	return true;
}

// Serves the commands of the queue: unlike NEW_AttackToDirection, it neither checks the
// character's state nor looks for combos, and reports no refusal.
void CInstanceBase::AttackToward(float fRotation)
{
	if (!__HoldsWait())
		__StopWalking(0.15f);
	m_isGoing = 0;
	m_pkActor->NormalAttack(fRotation, 0.1f);
	__Note("attack " + Number(fRotation));
}

bool CInstanceBase::NEW_AttackToDirection(float fRotation)
{
	if (IsDead() || !CanAct() || m_pkActor->IsSkillMotion())
		return false;
	// A race with combos for the mode (a mounted one cycles its own) takes the input as a combo
	// step; one without plays its normal attack.
	CRaceData::TComboData* pkCombo = nullptr;
	CRaceData*             pkRace  = m_pkActor->GetRaceDataPointer();
	const uint16_t         c_wType = m_pkActor->GetComboType();
	// A mounted character may use combo type 0, on foot the type must not be 0. A race without
	// data for this mode and type, or with an empty list, falls through to the normal attack.
	const bool c_bCombo = (IsMountingHorse() || c_wType != 0) && pkRace &&
	                      pkRace->GetComboDataPointer(m_pkActor->GetMotionMode(), c_wType, &pkCombo) && pkCombo && !pkCombo->empty();
	if (c_bCombo)
	{
		// A combo takes the input when its step allows it (the next step reserved, or refused).
		if (!__HoldsWait())
			__StopWalking(0.15f);
		m_isGoing = 0;
		if (!m_pkActor->InputComboAttack(fRotation))
			return false;
		__Note("combo input " + Number(fRotation));
		return true;
	}
	// A walk ends for the swing; a swing still playing goes on (a normal attack that allows it is
	// cut off only near its end), as does a hit reaction.
	if (!__HoldsWait())
		__StopWalking(0.15f);
	if (!m_pkActor->RequestNormalAttack(fRotation))
		return false;
	m_isGoing = 0;
	__Note("attack " + Number(fRotation));
	return true;
}

void CInstanceBase::ComboToward(float fRotation, uint32_t dwArg)
{
	if (!__HoldsWait())
		__StopWalking(0.15f);
	m_isGoing = 0;
	m_pkActor->ComboAttack(dwArg, fRotation, 0.1f);
	__Note("combo " + std::to_string(dwArg));
}

bool CInstanceBase::PushLoopMotion(uint16_t wMotion, float fBlendTime, float fSpeed)
{
	__Note("loop motion " + std::to_string(wMotion));
	return m_pkActor->InterceptMotionLoopByIndex(wMotion, fBlendTime, fSpeed);
}

bool CInstanceBase::PushOnceMotion(uint16_t wMotion, float fBlendTime, float fSpeed)
{
	__Note("once motion " + std::to_string(wMotion));
	return m_pkActor->InterceptMotionOnceByIndex(wMotion, fBlendTime, fSpeed);
}

void CInstanceBase::BeginPartnerAction(CInstanceBase& rkPartner, uint16_t wMotionA, uint16_t wMotionB)
{
	// Both characters go to the looped motion 1 before the meeting, except one that is held in a
	// motion it must not leave.
	for (CInstanceBase* pk : {this, &rkPartner})
	{
		if (!pk->__HoldsWait())
			pk->m_pkActor->InterceptMotionLoop(1, 0.05f);
	}
	SVector3 kMine, kPartner;
	GetPixelPosition(&kMine);
	rkPartner.GetPixelPosition(&kPartner);
	SVector3    kDir      = kMine - kPartner;
	const float c_fLength = std::sqrt(kDir.x * kDir.x + kDir.y * kDir.y);
	SVector3    kPoint    = kPartner;
	// The meeting point lies 100 units from the partner on the line to this character: with the
	// partner at (0, 0) and this one at (300, 400), the length is 500 and the point (60, 80). On
	// the same spot there is no direction, and the partner's own position is used.
	if (c_fLength > 0.0f)
		kPoint = SVector3(kPartner.x + kDir.x / c_fLength * 100.0f, kPartner.y + kDir.y / c_fLength * 100.0f, kPartner.z);

	SCommand kCommand;
	// The command goes into the queue directly, due in 500 ms: PushCommand would refuse it for the
	// main instance and add the network delay.
	kCommand.m_dwCmdTime  = GameNow() + 500;
	kCommand.m_dwChkTime  = kCommand.m_dwCmdTime;
	kCommand.m_eFunc      = COMMAND_PARTNER_ACTION;
	// Two motions share one argument, the second in the high 16 bits and the first in the low
	// ones. PartnerAction takes them apart: this character plays the high one, the partner the low
	// one.
	kCommand.m_uArg       = (uint32_t(wMotionB) << 16) | (wMotionA & 0xFFFFu);
	kCommand.m_uTargetVID = rkPartner.GetVirtualID();
	kCommand.m_kPPosDst   = kPoint;
	m_kMovementQueue.push_back(kCommand);
	// Blocks other commands for both until PartnerAction sets the flags again.
	ClearSyncFlag();
	rkPartner.ClearSyncFlag();
	__Note("partner begin " + std::to_string(rkPartner.GetVirtualID()));
}

void CInstanceBase::PartnerAction(uint32_t dwArg, uint32_t dwPartnerVID, const SVector3& c_rkPoint)
{
	if (IsWalking())
		EndWalking(0.0f);
	// Set before the partner is looked up, so that this character's queue opens again even if the
	// partner has gone.
	SetSyncFlag();
	__SnapTo(c_rkPoint);
	CInstanceBase* pkPartner = CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetInstancePtr(dwPartnerVID) : nullptr;
	if (!pkPartner)
		return;
	pkPartner->SetSyncFlag();
	if (pkPartner->IsWalking())
		pkPartner->EndWalking(0.15f);
	// Both turn only after the snap, since the angles depend on where they finally stand.
	LookAt(*pkPartner);
	pkPartner->LookAt(*this);
	// Each motion is shifted by the other one's race modulo 4: a base of 200 with a partner of
	// race 6 plays 202.
	m_pkActor->InterceptMotionOnce(uint16_t((dwArg >> 16) + pkPartner->GetRace() % 4), 0.1f, 0, 1.0f);
	pkPartner->m_pkActor->InterceptMotionOnce(uint16_t((dwArg & 0xFFFF) + GetRace() % 4), 0.1f, 0, 1.0f);
	__Note("partner " + std::to_string(dwPartnerVID));
}

// ---------------------------------------------------------------------------------------------
// Damage numbers

void CInstanceBase::AddDamageEffect(uint32_t dwDamage, uint8_t byFlag, bool isSelf, bool isVisible)
{
	// With the display off nothing is queued, so switching it on later doesn't bring up old
	// numbers.
	if (!IsShowDamage())
		return;
	SDamage kDamage;
	kDamage.m_dwDamage  = dwDamage;
	kDamage.m_byFlag    = byFlag;
	kDamage.m_isSelf    = isSelf ? 1 : 0;
	kDamage.m_isVisible = isVisible ? 1 : 0;
	m_DamageQueue.push_back(kDamage);
}

void CInstanceBase::ProcessDamage()
{
	if (m_DamageQueue.empty())
		return;
	const SDamage c_kDamage = m_DamageQueue.front();
	// Taken off before anything can return, so an entry that isn't drawn can't block those behind
	// it.
	m_DamageQueue.pop_front();

	CCamera* pkCamera = CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	float    fAngle = 0.0f, fScale = 1.0f;
	if (pkCamera)
	{
		const SVector3 c_kEye = pkCamera->GetEye(), c_kTarget = pkCamera->GetTarget();
		// The camera's points are in world space, so y is negated for the pixel-space helper. The
		// angle runs from the target to the eye.
		fAngle = GetDegreeBetweenPoints(SVector3(c_kTarget.x, -c_kTarget.y, 0.0f), SVector3(c_kEye.x, -c_kEye.y, 0.0f));
		// Keeps distant numbers readable: up to a camera distance of 3500 the scale is 1, at 7000
		// it is 2 with a spacing of 60, and from 10500 on it stays at 3.
		fScale = std::clamp(pkCamera->GetDistance() / 3500.0f, 1.0f, 3.0f);
	}
	const int c_iSpacing = int(fScale * 30.0f);
	SVector3  kPosition  = m_pkActor->GetPositionVectorRef();
	kPosition.z += m_pkActor->GetHeight();
	const SVector3 c_kRotation(0.0f, 0.0f, fAngle);
	CEffectManager* pkEffects = CEffectManager::IsInstance() ? &CEffectManager::Instance() : nullptr;

	// A dodge or block comes before everything else: the amount, the colors and the visible flag
	// play no part in it.
	if (c_kDamage.m_byFlag & (DAMAGE_DODGE | DAMAGE_BLOCK))
	{
		const uint32_t c_eType = c_kDamage.m_isSelf ? EFFECT_DAMAGE_MISS : EFFECT_DAMAGE_TARGETMISS;
		__Note("damage miss " + std::to_string(c_eType));
		// The miss grows with the camera's distance as the digits do.
		if (pkEffects)
		{
			const uint32_t c_dwIndex = pkEffects->CreateEffect(GetRegisteredEffectID(c_eType), kPosition, c_kRotation);
			if (pkEffects->SelectEffectInstance(c_dwIndex))
				pkEffects->SetSelectedEffectParticleValue(fScale);
		}
		return;
	}

	std::string strPrefix;
	uint32_t    eType = EFFECT_DAMAGE_TARGET;
	// The order decides: poison first, when colors are on, then the character's own damage, and
	// both appear whatever the visible flag says. Only damage to others depends on it.
	if (IsColoredDamage() && (c_kDamage.m_byFlag & DAMAGE_POISON))
	{
		strPrefix = "poison_";
		eType     = EFFECT_DAMAGE_POISON;
	}
	else if (c_kDamage.m_isSelf)
	{
		strPrefix = "damage_";
		// Own damage alternates between two effects from one number to the next.
		eType     = m_dwOwnDamageToggle ? EFFECT_DAMAGE_SELFDAMAGE2 : EFFECT_DAMAGE_SELFDAMAGE;
		m_dwOwnDamageToggle = !m_dwOwnDamageToggle;
	}
	else if (!c_kDamage.m_isVisible)
		return;
	else if (!IsColoredDamage())
		strPrefix = "target_";
	else
	{
		const bool c_isCrit = (c_kDamage.m_byFlag & DAMAGE_CRITICAL) != 0, c_isPen = (c_kDamage.m_byFlag & DAMAGE_PENETRATE) != 0;
		strPrefix = c_isCrit && c_isPen ? "target_crit_pen_" : c_isCrit ? "target_crit_" : c_isPen ? "target_pen_" : "target_";
	}

	// Every digit of the 32-bit value, least significant first, with a separator before the
	// fourth, seventh and tenth digit.
	std::vector<std::string> vecImages;
	uint32_t dwValue = c_kDamage.m_dwDamage;
	// For 12345 the images are 5, 4, 3, separator, 2, 1, and the position in this list places each
	// one. An amount of 0 gives no images, so nothing is shown or noted.
	for (int i = 0; dwValue != 0; ++i, dwValue /= 10)
	{
		if (i == 3 || i == 6 || i == 9)
			vecImages.push_back(strPrefix + "dot.dds");
		char szDigit[16];
		std::snprintf(szDigit, sizeof(szDigit), "%d.dds", static_cast<int>(dwValue % 10));
		vecImages.push_back(strPrefix + szDigit);
	}
	std::string strNote = "damage " + std::to_string(eType);
	for (size_t n = 0; n < vecImages.size(); ++n)
	{
		const std::string c_strPath = "d:/vesk work/effect/affect/damagevalue/" + vecImages[n];
		strNote += " " + vecImages[n];
		if (pkEffects && pkCamera)
			pkEffects->CreateEffectWithTextures(GetRegisteredEffectID(eType), c_strPath.c_str(), *pkCamera, kPosition, c_kRotation, c_iSpacing, int(n), fScale);
	}
	if (!vecImages.empty())
		__Note(strNote);
}

void CInstanceBase::Die()
{
	DetachSaddle();
	if (IsAffect(AFFECT_SPAWN))
		AttachSpecialEffect(EFFECT_SPAWN_DISAPPEAR);
	ClearAffectEffects();
	DetachKeyedEffect(EFFECT_SELECT);
	DetachKeyedEffect(EFFECT_TARGET);
	m_pkActor->Die();
	__Note("die");
}

// ---------------------------------------------------------------------------------------------
// Deform and render

bool CInstanceBase::CanRender() const
{
	if (!IsBuilt())	// registered without a race: nothing to draw or pose
		return false;
	// Overrides the limit, the actor's show state and invisibility, but not the check for a built
	// character above.
	if (m_isAlwaysVisible)
		return true;
	return !m_isHiddenByLimit && m_pkActor->IsShow() && !IsAffect(AFFECT_INVISIBILITY);
}

bool CInstanceBase::DeformSkipTest() const
{
	if (m_isAlwaysVisible || !CPythonCharacterManager::IsInstance())
		return false;
	const CPythonCharacterManager& c_rkManager = CPythonCharacterManager::Instance();
	const CInstanceBase*           c_pkMain    = c_rkManager.GetMainInstancePtr();
	if (!c_pkMain || c_pkMain == this)
		return false;
	const SVector3 c_kMine = GetActorPosition(), c_kMain = c_pkMain->GetActorPosition();
	const float    dx = c_kMine.x - c_kMain.x, dy = c_kMine.y - c_kMain.y;
	const float    c_fDistanceSq = dx * dx + dy * dy;
	// Adding the character's ID spreads the work: distant characters take their turns in different
	// frames. Beyond 6000 units (36000000 is the square) one frame in four deforms, beyond 3000
	// one in two. ID 5 at counter 7 gives 12, divisible by 4, so it deforms.
	const uint32_t c_dwStagger   = CCharacterWorkerPool::GetDeformFrameCounter() + GetVirtualID();
	if (c_fDistanceSq > 36000000.0f)
		return c_dwStagger % 4 != 0;
	if (c_fDistanceSq > 9000000.0f)
		return c_dwStagger % 2 != 0;
	return false;
}

void CInstanceBase::Deform()
{
	if (!CanRender())
	{
		// Effects attached to a character that isn't drawn must still follow it, and those of its
		// horse too.
		m_pkActor->UpdateAttachingEffectPositions();
		if (m_kHorse.pkHorse)
			m_kHorse.pkHorse->UpdateAttachingEffectPositions();
		return;
	}
	// A plain tally with no other data depending on it, so relaxed order is enough even when
	// several threads count.
	ms_dwDeformCounter.fetch_add(1, std::memory_order_relaxed);
	// A skipped frame still moves the mesh matrices with the actor: only the pose and the
	// vertices of the last deformation are reused.
	SThreadDeformContext& rkContext = GetThreadDeformContext();
	rkContext.bSkipRepeat = DeformSkipTest();
	m_pkActor->Deform();
	if (m_kHorse.pkHorse)
		m_kHorse.pkHorse->Deform();
	// The context belongs to the thread, not to the character: left set, the flag would carry over
	// to the next one deformed on this thread.
	rkContext.bSkipRepeat = false;
}

// The first half of Deform, for callers that run the deformation themselves: the same visibility
// gate and count, with the skip decision handed out instead of put into the thread's context. The
// pointer may be null, and on false its value is left untouched.
bool CInstanceBase::PrepareDeform(bool* pbSkipRepeat)
{
	if (!CanRender())
	{
		m_pkActor->UpdateAttachingEffectPositions();
		if (m_kHorse.pkHorse)
			m_kHorse.pkHorse->UpdateAttachingEffectPositions();
		return false;
	}
	ms_dwDeformCounter.fetch_add(1, std::memory_order_relaxed);
	if (pbSkipRepeat)
		*pbSkipRepeat = DeformSkipTest();
	return true;
}

void CInstanceBase::Transform()
{
	m_pkActor->Transform();
}

void CInstanceBase::TransformParallel()
{
	m_pkActor->TransformParallel();
}

bool CInstanceBase::CanTransformInParallel() const
{
	return !IsMainInstance() && m_pkActor->CanTransformInParallel();
}

void CInstanceBase::Render()
{
	if (!CanRender())
		return;
	++ms_dwRenderCounter;
	if (m_kHorse.pkHorse)
		m_kHorse.pkHorse->Render();
	m_pkActor->Render();

	// A moving target whose x is exactly 0 is taken as not set, and no line is drawn.
	if (!IsShowDirectionLine() || m_pkActor->GetMovingTarget().x == 0.0f || !CStateManager::IsInstance())
		return;
	CStateManager& rkState = CStateManager::Instance();
	const SVector3 c_kFrom = m_pkActor->GetPositionVectorRef();
	const SVector3 c_kTo   = m_pkActor->GetMovingTarget();
	// Each state saved here must be restored below; the restores run in reverse order.
	rkState.SaveRenderState(7, 0);
	rkState.SaveRenderState(28, 0);
	rkState.SaveRenderState(137, 0);
	CScreen kScreen;
	kScreen.SetDiffuseColor(0.0f, 0.0f, 1.0f, 1.0f);
	// The end takes the height of the start, so the line is drawn level.
	kScreen.RenderLine3d(c_kFrom.x, c_kFrom.y, c_kFrom.z, c_kTo.x, c_kTo.y, c_kFrom.z);
	rkState.RestoreRenderState(137);
	rkState.RestoreRenderState(28);
	rkState.RestoreRenderState(7);
}

void CInstanceBase::ProcessAttackHits()
{
	// Only the main character tests its attacks here, against the built characters in view that
	// the player may attack.
	if (!IsMainInstance() || !CPythonCharacterManager::IsInstance())
		return;
	IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
	if (!pkPlayer)
		return;
	for (CInstanceBase* pkOther : CPythonCharacterManager::Instance().GetInstancesInView())
	{
		if (pkOther == this || !pkOther->IsBuilt() || !pkPlayer->IsAttackableInstance(GetVirtualID(), pkOther->GetVirtualID()))
			continue;
		m_pkActor->TestAttack(*pkOther->m_pkActor);
	}
}

void CInstanceBase::UpdateNearbyOverlap()
{
	if (!m_pkActor->IsSittingOrBusy() || !CPythonCharacterManager::IsInstance() || IsInSafe())
		return;
	IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
	const float      c_fX     = m_pkActor->GetPositionVectorRef().x;
	for (CInstanceBase* pkOther : CPythonCharacterManager::Instance().GetInstancesInView())
	{
		// Comparing x alone is a cheap way to drop distant characters before the costlier checks.
		if (pkOther == this || std::fabs(pkOther->m_pkActor->GetPositionVectorRef().x - c_fX) >= 1000.0f)
			continue;
		if (!pkPlayer || !pkPlayer->IsAttackableInstance(GetVirtualID(), pkOther->GetVirtualID()) || pkOther->IsInSafe())
			continue;
		if (m_pkActor->IsBlockedByActor(*pkOther->m_pkActor))
			m_dwNearbyVID = pkOther->GetVirtualID();
	}
}

// ---------------------------------------------------------------------------------------------
// Advancing, searches and picking

bool CInstanceBase::CheckAdvancing()
{
	if (!CPythonCharacterManager::IsInstance())
		return false;
	const bool c_isMain = IsMainInstance();
	// Other characters are tested against their neighbours only while being pushed. Otherwise just
	// the door check applies to them. True means that this frame's step was cancelled.
	if (!c_isMain && !m_pkActor->IsPushed())
		return __CheckAdvancingIntoDoor();
	int iOverlaps = 0;
	for (CInstanceBase* pkOther : CPythonCharacterManager::Instance().GetInstancesInView())
	{
		if (pkOther == this)
			continue;
		if (m_pkActor->IsSittingOrBusy() && !pkOther->m_pkActor->IsMoving())
			continue;
		if (!m_pkActor->IsBlockedByActor(*pkOther->m_pkActor))
			continue;
		m_pkActor->PushOutOfActor(*pkOther->m_pkActor);
		// One overlap is resolved by pushing the character out. A second in the same frame cancels
		// the step, since a push out of one could drive it into the other.
		if (++iOverlaps >= 2)
		{
			m_pkActor->ClearPositionOffset();
			return true;
		}
		// Pushed aside, a walking character heads for its destination again from where the push
		// leaves it.
		if (m_isGoing)
		{
			const SVector3 c_kAt = m_pkActor->GetPositionVectorRef() + m_pkActor->GetRootPositionOffset();
			SetAdvancingRotationToward(SVector3(c_kAt.x, -c_kAt.y, 0.0f), m_kWalkDst);
		}
	}
	if (c_isMain)
	{
		IBackground* pkBackground = IBackground::InstancePtr();
		const SVector3 c_kFrom   = m_pkActor->GetPositionVectorRef();
		const SVector3 c_kOffset = m_pkActor->GetPositionOffset();
		const SVector3 c_kTo     = c_kFrom + c_kOffset;
		if (pkBackground && !pkBackground->IsPathClear(c_kFrom.x, -c_kFrom.y, c_kTo.x, -c_kTo.y))
		{
			const float c_fLength = std::sqrt(c_kOffset.x * c_kOffset.x + c_kOffset.y * c_kOffset.y);
			const int   c_iSteps  = int(c_fLength / 10.0f);
			// Looks at the step every 10 units and at its end: a step of 25 is tested at 10, 20
			// and 25. A step of length 0 goes straight to the end point, so there is no division
			// by zero. If no sample is blocked, the step is allowed despite IsPathClear.
			for (int i = 1; i <= c_iSteps + 1; ++i)
			{
				const float    c_fT = i > c_iSteps ? 1.0f : (float(i) * 10.0f) / c_fLength;
				const SVector3 c_kAt = c_kFrom + c_kOffset * c_fT;
				if (pkBackground->IsBlock(int(c_kAt.x), int(std::fabs(c_kAt.y))))
				{
					m_pkActor->ClearPositionOffset();
					return true;
				}
			}
		}
	}
	return __CheckAdvancingIntoDoor();
}

// Another player walking: the first door in its way stops this frame's step (true).
bool CInstanceBase::__CheckAdvancingIntoDoor()
{
	// Uses the manager without a check of its own: CheckAdvancing has already made sure that it
	// exists.
	if (IsMainInstance() || !IsPC() || !IsWalking())
		return false;
	for (CInstanceBase* pkOther : CPythonCharacterManager::Instance().GetInstancesInView())
	{
		if (pkOther == this || !pkOther->m_pkActor->IsActorTypeFour())
			continue;
		if (!m_pkActor->IsBlockedByActor(*pkOther->m_pkActor))
			continue;
		m_pkActor->ClearPositionOffset();
		return true;
	}
	return false;
}

CInstanceBase* CInstanceBase::FindNearestTargetInFront(float fRange)
{
	if (!CPythonCharacterManager::IsInstance())
		return nullptr;
	IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
	SVector3 kMine;
	GetPixelPosition(&kMine);
	const float    c_fRotation = NormalizeAngle180(GetRotation());
	CInstanceBase* pkNearest   = nullptr;
	float          fNearest    = 0.0f;
	for (CInstanceBase* pkOther : CPythonCharacterManager::Instance().GetInstancesInView())
	{
		if (pkOther == this || (pkPlayer && !pkPlayer->IsAttackableInstance(GetVirtualID(), pkOther->GetVirtualID())))
			continue;
		SVector3 kOther;
		pkOther->GetPixelPosition(&kOther);
		const float c_fDistance = Distance2D(kMine, kOther);
		if (c_fDistance > fRange)
			continue;
		// The further away, the narrower the cone: 50 degrees to either side at no distance, 30 at
		// 500 units and 10 from 1000 on.
		const float c_fHalf = 50.0f - 0.04f * std::min(c_fDistance, 1000.0f);
		// The difference of the two angles, not the angles: a target straight ahead of a
		// character turned past 180 degrees is still in front of it.
		const float c_fDiff = NormalizeAngle180(GetDegreeBetweenPoints(kMine, kOther) - c_fRotation);
		if (std::fabs(c_fDiff) > c_fHalf)
			continue;
		// At equal distance the one found first is kept.
		if (!pkNearest || c_fDistance < fNearest)
		{
			pkNearest = pkOther;
			fNearest  = c_fDistance;
		}
	}
	return pkNearest;
}

bool CInstanceBase::FindTargetsInCone(float fRange, CInstanceBase& rkTarget, std::vector<CInstanceBase*>* pvecOut)
{
	if (!pvecOut || !CPythonCharacterManager::IsInstance())
		return false;
	IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
	SVector3 kMine, kTarget;
	GetPixelPosition(&kMine);
	rkTarget.GetPixelPosition(&kTarget);
	const float c_fCentre = GetDegreeBetweenPoints(kMine, kTarget);
	std::vector<std::pair<float, CInstanceBase*>> vecFound;
	for (CInstanceBase* pkOther : CPythonCharacterManager::Instance().GetInstancesInView())
	{
		if (pkOther == this || (pkPlayer && !pkPlayer->IsAttackableInstance(GetVirtualID(), pkOther->GetVirtualID())))
			continue;
		if (!m_pkActor->IsInBodyRange(*pkOther->m_pkActor, fRange))
			continue;
		SVector3 kOther;
		pkOther->GetPixelPosition(&kOther);
		const float c_fDistance = Distance2D(kMine, kOther);
		// Here the cone lies around the line to the given target, not around the facing, and
		// narrows from 40 degrees to either side to 30 at 500 units and 20 from 1000 on. The given
		// target gets no exception and has to pass the same tests.
		const float c_fHalf     = 40.0f - 0.02f * std::min(c_fDistance, 1000.0f);
		if (std::fabs(NormalizeAngle180(GetDegreeBetweenPoints(kMine, kOther) - c_fCentre)) > c_fHalf)
			continue;
		vecFound.emplace_back(c_fDistance, pkOther);
	}
	// A stable sort keeps the order of the view list for targets at equal distance. The finds are
	// appended to the caller's vector, which isn't cleared here.
	std::stable_sort(vecFound.begin(), vecFound.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
	for (const auto& c_rk : vecFound)
		pvecOut->push_back(c_rk.second);
	return !pvecOut->empty();
}

bool CInstanceBase::IsInRange(CInstanceBase& rkOther)
{
	float fRange = 150.0f;
	if (rkOther.IsMineVein())
		fRange = 100.0f;
	else if (rkOther.IsNPC())
		fRange = 500.0f;
	const uint16_t c_wMode = m_pkActor->GetMotionMode();
	// These two modes replace the range chosen above, whatever the other one is. For the main
	// character a status value is added: 200 gives 2600.
	if (c_wMode == 5 || c_wMode == 13)
	{
		fRange = 2400.0f;
		if (IsMainInstance())
		{
			if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
				fRange += float(pkPlayer->GetStatus(34));
		}
	}
	return m_pkActor->IsInBodyRange(*rkOther.m_pkActor, fRange);
}

bool CInstanceBase::CanPickInstance() const
{
	if (!m_pkActor->IsShow() || m_isHiddenByLimit)
		return false;
	if (m_pkActor->IsActorTypeFour() && IsDead())
		return false;
	if (IsPC())
	{
		// This affect hides a player from picking unless the character is always visible. The two
		// below have no such exception.
		if (IsAffect(AFFECT_EUNHYEONG) && !m_isAlwaysVisible)
			return false;
		if (IsAffect(AFFECT_REVIVE_HIDDEN) || IsAffect(AFFECT_INVISIBILITY))
			return false;
	}
	return !IsDead();
}

bool CInstanceBase::IntersectBodySpheres(const SVector3& c_rkOrigin, const SVector3& c_rkDirection) const
{
	for (const CActorInstance::SCollisionPointInstance& c_rkSet : m_pkActor->GetBodySphereList())
	{
		for (const SAttachedSphere& c_rkSphere : c_rkSet.vecSpheres)
		{
			const SVector3 v = c_rkOrigin - c_rkSphere.kCenter;
			const float    b = v.x * c_rkDirection.x + v.y * c_rkDirection.y + v.z * c_rkDirection.z;
			const float    c = v.x * v.x + v.y * v.y + v.z * v.z - c_rkSphere.fRadius * c_rkSphere.fRadius;
			// The discriminant of the line through the sphere, which holds only for a direction of
			// length 1. With the centre 10 units straight ahead and radius 1, b * b is 100 and c
			// is 99: a hit. The whole line counts, so a sphere behind the origin is hit too.
			if (b * b - c >= 0.0f)
				return true;
		}
	}
	return false;
}

// ---------------------------------------------------------------------------------------------
// Server corrections

void CInstanceBase::ApplyServerPosition(int32_t lX, int32_t lY, bool isAllowReaction, bool isInput, bool isForce)
{
	m_pkActor->PushToMapPosition(float(lX), float(lY), isAllowReaction, isInput, isForce);
}

void CInstanceBase::ApplyServerPush(float fOffsetX, float fOffsetY)
{
	// While pushed, the push goes on from where the running one ends (a map point: y back to world).
	SVector3 c_kFrom = m_pkActor->GetPositionVectorRef();
	if (m_pkActor->IsPushed())
	{
		const SVector3 c_kEnd = m_pkActor->GetPushEndMapPosition();
		c_kFrom = SVector3(c_kEnd.x, -c_kEnd.y, c_kEnd.z);
	}
	// Pixel space: the offset's y goes down the world's y axis.
	const SVector3 c_kTarget(c_kFrom.x + fOffsetX, c_kFrom.y - fOffsetY, c_kFrom.z);
	if (IPhysicsWorld* pkWorld = IPhysicsWorld::InstancePtr())
	{
		// Tests the path in a hundred equal parts, every 5 units for a push of 500. One blocked
		// point drops the whole push; it isn't shortened. Without a physics world nothing is
		// tested.
		for (int i = 1; i <= 100; ++i)
		{
			const float c_fT = float(i) / 100.0f;
			if (pkWorld->TestBlockAt(c_kFrom + (c_kTarget - c_kFrom) * c_fT))
				return;
		}
	}
	m_pkActor->SetPushTarget(c_kTarget, 0.35f);
	__Note("push to " + Number(c_kTarget.x) + " " + Number(-c_kTarget.y));
}

bool CInstanceBase::CanUseSkill() const
{
	if (IsPoly())
		return false;
	const uint32_t c_dwWeapon = GetPart(CActorInstance::PART_WEAPON);
	if (c_dwWeapon >= 29101 && c_dwWeapon <= 29110)	// the pickaxes
		return false;
	return m_pkActor->CanStartSkill();
}
