#pragma once
// Generated pictures for fixtures and the sample data (no binary art in the sources).
#include "tools/k4image/ImageWriter.h"

#include <string>

// "checker" (8-pixel cells), "gradient" (red across, green down), "key" (a gradient with an
// opaque magenta cross), "logo" (a ring with a bar, transparent outside), "disc" (a soft blue
// disc), "puff" (a soft white disc, for particles that take their colour from the effect);
// a button's other faces: "gradient_over" (the gradient lighter, in a light rim: the pointer is
// over it), "gradient_down" (darker, with a dark top and left edge: pressed) and "disc_over"
// (the disc paler and fuller).
// False for another kind.
bool MakePattern(const std::string& c_strKind, uint32_t uWidth, uint32_t uHeight, SRGBAImage* pkOut);

// One glyph of the damage numbers: a digit "0".."9" or "dot", drawn from a 3 x 5 cell pattern
// scaled into the picture with a one-cell transparent margin, in the colour (0xAARRGGBB) with a
// dark outline; transparent elsewhere. False for another glyph or a picture under 5 x 7.
bool MakeGlyph(const std::string& c_strGlyph, uint32_t uWidth, uint32_t uHeight, uint32_t dwColor, SRGBAImage* pkOut);
