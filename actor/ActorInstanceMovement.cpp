// Where an actor stands and which way it faces: rotation blends, world, pixel and map positions,
// the position offset a frame gathers, push physics, pushes and slides toward map positions, and
// the fly targets it aims at. A rider passes each operation to its mount first.
#include "actor/ActorGeometry.h"
#include "actor/ActorInstance.h"
#include "actor/ActorTreeForest.h"
#include "actor/PhysicsWorld.h"
#include "actor/RaceMotionTable.h"
#include "base/Timer.h"

#include <cmath>

namespace
{
	// An input push of the main actor that comes less than this long after m_dwMoveInputTime is
	// dropped by PushToMapPosition.
	constexpr int32_t c_iMoveInputWindowMs = 300;
	constexpr float   c_fPushEndSlackSq    = 64.0f;	// 8 units
	constexpr float   c_fReactionDistance  = 150.0f;
	// The sample spacing is a hundredth of the distance: a push over 500 units tests the ground
	// every 5.
	constexpr int     c_iPathSteps         = 100;

	uint32_t NowMs()
	{
		return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ElapsedMSec();
	}
}

// Rotation.

void CActorInstance::SetRotation(float fRotation)
{
	if (m_pkMount)
		m_pkMount->SetRotation(fRotation);

	// Start, target and end time all change with the angle. If the target kept its old value, the
	// next RotationProcess would put the actor back to it.
	m_fRotation           = fRotation;
	m_fBlendStartRotation = fRotation;
	m_fTargetRotation     = fRotation;
	m_fBlendEndTime       = 0.0f;
	m_fBlendStartTime     = 0.0f;
	m_fBlendDuration      = 0.0f;
	m_isTransformDirty    = 1;
}

void CActorInstance::BlendRotation(float fRotation, float fBlendTime)
{
	if (m_pkMount)
		m_pkMount->BlendRotation(fRotation, fBlendTime);

	if (m_fRotation == fRotation)
	{
		// Already facing it: no blend starts, and one still running toward another angle ends
		// here, so the target is always the last one asked for.
		m_fTargetRotation = fRotation;
		m_fBlendEndTime   = 0.0f;
		return;
	}

	// fmod keeps the sign and drops whole turns, so 725 starts the blend at 5 and -370 at -10. The
	// target is stored as given.
	m_fBlendStartRotation = std::fmod(m_fRotation, 360.0f);
	m_fTargetRotation     = fRotation;
	// Only the blend's data is set here; RotationProcess does the turning. With a blend time of 0
	// the end equals the start, so the next RotationProcess goes straight to the target.
	m_fBlendDuration      = fBlendTime;
	m_fBlendStartTime     = GetLocalTime();
	m_fBlendEndTime       = m_fBlendStartTime + fBlendTime;
}

void CActorInstance::LookAtPosition(float fX, float fY)
{
	// The actor's own point gives no direction: it keeps facing where it faces.
	if (fX == m_x && fY == m_y)
		return;
	TurnTo(GetDegreeBetweenPositions(m_x, m_y, fX, fY));
}

void CActorInstance::LookAtFlyTarget()
{
	if (!m_kFlyTarget.IsValid())
		return;
	SVector3 kTarget = m_kFlyTarget.GetPosition();
	LookAtPosition(kTarget.x, kTarget.y);
}

void CActorInstance::SetAdvancingRotation(float fRotation)
{
	if (m_pkMount)
		m_pkMount->SetAdvancingRotation(fRotation);
	m_fAdvancingRotation = fRotation;
}

void CActorInstance::RotationProcess()
{
	// The mount goes first because the rider, while blending, then overwrites the mount's
	// advancing rotation with its own.
	if (m_pkMount)
		m_pkMount->RotationProcess();

	float fLocalTime = GetLocalTime();
	if (fLocalTime < m_fBlendEndTime && m_fBlendDuration > 0.0f)
	{
		// The fraction is elapsed time over duration: a blend of 0.5 begun at 10.0 stands at 0.4
		// when local time is 10.2. While it runs, the advancing rotation follows it and replaces
		// whatever SetAdvancingRotation stored.
		m_fRotation = BlendAngle(m_fBlendStartRotation, m_fTargetRotation, (fLocalTime - m_fBlendStartTime) / m_fBlendDuration);
		m_fAdvancingRotation = m_fRotation;
		if (m_pkMount)
			m_pkMount->m_fAdvancingRotation = m_fRotation;
	}
	else
	{
		// Landing on the target itself leaves no rounding remainder. The advancing rotation is not
		// touched, so without a running blend a value from SetAdvancingRotation stays in force.
		m_fRotation = m_fTargetRotation;
	}

	if (m_fYaw == 0.0f && m_fPitch == 0.0f)
		CGraphicObjectInstance::SetRotationZ(m_fRotation);
	else
		CGraphicObjectInstance::SetRotation(m_fYaw, m_fPitch, m_fRotation);
}

// Position.

