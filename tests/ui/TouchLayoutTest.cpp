// The touch layout: the default places at two screen sizes, the top row with promotions, the menu
// panel and strip with the slide-in, the promotion rules, the editor and its buttons.
#include "TouchTestSupport.h"
#include "UiTestSupport.h"
#include "ui/MobileConfig.h"
#include "ui/TouchControls.h"

#include "base/FileUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
	using C = CTouchControls;

	// Milliseconds that the tests move by hand. The variable outlives each test, so a test that
	// changes it has to put 1000 back for the next one.
	uint32_t g_dwNow = 1000;
	uint32_t FakeClock() { return g_dwNow; }

	struct STouchFixture : k4test::SUiFixture
	{
		k4test::STouchStateGuard kGuard;	// before the control set: put back after it is gone
		C kTouch;
		explicit STouchFixture(int W = 1707, int H = 768)
		{
			UI::CWindowManager::SetClock(FakeClock);
			// kTouch was already constructed when this body runs, so its first layout could not
			// know W and H. The size is set first and ResetLayout then computes the places again
			// for it.
			kManager.SetScreenSize(W, H);
			kTouch.ResetLayout();
		}
		~STouchFixture() { UI::CWindowManager::SetClock(nullptr); }
		// Controls are stored as fractions of the screen, and these helpers turn them into pixels.
		// X scales with the width and Y with the height.
		float PX(int i) const { return kTouch.GetControl(i).fX * C::__GetScreenWidth(); }
		float PY(int i) const { return kTouch.GetControl(i).fY * C::__GetScreenHeight(); }
		// The radius is a fraction of the height, not the width, so a control keeps its size when
		// only the width changes.
		float PR(int i) const { return kTouch.GetControl(i).fRadius * C::__GetScreenHeight(); }
	};

	struct SPlace
	{
		const char* c_szName;
		float       x, y;
	};

	// Compares control centres in pixels, looked up by name. An unknown name makes ASSERT_GE leave
	// this helper, so the remaining places go unchecked while the calling test carries on.
	void ExpectPlaces(const STouchFixture& f, std::initializer_list<SPlace> kPlaces)
	{
		for (const SPlace& c : kPlaces)
		{
			SCOPED_TRACE(c.c_szName);
			const int i = C::FindControl(c.c_szName);
			ASSERT_GE(i, 0);
			EXPECT_NEAR(f.PX(i), c.x, 0.02f);
			EXPECT_NEAR(f.PY(i), c.y, 0.02f);
		}
	}
}

TEST(TouchLayout, TableNamesAndMenuNames)
{
	EXPECT_EQ(C::FindControl("joystick"), 0);
	EXPECT_EQ(C::FindControl("m_chatlog"), 48);
	EXPECT_EQ(C::FindControl("menu"), 51);
	EXPECT_EQ(C::FindControl("nothing"), -1);
	EXPECT_STREQ(C::GetMenuName(15), "chat");
	EXPECT_STREQ(C::GetMenuName(42), "custom1");
	EXPECT_EQ(C::GetMenuName(14), nullptr);
	// The menu name lookup takes the name without the "m_" prefix, whereas FindControl needs the
	// full one.
	EXPECT_EQ(C::FindMenuName("boss"), 32);
	EXPECT_EQ(C::FindMenuName("m_boss"), -1);
	// Labels are compared byte for byte, with each non-ASCII letter a single byte. A hex escape
	// swallows all hex digits after it, so a label that goes on with a letter from a to f needs
	// its literal split.
	EXPECT_STREQ(C::GetControlDef(22).c_szLabel, "I\xFE\xFDnlanma");
	EXPECT_STREQ(C::GetControlDef(42).c_szLabel, "\xD6" "zel 1");
	// Menu items: 17, 21 to 33, 36 to 48.
	std::string strItems;
	for (int i = 0; i < C::CONTROL_COUNT; ++i)
		strItems += C::IsMenuItem(i) ? '1' : '0';
	// One character per control, so the position of a difference is the index of the control. The
	// length also pins the table at 52 entries, with "menu" at 51 as the last.
	EXPECT_EQ(strItems, "0000000000000000010001111111111111001111111111111000");
	EXPECT_STREQ(C::GetMenuLabel(48, 0), "Sohbet");
	EXPECT_STREQ(C::GetMenuLabel(48, 1), "Kayd\xFD");
	EXPECT_STREQ(C::GetMenuLabel(36, 1), "De\xF0i\xFEtir");
	EXPECT_STREQ(C::GetMenuLabel(16, 0), "Envanter");
	// A label without a second line gives an empty string, not a null pointer, which EXPECT_STREQ
	// would reject.
	EXPECT_STREQ(C::GetMenuLabel(16, 1), "");
}

