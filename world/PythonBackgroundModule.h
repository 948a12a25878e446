#pragma once
// The `background` script module: the game scripts' hold on the world singleton (map loading
// and warps, environments, lights, the render passes, shadow level, visible parts, view
// distances, splat limits and the world queries), 48 methods and the module's constants.
#include <cstdint>
#include <string>
#include <vector>

// EnableSoftwareTiling also stores its flag in the client's settings (IWorldSettings,
// world/WorldSettings.h).
void initbackground();

// The text of the terrain texture indices drawn last, each written "%d " one after another; it
// stops before the entry that would not fit the 260-character buffer with its terminator.
std::string BuildRenderedSplatText(const std::vector<uint32_t>& c_rvecTextureIndices);
