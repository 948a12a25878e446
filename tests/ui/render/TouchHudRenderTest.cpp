// The touch HUD on llvmpipe: the editor overlay with every control as a tinted disc and its label
// (no touch images at all, a hidden control at 0.15, the selected one ringed), the same with
// images from the touch folder and plain names, and the ripples, which are all that is drawn
// while the controls are hidden or suppressed, or out of the game (goldens).
#include "tests/ui/EmptyPlayer.h"
#include "UiTestSupport.h"
#include "tests/graphics/TextTestSupport.h"

#include "ui/AbstractIconSource.h"
#include "ui/EmptyWorld.h"
#include "ui/TouchControls.h"

#include "graphics/PythonGraphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace imagetest;

namespace
{
	// Time stands still unless a test moves it by hand, so anything timed looks the same in every
	// frame drawn at one value. It is a global that outlives each test, which is why SetUp puts it
	// back to 10000.
	uint32_t g_dwNow = 10000;
	uint32_t FakeClock() { return g_dwNow; }

	// A disc of the colour on transparency, its edge ringed in white.
	SRGBAImage Disc(uint32_t uSize, uint32_t dwARGB)
	{
		SRGBAImage k(uSize, uSize);
		const float c_fR = static_cast<float>(uSize) * 0.5f;
		for (uint32_t y = 0; y < uSize; ++y)
			for (uint32_t x = 0; x < uSize; ++x)
			{
				// Distances are taken from pixel centres, so the disc is symmetric for even sizes.
				// With size 32 the radius is 16: pixel (2, 16) lies about 13.5 from the centre and
				// gets the colour, (0, 16) lies about 15.5 away and falls in the two-pixel white
				// ring, and the corner (0, 0) at about 21.9 is left unset.
				const float dx = static_cast<float>(x) + 0.5f - c_fR, dy = static_cast<float>(y) + 0.5f - c_fR;
				const float d = std::sqrt(dx * dx + dy * dy);
				if (d < c_fR - 2.0f)
					k.Set(x, y, dwARGB);
				else if (d < c_fR)
					k.Set(x, y, 0xFFFFFFFF);
			}
		return k;
	}

	// Fixture with no player or map of its own, so its tests run out of the game;
	// TouchHudInGameRender adds those.
	class TouchHudRender : public texttest::CTextTest
	{
	protected:
		TouchHudRender() { m_uWidth = 320; m_uHeight = 240; }

		void SetUp() override
		{
			texttest::CTextTest::SetUp();
			MountSampleFonts();
			UI::CWindowManager::SetClock(FakeClock);
			g_dwNow = 10000;
			m_pkManager = std::make_unique<UI::CWindowManager>();
			m_pkManager->SetClientSize(320, 240);
			m_pkManager->SetScreenSize(320, 240);
		}
		void TearDown() override
		{
			// Torn down in the reverse of the order of creation: the controls were made while the
			// manager existed, so they go before it. The clock is static and would stay installed
			// for later tests if it were not reset here.
			m_pkTouch.reset();
			m_pkManager.reset();
			UI::CWindowManager::SetClock(nullptr);
			texttest::CTextTest::TearDown();
		}
		// Creates the controls on the first call and returns the same object afterwards. Files a
		// test writes before that call are therefore in place when Create runs.
		CTouchControls& Touch()
		{
			if (!m_pkTouch)
			{
				m_pkTouch = std::make_unique<CTouchControls>();
				m_pkTouch->Create();
				m_pkTouch->SetEnabled(true);
			}
			return *m_pkTouch;
		}
		rendertest::SRGBImage DrawFrame()
		{
			BeginFrame(0xFF202830);
			m_kGraphic.SetInterfaceRenderState();
			m_pkManager->Update();
			m_pkManager->Render();
			// The controls are not drawn by the manager's Render but by this static callback,
			// which gets the object as its argument. Coming after Render, it draws over the
			// windows.
			CTouchControls::RenderCallback(m_pkTouch.get());
			return EndFrameAndCapture();
		}
		void OpenEditorWithAHiddenControl()
		{
			CTouchControls& t = Touch();
			t.GetControl(CTouchControls::CONTROL_PICKUP).bVisible = false;
			t.OpenEditor();
			t.SetSelected(CTouchControls::CONTROL_ATTACK);
		}

		CPythonGraphic                      m_kGraphic;
		std::unique_ptr<UI::CWindowManager> m_pkManager;
		std::unique_ptr<CTouchControls>     m_pkTouch;
	};
}

