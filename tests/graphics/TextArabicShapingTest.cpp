/*
 * Checks Arabic shaping by comparing whole strings before and after, then probes the character
 * helpers on their own. The table cases all go through Shape, which owns the output buffer and
 * cuts it to the returned length. The remaining tests call the library directly, since they look
 * at return values, untouched output and single characters.
 */
#include "graphics/ArabicShaping.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::u16string Shape(const std::u16string& c_rstrIn)
	{
		// Room for one output unit per input unit is enough here: letters map one to one and a
		// lam-alef pair shrinks to one. The call finishes before resize runs, so the pointer it
		// writes through is still valid.
		std::u16string strOut(c_rstrIn.size(), u'\0');
		strOut.resize(size_t(ShapeArabicText(c_rstrIn.data(), int(c_rstrIn.size()), strOut.data())));
		return strOut;
	}

	struct SShapeCase
	{
		const char*    c_szName;
		std::u16string strIn;
		std::u16string strOut;
	};

	// For example, beh, lam, alef gives two units: beh joins forward and becomes initial FE91,
	// then lam and alef merge into FEFC, the final ligature because a joining letter precedes it.
	const SShapeCase c_akShapeCases[] = {
		{"LatinUnchanged", u"ab 1", u"ab 1"},
		{"LoneBehIsolated", u"\u0628", u"\uFE8F"},
		{"BehBehInitialThenFinal", u"\u0628\u0628", u"\uFE91\uFE90"},
		{"ThreeBehsMedialInTheMiddle", u"\u0628\u0628\u0628", u"\uFE91\uFE92\uFE90"},
		{"AlefDoesNotJoinForward", u"\u0627\u0628", u"\uFE8D\uFE8F"},
		{"BehThenAlefFinal", u"\u0628\u0627", u"\uFE91\uFE8E"},
		{"LamAlefIsolatedLigature", u"\u0644\u0627", u"\uFEFB"},
		{"LamAlefAfterJoinerIsFinal", u"\u0628\u0644\u0627", u"\uFE91\uFEFC"},
		{"LamHamzaAboveAlef", u"\u0644\u0623", u"\uFEF7"},
		{"LamMarkAlefKeepsTheMarkAfterTheLigature", u"\u0644\u064E\u0627", u"\uFEFB\u064E"},
		{"MarkBetweenBehsIsSeenThrough", u"\u0628\u064E\u0628", u"\uFE91\u064E\uFE90"},
		{"BehBeforeTatweelIsInitial", u"\u0628\u0640", u"\uFE91\u0640"},
		{"LetterWithoutFormsStays", u"\u063B", u"\u063B"},
		{"HamzaOnlyIsolated", u"\u0628\u0621", u"\uFE8F\uFE80"},
	};

	class ShapeArabicTextCases : public ::testing::TestWithParam<SShapeCase> {};
}

TEST_P(ShapeArabicTextCases, GivesTheContextualForms)
{
	EXPECT_EQ(Shape(GetParam().strIn), GetParam().strOut);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Table, ShapeArabicTextCases, ::testing::ValuesIn(c_akShapeCases),
	[](const ::testing::TestParamInfo<SShapeCase>& c_rkInfo) { return std::string(c_rkInfo.param.c_szName); });

TEST(ArabicShaping, EmptyOrNullWritesNothing)
{
	// Filled with 1 so that even a written terminator would show.
	char16_t awOut[2] = {1, 1};
	EXPECT_EQ(ShapeArabicText(nullptr, 3, awOut), 0);
	EXPECT_EQ(ShapeArabicText(u"a", 0, awOut), 0);
	EXPECT_EQ(awOut[0], 1);
}

TEST(ArabicShaping, CharacterClasses)
{
	EXPECT_TRUE(IsNeutralCharacter(u' '));
	EXPECT_TRUE(IsNeutralCharacter(u'~'));
	EXPECT_FALSE(IsNeutralCharacter(u'5'));
	EXPECT_FALSE(IsNeutralCharacter(u'A'));
	EXPECT_TRUE(IsRightToLeftGlyph(0xFE8F));
	EXPECT_TRUE(IsRightToLeftGlyph(0xFB50));
	EXPECT_TRUE(IsRightToLeftGlyph(8));
	EXPECT_FALSE(IsRightToLeftGlyph(0x0628));	// unshaped letters are not glyphs of the walk
	EXPECT_FALSE(IsRightToLeftGlyph(0x064E));	// nor marks
	EXPECT_FALSE(IsNeutralCharacter(0x064E));
	EXPECT_EQ(MirrorBracket(u'('), u')');
	EXPECT_EQ(MirrorBracket(u'}'), u'{');
	EXPECT_EQ(MirrorBracket(u'>'), u'<');
	EXPECT_EQ(MirrorBracket(u'x'), u'x');
	// Zero means no such form: alef never joins forward, so it has no initial one.
	EXPECT_EQ(GetArabicForm(0x0627, ARABIC_FORM_INITIAL), 0);
	EXPECT_EQ(GetLamAlefLigature(0x0644, 0x0625, ARABIC_FORM_FINAL), 0xFEFA);
	EXPECT_EQ(GetLamAlefLigature(0x0644, 0x0628, ARABIC_FORM_ISOLATED), 0);
}

TEST(ArabicShaping, PrecededByRightToLeftGlyphSkipsBlanksAndStopsAtIndexOne)
{
	// From index 5 the walk passes the tab and the space, then meets 'a' and answers false.
	const char16_t c_awText[] = {0xFE8F, u' ', u'a', u' ', u'\t', u'!'};
	EXPECT_FALSE(IsPrecededByRightToLeftGlyph(c_awText, 5));	// 'a' before the blanks
	const char16_t c_awRtl[] = {u'a', 0xFE8F, u' ', u'!'};
	EXPECT_TRUE(IsPrecededByRightToLeftGlyph(c_awRtl, 3));
	EXPECT_FALSE(IsPrecededByRightToLeftGlyph(c_awText, 1));	// index 0 is never looked at
}
