/*
 * Tests reading '|' tags in UTF-16 text. ReadTextTag looks at the start of the text it is given
 * and reports kind, length and, for a color, its eight digits, which GetTextTagColor turns into a
 * number. ParseColorTag answers with an index into the text instead.
 */
#include "base/TextTag.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextTag, EachTagIsReadWithItsKindAndLength)
{
	struct SCase
	{
		const char16_t* c_pwText;
		ETextTag        eKind;
		int             iLength;
	};
	// Lengths are in characters: "|cFFFF0000x" gives 10 for the bar, the c and eight digits,
	// without the x. A bar that starts no tag has length 1, so a caller can still step over it.
	const SCase c_akCases[] = {
		{ u"a",           TEXT_TAG_PLAIN,           1 },
		{ u"|",           TEXT_TAG_PLAIN,           1 },	// nothing after the bar
		{ u"|x",          TEXT_TAG_PLAIN,           1 },	// no such tag
		{ u"||",          TEXT_TAG_ESCAPED_BAR,     2 },
		{ u"|cFFFF0000x", TEXT_TAG_COLOR,          10 },
		{ u"|cFFFF000",   TEXT_TAG_PLAIN,           1 },	// fewer than ten characters left
		{ u"|r",          TEXT_TAG_RESTORE_COLOR,   2 },
		{ u"|H",          TEXT_TAG_HYPERLINK_START, 2 },
		{ u"|h",          TEXT_TAG_HYPERLINK_END,   2 },
		{ u"|E",          TEXT_TAG_EMOJI_START,     2 },
		{ u"|e",          TEXT_TAG_EMOJI_END,       2 },
		{ u"|B",          TEXT_TAG_FLAG_START,      2 },
		{ u"|b",          TEXT_TAG_FLAG_END,        2 },
		{ u"|M",          TEXT_TAG_MENTION_START,   2 },
		{ u"|m",          TEXT_TAG_MENTION_END,     2 },
		{ u"|V",          TEXT_TAG_BADGE_START,     2 },
		{ u"|v",          TEXT_TAG_BADGE_END,       2 },
		{ u"|R",          TEXT_TAG_PLAIN,           1 },	// tags are case-sensitive
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		std::u16string strText = c_rkCase.c_pwText, strColor;
		int iLength = -1;
		// Narrowing the text for the message works because the cases hold only ASCII.
		EXPECT_EQ(ReadTextTag(strText.data(), int(strText.size()), iLength, strColor), c_rkCase.eKind)
			<< std::string(strText.begin(), strText.end());
		EXPECT_EQ(iLength, c_rkCase.iLength) << std::string(strText.begin(), strText.end());
	}
}

TEST(TextTag, ColorDigitsReadInEitherCaseAndBadDigitsGiveWhite)
{
	std::u16string strColor;
	int iLength = 0;
	const char16_t c_wszText[] = u"|cffFF0010";
	ASSERT_EQ(ReadTextTag(c_wszText, 10, iLength, strColor), TEXT_TAG_COLOR);
	EXPECT_EQ(strColor, u"ffFF0010");
	EXPECT_EQ(GetTextTagColor(strColor), 0xFFFF0010u);
	// G is no hex digit, and two digits are too few; both give opaque white.
	EXPECT_EQ(GetTextTagColor(u"FFFF00G0"), 0xFFFFFFFFu);
	EXPECT_EQ(GetTextTagColor(u"FF"), 0xFFFFFFFFu);
}

TEST(TextTag, NothingLeftIsPlainOfNoLength)
{
	std::u16string strColor;
	int iLength = -1;
	// A loop that advances by the length must stop at the end by itself, since 0 does not move it.
	EXPECT_EQ(ReadTextTag(u"", 0, iLength, strColor), TEXT_TAG_PLAIN);
	EXPECT_EQ(iLength, 0);
}

TEST(TextTag, ColorRunEndAndEscapedBarForTheEditor)
{
	struct SCase
	{
		const char16_t* c_pwText;
		int             iExpected;
	};
	// Counting from 0, the color tag takes 0 to 9, "red" 10 to 12 and the closing bar 13, so its
	// 'r' is at 14. A result of 0 means that nothing was found.
	const SCase c_akCases[] = {
		{ u"|cFFFF0000red|r rest", 14 },	// the 'r' of "|r"
		{ u"|cFFFF0000red",         0 },	// no "|r"
		{ u"||",                    1 },
		{ u"|| and more",           1 },
		{ u"|cFFFF0000a||r|r",     15 },	// "||r" is an escaped bar and a letter
		{ u"ab|r",                  0 },
		{ u"|c|",                   0 },	// fewer than four characters
		{ u"",                      0 },
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		std::u16string strText = c_rkCase.c_pwText;
		EXPECT_EQ(ParseColorTag(strText.data(), int(strText.size())), c_rkCase.iExpected)
			<< std::string(strText.begin(), strText.end());
	}
}
