#include "effect/ParticleInstance.h"

#include "base/Random.h"
#include "effect/ParticlePool.h"
#include "effect/ParticleRender.h"
#include "effect/ParticleSystemData.h"

#include <atomic>
#include <cmath>

namespace
{
	std::atomic<uint32_t> s_dwParticleSeedCounter{1};

	struct SParticleRandomState
	{
		uint32_t dwState  = 0;
		bool     bSeeded  = false;
	};
	thread_local SParticleRandomState t_kParticleRandom;

	constexpr float c_fDegToRadian = 0.017453292519943295f;

	// More frame steps than this in one update are counted, not walked one by one (a tiny delay
	// with a long step would otherwise loop for millions of rounds).
	constexpr float c_fMaxWalkedSteps = 256.0f;
}

uint32_t ParticleRandom()
{
	SParticleRandomState& rkState = t_kParticleRandom;
	if (!rkState.bSeeded)
	{
		const uint32_t c_dwCounter = s_dwParticleSeedCounter.fetch_add(1, std::memory_order_relaxed);
		rkState.dwState = uint32_t((c_dwCounter * 48271u) % 2147483646u) + 1u;
		rkState.bSeeded = true;
	}
	rkState.dwState = uint32_t((uint64_t(rkState.dwState) * 16807u) % 2147483647u);
	return rkState.dwState;
}

float ParticleRandomFraction()
{
	return float(ParticleRandom()) * (1.0f / 2147483648.0f);
}

void SeedParticleRandomForThread(uint32_t dwSeed)
{
	t_kParticleRandom.dwState = dwSeed % 2147483647u == 0 ? 1u : dwSeed % 2147483647u;
	t_kParticleRandom.bSeeded = true;
}

void CParticleInstance::Clear()
{
	for (int32_t& riCursor : m_aiCursor)
		riCursor = -1;
	m_fTextureTimer   = 0.0f;
	m_byAnimationMode = ANIMATION_NONE;
	m_bRotating       = 0;
	m_bGravity        = 0;
	m_bAirResistance  = 0;
	m_v3Position      = SVector3(0.0f, 0.0f, 0.0f);
	m_v3LastPosition  = SVector3(0.0f, 0.0f, 0.0f);
	m_v3Velocity      = SVector3(0.0f, 0.0f, 0.0f);
	m_v2Scale         = SVector2{1.0f, 1.0f};
	m_dcColor         = 0xFFFFFFFF;
	m_byFrameIndex    = 0;
}

void CParticleInstance::Destroy()
{
	// No step objects are ever made; the field keeps the record's shape.
	m_pkStepChain = nullptr;
	Clear();
}

void CParticleInstance::DeleteThis()
{
	Destroy();
	GetParticlePool().Free(this);
}

