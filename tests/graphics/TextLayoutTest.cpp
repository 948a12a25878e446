/*
 * Checks how a tagged string becomes glyphs, colours, links, highlights, inline images and line
 * breaks in a CGraphicTextInstance, and how the free text functions count and split. The fixture
 * mounts the sample fonts, loads one and lays a string out in a new instance. The tests then
 * compare the instance's glyph list with records fetched from the same font texture, and expected
 * pixel offsets are sums of those records' advances. A derived fixture sets the wrapping options
 * through a hook that runs before the layout. The last tests need no font and call the counting
 * and splitting functions directly.
 */
#include "tests/graphics/TextTestSupport.h"

#include "base/TextCodePage.h"
#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicFontTexture.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicTextInstance.h"
#include "graphics/PythonGraphicModules.h"

#include <gtest/gtest.h>

namespace
{
	// Opaque white, given to every instance that Layout builds, so a glyph outside a colour tag is
	// expected to carry this value.
	const uint32_t c_dwBase = 0xFFFFFFFF;

	class TextLayoutTest : public texttest::CTextTest
	{
	protected:
		// The order matters: the base SetUp creates the resources and resets the code page, and
		// the pack must be mounted before the font is asked for. A failed assertion here makes
		// gtest skip the test body, so the tests use m_pkFont without checking it.
		void SetUp() override
		{
			texttest::CTextTest::SetUp();
			MountSampleFonts();
			SetTextCodePage(1254);
			m_pkFont = Font("arial:12.fnt");
			ASSERT_NE(m_pkFont, nullptr);
		}

		// Takes a new instance from the pool and leaves it there; the base TearDown destroys the
		// pool. Results of several calls can therefore be held side by side within one test. Font,
		// colour and the Configure settings are in place before Update forms the glyphs and lines.
		CGraphicTextInstance& Layout(const std::string& c_rstrText)
		{
			CGraphicTextInstance* pk = CGraphicTextInstance::New();
			pk->SetFont(m_pkFont);
			pk->SetColor(c_dwBase);
			Configure(*pk);
			pk->SetValue(c_rstrText);
			pk->Update();
			return *pk;
		}
		// Hook for derived fixtures; it runs after the font and colour are set and before the
		// value.
		virtual void Configure(CGraphicTextInstance&) {}

		// The code page is part of the lookup, so a character laid out under another page has to
		// be asked for with that page. The tests compare the returned pointers themselves, which
		// makes equality mean the same record.
		const SGlyphInfo* Glyph(char16_t wch, uint16_t wCodePage = 1254) { return m_pkFont->GetFontTexture()->GetCharacterInfo(wCodePage, wch); }
		// Sums the font's own advances, so the expected widths follow the font instead of being
		// fixed numbers. Each character needs a record, because the result of Glyph is
		// dereferenced.
		float Advance(const std::u16string& c_rstr, uint16_t wCodePage = 1254)
		{
			float f = 0.0f;
			for (char16_t wch : c_rstr)
				f += Glyph(wch, wCodePage)->fAdvance;
			return f;
		}
		// The glyph list as the characters of the code page's records.
		std::vector<const SGlyphInfo*> Glyphs(const std::u16string& c_rstr, uint16_t wCodePage = 1254)
		{
			std::vector<const SGlyphInfo*> vec;
			for (char16_t wch : c_rstr)
				vec.push_back(Glyph(wch, wCodePage));
			return vec;
		}

		// Not released here: Font put a reference into m_vecHeld, which the base TearDown gives
		// back.
		CGraphicText* m_pkFont = nullptr;
	};
}

