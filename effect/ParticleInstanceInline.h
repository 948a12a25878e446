/*
 * Ages a particle, runs its steps, moves and turns it, and for drawing converts its state into the
 * four corners or vertices of a quad. Update builds the tables and the turn for a single particle,
 * while a walk over many builds them once and calls UpdateWith for each. The steps run before the
 * move, so a velocity changed by gravity or air resistance already counts in the same update. The
 * quad functions leave the particle unchanged: __ComputeAxes finds two axes, which are then scaled
 * and added to the position.
 */
#pragma once
// The per-particle work of an update and of a quad, inline so that a system's walk over its
// contiguous particles compiles into one loop: the steps, the move and turn, the quad's axes and
// corners. Included at the end of ParticleInstance.h.
#include "effect/ParticleInstance.h"
#include "effect/ParticleRender.h"
#include "effect/ParticleSystemData.h"

#include <cmath>

namespace NParticleInstanceInline
{
	constexpr float c_fDegToRadian = 0.017453292519943295f;

	// More frame steps than this in one update are counted, not walked one by one (a tiny delay
	// with a long step would otherwise loop for millions of rounds).
	constexpr float c_fMaxWalkedSteps = 256.0f;
}

// The two flags compare views initialised before them, which holds only while the struct declares
// the views first.
inline SParticleStepTables::SParticleStepTables(const CParticleProperty& P)
	: kRotation(P.m_TimeEventRotation), kScaleY(P.m_TimeEventScaleY), kScaleX(P.m_TimeEventScaleX), kGravity(P.m_TimeEventGravity),
	  kAirResistance(P.m_TimeEventAirResistance), kColor(P.m_TimeEventColor), uTextureCount(uint32_t(P.GetTextureCount())),
	  fTexAniDelay(P.m_fTexAniDelay), bScaleYAsX(NTimeEventCursor::HaveSameTimes(kScaleY, kScaleX)),
	  bColorAsX(NTimeEventCursor::HaveSameTimes(kColor, kScaleX))
{
}

inline SParticleTurn::SParticleTurn(float fOmega, const SVector3& c_rv3Axis, bool bAttachedParticles)
	: fAngularVelocity(fOmega), bAttached(bAttachedParticles)
{
	// Without a turn the defaults stay: cosine 1 and sine 0, which leave a position where it is.
	if (fOmega == 0.0f)
		return;
	const float c_fRadian = fOmega * NParticleInstanceInline::c_fDegToRadian;
	fCos = std::cos(c_fRadian);
	fSin = std::sin(c_fRadian);
	v3Axis = Vec3Normalized(c_rv3Axis);
	if (Vec3LengthSq(v3Axis) == 0.0f || !IsFiniteVector(v3Axis))
		v3Axis = SVector3(0.0f, 0.0f, 1.0f);	// a degenerate axis turns about the vertical
	// This pair belongs to -ω because it is used unchanged, while fSin belongs to +ω and the
	// attached branch of UpdateWith carries the minus sign in its formula.
	GetCachedSinCos(-fOmega, &fAxisSin, &fAxisCos);
}

