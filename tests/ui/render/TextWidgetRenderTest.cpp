// The text widgets on llvmpipe with the sample fonts: a number line built from its per-character
// images and aligned to its window (and its golden), and a text line whose size follows its text
// and whose glyphs reach the screen through the manager's drawing (its golden), and buttons
// with their captions.
#include "UiTestSupport.h"
#include "tests/graphics/TextTestSupport.h"

#include "ui/Button.h"
#include "ui/TextWidgets.h"

#include "base/TextCodePage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/PythonGraphic.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace
{
	class TextWidgetRender : public texttest::CTextTest
	{
	protected:
		TextWidgetRender() { m_uWidth = 128; m_uHeight = 64; }
		void SetUp() override
		{
			texttest::CTextTest::SetUp();
			MountSampleFonts();
			m_pkManager = std::make_unique<UI::CWindowManager>();
			m_pkManager->SetClientSize(128, 64);
			// One atlas, each character its own width so the placement shows which image went where.
			WriteBytes("d:/vesk work/ui/game/taskbar/digits.tga", WriteImage(Quadrants(64, 16), IMAGE_WRITE_TGA));
			WriteText("d:/vesk work/ui/game/taskbar/1.sub", WriteSubImage("digits.tga", 0, 0, 6, 16, true));
			WriteText("d:/vesk work/ui/game/taskbar/2.sub", WriteSubImage("digits.tga", 6, 0, 16, 16, true));
			WriteText("d:/vesk work/ui/game/taskbar/percent.sub", WriteSubImage("digits.tga", 32, 0, 46, 16, true));
		}
		void TearDown() override
		{
			m_pkManager.reset();
			texttest::CTextTest::TearDown();
		}
		std::vector<float> ImageXs(const UI::CNumberLine& c_rkLine) const
		{
			std::vector<float> vec;
			for (const CGraphicImageInstance* c_pk : c_rkLine.GetImages())
				vec.push_back(c_pk->GetPositionX());
			return vec;
		}

		CPythonGraphic                      m_kGraphic;
		std::unique_ptr<UI::CWindowManager> m_pkManager;
	};

	TEST_F(TextWidgetRender, TwelvePercentDrawsThreeImagesEndingAtTheWindowWhenRightAligned)
	{
		UI::CNumberLine* pkLine = m_pkManager->RegisterNumberLine(nullptr, "UI");
		ASSERT_NE(pkLine, nullptr);
		pkLine->SetNumber("12%");
		ASSERT_EQ(pkLine->GetImages().size(), 3u);
		EXPECT_EQ(pkLine->GetTotalWidth(), 6 + 10 + 14);
		const CGraphicImageInstance* c_pkFirst = pkLine->GetImages()[0];
		pkLine->SetNumber("12%");	// unchanged: the same images
		EXPECT_EQ(pkLine->GetImages()[0], c_pkFirst);

		pkLine->SetPosition(100, 20);
		EXPECT_EQ(ImageXs(*pkLine), (std::vector<float>{100.0f, 106.0f, 116.0f}));
		EXPECT_EQ(pkLine->GetImages()[2]->GetPositionY(), 20.0f);
		pkLine->SetHorizontalAlign(1);
		pkLine->UpdateRect();
		EXPECT_EQ(ImageXs(*pkLine), (std::vector<float>{85.0f, 91.0f, 101.0f}));
		pkLine->SetHorizontalAlign(2);
		pkLine->UpdateRect();
		EXPECT_EQ(ImageXs(*pkLine), (std::vector<float>{70.0f, 76.0f, 86.0f}));
		EXPECT_EQ(ImageXs(*pkLine).back() + 14.0f, 100.0f);

		// Characters without an image are skipped; the rest still draw.
		pkLine->SetNumber("1x9%");
		EXPECT_EQ(pkLine->GetImages().size(), 2u);
		EXPECT_EQ(pkLine->GetTotalWidth(), 6 + 14);
	}

	TEST_F(TextWidgetRender, TextSizeFollowsTheText)
	{
		UI::CTextLine* pkText = m_pkManager->RegisterTextLine(nullptr, "UI");
		ASSERT_NE(pkText, nullptr);
		pkText->SetFontName("arial:12");
		ASSERT_NE(pkText->GetTextInstance().GetFont(), nullptr);
		pkText->SetText("Kısa");
		int iShortWidth = 0, iShortHeight = 0;
		pkText->GetTextSize(&iShortWidth, &iShortHeight);
		pkText->SetText("Daha uzun yazı");
		int iLongWidth = 0, iLongHeight = 0;
		pkText->GetTextSize(&iLongWidth, &iLongHeight);
		EXPECT_GT(iShortWidth, 0);
		EXPECT_GT(iLongWidth, iShortWidth);
		EXPECT_EQ(iLongHeight, iShortHeight);
		pkText->SetText("");
		int iEmptyWidth = -1;
		pkText->GetTextSize(&iEmptyWidth, nullptr);
		EXPECT_EQ(iEmptyWidth, 0);
	}

	// The character under the pointer, for an edit line's caret: left of the text 0, between two
	// letters the second, right of the text the glyph count. A line of one row answers by x alone
	// (a press low in its field still lands in its text); a multi-line text takes the rows: below
	// every row is past the end.
	TEST_F(TextWidgetRender, TheCharacterUnderThePointerFollowsTheRowsOnlyOfMultiLineText)
	{
		SetTextCodePage(1254);
		UI::CTextLine* pkText = m_pkManager->RegisterTextLine(nullptr, "UI");
		ASSERT_NE(pkText, nullptr);
		pkText->SetFontName("arial:12");
		pkText->SetText("Ka");
		int iPrefix = 0, iHeight = 0;
		pkText->GetTextSize(&iPrefix, &iHeight);
		pkText->SetText("Kamer");
		int iWidth = 0;
		pkText->GetTextSize(&iWidth, nullptr);
		ASSERT_GT(iPrefix, 0);
		ASSERT_GT(iHeight, 0);
		pkText->SetPosition(8, 8);
		pkText->Show();
		struct { const char* c_szWhere; int x, y; int iOneRow, iMultiLine; } const c_akCases[] = {
			{"left of the text", 2, 12, 0, 0},
			{"on the first letter's left half", 9, 12, 0, 0},
			{"between the a and the m", 8 + iPrefix + 1, 12, 2, 2},
			{"right of the text", 8 + iWidth + 20, 12, 5, 5},
			{"below the row, at its start", 9, 8 + iHeight + 4, 0, 5},
			{"below the row, between the a and the m", 8 + iPrefix + 1, 8 + iHeight + 4, 2, 5},
			{"above the row", 8 + iPrefix + 1, 2, 2, 2},
		};
		for (bool bMultiLine : {false, true})
		{
			pkText->SetMultiLine(bMultiLine);
			for (const auto& c : c_akCases)
			{
				m_pkManager->HandleMouseMove(c.x, c.y);
				EXPECT_EQ(pkText->GetCursorPosition(), bMultiLine ? c.iMultiLine : c.iOneRow) << c.c_szWhere << (bMultiLine ? ", multi-line" : "");
			}
		}
	}

	TEST_F(TextWidgetRender, GoldenNumberLine)
	{
		UI::CNumberLine* pkNumber = m_pkManager->RegisterNumberLine(nullptr, "UI");
		pkNumber->SetNumber("12%");
		pkNumber->SetPosition(8, 36);
		pkNumber->Show();

		BeginFrame(0xFF202020);
		m_kGraphic.SetInterfaceRenderState();
		m_pkManager->Update();
		m_pkManager->Render();
		const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
		EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "ui_number_line"));
	}

	TEST_F(TextWidgetRender, GoldenTextLineThroughTheManager)
	{
		UI::CTextLine* pkText = m_pkManager->RegisterTextLine(nullptr, "UI");
		ASSERT_NE(pkText, nullptr);
		pkText->SetFontName("arial:12");
		SetTextCodePage(1254);
		pkText->SetFontColor(0xFFFFFF00);
		pkText->SetText("K\xFDsa yaz\xFD |cFFFF4040k\xFDrm\xFDz\xFD|r");	// code page 1254 bytes
		pkText->SetPosition(8, 8);
		pkText->Show();

		BeginFrame(0xFF202020);
		m_kGraphic.SetInterfaceRenderState();
		m_pkManager->Update();
		m_pkManager->Render();
		const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
		size_t uLit = 0;
		for (size_t i = 0; i + 2 < c_kShot.vecRGB.size(); i += 3)
			uLit += c_kShot.vecRGB[i] > 0x60 ? 1 : 0;
		EXPECT_GT(uLit, 20u);
		EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "ui_text_line"));
	}

	// Button captions as the scripts make them: a text line child centred on its button, drawn
	// after the button's image in each of the four states.
	TEST_F(TextWidgetRender, GoldenButtonsWithCentredCaptions)
	{
		SetTextCodePage(1254);
		struct { const char* c_szName; uint32_t dwColor; } const c_akImages[] = {
			{"ui/up.png", 0xFF2060C0}, {"ui/over.png", 0xFF40A0FF}, {"ui/down.png", 0xFF103060}, {"ui/disable.png", 0xFF808080}};
		for (const auto& c : c_akImages)
			WriteBytes(c.c_szName, WriteImage(Solid(56, 14, c.dwColor), IMAGE_WRITE_PNG));
		const char* const c_aszCaptions[] = {"Tamam", "\xDEifre", "Giri\xFE", "\xC7\xFDk\xFD\xFE"};	// 1254 bytes
		for (int i = 0; i < 4; ++i)
		{
			UI::CButton* pkButton = static_cast<UI::CButton*>(m_pkManager->RegisterWindow(std::make_unique<UI::CButton>(nullptr), "UI"));
			ASSERT_TRUE(pkButton->SetUpVisual("ui/up.png"));
			ASSERT_TRUE(pkButton->SetOverVisual("ui/over.png"));
			ASSERT_TRUE(pkButton->SetDownVisual("ui/down.png"));
			ASSERT_TRUE(pkButton->SetDisableVisual("ui/disable.png"));
			pkButton->SetPosition(4 + (i % 2) * 62, 8 + (i / 2) * 24);
			pkButton->Show();
			if (i == 1)
				pkButton->Over();
			else if (i == 2)
				pkButton->Down();
			else if (i == 3)
				pkButton->Disable();

			UI::CTextLine* pkCaption = m_pkManager->RegisterTextLine(nullptr, "UI");
			m_pkManager->SetParent(pkCaption, pkButton);
			static_cast<UI::CWindow*>(pkCaption)->SetHorizontalAlign(UI::CWindow::HORIZONTAL_ALIGN_CENTER);
			static_cast<UI::CWindow*>(pkCaption)->SetVerticalAlign(UI::CWindow::VERTICAL_ALIGN_CENTER);
			pkCaption->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
			pkCaption->SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_CENTER);
			pkCaption->SetFontName("arial:11");
			pkCaption->SetFontColor(i == 3 ? 0xFFB0B0B0 : 0xFFFFFFFF);
			pkCaption->SetText(c_aszCaptions[i]);
			pkCaption->SetPosition(0, 0);
			pkCaption->Show();
		}

		BeginFrame(0xFF202020);
		m_kGraphic.SetInterfaceRenderState();
		m_pkManager->Update();
		m_pkManager->Render();
		EXPECT_TRUE(rendertest::MatchesGolden(EndFrameAndCapture(), "ui_button_text"));
	}
}
