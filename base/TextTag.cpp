/*
 * Splits game text into units and reads the colours in it. ReadTextTag classifies the unit at one
 * position and gives its length, so a caller walks the text by adding riTagLength; the digits it
 * copies out for a colour tag are what GetTextTagColor takes. ParseColorTag works apart from both,
 * scanning forward from a "|c" to the "|r" that ends it.
 */
#include "base/TextTag.h"

ETextTag ReadTextTag(const char16_t* c_pwText, int iLeft, int& riTagLength, std::u16string& rstrColor)
{
	// The plain returns below rely on this length: 1 moves a walking caller past one character,
	// and 0 comes only when nothing is left.
	riTagLength = iLeft > 0 ? 1 : 0;
	if (iLeft < 2 || c_pwText[0] != u'|')
		return TEXT_TAG_PLAIN;

	switch (c_pwText[1])
	{
		case u'|': riTagLength = 2; return TEXT_TAG_ESCAPED_BAR;
		case u'c':
			if (iLeft < TEXT_TAG_COLOR_LENGTH)
				return TEXT_TAG_PLAIN;
			rstrColor.assign(c_pwText + 2, 8);
			riTagLength = TEXT_TAG_COLOR_LENGTH;
			return TEXT_TAG_COLOR;
		case u'r': riTagLength = 2; return TEXT_TAG_RESTORE_COLOR;
		case u'H': riTagLength = 2; return TEXT_TAG_HYPERLINK_START;
		case u'h': riTagLength = 2; return TEXT_TAG_HYPERLINK_END;
		case u'E': riTagLength = 2; return TEXT_TAG_EMOJI_START;
		case u'e': riTagLength = 2; return TEXT_TAG_EMOJI_END;
		case u'B': riTagLength = 2; return TEXT_TAG_FLAG_START;
		case u'b': riTagLength = 2; return TEXT_TAG_FLAG_END;
		case u'M': riTagLength = 2; return TEXT_TAG_MENTION_START;
		case u'm': riTagLength = 2; return TEXT_TAG_MENTION_END;
		case u'V': riTagLength = 2; return TEXT_TAG_BADGE_START;
		case u'v': riTagLength = 2; return TEXT_TAG_BADGE_END;
		default: return TEXT_TAG_PLAIN;
	}
}

uint32_t GetTextTagColor(const std::u16string& c_rstrDigits)
{
	if (c_rstrDigits.size() != 8)
		return 0xFFFFFFFFu;
	uint32_t dwColor = 0;
	for (char16_t ch : c_rstrDigits)
	{
		uint32_t dwDigit;
		if (ch >= u'0' && ch <= u'9')
			dwDigit = ch - u'0';
		else if (ch >= u'a' && ch <= u'f')
			dwDigit = ch - u'a' + 10;
		else if (ch >= u'A' && ch <= u'F')
			dwDigit = ch - u'A' + 10;
		else
			return 0xFFFFFFFFu;
		// Eight digits of four bits fill the value exactly: "80FF0000" gives 0x80FF0000.
		dwColor = (dwColor << 4) | dwDigit;
	}
	return dwColor;
}

int ParseColorTag(const char16_t* c_pwText, int iLeft)
{
	if (iLeft >= 2 && c_pwText[0] == u'|' && c_pwText[1] == u'|')
		return 1;
	if (iLeft < 4 || c_pwText[0] != u'|' || c_pwText[1] != u'c')
		return 0;
	// In "|cFF00FF00Hi|r" the bar at index 12 is followed by 'r', so the result is 13.
	for (int i = 2; i + 1 < iLeft; ++i)
	{
		if (c_pwText[i] != u'|')
			continue;
		if (c_pwText[i + 1] == u'r')
			return i + 1;
		if (c_pwText[i + 1] == u'|')
			++i;	// an escaped bar: its second '|' starts nothing
	}
	return 0;
}
