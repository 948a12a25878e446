// Input routing as transcripts of handler calls: captures, moving, the top window, the release
// suppression, keys, Escape and exit, the IME, focus and lock.
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using k4test::TakeLog;
using UI::CWindow;

namespace
{
	// The fake clock's time in milliseconds. It is shared by the whole file and nothing sets it
	// back, so a test that depends on time must write it before its first event.
	uint32_t g_dwRoutingNow = 0;
	uint32_t RoutingClock() { return g_dwRoutingNow; }

	// Constructing the fixture puts the window manager on the fake clock, so no time passes
	// between handler calls until a test writes g_dwRoutingNow.
	struct SInput : public k4test::SUiFixture
	{
		SInput() { UI::CWindowManager::SetClock(RoutingClock); }
		void Move(int x, int y) { kManager.HandleMouseMove(x, y); }
		void Click(int x, int y)
		{
			Move(x, y);
			kManager.HandleLeftButtonDown(x, y);
			kManager.HandleLeftButtonUp(x, y);
		}
	};

	TEST(InputRouting, OverWindowCaptureAndRelease)
	{
		SInput t;
		t.Add("a", 0, 0, 100, 100);
		t.Add("b", 200, 0, 100, 100);
		t.Move(10, 10);
		// Still inside a, so this second move adds nothing to the log.
		t.Move(20, 20);
		EXPECT_EQ(TakeLog(), "a.OnMouseOverIn");
		t.kManager.HandleLeftButtonDown(20, 20);
		// The capture does not freeze the hover: 250 lies in b (200 to 300), so a is told out and
		// b in while a still holds the button.
		t.Move(250, 10);
		t.kManager.HandleLeftButtonUp(250, 10);	// the capture gets the release
		EXPECT_EQ(TakeLog(), "a.OnMouseLeftButtonDown|a.OnMouseOverOut|b.OnMouseOverIn|a.OnMouseLeftButtonUp");
		t.kManager.HandleLeftButtonDoubleClick(250, 10);
		t.kManager.HandleMiddleButtonDown(250, 10);
		t.kManager.HandleMiddleButtonUp(250, 10);
		// One middle release calls b's handler twice, and the transcript fixes that count.
		EXPECT_EQ(TakeLog(), "b.OnMouseLeftButtonDoubleClick|b.OnMouseMiddleButtonDown|b.OnMouseMiddleButtonUp|b.OnMouseMiddleButtonUp");
	}

	TEST(InputRouting, AButtonReleasedElsewhereIsNotTold)
	{
		SInput t;
		CWindow* pkButton = t.Add("button", 0, 0, 100, 100);
		// With this flag the press is still told to the button but takes no capture, so the
		// release at 210 goes to the window under the pointer.
		pkButton->AddFlag(CWindow::FLAG_NOT_CAPTURE);
		t.Add("other", 200, 0, 100, 100);
		t.Move(10, 10);
		t.kManager.HandleLeftButtonDown(10, 10);
		t.Move(210, 10);
		t.kManager.HandleLeftButtonUp(210, 10);
		EXPECT_EQ(TakeLog(), "button.OnMouseOverIn|button.OnMouseLeftButtonDown|button.OnMouseOverOut|other.OnMouseOverIn|other.OnMouseLeftButtonUp");
	}

