/*
 * Moves a pooled projectile from launch to removal. Create copies speed, range and pierce count
 * from the flying data, builds the attached effects and trails, and aims; after that each Update
 * steers, integrates, replaces the attachments and then runs the hit tests in a fixed order, the
 * first to succeed settling the frame. Hits go through __PierceRule or straight to __Explode,
 * which drops the alive flag, and Update answers false so that the caller can remove the object.
 * Clear gives back effects and trails, and it must run before an instance is used again, because
 * Create does not reset the hit records, handler or owner.
 */
#include "actor/FlyingInstance.h"

#include "actor/ActorInstanceInterface.h"
#include "actor/ActorWorld.h"
#include "actor/FlyEventHandler.h"
#include "actor/FlyTrace.h"
#include "actor/FlyingData.h"
#include "actor/FlyingManager.h"
#include "base/Random.h"
#include "effect/EffectClock.h"
#include "effect/EffectManager.h"
#include "graphics/CullingManager.h"

#include <algorithm>
#include <cmath>

namespace
{
	const SVector3 c_v3LocalForward(0.0f, -1.0f, 0.0f);

	constexpr float c_fSpreadLimit          = 1.0471975f;	// 60 degrees
	constexpr float c_fParallelLift         = 50.0f;
	constexpr float c_fMonsterSphereRadius  = 10.0f;
	constexpr float c_fBackgroundSphereRadius = 1.0f;

	// Null when no effect manager exists; callers then skip their effect calls, while flight, hits
	// and trails carry on.
	CEffectManager* Effects() { return CEffectManager::IsInstance() ? &CEffectManager::Instance() : nullptr; }

	// Projects the point onto the segment and clamps the result to its ends, so a fast object
	// cannot jump over its target between two frames. For a segment from (0,0,0) to (10,0,0) and
	// the point (13,4,0), t is 1.3, clamped to 1, and the result is 9 + 16 = 25. The value stays
	// squared, so compare it with a squared range.
	float PointSegmentDistanceSq(const SVector3& c_rkPoint, const SVector3& c_rkStart, const SVector3& c_rkEnd)
	{
		const SVector3 c_v3Span = c_rkEnd - c_rkStart;
		const float    c_fSpanSq = Vec3LengthSq(c_v3Span);
		float          t = 0.0f;
		// An object that did not move has a span of 0; t then stays 0 and the distance is taken to
		// the start, avoiding 0 / 0.
		if (c_fSpanSq > 0.0f)
			t = std::clamp(Vec3Dot(c_rkPoint - c_rkStart, c_v3Span) / c_fSpanSq, 0.0f, 1.0f);
		return Vec3LengthSq(c_rkPoint - (c_rkStart + c_v3Span * t));
	}

	SQuaternion Multiply(const SQuaternion& c_rkFirst, const SQuaternion& c_rkSecond)
	{
		SQuaternion q;
		QuaternionMultiply(&q, c_rkFirst, c_rkSecond);
		return q;
	}

	// The distance of an attached effect from the object at t seconds of flight, by fly type;
	// a period of 0 (or one that makes the value overflow) gives 0.
	double AttachDistance(const CFlyingData::SFlyingAttachData& c_rkAttach, double t)
	{
		double dDistance = c_rkAttach.fDistance;
		if (c_rkAttach.iFlyType == CFlyingData::FLY_ATTACH_SINE || c_rkAttach.iFlyType == CFlyingData::FLY_ATTACH_EXPONENT)
		{
			if (c_rkAttach.fPeriod == 0.0f)
				return 0.0;
			const double c_dRatio = t / double(c_rkAttach.fPeriod);
			// With amplitude 100 and period 2, the sine gives 100 at t = 0.5 and is back at 0 at t
			// = 1. The exponent form starts at 0, peaks at t = 2 with 100 / e, about 36.8, and
			// then fades.
			if (c_rkAttach.iFlyType == CFlyingData::FLY_ATTACH_SINE)
				dDistance = double(c_rkAttach.fAmplitude) * std::sin(2.0 * 3.14159265358979323846 * c_dRatio);
			else
				dDistance = double(c_rkAttach.fAmplitude) * std::exp(-c_dRatio) * c_dRatio;
		}
		return std::isfinite(dDistance) ? dDistance : 0.0;
	}
}

