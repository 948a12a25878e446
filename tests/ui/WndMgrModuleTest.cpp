// The wndMgr module over an in-process manager: handles of the shared table, the common binding
// rule for bad handles and wrong classes, and the values the module stores where no script
// getter reads them back (flags, font colour, limit bias, focus).
#include "UiTestSupport.h"
#include "ui/GridSlotWindow.h"
#include "ui/ShapeWidgets.h"
#include "ui/SlotWindow.h"
#include "ui/TextWidgets.h"

#include <gtest/gtest.h>

#include <string>

using k4test::Global;

namespace
{
	// Adds to SUiFixture a script side: a make() function that registers windows with a bare
	// handler object, and two helpers that turn script values into something C++ can compare.
	struct SModuleFixture : k4test::SUiFixture
	{
		SModuleFixture()
		{
			// make('TextLine') calls wndMgr.RegisterTextLine and make('') calls plain Register.
			// Windows hold such handlers weakly, so each one is also put in keep; otherwise it
			// would be freed as soon as make() returns.
			EXPECT_TRUE(k4test::Run("import wndMgr, grpText\nclass Plain(object):\n    pass\nkeep = []\n"
			                "def make(kind, layer='UI'):\n    h = Plain()\n    keep.append(h)\n"
			                "    return getattr(wndMgr, 'Register' + kind)(h, layer)\n"));
		}

		// The window a __main__ global's handle names.
		UI::CWindow* Window(const char* c_szVariable)
		{
			// The global must hold a non-negative integer, since stoull throws on text such as
			// "None". After a Destroy the variable still has the old number, and the lookup then
			// gives null.
			const uint64_t c_qwHandle = std::stoull(Global(c_szVariable));
			return static_cast<UI::CWindow*>(ResolveScriptHandle(c_qwHandle, SCRIPT_HANDLE_WINDOW));
		}

		// Runs a line and answers repr() of its value.
		std::string Eval(const std::string& c_strExpression)
		{
			// Going through repr() lets None, numbers and tuples be compared as plain text. It
			// also proves the call did not raise: a raising expression never assigns _v and fails
			// the expectation here.
			EXPECT_TRUE(k4test::Run("_v = repr(" + c_strExpression + ")")) << c_strExpression;
			return Global("_v");
		}
	};

	TEST(WndMgrModule, HandlesAreTableEntriesReleasedByDestroy)
	{
		SModuleFixture f;
		// Every later count is compared with this baseline, so handles that exist before the test
		// do not matter.
		const uint32_t c_dwLive = GetLiveScriptHandleCount();
		ASSERT_TRUE(k4test::Run("w = make('')\nt = make('TextLine')"));
		EXPECT_EQ(GetLiveScriptHandleCount(), c_dwLive + 2);
		UI::CWindow* pkWindow = f.Window("w");
		ASSERT_NE(pkWindow, nullptr);
		EXPECT_TRUE(f.kManager.IsLive(pkWindow));
		EXPECT_NE(dynamic_cast<UI::CTextLine*>(f.Window("t")), nullptr);
		EXPECT_EQ(pkWindow->GetParent(), f.kManager.GetLayer("UI"));

		// Destroy gives up the handle at once, while the window object itself waits in a queue for
		// the manager's next Update. From here on w is a stale number.
		ASSERT_TRUE(k4test::Run("wndMgr.Destroy(w)"));
		EXPECT_EQ(GetLiveScriptHandleCount(), c_dwLive + 1);
		EXPECT_EQ(f.Window("w"), nullptr);
		// The stale, forged, zero and other-kind numbers name nothing and raise nothing.
		ASSERT_TRUE(k4test::Run("other = grpText.Generate()"));
		// "t + 1" and "t ^ (1 << 40)" are altered copies of a live handle, "other" is live but
		// belongs to grpText, 2 ** 70 does not fit in 64 bits, and "'t'" is a string rather than
		// the variable t.
		for (const char* c_szHandle : {"w", "t + 1", "t ^ (1 << 40)", "0", "other", "-1", "2 ** 70", "'t'", "None"})
		{
			const std::string c_strHandle = c_szHandle;
			EXPECT_EQ(f.Eval("wndMgr.Show(" + c_strHandle + ")"), "None") << c_szHandle;
			EXPECT_EQ(f.Eval("wndMgr.GetWindowRect(" + c_strHandle + ")"), "None") << c_szHandle;
			EXPECT_EQ(f.Eval("wndMgr.GetText(" + c_strHandle + ")"), "None") << c_szHandle;
			// Here the window itself is valid and only the parent is bad, so t has to stay where
			// it was; its parent is checked after the loop.
			EXPECT_EQ(f.Eval("wndMgr.SetParent(t, " + c_strHandle + ")"), "None") << c_szHandle;
			EXPECT_EQ(f.Eval("wndMgr.Destroy(" + c_strHandle + ")"), "None") << c_szHandle;
		}
		// Had a near miss such as "t + 1" been resolved to t, the Show calls above would have made
		// it visible.
		EXPECT_FALSE(f.Window("t")->IsShow());
		EXPECT_EQ(f.Window("t")->GetParent(), f.kManager.GetLayer("UI"));
		// A layer name that does not exist and a call without arguments both answer None, and the
		// count below shows that neither leaves a handle behind.
		EXPECT_EQ(f.Eval("make('', 'NOWHERE')"), "None");
		EXPECT_EQ(f.Eval("wndMgr.Register()"), "None");
		EXPECT_EQ(GetLiveScriptHandleCount(), c_dwLive + 2);	// t and other
		// Each kind of handle is released through its own module; wndMgr.Destroy(other) in the
		// loop above left the text handle alive.
		ASSERT_TRUE(k4test::Run("grpText.Destroy(other)\nwndMgr.Destroy(t)"));
		EXPECT_EQ(GetLiveScriptHandleCount(), c_dwLive);
		f.kManager.Update();	// the queued windows are deleted
	}

