// The actor's combat: combo input and its timing windows, normal attacks, the two hit tests (the
// attack windows of Attack motion events and the timed hit positions of the motion's attack
// data), what a hit does to attacker and victim (hit-stop, knock-back, invincibility, effects,
// reactions, the skill-33 slide), death and the reaction to a flying object.
#include "actor/ActorGeometry.h"
#include "actor/ActorInstance.h"
#include "actor/PhysicsWorld.h"
#include "actor/MotionEvent.h"
#include "actor/RaceData.h"
#include "actor/RaceMotionData.h"
#include "actor/RaceMotionTable.h"
#include "base/Debug.h"
#include "base/Timer.h"
#include "effect/EffectManager.h"

#include <algorithm>
#include <cmath>

namespace
{
	constexpr uint32_t c_dwGiantRace           = 2493;		// struck by its spheres, from farther away
	constexpr uint32_t c_dwSlideSkill          = 33;
	// Stands in for an event's hit limit when that is zero or less, and is the fixed cap for
	// motion types 1 and 2 in the timed hit test.
	constexpr uint32_t c_dwMaxHitVictims       = 16;
	// The ranges are kept squared so the tests compare them with DistanceSq without a square root.
	// The comparison is >=, so a victim exactly at the range is already out of reach.
	constexpr float    c_fAttackEventRangeSq   = 1000000.0f;	// 1000 units
	constexpr float    c_fHitDataRangeSq       = 90000.0f;		// 300 units
	constexpr float    c_fGiantHitDataRangeSq  = 250000.0f;		// 500 units
	constexpr float    c_fHitSweepRadius       = 20.0f;
	constexpr float    c_fKnockBackRecordSq    = 22500.0f;		// a push of 150 units or more
	constexpr int32_t  c_iSlideWindowMs        = 2000;
	constexpr float    c_fLastAttackerWindow   = 3.0f;			// seconds of the victim's local time
	constexpr uint32_t c_dwHitShakeMs          = 100;
	constexpr float    c_fSlideMaxDistance     = 700.0f;
	constexpr float    c_fReactionDistance     = 150.0f;

	uint32_t NowMs()
	{
		return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ElapsedMSec();
	}

	// With no timer the frame time is 0, and __TestHitData then finds just a hit position whose
	// key equals the current motion time.
	float ElapsedSecond()
	{
		return CTimer::IsInstance() ? CTimer::Instance().GetElapsedSecond() : 0.0f;
	}

	float DistanceSq(const SVector3& a, const SVector3& b)
	{
		return Vec3LengthSq(a - b);
	}

	// Carries the previous centre along, so a sphere that moved far in one frame is tested along
	// its whole path and not just at its end.
	SMovingSphere ToMoving(const SAttachedSphere& c_rk)
	{
		SMovingSphere s;
		s.v3Position     = c_rk.kCenter;
		s.v3LastPosition = c_rk.kPreviousCenter;
		s.fRadius        = c_rk.fRadius;
		return s;
	}
}

// Combo input.

bool CActorInstance::__CanAttack() const
{
	if (!m_pkCurRaceMotionData)
	{
		TraceError("CActorInstance::__CanAttack() - m_pkCurRaceMotionData==NULL");
		return false;
	}
	return m_pkCurRaceMotionData->IsAttackingMotion();
}

bool CActorInstance::__CanNextComboAttack() const
{
	if (!m_pkCurRaceMotionData)
	{
		TraceError("CActorInstance::__CanNextComboAttack() - m_pkCurRaceMotionData==NULL");
		return false;
	}
	return m_pkCurRaceMotionData->IsComboInputTimeData();
}

bool CActorInstance::IsBowMode() const
{
	return m_wcurMotionMode == MOTION_MODE_BOW || m_wcurMotionMode == MOTION_MODE_HORSE_BOW;
}

bool CActorInstance::IsHandMode() const
{
	return m_wcurMotionMode == MOTION_MODE_GENERAL || m_wcurMotionMode == MOTION_MODE_HORSE;
}

// Bow, bare-hand and mounted modes share combo type 0; the stored type counts for the remaining
// modes alone.
uint16_t CActorInstance::GetComboType() const
{
	if (IsBowMode() || IsHandMode() || IsMounted())
		return 0;
	return m_wComboType;
}