TEST_F(TextLayoutTest, ColourRunsAndEscapedBars)
{
	// The ten characters of the colour tag and the two of "|r" make no glyph, and "||" makes one
	// bar. That leaves seven glyphs: three red ones, then the space, "a", the bar and "b" in the
	// base colour.
	CGraphicTextInstance& rk = Layout("|cFFFF0000red|r a||b");
	EXPECT_EQ(rk.GetGlyphs(), Glyphs(u"red a|b"));
	const std::vector<uint32_t> c_vecColors = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, c_dwBase, c_dwBase, c_dwBase, c_dwBase};
	EXPECT_EQ(rk.GetColors(), c_vecColors);
	rk.SetColor(0xFF00FF00);	// the base colour's glyphs follow, tagged ones keep theirs
	EXPECT_EQ(rk.GetColors()[0], 0xFFFF0000u);
	EXPECT_EQ(rk.GetColors()[3], 0xFF00FF00u);
	int iWidth = 0, iHeight = 0;
	rk.GetTextSize(&iWidth, &iHeight);
	// The advances are summed as floats and cut to a whole number once, at the end, not glyph by
	// glyph.
	EXPECT_EQ(iWidth, int(Advance(u"red a|b")));
	EXPECT_EQ(iHeight, 12);
}

TEST_F(TextLayoutTest, TextWithoutTagsLaysOutAsTheTagReaderLaysIt)
{
	// A text with no bar skips the tag reader: the same glyphs, colours, size and line starts as
	// the same text behind a restore-colour tag, which the reader takes.
	const struct { const char* c_szText; bool bEnterToken; } c_akCases[] = {
		{"ak\xFE" "am merhaba bug\xFC" "n", false}, {"", false}, {"a\nb", false}, {"a\nb\n", true}, {"x@1254y", false}};
	for (const auto& c_rkCase : c_akCases)
	{
		// Element 0 holds the bare text, element 1 the same text behind "|r".
		CGraphicTextInstance* apk[2] = {};
		for (int i = 0; i < 2; ++i)
		{
			apk[i] = &Layout((i == 0 ? "" : "|r") + std::string(c_rkCase.c_szText));
			// Layout has already updated the instance, so changing the token calls for a second
			// Update before the results are read.
			apk[i]->SetEnterToken(c_rkCase.bEnterToken);
			apk[i]->Update();
		}
		EXPECT_EQ(apk[0]->GetGlyphs().size(), apk[1]->GetGlyphs().size()) << c_rkCase.c_szText;
		// The size check above does not stop the test, so the loop runs to the shorter list and a
		// mismatch cannot index past an end.
		for (size_t g = 0; g < std::min(apk[0]->GetGlyphs().size(), apk[1]->GetGlyphs().size()); ++g)
		{
			const SGlyphInfo* c_apk[2] = {apk[0]->GetGlyphs()[g], apk[1]->GetGlyphs()[g]};
			EXPECT_EQ(c_apk[0]->fAdvance, c_apk[1]->fAdvance) << c_rkCase.c_szText << " " << g;
			EXPECT_EQ(c_apk[0]->wCellWidth, c_apk[1]->wCellWidth) << c_rkCase.c_szText << " " << g;
			EXPECT_EQ(c_apk[0]->fLeft, c_apk[1]->fLeft) << c_rkCase.c_szText << " " << g;
			EXPECT_EQ(apk[0]->IsForcedBreakAt(g), apk[1]->IsForcedBreakAt(g)) << c_rkCase.c_szText << " " << g;
		}
		EXPECT_EQ(apk[0]->GetColors(), apk[1]->GetColors()) << c_rkCase.c_szText;
		int aiWidth[2] = {}, aiHeight[2] = {};
		for (int i = 0; i < 2; ++i)
			apk[i]->GetTextSize(&aiWidth[i], &aiHeight[i]);
		EXPECT_EQ(aiWidth[0], aiWidth[1]) << c_rkCase.c_szText;
		EXPECT_EQ(aiHeight[0], aiHeight[1]) << c_rkCase.c_szText;
	}
}

