#pragma once
// A particle element of an effect script: the emitter's settings (how many particles, where, how
// fast, how long) and the particle's (blending, billboard form, rotation, texture animation,
// gravity, air resistance, scale, colour, textures). Read-only once loaded, except SetTexture.
#include "base/Pool.h"
#include "effect/EffectElementBase.h"
#include "effect/TimeEventCursor.h"
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CGraphicImage;

// The most particles one system may hold at once: a script's "maxemissioncount" above it is cut
// to it at load (with a line), so a hostile or mistyped count cannot take all memory.
constexpr uint32_t PARTICLE_SYSTEM_MAX_PARTICLES = 8192;

// Every table is evaluated at the system's local time within the current cycle (seconds).
class CEmitterProperty
{
public:
	enum EShape        { EMITTER_SHAPE_POINT, EMITTER_SHAPE_ELLIPSE, EMITTER_SHAPE_SQUARE, EMITTER_SHAPE_SPHERE };
	enum EAdvancedType { EMITTER_ADVANCED_TYPE_FREE, EMITTER_ADVANCED_TYPE_OUTER, EMITTER_ADVANCED_TYPE_INNER };

	virtual ~CEmitterProperty() = default;

	void Clear();	// every number and flag 0 (the cycle length too), every table empty

	void GetEmittingSize(float fTime, float* pfValue) const            { *pfValue = EvaluateTimeEvent(m_TimeEventEmittingSize, fTime); }
	void GetEmittingAngularVelocity(float fTime, float* pfValue) const { *pfValue = EvaluateTimeEvent(m_TimeEventEmittingAngularVelocity, fTime); }
	void GetEmittingDirectionX(float fTime, float* pfValue) const      { *pfValue = EvaluateTimeEvent(m_TimeEventEmittingDirectionX, fTime); }
	void GetEmittingDirectionY(float fTime, float* pfValue) const      { *pfValue = EvaluateTimeEvent(m_TimeEventEmittingDirectionY, fTime); }
	void GetEmittingDirectionZ(float fTime, float* pfValue) const      { *pfValue = EvaluateTimeEvent(m_TimeEventEmittingDirectionZ, fTime); }
	void GetEmittingVelocity(float fTime, float* pfValue) const        { *pfValue = EvaluateTimeEvent(m_TimeEventEmittingVelocity, fTime); }
	void GetEmissionCountPerSecond(float fTime, float* pfValue) const  { *pfValue = EvaluateTimeEvent(m_TimeEventEmissionCountPerSecond, fTime); }
	void GetLifeTime(float fTime, float* pfValue) const                { *pfValue = EvaluateTimeEvent(m_TimeEventLifeTime, fTime); }
	void GetSizeX(float fTime, float* pfValue) const                   { *pfValue = EvaluateTimeEvent(m_TimeEventSizeX, fTime); }
	void GetSizeY(float fTime, float* pfValue) const                   { *pfValue = EvaluateTimeEvent(m_TimeEventSizeY, fTime); }
	uint8_t GetEmitterShape() const        { return m_byEmitterShape; }
	uint8_t GetEmitterAdvancedType() const { return m_byEmitterAdvancedType; }
	bool    GetEmitFromEdgeFlag() const    { return m_bEmitFromEdgeFlag != 0; }
	bool    IsEndlessLoop() const          { return m_bCycleLoopFlag != 0 && m_iLoopCount == 0; }

	uint32_t             m_dwMaxEmissionCount    = 0;
	float                m_fCycleLength          = 0.0f;
	uint32_t             m_bCycleLoopFlag        = 0;
	int32_t              m_iLoopCount            = 0;
	uint8_t              m_byEmitterShape        = 0;
	uint8_t              m_byEmitterAdvancedType = 0;
	uint32_t             m_bEmitFromEdgeFlag     = 0;
	SVector3             m_v3EmittingSize;
	float                m_fEmittingRadius       = 0.0f;
	SVector3             m_v3EmittingDirection;
	TTimeEventTableFloat m_TimeEventEmittingSize;
	TTimeEventTableFloat m_TimeEventEmittingAngularVelocity;
	TTimeEventTableFloat m_TimeEventEmittingDirectionX;
	TTimeEventTableFloat m_TimeEventEmittingDirectionY;
	TTimeEventTableFloat m_TimeEventEmittingDirectionZ;
	TTimeEventTableFloat m_TimeEventEmittingVelocity;
	TTimeEventTableFloat m_TimeEventEmissionCountPerSecond;
	TTimeEventTableFloat m_TimeEventLifeTime;
	TTimeEventTableFloat m_TimeEventSizeX;
	TTimeEventTableFloat m_TimeEventSizeY;
};