template <uint8_t byMask>
__attribute__((always_inline)) inline void CParticleInstance::UpdateStepsWith(const SParticleStepTables& T, float fAgeRatio, float e)
{
	// NEffectUpdateDecorator::CRotationDecorator
	if constexpr ((byMask & STEP_ROTATION) != 0)
		if (m_bRotating)
		{
			EvaluateTimeEventWithCursor(T.kRotation, &m_aiCursor[CURSOR_ROTATION], fAgeRatio, &m_fRotationSpeed);
			m_fRotation += e * m_fRotationSpeed;
		}

	// The texture animation decorators: forward, reverse, random frame.
	if constexpr ((byMask & STEP_ANIMATION) != 0)
		if (m_byAnimationMode != ANIMATION_NONE)
		{
			const uint32_t c_uCount = T.uTextureCount;
			const float    d        = T.fTexAniDelay;
			m_fTextureTimer -= e;
			// A count of 0 would divide by zero in the remainders below, and a delay of 0 would
			// keep the loop from ending.
			if (m_fTextureTimer < 0.0f && c_uCount != 0 && d > 0.0f)
			{
				uint32_t uSteps = 0;
				// With a delay of 1/1024 and the timer at -0.5, 512 steps are due. For 5 textures
				// that leaves 512 mod 5 = 2 steps to apply, and the timer returns to 0.
				if (-m_fTextureTimer / d > NParticleInstanceInline::c_fMaxWalkedSteps)
				{
					const float c_fSteps = std::ceil(-m_fTextureTimer / d);
					// The remainder is taken in float first, as the full step count may be too
					// large for a uint32_t.
					uSteps               = uint32_t(std::fmod(c_fSteps, float(c_uCount)));
					m_fTextureTimer += c_fSteps * d;
					// Rounding can leave the sum slightly below 0, which would count as one more
					// step in the next update.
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
					// Stepping back from frame 0 wraps the byte to 255, which the range check
					// turns into the last frame. With 5 textures, 3 steps from frame 1 pass 0 and
					// 4 and end at 3.
					for (uint32_t s = 0; s < uSteps % c_uCount; ++s)
					{
						m_byFrameIndex = uint8_t(m_byFrameIndex - 1);
						if (m_byFrameIndex >= c_uCount)
							m_byFrameIndex = uint8_t(c_uCount - 1);
					}
					break;
				case ANIMATION_RANDOM:
					// One draw is enough however many steps were due, and it may give the same
					// frame again.
					m_byFrameIndex = uint8_t(ParticleRandom() % c_uCount);
					break;
				default:
					break;
				}
			}
		}

	// NEffectUpdateDecorator::CTimeEventDecorator<float>, scale y and x, and <DWORDCOLOR>. The
	// scale-x walk serves a table of its times whose cursor stood where its own did: walking it
	// would give the same points, fraction and cursor.
	const int32_t c_iCursorX = m_aiCursor[CURSOR_SCALE_X];
	size_t        uFirstX    = 0;
	float         fX         = 0.0f;
	const int     c_iWalkX   = NTimeEventCursor::WalkCursor(T.kScaleX, &m_aiCursor[CURSOR_SCALE_X], fAgeRatio, &uFirstX, &fX);
	NTimeEventCursor::TakeWalk(T.kScaleX, c_iWalkX, uFirstX, fX, &m_v2Scale.x);
	// The comparison uses the scale-x cursor from before its walk, since the walk may have moved
	// it. If both stood at 1 and scale x went on to 2, scale y takes over 2 together with the same
	// points and fraction.
	if (T.bScaleYAsX && m_aiCursor[CURSOR_SCALE_Y] == c_iCursorX)
	{
		m_aiCursor[CURSOR_SCALE_Y] = m_aiCursor[CURSOR_SCALE_X];
		NTimeEventCursor::TakeWalk(T.kScaleY, c_iWalkX, uFirstX, fX, &m_v2Scale.y);
	}
	else
		EvaluateTimeEventWithCursor(T.kScaleY, &m_aiCursor[CURSOR_SCALE_Y], fAgeRatio, &m_v2Scale.y);
	if (T.bColorAsX && m_aiCursor[CURSOR_COLOR] == c_iCursorX)
	{
		m_aiCursor[CURSOR_COLOR] = m_aiCursor[CURSOR_SCALE_X];
		NTimeEventCursor::TakeWalk(T.kColor, c_iWalkX, uFirstX, fX, &m_dcColor);
	}
	else
		EvaluateTimeEventWithCursor(T.kColor, &m_aiCursor[CURSOR_COLOR], fAgeRatio, &m_dcColor);

	if constexpr ((byMask & STEP_FORCES) != 0)
	{
		// NEffectUpdateDecorator::CGravityDecorator
		if (m_bGravity)
		{
			EvaluateTimeEventWithCursor(T.kGravity, &m_aiCursor[CURSOR_GRAVITY], fAgeRatio, &m_fGravity);
			// With gravity 10 and a step of 0.1 s the vertical speed drops by 1, and the move that
			// follows already uses the lower speed.
			m_v3Velocity.z -= e * m_fGravity;
		}
		// NEffectUpdateDecorator::CAirResistanceDecorator: once per update, whatever the step.
		if (m_bAirResistance)
		{
			EvaluateTimeEventWithCursor(T.kAirResistance, &m_aiCursor[CURSOR_AIR_RESISTANCE], fAgeRatio, &m_fAirResistance);
			// This runs after gravity and so also damps the speed gravity has just added. A
			// resistance of 0.1 turns a speed of 10 into 9.
			m_v3Velocity = m_v3Velocity * (1.0f - m_fAirResistance);
		}
	}
}

