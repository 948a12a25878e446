/*
 * Renders text instances through the board text batch and checks the vertices that are drawn. An
 * observer copies every draw into one shared list, which is emptied before each render, so the
 * list describes the last render alone. Every quad has six vertices, so vertex indexes in the
 * checks are multiples of six. Other tests cover link hovering, the editor's caret and forced line
 * breaks, where layout answers are compared with what is drawn.
 */
#include "tests/graphics/TextTestSupport.h"

#include "base/IME.h"
#include "base/TextCodePage.h"
#include "graphics/BoardBatch.h"
#include "graphics/GraphicFontTexture.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicTextInstance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	// One draw as the observer saw it. The vertices are copied so that they can be read after the
	// flush; the texture is just a pointer for comparison.
	struct SDraw
	{
		const CGraphicTexture*  c_pkTexture;
		std::vector<SPDTVertex> vecVertices;
	};
	// Observe is a free function without access to the fixture, so the draws are gathered here.
	// SetUp and Batched clear the list.
	std::vector<SDraw> s_vecDraws;

	void Observe(const CGraphicTexture* c_pkTexture, const SPDTVertex* c_pkVertices, uint32_t uCount)
	{
		s_vecDraws.push_back(SDraw{c_pkTexture, std::vector<SPDTVertex>(c_pkVertices, c_pkVertices + uCount)});
	}

	class TextRenderTest : public texttest::CTextTest
	{
	protected:
		void SetUp() override
		{
			texttest::CTextTest::SetUp();
			MountSampleFonts();
			SetTextCodePage(1254);
			m_pkFont = Font("arial:12.fnt");
			ASSERT_NE(m_pkFont, nullptr);
			SetBoardDrawObserver(Observe);
			s_vecDraws.clear();
		}
		// The observer goes first, so nothing drawn during the base TearDown is recorded.
		void TearDown() override
		{
			SetBoardDrawObserver(nullptr);
			texttest::CTextTest::TearDown();
		}
		// The instance stays in the pool, which the base TearDown destroys.
		CGraphicTextInstance* Text(const char* c_szValue)
		{
			CGraphicTextInstance* pk = CGraphicTextInstance::New();
			pk->SetFont(m_pkFont);
			pk->SetColor(0xFFFFFFFF);
			pk->SetValueString(c_szValue);
			pk->Update();
			return pk;
		}
		// The draws of one render through the board text batch: outlines first, then glyphs.
		void Batched(CGraphicTextInstance* pk)
		{
			// The list is cleared after the frame has begun, so it starts empty for this render.
			// The flush has to come before the frame ends, as it hands over the gathered quads.
			BeginFrame();
			s_vecDraws.clear();
			BeginBoardTextBatch();
			pk->Render();
			FlushBoardTextBatches();
			EndFrameAndCapture();
		}
		CGraphicText* m_pkFont = nullptr;
	};
}

TEST_F(TextRenderTest, OneListPerPageWithOutlinesFirst)
{
	CGraphicTextInstance* pk = Text("|cFFFF0000ab|rc");
	pk->SetOutline(true);
	pk->SetPosition(10.0f, 20.0f);
	Batched(pk);
	ASSERT_EQ(s_vecDraws.size(), 2u);
	EXPECT_EQ(s_vecDraws[0].vecVertices.size(), 3u * 4u * 6u);	// four offset quads a glyph
	EXPECT_EQ(s_vecDraws[0].vecVertices[0].dwColor, 0xFF000000u);
	ASSERT_EQ(s_vecDraws[1].vecVertices.size(), 3u * 6u);
	EXPECT_EQ(s_vecDraws[1].vecVertices[0].dwColor, 0xFFFF0000u);
	// Vertex 12 is the first of the third quad, the "c" after "|r", which is back in the base
	// colour.
	EXPECT_EQ(s_vecDraws[1].vecVertices[12].dwColor, 0xFFFFFFFFu);
	EXPECT_FLOAT_EQ(s_vecDraws[1].vecVertices[0].x, 9.5f);	// half a pixel left and up of the pen
	EXPECT_FLOAT_EQ(s_vecDraws[1].vecVertices[0].y, 20.5f);	// the origin is one pixel down
	EXPECT_EQ(s_vecDraws[1].c_pkTexture, static_cast<const CGraphicTexture*>(m_pkFont->GetFontTexture()->GetPage(0)));
}