// Returns true when the step starts at once; a press that is merely reserved returns false as
// well, and ProcessAttacking plays it later. With pre-input 0.2, direct input 0.5 and limit 0.8, a
// press at 0.1 is ignored, at 0.3 reserved, at 0.6 run at once and at 0.9 refused.
bool CActorInstance::InputComboAttack(float fDirRot)
{
	// Stored before the checks, so a step already reserved turns to the direction of the latest
	// press.
	m_fAttackRotation = fDirRot;

	if (m_isNextComboReserved)
		return false;

	if (m_dwComboIndex != 0)
	{
		if (!m_pkCurRaceMotionData)
			return false;

		float fTime = GetCurrentMotionTime();
		if (m_pkCurRaceMotionData->IsComboInputTimeData())
		{
			if (fTime > m_pkCurRaceMotionData->GetInputLimitTime())
			{
				// Too late for this step; a bow shoots again once the combo has ended.
				if (IsBowMode())
					m_isBowComboPending = 1;
				return false;
			}
			if (fTime <= m_pkCurRaceMotionData->GetDirectInputTime())
			{
				if (fTime > m_pkCurRaceMotionData->GetPreInputTime())
					m_isNextComboReserved = 1;
				return false;
			}
		}
		else if (fTime <= m_pkCurRaceMotionData->GetMotionDuration() * 0.9f)
		{
			// A motion without combo timing accepts the next step in its last tenth: for a motion
			// of 1.0 s, after 0.9 s.
			return false;
		}
	}

	__RunNextCombo();
	return true;
}

// Plays what InputComboAttack put off: a reserved step while a combo runs, or a pending bow shot
// once the combo index is back at 0.
void CActorInstance::ProcessAttacking()
{
	if (m_dwComboIndex != 0)
	{
		if (!m_pkCurRaceMotionData)
		{
			Tracef("Attacking motion data is NULL! : %d\n", int(m_dwComboIndex));
			m_dwComboIndex        = 0;
			m_isNextComboReserved = 0;
			m_pkCurRaceMotionData = nullptr;
			return;
		}
		// The strict comparison matches InputComboAttack, which reserves up to and including the
		// direct input time, so a press exactly on that time is run here.
		if (m_isNextComboReserved && GetCurrentMotionTime() > m_pkCurRaceMotionData->GetDirectInputTime())
		{
			__RunNextCombo();
			m_isNextComboReserved = 0;
		}
		return;
	}

	m_isNextComboReserved = 0;
	// The pending flag is left set, so the bow shot waits until the skill motion is over.
	if (IsSkillMotion())
		return;
	if (m_isBowComboPending)
	{
		__RunNextCombo();
		m_isBowComboPending = 0;
	}
}

// Advances the 1-based step counter and plays that entry of the race's combo table for the current
// motion mode and combo type. On a mount, a table of four steps plays as 1, 2, 3, 4, 2, 3, 4,
// because the counter is put back to 1 after the last step.
void CActorInstance::__RunNextCombo()
{
	++m_dwComboIndex;
	uint16_t wComboType  = GetComboType();
	uint16_t wComboIndex = uint16_t(m_dwComboIndex);

	// The 16-bit copy is 0 when the counter reaches a multiple of 65536. Stopping here keeps the
	// subtraction below from wrapping round.
	if (wComboIndex == 0)
	{
		TraceError("CActorInstance::__RunNextCombo(wComboType=%d, wComboIndex=%d)", int(wComboType), int(wComboIndex));
		return;
	}

	CRaceData::TComboData* pComboData = nullptr;
	if (!m_pkCurRaceData || !m_pkCurRaceData->GetComboDataPointer(m_wcurMotionMode, wComboType, &pComboData) || !pComboData)
	{
		TraceError("CActorInstance::__RunNextCombo(wComboType=%d, wComboIndex=%d) - m_pkCurRaceData->GetComboDataPointer(m_wcurMotionMode=%d, &pComboData) == NULL",
		           int(wComboType), int(wComboIndex), int(m_wcurMotionMode));
		return;
	}

	uint32_t dwComboArrayIndex = uint32_t(wComboIndex) - 1;
	if (dwComboArrayIndex >= pComboData->size())
	{
		TraceError("CActorInstance::__RunNextCombo(wComboType=%d, wComboIndex=%d) - (dwComboArrayIndex=%d) >= (pComboData->ComboIndexVector.size()=%d)",
		           int(wComboType), int(wComboIndex), int(dwComboArrayIndex), int(pComboData->size()));
		return;
	}

	size_t uComboSize = pComboData->size();
	ComboAttack((*pComboData)[dwComboArrayIndex] & 0xFFFF, m_fAttackRotation, 0.1f);

	// Mounted combos cycle through steps 2 to the end.
	if (m_dwComboIndex == uComboSize && IsMounted())
		m_dwComboIndex = 1;
}

// Turns the actor and its direction of travel together, then starts the motion at attack speed.
// The position recorded at the end is the point from which ProcessSucceedingAttacking pushes
// victims away.
void CActorInstance::ComboAttack(uint32_t dwMotionIndex, float fDirRot, float fBlendTime)
{
	BlendRotation(fDirRot, fBlendTime);
	SetAdvancingRotation(fDirRot);
	InterceptMotionOnce(uint16_t(dwMotionIndex), fBlendTime, 0, m_fAttackSpeed);
	SendEventAttack(uint16_t(dwMotionIndex));
	m_kAttackStartPosition = GetMapPosition();
}