	TEST(WndMgrModule, AddFlagWords)
	{
		SModuleFixture f;
		ASSERT_TRUE(k4test::Run("w = make('')"));
		UI::CWindow* pk = f.Window("w");
		// Capitals are accepted next to lower case, as in "MOVABLE" and "Dragable". Bits 4 and 128
		// have no word in this table, so the last loop expects them to stay clear.
		const struct { const char* c_szWord; uint32_t dwBit; } c_akWords[] = {
			{"MOVABLE", 1}, {"limit", 2}, {"Dragable", 8}, {"attach", 16}, {"restrict_x", 32}, {"restrict_y", 64},
			{"float", 256}, {"not_pick", 512}, {"ignore_size", 1024}, {"rtl", 2048}, {"touch_scroll", 4096}};
		uint32_t dwAll = 0;
		for (const auto& c_rk : c_akWords)
		{
			ASSERT_TRUE(k4test::Run(std::string("wndMgr.AddFlag(w, '") + c_rk.c_szWord + "')"));
			EXPECT_TRUE(pk->IsFlag(c_rk.dwBit)) << c_rk.c_szWord;
			dwAll |= c_rk.dwBit;
		}
		EXPECT_EQ(f.Eval("wndMgr.IsRTL(w)"), "1");
		// 'LTR' has no bit of its own: it takes away the 2048 that 'rtl' set, so that bit leaves
		// the expected mask too.
		ASSERT_TRUE(k4test::Run("wndMgr.AddFlag(w, 'LTR')"));
		EXPECT_EQ(f.Eval("wndMgr.IsRTL(w)"), "0");
		dwAll &= ~2048u;
		testing::internal::CaptureStderr();
		ASSERT_TRUE(k4test::Run("wndMgr.AddFlag(w, 'sticky')\nwndMgr.AddFlag(w, '')"));
		const std::string c_strErr = testing::internal::GetCapturedStderr();
		EXPECT_NE(c_strErr.find("Unknown window flag sticky"), std::string::npos) << c_strErr;
		// Walks all 32 bits and stops when the shift pushes the one out and leaves zero. Checking
		// the whole word also catches a bit that no call should have set.
		for (uint32_t dwBit = 1; dwBit; dwBit <<= 1)
			EXPECT_EQ(pk->IsFlag(dwBit), (dwAll & dwBit) != 0) << dwBit;
	}

