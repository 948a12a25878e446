/*
 * Works on plain degrees, where 359 and 0 are neighbours, so both functions handle the wrap past
 * 360.
 */
#include "app/AngleMath.h"

float GetDegreeDifference(float fA, float fB)
{
	float fDiff;
	if (fA < 180.0f)
	{
		if (fA > fB)
			return fA - fB;
		fDiff = fB - fA;
	}
	else
	{
		if (fB > fA)
			return fB - fA;
		fDiff = fA - fB;
	}
	return fDiff > 180.0f ? 360.0f - fDiff : fDiff;
}

int GetRotatingDirection(float fFrom, float fTo)
{
	// From 10 to 350 the wrapped path is 20, so RIGHT.
	if (fFrom < 180.0f)
		return (fFrom > fTo || 360.0f - fTo + fFrom < 180.0f) ? DEGREE_DIRECTION_RIGHT : DEGREE_DIRECTION_LEFT;
	return (fTo > fFrom || 360.0f - fFrom + fTo < 180.0f) ? DEGREE_DIRECTION_LEFT : DEGREE_DIRECTION_RIGHT;
}
