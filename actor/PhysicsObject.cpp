#include "actor/PhysicsObject.h"

#include <cfloat>
#include <cmath>

void CEaseOutInterpolation::Initialize()
{
	m_fRemainingTime = m_fValue = m_fSpeed = m_fAcceleration = m_fStartValue = m_fPreviousValue = 0.0f;
}

bool CEaseOutInterpolation::Setup(float fStart, float fEnd, float fDuration)
{
	if (std::fabs(fDuration) < FLT_EPSILON)
		fDuration = 0.01f;
	m_fValue = m_fStartValue = m_fPreviousValue = fStart;
	m_fRemainingTime = fDuration;
	const float c_fDistance = 2.0f * (fEnd - fStart);
	m_fSpeed = c_fDistance / fDuration;
	m_fAcceleration = -c_fDistance / (fDuration * fDuration);
	return true;
}

void CEaseOutInterpolation::Interpolate(float fElapsedTime)
{
	m_fPreviousValue = m_fValue;
	m_fRemainingTime -= fElapsedTime;
	m_fSpeed += m_fAcceleration * fElapsedTime;
	m_fValue += m_fSpeed * fElapsedTime;
	if (!(m_fRemainingTime > 0.0f))
		m_fValue = m_fPreviousValue = 0.0f;
}

CPhysicsObject::CPhysicsObject() { Initialize(); }

void CPhysicsObject::Initialize()
{
	m_fMass = 1.0f;
	m_fFriction = 0.3f;
	m_v3Direction = m_v3Acceleration = m_v3Velocity = m_v3LastPosition = SVector3(0.0f, 0.0f, 0.0f);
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

void CPhysicsObject::SetDirection(const SVector3& c_rkDirection) { m_v3Direction = c_rkDirection; }

void CPhysicsObject::SetLastPosition(const SVector3& c_rkPosition, float fBlendingTime)
{
	m_v3LastPosition = c_rkPosition;
	m_xPushCurve.Setup(0.0f, c_rkPosition.x, fBlendingTime);
	m_yPushCurve.Setup(0.0f, c_rkPosition.y, fBlendingTime);
}

bool CPhysicsObject::IsMoving() const
{
	return Vec3LengthSq(m_v3Velocity) > 0.0f || m_xPushCurve.IsPlaying() || m_yPushCurve.IsPlaying();
}

SVector3 CPhysicsObject::GetRemaining() const
{
	return SVector3(m_xPushCurve.IsPlaying() ? m_v3LastPosition.x - m_xPushCurve.GetValue() : 0.0f,
	                m_yPushCurve.IsPlaying() ? m_v3LastPosition.y - m_yPushCurve.GetValue() : 0.0f, 0.0f);
}
