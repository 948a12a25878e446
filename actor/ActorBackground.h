#pragma once
// The background as the actors see it: the interface's IBackground (ui/AbstractBackground.h),
// the block attribute at integer map coordinates and the name of the map loaded now. The world
// publishes its one background; until it does, the empty world's answers: nothing blocks and
// no map is loaded (its name is "").
#include "ui/AbstractBackground.h"
#include "ui/EmptyWorld.h"

// The published background, else the empty world's. Main thread only.
inline IBackground& ActorBackground() { return IBackground::InstanceOr<CEmptyWorldBackground>(); }
