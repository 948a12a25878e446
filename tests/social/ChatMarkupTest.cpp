// The markup the chat reads itself: item link fields and the link text rebuilt from them, the
// markup tokens a sent whisper is split between, speaker names, the whisper hash and reaction
// names.
#include "base/TextCodePage.h"
#include "social/ChatMarkup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace chat_markup;

namespace
{
	// Item 19 is "Kilic"; no other item exists.
	bool Lookup(uint32_t dwVnum, std::string* pstrName)
	{
		// Link fields are hexadecimal, so the field 19 arrives here as 0x19, which is 25 in
		// decimal. For another number the name is left untouched.
		if (dwVnum != 0x19)
			return false;
		*pstrName = "Kilic";
		return true;
	}

	std::string Link(const std::string& c_rstr) { return GetLinkFromHyperlink(c_rstr, Lookup); }
}

TEST(ChatMarkup, FieldsAreCutAtEveryColonAndEmptyOnesDropped)
{
	// A text without a colon has no fields at all, not one field. With at least one colon the part
	// after the last one counts too, so a:b gives two.
	struct SCase { const char* c_szText; std::vector<std::string> vecFields; };
	const SCase c_akCases[] = {
		{"item:19:0", {"item", "19", "0"}},
		{"item::19:", {"item", "19"}},
		{"nocolon", {}},
		{":", {}},
		{"a:b", {"a", "b"}},
	};
	for (const SCase& c_rk : c_akCases)
		EXPECT_EQ(SplitLinkFields(c_rk.c_szText), c_rk.vecFields) << c_rk.c_szText;
	std::string strMany;
	// The 200 fields exceed the limit, and those past it are dropped without failing the whole
	// text.
	for (int i = 0; i < 200; ++i)
		strMany += "1:";
	EXPECT_EQ(SplitLinkFields(strMany).size(), size_t(LINK_FIELDS_MAX)) << "the fields of one text are capped";
}

// The two readers treat bad input differently. One bad character makes a hexadecimal field
// 0xFFFFFFFF, even after a good digit as in 1g, while a decimal field keeps what was read before
// it, so +5x is 5 and x5 is 0.
TEST(ChatMarkup, HexadecimalFieldsReadFromTheBackAndDecimalAsStrtol)
{
	struct SHex { const char* c_szField; uint32_t dwValue; };
	const SHex c_akHex[] = {
		{"00A", 0xA}, {"a", 0xA}, {"fF", 0xFF}, {"xyz", 0xFFFFFFFF}, {"1g", 0xFFFFFFFF}, {"12345678", 0x12345678},
		{"-1", 0xFFFFFFFF},
	};
	for (const SHex& c_rk : c_akHex)
		EXPECT_EQ(ReadLinkHex(c_rk.c_szField), c_rk.dwValue) << c_rk.c_szField;
	struct SDec { const char* c_szField; int32_t iValue; };
	// Leading zeros do not switch to octal: 0012 is 12.
	const SDec c_akDec[] = {{"12", 12}, {" -7", -7}, {"+5x", 5}, {"x5", 0}, {"0012", 12}};
	for (const SDec& c_rk : c_akDec)
		EXPECT_EQ(ReadLinkDecimal(c_rk.c_szField), c_rk.iValue) << c_rk.c_szField;
}

