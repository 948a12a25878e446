#include "base/CodePage1258.h"
#include "base/TextCodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	std::u16string ToWide(uint32_t dwCodePage, const std::string& c_rstrText)
	{
		std::u16string strOut;
		EXPECT_TRUE(ConvertCodePageToWide(dwCodePage, c_rstrText.data(), c_rstrText.size(), strOut));
		return strOut;
	}

	std::string ToBytes(uint32_t dwCodePage, const std::u16string& c_rstrText)
	{
		std::string strOut;
		EXPECT_TRUE(ConvertWideToCodePage(dwCodePage, c_rstrText.data(), c_rstrText.size(), strOut));
		return strOut;
	}

	std::string Hex(const std::string& c_rstrBytes)
	{
		std::string strOut;
		char szByte[4];
		for (char ch : c_rstrBytes)
		{
			std::snprintf(szByte, sizeof(szByte), "%02X ", static_cast<uint8_t>(ch));
			strOut += szByte;
		}
		return strOut;
	}

	struct SCodePageCase
	{
		uint32_t       dwCodePage;
		const char*    c_szBytes;		// text of the code page
		std::u16string strWide;			// what it reads as
	};

	const std::vector<SCodePageCase>& CodePageCases()
	{
		static const std::vector<SCodePageCase> s_kCases = {
			{ 874,   "\xA1\xD2",                 u"\u0E01\u0E32" },
			{ 932,   "\x82\xA0\x88\x9F" "a",     u"\u3042\u4E9Ca" },
			{ 936,   "\xD6\xD0\xCE\xC4",         u"\u4E2D\u6587" },
			{ 949,   "\xC7\xD1\xB1\xDB" "1",     u"\uD55C\uAE001" },
			{ 950,   "\xA4\xA4\xA4\xE5",         u"\u4E2D\u6587" },
			{ 1250,  "\xA3\xF3" "d\xBE",            u"\u0141\u00F3d\u013E" },
			{ 1251,  "\xC6\xE8\xE7\xED\xFC",     u"\u0416\u0438\u0437\u043D\u044C" },
			{ 1252,  "\x80\xE9t\xE9",            u"\u20AC\u00E9t\u00E9" },
			{ 1253,  "\xD9\xEC\xE5\xE3\xE1",     u"\u03A9\u03BC\u03B5\u03B3\u03B1" },
			{ 1254,  "\xF0\xFD\xFE\xDD",         u"\u011F\u0131\u015F\u0130" },
			{ 1255,  "\xE0\xE1\xE2",             u"\u05D0\u05D1\u05D2" },
			{ 1256,  "\xC7\xE1\xDA\xD1\xC8\xED\xC9", u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629" },
			{ 1257,  "\xD0\xE8\xDE",             u"\u0160\u010D\u017D" },
			{ 1258,  "a\xEC\xD4\xCC",            u"\u00E1\u1ED2" },
			{ 65001, "\xC4\x9F\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u011F\u20AC\U0001F600" },
		};
		return s_kCases;
	}
}

TEST(TextCodePage, EveryCodePageReadsAndWritesItsText)
{
	for (const SCodePageCase& c_rkCase : CodePageCases())
	{
		SCOPED_TRACE(c_rkCase.dwCodePage);
		EXPECT_EQ(ToWide(c_rkCase.dwCodePage, c_rkCase.c_szBytes), c_rkCase.strWide);
		EXPECT_EQ(Hex(ToBytes(c_rkCase.dwCodePage, c_rkCase.strWide)), Hex(c_rkCase.c_szBytes));
	}
}

TEST(TextCodePage, EverySingleByteRoundTrips)
{
	// Each byte the code page defines reads as one character that writes back as that byte.
	for (uint32_t dwCodePage : { 874u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u })
	{
		SCOPED_TRACE(dwCodePage);
		int iDefined = 0;
		for (int i = 1; i < 256; ++i)
		{
			std::string strByte(1, static_cast<char>(i));
			std::u16string strWide = ToWide(dwCodePage, strByte);
			ASSERT_EQ(strWide.size(), 1u) << i;
			if (strWide[0] == u'\xFFFD')
				continue;
			++iDefined;
			EXPECT_EQ(ToBytes(dwCodePage, strWide), strByte) << i;
		}
		EXPECT_GT(iDefined, 200);
	}
}