// fBlendTime governs the turn alone; the motion blends in over a fixed 0.1 s. Returns false, with
// nothing changed, if the race has no normal attack for this motion mode.
bool CActorInstance::NormalAttack(float fDirRot, float fBlendTime)
{
	uint16_t wMotionIndex = 0;
	if (!m_pkCurRaceData || !m_pkCurRaceData->GetNormalAttackIndex(m_wcurMotionMode, &wMotionIndex))
		return false;

	BlendRotation(fDirRot, fBlendTime);
	SetAdvancingRotation(fDirRot);
	InterceptMotionOnce(wMotionIndex, 0.1f, 0, m_fAttackSpeed);
	SendEventAttack(wMotionIndex);
	m_kAttackStartPosition = GetMapPosition();
	return true;
}

bool CActorInstance::RequestNormalAttack(float fDirRot)
{
	if (!CanNormalAttack())
		return false;
	m_fAttackRotation = fDirRot;
	return NormalAttack(fDirRot, 0.1f);
}

// A waiting actor may attack at once. Otherwise the running motion must be an attack of motion
// type 1 in its last tenth, so a motion of 0.8 s can be followed after 0.72 s.
bool CActorInstance::CanNormalAttack() const
{
	if (IsWaiting())
		return true;
	if (!m_pkCurRaceMotionData || !m_pkCurRaceMotionData->IsAttackingMotion())
		return false;
	if (m_pkCurRaceMotionData->GetMotionAttackDataReference().iMotionType != 1)
		return false;
	return GetCurrentMotionTime() > m_pkCurRaceMotionData->GetMotionDuration() * 0.9f;
}

// Hit tests.

bool CActorInstance::IsInvincible() const
{
	// Measured on this actor's local time, so the end time must be set from the same clock. At
	// exactly the end time the actor can be hit again.
	return IsDead() || GetLocalTime() < m_fInvincibleEndTime;
}

// Called on the attacker. The attack window is tried first and a hit there ends the call, so one
// call deals at most one hit to the victim even if both tests would match.
bool CActorInstance::TestAttack(CActorInstance& rkVictim)
{
	if (rkVictim.IsInvincible())
		return false;
	if (__TestAttackEvent(rkVictim))
		return true;
	return __TestHitData(rkVictim);
}

// Opens an attack window on the actor's local time. Skill and motion key are copied from the
// current motion, so later hits in the window still carry them if the motion changes. The event is
// kept by pointer and must outlive the window, since __TestAttackEvent reads its attack data.
void CActorInstance::__StartAttackEvent(const NMotionEvent::SMotionEventDataAttack& c_rkEvent)
{
	m_kAttackEvent.isEnableHitProcess = uint32_t(c_rkEvent.iEnableHitProcess);
	m_kAttackEvent.dwSkillIndex       = m_kCurMotion.dwUserValue;
	m_kAttackEvent.dwMotionKey        = m_kCurMotion.dwMotionKey;
	m_kAttackEvent.pkEventData        = &c_rkEvent;
	m_kAttackEvent.fEndTime           = GetLocalTime() + c_rkEvent.fDuringTime;

	// Victims are remembered per window; without this, those struck in the previous window could
	// not be hit in the new one.
	m_HitTimeMap.clear();

	const std::vector<CSphereCollisionInstance>& c_rkSpheres = c_rkEvent.CollisionData.SphereDataVector;
	m_kAttackEvent.SphereVector.resize(c_rkSpheres.size());
	// 630 degrees is 270 plus a full turn, so fSin equals -cos and fCos equals -sin of the
	// rotation. Local y thereby points forward: at rotation 0 a local centre (10, 100) lands at
	// (-10, 100) from the actor, and at rotation 90 at (-100, -10).
	float fAngle = (630.0f - m_fRotation) * c_fDegToRad;
	float fSin = std::sin(fAngle), fCos = std::cos(fAngle);
	for (size_t i = 0; i < c_rkSpheres.size(); ++i)
	{
		const SVector3& c_rkLocal = c_rkSpheres[i].m_v3Center;
		SAttachedSphere& rkSphere = m_kAttackEvent.SphereVector[i];
		rkSphere.kLocalCenter     = c_rkLocal;
		rkSphere.fRadius          = c_rkSpheres[i].m_fRadius;
		rkSphere.kCenter          = SVector3(fSin * c_rkLocal.x + fCos * c_rkLocal.y + m_x,
		                                     fCos * c_rkLocal.x - fSin * c_rkLocal.y + m_y, c_rkLocal.z + m_z);
		// Makes the first sweep zero units long. A leftover previous centre would sweep the sphere
		// across ground the attack never crossed.
		rkSphere.kPreviousCenter  = rkSphere.kCenter;
	}
}