void CActorInstance::SetPosition(float fX, float fY, float fZ)
{
	if (m_pkTreeInstance)
		ActorTreeForest().SetPosition(m_pkTreeInstance, fX, fY, fZ);
	if (m_pkMount)
		m_pkMount->SetPosition(fX, fY, fZ);

	m_x                = fX;
	m_y                = fY;
	m_z                = fZ;
	m_isTransformDirty = 1;
}

const SVector3& CActorInstance::GetMapPosition() const
{
	// Map space is world space with y negated: world (100, -250, 0) is map (100, 250, 0). The
	// returned reference is to a member that each call rewrites, so copy it to keep an older
	// position.
	m_kMapPosition = SVector3(m_x, -m_y, m_z);
	return m_kMapPosition;
}

float CActorInstance::GetDistanceTo(const SVector3& c_rkMapPosition) const
{
	// The result is the squared length, height included: an offset of (30, 40, 0) gives 2500.
	// Compare it with a squared range.
	return Vec3LengthSq(GetMapPosition() - c_rkMapPosition);
}

SVector3 CActorInstance::GetAdvancingPosition() const
{
	SVector3 kPosition = GetPositionVectorRef();
	if (m_kPhysics.IsMoving())
		kPosition += m_kPhysics.GetLastPosition();
	return kPosition;
}

CActorInstance* CActorInstance::__GetMountChainEnd()
{
	// An actor without a mount is its own chain end. The chain must not loop back on itself, or
	// this walk never finishes.
	CActorInstance* pkMover = this;
	while (pkMover->m_pkMount)
		pkMover = pkMover->m_pkMount;
	return pkMover;
}

const CActorInstance* CActorInstance::__GetMountChainEnd() const
{
	const CActorInstance* c_pkMover = this;
	while (c_pkMover->m_pkMount)
		c_pkMover = c_pkMover->m_pkMount;
	return c_pkMover;
}

void CActorInstance::ClearRootPositionOffset()
{
	__GetMountChainEnd()->ClearPositionOffset();
}

SVector3 CActorInstance::GetRootPositionOffset() const
{
	return __GetMountChainEnd()->m_kPositionOffset;
}

bool CActorInstance::HasPendingOffset() const
{
	// Every link is checked, while GetRootPositionOffset reads the last one alone.
	for (const CActorInstance* c_pk = this; c_pk; c_pk = c_pk->m_pkMount)
		if (c_pk->m_kPositionOffset != SVector3())
			return true;
	return false;
}

// Physics and pushes.

bool CActorInstance::IsPushed() const
{
	return m_kPhysics.IsMoving();
}

void CActorInstance::SetPushDirection(float fX, float fY)
{
	m_kPhysics.SetDirection(SVector3(fX, fY, 0.0f));
}

void CActorInstance::SetPushTarget(const SVector3& c_rkPosition, float fBlendTime)
{
	// Physics takes an offset from the present position, not a place, so the argument must be in
	// world space. Height is dropped to keep the push level.
	SVector3 kOffset = c_rkPosition - GetPositionVectorRef();
	kOffset.z        = 0.0f;
	m_kPhysics.SetLastPosition(kOffset, fBlendTime);
}

void CActorInstance::ResetPush()
{
	m_kPhysics.Initialize();
}

void CActorInstance::UpdatePhysics()
{
	// The thing's last frame: a hit-stop that holds the motions holds the push too.
	float fElapsed = GetLocalTime() - GetPreviousLocalTime();
	if (fElapsed < 0.0f)
		fElapsed = 0.0f;
	m_kPhysics.Update(fElapsed);
	// The end of the mount chain gathers the movement, so a pushed rider shifts what carries it.
	// The offset is added to, not replaced, until something clears it.
	__GetMountChainEnd()->m_kPositionOffset += SVector3(m_kPhysics.GetXMovement(), m_kPhysics.GetYMovement(), 0.0f);
}

void CActorInstance::UpdatePlayerPhysics()
{
	// Clearing first keeps a push that UpdatePhysics already added from counting twice. Physics is
	// not advanced here; its current movement is read again.
	ClearRootPositionOffset();
	if (!IsMounted() && IsPlayerType() && IsPushed())
		m_kPositionOffset += SVector3(m_kPhysics.GetXMovement(), m_kPhysics.GetYMovement(), 0.0f);
}

void CActorInstance::MovementProcess()
{
	if (m_pkTreeInstance)
		return;
	// A mount's root motion follows the rider's facing, an actor on foot its own advancing
	// rotation.
	if (m_pkMount)
		m_pkMount->AccumulateRootMotion(m_fRotation);
	else
		AccumulateRootMotion(m_fAdvancingRotation);
}