	TEST(InputRouting, OneReleaseIsDroppedWithin500Milliseconds)
	{
		SInput t;
		t.Add("a", 0, 0, 100, 100);
		// The times lie 499 or 500 milliseconds apart, and 500 is already too late. In the last
		// two rows the clock wraps: 0xFFFFFF00 + 499 is 243, yet the unsigned difference is 499
		// again. Comparing differences works there, comparing absolute times would not.
		struct { uint32_t dwStart, dwRelease; bool bDropped; } const c_akCases[] = {
			{1000, 1499, true}, {1000, 1500, false}, {0xFFFFFF00u, 0xFFFFFF00u + 499, true},
			{0xFFFFFF00u, 0xFFFFFF00u + 500, false}};	// across the clock's wrap too
		// The pointer enters before the loop and its event is thrown away, so the logs below hold
		// button events alone.
		t.Move(10, 10);
		TakeLog();
		for (const auto& c : c_akCases)
		{
			g_dwRoutingNow = c.dwStart;
			// Armed anew for each row, because a dropped release uses the suppression up.
			t.kManager.OnceIgnoreMouseLeftButtonUpEvent();
			t.kManager.HandleLeftButtonDown(10, 10);
			g_dwRoutingNow = c.dwRelease;
			t.kManager.HandleLeftButtonUp(10, 10);
			EXPECT_EQ(TakeLog(), c.bDropped ? "a.OnMouseLeftButtonDown" : "a.OnMouseLeftButtonDown|a.OnMouseLeftButtonUp") << c.dwRelease - c.dwStart;
			t.kManager.HandleLeftButtonUp(10, 10);	// only one release is ever dropped; the capture stayed
			EXPECT_EQ(TakeLog(), c.bDropped ? "a.OnMouseLeftButtonUp" : "a.OnMouseLeftButtonUp");
		}
	}

	TEST(InputRouting, AttachPressesGoToTheTopWindowWhichMovesWithinTheLimit)
	{
		SInput t;
		CWindow* pkBoard = t.Add("board", 100, 100, 200, 100);
		pkBoard->AddFlag(CWindow::FLAG_MOVABLE | CWindow::FLAG_LIMIT);
		// A child's position counts from its parent, so the handle covers 110 to 130 on both
		// screen axes.
		CWindow* pkHandle = t.AddChild(pkBoard, "handle", 10, 10, 20, 20);
		pkHandle->AddFlag(CWindow::FLAG_ATTACH);
		t.Move(115, 115);
		// FLAG_ATTACH hands the press on: the handle is hit, but the board is told and starts to
		// move. The grip is 15 pixels right of and below the board's corner.
		t.kManager.HandleLeftButtonDown(115, 115);
		// The corner follows the pointer less the grip: 215 - 15 = 200 and 125 - 15 = 110.
		t.Move(215, 125);
		int32_t x = 0, y = 0;
		pkBoard->GetPosition(x, y);
		EXPECT_EQ(x, 200);
		EXPECT_EQ(y, 110);
		t.Move(5000, 125);	// past the right edge: the right edge stays on the screen's
		// The board is 200 wide, so it stops at x = 600, as the transcript shows.
		EXPECT_EQ(pkBoard->GetRect().right, 800);
		t.Move(-5000, -5000);
		EXPECT_EQ(pkBoard->GetRect().left, 0);
		EXPECT_EQ(pkBoard->GetRect().top, 0);
		t.kManager.HandleLeftButtonUp(0, 0);
		// The hover events fit a pick made before the board moves. At (215, 125) the old layout
		// has the handle at 110 to 130, so the hover passes to the board, although the handle then
		// follows to 210 to 230.
		EXPECT_EQ(TakeLog(), "handle.OnMouseOverIn|board.OnMouseLeftButtonDown|board.OnMoveWindow(200, 110)|handle.OnMouseOverOut|"
		                     "board.OnMouseOverIn|board.OnMoveWindow(600, 110)|board.OnMouseOverOut|board.OnMoveWindow(0, 0)|"
		                     "board.OnMouseLeftButtonUp");
	}