	TEST(WndMgrModule, FontColourPackingAndLimitBiasOrder)
	{
		SModuleFixture f;
		ASSERT_TRUE(k4test::Run("t = make('TextLine')\nw = make('')"));
		auto* pkText = static_cast<UI::CTextLine*>(f.Window("t"));
		// Arguments come as red, green, blue, alpha and are stored as 0xAARRGGBB. Each is
		// multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and so 0x7F, 0.999 gives 254.745
		// and so 0xFE. NaN becomes 0, while infinities and huge values stop at the 32-bit limits,
		// whose low bytes are 0xFF at the top and 0x00 at the bottom. A single integer is stored
		// as it is.
		const struct { const char* c_szArgs; uint32_t dwColor; } c_akCases[] = {
			{"1.0, 0.5, 0.0, 1.0", 0xFFFF7F00u},
			{"0.999, 0.25, 0.75, 0.5", 0x7FFE3FBFu},
			{"2.0, -1.0, 0.0, 1.0", 0xFFFE0100u},	// low 8 bits: 510 -> 0xFE, -255 -> 0x01
			{"float('nan'), float('inf'), -float('inf'), 1e30", 0xFF00FF00u},
			{"0x12345678", 0x12345678u},
		};
		for (const auto& c_rk : c_akCases)
		{
			EXPECT_EQ(f.Eval(std::string("wndMgr.SetFontColor(t, ") + c_rk.c_szArgs + ")"), "None");
			EXPECT_EQ(pkText->GetTextInstance().GetColor(), c_rk.dwColor) << c_rk.c_szArgs;
		}
		// Wrong argument counts and types must leave the colour alone. The expected 0x12345678 is
		// what the last row of the table above stored, so a new row added after it would change
		// this check.
		for (const char* c_szArgs : {"1.0, 1.0, 1.0", "", "1.0, 1.0, 1.0, 1.0, 1.0", "'red'"})
		{
			EXPECT_EQ(f.Eval(std::string("wndMgr.SetFontColor(t, ") + c_szArgs + ")"), "None") << c_szArgs;
			EXPECT_EQ(pkText->GetTextInstance().GetColor(), 0x12345678u) << c_szArgs;
		}
		EXPECT_EQ(f.Eval("wndMgr.SetFontColor(w, 0x11223344)"), "None");	// not a text line

		// The script order is left, right, top, bottom. Four different values make any swap
		// visible.
		ASSERT_TRUE(k4test::Run("wndMgr.SetLimitBias(w, 1, 2, 3, 4)"));
		const UI::CWindow::SRect& c_rkBias = f.Window("w")->GetLimitBias();
		EXPECT_EQ(c_rkBias.left, 1);
		EXPECT_EQ(c_rkBias.right, 2);
		EXPECT_EQ(c_rkBias.top, 3);
		EXPECT_EQ(c_rkBias.bottom, 4);
	}

