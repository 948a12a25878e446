#pragma once
// The world's map as the interface and the actors see it: whether the outdoor map exists and
// is ready, the block attribute at integer map coordinates (x, |y| of the map) and the name of
// the map loaded now. The world subsystem implements it; until it does, the client's empty world
// (ui/EmptyWorld.h) has no map, nothing blocks and the map's name is "".
#include "base/Singleton.h"

class IBackground : public TAbstractSingleton<IBackground>
{
public:
	IBackground()           = default;
	~IBackground() override = default;

	virtual bool        IsMapReady() = 0;
	virtual bool        IsBlock(int iX, int iY) = 0;
	virtual const char* GetCurrentMapName() = 0;

protected:
	explicit IBackground(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};