void CParticleInstance::SetupSteps()
{
	const CParticleProperty& P = *m_pParticleProperty;
	for (int32_t& riCursor : m_aiCursor)
		riCursor = -1;
	m_fTextureTimer   = 0.0f;
	m_byAnimationMode = ANIMATION_NONE;
	m_bRotating       = 0;
	m_bGravity        = 0;
	m_bAirResistance  = 0;

	auto SetupConstantOrTable = [this](const TTimeEventTableFloat& c_rkTable, ECursor eCursor, uint8_t* pbOn, float* pfValue) {
		if (c_rkTable.size() >= 2)
		{
			*pbOn              = 1;
			m_aiCursor[eCursor] = 0;
		}
		else if (c_rkTable.size() == 1)
		{
			*pbOn    = 1;
			*pfValue = c_rkTable[0].m_Value;
		}
	};
	SetupConstantOrTable(P.m_TimeEventAirResistance, CURSOR_AIR_RESISTANCE, &m_bAirResistance, &m_fAirResistance);
	SetupConstantOrTable(P.m_TimeEventGravity, CURSOR_GRAVITY, &m_bGravity, &m_fGravity);

	if (P.m_TimeEventColor.empty())
		m_dcColor = 0;
	else
		m_aiCursor[CURSOR_COLOR] = 0;
	if (P.m_TimeEventScaleX.empty())
		m_v2Scale.x = 0.0f;
	else
		m_aiCursor[CURSOR_SCALE_X] = 0;
	if (P.m_TimeEventScaleY.empty())
		m_v2Scale.y = 0.0f;
	else
		m_aiCursor[CURSOR_SCALE_Y] = 0;

	if (P.GetTextureCount() > 1 && P.m_fTexAniDelay > 0.000001f && m_byTextureAnimationType >= 1 && m_byTextureAnimationType <= 3)
	{
		m_byAnimationMode = m_byTextureAnimationType;
		m_fTextureTimer   = P.m_fTexAniDelay;
	}

	uint8_t     byType  = P.m_byRotationType;
	const float c_fSpeed = P.m_fRotationSpeed;
	if (c_fSpeed != 0.0f && byType == CParticleProperty::ROTATION_TYPE_RANDOM_DIRECTION)
		byType = (ParkMillerRandom() & 1) ? CParticleProperty::ROTATION_TYPE_CW : CParticleProperty::ROTATION_TYPE_CCW;
	if (c_fSpeed == 0.0f && byType != CParticleProperty::ROTATION_TYPE_TIME_EVENT)
		byType = CParticleProperty::ROTATION_TYPE_NONE;
	switch (byType)
	{
	case CParticleProperty::ROTATION_TYPE_TIME_EVENT:
		m_bRotating                 = 1;
		m_fRotationSpeed            = 0.0f;
		m_aiCursor[CURSOR_ROTATION] = P.m_TimeEventRotation.empty() ? -1 : 0;
		break;
	case CParticleProperty::ROTATION_TYPE_CW:
		m_bRotating      = 1;
		m_fRotationSpeed = c_fSpeed;
		break;
	case CParticleProperty::ROTATION_TYPE_CCW:
		m_bRotating      = 1;
		m_fRotationSpeed = -c_fSpeed;
		break;
	default:
		break;
	}
}

void CParticleInstance::CopySteps(const CParticleInstance& c_rkFirst)
{
	for (int i = 0; i < CURSOR_COUNT; ++i)
		m_aiCursor[i] = c_rkFirst.m_aiCursor[i];
	m_byAnimationMode = c_rkFirst.m_byAnimationMode;
	m_fTextureTimer   = m_byAnimationMode != ANIMATION_NONE ? m_pParticleProperty->m_fTexAniDelay : 0.0f;
	m_bRotating       = c_rkFirst.m_bRotating;
	m_bGravity        = c_rkFirst.m_bGravity;
	m_bAirResistance  = c_rkFirst.m_bAirResistance;
	if (m_bRotating)
		m_fRotationSpeed = c_rkFirst.m_fRotationSpeed;
	if (m_bGravity)
		m_fGravity = c_rkFirst.m_fGravity;
	if (m_bAirResistance)
		m_fAirResistance = c_rkFirst.m_fAirResistance;
}