SVector3 Vec3RotateByQuaternion(const SVector3& c_rkVector, const SQuaternion& q)
{
	// v + 2w (u x v) + 2 u x (u x v), u the vector part.
	const SVector3 c_v3U(q.x, q.y, q.z);
	// This already holds the factor 2, so crossing it with u once more gives the whole last term.
	const SVector3 c_v3T = Vec3Cross(c_v3U, c_rkVector) * 2.0f;
	return c_rkVector + c_v3T * q.w + Vec3Cross(c_v3U, c_v3T);
}

CFlyingInstance::CFlyingInstance() = default;

CFlyingInstance::~CFlyingInstance()
{
	Clear();
}

// Expects a cleared instance and a non-null pkData, which is kept by pointer and read on every
// frame, so the data must outlive the flight. Handler, owner, id and skill index are set
// separately by the caller.
void CFlyingInstance::Create(CFlyingData* pkData, const SVector3& c_rv3StartPosition, const CFlyTarget& c_rkTarget, bool bNotifyTarget)
{
	m_FlyTarget     = c_rkTarget;
	m_bNotifyTarget = bNotifyTarget;

	m_pData      = pkData;
	m_qRot       = SQuaternion();
	m_v3Position = c_rv3StartPosition;
	m_bAlive     = true;
	m_fStartTime = GetEffectSeconds();

	QuaternionRotationYawPitchRoll(&m_qRot, (pkData->GetRollAngle() - 90.0f) * c_fDegToRad, 0.0f, pkData->GetConeAngle() * c_fDegToRad);
	if (pkData->IsSpreading())
	{
		// Averaging two even draws keeps the tilt within 60 degrees either way but makes small
		// tilts likelier than large ones: draws of 60 and -20 degrees give 20. The second
		// rotation, about the forward axis, then picks the side by a full random turn.
		const float c_fFirst  = RandomFloatRange(-c_fSpreadLimit, c_fSpreadLimit);
		const float c_fSecond = RandomFloatRange(-c_fSpreadLimit, c_fSpreadLimit);
		SQuaternion qZ, qY;
		QuaternionRotationAxis(&qZ, SVector3(0.0f, 0.0f, 1.0f), (c_fFirst + c_fSecond) * 0.5f);
		QuaternionRotationAxis(&qY, SVector3(0.0f, -1.0f, 0.0f), RandomFloatRange(0.0f, 2.0f * c_fPi));
		m_qRot = Multiply(Multiply(qZ, qY), m_qRot);
	}

	// Kept unrotated along the local forward axis; __SetTargetDirection derives the world velocity
	// from it once the rotation is final.
	m_v3LocalVelocity = c_v3LocalForward * pkData->GetInitialVelocity();
	m_v3Velocity      = m_v3LocalVelocity;
	m_v3Accel         = pkData->GetAcceleration();
	m_fRemainRange    = pkData->GetRange();
	m_qAttachRotation = SQuaternion();

	CEffectManager* pkEffects = Effects();
	for (size_t i = 0; i < pkData->GetAttachDataCount(); ++i)
	{
		const CFlyingData::SFlyingAttachData& c_rkAttach = pkData->GetAttachDataReference(i);
		if (c_rkAttach.iType != CFlyingData::FLY_ATTACH_TYPE_EFFECT)
			continue;
		SFlyingAttachInstance kInstance;
		// Records of other types are skipped, so a position in this vector need not match the
		// position in the data; the index keeps the link.
		kInstance.dwAttachIndex = uint32_t(i);
		if (pkEffects)
		{
			// An index whose effect could not be made is not kept: it may later name another's.
			const uint32_t c_dwIndex = pkEffects->GetEmptyIndex();
			pkEffects->CreateEffectInstance(c_dwIndex, GetFlyingFileID(c_rkAttach.strFilename));
			if (pkEffects->GetInstance(c_dwIndex))
				kInstance.dwEffectInstanceIndex = c_dwIndex;
		}
		if (c_rkAttach.bHasTail)
		{
			kInstance.pkTrace = CFlyTrace::New();
			kInstance.pkTrace->Create(c_rkAttach);
		}
		m_vecAttachEffectInstance.push_back(kInstance);
	}

	__UpdateAttachInstances();
	m_iPierceCount = pkData->GetPierceCount();
	__SetTargetDirection();
}