	TEST(WndMgrModule, RectFocusAndClassChecks)
	{
		SModuleFixture f;
		ASSERT_TRUE(k4test::Run("w = make('')\nv = make('')\nb = make('Bar3D')\nm = make('MarkBox')\nbtn = make('Button')"));
		ASSERT_TRUE(k4test::Run("wndMgr.SetWindowPosition(w, 10, 20)\nwndMgr.SetWindowSize(w, 100, 50)"));
		// The script gets x, y, width and height, not the right and bottom edges that GetRect()
		// holds in C++.
		EXPECT_EQ(f.Eval("wndMgr.GetWindowRect(w)"), "(10, 20, 100, 50)");

		f.kManager.SetFocus(f.Window("w"));
		// Naming a window only takes the focus away if that window has it, so v cannot drop the
		// focus of w. Without an argument, as further down, the focus is cleared whoever holds it.
		ASSERT_TRUE(k4test::Run("wndMgr.KillFocus(v)"));
		EXPECT_EQ(f.kManager.GetFocus(), f.Window("w"));
		ASSERT_TRUE(k4test::Run("wndMgr.KillFocus(12345)"));	// names no window: nothing
		EXPECT_EQ(f.kManager.GetFocus(), f.Window("w"));
		ASSERT_TRUE(k4test::Run("wndMgr.KillFocus(w)"));
		EXPECT_EQ(f.kManager.GetFocus(), nullptr);
		f.kManager.SetFocus(f.Window("v"));
		ASSERT_TRUE(k4test::Run("wndMgr.KillFocus()"));
		EXPECT_EQ(f.kManager.GetFocus(), nullptr);

		// SetColor: the bar with three colours needs all three, other windows take one.
		auto* pkBar = static_cast<UI::CBar3D*>(f.Window("b"));
		// A single colour is refused as a whole for this class, so the left colour does not become
		// 1. With three, the order is left, right, centre.
		ASSERT_TRUE(k4test::Run("wndMgr.SetColor(b, 1)"));
		EXPECT_NE(pkBar->GetLeftColor(), 1u);
		ASSERT_TRUE(k4test::Run("wndMgr.SetColor(b, 1, 2, 3)"));
		EXPECT_EQ(pkBar->GetLeftColor(), 1u);
		EXPECT_EQ(pkBar->GetRightColor(), 2u);
		EXPECT_EQ(pkBar->GetCenterColor(), 3u);

		// Methods of another class answer None and touch nothing.
		for (const char* c_szCall : {"wndMgr.SetScale(m, 2.0, 2.0)", "wndMgr.IsDisable(w)", "wndMgr.SetEnterToken(w, 1)",
		                             "wndMgr.SetRenderTarget(w, 300)", "wndMgr.SetRenderingMode(btn, 3)", "wndMgr.SetRenderingRect(w, 0.0, 0.0, 1.0, 1.0)",
		                             "wndMgr.SetText(btn, 'x')", "wndMgr.SetNumber(w, '5')", "wndMgr.LoadImage(btn, 'a.tga')",
		                             "wndMgr.SetUpVisual(m, 'a.tga')", "wndMgr.GetWidth(w)", "wndMgr.SetDelay(w, 3.0)",
		                             "wndMgr.SetButtonScale(btn, float('nan'), 1.0)", "wndMgr.SetButtonScale(btn, 1.0, float('inf'))"})
			EXPECT_EQ(f.Eval(c_szCall), "None") << c_szCall;
		// m was the target of SetScale and SetUpVisual above; a width of zero shows that neither
		// gave it a size.
		EXPECT_EQ(f.Window("m")->GetWidth(), 0);
		EXPECT_EQ(f.Eval("wndMgr.IsDisable(btn)"), "1");
		ASSERT_TRUE(k4test::Run("wndMgr.Disable(btn)"));
		EXPECT_EQ(f.Eval("wndMgr.IsDisable(btn)"), "0");
	}