void CParticleInstance::UpdateSteps(float fAgeRatio, float e)
{
	const CParticleProperty& P = *m_pParticleProperty;

	// NEffectUpdateDecorator::CRotationDecorator
	if (m_bRotating)
	{
		EvaluateTimeEventWithCursor(P.m_TimeEventRotation, &m_aiCursor[CURSOR_ROTATION], fAgeRatio, &m_fRotationSpeed);
		m_fRotation += e * m_fRotationSpeed;
	}

	// The texture animation decorators: forward, reverse, random frame.
	if (m_byAnimationMode != ANIMATION_NONE)
	{
		const uint32_t c_uCount = uint32_t(P.GetTextureCount());
		const float    d        = P.m_fTexAniDelay;
		m_fTextureTimer -= e;
		if (m_fTextureTimer < 0.0f && c_uCount != 0 && d > 0.0f)
		{
			uint32_t uSteps = 0;
			if (-m_fTextureTimer / d > c_fMaxWalkedSteps)
			{
				const float c_fSteps = std::ceil(-m_fTextureTimer / d);
				uSteps               = uint32_t(std::fmod(c_fSteps, float(c_uCount)));
				m_fTextureTimer += c_fSteps * d;
				if (m_fTextureTimer < 0.0f)
					m_fTextureTimer = 0.0f;
			}
			else
				while (m_fTextureTimer < 0.0f)
				{
					m_fTextureTimer += d;
					++uSteps;
				}
			switch (m_byAnimationMode)
			{
			case ANIMATION_CW:
				m_byFrameIndex = uint8_t((uint32_t(m_byFrameIndex) + uSteps) % c_uCount);
				break;
			case ANIMATION_CCW:
				for (uint32_t s = 0; s < uSteps % c_uCount; ++s)
				{
					m_byFrameIndex = uint8_t(m_byFrameIndex - 1);
					if (m_byFrameIndex >= c_uCount)
						m_byFrameIndex = uint8_t(c_uCount - 1);
				}
				break;
			case ANIMATION_RANDOM:
				m_byFrameIndex = uint8_t(ParticleRandom() % c_uCount);
				break;
			default:
				break;
			}
		}
	}

	// NEffectUpdateDecorator::CTimeEventDecorator<float>, scale y then x, and <DWORDCOLOR>.
	EvaluateTimeEventWithCursor(P.m_TimeEventScaleY, &m_aiCursor[CURSOR_SCALE_Y], fAgeRatio, &m_v2Scale.y);
	EvaluateTimeEventWithCursor(P.m_TimeEventScaleX, &m_aiCursor[CURSOR_SCALE_X], fAgeRatio, &m_v2Scale.x);
	EvaluateTimeEventWithCursor(P.m_TimeEventColor, &m_aiCursor[CURSOR_COLOR], fAgeRatio, &m_dcColor);

	// NEffectUpdateDecorator::CGravityDecorator
	if (m_bGravity)
	{
		EvaluateTimeEventWithCursor(P.m_TimeEventGravity, &m_aiCursor[CURSOR_GRAVITY], fAgeRatio, &m_fGravity);
		m_v3Velocity.z -= e * m_fGravity;
	}
	// NEffectUpdateDecorator::CAirResistanceDecorator: once per update, whatever the step.
	if (m_bAirResistance)
	{
		EvaluateTimeEventWithCursor(P.m_TimeEventAirResistance, &m_aiCursor[CURSOR_AIR_RESISTANCE], fAgeRatio, &m_fAirResistance);
		m_v3Velocity = m_v3Velocity * (1.0f - m_fAirResistance);
	}
}

bool CParticleInstance::Update(float e, float fAngularVelocity, const SVector3& c_rv3Axis)
{
	m_fLastLifeTime -= e;
	if (m_fLastLifeTime < 0.0f)
		return false;

	const float c_fAgeRatio = m_fLifeTime > 0.0f ? (m_fLifeTime - m_fLastLifeTime) / m_fLifeTime : 1.0f;
	UpdateSteps(c_fAgeRatio, e);

	m_v3LastPosition = m_v3Position;
	m_v3Position += m_v3Velocity * e;

	if (fAngularVelocity == 0.0f)
		return true;
	// Turned about the origin by -ω.
	const float c_fRadian = fAngularVelocity * c_fDegToRadian;
	const float c_fCos = std::cos(c_fRadian), c_fSin = std::sin(c_fRadian);
	const SVector3 c_v3Offset = m_v3Position - m_v3StartPosition;
	if (m_pParticleProperty->IsAttached())
	{
		m_v3Position.x = m_v3StartPosition.x + c_v3Offset.x * c_fCos + c_v3Offset.y * c_fSin;
		m_v3Position.y = m_v3StartPosition.y - c_v3Offset.x * c_fSin + c_v3Offset.y * c_fCos;
		return true;
	}
	SVector3 v3Axis = Vec3Normalized(c_rv3Axis);
	if (Vec3LengthSq(v3Axis) == 0.0f || !IsFiniteVector(v3Axis))
		v3Axis = SVector3(0.0f, 0.0f, 1.0f);	// a degenerate axis turns about the vertical
	m_v3Position = m_v3StartPosition + RotateVectorAroundAxis(c_v3Offset, v3Axis, -fAngularVelocity);
	return true;
}

