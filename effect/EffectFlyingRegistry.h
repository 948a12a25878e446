#pragma once
// The flying-object registry as the effect module sees it: effect.RegisterIndexedFlyData hands
// it a launch recipe by index. The actors' flying manager implements it while it lives; until
// then the empty world's registry answers and the recipe is not kept.
#include "base/Singleton.h"

#include <cstdint>

class IEffectFlyingRegistry : public TAbstractSingleton<IEffectFlyingRegistry>
{
public:
	IEffectFlyingRegistry()           = default;
	~IEffectFlyingRegistry() override = default;

	virtual void RegisterIndexFlyData(uint32_t dwIndex, uint8_t byType, const char* c_szFileName) = 0;

protected:
	explicit IEffectFlyingRegistry(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};

class CEmptyWorldFlyingRegistry : public IEffectFlyingRegistry
{
public:
	explicit CEmptyWorldFlyingRegistry(SStandIn kStandIn) : IEffectFlyingRegistry(kStandIn) {}
	void RegisterIndexFlyData(uint32_t, uint8_t, const char*) override {}
};

// The published registry, else the empty world's. Main thread only.
inline IEffectFlyingRegistry& EffectFlyingRegistry() { return IEffectFlyingRegistry::InstanceOr<CEmptyWorldFlyingRegistry>(); }
