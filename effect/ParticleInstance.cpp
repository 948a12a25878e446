/*
 * Draws the particles' random numbers and prepares a particle for its updates. SetupSteps
 * translates the property's tables and settings into flags, cursors and start values, and
 * CopySteps passes that result on to the other particles of the same emission call. Both work
 * through m_pParticleProperty, which Clear leaves alone, so the pointer has to be set before
 * either is called.
 */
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
}

uint32_t ParticleRandom()
{
	SParticleRandomState& rkState = t_kParticleRandom;
	if (!rkState.bSeeded)
	{
		const uint32_t c_dwCounter = s_dwParticleSeedCounter.fetch_add(1, std::memory_order_relaxed);
		// The remainder plus 1 lies in 1 to 2147483646, so the state never starts at 0, from which
		// every later draw would be 0 too. Counter 1 gives 48272.
		rkState.dwState = uint32_t((c_dwCounter * 48271u) % 2147483646u) + 1u;
		rkState.bSeeded = true;
	}
	// The product needs 64 bits: a state near 2^31 times 16807 does not fit in 32.
	rkState.dwState = uint32_t((uint64_t(rkState.dwState) * 16807u) % 2147483647u);
	return rkState.dwState;
}

float ParticleRandomFraction()
{
	return float(ParticleRandom()) * (1.0f / 2147483648.0f);
}

void SeedParticleRandomForThread(uint32_t dwSeed)
{
	// A multiple of 2^31 - 1 would also reduce to the stuck state 0, so it becomes 1 as well.
	t_kParticleRandom.dwState = dwSeed % 2147483647u == 0 ? 1u : dwSeed % 2147483647u;
	t_kParticleRandom.bSeeded = true;
}

// Lifetimes, rotation, half size, start position and the property pointer keep their old values,
// so a reused particle needs them set again.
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
	Clear();
}

void CParticleInstance::DeleteThis()
{
	Destroy();
	// The pool expects a cleared particle, hence Destroy first. After this call the object can be
	// handed out again and must not be touched.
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

	// Two or more entries start a cursor for evaluation in each update, a single entry becomes a
	// constant with the cursor left at -1, and an empty table leaves the force off.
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

	// Types 1 to 3 equal the values of ANIMATION_CW, ANIMATION_CCW and ANIMATION_RANDOM, so the
	// type can be stored as the mode directly.
	if (P.GetTextureCount() > 1 && P.m_fTexAniDelay > 0.000001f && m_byTextureAnimationType >= 1 && m_byTextureAnimationType <= 3)
	{
		m_byAnimationMode = m_byTextureAnimationType;
		m_fTextureTimer   = P.m_fTexAniDelay;
	}

	uint8_t     byType  = P.m_byRotationType;
	const float c_fSpeed = P.m_fRotationSpeed;
	// The direction is drawn once here and CopySteps copies the signed speed, so all particles of
	// one emission call turn the same way.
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
	// The timer starts with a full delay instead of the first particle's remaining time.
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