// Adds the turn from local forward to the target onto the cone, roll and spread rotation set by
// Create, so those still shape the launch. Velocity and acceleration are then both rotated from
// their local values, even when no aim was possible.
void CFlyingInstance::__SetTargetDirection()
{
	SVector3 v3Target = m_FlyTarget.GetPosition();
	if (m_pData->IsMaintainParallel())
		v3Target.z += c_fParallelLift;
	const SVector3 c_v3Direction = Vec3Normalized(v3Target - m_v3Position);
	// Aimed at its own start point (or at no finite point) it keeps the rotation it has.
	if (Vec3LengthSq(c_v3Direction) > 0.0f && IsFiniteVector(c_v3Direction))
	{
		SQuaternion q;
		QuaternionFromTwoVectors(&q, c_v3LocalForward, c_v3Direction);
		m_qRot = Multiply(m_qRot, q);
	}
	m_v3Velocity = Vec3RotateByQuaternion(m_v3LocalVelocity, m_qRot);
	m_v3Accel    = Vec3RotateByQuaternion(m_pData->GetAcceleration(), m_qRot);
}

// Turns the flight toward the target, by a limited amount per call. Velocity and acceleration get
// the same rotation, so speed is kept and the acceleration holds its angle to the path.
void CFlyingInstance::__Steer()
{
	const SVector3 c_v3Desired = Vec3Normalized(m_FlyTarget.GetPosition() - m_v3Position);
	const SVector3 c_v3Current = Vec3Normalized(m_v3Velocity);
	if (Vec3LengthSq(c_v3Desired) == 0.0f || Vec3LengthSq(c_v3Current) == 0.0f || !IsFiniteVector(c_v3Desired))
		return;
	// For unit vectors this squared gap means less than about 1.8 degrees apart, which counts as
	// on course.
	if (Vec3LengthSq(c_v3Desired - c_v3Current) < 0.001f)
		return;
	SQuaternion q;
	QuaternionFromTwoVectors(&q, c_v3Current, c_v3Desired);
	const float c_fMaxAngle = m_pData->GetHomingMaxAngle();
	// A limit above 180 degrees means no limit: the object turns fully onto the target at once.
	if (c_fMaxAngle > 180.0f)
	{
		m_v3Velocity = Vec3RotateByQuaternion(m_v3Velocity, q);
		m_v3Accel    = Vec3RotateByQuaternion(m_v3Accel, q);
		m_qRot       = Multiply(q, m_qRot);
		return;
	}
	// q.w is the cosine of half the turn, and the limit is compared with that half angle. A limit
	// of 10 therefore allows a turn of up to 20 degrees per call; the frame time plays no part.
	const float c_fLimit = c_fMaxAngle * c_fDegToRad;
	if (q.w <= -0.9999f)
		q = SQuaternion{0.0f, 0.0f, std::sin(c_fLimit), std::cos(c_fLimit)};
	else if (std::cos(c_fLimit) >= q.w && q.w <= 0.9999f)
	{
		// Rescales the vector part so that q stays a unit quaternion with its axis unchanged and
		// only its angle cut. The bounds on q.w keep the divisor away from 0.
		const float c_fScale = std::sin(c_fLimit) / std::sqrt(1.0f - q.w * q.w);
		q.x *= c_fScale;
		q.y *= c_fScale;
		q.z *= c_fScale;
		q.w = std::cos(c_fLimit);
	}
	m_v3Velocity = Vec3RotateByQuaternion(m_v3Velocity, q);
	m_v3Accel    = Vec3RotateByQuaternion(m_v3Accel, q);
	m_qRot       = Multiply(m_qRot, q);
}

