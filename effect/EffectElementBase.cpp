/*
 * Reads the start delay and the path that all element kinds share, then hands the loader to the
 * derived class for its own keys. The path is a flat token list, cut into entries whose length
 * depends on their moving type. GetPosition later finds the segment around a time and blends its
 * two ends, holding the first and last points outside the path.
 */
#include "effect/EffectElementBase.h"

#include "base/TextFileLoader.h"
#include "effect/TimeEvent.h"

#include <cmath>

void CEffectElementBase::Clear()
{
	m_fStartTime = 0.0f;
	OnClear();
}

bool CEffectElementBase::LoadScript(CTextFileLoader& rkLoader)
{
	if (!rkLoader.GetTokenFloat("starttime", &m_fStartTime))
		m_fStartTime = 0.0f;

	const TTokenVector* c_pkTokens = nullptr;
	if (rkLoader.GetTokenVector("timeeventposition", &c_pkTokens))
	{
		m_kVec_kPosition.clear();
		const TTokenVector& c_rkTokens = *c_pkTokens;
		const size_t        c_uCount   = c_rkTokens.size();
		size_t              i          = 0;
		while (i < c_uCount)
		{
			// Every entry is checked against the tokens left before any of its values is read.
			if (i + 1 >= c_uCount)
				return false;
			SEffectPosition kPosition;
			const std::string& c_rstrType = c_rkTokens[i + 1];
			size_t             uLength    = 0;
			if (c_rstrType == "MOVING_TYPE_BEZIER_CURVE")
			{
				kPosition.m_iMovingType = MOVING_TYPE_BEZIER_CURVE;
				// Time, type, three position values and three control values; a direct entry ends
				// after the position.
				uLength = 8;
			}
			else if (c_rstrType == "MOVING_TYPE_DIRECT")
			{
				kPosition.m_iMovingType = MOVING_TYPE_DIRECT;
				uLength = 5;
			}
			else
				return false;
			// i is below the count here, so the subtraction cannot wrap. With 13 tokens a curve
			// takes 0 to 7 and a direct entry just fits in the other 5; with 12 it is refused.
			if (uLength > c_uCount - i)
				return false;
			kPosition.m_fTime = TimeEventTextToFloat(c_rkTokens[i]);
			kPosition.m_vecPosition = SVector3(TimeEventTextToFloat(c_rkTokens[i + 2]), TimeEventTextToFloat(c_rkTokens[i + 3]),
			                                   TimeEventTextToFloat(c_rkTokens[i + 4]));
			if (kPosition.m_iMovingType == MOVING_TYPE_BEZIER_CURVE)
				kPosition.m_vecControlPoint = SVector3(TimeEventTextToFloat(c_rkTokens[i + 5]), TimeEventTextToFloat(c_rkTokens[i + 6]),
				                                       TimeEventTextToFloat(c_rkTokens[i + 7]));
			m_kVec_kPosition.push_back(kPosition);
			i += uLength;
		}
	}
	return OnLoadScript(rkLoader);
}

SVector3 CEffectElementBase::GetPosition(float fTime) const
{
	const TTimeEventTablePosition& c_rkTable = m_kVec_kPosition;
	if (c_rkTable.empty())
		return SVector3(0.0f, 0.0f, 0.0f);
	// The negated comparison also sends a time that is not a number to the first point.
	if (c_rkTable.size() == 1 || !(fTime > c_rkTable.front().m_fTime))
		return c_rkTable.front().m_vecPosition;
	if (fTime > c_rkTable.back().m_fTime)
		return c_rkTable.back().m_vecPosition;

	// Stops at the first point not earlier than fTime; the segment runs to it from the point
	// before.
	size_t k = 1;
	while (k < c_rkTable.size() && c_rkTable[k].m_fTime < fTime)
		++k;
	if (k >= c_rkTable.size())	// times out of order: the path ends at its last point
		return c_rkTable.back().m_vecPosition;

	const SEffectPosition& c_rkPrev = c_rkTable[k - 1];
	const SEffectPosition& c_rkNext = c_rkTable[k];
	const float c_fSpan = c_rkNext.m_fTime - c_rkPrev.m_fTime;
	if (c_fSpan == 0.0f)
		return c_rkNext.m_vecPosition;
	if (c_rkPrev.m_iMovingType == MOVING_TYPE_BEZIER_CURVE)
	{
		const float s = (fTime - c_rkPrev.m_fTime) / c_fSpan;
		const float h = 1.0f - s;
		// A quadratic curve whose middle point is the previous position plus its control offset.
		// Halfway, the weights are 0.25, 0.5 and 0.25.
		return c_rkPrev.m_vecPosition * (h * h) + (c_rkPrev.m_vecPosition + c_rkPrev.m_vecControlPoint) * (2.0f * h * s) +
		       c_rkNext.m_vecPosition * (s * s);
	}
	// f is the weight of the previous point: between times 1 and 3, a time of 1.5 gives 1.5 / 2 =
	// 0.75.
	const float f = std::fabs(c_rkNext.m_fTime - fTime) / std::fabs(c_fSpan);
	return c_rkPrev.m_vecPosition * f + c_rkNext.m_vecPosition * (1.0f - f);
}
