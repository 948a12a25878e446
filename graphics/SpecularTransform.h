#pragma once
// The specular texture transform of the sphere-map lighting: three offsets the frame advances,
// and their translation matrix, which the specular material recipe sets as the TEXTURE1
// transform so that the shine slides over shiny surfaces.
#include "graphics/GraphicMath.h"

// Adds the deltas; an offset that reaches 1000000 or more starts again at 0.
void           AdvanceSpecularTransform(float fDeltaX, float fDeltaY, float fDeltaZ);
const SMatrix& GetSphereMapMatrix();	// the translation by the three offsets