TEST_F(TouchHudRender, EditorWithoutTouchImagesDrawsDiscsAndLabels)
{
	OpenEditorWithAHiddenControl();
	EXPECT_TRUE(rendertest::MatchesGolden(DrawFrame(), "ui_touch_editor_discs"));
}

TEST_F(TouchHudRender, EditorWithImagesFromTheTouchFolderAndPlainNames)
{
	const std::string c_strFolder = "d:/vesk work/ui/qrv/touch/";
	WriteBytes(c_strFolder + "touch_hud_btn.tga", WriteImage(Disc(32, 0xFF3070C0), IMAGE_WRITE_TGA));
	WriteBytes(c_strFolder + "touch_hud_empty.tga", WriteImage(Disc(32, 0xFF404040), IMAGE_WRITE_TGA));
	WriteBytes(c_strFolder + "touch_hud_attack.tga", WriteImage(Disc(64, 0xFFC03020), IMAGE_WRITE_TGA));
	WriteBytes(c_strFolder + "touch_hud_joy_base.tga", WriteImage(Disc(64, 0xFF305030), IMAGE_WRITE_TGA));
	WriteBytes(c_strFolder + "touch_gear.tga", WriteImage(Disc(32, 0xFFC0C000), IMAGE_WRITE_TGA));
	// Not in the touch folder: found by the plain name.
	WriteBytes("touch_menu.tga", WriteImage(Quadrants(32, 32), IMAGE_WRITE_TGA));
	WriteBytes("touch_inventory.tga", WriteImage(Solid(32, 24, 0xFF8040C0), IMAGE_WRITE_TGA));
	OpenEditorWithAHiddenControl();
	EXPECT_TRUE(rendertest::MatchesGolden(DrawFrame(), "ui_touch_editor_images"));
}

TEST_F(TouchHudRender, RipplesAloneWhileHiddenSuppressedOrOutOfTheGame)
{
	CTouchControls& t = Touch();
	t.SetRipple(true);
	t.__AddRipple(60.0f, 60.0f, 10000);
	// With the clock at 10000 the ripples are 0, 120 and 300 old, so one frame shows three stages
	// of the animation; the fourth below is 1000 old.
	t.__AddRipple(160.0f, 120.0f, 9880);
	t.__AddRipple(260.0f, 180.0f, 9700);
	t.__AddRipple(200.0f, 40.0f, 9000);	// older than the ripple life: gone
	const rendertest::SRGBImage c_kShot = DrawFrame();
	EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "ui_touch_ripples"));
	t.SetHidden(true);
	// An exact byte comparison works because the clock has not moved, so the ripples have not aged
	// between the two frames.
	EXPECT_TRUE(DrawFrame().vecRGB == c_kShot.vecRGB);
	t.SetHidden(false);
	t.SetSuppressed(true);
	EXPECT_TRUE(DrawFrame().vecRGB == c_kShot.vecRGB);
	// Switched off: nothing at all.
	t.SetRipple(false);
	const rendertest::SRGBImage c_kEmpty = DrawFrame();
	// Proves that the earlier shot did contain ripples; otherwise the equalities above would also
	// hold for two empty frames.
	EXPECT_FALSE(c_kEmpty.vecRGB == c_kShot.vecRGB);
	t.SetRipple(true);
	// Ripples are on again here, so it is the disabled controls alone that keep this frame empty.
	t.SetEnabled(false);
	EXPECT_TRUE(DrawFrame().vecRGB == c_kEmpty.vecRGB);
}

namespace
{
	// A player in the game: quick slots 0 (an item, 3 of them), 1 (an active item), 2 (a skill
	// cooling down for 4.2 seconds) and 3 (an active skill), page 2, a sword in the weapon cell.
	class CGamePlayer : public uitest::CEmptyPlayer
	{
	public:
		bool     HasMainCharacter() override { return true; }
		int      GetQuickPage() override { return 1; }
		// Keeps the last function set for button 0 and ignores the other buttons.
		void     SetMouseFunction(int iButton, int iFunction) override { if (iButton == 0) iMouseFunction = iFunction; }
		bool     GetLocalQuickSlotData(int iSlot, int* piType, int* piPosition) override
		{
			if (iSlot > 3)
				return uitest::CEmptyPlayer::GetLocalQuickSlotData(iSlot, piType, piPosition);
			*piType = iSlot < 2 ? QUICK_SLOT_ITEM : QUICK_SLOT_SKILL;
			*piPosition = 10 + iSlot;
			return true;
		}
		uint32_t GetItemIndex(int iWindow, int iCell) override
		{
			if (iWindow != INVENTORY_WINDOW)
				return 0;
			return iCell == WEAPON_CELL ? 19 : iCell == 10 ? 27001 : iCell == 11 ? 72723 : 0;
		}
		uint32_t GetItemCount(int, int iCell) override { return iCell == 10 ? 3 : 1; }
		int32_t  GetItemRuvakSocket(int, int iCell, int) override { return iCell == 11 ? 1 : 0; }
		// Both skill slots give the same skill, so they differ only in being active (13) or
		// cooling down (12).
		uint32_t GetSkillIndex(int iSlot) override { return iSlot == 12 || iSlot == 13 ? 5 : 0; }
		bool     IsSkillActive(int iSlot) override { return iSlot == 13; }
		float    GetSkillRemainingCoolTime(int iSlot) override { return iSlot == 12 ? 4.2f : 0.0f; }
		bool     GetSkillSlotIndex(uint32_t, uint32_t*) override { return false; }
		int      GetSkillLevel(int) override                   { return 0; }
		// Stays -1 until the function for button 0 is first set, so a test can tell a call with 0
		// from no call.
		int      iMouseFunction = -1;
	};