TEST_F(TextLayoutTest, ShortColourTagsAndBadDigitsAndStrayTags)
{
	// Four digits are too few for a colour, so all six characters stay as text.
	EXPECT_EQ(Layout("|c1234").GetGlyphs(), Glyphs(u"|c1234"));
	// Eight characters follow "|c", so the tag is taken although "zz" is not hexadecimal. One
	// glyph, the "x", is left, and it is white.
	CGraphicTextInstance& rkBadDigits = Layout("|cFFzz0000x");
	EXPECT_EQ(rkBadDigits.GetColors(), std::vector<uint32_t>{0xFFFFFFFFu});
	EXPECT_EQ(Layout("a|qb|").GetGlyphs(), Glyphs(u"a|qb|"));	// unknown second characters are plain
}

TEST_F(TextLayoutTest, HyperlinksShowOnlyTheirVisiblePart)
{
	// The data between "|H" and the first "|h" makes no glyph; the visible part runs to the next
	// "|h". The range is in pixels from the start of the text, cut to 16 bits: it starts after
	// "ab" and ends after "abSword".
	CGraphicTextInstance& rk = Layout("ab|Hitem:1|hSword|h");
	EXPECT_EQ(rk.GetGlyphs(), Glyphs(u"abSword"));
	ASSERT_EQ(rk.GetHyperlinks().size(), 1u);
	EXPECT_EQ(rk.GetHyperlinks()[0].sx, uint16_t(Advance(u"ab")));
	EXPECT_EQ(rk.GetHyperlinks()[0].ex, uint16_t(Advance(u"abSword")));
	EXPECT_EQ(rk.GetHyperlinks()[0].strText, u"item:1");
}

TEST_F(TextLayoutTest, EmojiWithoutAnImageStayLiteral)
{
	// The mounted pack holds fonts and no image, so the whole tag is drawn as written, one glyph
	// for each of its characters.
	EXPECT_EQ(Layout("|Esmile|e").GetGlyphs(), Glyphs(u"|Esmile|e"));
	EXPECT_EQ(Layout("|Ebad/name|e").GetGlyphs(), Glyphs(u"|Ebad/name|e"));
	EXPECT_EQ(Layout("x|Eopen").GetGlyphs(), Glyphs(u"x|Eopen"));	// never closed
	EXPECT_EQ(Layout("x|ey").GetGlyphs(), Glyphs(u"xy"));			// a close without an open is dropped
}

TEST_F(TextLayoutTest, EmojiWithAnImageTakeOneWideSpacerAndEmptyOnes)
{
	// The name has a folder, so the pack is mounted as an ordinary one, not as the root. The
	// lambda is called on the spot and turns the PNG bytes into the string that MountPack takes.
	MountPack({{"d:/vesk work/ui/emoji/smile.png", [] {
		const std::vector<uint8_t> c_vec = WriteImage(imagetest::Solid(24, 24, 0xFFFFCC00), IMAGE_WRITE_PNG);
		return std::string(c_vec.begin(), c_vec.end());
	}()}}, false);
	CGraphicTextInstance& rk = Layout("a|Esmile|e");
	// One glyph for "a" and nine for the nine characters of "|Esmile|e": the first of the nine is
	// the wide spacer, the other eight have no width.
	ASSERT_EQ(rk.GetGlyphs().size(), 10u);
	EXPECT_EQ(rk.GetGlyphs()[1]->fAdvance, 14.0f);	// the image size 12, plus 2
	for (size_t i = 2; i < 10; ++i)
		EXPECT_EQ(rk.GetGlyphs()[i]->fAdvance, 0.0f) << i;
	ASSERT_EQ(rk.GetInlineImages().size(), 1u);
	EXPECT_EQ(rk.GetInlineImages()[0].wGlyphIndex, 1);
	EXPECT_EQ(rk.GetInlineImages()[0].iSize, 12);
	ASSERT_NE(rk.GetInlineImages()[0].pkInstance, nullptr);
	// The image is 24 pixels wide and shown at 12, hence the scale of 0.5.
	EXPECT_FLOAT_EQ(rk.GetInlineImages()[0].pkInstance->GetScaleX(), 0.5f);
	// The count comes from the text alone. It agrees with the glyph list because an emoji tag
	// fills one position per character, drawn as an image or as text.
	EXPECT_EQ(CountGlyphPositions(u"a|Esmile|e", 10), 10);
}