bool CActorInstance::__TestAttackEvent(CActorInstance& rkVictim)
{
	const NMotionEvent::SMotionEventDataAttack* c_pkEvent = m_kAttackEvent.pkEventData;
	if (!c_pkEvent)
		return false;
	if (DistanceSq(GetPositionVectorRef(), rkVictim.GetPositionVectorRef()) >= c_fAttackEventRangeSq)
		return false;
	if (m_kAttackEvent.fEndTime <= GetLocalTime())
		return false;
	// Being in the map is enough to rule the victim out; the stored time is not compared here, so
	// a window hits each victim at most once.
	if (m_HitTimeMap.find(&rkVictim) != m_HitTimeMap.end())
		return false;

	// An attack of type 1 aims at the fly target, but every victim in range counts.
	bool     isHit = false;
	SVector3 kHitPosition;
	for (const SCollisionPointInstance& c_rkSet : rkVictim.m_DefendingSphereList)
	{
		for (const SAttachedSphere& c_rkDefending : c_rkSet.vecSpheres)
		{
			for (const SAttachedSphere& c_rkAttacking : m_kAttackEvent.SphereVector)
			{
				if (TestSweptSpheres(ToMoving(c_rkDefending), ToMoving(c_rkAttacking)))
				{
					kHitPosition = (c_rkDefending.kCenter + c_rkAttacking.kCenter) * 0.5f;
					isHit        = true;
					break;
				}
			}
			if (isHit)
				break;
		}
		if (isHit)
			break;
	}
	if (!isHit)
		return false;

	// Counted even past the limit, so a victim beyond it stays unhit for the whole window.
	m_HitTimeMap[&rkVictim] = GetLocalTime() + c_pkEvent->AttackData.fInvisibleTime;
	// With a limit of 3, the fourth victim touched makes the map size 4 and gets no hit from this
	// window.
	uint32_t dwLimit = c_pkEvent->AttackData.iHitLimitCount > 0 ? uint32_t(c_pkEvent->AttackData.iHitLimitCount) : c_dwMaxHitVictims;
	if (m_HitTimeMap.size() > dwLimit)
		return false;

	// Moves the push origin to where the attacker stands now, so a victim is pushed away from the
	// point of the hit and not from where a travelling motion began.
	m_kAttackStartPosition = GetMapPosition();
	ProcessSucceedingAttacking(c_pkEvent->AttackData, rkVictim, kHitPosition, m_kAttackEvent.dwSkillIndex, m_kAttackEvent.isEnableHitProcess);
	return true;
}

