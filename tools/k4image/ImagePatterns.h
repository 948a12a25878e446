#pragma once
// Generated pictures for fixtures and the sample data (no binary art in the sources).
#include "tools/k4image/ImageWriter.h"

#include <string>

// "checker" (8-pixel cells), "gradient" (red across, green down), "key" (a gradient with an
// opaque magenta cross), "logo" (a ring with a bar, transparent outside), "disc" (a soft disc).
// False for another kind.
bool MakePattern(const std::string& c_strKind, uint32_t uWidth, uint32_t uHeight, SRGBAImage* pkOut);
