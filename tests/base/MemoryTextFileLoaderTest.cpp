/*
 * Fixes the rules by which text in memory is cut into lines, and a line into tokens or tab fields.
 * Small helpers bind a byte string to a loader, and tables of cases compare the result with the
 * expected strings. Output vectors start with a stale entry, so a split that fails to clear them
 * is caught. Strings with NUL or high bytes are included because the loader works on counted
 * bytes.
 */
#include "base/MemoryTextFileLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// Binds the bytes with their explicit size, so a NUL does not end them, and collects every
	// line the loader reports.
	std::vector<std::string> Lines(const std::string& c_rstrBytes)
	{
		CMemoryTextFileLoader kLoader;
		kLoader.Bind(static_cast<uint32_t>(c_rstrBytes.size()), c_rstrBytes.data());
		std::vector<std::string> v;
		for (uint32_t i = 0; i < kLoader.GetLineCount(); ++i)
			v.push_back(kLoader.GetLineString(i));
		return v;
	}

	CMemoryTextFileLoader OneLine(const std::string& c_rstrLine)
	{
		CMemoryTextFileLoader kLoader;
		kLoader.Bind(static_cast<uint32_t>(c_rstrLine.size()), c_rstrLine.data());
		return kLoader;
	}

	using TLines = std::vector<std::string>;
}

TEST(MemoryTextFileLoader, BindCutsLines)
{
	struct SCase
	{
		const char* c_szName;
		std::string strBytes;
		TLines      kExpected;
	};
	// A break is one line-end byte plus a second one if it follows directly, whichever of CR and
	// LF they are. So "a\n\n\nb" is a break of two bytes, then a break of one, with an empty line
	// between them. A break at the very end leaves a last empty line.
	const SCase c_akCases[] = {
		{"CR LF ends lines, a last empty line", "a\r\nb\r\n", {"a", "b", ""}},
		{"LF LF is one break", "a\n\nb", {"a", "b"}},
		{"a third line end starts a further break", "a\n\n\nb", {"a", "", "b"}},
		{"LF CR and CR CR are one break each", "a\n\rb\r\rc", {"a", "b", "c"}},
		{"empty data is one empty line", "", {""}},
		{"no terminator needed", "abc", {"abc"}},
		{"NUL bytes stay in the line", std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
		// Code page 1254: a Turkish letter at the end of a line keeps the line end.
		{"LF after a high byte ends the line", "\xC3\n\x41", {"\xC3", "A"}},
		{"CR LF after a high byte ends the line", "ka\xF0\r\nyol\xFE\r\n", {"ka\xF0", "yol\xFE", ""}},
		{"two high bytes inside a line", "\x82\xA0x\xFD", {"\x82\xA0x\xFD"}},
		{"a high byte as the last byte", "ab\xFC", {"ab\xFC"}},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(Lines(c.strBytes), c.kExpected) << c.c_szName;
}

TEST(MemoryTextFileLoader, BindReplacesThePreviousLinesAndOutOfRangeIsEmpty)
{
	CMemoryTextFileLoader kLoader;
	kLoader.Bind(5, "a\nb\nc");
	kLoader.Bind(1, "z");
	ASSERT_EQ(kLoader.GetLineCount(), 1u);
	EXPECT_EQ(kLoader.GetLineString(0), "z");
	EXPECT_EQ(kLoader.GetLineString(7), "");
	TTokenVector kTokens{"stale"};
	// A line number out of range gives the same -1 as a line without tokens, and the vector is
	// cleared as well.
	EXPECT_EQ(kLoader.SplitLineQuoted(7, kTokens), -1);
	EXPECT_TRUE(kTokens.empty());
	// A null pointer is accepted even with a size of 4 and leaves one line, the same count as
	// empty data.
	kLoader.Bind(4, nullptr);
	EXPECT_EQ(kLoader.GetLineCount(), 1u);
}

TEST(MemoryTextFileLoader, SplitLineQuoted)
{
	struct SCase
	{
		const char* c_szName;
		std::string strLine;
		const char* c_szSeparators;
		// 0 when the line was cut, -1 when it holds no token, -2 when a quote is never closed.
		int         iResult;
		TLines      kTokens;
	};
	// A quote opens a quoted token only where a token starts, and its closing quote ends the token
	// without a separator: "ab"cd gives ab and cd, while ab"c stays one token.
	const SCase c_akCases[] = {
		{"quoted token with a space", "key  \"two words\"\tx", " \t", 0, {"key", "two words", "x"}},
		{"only separators", " \t \t", " \t", -1, {}},
		{"empty line", "", " \t", -1, {}},
		{"unclosed quote keeps the tokens before it", "a \"b", " \t", -2, {"a"}},
		{"two quotes give one empty token", "\"\"", " \t", 0, {""}},
		{"a token may follow a closing quote", "\"ab\"cd ef", " \t", 0, {"ab", "cd", "ef"}},
		{"a quote inside a token is an ordinary byte", "ab\"c d", " \t", 0, {"ab\"c", "d"}},
		{"trailing separators", "a b  \t", " \t", 0, {"a", "b"}},
		{"tab only keeps spaces in fields", "Long Sword\t10 20", "\t", 0, {"Long Sword", "10 20"}},
		{"no separators at all", "a b", "", 0, {"a b"}},
		{"NUL is never a separator", std::string("a\0b c", 5), " ", 0, {std::string("a\0b", 3), "c"}},
	};
	for (const SCase& c : c_akCases)
	{
		CMemoryTextFileLoader kLoader = OneLine(c.strLine);
		TTokenVector          kTokens{"stale"};
		EXPECT_EQ(kLoader.SplitLineQuoted(0, kTokens, c.c_szSeparators), c.iResult) << c.c_szName;
		EXPECT_EQ(kTokens, c.kTokens) << c.c_szName;

		TTokenVector kSplit{"stale"};
		// SplitLine folds the result into a bool but leaves the same tokens, including those found
		// before an unclosed quote.
		EXPECT_EQ(kLoader.SplitLine(0, kSplit, c.c_szSeparators), c.iResult == 0) << c.c_szName;
		EXPECT_EQ(kSplit, c.kTokens) << c.c_szName;
	}
}

TEST(MemoryTextFileLoader, SplitLineByTab)
{
	struct SCase
	{
		const char* c_szName;
		std::string strLine;
		bool        bResult;
		TLines      kFields;
	};
	// Each tab ends a field, empty or not, and text after the last tab makes one more. "a\tb\t\t"
	// has three tabs and nothing behind them, so it gives three fields. Only the empty line
	// returns false.
	const SCase c_akCases[] = {
		{"no field after the last tab", "a\tb\t\t", true, {"a", "b", ""}},
		{"leading tab gives an empty field", "\ta", true, {"", "a"}},
		{"empty line", "", false, {}},
		{"spaces stay in fields", "Uzun K\xFDl\xFD\x87\t 5 ", true, {"Uzun K\xFDl\xFD\x87", " 5 "}},
		{"a lone tab", "\t", true, {""}},
		{"no tab", "abc", true, {"abc"}},
	};
	for (const SCase& c : c_akCases)
	{
		CMemoryTextFileLoader kLoader = OneLine(c.strLine);
		TTokenVector          kFields{"stale"};
		EXPECT_EQ(kLoader.SplitLineByTab(0, kFields), c.bResult) << c.c_szName;
		EXPECT_EQ(kFields, c.kFields) << c.c_szName;
	}
}