// Tests the weapon positions stored in the motion against the victim's spheres. Each hit data
// entry keeps its own victims in m_MotionAttackHitMap, so a motion with several entries can strike
// the same victim once for each.
bool CActorInstance::__TestHitData(CActorInstance& rkVictim)
{
	bool  isGiant  = rkVictim.GetRace() == c_dwGiantRace;
	float fRangeSq = isGiant ? c_fGiantHitDataRangeSq : c_fHitDataRangeSq;
	if (DistanceSq(GetPositionVectorRef(), rkVictim.GetPositionVectorRef()) >= fRangeSq)
		return false;
	if (!m_pkCurRaceMotionData || !m_pkCurRaceMotionData->IsAttackingMotion())
		return false;

	const NRaceData::SMotionAttackData& c_rkAttackData = m_pkCurRaceMotionData->GetMotionAttackDataReference();
	float fMotionTime = GetCurrentMotionTime();
	float fFrameTime  = ElapsedSecond();
	float fRotation   = m_fRotation * c_fDegToRad;
	float fSin = std::sin(fRotation), fCos = std::cos(fRotation);
	SVector3 kPosition = GetPositionVectorRef();

	for (const NRaceData::SHitData& c_rkHitData : c_rkAttackData.HitDataContainer)
	{
		auto itMap     = m_MotionAttackHitMap.find(&c_rkHitData);
		bool isMapMade = itMap != m_MotionAttackHitMap.end();
		if (isMapMade)
		{
			auto itVictim = itMap->second.find(&rkVictim);
			if (itVictim != itMap->second.end())
			{
				// For motion type 2 an entry never strikes a recorded victim again; for other
				// types it may once the stored time has passed. The loop goes on, as a later entry
				// may still hit.
				if (c_rkAttackData.iMotionType == 2 || itVictim->second > GetLocalTime())
					continue;
			}
		}

		// The positions the weapon passed during the last frame.
		auto itBegin = c_rkHitData.mapHitPosition.lower_bound(fMotionTime - fFrameTime);
		// Both ends of the span are included. At motion time 0.50 with a frame of 0.04, the keys
		// 0.46, 0.48 and 0.50 are tested.
		auto itEnd   = c_rkHitData.mapHitPosition.upper_bound(fMotionTime);
		for (auto it = itBegin; it != itEnd; ++it)
		{
			const SVector3& c_rkFirst = it->second.first;
			const SVector3& c_rkBase  = it->second.second;
			// The range factor stretches the weapon horizontally from its base and leaves the
			// height alone: base x 50, tip x 150 and factor 1.2 give 50 + 100 * 1.2 = 170.
			SVector3 kTip(c_rkBase.x + (c_rkFirst.x - c_rkBase.x) * m_fAttackRangeFactor,
			              c_rkBase.y + (c_rkFirst.y - c_rkBase.y) * m_fAttackRangeFactor, c_rkFirst.z);
			auto Place = [&](const SVector3& v) {
				return SVector3(v.x * fCos - v.y * fSin, v.x * fSin + v.y * fCos, v.z) + kPosition;
			};
			SMovingSphere kSweep;
			// The sweep runs along the weapon, from base to tip at one moment, and not from one
			// frame to the next. A single sphere thus covers the full length of the weapon.
			kSweep.v3LastPosition = Place(c_rkBase);
			kSweep.v3Position     = Place(kTip);
			kSweep.fRadius        = c_fHitSweepRadius;

			for (const SCollisionPointInstance& c_rkSet : rkVictim.m_DefendingSphereList)
			{
				for (const SAttachedSphere& c_rkDefending : c_rkSet.vecSpheres)
				{
					if (!TestSweptSpheres2D(kSweep, ToMoving(c_rkDefending)))
						continue;

					THitTimeMap& rkVictims = m_MotionAttackHitMap[&c_rkHitData];
					// Recorded before the cap is checked, so a victim turned away by the cap also
					// takes a place in the map.
					rkVictims[&rkVictim]   = GetLocalTime() + c_rkAttackData.fInvisibleTime;
					if (isMapMade)
					{
						// The cap applies once the entry already has a map, so its first victim is
						// struck even with a limit of 0. With a limit of 2 the third victim is
						// recorded but not hit, and the remaining entries are not tried for it.
						bool isCapped = (c_rkAttackData.iMotionType == 1 || c_rkAttackData.iMotionType == 2)
						                    ? rkVictims.size() > c_dwMaxHitVictims
						                    : rkVictims.size() > size_t(std::max(c_rkAttackData.iHitLimitCount, 0));
						if (isCapped)
							return false;
					}

					// The giant's origin can be far from the sphere that was struck, so its hit
					// point is taken from that sphere.
					SVector3 kHitPosition = isGiant ? (kPosition + c_rkDefending.kCenter) * 0.5f
					                                : (kPosition + rkVictim.GetPositionVectorRef()) * 0.5f;
					ProcessSucceedingAttacking(c_rkAttackData, rkVictim, kHitPosition, m_kCurMotion.dwUserValue, 1);
					return true;
				}
			}
		}
	}
	return false;
}

// A hit and its consequences.

SVector3 CActorInstance::GetPushEndMapPosition()
{
	SVector3 kRemaining = m_kPhysics.GetRemaining();
	// Map positions have y negated against the actor's own coordinates, hence the sign. The result
	// is where a push still under way will leave the actor.
	return SVector3(m_x + kRemaining.x, -(m_y + kRemaining.y), m_z);
}

// Unless stunned, a victim can be pushed just by its last attacker, within 3 seconds of that
// attack on the victim's own clock. Player victims are pushed by the main actor alone.
bool CActorInstance::__CanPushVictim(const CActorInstance& c_rkVictim) const
{
	if (c_rkVictim.IsBuilding() || c_rkVictim.IsActorTypeFour() || c_rkVictim.IsActorTypeTwo() || c_rkVictim.IsNPCType())
		return false;
	if (c_rkVictim.IsPlayerType() && !IsMain())
		return false;
	if (c_rkVictim.GetRace() == c_dwGiantRace)
		return false;
	if (c_rkVictim.IsStun())
		return true;
	return c_rkVictim.m_dwLastAttackerVID == m_dwVirtualID &&
	       c_rkVictim.GetLocalTime() - c_rkVictim.m_fLastAttackedTime <= c_fLastAttackerWindow;
}

// Lets the reactions check that the race has a motion in the current mode before they choose it.
bool CActorInstance::__HasMotion(uint16_t wMotionIndex) const
{
	uint32_t dwMotionKey = 0;
	return m_pkCurRaceData && m_pkCurRaceData->GetMotionKey(m_wcurMotionMode, wMotionIndex, &dwMotionKey);
}

// Compares the two headings, not the positions: a negative dot product means they look against
// each other. Attacker 0 and victim 180 give -1, facing; attacker 0 and victim 30 give about 0.87,
// so the blow counts as coming from behind.
bool CActorInstance::__IsFacing(const CActorInstance& c_rkAttacker) const
{
	float fA = c_rkAttacker.m_fRotation * c_fDegToRad, fV = m_fRotation * c_fDegToRad;
	return std::sin(fA) * std::sin(fV) + std::cos(fA) * std::cos(fV) < 0.0f;
}

