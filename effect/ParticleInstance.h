#pragma once
// One live particle. Its property steps (the kinds of NEffectUpdateDecorator: rotation, texture
// animation forward, reverse and random, the float and colour time events, gravity and air
// resistance) are branches of one update chosen by flags and cursors: no step objects per
// particle. A particle belongs to one system and is touched by one thread at a time.
#include "effect/TimeEventCursor.h"
#include "graphics/GraphicMath.h"

#include <cstdint>

class CEmitterProperty;
class CParticleProperty;

// The per-thread minimal-standard generator (x' = 16807 x mod 2^31 - 1); a thread's first call
// seeds it from a process-wide counter, so the numbers depend on which thread draws first.
uint32_t ParticleRandom();
float    ParticleRandomFraction();	// a drawn value times 2^-31
void     SeedParticleRandomForThread(uint32_t dwSeed);	// tests: this thread's state (0 is taken as 1)

namespace NEffectUpdateDecorator
{
	// The names of the step kinds, in the order a particle runs them.
	enum EStep
	{
		CHeaderDecorator,
		CRotationDecorator,
		CTextureAnimationCWDecorator,
		CTextureAnimationCCWDecorator,
		CTextureAnimationRandomDecorator,
		CTimeEventDecoratorFloat,	// scale y, then scale x
		CTimeEventDecoratorColor,
		CGravityDecorator,
		CAirResistanceDecorator,
		CNullDecorator,
	};
}

class CParticleInstance
{
public:
	enum ECursor { CURSOR_ROTATION, CURSOR_SCALE_Y, CURSOR_SCALE_X, CURSOR_COLOR, CURSOR_GRAVITY, CURSOR_AIR_RESISTANCE, CURSOR_COUNT };
	enum EAnimationMode { ANIMATION_NONE, ANIMATION_CW, ANIMATION_CCW, ANIMATION_RANDOM };

	CParticleInstance() { Clear(); }

	// Cursors -1, timer 0, modes 0, position, last position and velocity 0, scales 1, colour
	// white, frame 0.
	void Clear();
	void Destroy();		// releases a step chain when one is set, then Clear
	void DeleteThis();	// Destroy, then back to the particle pool

	// Ages the particle by e seconds, runs its steps, moves it and turns it about its origin by
	// ω degrees (not scaled by e); false when it died in this update.
	bool Update(float fElapsedTime, float fAngularVelocity, const SVector3& c_rv3Axis);
	void UpdateSteps(float fAgeRatio, float fElapsedTime);
	void SetupSteps();	// the first particle of an emission call
	void CopySteps(const CParticleInstance& c_rkFirst);	// every further one of that call

	float GetCullRadius() const { return m_v2Scale.x * m_v2HalfSize.x + m_v2Scale.y * m_v2HalfSize.y; }

	// The four corners of the particle's quad (c_pkMatrix is the attach
	// matrix or null): 0 = P - Y + X, 1 = P - Y - X, 2 = P + Y + X, 3 = P + Y - X.
	void ComputeQuad(const SMatrix* c_pkMatrix, SVector3* pv3Corners) const;
	void ComputeTurnedQuad(const SMatrix* c_pkMatrix, float fTurnDegrees, SVector3* pv3Corners) const;

	SVector3                 m_v3StartPosition;	// origin: the emitter position at birth
	SVector3                 m_v3Position;
	SVector3                 m_v3LastPosition;
	SVector3                 m_v3Velocity;
	SVector2                 m_v2HalfSize;
	SVector2                 m_v2Scale;
	float                    m_fRotation = 0.0f;
	DWORDCOLOR               m_dcColor   = 0xFFFFFFFF;
	uint8_t                  m_byTextureAnimationType = 0;
	uint8_t                  m_byFrameIndex = 0;
	float                    m_fLifeTime = 0.0f;
	float                    m_fLastLifeTime = 0.0f;	// remaining life
	const CParticleProperty* m_pParticleProperty = nullptr;
	const CEmitterProperty*  m_pEmitterProperty  = nullptr;
	float                    m_fAirResistance = 0.0f;
	float                    m_fRotationSpeed = 0.0f;
	float                    m_fGravity       = 0.0f;
	int32_t                  m_aiCursor[CURSOR_COUNT];
	float                    m_fTextureTimer  = 0.0f;
	uint8_t                  m_byAnimationMode = ANIMATION_NONE;
	uint8_t                  m_bRotating       = 0;
	uint8_t                  m_bGravity        = 0;
	uint8_t                  m_bAirResistance  = 0;
	void*                    m_pkStepChain     = nullptr;	// always empty: the steps are branches

private:
	void __ComputeAxes(const SMatrix* c_pkMatrix, SVector3* pv3A, SVector3* pv3B) const;
	void __Corners(const SMatrix* c_pkMatrix, const SVector3& c_rv3A, const SVector3& c_rv3B, SVector3* pv3Corners) const;
};

#include "effect/ParticleInstanceInline.h"