// Carries attached effects and trails to the current position, so it has to run after the object
// has moved. The spin builds up in m_qAttachRotation, apart from m_qRot, and so turns the
// attachments without bending the flight.
void CFlyingInstance::__UpdateAttachInstances()
{
	const float     c_fElapsed = GetEffectElapsedSeconds();
	const SVector3& c_rv3Spin  = m_pData->GetAngularVelocity();
	SQuaternion     qStep;
	// Angular velocity is in degrees per second, with y as yaw, x as pitch and z as roll.
	QuaternionRotationYawPitchRoll(&qStep, c_fElapsed * c_rv3Spin.y * c_fDegToRad, c_fElapsed * c_rv3Spin.x * c_fDegToRad,
	                               c_fElapsed * c_rv3Spin.z * c_fDegToRad);
	m_qAttachRotation = Multiply(m_qAttachRotation, qStep);
	const SQuaternion c_q = Multiply(m_qAttachRotation, m_qRot);
	SMatrix           kMatrix;
	MatrixRotationQuaternion(&kMatrix, c_q);
	const double c_dFlightTime = double(GetEffectSeconds()) - double(m_fStartTime);

	CEffectManager* pkEffects = Effects();
	for (const SFlyingAttachInstance& c_rkInstance : m_vecAttachEffectInstance)
	{
		const CFlyingData::SFlyingAttachData& c_rkAttach = m_pData->GetAttachDataReference(c_rkInstance.dwAttachIndex);
		SVector3 v3Position = m_v3Position;
		if (c_rkAttach.iFlyType == CFlyingData::FLY_ATTACH_OFFSET || c_rkAttach.iFlyType == CFlyingData::FLY_ATTACH_SINE ||
		    c_rkAttach.iFlyType == CFlyingData::FLY_ATTACH_EXPONENT)
		{
			const float c_fDistance = float(AttachDistance(c_rkAttach, c_dFlightTime));
			const float c_fRoll     = c_rkAttach.fRoll * c_fDegToRad;
			// The offset lies in the local xz plane, square to the forward axis: roll 0 puts it at
			// (0, 0, -distance), roll 90 at (-distance, 0, 0). c_q then turns it with the object
			// and its spin.
			v3Position += Vec3RotateByQuaternion(SVector3(-std::sin(c_fRoll) * c_fDistance, 0.0f, -std::cos(c_fRoll) * c_fDistance), c_q);
		}
		// One matrix serves all attachments: the rotation is shared and only the translation row
		// is rewritten for each.
		kMatrix.m[3][0] = v3Position.x;
		kMatrix.m[3][1] = v3Position.y;
		kMatrix.m[3][2] = v3Position.z;
		// The matrix call takes no index and works on the selected instance, so the selection has
		// to succeed first. Index 0 marks an attachment without an effect.
		if (pkEffects && c_rkInstance.dwEffectInstanceIndex && pkEffects->SelectEffectInstance(c_rkInstance.dwEffectInstanceIndex))
			pkEffects->SetEffectInstanceGlobalMatrix(kMatrix);
		if (c_rkInstance.pkTrace)
			c_rkInstance.pkTrace->AddPoint(v3Position);
	}
}