TEST_F(TextLayoutTest, FlagNamesOutsideTheirCharactersArePlainText)
{
	// Dots and slashes are not accepted in a flag name, so the tag stays visible and names no
	// path.
	EXPECT_EQ(Layout("|B../../x|b").GetGlyphs(), Glyphs(u"|B../../x|b"));
	// A name of 33 letters is refused as well, and the whole tag shows: 2 + 33 + 2 = 37 glyphs.
	EXPECT_EQ(Layout("|B" + std::string(33, 'a') + "|b").GetGlyphs().size(), 37u);
	EXPECT_TRUE(Layout("a|Btr|bb").GetGlyphs() == Glyphs(u"ab"));	// valid, no image: nothing
}

TEST_F(TextLayoutTest, MentionsColourAndHighlightTheirNames)
{
	// The name is set outside the instances; the base TearDown resets it to null for the next
	// test.
	SetMentionName("Ayse_1");
	// The own name is recognised with and without the "@".
	for (const char* c_szText : {"|M@Ayse_1|m", "|MAyse_1|m"})
	{
		CGraphicTextInstance& rk = Layout(c_szText);
		ASSERT_FALSE(rk.GetColors().empty());
		EXPECT_EQ(rk.GetColors()[0], uint32_t(CGraphicTextInstance::MENTION_ME_COLOR)) << c_szText;
		ASSERT_EQ(rk.GetHighlights().size(), 1u);
		EXPECT_EQ(rk.GetHighlights()[0].byIsMe, 1);
		// The end of a highlight is exclusive: it equals the glyph count when the mention fills
		// the text.
		EXPECT_EQ(rk.GetHighlights()[0].wEnd, rk.GetGlyphs().size());
	}
	// The own name is the beginning of this one, which must not count as a match. Index 1 is the
	// first glyph after the "x".
	CGraphicTextInstance& rkOther = Layout("x|M@Ayse_12|m");
	EXPECT_EQ(rkOther.GetColors()[1], uint32_t(CGraphicTextInstance::MENTION_OTHER_COLOR));
	ASSERT_EQ(rkOther.GetHighlights().size(), 1u);
	EXPECT_EQ(rkOther.GetHighlights()[0].wFirst, 1);
	EXPECT_EQ(rkOther.GetHighlights()[0].byIsMe, 0);
	EXPECT_TRUE(Layout("|M|m").GetHighlights().empty());
}

TEST_F(TextLayoutTest, BadgesNeedTheFlagAndHighlightWithoutAnImage)
{
	// Layout does not switch badge tags on, so the same markup gives no highlight here.
	EXPECT_TRUE(Layout("|VName|v").GetHighlights().empty());
	CGraphicTextInstance* pk = CGraphicTextInstance::New();
	pk->SetFont(m_pkFont);
	pk->SetBadgeTags(true);
	pk->SetValue("|VName|v|VTwo|v");
	pk->Update();
	ASSERT_EQ(pk->GetHighlights().size(), 1u);	// one badge per segment
	EXPECT_EQ(pk->GetHighlights()[0].byBadge, 1);
	// The first badge covers the four glyphs of "Name"; the end is exclusive and the tag
	// characters take no position.
	EXPECT_EQ(pk->GetHighlights()[0].wEnd, 4);
}

TEST_F(TextLayoutTest, SecretTextShowsStars)
{
	CGraphicTextInstance* pk = CGraphicTextInstance::New();
	pk->SetFont(m_pkFont);
	pk->SetSecret(true);
	pk->SetValue("a|cFFFF0000b");
	pk->Update();
	// Tags are not read in secret text, so every character turns into a star: 1 + 10 + 1 = 12.
	EXPECT_EQ(pk->GetGlyphs(), Glyphs(u"************"));
}