// Eleven fields are the least that gives a link: the word item, the vnum and nine more. The fields
// are read and written again, so 00A comes out as a and the unreadable xyz as ffffffff.
TEST(ChatMarkup, ItemLinksRebuildTheirFieldsInTheirColour)
{
	struct SCase { const char* c_szName; std::string strText; std::string strLink; };
	// The colour follows the number of fields, not the pairs that survive: twelve fields give gold
	// although the half pair is dropped. In a pair the first member is hexadecimal and the second
	// decimal, so 1F:-30 becomes 1f:-30.
	const SCase c_akCases[] = {
		{"two fields", "item:19", ""},
		{"another first field", "iteM:19:0:0:0:0:0:0:0:0:0", ""},
		{"six fields (cannot be rebuilt)", "item:19:1:2:3:4", ""},
		{"ten fields", "item:19:1:2:3:4:5:6:7:8", ""},
		{"an unknown item", "item:20:0:0:0:0:0:0:0:0:0", ""},
		{"eleven fields: pale, no pairs", "item:19:00A:0:0:0:xyz:0:0:0:0",
		 "|cfff1e6c0|Hitem:19:a:0:0:0:ffffffff:0:0:0:0|h[Kilic]|h|r"},
		{"thirteen fields: gold, one pair", "item:19:0:0:0:0:0:0:0:0:0:11:12",
		 "|cffffc700|Hitem:19:0:0:0:0:0:0:0:0:0:11:12|h[Kilic]|h|r"},
		{"twelve fields: gold, the pair without its second field dropped", "item:19:0:0:0:0:0:0:0:0:0:11",
		 "|cffffc700|Hitem:19:0:0:0:0:0:0:0:0:0|h[Kilic]|h|r"},
		{"a pair's decimal member", "item:19:0:0:0:0:0:0:0:0:0:1F:-30:2:7",
		 "|cffffc700|Hitem:19:0:0:0:0:0:0:0:0:0:1f:-30:2:7|h[Kilic]|h|r"},
	};
	for (const SCase& c_rk : c_akCases)
		EXPECT_EQ(Link(c_rk.strText), c_rk.strLink) << c_rk.c_szName;
	std::string strLong = "item:19:0:0:0:0:0:0:0:0:0";
	// The text before the pairs has 25 characters and each pair adds 21. Ten pairs make 235, so
	// the eleventh crosses the limit of 255.
	for (int i = 0; i < 60; ++i)
		strLong += ":ffffffff:-2000000000";
	const std::string c_strLink = Link(strLong);
	// The 2 takes off the opening marker itself, so the count covers what stands between the two
	// markers.
	const size_t c_uPart = c_strLink.find("|h[") - c_strLink.find("|H") - 2;
	EXPECT_EQ(c_uPart, size_t(LINK_PART_MAX)) << "the link part is cut at 255 characters";
	EXPECT_EQ(Link("item:19:0:0:0:0:0:0:0:0:0"), Link("item:19:0:0:0:0:0:0:0:0:0")) << "no state between calls";
	EXPECT_EQ(GetLinkFromHyperlink("item:19:0:0:0:0:0:0:0:0:0", nullptr), "") << "no item table";
}

// A caller that cuts a text at these lengths does not split a link, an emoji, a badge or a colour
// code.
TEST(ChatMarkup, TokensKeepMarkupUnitsWholeAndCharactersOfTheCodePage)
{
	struct SCase { const char* c_szName; std::string strText; size_t uPos; size_t uLength; uint32_t dwCodePage; };
	// The full link is 17 bytes: 8 up to the item's number, 2 for the marker, 5 for the shown text
	// and 2 for the end. Without that end the token is the first 10 bytes, and without the middle
	// marker the bar counts as one plain byte.
	const SCase c_akCases[] = {
		{"a plain byte", "abc", 0, 1, 1254},
		{"a link with its shown text", "x|Hitem:1|h[a b]|hy", 1, 17, 1254},
		{"a link without its shown text's end", "|Hitem:1|h[a b", 0, 10, 1254},
		{"a link without its closing marker", "|Hitem", 0, 1, 1254},
		{"an emoji unit", "|Esmile|e!", 0, 9, 1254},
		{"a badge unit", "|Vv|v", 0, 5, 1254},
		{"a colour", "|cFF00FF00abc", 0, 10, 1254},
		{"a colour at the end", "|cFF00", 0, 6, 1254},
		{"a colour reset", "|rx", 0, 2, 1254},
		{"an escaped bar", "||c12345678", 0, 2, 1254},
		{"a bar at the end", "a|", 1, 1, 1254},
		{"a double-byte character", "\xC7\xD1\xB1\xB9", 0, 2, 949},
		{"a lead byte at the end", "a\xC7", 1, 1, 949},
		{"past the end", "ab", 2, 0, 1254},
	};
	for (const SCase& c_rk : c_akCases)
		EXPECT_EQ(ReadMarkupToken(c_rk.strText, c_rk.uPos, c_rk.dwCodePage), c_rk.uLength) << c_rk.c_szName;
}

