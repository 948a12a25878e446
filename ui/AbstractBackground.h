#pragma once
// The world's map as the interface sees it: whether the outdoor map exists and is ready. The
// world subsystem implements it; until it does, the client's empty world has no map.
#include "base/Singleton.h"

class IBackground : public TAbstractSingleton<IBackground>
{
public:
	IBackground()           = default;
	~IBackground() override = default;

	virtual bool IsMapReady() = 0;
};
