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
struct SParticleVertex;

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

// What a walk over many particles of one property takes from it once: its tables as views and
// its texture animation settings.
struct SParticleStepTables
{
	TTimeEventViewFloat kRotation, kScaleY, kScaleX, kGravity, kAirResistance;
	TTimeEventViewColor kColor;
	uint32_t            uTextureCount = 0;
	float               fTexAniDelay  = 0.0f;
	bool                bScaleYAsX    = false;	// the scale-y table's times are the scale-x table's
	bool                bColorAsX     = false;	// and the colour table's

	SParticleStepTables() = default;
	explicit SParticleStepTables(const CParticleProperty& c_rkProperty);
};

// The turn of one update (the emitter's angular velocity ω in degrees), worked out once for all
// particles: the cosine and sine of ω for attached particles, the unit axis and the cached sine
// and cosine of -ω for the others.
struct SParticleTurn
{
	float    fAngularVelocity = 0.0f;
	float    fCos = 1.0f, fSin = 0.0f;
	SVector3 v3Axis{0.0f, 0.0f, 1.0f};
	float    fAxisSin = 0.0f, fAxisCos = 1.0f;
	bool     bAttached = false;

	SParticleTurn() = default;
	SParticleTurn(float fAngularVelocity, const SVector3& c_rv3Axis, bool bAttached);
};

// The division of an age by a lifetime, kept for the lifetime of the last particle: a lifetime
// that is a power of two divides by multiplying with its reciprocal, which gives the same value
// (both are the exact quotient rounded once); any other lifetime divides.
struct SParticleLifeDivider
{
	float fLife       = -1.0f;
	float fReciprocal = 0.0f;	// 0: divide

	float Divide(float fAge, float fLifeTime)
	{
		if (fLifeTime != fLife)
		{
			fLife = fLifeTime;
			uint32_t dwBits;
			__builtin_memcpy(&dwBits, &fLifeTime, sizeof(dwBits));
			const uint32_t c_dwExponent = (dwBits >> 23) & 0xFFu;
			fReciprocal = (dwBits & 0x807FFFFFu) == 0 && c_dwExponent >= 1 && c_dwExponent <= 253 ? 1.0f / fLifeTime : 0.0f;
		}
		return fReciprocal != 0.0f ? fAge * fReciprocal : fAge / fLifeTime;
	}
};

class CParticleInstance
{
public:
	enum ECursor { CURSOR_ROTATION, CURSOR_SCALE_Y, CURSOR_SCALE_X, CURSOR_COLOR, CURSOR_GRAVITY, CURSOR_AIR_RESISTANCE, CURSOR_COUNT };
	enum EAnimationMode { ANIMATION_NONE, ANIMATION_CW, ANIMATION_CCW, ANIMATION_RANDOM };
	// The optional steps a particle runs, as bits: a walk over particles none of which runs a
	// step is compiled without it.
	enum EStepBit : uint8_t { STEP_ROTATION = 1, STEP_ANIMATION = 2, STEP_FORCES = 4, STEP_ALL = 7 };

	CParticleInstance() { Clear(); }

	// Cursors -1, timer 0, modes 0, position, last position and velocity 0, scales 1, colour
	// white, frame 0.
	void Clear();
	void Destroy();		// Clear (a particle holds nothing to release)
	void DeleteThis();	// Destroy, then back to the particle pool

	// Ages the particle by e seconds, runs its steps, moves it and turns it about its origin by
	// ω degrees (not scaled by e); false when it died in this update.
	bool Update(float fElapsedTime, float fAngularVelocity, const SVector3& c_rv3Axis);
	void UpdateSteps(float fAgeRatio, float fElapsedTime);
	// The same with the property's tables taken once and only the steps of byMask compiled in
	// (a particle running a step outside the mask must not be passed); bTurn: ω is not 0.
	template <uint8_t byMask>
	void UpdateStepsWith(const SParticleStepTables& c_rkTables, float fAgeRatio, float fElapsedTime);
	template <uint8_t byMask, bool bTurn>
	bool UpdateWith(const SParticleStepTables& c_rkTables, float fElapsedTime, const SParticleTurn& c_rkTurn, SParticleLifeDivider& rkDivider);
	uint8_t GetStepMask() const
	{
		return uint8_t((m_bRotating ? STEP_ROTATION : 0) | (m_byAnimationMode != ANIMATION_NONE ? STEP_ANIMATION : 0) |
		               (m_bGravity || m_bAirResistance ? STEP_FORCES : 0));
	}
	void SetupSteps();	// the first particle of an emission call
	void CopySteps(const CParticleInstance& c_rkFirst);	// every further one of that call

	float GetCullRadius() const { return m_v2Scale.x * m_v2HalfSize.x + m_v2Scale.y * m_v2HalfSize.y; }

	// The four corners of the particle's quad (c_pkMatrix is the attach
	// matrix or null): 0 = P - Y + X, 1 = P - Y - X, 2 = P + Y + X, 3 = P + Y - X.
	void ComputeQuad(const SMatrix* c_pkMatrix, SVector3* pv3Corners) const;
	void ComputeTurnedQuad(const SMatrix* c_pkMatrix, float fTurnDegrees, SVector3* pv3Corners) const;
	// The corners from the quad's axes as ComputeQuad finds them (a walk that found them once
	// for every unturned particle of a system).
	void ComputeQuadWithAxes(const SMatrix* c_pkMatrix, const SVector3& c_rv3A, const SVector3& c_rv3B, SVector3* pv3Corners) const
	{
		__Corners(c_pkMatrix, c_rv3A, c_rv3B, pv3Corners);
	}
	// The quads of ComputeQuad and ComputeQuadWithAxes with the particle's colour, the four
	// vertices WriteParticleQuad writes of them at pkOut.
	void WriteQuad(const SMatrix* c_pkMatrix, SParticleVertex* pkOut) const;
	void WriteQuadWithAxes(const SMatrix* c_pkMatrix, const SVector3& c_rv3A, const SVector3& c_rv3B, SParticleVertex* pkOut) const;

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
	float                    m_fAirResistance = 0.0f;
	float                    m_fRotationSpeed = 0.0f;
	float                    m_fGravity       = 0.0f;
	int32_t                  m_aiCursor[CURSOR_COUNT];
	float                    m_fTextureTimer  = 0.0f;
	uint8_t                  m_byAnimationMode = ANIMATION_NONE;
	uint8_t                  m_bRotating       = 0;
	uint8_t                  m_bGravity        = 0;
	uint8_t                  m_bAirResistance  = 0;

private:
	void __ComputeAxes(const SMatrix* c_pkMatrix, SVector3* pv3A, SVector3* pv3B) const;
	void __Corners(const SMatrix* c_pkMatrix, const SVector3& c_rv3A, const SVector3& c_rv3B, SVector3* pv3Corners) const;
};

#include "effect/ParticleInstanceInline.h"
