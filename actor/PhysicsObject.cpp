#include "actor/PhysicsObject.h"

#include "actor/ObjectManager.h"
#include "actor/PhysicsWorld.h"

#include <cmath>

namespace
{
	constexpr float c_fStillSpeed    = 0.001f;	// a velocity component below this counts as stopped
	constexpr float c_fKnockBackTime = 2.0f;	// seconds the curves take for a knock-back

	bool IsStill(const SVector3& v)
	{
		return std::fabs(v.x) < c_fStillSpeed && std::fabs(v.y) < c_fStillSpeed && std::fabs(v.z) < c_fStillSpeed;
	}
}

CPhysicsObject::CPhysicsObject()
{
	Initialize();
}

void CPhysicsObject::Initialize()
{
	m_fMass          = 1.0f;
	m_fFriction      = 0.3f;
	m_v3Direction    = SVector3();
	m_v3Acceleration = SVector3();
	m_v3Velocity     = SVector3();
	m_v3LastPosition = SVector3();
	m_xPushCurve.Initialize();
	m_yPushCurve.Initialize();
}

void CPhysicsObject::Update(float fElapsedTime)
{
	if (m_xPushCurve.IsPlaying())
		m_xPushCurve.Interpolate(fElapsedTime);
	if (m_yPushCurve.IsPlaying())
		m_yPushCurve.Interpolate(fElapsedTime);
}

void CPhysicsObject::SetDirection(const SVector3& c_rkDirection)
{
	m_v3Direction = SVector3(c_rkDirection.x, c_rkDirection.y, 0.0f);
}

void CPhysicsObject::SetLastPosition(const SVector3& c_rkOffset, float fBlendingTime)
{
	m_v3LastPosition = c_rkOffset;
	m_xPushCurve.Setup(0.0f, c_rkOffset.x, fBlendingTime);
	m_yPushCurve.Setup(0.0f, c_rkOffset.y, fBlendingTime);
}

// Friction works against the direction each step; an axis whose speed would turn against the
// direction stops for good, so the integration always ends.
void CPhysicsObject::__Step(SVector3* pv3Displacement)
{
	float fDeceleration = -m_fFriction;
	m_v3Acceleration    = m_v3Direction * fDeceleration;
	m_v3Velocity += m_v3Acceleration;

	float* afVelocity[3]  = {&m_v3Velocity.x, &m_v3Velocity.y, &m_v3Velocity.z};
	float* afDirection[3] = {&m_v3Direction.x, &m_v3Direction.y, &m_v3Direction.z};
	for (int i = 0; i < 3; ++i)
	{
		if (*afVelocity[i] * *afDirection[i] < c_fStillSpeed)
		{
			*afVelocity[i]  = 0.0f;
			*afDirection[i] = 0.0f;
		}
	}
	*pv3Displacement += m_v3Velocity;
}

void CPhysicsObject::ApplyExternalForce(const SVector3& c_rkPosition, float fForce)
{
	if (m_v3Direction.x == 0.0f && m_v3Direction.y == 0.0f)
	{
		// No way to go (the attack started where the victim stands): no push at all, rather
		// than curves that play toward the victim's own point.
		Initialize();
		return;
	}

	float fAcceleration = fForce / m_fMass;
	m_v3Acceleration    = m_v3Direction * fAcceleration;
	m_v3Velocity        = m_v3Acceleration;

	IPhysicsWorld& rkWorld = PhysicsWorld();
	SVector3       v3Displacement;
	for (int i = 0; i < MAX_FORCE_STEPS; ++i)
	{
		__Step(&v3Displacement);
		if (rkWorld.TestBlockAt(c_rkPosition + v3Displacement))
		{
			Initialize();
			return;
		}
		if (IsStill(m_v3Velocity))
			break;
	}

	// The integration only measures the way; the curves carry the actor along it. A force
	// strong enough to outlast the steps would otherwise leave a velocity that keeps the actor
	// pushed for good.
	m_v3Velocity = SVector3();
	SetLastPosition(v3Displacement, c_fKnockBackTime);

	if (m_pkOwner)
		ObjectManager().AdjustCollisionWithOtherObjects(m_pkOwner);
}

bool CPhysicsObject::IsMoving() const
{
	return Vec3LengthSq(m_v3Velocity) > 0.0f || m_xPushCurve.IsPlaying() || m_yPushCurve.IsPlaying();
}

SVector3 CPhysicsObject::GetRemaining() const
{
	SVector3 v3Remaining;
	if (m_xPushCurve.IsPlaying())
		v3Remaining.x = m_v3LastPosition.x - m_xPushCurve.GetValue();
	if (m_yPushCurve.IsPlaying())
		v3Remaining.y = m_v3LastPosition.y - m_yPushCurve.GetValue();
	return v3Remaining;
}
