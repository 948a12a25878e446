#pragma once
// The one way image quads reach the state cache: four position-colour-texture corners (top-left,
// top-right, bottom-left, bottom-right), the quad index buffer, the texture on stage 0 and none
// on stage 1, two triangles.
#include "graphics/StateManager.h"

class CGraphicTexture;

// False when the vertex ring refuses the quad (nothing is drawn).
bool DrawImageQuad(const CGraphicTexture* c_pkTexture, const SPDTVertex* c_pkCorners);