// Once this returns false the object is no longer alive and further calls do nothing. Range is
// checked before any hit, so an object that runs out this frame hits nothing.
bool CFlyingInstance::Update()
{
	if (!m_bAlive)
		return false;

	if (m_pData->IsHoming() && GetEffectSeconds() > m_fStartTime + m_pData->GetHomingStartTime() && m_FlyTarget.IsObject())
		__Steer();

	const SVector3 c_v3Last    = m_v3Position;
	const float    c_fElapsed  = GetEffectElapsedSeconds();
	// Velocity changes first and the step uses the new value. Gravity is added to z as it stands,
	// so a negative value pulls down.
	m_v3Velocity += m_v3Accel * c_fElapsed;
	m_v3Velocity.z += c_fElapsed * m_pData->GetGravity();
	const SVector3 c_v3Step = m_v3Velocity * c_fElapsed;
	const float    c_fStep  = Vec3Length(c_v3Step);
	m_fRemainRange -= c_fStep;
	m_v3Position += c_v3Step;
	__UpdateAttachInstances();
	// The search is centred on the last position, so a radius of twice the step covers the whole
	// path with room to spare: a step of 30 with a minimum of 20 searches 60.
	const float c_fQueryRadius = std::max(2.0f * c_fStep, m_pData->GetMinimumQueryRadius());

	// Exactly 0 left flies on; below it (or no number left at all) the flight ends.
	if (!(m_fRemainRange >= 0.0f))
	{
		if (m_pHandler)
			m_pHandler->OnOutOfRange();
		__Explode(false);
		return false;
	}

	const float c_fBombRangeSq = m_pData->GetBombRange() * m_pData->GetBombRange();
	if (m_FlyTarget.IsObject())
	{
		// The flag lets a piercing object report its target once, though it may stay within bomb
		// range for several frames.
		if (!m_bTargetHitted && PointSegmentDistanceSq(m_FlyTarget.GetPosition(), c_v3Last, m_v3Position) <= c_fBombRangeSq)
		{
			m_bTargetHitted = true;
			if (m_bNotifyTarget && m_FlyTarget.GetObject())
				m_FlyTarget.GetObject()->OnHitByFlyingObject();
			if (m_pHandler)
				m_pHandler->OnHitTarget(m_dwSkillIndex);
			return __PierceRule();
		}
	}
	else if (m_FlyTarget.IsPosition())
	{
		// Reaching a target position ends the flight whatever the pierce count, and no handler
		// event is sent.
		if (PointSegmentDistanceSq(m_FlyTarget.GetPosition(), c_v3Last, m_v3Position) <= c_fBombRangeSq)
		{
			__Explode(true);
			return false;
		}
	}

	if (m_pData->IsHitOnAnotherMonster())
	{
		// The first monster the arrow meets is the victim; while the arrow is still inside one it
		// hit before, that one is met first and nothing more is hit this frame.
		IActorInstance* pkVictim = nullptr;
		if (__FindAnotherMonster(c_v3Last, c_fQueryRadius, &pkVictim) && !m_ssetHittedObject.count(pkVictim))
		{
			m_ssetHittedObject.insert(pkVictim);
			if (m_pHandler)
				m_pHandler->OnHitOther(m_dwSkillIndex, pkVictim->GetVirtualID());
			return __PierceRule();
		}
	}

	if (m_pData->IsHitOnBackground() && __HitsBackground(c_v3Last, c_fQueryRadius))
	{
		if (m_pHandler)
			m_pHandler->OnHitBackground();
		__Explode(true);
		return false;
	}
	return true;
}

// Target and other actors draw on the same count. With a count of 2, the first two hits show the
// bomb effect and fly on, and the third explodes.
bool CFlyingInstance::__PierceRule()
{
	if (m_iPierceCount <= 0)
	{
		__Explode(true);
		return false;
	}
	--m_iPierceCount;
	__Bomb();
	return true;
}

