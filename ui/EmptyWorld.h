#pragma once
// The interface's stand-in for a missing map: a world with no map, where nothing blocks and the
// map's name is "". The application publishes the world's own view of the map
// (world/ActorInstanceBackground.h) for the interface and the actors alike; this one answers only
// where none is published (a tool, a test without a map).
#include "ui/AbstractBackground.h"

// The stand-in (built with SStandIn) is never published: IBackground::InstanceOr gives it. Built
// plainly it publishes itself, a map of nothing that tests derive their small maps from.
class CEmptyWorldBackground : public IBackground
{
public:
	CEmptyWorldBackground() = default;
	explicit CEmptyWorldBackground(SStandIn kStandIn) : IBackground(kStandIn) {}

	bool        IsMapReady() override          { return false; }
	bool        IsBlock(int, int) override      { return false; }
	const char* GetCurrentMapName() override    { return ""; }
};