	class CGameIcons : public IAbstractIconSource
	{
	public:
		CGraphicImage* pkItem = nullptr;
		CGraphicImage* pkSkill = nullptr;
		CGraphicImage* pkSword = nullptr;
		// Any item but the sword, 19, gets the common item icon.
		CGraphicImage* GetItemIcon(uint32_t dwVnum) override { return dwVnum == 19 ? pkSword : pkItem; }
		bool GetItemType(uint32_t dwVnum, int* piType, int* piSubType) override
		{
			*piType = dwVnum == 19 ? ITEM_TYPE_WEAPON : 0;
			*piSubType = 0;
			return true;
		}
		CGraphicImage* GetSkillIcon(uint32_t, int) override { return pkSkill; }
	};

	class CReadyMap : public CEmptyWorldBackground
	{
	public:
		bool IsMapReady() override { return true; }
	};

	// Puts the HUD in the game: the player reports a main character and the map reports ready. The
	// three members are never handed to the controls; they only have to be alive, which they are
	// from before Touch() creates the controls until after TearDown.
	class TouchHudInGameRender : public TouchHudRender
	{
	protected:
		void SetUp() override
		{
			TouchHudRender::SetUp();
			WriteBytes("icon/item.png", WriteImage(Quadrants(32, 32), IMAGE_WRITE_PNG));
			WriteBytes("icon/skill.png", WriteImage(Disc(32, 0xFF40A0E0), IMAGE_WRITE_PNG));
			WriteBytes("icon/sword.png", WriteImage(Solid(8, 32, 0xFFE0E0E0), IMAGE_WRITE_PNG));
			m_kIcons.pkItem = Image("icon/item.png");
			m_kIcons.pkSkill = Image("icon/skill.png");
			m_kIcons.pkSword = Image("icon/sword.png");
		}
		CGamePlayer m_kPlayer;
		CGameIcons  m_kIcons;
		CReadyMap   m_kMap;
	};
}

TEST_F(TouchHudInGameRender, QuickSlotsWeaponAndButtons)
{
	CTouchControls& t = Touch();
	g_dwNow = 12345;
	EXPECT_TRUE(rendertest::MatchesGolden(DrawFrame(), "ui_touch_game"));
	EXPECT_EQ(m_kPlayer.iMouseFunction, 0);
	// The attack-auto switch reaches the player's mouse function every frame.
	t.SetHidden(true);
	// 21 is the length of the text without its terminator: 11 characters for the first line and 10
	// for the second, newlines included. The controls are hidden by now, so the change from 0 to 5
	// below also shows that hiding them does not stop the update.
	ASSERT_TRUE(t.__ReadConfigText("version 22\natkauto 1\n", 21));
	DrawFrame();
	EXPECT_EQ(m_kPlayer.iMouseFunction, 5);
}

TEST_F(TouchHudInGameRender, MenuPanelWithTilesStripAndInfo)
{
	CTouchControls& t = Touch();
	t.__TogglePromoted(CTouchControls::CONTROL_M_BOSS);
	t.SetEventActive(true);
	CTouchControls::SetMenuInfo("Kanal 1");
	t.SetMenuActive(CTouchControls::CONTROL_M_MALL, true);
	t.__SetMenuMode(true);
	// The clock has to advance after the menu is opened and before the frame is drawn, or the
	// panel would be caught at the start of its slide.
	g_dwNow += 1000;		// slid in
	EXPECT_TRUE(rendertest::MatchesGolden(DrawFrame(), "ui_touch_menu"));
}