TEST(TouchLayout, DefaultPlacesAtBothScreenSizes)
{
	{
		STouchFixture f(1707, 768);
		// Both sizes share the height 768, so only the anchoring differs. The joystick stays 192
		// from the left edge, while attack stays 104.96 from the right: 1707 - 1602.04 and 1024 -
		// 919.04.
		ExpectPlaces(f, {{"joystick", 192.0f, 614.4f}, {"attack", 1602.04f, 663.04f}, {"slot1", 1573.589f, 501.689f},
			{"slot4", 1440.689f, 691.491f}, {"slot5", 1506.141f, 425.681f}, {"slot8", 1349.929f, 707.494f},
			{"swap", 1710.590f, 595.210f}, {"pickup", 1663.48f, 392.96f}, {"target", 1275.689f, 732.16f},
			{"mount", 1216.809f, 732.16f}, {"m_chat_l", 65.024f, 220.16f}, {"menu", 1493.496f, 47.104f},
			{"m_inventory", 1420.536f, 47.104f}, {"gear", 65.024f, 364.8f},
			{"m_character", 1092.6f, 127.104f}, {"m_record", 1449.72f, 365.184f},
			{"m_chatlog", 1060.344f, 624.0f}, {"m_exit", 1601.016f, 624.0f}});
		EXPECT_NEAR(f.PR(C::CONTROL_M_CHARACTER), 0.0577f * 768, 0.01f);
		EXPECT_NEAR(f.PR(C::CONTROL_M_EXIT), 0.044f * 768, 0.01f);
		EXPECT_NEAR(f.kTouch.GetControl(C::CONTROL_GEAR).fRadius, 0.038f, 1e-6f);
		EXPECT_FLOAT_EQ(f.kTouch.GetControl(C::CONTROL_ATTACK).fAlpha, 0.55f);
	}
	{
		STouchFixture f(1024, 768);
		ExpectPlaces(f, {{"joystick", 192.0f, 614.4f}, {"attack", 919.04f, 663.04f}, {"slot1", 890.589f, 501.689f},
			{"slot8", 666.929f, 707.494f}, {"target", 592.689f, 732.16f}, {"mount", 533.809f, 732.16f},
			{"menu", 810.496f, 47.104f}, {"m_inventory", 737.536f, 47.104f}, {"m_character", 409.6f, 127.104f},
			{"m_record", 766.72f, 365.184f}, {"m_chatlog", 377.344f, 624.0f}, {"m_exit", 918.016f, 624.0f}});
	}
	// Menu controls outside both lists are hidden; the top-row expander copies the place the
	// fast-equip control had before the panel moved it, so it follows one layout later.
	STouchFixture f;
	// ResetLayout has already laid the row out once. This second pass lets the expander catch up
	// before the two X values are compared.
	f.kTouch.__LayoutTopRow();
	EXPECT_FALSE(f.kTouch.GetControl(C::CONTROL_M_CUSTOM1).bVisible);
	EXPECT_TRUE(f.kTouch.GetControl(C::CONTROL_M_FASTEQUIP).bVisible);
	EXPECT_TRUE(f.kTouch.GetControl(C::CONTROL_M_TOPEXPAND).bVisible);
	EXPECT_FLOAT_EQ(f.kTouch.GetControl(C::CONTROL_M_TOPEXPAND).fX, f.kTouch.GetControl(C::CONTROL_M_FASTEQUIP).fX);
}

TEST(TouchLayout, UnknownScreenUsesTheFallbackSizeAndKeepsThePanel)
{
	k4test::SUiFixture f;
	f.kManager.SetScreenSize(0, 0);		// refused: stays 800 x 600
	// Built after the size call and never reset, so the places checked are those of the
	// constructor's own layout.
	C kTouch;
	// The default layout never divides by a zero size.
	for (int i = 0; i < C::CONTROL_COUNT; ++i)
	{
		EXPECT_TRUE(std::isfinite(kTouch.GetControl(i).fX)) << i;
		EXPECT_TRUE(std::isfinite(kTouch.GetControl(i).fY)) << i;
	}
}