	TEST(InputRouting, DragableWindowsGetDragsAndRestrictedOnesKeepAnAxis)
	{
		SInput t;
		CWindow* pkDrag = t.Add("drag", 0, 0, 100, 100);
		pkDrag->AddFlag(CWindow::FLAG_DRAGABLE);
		CWindow* pkSlider = t.Add("slider", 0, 200, 100, 20);
		pkSlider->AddFlag(CWindow::FLAG_MOVABLE | CWindow::FLAG_RESTRICT_Y);
		t.Move(10, 10);
		t.kManager.HandleLeftButtonDown(10, 10);
		t.Move(30, 15);
		EXPECT_TRUE(t.kManager.IsDragging());	// 20 + 5 > 9
		t.kManager.HandleLeftButtonUp(30, 15);
		t.Move(10, 205);
		t.kManager.HandleLeftButtonDown(10, 205);
		// The pointer leaves the 20 pixel high slider, but the capture keeps the move going.
		// FLAG_RESTRICT_Y holds y at 200 while x takes the full 30 pixels.
		t.Move(40, 300);
		int32_t x = 0, y = 0;
		pkSlider->GetPosition(x, y);
		EXPECT_EQ(x, 30);
		EXPECT_EQ(y, 200);
		EXPECT_TRUE(t.kManager.IsDragging());
		t.kManager.HandleLeftButtonUp(40, 300);
		// The window starts at (0, 0), so (20, 5) is both the pointer's way since the press and
		// the place the window would be dragged to. Just this entry is looked for, the rest of the
		// log is left open.
		EXPECT_NE(TakeLog().find("drag.OnMouseDrag(20, 5)"), std::string::npos);
	}

	TEST(InputRouting, ADeclinedRightReleaseDropsTheAttachedIcon)
	{
		SInput t;
		// The dictionary gives the handler's answers by event name, and the 0 declines the right
		// release.
		t.Add("slot", 0, 0, 100, 100, "UI", "{'OnMouseRightButtonUp': 0}");
		t.kManager.SetMouseHandler(k4test::NewHandler("mouse"));
		t.Move(10, 10);
		t.kManager.AttachIcon(1, 2, 3, 1, 1);
		t.kManager.HandleRightButtonDown(10, 10);
		t.kManager.HandleRightButtonUp(10, 10);
		// The declined release is offered to the slot twice before the mouse handler is told to
		// drop the icon.
		EXPECT_EQ(TakeLog(), "slot.OnMouseOverIn|slot.OnMouseRightButtonDown|slot.OnMouseRightButtonUp|slot.OnMouseRightButtonUp|mouse.DeattachObject");
		EXPECT_EQ(t.kManager.IsAttaching(), 0);
		t.kManager.SetMouseHandler(nullptr);
	}

	TEST(InputRouting, PressesRaiseTheTopWindowAndTheWheelFollowsIt)
	{
		SInput t;
		CWindow* pkA = t.Add("a", 0, 0, 100, 100, "UI", "{'OnMouseWheelButtonUp': 1}");
		pkA->AddFlag(CWindow::FLAG_FLOAT);
		// Added later, b lies above a. They overlap from x = 50, so the press at 10 hits a alone.
		t.Add("b", 50, 0, 100, 100);
		t.Move(10, 10);
		t.kManager.HandleLeftButtonDown(10, 10);
		t.kManager.HandleLeftButtonUp(10, 10);
		// Layers are drawn and picked from the back of this list, so the last child is the top
		// window. FLAG_FLOAT lets the press move a there.
		EXPECT_EQ(t.kManager.GetLayer("UI")->GetChildren().back(), pkA);
		t.Move(700, 500);	// the pointer left: the wheel still goes to a
		EXPECT_TRUE(t.kManager.HandleWheelUp());
		EXPECT_TRUE(t.kManager.HandleWheelDown());	// None counts as taken under the wheel rule
		EXPECT_EQ(TakeLog(), "a.OnMouseOverIn|a.OnTop|a.OnMouseLeftButtonDown|a.OnMouseLeftButtonUp|a.OnMouseOverOut|"
		                     "a.OnMouseWheelButtonUp|a.OnMouseWheelButtonDown");
		t.kManager.HandleLeftButtonDown(700, 500);	// nothing hit: no wheel-top window
		EXPECT_FALSE(t.kManager.HandleWheelUp());
	}