void CParticleInstance::__ComputeAxes(const SMatrix* c_pkMatrix, SVector3* pv3A, SVector3* pv3B) const
{
	const SParticleBillboardVectors& c_rkVectors = GetParticleBillboardVectors();
	const CParticleProperty&         P           = *m_pParticleProperty;
	if (P.m_bStretchFlag)
	{
		SVector3 d = m_v3Position - m_v3LastPosition;
		if (c_pkMatrix)
			Vec3TransformNormal(&d, d, *c_pkMatrix);
		const float L = Vec3Length(d);
		if (L != 0.0f && std::isfinite(L))
			d = d * ((std::log(L + 1.0f) + 1.0f) / L);
		else
			d = SVector3(0.0f, 0.0f, 1.0f);
		SVector3 v3A = Vec3Normalized(Vec3Cross(d, c_rkVectors.v3View));
		if (Vec3LengthSq(v3A) == 0.0f)
			v3A = c_rkVectors.v3Cross;	// moving along the view: the camera's right keeps the width
		*pv3A = v3A;
		*pv3B = d;
		return;
	}
	const float fTheta = m_fRotation;
	switch (P.m_byBillboardType)
	{
	case CParticleProperty::BILLBOARD_TYPE_Y:
	case CParticleProperty::BILLBOARD_TYPE_2FACE:
	case CParticleProperty::BILLBOARD_TYPE_3FACE:
		if (fTheta == 0.0f)
		{
			*pv3A = c_rkVectors.v3Right;
			*pv3B = c_rkVectors.v3WorldUp;
		}
		else
		{
			float s, c;
			GetCachedSinCos(fTheta, &s, &c);
			*pv3A = c_rkVectors.v3WorldUp * c - c_rkVectors.v3Right * s;
			*pv3B = c_rkVectors.v3WorldUp * (-s) - c_rkVectors.v3Right * c;
		}
		break;
	case CParticleProperty::BILLBOARD_TYPE_LIE:
	{
		float s, c;
		GetCachedSinCos(fTheta, &s, &c);
		*pv3A = SVector3(s, c, 0.0f);
		*pv3B = SVector3(c, -s, 0.0f);
		break;
	}
	default:
		if (fTheta == 0.0f)
		{
			*pv3A = c_rkVectors.v3Up;
			*pv3B = -c_rkVectors.v3Cross;
		}
		else
		{
			*pv3A = RotateVectorAroundAxis(c_rkVectors.v3Up, c_rkVectors.v3View, fTheta);
			*pv3B = RotateVectorAroundAxis(-c_rkVectors.v3Cross, c_rkVectors.v3View, fTheta);
		}
		break;
	}
}

void CParticleInstance::__Corners(const SMatrix* c_pkMatrix, const SVector3& c_rv3A, const SVector3& c_rv3B, SVector3* pv3Corners) const
{
	const SVector3 X = c_rv3A * (-(m_v2Scale.x * m_v2HalfSize.x));
	const SVector3 Y = c_rv3B * (m_v2Scale.y * m_v2HalfSize.y);
	SVector3       P = m_v3Position;
	if (c_pkMatrix && m_pParticleProperty->IsAttached())
		Vec3TransformCoord(&P, m_v3Position, *c_pkMatrix);
	pv3Corners[0] = P - Y + X;
	pv3Corners[1] = P - Y - X;
	pv3Corners[2] = P + Y + X;
	pv3Corners[3] = P + Y - X;
}

void CParticleInstance::ComputeQuad(const SMatrix* c_pkMatrix, SVector3* pv3Corners) const
{
	SVector3 A, B;
	__ComputeAxes(c_pkMatrix, &A, &B);
	__Corners(c_pkMatrix, A, B, pv3Corners);
}

void CParticleInstance::ComputeTurnedQuad(const SMatrix* c_pkMatrix, float fTurnDegrees, SVector3* pv3Corners) const
{
	SVector3 A, B;
	__ComputeAxes(c_pkMatrix, &A, &B);
	if (fTurnDegrees != 0.0f)
	{
		float s, c;
		GetCachedSinCos(fTurnDegrees, &s, &c);
		A = SVector3(A.x * c - A.y * s, A.x * s + A.y * c, A.z);
		B = SVector3(B.x * c - B.y * s, B.x * s + B.y * c, B.z);
	}
	__Corners(c_pkMatrix, A, B, pv3Corners);
}
