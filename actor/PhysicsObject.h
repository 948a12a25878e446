#pragma once
// The push state of one actor: a knock-back or a move played as two ease-out curves (x and y)
// toward a target offset, and the velocity integration that finds how far a force carries it.
#include "graphics/EterMath.h"

class CActorInstance;

// A value easing from a start to an end over a duration: its velocity falls linearly to 0.
class CEaseOutInterpolation
{
public:
	CEaseOutInterpolation() = default;
	virtual ~CEaseOutInterpolation() = default;

	void  Initialize();										// stopped, everything 0
	bool  Setup(float fStart, float fEnd, float fDuration);	// a duration below epsilon plays over 0.01 s
	void  Interpolate(float fElapsedTime);
	bool  IsPlaying() const { return m_fRemainingTime > 0.0f; }
	float GetValue() const  { return m_fValue; }
	float GetDelta() const  { return m_fValue - m_fPreviousValue; }

private:
	float m_fRemainingTime = 0.0f;
	float m_fValue         = 0.0f;
	float m_fSpeed         = 0.0f;
	float m_fAcceleration  = 0.0f;
	float m_fStartValue    = 0.0f;
	float m_fPreviousValue = 0.0f;
};

class CPhysicsObject
{
public:
	CPhysicsObject();
	virtual ~CPhysicsObject() = default;

	void Initialize();		// mass 1, deceleration 0.3, no motion, both curves stopped
	void Update(float fElapsedTime);	// each playing curve advances

	void SetActorInstance(CActorInstance* pkOwner) { m_pkOwner = pkOwner; }
	CActorInstance* GetActorInstance() const       { return m_pkOwner; }

	void  SetDirection(const SVector3& c_rkDirection);
	void  SetLastPosition(const SVector3& c_rkPosition, float fBlendingTime);	// the curves play toward it
	void  ApplyExternalForce(const SVector3& c_rkPosition, float fForce);
	bool  IsMoving() const;		// a velocity, or a curve still playing
	float GetXMovement() const { return m_xPushCurve.GetDelta(); }
	float GetYMovement() const { return m_yPushCurve.GetDelta(); }
	SVector3 GetRemaining() const;
	const SVector3& GetLastPosition() const { return m_v3LastPosition; }
	const SVector3& GetVelocity() const     { return m_v3Velocity; }

	float GetMass() const     { return m_fMass; }
	float GetFriction() const { return m_fFriction; }

private:
	void __Step(SVector3* pv3Displacement);

	float                 m_fMass     = 1.0f;
	float                 m_fFriction = 0.3f;
	SVector3              m_v3Direction;
	SVector3              m_v3Acceleration;
	SVector3              m_v3Velocity;
	SVector3              m_v3LastPosition;
	CEaseOutInterpolation m_xPushCurve;
	CEaseOutInterpolation m_yPushCurve;
	CActorInstance*       m_pkOwner = nullptr;
};
