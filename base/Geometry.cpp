#include "base/Geometry.h"

namespace
{
	inline float Cross(float fUX, float fUY, float fVX, float fVY)
	{
		return fUX * fVY - fUY * fVX;
	}
}

bool IsPointInTriangle2D(float fAX, float fAY, float fBX, float fBY, float fCX, float fCY,
                         float fPX, float fPY)
{
	// The signs of P against the three edges: all alike means inside.
	const float l = Cross(fBX - fAX, fBY - fAY, fPX - fAX, fPY - fAY);
	const float m = Cross(fAX - fCX, fAY - fCY, fPX - fCX, fPY - fCY);
	const float o = Cross(fCX - fBX, fCY - fBY, fPX - fBX, fPY - fBY) * l;
	if (o > 0.0f && m * l > 0.0f)
		return true;
	if (o * m == 0.0f)
	{
		// P lies on the line of an edge: inside unless the triangle is wholly to one side of P.
		const bool bAllRight = fAX > fPX && fBX > fPX && fCX > fPX;
		const bool bAllLeft  = fAX < fPX && fBX < fPX && fCX < fPX;
		const bool bAllAbove = fAY > fPY && fBY > fPY && fCY > fPY;
		const bool bAllBelow = fAY < fPY && fBY < fPY && fCY < fPY;
		return !(bAllRight || bAllLeft || bAllAbove || bAllBelow);
	}
	return false;
}
