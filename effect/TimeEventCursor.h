#pragma once
// The colour table and the per-particle table walk: a cursor that only moves forward, so each
// evaluation costs constant time on average as a particle ages.
#include "effect/TimeEvent.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

using DWORDCOLOR = uint32_t;	// A8R8G8B8: alpha in the top byte, then red, green, blue

struct STimeEventColor
{
	float      m_fTime = 0.0f;
	DWORDCOLOR m_Value = 0;
};
using TTimeEventTableColor = std::vector<STimeEventColor>;

// A table's points seen through a pointer and a count: taken once for a walk over many particles,
// so each evaluation reads no vector of the property.
template <typename TPoint>
struct STimeEventView
{
	const TPoint* pkPoints = nullptr;
	size_t        uCount   = 0;

	STimeEventView() = default;
	explicit STimeEventView(const std::vector<TPoint>& c_rkTable) : pkPoints(c_rkTable.data()), uCount(c_rkTable.size()) {}
	size_t        size() const { return uCount; }
	const TPoint& operator[](size_t i) const { return pkPoints[i]; }
};
using TTimeEventViewFloat = STimeEventView<STimeEventFloat>;
using TTimeEventViewColor = STimeEventView<STimeEventColor>;

// The cursor indexes the table; -1 (or an index past the end) means finished and leaves *pOut as
// it is, as does a time that is not a number. Before the cursor point: that point's value. The
// cursor then advances over every point at or before the time; between two points the value is
// interpolated, past the last it is the last value and the cursor becomes -1. (Inline: every
// live particle walks several tables per update.) The table is a float table or its view.
template <typename TTable>
inline void EvaluateTimeEventWithCursor(const TTable& c_rkTable, int32_t* piCursor, float fTime, float* pfOut);
// The same walk with the integer blend of packed colours (weights of 256ths per point).
template <typename TTable>
inline void EvaluateTimeEventWithCursor(const TTable& c_rkTable, int32_t* piCursor, float fTime, DWORDCOLOR* pdwOut);
// w1 parts of c1 plus w2 parts of c2, in 256ths, per channel.
inline DWORDCOLOR BlendTimeEventColor(DWORDCOLOR c1, uint32_t w1, DWORDCOLOR c2, uint32_t w2);

namespace NTimeEventCursor
{
	// Shared by both tables: advances the cursor and gives the pair to blend, or the value to
	// take. Returns 0 to keep the output, 1 for a single point (iFirst), 2 to blend iFirst with
	// iFirst + 1 by *pfFraction.
	template <typename TTable>
	inline int WalkCursor(const TTable& c_rkTable, int32_t* piCursor, float fTime, size_t* puFirst, float* pfFraction)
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
			// fTime lies in [t(i), t(i + 1)) here, so the span is above 0. A span of 1 (the common
			// table over the whole life) divides by nothing: the same value without the division.
			const float c_fSpan = c_rkTable[i + 1].m_fTime - c_rkTable[i].m_fTime;
			*pfFraction = c_fSpan == 1.0f ? fTime - c_rkTable[i].m_fTime : (fTime - c_rkTable[i].m_fTime) / c_fSpan;
			return 2;
		}
		*piCursor = -1;
		return 1;
	}

	// The value of a walk (WalkCursor's result, first point and fraction) into *pfOut or *pdwOut;
	// a result of 0 leaves it.
	template <typename TTable>
	__attribute__((always_inline)) inline void TakeWalk(const TTable& c_rkTable, int iWalk, size_t uFirst, float f, float* pfOut)
	{
		if (iWalk == 1)
			*pfOut = c_rkTable[uFirst].m_Value;
		else if (iWalk == 2)
			*pfOut = c_rkTable[uFirst].m_Value * (1.0f - f) + c_rkTable[uFirst + 1].m_Value * f;
	}
	template <typename TTable>
	__attribute__((always_inline)) inline void TakeWalk(const TTable& c_rkTable, int iWalk, size_t uFirst, float f, DWORDCOLOR* pdwOut);

	// True when both tables hold the same count of points at the same times, to the bit: a cursor
	// walk gives the same for both at the same cursor.
	template <typename TTableA, typename TTableB>
	inline bool HaveSameTimes(const TTableA& c_rkA, const TTableB& c_rkB)
	{
		if (c_rkA.size() != c_rkB.size())
			return false;
		for (size_t i = 0; i < c_rkA.size(); ++i)
			if (__builtin_bit_cast(uint32_t, c_rkA[i].m_fTime) != __builtin_bit_cast(uint32_t, c_rkB[i].m_fTime))
				return false;
		return true;
	}
}

template <typename TTable>
__attribute__((always_inline)) inline void EvaluateTimeEventWithCursor(const TTable& c_rkTable, int32_t* piCursor, float fTime, float* pfOut)
{
	size_t uFirst = 0;
	float  f      = 0.0f;
	const int c_iWalk = NTimeEventCursor::WalkCursor(c_rkTable, piCursor, fTime, &uFirst, &f);
	NTimeEventCursor::TakeWalk(c_rkTable, c_iWalk, uFirst, f, pfOut);
}

inline DWORDCOLOR BlendTimeEventColor(DWORDCOLOR c1, uint32_t w1, DWORDCOLOR c2, uint32_t w2)
{
	auto Part = [](DWORDCOLOR c, uint32_t w) -> DWORDCOLOR {
		return ((((c >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u) + ((((c & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu);
	};
	return Part(c1, w1) + Part(c2, w2);
}

template <typename TTable>
__attribute__((always_inline)) inline void NTimeEventCursor::TakeWalk(const TTable& c_rkTable, int iWalk, size_t uFirst, float f, DWORDCOLOR* pdwOut)
{
	if (iWalk == 1)
		*pdwOut = c_rkTable[uFirst].m_Value;
	else if (iWalk == 2)
		*pdwOut = BlendTimeEventColor(c_rkTable[uFirst].m_Value, uint32_t((1.0f - f) * 256.0f), c_rkTable[uFirst + 1].m_Value, uint32_t(f * 256.0f));
}

template <typename TTable>
__attribute__((always_inline)) inline void EvaluateTimeEventWithCursor(const TTable& c_rkTable, int32_t* piCursor, float fTime, DWORDCOLOR* pdwOut)
{
	size_t uFirst = 0;
	float  f      = 0.0f;
	const int c_iWalk = NTimeEventCursor::WalkCursor(c_rkTable, piCursor, fTime, &uFirst, &f);
	NTimeEventCursor::TakeWalk(c_rkTable, c_iWalk, uFirst, f, pdwOut);
}