// Sweeps a sphere from the last to the current position and takes the first actor touched in the
// order the search returned them, not the nearest. The owner is passed over, and *ppkVictim is
// written only on true.
bool CFlyingInstance::__FindAnotherMonster(const SVector3& c_rkLast, float fQueryRadius, IActorInstance** ppkVictim)
{
	if (!CCullingManager::IsInstance())
		return false;
	const std::vector<CGraphicObjectInstance*> c_vecFound = CCullingManager::Instance().FindInRange(c_rkLast, fQueryRadius);
	const SMovingSphere c_kSphere{m_v3Position, c_rkLast, c_fMonsterSphereRadius};
	for (CGraphicObjectInstance* pkObject : c_vecFound)
	{
		IActorInstance* pkActor = IActorInstance::FromObject(pkObject);
		if (!pkActor || pkActor == m_pOwner)
			continue;
		if (!pkActor->TestCollision(c_kSphere))
			continue;
		*ppkVictim = pkActor;
		return true;
	}
	return false;
}

bool CFlyingInstance::__HitsBackground(const SVector3& c_rkLast, float fQueryRadius)
{
	if (CFlyingManager::IsInstance())
		if (IActorWorld* pkWorld = CFlyingManager::Instance().GetMapLink())
			if (pkWorld->GetTerrainHeight(m_v3Position.x, -m_v3Position.y) > m_v3Position.z)
				return true;
	if (!CCullingManager::IsInstance())
		return false;
	const std::vector<CGraphicObjectInstance*> c_vecFound = CCullingManager::Instance().FindInRange(c_rkLast, fQueryRadius);
	const SMovingSphere c_kSphere{m_v3Position, c_rkLast, c_fBackgroundSphereRadius};
	for (CGraphicObjectInstance* pkObject : c_vecFound)
		if (!IActorInstance::FromObject(pkObject) && pkObject->CollisionDynamicSphere(c_kSphere))
			return true;
	return false;
}

void CFlyingInstance::__Bomb()
{
	if (m_pData->GetBombEffectID() == 0)
		return;
	if (CEffectManager* pkEffects = Effects())
		pkEffects->CreateEffect(m_pData->GetBombEffectID(), m_v3Position, SVector3(0.0f, 0.0f, 0.0f));
}

// The alive check lets an object explode only once. Effects and trails stay until Clear; running
// out of range passes false and shows no bomb effect.
void CFlyingInstance::__Explode(bool bBomb)
{
	if (!m_bAlive)
		return;
	m_bAlive = false;
	if (bBomb)
		__Bomb();
}

void CFlyingInstance::Render()
{
	if (!m_bAlive)
		return;
	for (const SFlyingAttachInstance& c_rkInstance : m_vecAttachEffectInstance)
		if (c_rkInstance.pkTrace)
			c_rkInstance.pkTrace->Render();
}

// Leaves the instance ready for another Create. The destructor runs it again, but by then an
// already cleared instance has no attachments to give back.
void CFlyingInstance::Clear()
{
	m_FlyTarget.Clear();
	CEffectManager* pkEffects = Effects();
	for (SFlyingAttachInstance& rkInstance : m_vecAttachEffectInstance)
	{
		if (pkEffects && rkInstance.dwEffectInstanceIndex)
			pkEffects->DestroyEffectInstance(rkInstance.dwEffectInstanceIndex);
		CFlyTrace::Delete(rkInstance.pkTrace);
	}
	m_vecAttachEffectInstance.clear();
	m_ssetHittedObject.clear();
	m_dwID            = 0;
	m_pData           = nullptr;
	m_qRot            = SQuaternion();
	m_fStartTime      = 0.0f;
	m_bAlive          = false;
	m_bTargetHitted   = false;
	m_bNotifyTarget   = false;
	m_iPierceCount    = 0;
	m_dwSkillIndex    = 0;
	m_v3Position      = SVector3();
	m_v3Velocity      = SVector3();
	m_v3LocalVelocity = SVector3();
	m_v3Accel         = SVector3();
	m_fRemainRange    = 0.0f;
	m_qAttachRotation = SQuaternion();
	m_pHandler        = nullptr;
	m_pOwner          = nullptr;
}
