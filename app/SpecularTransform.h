#pragma once
// The specular texture transform of the sphere-map lighting: three offsets the frame advances,
// and their translation matrix (row-major, translation in the fourth row).
struct SSpecularTransform
{
	float afOffset[3];
	float afMatrix[16];
};

// Adds the deltas; an offset that reaches 1000000 or more starts again at 0.
void                      AdvanceSpecularTransform(float fDeltaX, float fDeltaY, float fDeltaZ);