TEST_F(TextRenderTest, SingleLinesStopAtTheLimitAndAlignmentsMoveTheOrigin)
{
	CGraphicTextInstance* pk = Text("aaaaaaaa");
	const float c_fA = m_pkFont->GetFontTexture()->GetCharacterInfo(1254, u'a')->fAdvance;
	// Room for three letters and one pixel out of eight, so fewer than eight quads are drawn.
	pk->SetLimitWidth(c_fA * 3.0f + 1.0f);
	Batched(pk);
	ASSERT_EQ(s_vecDraws.size(), 1u);
	EXPECT_LT(s_vecDraws[0].vecVertices.size(), 8u * 6u);
	// Wide enough to take the limit out of play for the alignment checks.
	pk->SetLimitWidth(1600.0f);
	pk->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_RIGHT);
	pk->SetPosition(100.0f, 0.0f);
	Batched(pk);
	int iWidth = 0;
	pk->GetTextSize(&iWidth, nullptr);
	// Right alignment puts the end of the text at x, so the first quad starts a full text width to
	// the left, less the usual half pixel.
	EXPECT_FLOAT_EQ(s_vecDraws[0].vecVertices[0].x, 100.0f - float(iWidth) - 0.5f);
	SetTextCodePage(1256);	// right to left: the default (left) alignment ends the text at x
	Batched(pk);
	pk->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT);
	Batched(pk);
	EXPECT_FLOAT_EQ(s_vecDraws[0].vecVertices[0].x, 100.0f - float(iWidth) - 0.5f);
}