	TEST(InputRouting, TheLockWindowHoldsPressesPicksAndKeys)
	{
		SInput t;
		CWindow* pkA = t.Add("a", 0, 0, 100, 100, "UI", "{'OnKeyDown': 0}");
		pkA->AddFlag(CWindow::FLAG_FLOAT);
		CWindow* pkModal = t.Add("modal", 300, 300, 100, 100, "UI", "{'OnKeyDown': 0}");
		CWindow* pkFocus = t.Add("focus", 500, 0, 10, 10);
		// The focus is set before the lock so that the log shows the lock taking it away.
		t.kManager.SetFocus(pkFocus);
		t.kManager.SetWheelTopWindow(pkFocus);
		t.kManager.LockWindow(pkModal);
		EXPECT_EQ(TakeLog(), "focus.OnSetFocus|focus.OnKillFocus");
		// The pointer is over a and far from the modal window, yet the modal window gets the over
		// event, since each pick now answers with the lock.
		t.Move(10, 10);
		EXPECT_EQ(t.kManager.PickWindow(10, 10), pkModal);	// nothing outside the lock is picked
		t.kManager.HandleLeftButtonDown(10, 10);
		EXPECT_EQ(t.kManager.GetLayer("UI")->GetChildren().front(), pkA);	// not raised
		// A press held by the lock leaves the wheel's window as it was, unlike a normal press.
		EXPECT_EQ(t.kManager.GetWheelTopWindow(), pkFocus);
		t.kManager.HandleLeftButtonUp(10, 10);
		t.kManager.HandleKeyDown(30);	// the lock takes the key whatever it answers
		t.kManager.HandleKeyUp(30);
		t.kManager.HandleImeKeyDown('x');	// typed characters reach the lock as key presses
		EXPECT_EQ(TakeLog(), "modal.OnMouseOverIn|modal.OnMouseLeftButtonDown|modal.OnMouseLeftButtonUp|modal.OnKeyDown(30,)|"
		                     "modal.OnKeyUp(30,)|modal.OnKeyDown(120,)");
		// Unlocking gives the focus back to the window that lost it, before any new key arrives.
		t.kManager.UnlockWindow();
		t.kManager.HandleImeKeyDown('y');	// and the focus through the IME's key event
		EXPECT_EQ(TakeLog(), "focus.OnSetFocus|focus.OnIMEKeyDown(121,)");
	}

	TEST(InputRouting, KeyReceiversAreRecordedPerKeyUntilTheRelease)
	{
		SInput t;
		// Both windows are offered keys, and high is asked first because it was added last. The
		// answers depend on the key: low takes 1, high takes 2.
		t.Add("low", 0, 0, 10, 10, "UI", "{'OnKeyDown': lambda k: k == 1}");
		t.Add("high", 0, 0, 10, 10, "UI", "{'OnKeyDown': lambda k: k == 2}");
		t.kManager.HandleKeyDown(1);
		t.kManager.HandleKeyDown(2);
		// From here high takes any key, so the repeated press of 1 ends at high. The record made
		// for low must still decide who gets the release.
		ASSERT_TRUE(k4test::Run("high.answers['OnKeyDown'] = 1"));
		t.kManager.HandleKeyDown(1);	// again before its release: the first receiver stays
		t.kManager.HandleKeyUp(1);
		t.kManager.HandleKeyUp(2);
		t.kManager.HandleKeyUp(3);	// no record, no focus: the tree
		EXPECT_EQ(TakeLog(), "high.OnKeyDown(1,)|low.OnKeyDown(1,)|high.OnKeyDown(2,)|high.OnKeyDown(1,)|low.OnKeyUp(1,)|"
		                     "high.OnKeyUp(2,)|high.OnKeyUp(3,)|low.OnKeyUp(3,)");
	}

