// Attacks and hits: the attack windows of attack events and the reactions of the struck.
#include "actor/ActorInstance.h"

#include "actor/MotionEvent.h"
#include "actor/RaceMotionData.h"
#include "actor/RaceMotionTable.h"
#include "base/Debug.h"

#include <cmath>

bool CActorInstance::__CanAttack() const
{
	if (!m_pkCurRaceMotionData)
	{
		TraceError("CActorInstance::__CanAttack() - m_pkCurRaceMotionData==NULL");
		return false;
	}
	return m_pkCurRaceMotionData->IsAttackingMotion();
}

void CActorInstance::__StartAttackEvent(const NMotionEvent::SMotionEventDataAttack& c_rkEvent)
{
	m_kAttackEvent.isEnableHitProcess = uint32_t(c_rkEvent.iEnableHitProcess);
	m_kAttackEvent.dwSkillIndex = m_kCurMotion.dwUserValue;
	m_kAttackEvent.dwMotionKey = m_kCurMotion.dwMotionKey;
	m_kAttackEvent.pkEventData = &c_rkEvent;
	m_kAttackEvent.fEndTime = GetLocalTime() + c_rkEvent.fDuringTime;
	m_HitTimeMap.clear();

	const std::vector<CSphereCollisionInstance>& c_rkSpheres = c_rkEvent.CollisionData.SphereDataVector;
	m_kAttackEvent.SphereVector.resize(c_rkSpheres.size());
	const float c_fAngle = (630.0f - m_fRotation) * c_fDegToRad;
	const float c_fSin = std::sin(c_fAngle), c_fCos = std::cos(c_fAngle);
	for (size_t i = 0; i < c_rkSpheres.size(); ++i)
	{
		const SVector3& p = c_rkSpheres[i].m_v3Center;
		SAttachedSphere& rkPlaced = m_kAttackEvent.SphereVector[i];
		rkPlaced.kLocalCenter = p;
		rkPlaced.fRadius = c_rkSpheres[i].m_fRadius;
		rkPlaced.kCenter = SVector3(c_fSin * p.x + c_fCos * p.y + m_x, c_fCos * p.x - c_fSin * p.y + m_y, p.z + m_z);
		rkPlaced.kPreviousCenter = rkPlaced.kCenter;
	}
}

void CActorInstance::Die()
{
	if (m_isDead)
		return;
	if (IsMoving())
		SetWaitMotion(0.15f);
	m_fAdvancingRotation = m_fRotation;
	if (IsActorTypeTwo() || !IsDownOrDead())
		InterceptMotionOnce(MOTION_DEAD, 0.1f);
	m_isDead = 1;
}

void CActorInstance::OnHitByFlyingObject()
{
	if (m_isStun)
	{
		Die();
		return;
	}
	SetShake(100);
	if (!IsBusyMotion() && !IsKnockDown() && !IsStandingUp())
	{
		InterceptMotionOnce(MOTION_DAMAGE, 0.1f);
		InterceptMotionLoopByIndex(MOTION_WAIT, 0.1f, 1.0f);
	}
}