// The bytes code page 1254 leaves unassigned read as the C1 controls of the same value and write
// back as those bytes, between other text too.
TEST(TextCodePage, TheUnassignedBytesOf1254AreTheirOwnC1Controls)
{
	const std::string c_strText = "\x81" "a\x8D\x8E\x8F\x90" "\xFD\x9D\x9E" "b";
	const std::u16string c_strWide = u"\u0081a\u008D\u008E\u008F\u0090\u0131\u009D\u009Eb";
	EXPECT_EQ(ToWide(1254, c_strText), c_strWide);
	EXPECT_EQ(Hex(ToBytes(1254, c_strWide)), Hex(c_strText));
	EXPECT_EQ(Hex(ToBytes(1254, u"\u0080x")), Hex("?x")) << "a C1 control the code page assigns elsewhere has no byte";
}

TEST(TextCodePage, EveryDoubleByteCharacterOfARowRoundTrips)
{
	// One lead byte of each double-byte code page with all its trail bytes.
	const std::pair<uint32_t, uint8_t> c_akLeads[] = { { 932, 0x88 }, { 936, 0xB0 }, { 949, 0xB0 }, { 950, 0xA4 } };
	for (const auto& c_rkLead : c_akLeads)
	{
		SCOPED_TRACE(c_rkLead.first);
		int iDefined = 0;
		for (int iTrail = 0x40; iTrail < 0xFF; ++iTrail)
		{
			std::string strPair = { static_cast<char>(c_rkLead.second), static_cast<char>(iTrail) };
			std::u16string strWide = ToWide(c_rkLead.first, strPair);
			if (strWide.size() != 1 || strWide[0] == u'\xFFFD')
				continue;
			++iDefined;
			EXPECT_EQ(Hex(ToBytes(c_rkLead.first, strWide)), Hex(strPair));
		}
		EXPECT_GT(iDefined, 60);
	}
}

TEST(TextCodePage, Vietnamese1258ComposesToneMarksAndSplitsThemBack)
{
	// Every base letter with every tone mark becomes one character and back the two bytes.
	const char c_szBases[] = "AEIOUYaeiouy\xC2\xCA\xD4\xE2\xEA\xF4\xC3\xE3\xD5\xF5\xDD\xFD";
	const uint8_t c_abyTones[] = { 0xCC, 0xEC, 0xDE, 0xD2, 0xF2 };
	for (const char* p = c_szBases; *p; ++p)
	{
		for (uint8_t byTone : c_abyTones)
		{
			std::string strPair = { *p, static_cast<char>(byTone) };
			std::u16string strWide = ToWide(1258, strPair);
			ASSERT_EQ(strWide.size(), 1u) << Hex(strPair);
			EXPECT_EQ(Hex(ToBytes(1258, strWide)), Hex(strPair));
		}
	}
	// The documented pair: 'a' and the acute mark.
	char16_t awOut[4] = {};
	EXPECT_EQ(MultiByteToWide1258("a\xEC", 2, awOut, 4), 1);
	EXPECT_EQ(awOut[0], u'\u00E1');
	char acOut[4] = {};
	EXPECT_EQ(WideToMultiByte1258(u"\u00E1", 1, acOut, 4), 2);
	EXPECT_EQ(Hex(std::string(acOut, 2)), "61 EC ");
	// A tone mark after a letter without precomposed forms is dropped.
	EXPECT_EQ(ToWide(1258, "b\xEC"), u"b");
}

TEST(TextCodePage, Vietnamese1258SingleBytesAndSpecialCharacters)
{
	// Every byte reads as one character that comes back the same through the code page (the
	// precomposed letters of the code page are written as base and tone mark).
	for (int i = 1; i < 256; ++i)
	{
		if (i == 0x93 || i == 0x94)
			continue;	// the curly quotes are written as '"'
		std::string strByte(1, static_cast<char>(i));
		std::u16string strWide = ToWide(1258, strByte);
		ASSERT_EQ(strWide.size(), 1u);
		EXPECT_EQ(ToWide(1258, ToBytes(1258, strWide)), strWide) << i;
	}
	EXPECT_EQ(Hex(ToBytes(1258, u"\u00C0")), "41 CC ");
	EXPECT_EQ(ToBytes(1258, u"\u201C\u201D\u20AB\u0110\u0111"), "\"\"\xFE\xD0\xF0");
	EXPECT_EQ(ToBytes(1258, u"\u4E2Dx"), "x");	// characters outside the code page are dropped
	// A negative count takes the terminator along; a count of 0 gives 0.
	char16_t awOut[8] = {};
	EXPECT_EQ(MultiByteToWide1258("ab", -1, awOut, 8), 3);
	EXPECT_EQ(MultiByteToWide1258("ab", 0, awOut, 8), 0);
	// Only what fits is written.
	EXPECT_EQ(MultiByteToWide1258("abcd", 4, awOut, 2), 2);
	char acOut[8] = {};
	EXPECT_EQ(WideToMultiByte1258(u"\u00E1\u00E1", 2, acOut, 3), 3);
}