void CActorInstance::PushToMapPosition(float fMapX, float fMapY, bool isAllowReaction, bool isInput, bool isForce)
{
	if (IsMain() && isInput)
	{
		uint32_t dwNow    = NowMs();
		m_dwMoveStartTime = dwNow;
		// The signed difference survives the counter's wrap: from 0xFFFFFF9C to 100 is 200 ms.
		// Zero means no input time is noted, and clearing it below lets the next push through, so
		// one input time drops one push at most.
		if (m_dwMoveInputTime != 0 && int32_t(dwNow - m_dwMoveInputTime) < c_iMoveInputWindowMs)
		{
			m_dwMoveInputTime = 0;
			return;
		}
	}

	if (!isForce && IsPushed())
	{
		SVector3 kEnd = GetPushEndMapPosition();
		float dx = kEnd.x - fMapX, dy = kEnd.y - fMapY;
		// A running push that already ends near enough is left alone: an end off by (5, 5) gives
		// 50 and returns, (6, 6) gives 72 and goes on. A forced push skips this test.
		if (dx * dx + dy * dy < c_fPushEndSlackSq)
			return;
	}

	SVector3 kTarget(fMapX, -fMapY, m_z);
	if (!IPhysicsWorld::IsInstance())	// without a map nobody is pushed
		return;
	IPhysicsWorld& rkWorld = IPhysicsWorld::Instance();

	// The start may lie in a block (the actor was pushed into one): the walk goes on through it
	// and ends at the first block after free ground.
	SVector3 kFrom = GetPositionVectorRef();
	SVector3 kStep = (kTarget - kFrom) / float(c_iPathSteps);
	int      iLastFree = -1;
	// If steps 0 to 4 are blocked, 5 to 39 free and 40 blocked, iLastFree ends as 39 and the push
	// covers 39 hundredths of the way.
	for (int i = 0; i <= c_iPathSteps; ++i)
	{
		if (rkWorld.TestBlockAt(kFrom + kStep * float(i)))
		{
			if (iLastFree >= 0)
				break;
			continue;
		}
		iLastFree = i;
	}

	if (iLastFree < 0)
	{
		ResetPush();
		return;
	}
	SVector3 kPushTarget = kTarget;
	if (iLastFree < c_iPathSteps)
	{
		// Only the starting point is free, so there is no room to move and a push still running is
		// cancelled.
		if (iLastFree == 0)
		{
			ResetPush();
			return;
		}
		kPushTarget = kFrom + kStep * float(iLastFree);
	}

	SetPushTarget(kPushTarget, 1.0f);

	// Force overrides being knocked down or standing up, but neither knock-back resistance nor a
	// skill motion.
	if (isAllowReaction && !IsResistKnockBack() && !IsSkillMotion() && (isForce || (!IsKnockDown() && !IsStandingUp())))
	{
		// The distance is to the point asked for, not the shortened one, and is cut to whole
		// units: 150.9 counts as 150 and gives no reaction, 151 does.
		if (int(std::sqrt(HorizontalDistanceSq(kFrom, kTarget))) > int(c_fReactionDistance))
		{
			InterceptMotionOnce(MOTION_DAMAGE_FLYING, 0.1f);
			InterceptMotionOnceByIndex(MOTION_STAND_UP, 0.1f, 1.0f);
		}
	}
}

void CActorInstance::SlideToMapPosition(float fMapX, float fMapY)
{
	if (IsResistKnockBack())
		return;

	SVector3 kTarget(fMapX, -fMapY, m_z);
	SVector3 kFrom = GetPositionVectorRef();
	IPhysicsWorld& rkWorld = PhysicsWorld();
	const SVector3 c_kStep = (kTarget - kFrom) / float(c_iPathSteps);
	// Unlike PushToMapPosition, one blocked step cancels the whole slide. The walk begins at step
	// 1, so the actor's own spot is not tested.
	for (int i = 1; i <= c_iPathSteps; ++i)
	{
		if (rkWorld.TestBlockAt(kFrom + c_kStep * float(i)))
		{
			ResetPush();
			return;
		}
	}

	SetPushTarget(kTarget, 1.0f);

	if (IsSkillMotion())
		return;
	// Only player types are spared a new reaction while down or standing up; other actors fly
	// again.
	if (IsPlayerType() && (IsKnockDown() || IsStandingUp()))
		return;
	if (std::sqrt(HorizontalDistanceSq(kFrom, kTarget)) > c_fReactionDistance)
	{
		InterceptMotionOnce(MOTION_DAMAGE_FLYING, 0.1f);
		InterceptMotionOnceByIndex(MOTION_STAND_UP, 0.1f, 1.0f);
	}
}

// Fly targets.

void CActorInstance::AddFlyTarget(const CFlyTarget& c_rkTarget)
{
	// The first target becomes the current one, and later ones queue in order while it stays
	// valid.
	if (!m_kFlyTarget.IsValid())
		m_kFlyTarget = c_rkTarget;
	else
		m_FlyTargetDeque.push_back(c_rkTarget);
}

void CActorInstance::ClearFlyTarget()
{
	m_kFlyTarget.Clear();
	m_kNextFlyTarget.Clear();
	m_FlyTargetDeque.clear();
}

SVector3 CActorInstance::GetFlyTargetPosition()
{
	// Without a valid target the origin is returned, which looks like a real position, so check
	// validity where the difference matters.
	if (!m_kFlyTarget.IsValid())
		return SVector3();
	return m_kFlyTarget.GetPosition();
}