TEST_F(TextLayoutTest, SplitValuesMakeChildLinesTwelvePixelsApart)
{
	CGraphicTextInstance* pk = CGraphicTextInstance::New();
	pk->SetFont(m_pkFont);
	pk->SetSplitLines(true);
	pk->SetPosition(10.0f, 20.0f);
	// Both the two characters backslash and "n" and a real newline split the value. SetValue does
	// this at once, so the child lines can be read before Update.
	pk->SetValue("one\\ntwo\nthree");
	EXPECT_EQ(pk->GetValueRef(), "one");
	ASSERT_EQ(pk->GetChildLines().size(), 2u);
	EXPECT_EQ(pk->GetChildLines()[0]->GetValueRef(), "two");
	// Each child sits 12 pixels below the line before it: 20 + 12 = 32, then 20 + 24 = 44.
	EXPECT_FLOAT_EQ(pk->GetChildLines()[0]->GetPositionY(), 32.0f);
	EXPECT_FLOAT_EQ(pk->GetChildLines()[1]->GetPositionY(), 44.0f);
	// Updating the parent updates its children too.
	pk->Update();
	EXPECT_TRUE(pk->GetChildLines()[1]->IsUpdated());
}

TEST_F(TextLayoutTest, CodePageMarkersSwitchTheRest)
{
	// The marker "@9999" makes no glyph and the bytes after it are read as UTF-8: two bytes for
	// the first character, three for the second. Their records are filed under code page 65001,
	// while "a" and "b" keep 1254.
	CGraphicTextInstance& rkUtf8 = Layout("ab@9999\xC3\xA7\xE2\x82\xAC");
	EXPECT_EQ(rkUtf8.GetGlyphs(), (std::vector<const SGlyphInfo*>{Glyph(u'a'), Glyph(u'b'), Glyph(u'\u00E7', 65001), Glyph(u'\u20AC', 65001)}));
	EXPECT_EQ(Layout("ab@1254").GetGlyphs(), Glyphs(u"ab@1254"));		// at the end: plain
	EXPECT_EQ(Layout("a@0001xyz").GetGlyphs(), Glyphs(u"a"));			// no such code page: dropped
	// A marker needs four digits; "12x4" is not one, so it stays text.
	EXPECT_EQ(Layout("a@12x4b").GetGlyphs(), Glyphs(u"a@12x4b"));
}

TEST_F(TextLayoutTest, WidthsSaturateAndFarRangesAreLeftOut)
{
	// With 7000 glyphs the sum passes 65535, the largest 16-bit value, once a "W" is wider than
	// about 9.4 pixels. The width then stays at that limit, and a link that starts beyond it gets
	// no range.
	std::string strLong(7000, 'W');
	CGraphicTextInstance& rk = Layout(strLong + "|Hfar|hx|h");
	int iWidth = 0;
	rk.GetTextSize(&iWidth, nullptr);
	EXPECT_EQ(iWidth, 65535);
	EXPECT_TRUE(rk.GetHyperlinks().empty());
}

TEST_F(TextLayoutTest, NoFontLeavesTheTextUnlaidWithALogLine)
{
	CGraphicTextInstance* pk = CGraphicTextInstance::New();
	pk->SetValue("abc");
	pk->Update();
	EXPECT_FALSE(pk->IsUpdated());
	EXPECT_TRUE(pk->GetGlyphs().empty());
	// A deleted instance goes back to the pool with its value cleared, and the next New hands out
	// the same address.
	CGraphicTextInstance::Delete(pk);
	CGraphicTextInstance* pkAgain = CGraphicTextInstance::New();
	EXPECT_EQ(pkAgain, pk);	// the pool hands the cleared instance out again
	EXPECT_TRUE(pkAgain->GetValueRef().empty());
}

