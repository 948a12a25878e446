#pragma once
// The characters as the effect module sees them: the position of the selected (else the main)
// character, where effect.CreateEffect places an effect. The character code implements it; until
// it does, the empty world's source answers: no character stands anywhere.
#include "base/Singleton.h"

struct SVector3;

class IEffectCharacterSource : public TAbstractSingleton<IEffectCharacterSource>
{
public:
	IEffectCharacterSource()           = default;
	~IEffectCharacterSource() override = default;

	virtual bool GetSelectedCharacterPosition(SVector3* pv3Out) = 0;	// false without a selected character
	virtual bool GetMainCharacterPosition(SVector3* pv3Out)     = 0;	// false without a main character

protected:
	explicit IEffectCharacterSource(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};

class CEmptyWorldEffectCharacters : public IEffectCharacterSource
{
public:
	explicit CEmptyWorldEffectCharacters(SStandIn kStandIn) : IEffectCharacterSource(kStandIn) {}
	bool GetSelectedCharacterPosition(SVector3*) override { return false; }
	bool GetMainCharacterPosition(SVector3*) override     { return false; }
};

// The published source, else the empty world's. Main thread only.
inline IEffectCharacterSource& EffectCharacterSource() { return IEffectCharacterSource::InstanceOr<CEmptyWorldEffectCharacters>(); }
