// The slot windows on llvmpipe with fixtures under the client's own pack names: a slot window
// with icons, counts, disabled, locked and selected slots, a cool-time sweep with its countdown,
// a finish effect, activation and block frames, a glow, a cover and a slot button, beside a grid
// whose attach target is white over free cells and red over another item (goldens); and the use
// mode's yellow and red marks.
#include "UiTestSupport.h"
#include "tests/graphics/TextTestSupport.h"

#include "ui/GridSlotWindow.h"
#include "ui/SlotCoolTime.h"
#include "ui/SlotWindow.h"

#include "graphics/GraphicImage.h"
#include "graphics/GraphicText.h"
#include "graphics/PythonGraphic.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace imagetest;

namespace
{
	float g_fNow = 100.0f;
	float FakeSeconds() { return g_fNow; }

	// A ring of the width, transparent inside.
	SRGBAImage Ring(uint32_t uSize, uint32_t uWidth, uint32_t dwARGB)
	{
		SRGBAImage k(uSize, uSize);
		for (uint32_t y = 0; y < uSize; ++y)
			for (uint32_t x = 0; x < uSize; ++x)
				if (x < uWidth || y < uWidth || x >= uSize - uWidth || y >= uSize - uWidth)
					k.Set(x, y, dwARGB);
		return k;
	}

	// Both diagonals, two pixels thick.
	SRGBAImage Cross(uint32_t uSize, uint32_t dwARGB)
	{
		SRGBAImage k(uSize, uSize);
		for (uint32_t y = 0; y < uSize; ++y)
			for (uint32_t x = 0; x < uSize; ++x)
				if (x - y + 1 <= 2 || x + y + 2 - uSize <= 2)	// |x - y| <= 1 or |x + y - (size - 1)| <= 1, unsigned
					k.Set(x, y, dwARGB);
		return k;
	}

	class SlotWindowRender : public texttest::CTextTest, public ICoolTimeFontProvider
	{
	protected:
		SlotWindowRender() { m_uWidth = 200; m_uHeight = 140; }

		CResource* GetCoolTimeFont() override { return m_pkFont; }

		void SetUp() override
		{
			texttest::CTextTest::SetUp();
			MountSampleFonts();
			m_pkFont = Font("arial:13.fnt");
			m_pkOtherFont = Font("arial:14.fnt");
			k4test::DefineHandlerClass();
			m_pkManager = std::make_unique<UI::CWindowManager>();
			m_pkManager->SetClientSize(200, 140);
			g_fNow = 100.0f;
			UI::CSlotWindow::SetSecondsClock(FakeSeconds);
			ClearCoolTimeTextCache();

			WriteBytes("d:/vesk work/ui/game/taskbar/digits.tga", WriteImage(Quadrants(64, 16), IMAGE_WRITE_TGA));
			WriteText("d:/vesk work/ui/game/taskbar/1.sub", WriteSubImage("digits.tga", 0, 0, 6, 16, true));
			WriteText("d:/vesk work/ui/game/taskbar/2.sub", WriteSubImage("digits.tga", 32, 0, 40, 16, true));
			struct { const char* c_szFolder; int iFrames; SRGBAImage kImage; } const c_akAnimations[] = {
				{"d:/vesk work/ui/public/slotactiveeffect/", 13, Ring(32, 3, 0xFFFFFFFF)},
				{"d:/vesk work/ui/public/slotactiveeffect/slot2/", 13, Ring(32, 3, 0xFFFFFFFF)},
				{"d:/vesk work/ui/public/slotactiveeffect/slot3/", 13, Ring(32, 3, 0xFFFFFFFF)},
				{"d:/vesk work/ui/public/blockslot/", 13, Cross(32, 0xFFFF4040)},
				{"d:/vesk work/ui/public/slotfinishcooltimeeffect/", 11, Ring(32, 6, 0xFF40FFFF)},
			};
			for (const auto& c : c_akAnimations)
			{
				WriteBytes(std::string(c.c_szFolder) + "frames.tga", WriteImage(c.kImage, IMAGE_WRITE_TGA));
				for (int i = 0; i < c.iFrames; ++i)
				{
					char szName[16];
					std::snprintf(szName, sizeof(szName), "%02d.sub", i);
					WriteText(std::string(c.c_szFolder) + szName, WriteSubImage("frames.tga", 0, 0, 32, 32, true));
				}
			}
			WriteBytes("d:/vesk work/ui/game/glow/slot_glow1.tga", WriteImage(Solid(32, 32, 0x6000FF00), IMAGE_WRITE_TGA));
			WriteBytes("d:/vesk work/ui/public/slot_base.tga", WriteImage(Ring(32, 1, 0xFF909090), IMAGE_WRITE_TGA));
			WriteBytes("icon/quad.png", WriteImage(Quadrants(32, 32), IMAGE_WRITE_PNG));
			WriteBytes("icon/blue.png", WriteImage(Solid(32, 32, 0xFF3050D0), IMAGE_WRITE_PNG));
			WriteBytes("icon/tall.png", WriteImage(Solid(32, 64, 0xFFD08030), IMAGE_WRITE_PNG));
			WriteBytes("ui/cover.png", WriteImage(Solid(32, 8, 0xFFE0E040), IMAGE_WRITE_PNG));
			WriteBytes("ui/slotbutton.png", WriteImage(Solid(10, 10, 0xFFFF80C0), IMAGE_WRITE_PNG));	// not the colour key
		}