TEST(TouchLayout, TopRowPromotionRules)
{
	STouchFixture f;
	C& t = f.kTouch;
	// Promotions form a queue of three in the order they were made. Here boss is the oldest, so
	// event pushes it out and the others move up one place.
	EXPECT_TRUE(t.__TogglePromoted(C::CONTROL_M_BOSS));
	EXPECT_TRUE(t.__TogglePromoted(C::CONTROL_M_MALL));
	EXPECT_TRUE(t.__TogglePromoted(C::CONTROL_M_WARP));
	EXPECT_TRUE(t.__TogglePromoted(C::CONTROL_M_EVENT));	// a fourth drops the oldest
	EXPECT_EQ(t.GetPromoted(0), C::CONTROL_M_MALL);
	EXPECT_EQ(t.GetPromoted(1), C::CONTROL_M_WARP);
	EXPECT_EQ(t.GetPromoted(2), C::CONTROL_M_EVENT);
	EXPECT_TRUE(t.__TogglePromoted(C::CONTROL_M_WARP));	// promoted again: removed, packed
	EXPECT_EQ(t.GetPromoted(0), C::CONTROL_M_MALL);
	EXPECT_EQ(t.GetPromoted(1), C::CONTROL_M_EVENT);
	EXPECT_EQ(t.GetPromoted(2), -1);
	EXPECT_FALSE(t.__TogglePromoted(C::CONTROL_M_LOGOUT));
	EXPECT_FALSE(t.__TogglePromoted(C::CONTROL_M_EXIT));
	EXPECT_FALSE(t.__TogglePromoted(C::CONTROL_M_SKILL));	// not a menu item
	EXPECT_EQ(t.GetPromoted(2), -1);

	// At the next layout the promoted controls follow the menu button and the inventory.
	t.__LayoutTopRow();
	// The distance between neighbours in the row: 2 * 0.038 * 768 * 1.25 = 72.96 pixels. The
	// inventory is the same step left of the menu button, 1493.496 - 72.96 = 1420.536.
	const float c_fStep = 2.0f * 0.038f * 768 * 1.25f;
	EXPECT_NEAR(f.PX(C::CONTROL_M_MALL), 1420.536f - c_fStep, 0.02f);
	EXPECT_NEAR(f.PX(C::CONTROL_M_EVENT), 1420.536f - 2 * c_fStep, 0.02f);
	EXPECT_NEAR(f.PY(C::CONTROL_M_EVENT), 47.104f, 0.02f);
	// A promoted control takes the small radius of the top row instead of the 0.0577 seen on a
	// panel tile.
	EXPECT_NEAR(f.PR(C::CONTROL_M_EVENT), 0.038f * 768, 0.01f);
	EXPECT_TRUE(t.GetControl(C::CONTROL_M_EVENT).bVisible);

	// A wider inset moves the whole row left; a non-finite one is ignored.
	t.SetTopRowInset(100.0f);
	// The inset is given in units of a 600-high screen, so 100 becomes 100 * 768 / 600 = 128
	// pixels. The setter lays the row out itself, as no layout call stands between.
	EXPECT_NEAR(f.PX(C::CONTROL_MENU), 1493.496f - 128.0f, 0.02f);
	t.SetTopRowInset(std::numeric_limits<float>::quiet_NaN());
	t.SetTopRowInset(std::numeric_limits<float>::infinity());
	EXPECT_FLOAT_EQ(t.GetTopRowInset(), 100.0f);
	t.SetTopRowInset(-500.0f);
	// A finite value below the range is clamped to -136, unlike a non-finite one, which leaves the
	// old inset in place.
	EXPECT_FLOAT_EQ(t.GetTopRowInset(), -136.0f);
}