TEST_F(TextLayoutTest, RightToLeftShapesMirrorsAndKeepsLatinRuns)
{
	// The glyph lists below are in visual order, left to right. Reversing "(x)" alone would give
	// ")x("; exchanging the brackets turns it back into "(x)".
	SetTextCodePage(1256);
	// Lam, Alef: one ligature.
	EXPECT_EQ(Layout("\xE1\xC7").GetGlyphs(), Glyphs(u"\uFEFB", 1256));
	// Beh in brackets: the brackets are drawn mirrored around it.
	EXPECT_EQ(Layout("(\xC8)").GetGlyphs(), Glyphs(u"(\uFE8F)", 1256));
	// Ending in a Latin word: that word is a pending run laid out forwards, colours applied; the
	// space before a tag's bar ends the run.
	CGraphicTextInstance& rk = Layout("\xC8 |cFFFF0000abc|r");
	// The coloured word comes first in text order last, so its glyphs take indexes 0 to 2 and the
	// space takes index 3 with the base colour.
	EXPECT_EQ(rk.GetGlyphs(), Glyphs(u"abc \uFE8F", 1256));
	EXPECT_EQ(rk.GetColors()[0], 0xFFFF0000u);
	EXPECT_EQ(rk.GetColors()[3], c_dwBase);
	// Without a tag in between, the space belongs to the Latin run and is laid out in front of it.
	EXPECT_EQ(Layout("\xC8 abc").GetGlyphs(), Glyphs(u" abc\uFE8F", 1256));
}

TEST_F(TextLayoutTest, RightToLeftHyperlinksAreMeasuredFromTheEnd)
{
	SetTextCodePage(1256);
	CGraphicTextInstance& rk = Layout("\xC8\xC8 |Hx|hab|h");
	ASSERT_EQ(rk.GetHyperlinks().size(), 1u);
	// Visual order: "ab", the space, then the two Behs: from the right the link starts after them.
	const float c_fBehs = Advance(u" \uFE90\uFE91", 1256);
	// Counted from the right edge, the two Behs and the space come first, so their width is where
	// the link begins; adding "ab" gives its end.
	EXPECT_EQ(rk.GetHyperlinks()[0].sx, uint16_t(c_fBehs));
	EXPECT_EQ(rk.GetHyperlinks()[0].ex, uint16_t(c_fBehs + Advance(u"ab", 1256)));
	EXPECT_EQ(rk.GetHyperlinks()[0].strText, u"x");
}

TEST_F(TextLayoutTest, RightToLeftBarHWithoutLinkDataStartsAVisiblePart)
{
	SetTextCodePage(1256);
	const float c_fBehs = Advance(u" \uFE90\uFE91", 1256);
	// After a finished link, a "|h" without "|H" starts a visible part of its own: it gets no
	// range of the finished link's width, and it records nothing until its closing "|h".
	CGraphicTextInstance& rkOpen = Layout("\xC8\xC8 |Hx|hab|hcd|h");
	// The second "|h" closes the link around "ab", "cd" is plain text, and the last "|h" opens a
	// part that nothing closes. One link remains. "cd" stands to the right of "ab", so counting
	// from the right passes it before the link starts.
	ASSERT_EQ(rkOpen.GetHyperlinks().size(), 1u);
	EXPECT_EQ(rkOpen.GetHyperlinks()[0].strText, u"x");
	EXPECT_EQ(rkOpen.GetHyperlinks()[0].sx, uint16_t(c_fBehs + Advance(u"cd", 1256)));
	EXPECT_EQ(rkOpen.GetHyperlinks()[0].ex, uint16_t(c_fBehs + Advance(u"cdab", 1256)));
	// Closed, it covers its own visible part, with empty data.
	CGraphicTextInstance& rkClosed = Layout("\xC8\xC8 |Hx|hab|h|hcd|h");
	// Links are listed in text order: "x" around "ab" first, then the one around "cd", which
	// begins straight after the Behs and the space.
	ASSERT_EQ(rkClosed.GetHyperlinks().size(), 2u);
	EXPECT_EQ(rkClosed.GetHyperlinks()[1].strText, u"");
	EXPECT_EQ(rkClosed.GetHyperlinks()[1].sx, uint16_t(c_fBehs));
	EXPECT_EQ(rkClosed.GetHyperlinks()[1].ex, uint16_t(c_fBehs + Advance(u"cd", 1256)));
}

