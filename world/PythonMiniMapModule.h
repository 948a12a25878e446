#pragma once
// The `miniMap` script module: the mini-map, the atlas, their marks and the TYPE_ constants.
// pfnLocalePath names the locale folder of the atlas point files (null: "locale/vesk").
void initminiMap(const char* (*pfnLocalePath)() = nullptr);