inline void CParticleInstance::UpdateSteps(float fAgeRatio, float e)
{
	UpdateStepsWith<STEP_ALL>(SParticleStepTables(*m_pParticleProperty), fAgeRatio, e);
}

template <uint8_t byMask, bool bTurn>
__attribute__((always_inline)) inline bool CParticleInstance::UpdateWith(const SParticleStepTables& T, float e, const SParticleTurn& c_rkTurn, SParticleLifeDivider& rkDivider)
{
	m_fLastLifeTime -= e;
	// A particle with exactly 0 left still gets this update, at age ratio 1. A dead one returns
	// before its steps and its move, so its position stays as it was.
	if (m_fLastLifeTime < 0.0f)
		return false;

	// A lifetime of 2 with 1.5 remaining gives 0.25. A lifetime of 0 counts as fully aged instead
	// of dividing by zero.
	const float c_fAgeRatio = m_fLifeTime > 0.0f ? rkDivider.Divide(m_fLifeTime - m_fLastLifeTime, m_fLifeTime) : 1.0f;
	UpdateStepsWith<byMask>(T, c_fAgeRatio, e);

	// Saved before the move and the turn, so the direction of a stretched quad, taken from the
	// difference of the two positions, includes both.
	m_v3LastPosition = m_v3Position;
	m_v3Position += m_v3Velocity * e;

	if constexpr (bTurn)
	{
		// Turned about the origin by -ω.
		const SVector3 c_v3Offset = m_v3Position - m_v3StartPosition;
		if (c_rkTurn.bAttached)
		{
			// For ω = 90 an offset of (1, 0) becomes (0, -1); z keeps its moved value. Only the
			// position is turned here, not the velocity.
			m_v3Position.x = m_v3StartPosition.x + c_v3Offset.x * c_rkTurn.fCos + c_v3Offset.y * c_rkTurn.fSin;
			m_v3Position.y = m_v3StartPosition.y - c_v3Offset.x * c_rkTurn.fSin + c_v3Offset.y * c_rkTurn.fCos;
			return true;
		}
		m_v3Position = m_v3StartPosition + RotateVectorAroundAxisSinCos(c_v3Offset, c_rkTurn.v3Axis, c_rkTurn.fAxisSin, c_rkTurn.fAxisCos);
	}
	return true;
}

inline bool CParticleInstance::Update(float e, float fAngularVelocity, const SVector3& c_rv3Axis)
{
	const SParticleStepTables c_kTables(*m_pParticleProperty);
	SParticleLifeDivider      kDivider;
	if (fAngularVelocity == 0.0f)
		return UpdateWith<STEP_ALL, false>(c_kTables, e, SParticleTurn(), kDivider);
	return UpdateWith<STEP_ALL, true>(c_kTables, e, SParticleTurn(fAngularVelocity, c_rv3Axis, m_pParticleProperty->IsAttached()), kDivider);
}