TEST(TextCodePage, BadSequencesGiveReplacementAndMoveOneByteOn)
{
	struct SCase
	{
		uint32_t       dwCodePage;
		std::string    strBytes;
		std::u16string strWide;
	};
	const SCase c_akCases[] = {
		{ 65001, "a\xC3(b",           u"a\uFFFD(b" },
		{ 65001, "\xE2\x82",          u"\uFFFD\uFFFD" },		// cut at the end
		{ 65001, "\xC0\xAF",          u"\uFFFD\uFFFD" },		// an over-long form
		{ 65001, "\xED\xA0\x80",      u"\uFFFD\uFFFD\uFFFD" },	// a surrogate
		{ 949,   "\xB0",              u"\uFFFD" },				// a lead byte at the end
		{ 932,   "a\x82",             u"a\uFFFD" },
		{ 1253,  "\xAA" "a",          u"\uFFFDa" },				// undefined in the code page
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		SCOPED_TRACE(Hex(c_rkCase.strBytes));
		EXPECT_EQ(ToWide(c_rkCase.dwCodePage, c_rkCase.strBytes), c_rkCase.strWide);
	}
}

TEST(TextCodePage, WindowsStyleCallsCountFitAndRefuse)
{
	char16_t awOut[16];
	// No buffer: the size needed.
	EXPECT_EQ(MultiByteToWideByCodePage(949, 0, "\xC7\xD1" "a", 3, nullptr, 0), 2);
	// Too small: nothing.
	EXPECT_EQ(MultiByteToWideByCodePage(949, 0, "\xC7\xD1" "a", 3, awOut, 1), 0);
	EXPECT_EQ(MultiByteToWideByCodePage(949, 0, "\xC7\xD1" "a", -1, awOut, 16), 3);	// with the terminator
	EXPECT_EQ(awOut[2], u'\0');
	EXPECT_EQ(MultiByteToWideByCodePage(949, 0, "a", 0, awOut, 16), 0);
	// A code page the system cannot convert.
	EXPECT_EQ(MultiByteToWideByCodePage(4242, 0, "abc", 3, awOut, 16), 0);

	char acOut[16];
	bool bUsedDefault = false;
	EXPECT_EQ(WideToMultiByteByCodePage(1254, 0, u"a\u4E2D", 2, acOut, 16, "#", &bUsedDefault), 2);
	EXPECT_EQ(std::string(acOut, 2), "a#");
	EXPECT_TRUE(bUsedDefault);
	EXPECT_EQ(WideToMultiByte(1254, u"ab", 2, nullptr, 0), 2);
	EXPECT_EQ(WideToMultiByte(1254, u"ab", 2, acOut, 1), 0);
	const char16_t c_awLone[] = { 0xD800, u'x' };
	EXPECT_EQ(WideToMultiByte(65001, c_awLone, 2, acOut, 16), 4);	// a lone surrogate as U+FFFD
}

TEST(TextCodePage, CodePageZeroConvertsAs1254UntilSet)
{
	ResetTextCodePage();
	EXPECT_EQ(GetTextCodePage(), 0u);
	EXPECT_EQ(ToWide(0, "\xFD"), u"\u0131");
	EXPECT_EQ(ToBytes(0, u"\u015F"), "\xFE");
	SetTextCodePage(949);
	EXPECT_EQ(GetTextCodePage(), 949u);
	ResetTextCodePage();
}