// Every table is evaluated at the particle's age ratio (0 at birth, 1 at death).
class CParticleProperty
{
public:
	enum ETextureAnimationType { TEXTURE_ANIMATION_TYPE_NONE, TEXTURE_ANIMATION_TYPE_CW, TEXTURE_ANIMATION_TYPE_CCW,
	                             TEXTURE_ANIMATION_TYPE_RANDOM_FRAME, TEXTURE_ANIMATION_TYPE_RANDOM_DIRECTION };
	enum ERotationType         { ROTATION_TYPE_NONE, ROTATION_TYPE_TIME_EVENT, ROTATION_TYPE_CW, ROTATION_TYPE_CCW, ROTATION_TYPE_RANDOM_DIRECTION };
	enum EBillboardType        { BILLBOARD_TYPE_NONE, BILLBOARD_TYPE_ALL, BILLBOARD_TYPE_Y, BILLBOARD_TYPE_LIE, BILLBOARD_TYPE_2FACE, BILLBOARD_TYPE_3FACE };

	virtual ~CParticleProperty() = default;

	// Blends 5 and 2, colour operation 4, animation delay 0.05; the rest 0, every table and the
	// texture list empty.
	void Clear();

	// The image resource of the name is appended; a name the resource manager refuses keeps its
	// place as an empty entry (frames are addressed by index).
	void InsertTexture(const char* c_szFileName);
	// With at most one texture the list becomes this one name (true); with two or more nothing
	// changes (false).
	bool SetTexture(const char* c_szFileName);

	size_t GetTextureCount() const { return m_ImageVector.size(); }
	bool   IsAttached() const      { return m_bAttachFlag != 0; }

	uint8_t              m_byTexAniType          = 0;
	float                m_fTexAniDelay          = 0.05f;
	uint32_t             m_bTexAniRandomStartFrameFlag = 0;
	uint8_t              m_bySrcBlendType        = 5;
	uint8_t              m_byDestBlendType       = 2;
	uint8_t              m_byColorOperationType  = 4;
	uint8_t              m_byBillboardType       = 0;
	uint8_t              m_byRotationType        = 0;
	float                m_fRotationSpeed        = 0.0f;
	uint16_t             m_wRotationRandomStartingBegin = 0;
	uint16_t             m_wRotationRandomStartingEnd   = 0;
	uint32_t             m_bAttachFlag           = 0;
	uint32_t             m_bStretchFlag          = 0;
	TTimeEventTableFloat m_TimeEventGravity;
	TTimeEventTableFloat m_TimeEventAirResistance;
	TTimeEventTableFloat m_TimeEventScaleX;
	TTimeEventTableFloat m_TimeEventScaleY;
	TTimeEventTableColor m_TimeEventColor;
	TTimeEventTableFloat m_TimeEventRotation;
	std::vector<CGraphicImage*> m_ImageVector;	// not owning
};

class CParticleSystemData : public CEffectElementBase
{
public:
	CParticleSystemData() = default;
	~CParticleSystemData() override = default;

	static CDynamicPool<CParticleSystemData>& GetPool();

	CEmitterProperty*        GetEmitterPropertyPointer()        { return &m_kEmitterProperty; }
	const CEmitterProperty*  GetEmitterPropertyPointer() const  { return &m_kEmitterProperty; }
	CParticleProperty*       GetParticlePropertyPointer()       { return &m_kParticleProperty; }
	const CParticleProperty* GetParticlePropertyPointer() const { return &m_kParticleProperty; }

protected:
	void OnClear() override;
	bool OnIsData() const override { return true; }
	// Reads "emitterproperty" and "particleproperty"; false at the first missing required key,
	// with the fields read so far kept and the loader back on the element's group.
	bool OnLoadScript(CTextFileLoader& rkLoader) override;

private:
	bool __LoadEmitter(CTextFileLoader& rkLoader);
	bool __LoadParticle(CTextFileLoader& rkLoader);

	CEmitterProperty  m_kEmitterProperty;
	CParticleProperty m_kParticleProperty;
};
