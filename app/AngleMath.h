#pragma once
// Angle helpers of the camera commands and the characters, for angles in degrees in [0, 360).

enum
{
	DEGREE_DIRECTION_SAME  = 0,
	DEGREE_DIRECTION_RIGHT = 1,
	DEGREE_DIRECTION_LEFT  = 2,
};

// The distance between the two angles the short way round (0 to 180).
float GetDegreeDifference(float fA, float fB);
// DEGREE_DIRECTION_RIGHT or DEGREE_DIRECTION_LEFT, never SAME.
int   GetRotatingDirection(float fFrom, float fTo);