TEST(TextCodePage, SteppingFollowsLeadBytesAndNeverPassesEitherEnd)
{
	struct SCase
	{
		uint32_t         dwCodePage;
		std::string      strText;
		std::vector<int> aiStarts;	// where each character starts
	};
	const SCase c_akCases[] = {
		{ 949,   "\xC7\xD1" "a\xB1\xDB",       { 0, 2, 3 } },
		{ 949,   "a\xC7",                       { 0, 1 } },			// a lead byte at the end is one byte
		{ 932,   "\x82\xA0" "a\xA0\xE0\x40",    { 0, 2, 3, 4 } },	// 0xA0 is a one-byte kana
		{ 936,   "\xD6\xD0" "b",                { 0, 2 } },
		{ 950,   "\xA4\xA4\xA4",                { 0, 2 } },
		{ 1254,  "\xF0\xFD",                    { 0, 1 } },
		{ 65001, "a\xC4\x9F\xE2\x82\xAC\xF0\x9F\x98\x80\xFF", { 0, 1, 3, 6, 10 } },
		{ 65001, "\xE2\x82" "b",                { 0, 1, 2 } },		// a cut sequence steps one byte
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		SCOPED_TRACE(Hex(c_rkCase.strText));
		const char* c_pcStart = c_rkCase.strText.data();
		const char* c_pcEnd   = c_pcStart + c_rkCase.strText.size();
		std::vector<int> aiForward;
		for (const char* p = c_pcStart; p < c_pcEnd; p = CharNextByCodePage(c_rkCase.dwCodePage, p, c_pcEnd))
			aiForward.push_back(int(p - c_pcStart));
		EXPECT_EQ(aiForward, c_rkCase.aiStarts);
		EXPECT_EQ(CharNextByCodePage(c_rkCase.dwCodePage, c_pcEnd, c_pcEnd), c_pcEnd);

		std::vector<int> aiBackward;
		for (const char* p = c_pcEnd; p > c_pcStart;)
		{
			p = CharPrevByCodePage(c_rkCase.dwCodePage, c_pcStart, p);
			aiBackward.insert(aiBackward.begin(), int(p - c_pcStart));
		}
		EXPECT_EQ(aiBackward, c_rkCase.aiStarts);
		EXPECT_EQ(CharPrevByCodePage(c_rkCase.dwCodePage, c_pcStart, c_pcStart), c_pcStart);
	}
}

TEST(TextCodePage, LocaleStringSkipPassesSpaceAndMultibyteCharacters)
{
	const char c_szText[] = "  \r\nword";
	EXPECT_EQ(LocaleString_Skip(1254, c_szText), c_szText + 4);
	const char c_szKorean[] = "\xC7\xD1 x";
	EXPECT_EQ(LocaleString_Skip(949, c_szKorean), c_szKorean + 3);
	const char c_szBlank[] = " \t ";
	EXPECT_EQ(LocaleString_Skip(1254, c_szBlank), c_szBlank + 3);
	const char c_szEmpty[] = "";
	EXPECT_EQ(LocaleString_Skip(1254, c_szEmpty), c_szEmpty);

	// A text longer than the step limit stops there with the error line.
	std::string strLong(10000, ' ');
	strLong += "x";
	CaptureStderr();
	EXPECT_EQ(LocaleString_Skip(1254, strLong.c_str()), strLong.c_str() + 9216);
	EXPECT_NE(GetCapturedStderr().find("Infinite loop in LocaleString_Skip ["), std::string::npos);
}

TEST(TextCodePage, FindSingleByteCharacterSkipsTrailBytes)
{
	ResetTextCodePage();
	SetTextCodePage(932);
	// 0x5C ('\') is a trail byte of the first character, then a one-byte '\'.
	const char c_szText[] = "\x95\x5C" "a\\";
	EXPECT_EQ(FindSingleByteCharacter(c_szText, 4, '\\'), c_szText + 3);
	EXPECT_EQ(FindSingleByteCharacter(c_szText, 3, '\\'), nullptr);
	EXPECT_EQ(FindSingleByteCharacter(c_szText, 0, 'a'), nullptr);
	ResetTextCodePage();
}

TEST(TextCodePage, CharacterSetsOfTheFaceTable)
{
	const std::pair<uint32_t, uint32_t> c_akCases[] = {
		{ 874, 222 }, { 932, 128 }, { 936, 134 }, { 949, 129 }, { 950, 136 }, { 1250, 238 }, { 1251, 204 },
		{ 1252, 1 }, { 1253, 161 }, { 1254, 162 }, { 1255, 177 }, { 1256, 178 }, { 1257, 186 }, { 1258, 163 },
		{ 65001, 1 }, { 0, 1 },
	};
	for (const auto& c_rkCase : c_akCases)
		EXPECT_EQ(GetCharsetByCodePage(c_rkCase.first), c_rkCase.second) << c_rkCase.first;
}