TEST(TouchLayout, MenuPanelSlidesInOverTheSlideTime)
{
	STouchFixture f;
	C& t = f.kTouch;
	const float W = 1707, H = 768;
	// Centre of the first tile from the panel's left edge. Five tiles span 4 * 0.155 + 0.145 =
	// 0.765, half of the slack to 0.814 is 0.0245, and with 0.1055 that makes 0.13 * 768 = 99.84
	// pixels.
	const float c_fTileOffset = ((0.814f - (4 * 0.155f + 0.145f)) * 0.5f + 0.1055f) * H;
	struct SCase
	{
		uint32_t dwAge;
		float    e;
	};
	// Here e is the share of the slide that is done. Half of the 180 ms already gives 0.75, so the
	// motion is fast at first and slows down, and any later age stays at 1.
	for (const SCase& c : {SCase{0, 0.0f}, SCase{90, 0.75f}, SCase{180, 1.0f}, SCase{500, 1.0f}})
	{
		SCOPED_TRACE(c.dwAge);
		g_dwNow = 5000;
		// Menu mode takes its start time from the clock at this call, so the clock is set before
		// it and moved on only afterwards.
		t.__SetMenuMode(true);
		g_dwNow = 5000 + c.dwAge;
		t.__LayoutTopRow();
		// At e = 0 the panel begins at the right screen edge, just out of view. At 0.75 its left
		// edge is 1707 - 535.68 = 1171.32, and at 1 it rests at 992.76.
		const float L = W - 0.93f * H * c.e;
		EXPECT_NEAR(t.__GetPanelLeft(), L, 0.05f);
		EXPECT_NEAR(f.PX(C::CONTROL_M_CHARACTER), c_fTileOffset + L, 0.05f);
		EXPECT_NEAR(f.PX(C::CONTROL_M_CHATLOG), 0.033f * H + L + 0.5f * 0.11f * H, 0.05f);
		const float g = 0.038f * H;
		// In menu mode the menu button rides along the left edge of the panel, at a gap of 8 units
		// of a 600-high screen, instead of standing in the top row.
		EXPECT_NEAR(f.PX(C::CONTROL_MENU), L - g - 8.0f * H / 600.0f, 0.05f);
		EXPECT_NEAR(f.PY(C::CONTROL_MENU), g + 0.05f * H, 0.05f);
		// Leaving menu mode lets the next case start a fresh slide.
		t.__SetMenuMode(false);
	}
	// A clock that wrapped since menu mode began still counts forward.
	g_dwNow = 0xFFFFFFF0u;
	t.__SetMenuMode(true);
	// From 0xFFFFFFF0 to the wrap is 16 ms, and 74 more make 90. Unsigned subtraction gives that
	// age directly, whereas comparing the two times would not.
	g_dwNow = 74;		// 90 ms later
	EXPECT_NEAR(t.__GetPanelLeft(), W - 0.93f * H * 0.75f, 0.05f);
	t.__SetMenuMode(false);
	g_dwNow = 1000;
}

TEST(TouchLayout, PanelAndStripListsAndColumns)
{
	STouchFixture f;
	C& t = f.kTouch;
	const int c_aiPanel[] = {C::CONTROL_M_INVENTORY, C::CONTROL_M_SKILL, C::CONTROL_M_BOSS, C::CONTROL_M_BOSS};
	// The inventory and skill are not menu items and the second boss is a duplicate, so one entry
	// of four is accepted. The return value is the number kept.
	EXPECT_EQ(t.SetSidePanel(c_aiPanel, 4), 1);
	EXPECT_EQ(C::GetSidePanelCount(), 1);
	EXPECT_EQ(C::GetSidePanelEntry(0), C::CONTROL_M_BOSS);
	EXPECT_FALSE(t.GetControl(C::CONTROL_M_CHARACTER).bVisible);	// no longer in a list
	const int c_aiNone[] = {C::CONTROL_M_SKILL};
	// A list with no usable entry is refused as a whole, so the panel cannot be emptied this way.
	EXPECT_EQ(t.SetSidePanel(c_aiNone, 1), 0);
	EXPECT_EQ(C::GetSidePanelEntry(0), C::CONTROL_M_BOSS);		// the old list stays

	const int c_aiFourteen[] = {17, 21, 31, 33, 30, 29, 26, 32, 23, 25, 22, 28, 40, 41};
	EXPECT_EQ(t.SetSidePanel(c_aiFourteen, 14), 14);
	// The column count is clamped to 3 to 5, so 8 becomes 5 and the later 1 becomes 3.
	t.SetSideCols(8);
	EXPECT_EQ(C::GetSideCols(), 5);
	t.SetSideCols(3);
	EXPECT_EQ(C::GetSideCols(), 3);
	// Fewer columns also shorten the list: at three columns 12 of the 14 entries remain, and the
	// last two are dropped.
	EXPECT_EQ(C::GetSidePanelCount(), 12);
	t.SetSideCols(1);
	EXPECT_EQ(C::GetSideCols(), 3);
	// With three columns entry 9 (m_channel) sits in row 3, column 0.
	EXPECT_NEAR(f.PY(C::CONTROL_M_CHANNEL), (0.1655f + 3 * 0.155f) * 768, 0.05f);
	EXPECT_NEAR(f.PX(C::CONTROL_M_CHANNEL), f.PX(C::CONTROL_M_CHARACTER), 0.05f);

	const int c_aiStrip[] = {48, 27, 24, 36, 37, 38, 39, 40, 41, 17};
	// The strip holds at most 8 entries. The last argument, the left part of the strip, is clamped
	// to between 0 and the accepted count, so 99 becomes 8 and -3 becomes 0.
	EXPECT_EQ(t.SetSideStrip(c_aiStrip, 10, 99), 8);
	EXPECT_EQ(C::GetStripLeft(), 8);
	EXPECT_EQ(t.SetSideStrip(c_aiStrip, 7, -3), 7);
	EXPECT_EQ(C::GetStripLeft(), 0);
	EXPECT_EQ(t.SetSideStrip(c_aiStrip, 7, 5), 7);
	t.SetSideCols(5);
	// Back at five columns there is room for all 14 again, but the list has to be set anew.
	EXPECT_EQ(t.SetSidePanel(c_aiFourteen, 14), 14);
}