void CActorInstance::__ReactPlain()
{
	if (IsStun())
		Die();
	else
		SetShake(c_dwHitShakeMs);
}

// A downed victim ignores the blow and a stunned one dies of it. Others shake, but a busy motion
// is not interrupted.
void CActorInstance::__ReactFlinch(const CActorInstance& c_rkAttacker)
{
	if (IsKnockDown())
		return;
	if (IsStun())
	{
		Die();
		return;
	}
	SetShake(c_dwHitShakeMs);
	if (IsBusyMotion())
		return;

	bool isStarted = false;
	// A blow from behind falls back on the front motion if the race has no back one.
	if (!__IsFacing(c_rkAttacker) && __HasMotion(MOTION_DAMAGE_BACK))
		isStarted = InterceptMotionOnce(MOTION_DAMAGE_BACK, 0.1f);
	else if (__HasMotion(MOTION_DAMAGE))
		isStarted = InterceptMotionOnce(MOTION_DAMAGE, 0.1f);
	// The wait loop is asked for only after a damage motion has started; otherwise the current
	// motion would be cut off for nothing.
	if (isStarted)
		InterceptMotionLoopByIndex(MOTION_WAIT, 0.1f, 1.0f);
}

void CActorInstance::__ReactKnockDown(const CActorInstance& c_rkAttacker)
{
	if (IsKnockDown() || IsStandingUp())
		return;
	SetShake(c_dwHitShakeMs);
	// A skill in progress is not broken off; the victim just shakes.
	if (IsSkillMotion())
		return;

	bool     isBack       = !__IsFacing(c_rkAttacker) && __HasMotion(MOTION_DAMAGE_FLYING_BACK);
	bool     isFront      = !isBack && __HasMotion(MOTION_DAMAGE_FLYING);
	uint16_t wFlyMotion   = isBack ? MOTION_DAMAGE_FLYING_BACK : MOTION_DAMAGE_FLYING;

	if (IsStun())
	{
		if (isBack || isFront)
			InterceptMotionOnce(wFlyMotion, 0.1f);
		// Set directly instead of through Die, which would start the death motion; here the fall
		// serves as the death and no standing up follows.
		m_isDead = 1;
		return;
	}
	if (!isBack && !isFront)
		return;

	InterceptMotionOnce(wFlyMotion, 0.1f);
	// Must match the side of the fall, or the body would turn over between the two motions.
	InterceptMotionOnceByIndex(isBack ? MOTION_STAND_UP_BACK : MOTION_STAND_UP, 0.1f, 1.0f);
	InterceptMotionLoopByIndex(MOTION_WAIT, 0.1f, 1.0f);
}