namespace
{
	// Turns on multi-line layout through the Configure hook. The members are read when Layout is
	// called, so a test sets them first, and changing them later affects later layouts alone.
	class TextWrapTest : public TextLayoutTest
	{
	protected:
		void Configure(CGraphicTextInstance& rk) override
		{
			rk.SetMultiLine(true);
			rk.SetWordWrap(m_bWordWrap);
			rk.SetLimitWidth(m_fLimit);
		}
		bool  m_bWordWrap = true;
		float m_fLimit    = 0.0f;
	};
}

TEST_F(TextWrapTest, WordWrapBreaksAfterTheSpace)
{
	m_fLimit = Advance(u"aaa b") + 1.0f;	// wider than the first word and its space, narrower than both
	// Glyphs 0 to 2 are "aaa", 3 is the space and 4 to 6 are "bbb". The second "b" overflows, and
	// the break goes back to glyph 4, just after the space.
	CGraphicTextInstance& rk = Layout("aaa bbb");
	// The second argument is passed as the opposite of the expected result, to show that the
	// stored breaks decide and not the argument. An index past the end gives false.
	EXPECT_FALSE(rk.IsLineBreakAt(0, true));
	EXPECT_FALSE(rk.IsLineBreakAt(3, true));
	EXPECT_TRUE(rk.IsLineBreakAt(4, false));
	EXPECT_FALSE(rk.IsLineBreakAt(99, true));
	float x = 0.0f, y = 0.0f;
	rk.GetCharacterPosition(4, &x, &y);	// a glyph that starts a line: the end of the previous one
	EXPECT_FLOAT_EQ(x, Advance(u"aaa "));
	EXPECT_FLOAT_EQ(y, 0.0f);
	rk.GetCharacterPosition(5, &x, &y);
	EXPECT_FLOAT_EQ(x, Advance(u"b"));
	EXPECT_FLOAT_EQ(y, 12.0f);
	// A y of 14 falls in the second line, which starts at 12. Its left end is glyph 4; far to the
	// right the answer is 7, one past the last glyph.
	EXPECT_EQ(rk.PixelPositionToCharacterPosition(0, 14, true), 4);
	EXPECT_EQ(rk.PixelPositionToCharacterPosition(1000, 14, true), 7);
}

TEST_F(TextWrapTest, LongWordsBreakAtTheOverflowingCharacter)
{
	m_fLimit = Advance(u"aaa") + 1.0f;
	CGraphicTextInstance& rk = Layout("aaaaaaa");
	// There is no space to go back to, so the glyph that does not fit starts the next line: three
	// fit, giving breaks at 3 and 6.
	EXPECT_TRUE(rk.IsLineBreakAt(3, false));
	EXPECT_TRUE(rk.IsLineBreakAt(6, false));
	// Must be changed before the next Layout, which reads it. Without word wrap the answer of
	// IsLineBreakAt is the value passed in.
	m_bWordWrap = false;
	CGraphicTextInstance& rkNoWrap = Layout("aaaaaaa");
	EXPECT_TRUE(rkNoWrap.IsLineBreakAt(3, true));	// the caller's fallback
}

TEST_F(TextLayoutTest, PixelPositionsPickTheGlyphRightOfTheMidpoint)
{
	CGraphicTextInstance& rk = Layout("abc");
	const float c_fA = Advance(u"a");
	EXPECT_EQ(rk.PixelPositionToCharacterPosition(0, 0, false), 0);
	// One pixel short of the middle of "a" still picks "a"; just past its right edge picks "b".
	// Beyond the text the result is the glyph count, 3.
	EXPECT_EQ(rk.PixelPositionToCharacterPosition(int(c_fA / 2) - 1, 0, false), 0);
	EXPECT_EQ(rk.PixelPositionToCharacterPosition(int(c_fA) + 1, 0, false), 1);
	EXPECT_EQ(rk.PixelPositionToCharacterPosition(500, 0, false), 3);
	// An instance with no font, value or update answers 0.
	CGraphicTextInstance* pkEmpty = CGraphicTextInstance::New();
	EXPECT_EQ(pkEmpty->PixelPositionToCharacterPosition(5, 5, true), 0);
}