	// The slot methods refuse other windows (a text line changes nothing), icons that are not
	// live image resources, and counts of unknown kinds.
	TEST(WndMgrModule, SlotMethodsCheckClassIconAndKind)
	{
		SModuleFixture f;
		// Slots 0, 1 and 2 lie side by side at x = 0, 32 and 64.
		ASSERT_TRUE(k4test::Run("s = make('SlotWindow')\ng = make('GridSlotWindow')\nt = make('TextLine')\n"
		                        "for n in range(3):\n    wndMgr.AppendSlot(s, n, n * 32, 0, 32, 32)\n"));
		auto* pkSlots = dynamic_cast<UI::CSlotWindow*>(f.Window("s"));
		ASSERT_NE(pkSlots, nullptr);
		ASSERT_EQ(pkSlots->GetSlotCount(), 3u);
		for (const char* c_szCall : {"wndMgr.AppendSlot(t, 0, 0, 0, 32, 32)", "wndMgr.SetCoverButton(t, 0, 'a', 'a', 'a', 'a', 1, 1)",
		                             "wndMgr.AppendSlotButton(t, 'a', 'a', 'a')", "wndMgr.EnableHighLightImage(t, 0)",
		                             "wndMgr.IsDisableCoverButton(t, 0)", "wndMgr.GetSlotCount(t)", "wndMgr.HideAllSlotButton(t)"})
			EXPECT_EQ(f.Eval(c_szCall), "None") << c_szCall;
		// The button calls above would have shown up as children of the text line.
		EXPECT_TRUE(f.Window("t")->GetChildren().empty());

		ASSERT_TRUE(k4test::Run("other = grpText.Generate()"));
		// "t" and "other" are live handles of the wrong kind, 12345 names nothing, and the last
		// two are not handles at all. The refusal comes before the slot is written, so slot 1
		// stays empty.
		for (const char* c_szIcon : {"t", "other", "12345", "-1", "'icon'"})
		{
			EXPECT_EQ(f.Eval(std::string("wndMgr.SetSlot(s, 1, 7, 1, 1, ") + c_szIcon + ")"), "None") << c_szIcon;
			EXPECT_FALSE(pkSlots->GetSlot(1)->isItem) << c_szIcon;
		}
		// Zero is the one value accepted without an image: the slot is filled with item 7 and has
		// no icon.
		ASSERT_TRUE(k4test::Run("wndMgr.SetSlot(s, 1, 7, 1, 1, 0)\ngrpText.Destroy(other)"));
		EXPECT_TRUE(pkSlots->GetSlot(1)->isItem);
		EXPECT_EQ(pkSlots->GetSlot(1)->iItemIndex, 7);

		// The arguments after the window are slot, kind and count; kind 1 puts an "m" before the
		// number.
		ASSERT_TRUE(k4test::Run("wndMgr.SetSlotCountNew(s, 1, 1, 5)"));
		ASSERT_NE(pkSlots->GetSlot(1)->pNumberLine, nullptr);
		EXPECT_EQ(pkSlots->GetSlot(1)->pNumberLine->GetNumber(), "m5");
		// The count passed here is 9, so a kind that slipped through would replace the "m5" from
		// above.
		for (const char* c_szKind : {"-1", "4", "2 ** 31 - 1"})
		{
			ASSERT_TRUE(k4test::Run(std::string("wndMgr.SetSlotCountNew(s, 1, ") + c_szKind + ", 9)"));
			EXPECT_EQ(pkSlots->GetSlot(1)->pNumberLine->GetNumber(), "m5") << c_szKind;
		}

		ASSERT_TRUE(k4test::Run("wndMgr.SelectSlot(s, 1)"));
		// The second argument is a position in the selection, not a slot number: position 0 holds
		// slot 1, and position 1 is past the end and gives -1.
		EXPECT_EQ(f.Eval("wndMgr.GetSelectedSlotNumber(s, 0)"), "1");
		EXPECT_EQ(f.Eval("wndMgr.GetSelectedSlotNumber(s, 1)"), "-1");
		// Zero and negative scales are refused like the non-finite ones, so the scale keeps its
		// initial 1.0.
		for (const char* c_szScale : {"float('nan')", "float('inf')", "0.0", "-2.0"})
		{
			ASSERT_TRUE(k4test::Run(std::string("wndMgr.SetSlotScale(s, ") + c_szScale + ")"));
			EXPECT_EQ(pkSlots->GetSlotScale(), 1.0f) << c_szScale;
		}

		testing::internal::CaptureStderr();
		// A plain slot window is not enough for ArrangeSlot, which needs the grid class. Unlike a
		// None answer alone, these two refusals also write a message to stderr.
		EXPECT_EQ(f.Eval("wndMgr.ArrangeSlot(s, 0, 2, 2, 32, 32, 0, 0)"), "None");
		EXPECT_EQ(f.Eval("wndMgr.AppendHighLightImage(t, 0, 'a', 0.1, 1.0, 1.0, 0)"), "None");
		const std::string c_strErr = testing::internal::GetCapturedStderr();
		EXPECT_NE(c_strErr.find("wndMgr.ArrangeSlot : not a grid window"), std::string::npos) << c_strErr;
		EXPECT_NE(c_strErr.find("wndMgr.AppendHighLightImage : not a slot window"), std::string::npos) << c_strErr;
		EXPECT_EQ(pkSlots->GetSlotCount(), 3u);
		// Three columns by two rows starting at 100 give the six slots 100 to 105, so 106 is the
		// first number that is missing.
		ASSERT_TRUE(k4test::Run("wndMgr.ArrangeSlot(g, 100, 3, 2, 32, 32, 0, 0)"));
		EXPECT_EQ(dynamic_cast<UI::CGridSlotWindow*>(f.Window("g"))->GetSlotCount(), 6u);
		EXPECT_EQ(f.Eval("(wndMgr.HasSlot(g, 100), wndMgr.HasSlot(g, 105), wndMgr.HasSlot(g, 106))"), "(1, 1, 0)");
	}
}