// Runs on the attacker after either hit test. The push comes before the slide because the slide
// depends on the knock-back record the push may write, in this call or at an earlier hit.
void CActorInstance::ProcessSucceedingAttacking(const NRaceData::SAttackData& c_rkAttackData, CActorInstance& rkVictim,
                                                const SVector3& c_rkHitPosition, uint32_t dwSkillIndex, uint32_t isSendPacket)
{
	// Hitting type 0 ends here, before any delay, push, effect or hit event.
	if (c_rkAttackData.iHittingType == 0)
		return;

	// Hit-stop of the attacker.
	SetPendingDelay(c_rkAttackData.fStiffenTime);
	// Cleared first, so that the flag speaks for this hit alone.
	rkVictim.m_isPushedByHit = 0;

	if (__CanPushVictim(rkVictim) && c_rkAttackData.fExternalForce > 0.0f)
	{
		// Turns the map position back into actor coordinates by negating y. Heights are left at 0
		// so the push stays horizontal.
		SVector3 kStart(m_kAttackStartPosition.x, -m_kAttackStartPosition.y, 0.0f);
		SVector3 kAway(rkVictim.m_x - kStart.x, rkVictim.m_y - kStart.y, 0.0f);
		// A victim standing where the attack began has no way to be pushed: it stays.
		if (kAway.x != 0.0f || kAway.y != 0.0f)
		{
			// Read before the new force is applied: a victim still being pushed starts this
			// knock-back from where the earlier push would have ended.
			rkVictim.m_kKnockBackStartPosition = rkVictim.GetPushEndMapPosition();
			SVector3 kDirection = Vec3Normalized(kAway);
			rkVictim.SetPushDirection(kDirection.x, kDirection.y);
			rkVictim.m_kPhysics.ApplyExternalForce(rkVictim.GetPositionVectorRef(), c_rkAttackData.fExternalForce);
			rkVictim.m_isPushedByHit = rkVictim.IsPushed();

			const SVector3& c_rkPush = rkVictim.m_kPhysics.GetLastPosition();
			// Only the main actor records knock-backs, and __SlideVictim is reached only with such
			// a record. A push of (120, 90) gives 14400 + 8100 = 22500 and just qualifies.
			if (IsMain() && c_rkPush.x * c_rkPush.x + c_rkPush.y * c_rkPush.y >= c_fKnockBackRecordSq)
			{
				rkVictim.m_dwKnockBackTime        = NowMs();
				rkVictim.m_dwKnockBackAttackerVID = m_dwVirtualID;
			}
		}
	}

	// Invincibility runs on the victim's own clock, the one IsInvincible reads.
	if (dwSkillIndex != 0 || IsMain())
		rkVictim.m_fInvincibleEndTime = rkVictim.GetLocalTime() + c_rkAttackData.fInvisibleTime;

	// The victim stops for the same time as the attacker.
	rkVictim.SetPendingDelay(c_rkAttackData.fStiffenTime);

	// Effects.
	bool     isGiant      = rkVictim.GetRace() == c_dwGiantRace;
	SVector3 kAttacker    = GetPositionVectorRef();
	SVector3 kHitPosition = isGiant ? c_rkHitPosition : rkVictim.GetPositionVectorRef();
	if (rkVictim.IsBuilding() || rkVictim.IsActorTypeFour())
	{
		if (m_dwHitEffectID && CEffectManager::IsInstance())
		{
			SVector3 kToward = Vec3Normalized(kHitPosition - kAttacker);
			// Placed 30 units from the attacker towards the target, since the origin of a large
			// target may lie deep inside it.
			CEffectManager::Instance().CreateEffect(m_dwHitEffectID, kAttacker + kToward * 30.0f, SVector3());
		}
	}
	else
	{
		if (m_dwHitEffectID && CEffectManager::IsInstance())
		{
			// The heading from attacker to hit point in degrees, in the same sense as m_fRotation:
			// a victim straight along +y gives 0, one along -x gives 90.
			float fAngle = std::atan2(kAttacker.x - kHitPosition.x, kHitPosition.y - kAttacker.y) / c_fDegToRad;
			CEffectManager::Instance().CreateEffect(m_dwHitEffectID, kHitPosition, SVector3(0.0f, 0.0f, fAngle));
		}
		if (m_dwHitAttachEffectID)
			rkVictim.AttachEffectByBone(0, nullptr, m_dwHitAttachEffectID, nullptr);
	}

	// Reaction.
	if (!rkVictim.IsBuilding())
	{
		// Buildings have no reaction at all. Resistance to knock-back is checked before hitting
		// type 1, so such a victim flinches instead of falling.
		if (rkVictim.IsActorTypeTwo() || rkVictim.IsActorTypeFour())
			rkVictim.__ReactPlain();
		else if (c_rkAttackData.iHittingType == 2 || rkVictim.IsResistKnockBack())
			rkVictim.__ReactFlinch(*this);
		else if (c_rkAttackData.iHittingType == 1)
			rkVictim.__ReactKnockDown(*this);
		else
			TraceError("ProcessSucceedingAttacking: Unknown AttackingData.iHittingType %d", c_rkAttackData.iHittingType);
	}

	// The slide drags a player this attacker has just knocked back along the skill's path.
	if (IsMain() && dwSkillIndex == c_dwSlideSkill && rkVictim.IsPlayerType() && !rkVictim.IsDead() &&
	    !rkVictim.IsResistKnockBack() && rkVictim.m_dwKnockBackAttackerVID == m_dwVirtualID)
	{
		// The unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFF00
		// to 0x100 is 512 ms. A record that lies ahead of the current time comes out negative and
		// is refused.
		int32_t iSince = int32_t(NowMs() - rkVictim.m_dwKnockBackTime);
		if (iSince >= 0 && iSince < c_iSlideWindowMs)
			__SlideVictim(rkVictim);
	}

	// Sent last, when the push, reaction and slide have already been applied to the victim.
	SendEventHit(dwSkillIndex, rkVictim, isSendPacket != 0);
}

