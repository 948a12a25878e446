/*
 * Adds the frame's deltas to three stored offsets and mirrors them in the translation row of one
 * shared matrix, which callers read by reference.
 */
#include "graphics/SpecularTransform.h"

namespace
{
	float   s_afSpecularOffset[3] = {0.0f, 0.0f, 0.0f};
	SMatrix s_kSphereMapMatrix;	// identity until the first drawn frame
}

void AdvanceSpecularTransform(float fDeltaX, float fDeltaY, float fDeltaZ)
{
	const float c_afDelta[3] = {fDeltaX, fDeltaY, fDeltaZ};
	for (int i = 0; i < 3; ++i)
	{
		s_afSpecularOffset[i] += c_afDelta[i];
		// The excess is dropped: 999999.5 plus 1 gives 0.
		if (s_afSpecularOffset[i] >= 1000000.0f)
			s_afSpecularOffset[i] = 0.0f;
		s_kSphereMapMatrix.m[3][i] = s_afSpecularOffset[i];
	}
}

const SMatrix& GetSphereMapMatrix() { return s_kSphereMapMatrix; }
