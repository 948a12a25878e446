// Where the actor stands and which way it faces, and its collision spheres against others.
#include "actor/ActorInstance.h"

#include "actor/ActorUpward.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Squared distance between the segments p0-p1 and q0-q1.
	float SegmentDistanceSq(const SVector3& p0, const SVector3& p1, const SVector3& q0, const SVector3& q1)
	{
		const SVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
		const float a = Vec3Dot(d1, d1), e = Vec3Dot(d2, d2), f = Vec3Dot(d2, r);
		float s = 0.0f, t = 0.0f;
		if (a <= 1e-12f && e <= 1e-12f)
			return Vec3LengthSq(r);
		if (a <= 1e-12f)
			t = std::clamp(f / e, 0.0f, 1.0f);
		else
		{
			const float c = Vec3Dot(d1, r);
			if (e <= 1e-12f)
				s = std::clamp(-c / a, 0.0f, 1.0f);
			else
			{
				const float b = Vec3Dot(d1, d2), denom = a * e - b * b;
				s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
				t = (b * s + f) / e;
				if (t < 0.0f)
				{
					t = 0.0f;
					s = std::clamp(-c / a, 0.0f, 1.0f);
				}
				else if (t > 1.0f)
				{
					t = 1.0f;
					s = std::clamp((b - c) / a, 0.0f, 1.0f);
				}
			}
		}
		const SVector3 c1 = p0 + d1 * s, c2 = q0 + d2 * t;
		return Vec3LengthSq(c1 - c2);
	}
}

// Two swept spheres as capsules along their previous-to-current segments; the bounds first.
bool DetectCollisionSweptSpheres(const SVector3& a0, const SVector3& a1, float ra, const SVector3& b0, const SVector3& b1, float rb)
{
	const float r = ra + rb;
	for (int i = 0; i < 3; ++i)
	{
		const float* pa0 = &a0.x; const float* pa1 = &a1.x; const float* pb0 = &b0.x; const float* pb1 = &b1.x;
		if (std::min(pa0[i], pa1[i]) - ra > std::max(pb0[i], pb1[i]) + rb || std::min(pb0[i], pb1[i]) - rb > std::max(pa0[i], pa1[i]) + ra)
			return false;
	}
	return SegmentDistanceSq(a0, a1, b0, b1) <= r * r;
}

bool CActorInstance::TestCollision(const SMovingSphere& c_rkSphere)
{
	for (const SCollisionPointInstance& c_rkRecord : m_BodySphereList)
		for (const SAttachedSphere& c_rkOwn : c_rkRecord.vecSpheres)
			if (DetectCollisionSweptSpheres(c_rkOwn.kPreviousCenter, c_rkOwn.kCenter, c_rkOwn.fRadius, c_rkSphere.v3LastPosition, c_rkSphere.v3Position,
			                                c_rkSphere.fRadius))
				return true;
	return false;
}

void CActorInstance::SetPosition(float fX, float fY, float fZ)
{
	if (m_pkTreeInstance)
		if (IActorTreeForest* pkForest = GetActorTreeForest())
			pkForest->SetPosition(m_pkTreeInstance, fX, fY, fZ);
	if (m_pkMount)
		m_pkMount->SetPosition(fX, fY, fZ);
	m_x = fX;
	m_y = fY;
	m_z = fZ;
	m_isTransformDirty = 1;
}

const SVector3& CActorInstance::GetMapPosition() const
{
	m_kMapPosition = SVector3(m_x, -m_y, m_z);
	return m_kMapPosition;
}

void CActorInstance::SetRotation(float fRotation)
{
	if (m_pkMount)
		m_pkMount->SetRotation(fRotation);
	m_fRotation = m_fBlendStartRotation = m_fTargetRotation = fRotation;
	m_fBlendEndTime = m_fBlendStartTime = m_fBlendDuration = 0.0f;
	m_isTransformDirty = 1;
}

void CActorInstance::SetAdvancingRotation(float fRotation)
{
	if (m_pkMount)
		m_pkMount->SetAdvancingRotation(fRotation);
	m_fAdvancingRotation = fRotation;
}

void CActorInstance::BlendRotation(float fRotation, float fBlendTime)
{
	if (m_pkMount)
		m_pkMount->BlendRotation(fRotation, fBlendTime);
	if (m_fRotation == fRotation)
		return;
	m_fBlendStartRotation = std::fmod(m_fRotation, 360.0f);
	m_fTargetRotation = fRotation;
	m_fBlendDuration = fBlendTime;
	m_fBlendStartTime = GetLocalTime();
	m_fBlendEndTime = m_fBlendStartTime + fBlendTime;
}

namespace
{
// The angle (0 to 360) that turns the actor's forward axis (0, -1) toward the second point.
float GetDegreeBetweenPositions(float fX1, float fY1, float fX2, float fY2)
{
	const float c_fDegrees = std::atan2(fX2 - fX1, -(fY2 - fY1)) / c_fDegToRad;
	return c_fDegrees < 0.0f ? c_fDegrees + 360.0f : c_fDegrees;
}
}

void CActorInstance::LookAtPosition(float fX, float fY)
{
	if (fX == m_x && fY == m_y)
		return;	// no direction to face
	TurnTo(GetDegreeBetweenPositions(m_x, m_y, fX, fY));
}

bool CActorInstance::IsPushed() const { return m_kPhysics.IsMoving(); }