// Moves the victim to where the first sphere of the skill's next special attack will be, so that
// the following blow can reach it. Gives up without moving the victim if the motion data, the time
// left, the distance or the ground does not allow it.
void CActorInstance::__SlideVictim(CActorInstance& rkVictim)
{
	if (!m_pkCurRaceMotionData)
		return;

	float fTime = GetCurrentMotionTime();
	const NMotionEvent::SMotionEventDataAttack* c_pkNext = nullptr;
	const NMotionEvent::SMotionEventDataAttack* c_pkPrev = nullptr;
	for (const auto& c_rkEvent : m_pkCurRaceMotionData->GetMotionEvents())
	{
		if (!c_rkEvent || c_rkEvent->iType != NMotionEvent::MOTION_EVENT_TYPE_SPECIAL_ATTACKING)
			continue;
		// The cast relies on the type check above, as the list holds events of other kinds too.
		auto c_pkAttack = static_cast<const NMotionEvent::SMotionEventDataAttack*>(c_rkEvent.get());
		if (c_pkAttack->fStartingTime > fTime)
		{
			if (!c_pkNext || c_pkAttack->fStartingTime < c_pkNext->fStartingTime)
				c_pkNext = c_pkAttack;
		}
		else if (!c_pkPrev || c_pkAttack->fStartingTime >= c_pkPrev->fStartingTime)
		{
			c_pkPrev = c_pkAttack;
		}
	}
	// After the last special attack has begun, the latest one started supplies the sphere and the
	// time left runs to the end of the motion.
	const NMotionEvent::SMotionEventDataAttack* c_pkEvent = c_pkNext ? c_pkNext : c_pkPrev;
	if (!c_pkEvent || c_pkEvent->CollisionData.SphereDataVector.empty())
		return;

	float fDuration = m_pkCurRaceMotionData->GetMotionDuration();
	if (fDuration <= 0.0f)
		return;
	float fLeft = (c_pkNext ? c_pkNext->fStartingTime : fDuration) - fTime;
	if (fLeft <= 0.0f)
		return;

	const SVector3& c_rkSphere = c_pkEvent->CollisionData.SphereDataVector[0].m_v3Center;
	// Adds the attacker's own travel until then, taken as even over the motion. With 0.5 s left of
	// 2.0, a total travel of 400 and a sphere 80 ahead, the target lies 400 * 0.25 + 80 = 180 in
	// front.
	float fForward = fLeft / fDuration * m_pkCurRaceMotionData->GetAccumulationPosition().y + c_rkSphere.y;
	// The same turn as in __StartAttackEvent, so the target agrees with where the attack sphere
	// will be placed.
	float fAngle   = (630.0f - m_fRotation) * c_fDegToRad;
	SVector3 kTarget(std::sin(fAngle) * c_rkSphere.x + m_x + std::cos(fAngle) * fForward,
	                 std::cos(fAngle) * c_rkSphere.x + m_y - std::sin(fAngle) * fForward, rkVictim.m_z);

	SVector3 kFrom     = rkVictim.GetPositionVectorRef();
	float    fDistance = std::sqrt(HorizontalDistanceSq(kFrom, kTarget));
	if (fDistance < 1.0f || fDistance > c_fSlideMaxDistance)
		return;
	IPhysicsWorld& rkWorld = PhysicsWorld();
	// Samples the path in 100 steps, at most 7 units apart given the 700 limit. One blocked point
	// cancels the slide altogether, rather than leaving the victim against the obstacle.
	const SVector3 c_kStep = (kTarget - kFrom) / 100.0f;
	for (int i = 1; i <= 100; ++i)
		if (rkWorld.TestBlockAt(kFrom + c_kStep * float(i)))
			return;

	float fSpeed = m_kCurMotion.fSpeedRatio > 0.0f ? m_kCurMotion.fSpeedRatio : 1.0f;
	// Motion time is divided by the playing speed to get real time, and the victim arrives after
	// 80 percent of it, ahead of the blow: 0.5 s left at speed 1.25 gives 0.32 s. The floor of
	// 0.05 s keeps the push from becoming a jump.
	rkVictim.SetPushTarget(kTarget, std::max(0.05f, fLeft / fSpeed * 0.8f));

	// Short slides leave the victim's motion alone, and a skill it is playing is never
	// interrupted.
	if (fDistance > c_fReactionDistance && !rkVictim.IsSkillMotion())
	{
		rkVictim.InterceptMotionOnce(MOTION_DAMAGE_FLYING, 0.1f);
		rkVictim.InterceptMotionOnceByIndex(MOTION_STAND_UP, 0.1f, 1.0f);
	}
}

void CActorInstance::Die()
{
	if (IsDead())
		return;
	if (IsMoving())
		SetWaitMotion(0.15f);
	SetAdvancingRotation(m_fRotation);
	// An actor already down or dying keeps its present motion as its death, except type two, which
	// plays the death motion regardless.
	if (IsActorTypeTwo() || !IsKnockDownOrDying())
		InterceptMotionOnce(MOTION_DEAD, 0.1f);
	m_isDead = 1;
}

// The object brings its own effects and damage elsewhere in the flow, so this is the bodily
// reaction alone: a stunned actor dies, others shake, and the damage motion is played unless the
// actor is busy, down or getting up. The direction of the blow plays no part.
void CActorInstance::OnHitByFlyingObject()
{
	if (IsStun())
	{
		Die();
		return;
	}
	SetShake(c_dwHitShakeMs);
	if (!IsBusyMotion() && !IsKnockDown() && !IsStandingUp())
	{
		InterceptMotionOnce(MOTION_DAMAGE, 0.1f);
		InterceptMotionLoopByIndex(MOTION_WAIT, 0.1f, 1.0f);
	}
}