		void TearDown() override
		{
			ClearCoolTimeTextCache();
			UI::CSlotWindow::SetSecondsClock(nullptr);
			m_pkManager.reset();
			texttest::CTextTest::TearDown();
		}

		// Five slots of 32 with the base image: quad with a count and a slot button, blue
		// disabled, blue locked and selected, quad half through a cool time with an activation,
		// tall blocked under a glow and a cover; and a finish effect on a cool time just ended.
		UI::CSlotWindow* SlotWindow()
		{
			UI::CSlotWindow* pk = m_pkManager->RegisterSlotWindow(k4test::NewHandler("slots"), "UI");
			pk->SetSize(200, 72);
			pk->SetPosition(0, 0);
			pk->Show();
			pk->SetSlotStyle(UI::CSlotWindow::SLOT_STYLE_SELECT);
			pk->SetSlotBaseImage("d:/vesk work/ui/public/slot_base.tga", 1.0f, 1.0f, 1.0f, 1.0f);
			for (uint32_t i = 0; i < 5; ++i)
				pk->AppendSlot(i, 4 + int(i) * 38, 4, 32, 32);
			pk->AppendSlot(5, 4, 38, 32, 32);
			pk->AppendSlot(6, 42, 38, 32, 32);	// empty: the base image alone
			pk->SetSlot(0, 1, 1, 1, Image("icon/quad.png"));
			pk->SetSlotCount(0, 12);
			pk->SetSlot(1, 2, 1, 1, Image("icon/blue.png"));
			pk->DisableSlot(1);
			pk->SetSlot(2, 3, 1, 1, Image("icon/blue.png"));
			pk->LockSlot(2);
			pk->SelectSlot(2);
			pk->SetSlot(3, 4, 1, 1, Image("icon/quad.png"));
			pk->SetSlotCoolTime(3, 10.0f, 5.0f);
			pk->SetSlotDiffuseColor(3, UI::CSlotWindow::COLOR_TYPE_YELLOW);
			pk->ActivateSlot(3);
			pk->SetSlot(4, 5, 1, 1, Image("icon/tall.png"));
			pk->BlockSlot(4);
			pk->AppendHighLightImage(0, "", 0.0f, 0.0f, 1.0f, 0xFFFFFF);
			pk->EnableHighLightImage(4);
			pk->SetSlot(4, 5, 1, 1, nullptr);	// the same item: the glow shows
			pk->SetCoverButton(4, "ui/cover.png", "ui/cover.png", "ui/cover.png", "ui/cover.png", true, true);
			pk->AppendSlotButton("ui/slotbutton.png", "ui/slotbutton.png", "ui/slotbutton.png");
			pk->ShowSlotButton(0);
			pk->SetSlot(5, 6, 1, 1, Image("icon/quad.png"));
			pk->SetSlotCoolTime(5, 1.0f, 1.5f);	// found half a second late: the finish effect
			for (int k = 0; k < 2; ++k)
				for (int z = 0; z < 3; ++z)
					if (UI::CAniImageBox* pkBox = pk->GetActivationAnimation(k, z))
						pkBox->ResetFrame();
			return pk;
		}