TEST_F(TextRenderTest, HoverTakesTheLinkUnderTheMouseOfTheLastDrawnText)
{
	CGraphicTextInstance* pkFirst = Text("|Hfirst|hlink|h");
	CGraphicTextInstance* pkSecond = Text("|Hsecond|hlink|h");
	pkFirst->SetPosition(10.0f, 10.0f);
	pkSecond->SetPosition(10.0f, 10.0f);
	// The point lies inside both links, which are drawn at the same place. The second render
	// belongs to the same hit test, and its link replaces the first.
	BeginHyperlinkHitTest(12, 14);
	Batched(pkFirst);
	EXPECT_EQ(GetHoveredHyperlinkText(), u"first");
	Batched(pkSecond);
	char szLink[32];
	// The return value is the length of the text copied, 6 for "second", and 0 when no link is
	// under the mouse.
	EXPECT_EQ(GetHyperlinkText(szLink, sizeof(szLink)), 6);
	EXPECT_STREQ(szLink, "second");
	BeginHyperlinkHitTest(500, 500);
	Batched(pkFirst);
	EXPECT_EQ(GetHyperlinkText(szLink, sizeof(szLink)), 0);
	EXPECT_FALSE(GetVerifiedBadgeHover(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(TextRenderTest, TheCaretFollowsTheEditorsCursorInGlyphs)
{
	CIME kEditor;
	// The text has 12 characters but two glyphs, as the colour tag draws nothing. With the cursor
	// at the end, the caret index is therefore 2.
	kEditor.SetText("a|cFFFF0000b", 12);
	kEditor.MoveEnd();
	EXPECT_EQ(GetIMECaretGlyphIndex(), 2);
	CGraphicTextInstance* pk = Text("a|cFFFF0000b");
	pk->ShowCursor();
	Batched(pk);	// draws the caret beside the glyphs; nothing breaks
	EXPECT_EQ(s_vecDraws.size(), 1u);
	// GetIMECaretGlyphIndex reads the editor without being passed it, so the text is cleared
	// before the next test.
	kEditor.Clear();
}

TEST_F(TextRenderTest, FeatherDrawsAHalfAlphaRimAtTheDiagonalsUnderTheGlyphs)
{
	CGraphicTextInstance* pk = Text("ab");
	pk->SetPosition(10.0f, 20.0f);
	pk->SetFeather(0.5f);
	Batched(pk);
	ASSERT_EQ(s_vecDraws.size(), 2u);
	// Two glyphs with four diagonal quads of six vertices each: 48.
	ASSERT_EQ(s_vecDraws[0].vecVertices.size(), 2u * 4u * 6u);
	EXPECT_EQ(s_vecDraws[0].vecVertices[0].dwColor, 0x80FFFFFFu);	// the glyph's colour, half its alpha
	// The glyph's own quad would start at 9.5 and 20.5; the first rim quad lies one pixel further
	// left and up.
	EXPECT_FLOAT_EQ(s_vecDraws[0].vecVertices[0].x, 8.5f);
	EXPECT_FLOAT_EQ(s_vecDraws[0].vecVertices[0].y, 19.5f);
	EXPECT_EQ(s_vecDraws[1].vecVertices.size(), 2u * 6u);

	pk->SetOutline(true);	// the rim takes the outline's colour and follows the outline's quads
	Batched(pk);
	ASSERT_EQ(s_vecDraws[0].vecVertices.size(), 2u * 8u * 6u);
	EXPECT_EQ(s_vecDraws[0].vecVertices[0].dwColor, 0xFF000000u);
	// For each glyph the four outline quads come first, 4 * 6 = 24 vertices, so vertex 24 is the
	// first of the rim.
	EXPECT_EQ(s_vecDraws[0].vecVertices[24].dwColor, 0x80000000u);

	// The stored value is held between 0 and 1, and a NaN becomes 0.
	struct { float fIn, fKept; } const c_akValues[] = {{0.0f, 0.0f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}};
	for (const auto& c : c_akValues)
	{
		pk->SetFeather(c.fIn);
		EXPECT_EQ(pk->GetFeather(), c.fKept) << c.fIn;
	}
	pk->SetOutline(false);
	Batched(pk);
	EXPECT_EQ(s_vecDraws.size(), 1u);	// no feather: the glyphs alone
}

TEST_F(TextRenderTest, TheEnterTokenStartsALineAtEachNewline)
{
	CGraphicTextInstance* pk = Text("ab\ncd");
	pk->SetPosition(10.0f, 20.0f);
	const size_t c_uGlyphs = pk->GetGlyphs().size();
	ASSERT_EQ(c_uGlyphs, 5u);
	float x = -1.0f, y = -1.0f;
	// Glyph 3 is "c": "a", "b" and the newline take 0 to 2.
	pk->GetCharacterPosition(3, &x, &y);
	EXPECT_EQ(y, 0.0f);	// without the token the newline is one more character on the line

	pk->SetEnterToken(true);
	EXPECT_FALSE(pk->IsUpdated());
	pk->Update();
	ASSERT_EQ(pk->GetGlyphs().size(), 5u);	// the newline keeps its place as a zero-width glyph
	// The three characters up to the newline count as three positions, the same index at which the
	// forced break is found.
	EXPECT_EQ(CountGlyphPositions(u"ab\ncd", 3), 3);
	EXPECT_TRUE(pk->IsForcedBreakAt(3));
	int iHeight = 0;
	pk->GetTextSize(nullptr, &iHeight);
	pk->GetCharacterPosition(3, &x, &y);
	// Unlike a wrapped line, where the position is the end of the line before, a glyph after a
	// newline reports the start of its own line.
	EXPECT_EQ(x, 0.0f);
	EXPECT_EQ(y, float(iHeight));
	EXPECT_EQ(pk->PixelPositionToCharacterPosition(0, iHeight + 1, true), 3);

	Batched(pk);	// a single line too: four glyph quads, the last two one line down at the start
	ASSERT_EQ(s_vecDraws.size(), 1u);
	// Refers into s_vecDraws, so it must not be used after another Batched.
	const std::vector<SPDTVertex>& c_rvec = s_vecDraws[0].vecVertices;
	// The newline draws no quad, which puts "c" at vertex 12 and "d" at vertex 18.
	ASSERT_EQ(c_rvec.size(), 4u * 6u);
	EXPECT_FLOAT_EQ(c_rvec[12].x, c_rvec[0].x);
	EXPECT_FLOAT_EQ(c_rvec[12].y, c_rvec[0].y + float(iHeight));
	EXPECT_FLOAT_EQ(c_rvec[18].y, c_rvec[12].y);

	pk->SetEnterToken(false);
	pk->Update();
	EXPECT_FALSE(pk->IsForcedBreakAt(3));
}
