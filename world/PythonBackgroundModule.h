#pragma once
// The `background` script module: the game scripts' hold on the world singleton (map loading
// and warps, environments, lights, the render passes, shadow level, visible parts, view
// distances, splat limits and the world queries), 48 methods and the module's constants.
#include <cstdint>
#include <string>
#include <vector>

// The user settings the module writes through: the client's settings store hands the module a
// sink for the software-tiling flag (the world sits below the settings).
using TBackgroundSoftwareTilingSink = void (*)(bool bEnable);
void SetBackgroundSoftwareTilingSink(TBackgroundSoftwareTilingSink pfnSink);	// null: the flag is not stored

void initbackground();

// The text of the terrain texture indices drawn last, each written "%d " one after another; it
// stops before the entry that would not fit the 260-character buffer with its terminator.
std::string BuildRenderedSplatText(const std::vector<uint32_t>& c_rvecTextureIndices);
