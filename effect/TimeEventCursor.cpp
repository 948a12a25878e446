#include "effect/TimeEventCursor.h"

#include <cmath>

namespace
{
	// Shared by both tables: advances the cursor and gives the pair to blend, or the value to
	// take. Returns 0 to keep the output, 1 for a single point (iFirst), 2 to blend iFirst with
	// iFirst + 1 by *pfFraction.
	template <typename TTable>
	int WalkCursor(const TTable& c_rkTable, int32_t* piCursor, float fTime, size_t* puFirst, float* pfFraction)
	{
		const int32_t c_iCursor = *piCursor;
		if (c_iCursor < 0 || size_t(c_iCursor) >= c_rkTable.size() || std::isnan(fTime))
			return 0;
		size_t i = size_t(c_iCursor);
		if (fTime < c_rkTable[i].m_fTime)
		{
			*puFirst = i;
			return 1;
		}
		while (i + 1 < c_rkTable.size() && fTime >= c_rkTable[i + 1].m_fTime)
			++i;
		*puFirst = i;
		if (i + 1 < c_rkTable.size())
		{
			*piCursor   = int32_t(i);
			// fTime lies in [t(i), t(i + 1)) here, so the span is above 0.
			*pfFraction = (fTime - c_rkTable[i].m_fTime) / (c_rkTable[i + 1].m_fTime - c_rkTable[i].m_fTime);
			return 2;
		}
		*piCursor = -1;
		return 1;
	}
}

void EvaluateTimeEventWithCursor(const TTimeEventTableFloat& c_rkTable, int32_t* piCursor, float fTime, float* pfOut)
{
	size_t uFirst = 0;
	float  f      = 0.0f;
	switch (WalkCursor(c_rkTable, piCursor, fTime, &uFirst, &f))
	{
	case 1:
		*pfOut = c_rkTable[uFirst].m_Value;
		break;
	case 2:
		*pfOut = c_rkTable[uFirst].m_Value * (1.0f - f) + c_rkTable[uFirst + 1].m_Value * f;
		break;
	default:
		break;
	}
}

DWORDCOLOR BlendTimeEventColor(DWORDCOLOR c1, uint32_t w1, DWORDCOLOR c2, uint32_t w2)
{
	auto Part = [](DWORDCOLOR c, uint32_t w) -> DWORDCOLOR {
		return ((((c >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u) + ((((c & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu);
	};
	return Part(c1, w1) + Part(c2, w2);
}

void EvaluateTimeEventWithCursor(const TTimeEventTableColor& c_rkTable, int32_t* piCursor, float fTime, DWORDCOLOR* pdwOut)
{
	size_t uFirst = 0;
	float  f      = 0.0f;
	switch (WalkCursor(c_rkTable, piCursor, fTime, &uFirst, &f))
	{
	case 1:
		*pdwOut = c_rkTable[uFirst].m_Value;
		break;
	case 2:
		*pdwOut = BlendTimeEventColor(c_rkTable[uFirst].m_Value, uint32_t((1.0f - f) * 256.0f), c_rkTable[uFirst + 1].m_Value, uint32_t(f * 256.0f));
		break;
	default:
		break;
	}
}