__attribute__((always_inline)) inline void CParticleInstance::__ComputeAxes(const SMatrix* c_pkMatrix, SVector3* pv3A, SVector3* pv3B) const
{
	const SParticleBillboardVectors& c_rkVectors = GetParticleBillboardVectors();
	const CParticleProperty&         P           = *m_pParticleProperty;
	if (P.m_bStretchFlag)
	{
		SVector3 d = m_v3Position - m_v3LastPosition;
		if (c_pkMatrix)
			Vec3TransformNormal(&d, d, *c_pkMatrix);
		// The logarithm lets long moves stretch the quad only slowly: a move of length 1 gives an
		// axis of about 1.69, one of length 9 about 3.30. A zero or non-finite length has no
		// usable direction, so the vertical is taken.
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
	// From here on the axes depend only on the rotation, the billboard type and the camera
	// vectors, not on the position or the matrix. That is why one pair can serve all unturned
	// particles of a property that does not stretch.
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
	// Both axes have z = 0 and use no camera vector, so the quad stays horizontal from wherever it
	// is seen.
	case CParticleProperty::BILLBOARD_TYPE_LIE:
	{
		float s, c;
		GetCachedSinCos(fTheta, &s, &c);
		*pv3A = SVector3(s, c, 0.0f);
		*pv3B = SVector3(c, -s, 0.0f);
		break;
	}
	default:
		// Turning by 0 would give these same two vectors, so the shortcut only saves the
		// rotations.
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

__attribute__((always_inline)) inline void CParticleInstance::__Corners(const SMatrix* c_pkMatrix, const SVector3& c_rv3A, const SVector3& c_rv3B, SVector3* pv3Corners) const
{
	// Scale times half size is the distance from centre to edge: scale 2 and half size 3 put the
	// edges 6 to each side along a unit axis. The minus sign fixes the order of the corners.
	const SVector3 X = c_rv3A * (-(m_v2Scale.x * m_v2HalfSize.x));
	const SVector3 Y = c_rv3B * (m_v2Scale.y * m_v2HalfSize.y);
	SVector3       P = m_v3Position;
	// Only an attached particle's position goes through the matrix; the axes are used as passed
	// in.
	if (c_pkMatrix && m_pParticleProperty->IsAttached())
		Vec3TransformCoord(&P, m_v3Position, *c_pkMatrix);
	pv3Corners[0] = P - Y + X;
	pv3Corners[1] = P - Y - X;
	pv3Corners[2] = P + Y + X;
	pv3Corners[3] = P + Y - X;
}

__attribute__((always_inline)) inline void CParticleInstance::WriteQuadWithAxes(const SMatrix* c_pkMatrix, const SVector3& c_rv3A, const SVector3& c_rv3B, SParticleVertex* pkOut) const
{
	// __Corners' sums, in its order.
	const float c_fA = -(m_v2Scale.x * m_v2HalfSize.x), c_fB = m_v2Scale.y * m_v2HalfSize.y;
	// This test has to match the one in __Corners, or the written vertices would no longer lie on
	// the corners ComputeQuad gives.
	if (c_pkMatrix && m_pParticleProperty->IsAttached())
	{
		SVector3 P;
		Vec3TransformCoord(&P, m_v3Position, *c_pkMatrix);
		WriteParticleQuadOnAxes(pkOut, P, c_rv3A, c_fA, c_rv3B, c_fB, m_dcColor);
	}
	else
		WriteParticleQuadOnAxes(pkOut, m_v3Position, c_rv3A, c_fA, c_rv3B, c_fB, m_dcColor);
}

__attribute__((always_inline)) inline void CParticleInstance::WriteQuad(const SMatrix* c_pkMatrix, SParticleVertex* pkOut) const
{
	SVector3 A, B;
	__ComputeAxes(c_pkMatrix, &A, &B);
	WriteQuadWithAxes(c_pkMatrix, A, B, pkOut);
}

__attribute__((always_inline)) inline void CParticleInstance::ComputeQuad(const SMatrix* c_pkMatrix, SVector3* pv3Corners) const
{
	SVector3 A, B;
	__ComputeAxes(c_pkMatrix, &A, &B);
	__Corners(c_pkMatrix, A, B, pv3Corners);
}

__attribute__((always_inline)) inline void CParticleInstance::ComputeTurnedQuad(const SMatrix* c_pkMatrix, float fTurnDegrees, SVector3* pv3Corners) const
{
	SVector3 A, B;
	__ComputeAxes(c_pkMatrix, &A, &B);
	if (fTurnDegrees != 0.0f)
	{
		float s, c;
		GetCachedSinCos(fTurnDegrees, &s, &c);
		// Turns the finished axes about the vertical and leaves the centre in place: 90 degrees
		// takes (1, 0, z) to (0, 1, z).
		A = SVector3(A.x * c - A.y * s, A.x * s + A.y * c, A.z);
		B = SVector3(B.x * c - B.y * s, B.x * s + B.y * c, B.z);
	}
	__Corners(c_pkMatrix, A, B, pv3Corners);
}