// A name has 1 to 24 characters and no space. A whisper button is tried by its own marker, and a
// broken or empty one finds no speaker even though a colon follows.
TEST(ChatMarkup, SpeakerNamesComeFromWhisperButtonsOrBeforeTheColon)
{
	struct SCase { const char* c_szName; std::string strText; bool bFound; std::string strSpeaker; };
	const SCase c_akCases[] = {
		{"before the colon", "abc : merhaba", true, "abc"},
		{"a whisper button", "|Hpm_button:Ayse_1|h[Ayse_1]|h : selam", true, "Ayse_1"},
		{"brackets", "[GM]Kaan : duyuru", true, "[GM]Kaan"},
		{"24 letters", std::string(24, 'a') + " : x", true, std::string(24, 'a')},
		{"25 letters", std::string(25, 'a') + " : x", false, ""},
		{"a colon at the start", " : x", false, ""},
		{"no colon", "merhaba", false, ""},
		{"a space in the name", "a b : x", false, ""},
		{"a button without its end", "|Hpm_button:Ayse : x", false, ""},
		{"an empty button name", "|Hpm_button:|h : x", false, ""},
	};
	for (const SCase& c_rk : c_akCases)
	{
		std::string strName;
		EXPECT_EQ(FindSpeakerName(c_rk.strText, &strName), c_rk.bFound) << c_rk.c_szName;
		// The output is compared for found names only, so the test makes no promise about its
		// content after a failure.
		if (c_rk.bFound)
		{
			EXPECT_EQ(strName, c_rk.strSpeaker) << c_rk.c_szName;
		}
	}
}

// The hash works on bytes. With a signed char, 0xfc would widen to 0xfffffffc and flip the upper
// 24 bits too, so texts with letters above 127 would hash differently.
TEST(ChatMarkup, TheHashIsFnv1aAndReactionNamesFollowTheEmojiRule)
{
	// The published FNV-1a 32-bit test vectors.
	EXPECT_EQ(HashWhisperText(""), 0x811c9dc5u);
	EXPECT_EQ(HashWhisperText("a"), 0xe40c292cu);
	EXPECT_EQ(HashWhisperText("foobar"), 0xbf9cf968u);
	EXPECT_EQ(HashWhisperText("\xfc"), (0x811c9dc5u ^ 0xfcu) * 16777619u) << "bytes are unsigned";

	struct SCase { std::string strName; bool bValid; };
	// Letters, digits and underscores pass, up to 32 characters. Dots, slashes, spaces, bytes
	// above 127 and the empty name are refused.
	const SCase c_akCases[] = {
		{"smile", true}, {"thumbs_up_2", true}, {std::string(32, 'x'), true}, {std::string(33, 'x'), false},
		{"", false}, {"../../x", false}, {"a b", false}, {"a.png", false}, {"\xe7", false},
	};
	for (const SCase& c_rk : c_akCases)
		EXPECT_EQ(IsReactionName(c_rk.strName), c_rk.bValid) << c_rk.strName;
}

// Width is measured through a function the caller passes in, so the test can count bytes and needs
// no font.
TEST(ChatMarkup, PiecesBreakAtTheLastSpaceOrBeforeTheTokenThatOverflows)
{
	// One pixel per byte.
	auto Bytes = [](const std::string& c_rstr) { return float(c_rstr.size()); };
	struct SCase { const char* c_szName; std::string strText; float fWidth; std::vector<std::string> vecPieces; };
	// In ab cd ef at width 6 the first six bytes fit and the e overflows. The break goes back to
	// the last space, which is dropped, leaving ab cd and ef. A leading space is not used, as it
	// would leave an empty piece. The empty text gives one empty piece, not none.
	const SCase c_akCases[] = {
		{"fits", "ab cd", 10, {"ab cd"}},
		{"at the last space", "ab cd ef", 6, {"ab cd", "ef"}},
		{"no space: the token moves on", "abcdefgh", 3, {"abc", "def", "gh"}},
		{"a unit wider than the piece stays whole", "|Esmile|e", 3, {"|Esmile|e"}},
		{"a unit after text moves on whole", "ab|Esmile|e", 5, {"ab", "|Esmile|e"}},
		{"the empty text", "", 5, {""}},
		{"a leading space is no break", " abcdef", 3, {" ab", "cde", "f"}},
	};
	for (const SCase& c_rk : c_akCases)
		EXPECT_EQ(SplitPieces(c_rk.strText, c_rk.fWidth, 1254, Bytes), c_rk.vecPieces) << c_rk.c_szName;
	// Two whole characters fill a piece of width 2 each. The lead byte left at the end has no
	// partner and forms a piece alone.
	EXPECT_EQ(SplitPieces("\xC7\xD1\xC7\xD1\xC7", 2, 949, Bytes), (std::vector<std::string>{"\xC7\xD1", "\xC7\xD1", "\xC7"}))
		<< "double-byte characters stay whole";
}
