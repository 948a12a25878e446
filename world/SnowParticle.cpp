/*
 * Places a snow flake at random, moves it and builds its camera-facing quad. Init must come first,
 * Update then takes the seconds since the last step, and SetCameraVertex has to run before
 * GetVerticies, which only adds the stored axes to the current position.
 */
#include "world/SnowParticle.h"

#include "base/Random.h"

#include <cmath>

namespace
{
	const float c_fFallLimit     = 500.0f;		// below the emission point
	const float c_fStrayLimitSq  = 70000.0f * 70000.0f;
}

void CSnowParticle::Init(const SVector3& c_rv3Emission)
{
	const float c_fAngle    = float(RandomRange(0, 36000)) * 0.01f * c_fDegToRad;
	const float c_fDistance = float(RandomRange(0, 70000)) * 0.1f;
	// The distance is drawn evenly along the radius, not over the area, so flakes lie denser near
	// the centre.
	m_v3Position = SVector3(c_rv3Emission.x + std::cos(c_fAngle) * c_fDistance, c_rv3Emission.y + std::sin(c_fAngle) * c_fDistance,
	                        c_rv3Emission.z + RandomFloatRange(1500.0f, 2000.0f));
	m_v3Velocity  = SVector3(0.0f, 0.0f, -RandomFloatRange(50.0f, 200.0f));
	m_fHalfWidth  = m_fHalfHeight = RandomFloatRange(2.0f, 7.0f);
	m_fPeriod     = RandomFloatRange(1.5f, 3.0f);	// radians a second of the sway
	m_fcurRadian  = RandomFloatRange(0.0f, 2.0f * c_fPi);
	m_fAmplitude  = RandomFloatRange(10.0f, 50.0f);	// sideways units a second
	m_bChangedSize = false;
	m_bActivate   = true;
}

void CSnowParticle::Update(float fElapsedTime, const SVector3& c_rv3Emission)
{
	m_fcurRadian += m_fPeriod * fElapsedTime;
	m_v3Position += m_v3Velocity * fElapsedTime;
	// The sway is a speed, not an offset: amplitude 30 over 0.1 seconds shifts the flake by 3
	// units.
	m_v3Position.x += std::cos(m_fcurRadian) * m_fAmplitude * fElapsedTime;
	m_v3Position.y += std::sin(m_fcurRadian) * m_fAmplitude * fElapsedTime;
	const float c_fDX = m_v3Position.x - c_rv3Emission.x, c_fDY = m_v3Position.y - c_rv3Emission.y;
	// Squares are compared to save a root.
	if (m_v3Position.z < c_rv3Emission.z - c_fFallLimit || c_fDX * c_fDX + c_fDY * c_fDY > c_fStrayLimitSq)
		m_bActivate = false;
}

void CSnowParticle::SetCameraVertex(const SVector3& c_rv3Right, const SVector3& c_rv3Up)
{
	// The sizes are half extents, so 5 gives a quad 10 wide.
	m_v3Cross = c_rv3Right * m_fHalfWidth;
	m_v3Up    = c_rv3Up * m_fHalfHeight;
}

void CSnowParticle::GetVerticies(SVertex& rv0, SVertex& rv1, SVertex& rv2, SVertex& rv3) const
{
	auto Corner = [this](SVertex& rv, float fRight, float fUp, float u, float v) {
		const SVector3 c_v3 = m_v3Position + m_v3Cross * fRight + m_v3Up * fUp;
		rv = SVertex{c_v3.x, c_v3.y, c_v3.z, u, v};
	};
	Corner(rv0, -1.0f, -1.0f, 0.0f, 0.0f);
	Corner(rv1, 1.0f, -1.0f, 1.0f, 0.0f);
	Corner(rv2, -1.0f, 1.0f, 0.0f, 1.0f);
	Corner(rv3, 1.0f, 1.0f, 1.0f, 1.0f);
}
