#pragma once
// The colour table and the per-particle table walk: a cursor that only moves forward, so each
// evaluation costs constant time on average as a particle ages.
#include "effect/TimeEvent.h"

#include <cstdint>
#include <vector>

using DWORDCOLOR = uint32_t;	// A8R8G8B8: alpha in the top byte, then red, green, blue

struct STimeEventColor
{
	float      m_fTime = 0.0f;
	DWORDCOLOR m_Value = 0;
};
using TTimeEventTableColor = std::vector<STimeEventColor>;

// The cursor indexes the table; -1 (or an index past the end) means finished and leaves *pOut as
// it is, as does a time that is not a number. Before the cursor point: that point's value. The
// cursor then advances over every point at or before the time; between two points the value is
// interpolated, past the last it is the last value and the cursor becomes -1.
void EvaluateTimeEventWithCursor(const TTimeEventTableFloat& c_rkTable, int32_t* piCursor, float fTime, float* pfOut);
// The same walk with the integer blend of packed colours (weights of 256ths per point).
void EvaluateTimeEventWithCursor(const TTimeEventTableColor& c_rkTable, int32_t* piCursor, float fTime, DWORDCOLOR* pdwOut);
// w1 parts of c1 plus w2 parts of c2, in 256ths, per channel.
DWORDCOLOR BlendTimeEventColor(DWORDCOLOR c1, uint32_t w1, DWORDCOLOR c2, uint32_t w2);
