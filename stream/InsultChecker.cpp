/*
 * Finds listed words in a byte buffer and masks them in place. Both public scans ask __MatchAt at
 * each position and otherwise move on by __Step, so no test begins on the second byte of a
 * stepped-over pair.
 */
#include "stream/InsultChecker.h"

namespace
{
	char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
}

size_t CInsultChecker::__MatchAt(const char* c_pcText, size_t uLeft) const
{
	for (const std::string& c_rstrWord : m_rkWords)
	{
		const size_t c_uLength = c_rstrWord.size();
		// The length test comes before any byte is compared, so a word longer than the remaining
		// text is skipped unread.
		if (c_uLength == 0 || c_uLength > uLeft)
			continue;
		size_t i = 0;
		while (i < c_uLength && Upper(c_pcText[i]) == Upper(c_rstrWord[i]))
			++i;
		if (i == c_uLength)
			return c_uLength;
	}
	return 0;
}

size_t CInsultChecker::__Step(const char* c_pcText, size_t uLeft)
{
	return static_cast<unsigned char>(c_pcText[0]) >= 128 && uLeft >= 2 ? 2 : 1;
}

bool CInsultChecker::IsInsultIn(const char* c_pcText, size_t uLength) const
{
	if (!c_pcText)
		return false;
	for (size_t p = 0; p < uLength; p += __Step(c_pcText + p, uLength - p))
	{
		if (__MatchAt(c_pcText + p, uLength - p))
			return true;
	}
	return false;
}

void CInsultChecker::FilterInsult(char* pcText, size_t uLength) const
{
	if (!pcText)
		return;
	size_t p = 0;
	while (p < uLength)
	{
		const size_t c_uMatch = __MatchAt(pcText + p, uLength - p);
		if (c_uMatch)
		{
			for (size_t i = 0; i < c_uMatch; ++i)
				pcText[p + i] = '*';
			p += c_uMatch;
		}
		else
			p += __Step(pcText + p, uLength - p);
	}
}
