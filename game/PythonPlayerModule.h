#pragma once
// The `player` script module over the local player (CPythonPlayer): its points, item cells,
// quick and skill slots, input, skill use, target, party and PK queries, and its 238 constants.
void InitPlayerModule();
