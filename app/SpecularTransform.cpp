/*
 * Keeps one running offset per axis and mirrors it into a translation matrix.
 */
#include "app/SpecularTransform.h"

namespace
{
	SSpecularTransform s_kSpecular = {{0.0f, 0.0f, 0.0f}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

void AdvanceSpecularTransform(float fDeltaX, float fDeltaY, float fDeltaZ)
{
	const float c_afDelta[3] = {fDeltaX, fDeltaY, fDeltaZ};
	for (int i = 0; i < 3; ++i)
	{
		s_kSpecular.afOffset[i] += c_afDelta[i];
		// The overshoot is dropped: 999999.5 plus 1 gives 0, not 0.5.
		if (s_kSpecular.afOffset[i] >= 1000000.0f)
			s_kSpecular.afOffset[i] = 0.0f;
		s_kSpecular.afMatrix[12 + i] = s_kSpecular.afOffset[i];
	}
}
