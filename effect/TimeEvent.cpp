/*
 * Turns script text into points and interpolates between them. Reading puts each number through
 * the text conversion, so evaluation meets only finite values from such tables. Evaluation settles
 * the ends first, then binary-searches the interior.
 */
#include "effect/TimeEvent.h"

#include "base/TextFileLoader.h"

#include <cmath>
#include <cstdlib>

float TimeEventTextToFloat(const std::string& c_rstrText)
{
	const double c_dValue = std::strtod(c_rstrText.c_str(), nullptr);
	// Tested while still a double, because narrowing a value beyond the float range is undefined.
	if (!std::isfinite(c_dValue) || std::fabs(c_dValue) > 3.4028234663852886e38)
		return 0.0f;
	return float(c_dValue);
}

bool ReadTimeEventTable(const CTextFileLoader& c_rkLoader, const char* c_szKey, TTimeEventTableFloat* pkTable)
{
	const TTokenVector* c_pkTokens = nullptr;
	if (!c_rkLoader.GetTokenVector(c_szKey, &c_pkTokens))
		return false;
	// Cleared only after the lookup succeeds, so a missing key leaves the caller's old points
	// intact.
	pkTable->clear();
	pkTable->reserve(c_pkTokens->size() / 2);
	for (size_t i = 0; i + 1 < c_pkTokens->size(); i += 2)
		pkTable->push_back({TimeEventTextToFloat((*c_pkTokens)[i]), TimeEventTextToFloat((*c_pkTokens)[i + 1])});
	return true;
}

float EvaluateTimeEvent(const TTimeEventTableFloat& c_rkTable, float fTime)
{
	if (c_rkTable.empty())
		return 0.0f;
	if (c_rkTable.size() == 1 || std::isnan(fTime) || fTime < c_rkTable.front().m_fTime)
		return c_rkTable.front().m_Value;
	if (fTime > c_rkTable.back().m_fTime)
		return c_rkTable.back().m_Value;

	// The first point at or after the time; the table ends at or after it (checked above).
	size_t uLow = 0, uHigh = c_rkTable.size();
	// Equal times keep moving uHigh down, so in an ascending table the earliest duplicate wins.
	while (uLow < uHigh)
	{
		const size_t c_uMid = (uLow + uHigh) / 2;
		if (c_rkTable[c_uMid].m_fTime < fTime)
			uLow = c_uMid + 1;
		else
			uHigh = c_uMid;
	}
	if (uLow >= c_rkTable.size())
		return c_rkTable.back().m_Value;
	const STimeEventFloat& c_rkAfter = c_rkTable[uLow];
	if (c_rkAfter.m_fTime == fTime || uLow == 0)
		return c_rkAfter.m_Value;
	const STimeEventFloat& c_rkBefore = c_rkTable[uLow - 1];
	const float c_fSpan = c_rkAfter.m_fTime - c_rkBefore.m_fTime;
	// Points out of order can give a zero or negative span, which must not reach the division.
	if (c_fSpan <= 0.0f)
		return c_rkAfter.m_Value;
	// Points (0, 10) and (4, 30) at time 1 give 30 + (10 - 30) * 3 / 4 = 15.
	return c_rkAfter.m_Value + (c_rkBefore.m_Value - c_rkAfter.m_Value) * (c_rkAfter.m_fTime - fTime) / c_fSpan;
}