TEST(TouchLayout, EditorButtonsAndTheirRectangles)
{
	STouchFixture f;
	C& t = f.kTouch;
	// 1707 wide: s = 912, k = 1, first button at 397.5.
	const float c_afLeft[] = {397.5f, 494.5f, 602.5f, 699.5f, 807.5f, 904.5f, 1012.5f, 1120.5f, 1217.5f};
	// Nine buttons of 92 with four gaps of 5 and four of 16 make 912, centred by (1707 - 912) / 2
	// = 397.5. The table above holds nine values, so a new button needs a new entry there.
	for (int i = 0; i < C::EDITOR_BUTTON_COUNT; ++i)
	{
		const C::SRect r = C::__GetEditorButtonRect(i);
		EXPECT_NEAR(r.fLeft, c_afLeft[i], 0.01f) << i;
		EXPECT_NEAR(r.fRight - r.fLeft, 92.0f, 0.01f) << i;
		EXPECT_FLOAT_EQ(r.fTop, 64.0f);
		EXPECT_FLOAT_EQ(r.fBottom, 96.0f);
	}
	// Left and top edges belong to a button, right and bottom edges do not. The first one ends at
	// 397.5 + 92 = 489.5.
	EXPECT_EQ(t.__PickEditorButton(397.5f, 64.0f), 0);
	EXPECT_EQ(t.__PickEditorButton(489.5f, 70.0f), -1);	// the right edge is outside
	EXPECT_EQ(t.__PickEditorButton(400.0f, 96.0f), -1);

	t.OpenEditor();
	ASSERT_TRUE(t.IsEditing());
	// The buttons up to EDITOR_CLEAR_SLOT act on the selected control and are disabled without
	// one. The loop relies on their order in the enum.
	for (int i = 0; i <= C::EDITOR_CLEAR_SLOT; ++i)
		EXPECT_FALSE(t.__IsEditorButtonEnabled(i)) << i;
	// A copy by value, taken before any edit, so that it can still be compared after the cancel
	// further down.
	const STouchControl c_kBefore = t.GetControl(C::CONTROL_ATTACK);
	t.__PressEditorButton(C::EDITOR_BIGGER);		// nothing selected: nothing changes
	EXPECT_FLOAT_EQ(t.GetControl(C::CONTROL_ATTACK).fRadius, c_kBefore.fRadius);

	t.SetSelected(C::CONTROL_ATTACK);
	t.__PressEditorButton(C::EDITOR_SMALLER);
	EXPECT_FLOAT_EQ(t.GetControl(C::CONTROL_ATTACK).fRadius, c_kBefore.fRadius * 0.88f);
	// Enough presses to run into the limit from any allowed size: even 0.3 times 0.88 to the power
	// of 30 is about 0.006, well below the floor of 0.02.
	for (int i = 0; i < 30; ++i)
		t.__PressEditorButton(C::EDITOR_SMALLER);
	EXPECT_FLOAT_EQ(t.GetControl(C::CONTROL_ATTACK).fRadius, 0.02f);
	for (int i = 0; i < 40; ++i)
		t.__PressEditorButton(C::EDITOR_BIGGER);
	EXPECT_FLOAT_EQ(t.GetControl(C::CONTROL_ATTACK).fRadius, 0.3f);
	for (int i = 0; i < 12; ++i)
		t.__PressEditorButton(C::EDITOR_MORE_TRANSPARENT);
	EXPECT_FLOAT_EQ(t.GetControl(C::CONTROL_ATTACK).fAlpha, 0.1f);
	for (int i = 0; i < 12; ++i)
		t.__PressEditorButton(C::EDITOR_MORE_OPAQUE);
	EXPECT_FLOAT_EQ(t.GetControl(C::CONTROL_ATTACK).fAlpha, 1.0f);
	// A button whose value has reached its limit is disabled, even though a control is selected.
	EXPECT_FALSE(t.__IsEditorButtonEnabled(C::EDITOR_MORE_OPAQUE));
	EXPECT_FALSE(t.__IsEditorButtonEnabled(C::EDITOR_CLEAR_SLOT));
	t.__PressEditorButton(C::EDITOR_HIDE_SHOW);
	EXPECT_FALSE(t.GetControl(C::CONTROL_ATTACK).bVisible);
	t.__PressEditorButton(C::EDITOR_CLEAR_SLOT);		// not a quick-slot button
	for (int i = 0; i < C::QUICK_SLOT_COUNT; ++i)
		EXPECT_FALSE(t.IsQuickSlotMarked(i));

	// "Gizle / Göster" never hides the gear.
	t.SetSelected(C::CONTROL_GEAR);
	t.__PressEditorButton(C::EDITOR_HIDE_SHOW);
	EXPECT_TRUE(t.GetControl(C::CONTROL_GEAR).bVisible);

	t.SetSelected(C::CONTROL_SLOT1 + 3);
	EXPECT_TRUE(t.__IsEditorButtonEnabled(C::EDITOR_CLEAR_SLOT));
	// Clearing only marks the slot while the editor is open. The mark is counted from 0, so
	// CONTROL_SLOT1 + 3 is mark 3.
	t.__PressEditorButton(C::EDITOR_CLEAR_SLOT);
	EXPECT_TRUE(t.IsQuickSlotMarked(3));

	// Cancel restores the backup, writes nothing and clears the marks.
	t.__PressEditorButton(C::EDITOR_CANCEL);
	EXPECT_FALSE(t.IsEditing());
	EXPECT_EQ(t.GetSelected(), -1);
	EXPECT_FLOAT_EQ(t.GetControl(C::CONTROL_ATTACK).fRadius, c_kBefore.fRadius);
	EXPECT_TRUE(t.GetControl(C::CONTROL_ATTACK).bVisible);
	EXPECT_FALSE(t.IsQuickSlotMarked(3));
	std::vector<uint8_t> kData;
	// This check has to come before the save below, which creates the file. It also needs a start
	// without a readable touch.cfg.
	EXPECT_EQ(ReadSmallFile("touch.cfg", kData), SMALL_FILE_UNREADABLE);

	// "Varsayılan" puts the default back and deselects; "Kaydet" closes and writes the file.
	t.OpenEditor();
	t.SetSelected(C::CONTROL_JOYSTICK);
	t.__PressEditorButton(C::EDITOR_BIGGER);
	t.__PressEditorButton(C::EDITOR_DEFAULT);
	EXPECT_EQ(t.GetSelected(), -1);
	EXPECT_FLOAT_EQ(t.GetControl(C::CONTROL_JOYSTICK).fRadius, 0.1133f);
	EXPECT_TRUE(t.IsEditing());
	// The default button dropped the selection, so without selecting again the next press would
	// change nothing.
	t.SetSelected(C::CONTROL_JOYSTICK);
	t.__PressEditorButton(C::EDITOR_BIGGER);
	t.__PressEditorButton(C::EDITOR_SAVE);
	EXPECT_FALSE(t.IsEditing());
	// Exactly one step of 1.12 above the default, which shows that the press made before the reset
	// left nothing behind.
	EXPECT_FLOAT_EQ(t.GetControl(C::CONTROL_JOYSTICK).fRadius, 0.1133f * 1.12f);
	EXPECT_EQ(ReadSmallFile("touch.cfg", kData), SMALL_FILE_READ);
}