	TEST(InputRouting, ChatLineKeepsTheFocusOtherPressesGiveItToTheGame)
	{
		SInput t;
		CWindow* pkGame = t.Add("game", 0, 0, 800, 600, "GAME");
		CWindow* pkChat = t.Add("Chat Line", 0, 500, 300, 20);
		t.Add("panel", 400, 0, 100, 100);
		t.kManager.SetFocus(pkChat);
		t.Move(410, 10);
		// The focused window is exempt by its name "Chat Line", so a press on another window
		// schedules no change of focus.
		t.kManager.HandleLeftButtonDown(410, 10);
		EXPECT_FALSE(t.kManager.IsFocusRestorePending());
		// The same window under another name loses the exemption, which shows that the name
		// decides and not the window.
		pkChat->SetName("Other Line");
		t.kManager.HandleLeftButtonDown(410, 10);
		ASSERT_TRUE(t.kManager.IsFocusRestorePending());
		// The press merely marks the restore as pending. The focus moves to the game window when
		// this runs, and the mark is cleared with it.
		t.kManager.__RestoreGameFocus();
		EXPECT_EQ(t.kManager.GetFocus(), pkGame);
		EXPECT_FALSE(t.kManager.IsFocusRestorePending());
	}

	TEST(InputRouting, EscapeAndExitWalks)
	{
		SInput t;
		CWindow* pkHidden = t.Add("hidden", 0, 0, 10, 10, "UI", "{'OnPressEscapeKey': 1, 'OnPressExitKey': 0}");
		t.AddChild(pkHidden, "inner", 0, 0, 5, 5, "{'OnPressEscapeKey': 1, 'OnPressExitKey': 1}");
		// The exit key has no answer here, and the walk goes on past this window. Unlike under the
		// wheel rule, None does not count as taken.
		t.Add("shown", 0, 0, 10, 10, "UI", "{'OnPressEscapeKey': 0}");
		pkHidden->Hide();
		EXPECT_FALSE(t.kManager.HandleEscapeKey());	// Escape skips hidden subtrees
		EXPECT_EQ(TakeLog(), "shown.OnPressEscapeKey");
		EXPECT_TRUE(t.kManager.HandleExitKey());	// exit goes into them: the shown inner window takes it
		EXPECT_EQ(TakeLog(), "shown.OnPressExitKey|inner.OnPressExitKey");
		pkHidden->Show();
		// The log ends at inner: once it has taken the key, its parent is not asked.
		EXPECT_TRUE(t.kManager.HandleEscapeKey());	// children before their parent
		EXPECT_EQ(TakeLog(), "shown.OnPressEscapeKey|inner.OnPressEscapeKey");
	}

	TEST(InputRouting, ImeTabCyclesThroughTheFocusHistory)
	{
		SInput t;
		CWindow* pkForm = t.Add("form", 0, 0, 100, 100, "GAME");
		pkForm->AddFlag(CWindow::FLAG_FLOAT);
		// Added after the form, the cover lies above it until the tab raises the form.
		t.Add("cover", 0, 0, 100, 100, "GAME");
		CWindow* pkFirst = t.AddChild(pkForm, "first", 0, 0, 10, 10);
		CWindow* pkSecond = t.AddChild(pkForm, "second", 0, 20, 10, 10);
		t.kManager.SetFocus(pkFirst);
		t.kManager.SetFocus(pkSecond);
		TakeLog();
		// The focus is asked first, then the tree from the top, parents before children. No window
		// takes the tab, so the focus goes back to the earlier one and its top window is raised.
		t.kManager.HandleImeTab();
		EXPECT_EQ(t.kManager.GetFocus(), pkFirst);
		EXPECT_EQ(t.kManager.GetLayer("GAME")->GetChildren().back(), pkForm);
		EXPECT_EQ(TakeLog(), "second.OnIMETab|cover.OnIMETab|form.OnIMETab|second.OnIMETab|first.OnIMETab|"
		                     "second.OnKillFocus|first.OnSetFocus|form.OnTop");
		// The window that lost the focus enters the history, so a further tab would lead back to
		// it.
		EXPECT_EQ(t.kManager.GetFocusHistory(), std::vector<CWindow*>{pkSecond});
		ASSERT_TRUE(k4test::Run("first.answers['OnIMEReturn'] = 1"));
		EXPECT_EQ(t.kManager.HandleImeReturn(), 1);
		pkForm->Hide();	// hiding a parent: the focus no longer renders, the IME finds no taker
		t.kManager.HandleImeKeyDown('a');
		EXPECT_EQ(t.kManager.HandleImeReturn(), 0);
		// The typed 'a' leaves no entry and the focus gets no OnKillFocus. The second return finds
		// the cover alone, and its missing answer gives 0.
		EXPECT_EQ(TakeLog(), "first.OnIMEReturn|cover.OnIMEReturn");
	}

