#pragma once
// The `miniMap` script module: the mini-map, the atlas, their marks and the TYPE_ constants.
// The atlas point files are read from the locale folder of IWorldSettings (world/WorldSettings.h).
void initminiMap();