TEST(TextMarkup, CountGlyphPositions)
{
	struct SCase { std::u16string str; int iCount; };
	// The second member is the number of glyph positions: colour and flag tags and link data take
	// none, a mention or badge counts its inner text, and an emoji tag counts all its characters.
	// In the last row the emoji stands inside link data, so nothing counts.
	const SCase c_akCases[] = {
		{u"abc", 3}, {u"a||b", 3}, {u"|cFFFF0000ab|r", 2}, {u"|Hdata|hvis|h", 3}, {u"|Esm|e", 6},
		{u"|Btr|bx", 1}, {u"|M@a|m", 2}, {u"|VName|v", 4}, {u"|", 1}, {u"|H|Ex|e|h", 0},
	};
	for (const SCase& c_rk : c_akCases)
		EXPECT_EQ(CountGlyphPositions(c_rk.str.data(), int(c_rk.str.size())), c_rk.iCount) << std::string(c_rk.str.begin(), c_rk.str.end());
	// A null pointer gives 0 whatever the length says.
	EXPECT_EQ(CountGlyphPositions(nullptr, 4), 0);
}

TEST(TextMarkup, SplitTextLinesIsAPlainScan)
{
	EXPECT_EQ(SplitTextLines("a\\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
	// A break at the start yields an empty first line, while one at the end adds no line. A
	// backslash before another letter stays as it is.
	EXPECT_EQ(SplitTextLines("\\nb"), (std::vector<std::string>{"", "b"}));
	EXPECT_EQ(SplitTextLines("a\\n"), (std::vector<std::string>{"a"}));
	EXPECT_EQ(SplitTextLines("a\\x"), (std::vector<std::string>{"a\\x"}));
	EXPECT_EQ(SplitTextLines(std::string(1 << 20, 'x')).size(), 1u);	// long lines do not recurse
}

TEST(TextMarkup, ByteWidthSplittingKeepsTwoByteCharactersAndStopsAtTheEnd)
{
	struct SCase { const char* c_szText; int iWidth; std::vector<std::string> vecLines; };
	// Lines are filled by bytes and a two-byte character is not cut. With width 2, "a" leaves one
	// byte free, the next character takes two, and the line ends at three bytes. The literal is
	// split before "b" because the hexadecimal escape would otherwise take it in as a digit.
	const SCase c_akCases[] = {
		{"abcdef", 4, {"abcd", "ef"}},
		{"|ab", 4, {"ab"}},								// a leading bar makes no empty line
		{"ab||cd", 4, {"ab", "cd"}},
		{"a\xC7\xB0" "b", 2, {"a\xC7\xB0", "b"}},		// bytes of 0x80 and above start a two-byte character
		{"abc\xC7", 4, {"abc\xC7"}},						// a lead byte at the end is one byte
		{"\xC7\xB0\xC7\xB0", 3, {"\xC7\xB0\xC7\xB0"}},		// a line may hold one byte more than the width
		{"", 4, {}},
	};
	for (const SCase& c_rk : c_akCases)
	{
		// Stops on a wrong count, since the loop below reads that many lines.
		ASSERT_EQ(CountByteWidthLines(c_rk.c_szText, c_rk.iWidth), int(c_rk.vecLines.size())) << c_rk.c_szText;
		for (size_t i = 0; i < c_rk.vecLines.size(); ++i)
			EXPECT_EQ(GetByteWidthLine(c_rk.c_szText, c_rk.iWidth, int(i)), c_rk.vecLines[i]) << c_rk.c_szText << " " << i;
		// An index equal to the count, or a negative one, gives an empty string.
		EXPECT_EQ(GetByteWidthLine(c_rk.c_szText, c_rk.iWidth, int(c_rk.vecLines.size())), "");
		EXPECT_EQ(GetByteWidthLine(c_rk.c_szText, c_rk.iWidth, -1), "");
	}
}