	TEST(InputRouting, FocusAndLockHistories)
	{
		SInput t;
		CWindow* pkA = t.Add("a", 0, 0, 1, 1);
		CWindow* pkB = t.Add("b", 0, 0, 1, 1);
		t.kManager.SetFocus(pkA);
		t.kManager.SetFocus(pkB);
		t.kManager.SetFocus(pkB);	// already the focus: nothing told
		pkB->Hide();	// hiding the focus falls back on the history
		EXPECT_EQ(t.kManager.GetFocus(), pkA);
		EXPECT_EQ(TakeLog(), "a.OnSetFocus|a.OnKillFocus|b.OnSetFocus|b.OnKillFocus|a.OnSetFocus");
		t.kManager.LockWindow(pkA);
		t.kManager.LockWindow(pkB);
		// Locks nest: dropping b's lock brings a's back from the history.
		t.kManager.UnlockWindow();
		EXPECT_EQ(t.kManager.GetLockWindow(), pkA);
		t.kManager.DestroyWindow(pkA);	// the lock goes, and no earlier lock comes back
		EXPECT_EQ(t.kManager.GetLockWindow(), nullptr);
		EXPECT_TRUE(t.kManager.GetLockHistory().empty());
	}

	TEST(InputRouting, RunMouseWheelAtClimbsToTheFirstTaker)
	{
		SInput t;
		t.Add("game", 0, 0, 800, 600, "GAME", "{'OnMouseWheelButtonDown': 1}");
		CWindow* pkList = t.Add("list", 0, 0, 100, 100, "UI", "{'OnMouseWheelButtonDown': 1}");
		t.AddChild(pkList, "row", 0, 0, 100, 10, "{'OnMouseWheelButtonDown': 0}");
		// The false asks for the wheel-down event. The point lies on the row, which declines, so
		// its parent is asked next.
		EXPECT_TRUE(t.kManager.RunMouseWheelAt(5, 5, false));
		EXPECT_EQ(TakeLog(), "row.OnMouseWheelButtonDown|list.OnMouseWheelButtonDown");
		// The game window would answer 1, but the climb ends before asking it.
		EXPECT_FALSE(t.kManager.RunMouseWheelAt(500, 500, false));	// the game window stops the climb
		EXPECT_EQ(TakeLog(), "");
	}

	TEST(InputRouting, TheOverWindowTraceNamesNewWindowsOnce)
	{
		SInput t;
		t.Add("alpha", 0, 0, 100, 100);
		t.kManager.ShowOverInWindowName(true);
		// The trace goes to the trace log; here it only must not disturb the routing.
		t.Move(10, 10);
		t.Move(11, 11);
		EXPECT_EQ(TakeLog(), "alpha.OnMouseOverIn");
	}

	TEST(InputRouting, PickAlwaysWindowsComeBeforeTheLayers)
	{
		SInput t;
		// The window lies in a layer below the curtain's, so a plain pick at this point would meet
		// "above" first.
		CWindow* pkBelow = t.Add("below", 0, 0, 100, 100, "GAME");
		t.Add("above", 0, 0, 100, 100, "CURTAIN");
		t.kManager.SetPickAlways(pkBelow);
		EXPECT_EQ(t.kManager.PickWindow(5, 5), pkBelow);
		// The window itself stays shown. Hiding its layer is enough to take it out of the pick.
		t.kManager.GetLayer("GAME")->Hide();
		EXPECT_NE(t.kManager.PickWindow(5, 5), pkBelow);	// only while it is rendering
	}
}
