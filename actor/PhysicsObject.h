#pragma once
// The push state of one actor: a knock-back or a move played as two ease-out curves (x and y)
// toward a target offset, and the velocity integration that finds how far a force carries it
// before friction stops it or the world blocks it.
#include "actor/EaseOutInterpolation.h"
#include "graphics/GraphicMath.h"

class CActorInstance;

class CPhysicsObject
{
public:
	enum
	{
		MAX_FORCE_STEPS = 100,	// integration steps of one knock-back
	};

	CPhysicsObject();
	virtual ~CPhysicsObject() = default;

	void Initialize();						// mass 1, deceleration 0.3, no motion, both curves stopped
	void Update(float fElapsedTime);		// each playing curve advances

	void            SetActorInstance(CActorInstance* pkOwner) { m_pkOwner = pkOwner; }
	CActorInstance* GetActorInstance() const                  { return m_pkOwner; }

	void SetDirection(const SVector3& c_rkDirection);	// the unit push direction, z dropped
	// The curves play from 0 to the offset's x and y over the duration.
	void SetLastPosition(const SVector3& c_rkOffset, float fBlendingTime);
	// A knock-back from the world position: integrates the force along the direction, stops
	// without any push at the first blocked point, else plays the found offset over 2 s and
	// lets the object manager check the owner's new path. A zero direction pushes nothing.
	void ApplyExternalForce(const SVector3& c_rkPosition, float fForce);

	bool     IsMoving() const;					// a velocity, or a curve still playing
	float    GetXMovement() const               { return m_xPushCurve.GetDelta(); }
	float    GetYMovement() const               { return m_yPushCurve.GetDelta(); }
	SVector3 GetRemaining() const;				// the offset still to go per playing curve, z 0
	const SVector3& GetLastPosition() const     { return m_v3LastPosition; }
	const SVector3& GetVelocity() const         { return m_v3Velocity; }
	const SVector3& GetDirection() const        { return m_v3Direction; }
	const SVector3& GetAcceleration() const     { return m_v3Acceleration; }
	const CEaseOutInterpolation& GetXCurve() const { return m_xPushCurve; }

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