		// A 5 x 2 grid at (0, 72): a two-high item at its first cell, another at the third.
		UI::CGridSlotWindow* Grid()
		{
			UI::CGridSlotWindow* pk = m_pkManager->RegisterGridSlotWindow(k4test::NewHandler("grid"), "UI");
			pk->SetPosition(0, 72);
			pk->Show();
			EXPECT_TRUE(pk->ArrangeSlot(100, 5, 2, 32, 32, 2, 2));
			pk->SetSlot(100, 1, 1, 2, Image("icon/tall.png"));
			pk->SetSlot(102, 2, 1, 1, Image("icon/blue.png"));
			pk->RefreshSlot();
			return pk;
		}

		rendertest::SRGBImage DrawFrame()
		{
			BeginFrame(0xFF202020);
			m_kGraphic.SetInterfaceRenderState();
			m_pkManager->Update();
			m_pkManager->Render();
			return EndFrameAndCapture();
		}

		CPythonGraphic                      m_kGraphic;
		std::unique_ptr<UI::CWindowManager> m_pkManager;
		CGraphicText*                       m_pkFont = nullptr;
		CGraphicText*                       m_pkOtherFont = nullptr;
	};

	TEST_F(SlotWindowRender, GoldenSlotWindowAndGridWithAWhiteAttachTarget)
	{
		ASSERT_NE(m_pkFont, nullptr);
		UI::CSlotWindow* pkSlots = SlotWindow();
		Grid();
		m_pkManager->AttachIcon(1, 9, 50, 1, 2);
		m_pkManager->HandleMouseMove(3 * 34 + 16, 72 + 16);	// free cells 103 and 108
		DrawFrame();	// the glow is placed by the first frame
		const rendertest::SRGBImage c_kShot = DrawFrame();
		EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "ui_slot_windows"));
		EXPECT_NE(pkSlots->GetFinishEffect(5), nullptr);
		EXPECT_EQ(GetCoolTimeTextCacheSize(), 1u);	// "5"
		// The countdown's warning colour: some pixel of slot 3's middle is yellow-white text.
		bool bText = false;
		for (uint32_t y = 14; y < 26; ++y)
			for (uint32_t x = 4 + 3 * 38 + 10; x < 4 + 3 * 38 + 24; ++x)
				bText = bText || (c_kShot.At(x, y)[0] > 200 && c_kShot.At(x, y)[1] > 180 && c_kShot.At(x, y)[2] < 140);
		EXPECT_TRUE(bText);
		// Each distinct text is cached; a font other than last time empties the caches.
		g_fNow = 101.0f;
		DrawFrame();
		EXPECT_EQ(GetCoolTimeTextCacheSize(), 2u);	// "5" and "4"
		ASSERT_NE(m_pkOtherFont, nullptr);
		m_pkFont = m_pkOtherFont;
		DrawFrame();
		EXPECT_EQ(GetCoolTimeTextCacheSize(), 1u);
	}

	TEST_F(SlotWindowRender, GoldenGridWithARedAttachTargetOverAnotherItem)
	{
		Grid();
		m_pkManager->AttachIcon(1, 9, 50, 1, 2);
		m_pkManager->HandleMouseMove(2 * 34 + 16, 72 + 16);	// the item in 102 and the free 107 (the icon covers its part)
		EXPECT_TRUE(rendertest::MatchesGolden(DrawFrame(), "ui_grid_red_target"));
	}

	TEST_F(SlotWindowRender, UseModeMarksTheItemYellowWhenUsableElseRed)
	{
		UI::CGridSlotWindow* pkGrid = Grid();
		pkGrid->SetSlot(104, 7, 1, 2, nullptr);
		pkGrid->RefreshSlot();
		pkGrid->SetUseMode(1);
		m_pkManager->AttachIcon(1, 9, 50, 1, 1);
		m_pkManager->HandleMouseMove(4 * 34 + 16, 72 + 34 + 16);	// the item's lower cell
		for (int iUsable : {1, 0})
		{
			pkGrid->SetUsableItem(iUsable);
			const rendertest::SRGBImage c_kShot = DrawFrame();
			const uint8_t* c_p = c_kShot.At(4 * 34 + 16, 72 + 40);	// over the whole item, drawn from its anchor
			EXPECT_GT(c_p[0], 120) << iUsable;
			EXPECT_EQ(c_p[1] > 120, iUsable == 1) << int(c_p[1]);
			EXPECT_LT(c_p[2], 40);
		}
	}
}
