#pragma once
// The `chr` script module: creating, finding, querying and changing character instances, the
// character manager's frame passes, the load-test crowd tools and the numbers that name motions,
// directions, instance types, parts and affects. Its init also installs the window manager's
// character-anchor callback. The client registers it at start-up.
#include <cstdint>

void InitCharacterModule();

// The character anchor of the interface's windows: the live instance with the VID, raised by the
// height, on the screen as truncated x and y and the depth; (-100, -100, 1.0) without an instance
// or when the depth, truncated, is 1.
void GetInstanceScreenPosition(int32_t iVID, int32_t iHeight, int32_t* piX, int32_t* piY, float* pfDepth);
