// The slot window without a device: pointer input as transcripts of its script events (hover,
// clicks, drags and taps of attached icons, slot and cover buttons), and tables of its slot
// operations, cool times, finish effects, countdown texts and scaling.
#include "UiTestSupport.h"

#include "ui/SlotCoolTime.h"
#include "ui/SlotDecorations.h"
#include "ui/SlotWindow.h"

#include "graphics/GraphicExpandedImageInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using k4test::TakeLog;
using UI::CSlotWindow;
using UI::SSlotEntry;

namespace
{
	// The slot window's time in seconds, set to 100 by each new SSlots. Tests move it by hand and
	// then render or update.
	float g_fNow = 0.0f;
	float FakeSeconds() { return g_fNow; }

	// A slot window at (100, 100) of 200 x 100 with 32-pixel slots 0..3 in a row (40 apart),
	// slot 0 and 2 holding items 11 and 12.
	struct SSlots : public k4test::SUiFixture
	{
		// A test may destroy this window itself, so the destructor asks the manager whether it is
		// still live.
		CSlotWindow* pkWindow = nullptr;

		SSlots()
		{
			// Starting above zero leaves room for cool times that began earlier, such as one
			// started at 95.
			g_fNow = 100.0f;
			CSlotWindow::SetSecondsClock(FakeSeconds);
			pkWindow = kManager.RegisterSlotWindow(k4test::NewHandler("slots"), "UI");
			// The slots fill just the top 32 pixels and end at x = 252, so a point such as y = 180
			// is in the window but under no slot.
			pkWindow->SetSize(200, 100);
			pkWindow->SetPosition(100, 100);
			pkWindow->Show();
			for (uint32_t i = 0; i < 4; ++i)
				pkWindow->AppendSlot(i, int32_t(i) * 40, 0, 32, 32);
			pkWindow->SetSlot(0, 11, 1, 1, nullptr);
			pkWindow->SetSlot(2, 12, 1, 1, nullptr);
			kManager.SetMouseHandler(k4test::NewHandler("mouse"));
			// Drops the events of the setup, so each test's log starts empty.
			TakeLog();
		}
		// The glows' images went back to their pool with the window: the pool is emptied here.
		~SSlots()
		{
			if (kManager.IsLive(pkWindow))
				kManager.DestroyWindow(pkWindow);
			// The update carries out the queued deletion. It must run before the pool is
			// destroyed, as the images return to the pool when the window goes.
			kManager.Update();
			CGraphicExpandedImageInstance::DestroyPool();
			kManager.SetMouseHandler(nullptr);
			// The clock is static and outlives the fixture, so the fake one is taken off here.
			CSlotWindow::SetSecondsClock(nullptr);
		}
		// The pointer over slot n's middle (plus an offset).
		int X(uint32_t n, int dx = 0) const { return 100 + int(n) * 40 + 16 + dx; }
		int Y() const { return 116; }
		void Move(int x, int y) { kManager.HandleMouseMove(x, y); }
		// The move comes first, so the hover events stand in the log before those of the press.
		void Press(int x, int y) { Move(x, y); kManager.HandleLeftButtonDown(x, y); }
		void Release(int x, int y) { Move(x, y); kManager.HandleLeftButtonUp(x, y); }
	};

	TEST(SlotWindowInput, HoverSendsOneOverInPerSlotAndOutBeforeTheNext)
	{
		SSlots t;
		// The offsets 0, 1 and 2 all stay inside slot 0, so twenty moves make one item-in event.
		for (int i = 0; i < 20; ++i)
			t.Move(t.X(0, i % 3), t.Y());
		EXPECT_EQ(TakeLog(), "slots.OnMouseOverIn|slots.OnOverInItem(0,)");	// the window's own entry event too
		t.Move(t.X(1), t.Y());
		t.Move(t.X(1, 1), t.Y());
		EXPECT_EQ(TakeLog(), "slots.OnOverOutItem|slots.OnOverIn(1,)");
		t.Move(t.X(2), t.Y());	// from an empty slot to an item: no "OnOverOut", as written
		t.Move(t.X(2), 180);		// inside the window, under no slot
		t.Move(500, 500);		// out of the window
		// The closing OnOverOut belongs to slot 1. Its hover was still held while the pointer was
		// over the item in slot 2.
		EXPECT_EQ(TakeLog(), "slots.OnOverInItem(2,)|slots.OnOverOutItem|slots.OnOverOut");
	}

	TEST(SlotWindowInput, ClicksDoubleClicksAndTheRightButton)
	{
		SSlots t;
		t.pkWindow->LockSlot(2);
		t.Press(t.X(0), t.Y());
		t.Release(t.X(0), t.Y());
		t.Press(t.X(1), t.Y());
		t.Release(t.X(1), t.Y());
		t.Press(t.X(2), t.Y());	// locked: answered as an empty slot
		t.Release(t.X(2), t.Y());
		EXPECT_EQ(TakeLog(), "slots.OnMouseOverIn|slots.OnOverInItem(0,)|slots.OnSelectItemSlot(0,)|slots.OnOverOutItem|slots.OnOverIn(1,)|"
		                     "slots.OnSelectEmptySlot(1,)|slots.OnOverInItem(2,)|slots.OnSelectEmptySlot(2,)");
		// No move comes before these, so the hover is still on slot 2. The slot is found from the
		// coordinates of the double click itself.
		t.kManager.HandleLeftButtonDoubleClick(t.X(0), t.Y());
		t.kManager.HandleLeftButtonDoubleClick(t.X(1), t.Y());	// empty: nothing
		EXPECT_EQ(TakeLog(), "slots.OnUseSlot(0,)");
		t.Move(t.X(0), t.Y());
		t.kManager.HandleRightButtonDown(t.X(0), t.Y());
		t.Move(t.X(1), t.Y());
		// Right clicks are reported on the press, the item form for a filled slot and the empty
		// form for the other.
		t.kManager.HandleRightButtonDown(t.X(1), t.Y());
		// The empty slot 1 is still the hovered empty slot (an item-in ends the hover step early).
		EXPECT_EQ(TakeLog(), "slots.OnOverInItem(0,)|slots.OnUnselectItemSlot(0,)|slots.OnOverOutItem|slots.OnUnselectEmptySlot(1,)");
	}

	TEST(SlotWindowInput, LockedStateTogglesOnlyItsBit)
	{
		SSlots t;
		// Unlocking a slot that is not locked must leave its state at 0. Flipping the bit instead
		// of clearing it would lock the slot here.
		t.pkWindow->UnlockSlot(0);
		EXPECT_EQ(t.pkWindow->GetSlot(0)->dwState, 0u);
		t.pkWindow->DisableSlot(0);
		t.pkWindow->LockSlot(0);
		t.pkWindow->UnlockSlot(0);
		EXPECT_EQ(t.pkWindow->GetSlot(0)->dwState, uint32_t(SSlotEntry::STATE_DISABLE));
	}

	TEST(SlotWindowInput, AttachedIconsDropAtTenPixelsAndTapBelow)
	{
		SSlots t;
		// The way is counted as |dx| + |dy|: 6 + 4 = 10 is a drop even onto the slot it came from,
		// 5 + 4 = 9 is a tap. In a straight line both would be under ten. The last row ends at y =
		// 176, in the window but below the slots.
		struct { const char* c_szName; int dx, dy; uint32_t dwTarget; const char* c_szExpected; } const c_akCases[] = {
			{"item to an empty slot", 40, 0, 1, "slots.OnSelectEmptySlot(1,)"},
			{"item onto an item", 80, 0, 2, "slots.OnSelectItemSlot(2,)|slots.OnOverOutItem"},
			{"exactly ten pixels", 6, 4, 0, "slots.OnSelectItemSlot(0,)|slots.OnOverOutItem"},
			{"a tap under ten", 5, 4, 0, "slots.OnTapItemSlot(0,)"},
			{"no slot under the release", 0, 60, 0, "mouse.DeattachObject"},
		};
		for (const auto& c : c_akCases)
		{
			// Leaves the window first, so that each row begins without a hovered slot.
			t.Move(500, 500);
			t.Press(t.X(0), t.Y());
			t.kManager.AttachIcon(1, 11, 0, 1, 1);	// what the script does on the selection
			TakeLog();
			t.kManager.HandleMouseMove(t.X(0) + c.dx, t.Y() + c.dy);
			TakeLog();
			t.kManager.HandleLeftButtonUp(t.X(0) + c.dx, t.Y() + c.dy);
			EXPECT_EQ(TakeLog(), c.c_szExpected) << c.c_szName;
			// Neither a selection nor a tap removes the icon by itself, so it is taken off before
			// the next row's press.
			t.kManager.SetAttachingFlag(0);
		}
		// The press itself with an icon attached: the selection, then the item-out step.
		t.kManager.AttachIcon(1, 11, 0, 1, 1);
		t.Move(t.X(2), t.Y());
		TakeLog();
		t.kManager.HandleLeftButtonDown(t.X(2), t.Y());
		// A press with an icon attached answers at once, before any release.
		EXPECT_EQ(TakeLog(), "slots.OnSelectItemSlot(2,)|slots.OnOverOutItem");
		t.Move(t.X(3), 180);
		TakeLog();
		t.kManager.HandleLeftButtonDown(t.X(3), 180);	// a press under no slot drops the icon
		EXPECT_EQ(TakeLog(), "mouse.DeattachObject");
	}

	TEST(SlotWindowInput, DropsReachTheSlotWindowUnderThePointer)
	{
		SSlots t;
		CSlotWindow* pkOther = t.kManager.RegisterSlotWindow(k4test::NewHandler("other"), "UI");
		pkOther->SetSize(100, 50);
		pkOther->SetPosition(400, 100);
		pkOther->Show();
		pkOther->AppendSlot(7, 0, 0, 32, 32);
		t.Press(t.X(0), t.Y());
		t.kManager.AttachIcon(1, 11, 0, 1, 1);
		// The press left the capture with the first window, but the pointer is now over the other
		// one, at the middle of its slot 7.
		t.Move(416, 116);
		TakeLog();
		t.kManager.HandleLeftButtonUp(416, 116);
		// The drop is told to the window under the pointer, and the first window logs nothing.
		EXPECT_EQ(TakeLog(), "other.OnSelectEmptySlot(7,)");
	}

	TEST(SlotWindowInput, SlotButtonReportsOnePressEvenWhenAnIconGotAttached)
	{
		SSlots t;
		t.pkWindow->AppendSlotButton("", "", "");
		// One button exists for each slot after the append, and this shows the one of slot 0.
		t.pkWindow->ShowSlotButton(0);
		UI::CButton* pkButton = t.pkWindow->GetSlotButton(0);
		ASSERT_NE(pkButton, nullptr);
		EXPECT_TRUE(pkButton->IsFlag(UI::CWindow::FLAG_FLOAT));
		// Without a size the button could not be hit at (105, 124), which lies within its 101 to
		// 111 by 119 to 129.
		pkButton->SetSize(10, 10);
		t.pkWindow->OnRender();	// places it at (x + 1, y + 19)
		EXPECT_EQ(pkButton->GetRect().left, 101);
		EXPECT_EQ(pkButton->GetRect().top, 119);
		t.Move(105, 124);
		// The window's own OnMouseOverIn is missing here, because the pointer went straight onto
		// the button.
		EXPECT_EQ(TakeLog(), "slots.OnOverInItem(0,)");	// the button's hover is the slot's
		t.kManager.HandleLeftButtonDown(105, 124);
		// Stands for a script that attaches an icon between press and release. The press began
		// without one, so its release must still be reported.
		t.kManager.AttachIcon(1, 11, 0, 1, 1);
		t.kManager.HandleLeftButtonUp(105, 124);
		// A release without a press of its own reports nothing more.
		t.kManager.HandleLeftButtonUp(105, 124);
		EXPECT_EQ(TakeLog(), "slots.OnPressedSlotButton(0,)");
		t.kManager.HandleLeftButtonDown(105, 124);	// no press while an icon is attached
		t.kManager.HandleLeftButtonUp(105, 124);
		// The click does not fall through to the slot either: no selection and no dropped icon.
		EXPECT_EQ(TakeLog(), "");
		t.kManager.SetAttachingFlag(0);
		t.Move(500, 500);
		EXPECT_EQ(TakeLog(), "slots.OnOverOutItem");
	}

	TEST(SlotWindowInput, CoverButtonFlagsDecideWhoTakesTheButtons)
	{
		// With the left flag on, the cover holds the press and the slot is selected on the
		// release. With it off, the press passes through and selects at once. The right button is
		// reported on the release in both rows, and its flag shows only in whether the cover looks
		// pressed.
		struct { bool bLeft, bRight; const char* c_szLeftDown; const char* c_szLeftUp; const char* c_szRightDown; const char* c_szRightUp; } const c_akCases[] = {
			{true, true, "", "slots.OnSelectItemSlot(0,)", "", "slots.OnUnselectItemSlot(0,)"},
			{false, false, "slots.OnSelectItemSlot(0,)", "", "", "slots.OnUnselectItemSlot(0,)"},
		};
		for (const auto& c : c_akCases)
		{
			// Each row gets its own fixture, so no pressed or disabled cover is carried over.
			SSlots t;
			t.pkWindow->SetCoverButton(0, "", "", "", "", c.bLeft, c.bRight);
			UI::CButton* pkCover = t.pkWindow->GetCoverButton(0);
			ASSERT_NE(pkCover, nullptr);
			pkCover->SetSize(32, 32);
			// Rendering lays the cover over its slot, so it has to run before the pointer is used.
			t.pkWindow->OnRender();
			t.Move(t.X(0), t.Y());
			TakeLog();
			t.kManager.HandleLeftButtonDown(t.X(0), t.Y());
			EXPECT_EQ(TakeLog(), c.c_szLeftDown) << c.bLeft;
			EXPECT_EQ(pkCover->IsPressed(), c.bLeft);
			t.kManager.HandleLeftButtonUp(t.X(0), t.Y());
			EXPECT_EQ(TakeLog(), c.c_szLeftUp) << c.bLeft;
			t.kManager.HandleRightButtonDown(t.X(0), t.Y());
			EXPECT_EQ(TakeLog(), c.c_szRightDown);
			EXPECT_EQ(pkCover->IsPressed(), c.bRight);
			t.kManager.HandleRightButtonUp(t.X(0), t.Y());
			// After the slot's own event the right release still ends at the mouse handler, even
			// though no icon is attached.
			EXPECT_EQ(TakeLog(), std::string(c.c_szRightUp) + "|mouse.DeattachObject");
			EXPECT_FALSE(pkCover->IsPressed());
			// Disabled, the cover takes nothing; its enabled flag is what the query answers.
			t.pkWindow->DisableCoverButton(0);
			EXPECT_FALSE(t.pkWindow->IsDisableCoverButton(0));
			t.kManager.HandleLeftButtonDown(t.X(0), t.Y());
			t.kManager.HandleLeftButtonUp(t.X(0), t.Y());
			// The slot under the disabled cover gets no selection either.
			EXPECT_EQ(TakeLog(), "");
			t.pkWindow->EnableCoverButton(0);
			EXPECT_TRUE(t.pkWindow->IsDisableCoverButton(0));
		}
	}

	TEST(SlotWindowInput, RefreshSendsTheHoverAgain)
	{
		SSlots t;
		t.Move(t.X(0), t.Y());
		TakeLog();
		// The pointer has not moved. The item under it is told out and in again, so a script can
		// show its new content.
		t.pkWindow->RefreshSlot();
		EXPECT_EQ(TakeLog(), "slots.OnOverOutItem|slots.OnOverInItem(0,)");
		t.pkWindow->Hide();
		// A hidden window sends nothing, and hiding it sent no item-out either.
		t.pkWindow->RefreshSlot();
		EXPECT_EQ(TakeLog(), "");
	}

	// ---- tables ---------------------------------------------------------------------------------

	TEST(SlotWindowSlots, SetSlotWithTheSameItemKeepsTheSlotAnotherClearsIt)
	{
		SSlots t;
		t.pkWindow->SetSlot(1, 5, 2, 3, nullptr);
		t.pkWindow->SetSlotCount(1, 7);
		t.pkWindow->SetSlotCoolTime(1, 10.0f);
		t.pkWindow->ActivateSlot(1);
		t.pkWindow->LockSlot(1);
		t.pkWindow->SetSlot(1, 5, 1, 1, nullptr);	// same item: only the state bits cleared
		// SetSlot changes the entry in place, so this pointer remains good through the later
		// calls, which append no slot.
		const SSlotEntry* c_pk = t.pkWindow->GetSlot(1);
		EXPECT_EQ(c_pk->dwState, 0u);
		// The new sizes of 1 and 1 are ignored for the same item.
		EXPECT_EQ(c_pk->byxPlacedItemSize, 2);
		EXPECT_EQ(c_pk->byyPlacedItemSize, 3);
		EXPECT_EQ(c_pk->fCoolTime, 10.0f);
		EXPECT_TRUE(c_pk->bActive);
		ASSERT_NE(c_pk->pNumberLine, nullptr);
		EXPECT_EQ(c_pk->pNumberLine->GetNumber(), "7");
		// The 9 is clamped to 3 and the -4 to 1. The cool time and the activation go, while the
		// number line with its 7 stays.
		t.pkWindow->SetSlot(1, 6, 9, -4, nullptr);	// another item: cleared first, the count kept
		EXPECT_EQ(c_pk->iItemIndex, 6);
		EXPECT_EQ(c_pk->byxPlacedItemSize, 3);	// sizes clamped to 1..3
		EXPECT_EQ(c_pk->byyPlacedItemSize, 1);
		EXPECT_EQ(c_pk->fCoolTime, 0.0f);
		EXPECT_FALSE(c_pk->bActive);
		ASSERT_NE(c_pk->pNumberLine, nullptr);
		EXPECT_EQ(c_pk->pNumberLine->GetNumber(), "7");
		t.pkWindow->SetSlot(99, 1, 1, 1, nullptr);	// no such slot: nothing
		EXPECT_EQ(t.pkWindow->GetSlotCount(), 4u);
	}

	TEST(SlotWindowSlots, CountsByKind)
	{
		SSlots t;
		// Kind 0 shows the bare count, kinds 1 and 2 put a letter before it, and the other kinds
		// tested show "p" whatever the count. A count of 0 gives no number line at all.
		struct { int iKind, iCount; const char* c_szText; } const c_akCases[] = {
			{0, 12, "12"}, {1, 3, "m3"}, {2, 4, "g4"}, {3, 9, "p"}, {4, 5, "p"}, {-1, 5, "p"}, {0, -2, "-2"}, {2, 0, nullptr}, {7, 0, nullptr}};
		// The rows share slot 0 and build on each other: {2, 0} has to remove the line that "-2"
		// left behind.
		for (const auto& c : c_akCases)
		{
			t.pkWindow->SetSlotCountNew(0, c.iKind, c.iCount);
			const SSlotEntry* c_pk = t.pkWindow->GetSlot(0);
			if (!c.c_szText)
				EXPECT_EQ(c_pk->pNumberLine, nullptr) << c.iKind;
			else
			{
				ASSERT_NE(c_pk->pNumberLine, nullptr) << c.iKind;
				EXPECT_EQ(c_pk->pNumberLine->GetNumber(), c.c_szText) << c.iKind << " " << c.iCount;
			}
		}
		t.pkWindow->SetSlotCount(0, 2147483647);
		EXPECT_EQ(t.pkWindow->GetSlot(0)->pNumberLine->GetNumber(), "2147483647");
	}

	TEST(SlotWindowSlots, DuplicateNumbersFindTheFirstSlot)
	{
		SSlots t;
		// A second slot with number 0 is accepted and goes to the end of the list, so calls by
		// number reach the first one alone.
		t.pkWindow->AppendSlot(0, 160, 0, 32, 32);
		t.pkWindow->LockSlot(0);
		EXPECT_TRUE(t.pkWindow->GetSlots().front().HasState(SSlotEntry::STATE_LOCK));
		EXPECT_FALSE(t.pkWindow->GetSlots().back().HasState(SSlotEntry::STATE_LOCK));
	}

	TEST(SlotWindowSlots, SelectionTogglesAndSkipsEmptySlots)
	{
		SSlots t;
		t.pkWindow->SelectSlot(2);
		t.pkWindow->SelectSlot(1);	// empty
		t.pkWindow->SelectSlot(0);
		// The list keeps the order of selection, not that of the slot numbers.
		EXPECT_EQ(t.pkWindow->GetSelectedList(), (std::vector<uint32_t>{2, 0}));
		EXPECT_EQ(t.pkWindow->GetSelectedSlotNumber(1), 0u);
		// The argument is an index into the list. Past its end the answer is 0xFFFFFFFF, which
		// cannot be confused with slot 0.
		EXPECT_EQ(t.pkWindow->GetSelectedSlotNumber(2), 0xFFFFFFFFu);
		t.pkWindow->SelectSlot(2);
		EXPECT_FALSE(t.pkWindow->IsSelectedSlot(2));
		EXPECT_EQ(t.pkWindow->GetSelectedSlotCount(), 1u);
		t.pkWindow->ClearAllSlot();	// the selection stays
		EXPECT_EQ(t.pkWindow->GetSelectedSlotCount(), 1u);
	}

	TEST(SlotWindowSlots, ColourTypes)
	{
		// The last two rows show that types outside 0 to 6 fall back to white, the same as type 1.
		const struct { int iType; float afRGBA[4]; } c_akCases[] = {
			{0, {1.0f, 88 / 255.0f, 9 / 255.0f, 0.5f}}, {1, {1, 1, 1, 0.5f}}, {2, {169 / 255.0f, 0, 0, 0.5f}}, {3, {0, 1, 0, 0.5f}},
			{4, {1, 1, 0, 0.5f}}, {5, {0, 1, 1, 0.5f}}, {6, {1, 0, 1, 0.5f}}, {7, {1, 1, 1, 0.5f}}, {-3, {1, 1, 1, 0.5f}}};
		SSlots t;
		for (const auto& c : c_akCases)
		{
			t.pkWindow->SetSlotDiffuseColorR(1, c.iType);
			for (int i = 0; i < 4; ++i)
				EXPECT_FLOAT_EQ(t.pkWindow->GetSlot(1)->afActiveColorR[i], c.afRGBA[i]) << c.iType;
		}
		t.pkWindow->SetSlotDiffuseColorR(1, 2);
		// Both colours are set to type 2, so that the clear below can be seen to reset one and
		// leave the other.
		t.pkWindow->SetSlotDiffuseColor(1, 2);
		t.pkWindow->ClearSlot(1);	// kind 0's colour back to white, kind 1's kept
		EXPECT_FLOAT_EQ(t.pkWindow->GetSlot(1)->afActiveColor[0], 1.0f);
		EXPECT_FLOAT_EQ(t.pkWindow->GetSlot(1)->afActiveColorR[1], 0.0f);
		EXPECT_EQ(t.pkWindow->GetSlot(1)->dwAnchorSlotNumber, 0xFFFFFFFFu);
	}

	TEST(SlotWindowCoolTime, StoredCoolTimesRestoreAndTransfer)
	{
		SSlots t;
		CSlotWindow& w = *t.pkWindow;
		// The fourth argument is the time already elapsed: 100 - 5 gives the start of 95.
		w.StoreSlotCoolTime(1, 0, 30.0f, 5.0f);	// started at 95
		w.StoreSlotCoolTime(1, 2, 8.0f);
		w.StoreSlotCoolTime(1, 9, 4.0f);		// no slot 9: the restore stops there
		w.AppendSlot(20, 160, 40, 32, 32);
		w.StoreSlotCoolTime(1, 20, 6.0f);
		// Slot 1 is stored under another key, so restoring key 1 must not touch it.
		w.StoreSlotCoolTime(2, 1, 7.0f);
		EXPECT_EQ(w.GetSlot(0)->fCoolTime, 0.0f);	// storing leaves the slots alone
		// Activation is written through to the stored entry of the slot as well, and deactivation
		// takes it out again.
		w.ActivateSlot(2);
		EXPECT_TRUE(w.GetStoredCoolTimes().at(1).at(2).bActive);
		w.DeactivateSlot(2);
		w.ActivateSlot(0);
		w.DeactivateSlot(20);
		w.RestoreSlotCoolTime(1);
		EXPECT_EQ(w.GetSlot(0)->fCoolTime, 30.0f);
		EXPECT_EQ(w.GetSlot(0)->fStartCoolTime, 95.0f);
		EXPECT_TRUE(w.GetSlot(0)->bActive);
		EXPECT_EQ(w.GetSlot(2)->fCoolTime, 8.0f);
		EXPECT_FALSE(w.GetSlot(2)->bActive);
		// Slot 20 exists and was stored, but the restore had already ended at slot 9.
		EXPECT_EQ(w.GetSlot(20)->fCoolTime, 0.0f);	// after the missing slot
		w.RestoreSlotCoolTime(5);	// unknown key: created empty, no slot changes
		EXPECT_EQ(w.GetStoredCoolTimes().count(5), 1u);
		EXPECT_EQ(w.GetSlot(1)->fCoolTime, 0.0f);

		// The rows run in this order on one window. The first three must leave slot 0's entry in
		// place, so that the last can carry it to slot 1.
		struct { uint32_t dwFrom, dwTo; bool bSourceEntryAfter; } const c_akTransfers[] = {
			{1, 3, false},	// slot 1's entry is under key 2 only: nothing moves
			{0, 7, true},	// no destination slot
			{0, 0, true},	// onto itself: nothing lost
			{0, 1, false},
		};
		for (const auto& c : c_akTransfers)
		{
			w.TransferSlotCoolTime(c.dwFrom, c.dwTo);
			EXPECT_EQ(w.GetStoredCoolTimes().at(1).count(c.dwFrom) != 0, c.bSourceEntryAfter) << c.dwFrom << c.dwTo;
		}
		EXPECT_EQ(w.GetSlot(3)->fCoolTime, 0.0f);
		EXPECT_EQ(w.GetSlot(0)->fCoolTime, 0.0f);
		// The transfer keeps the original start along with the length, so the cool time goes on
		// and does not begin anew.
		EXPECT_EQ(w.GetSlot(1)->fCoolTime, 30.0f);
		EXPECT_EQ(w.GetSlot(1)->fStartCoolTime, 95.0f);
		EXPECT_TRUE(w.GetStoredCoolTimes().at(1).at(1).bActive);
		// The move was made under key 1, and slot 1's entry under key 2 keeps its 7 seconds.
		EXPECT_EQ(w.GetStoredCoolTimes().at(2).at(1).fCoolTime, 7.0f);
	}

	TEST(SlotWindowCoolTime, FinishEffectOnlyWhenFoundLessThanASecondLate)
	{
		// The cool time ends at 110. At 109 it still runs, from 110 up to but not including 111 it
		// ends with an effect, and later it ends silently.
		struct { float fSeenAt; bool bEffect; } const c_akCases[] = {{109.0f, false}, {110.0f, true}, {110.99f, true}, {111.0f, false}, {500.0f, false}};
		for (const auto& c : c_akCases)
		{
			SSlots t;
			t.pkWindow->SetSlotCoolTime(0, 10.0f);	// 100 to 110
			g_fNow = c.fSeenAt;
			// The end is noticed while rendering, so a window not rendered in time shows no
			// effect.
			t.pkWindow->OnRender();
			const bool c_bRunning = c.fSeenAt < 110.0f;
			EXPECT_EQ(t.pkWindow->GetSlot(0)->fCoolTime, c_bRunning ? 10.0f : 0.0f) << c.fSeenAt;
			EXPECT_EQ(t.pkWindow->GetFinishEffect(0) != nullptr, c.bEffect) << c.fSeenAt;
		}
		SSlots t;
		// With 9.5 seconds elapsed it ends at 100.5, so the render at 100.6 is a tenth late and
		// still gets the effect.
		t.pkWindow->SetSlotCoolTime(0, 10.0f, 9.5f);	// the elapsed part counts
		g_fNow = 100.6f;
		t.pkWindow->OnRender();
		ASSERT_NE(t.pkWindow->GetFinishEffect(0), nullptr);
		EXPECT_EQ(t.pkWindow->GetFinishEffect(0)->GetParent(), t.pkWindow);	// placed by it, not its child
		EXPECT_EQ(t.pkWindow->GetChildren().size(), 0u);
		// Its last frame queues it; the next update of the window deletes it.
		static_cast<CSlotWindow::CCoolTimeFinishEffect*>(t.pkWindow->GetFinishEffect(0))->OnEndFrame();
		// The call above runs on the effect itself, which must not be deleted until it has
		// returned.
		EXPECT_NE(t.pkWindow->GetFinishEffect(0), nullptr);
		t.pkWindow->OnUpdate();
		EXPECT_EQ(t.pkWindow->GetFinishEffect(0), nullptr);
	}

	TEST(SlotWindowCoolTime, CountdownTexts)
	{
		const float c_fNaN = std::numeric_limits<float>::quiet_NaN();
		const float c_fInf = std::numeric_limits<float>::infinity();
		// Values are rounded up: 99.5 gives 100 and 9.2 gives 10. Below 3 a tenth is shown, so
		// 2.96 becomes 3.0 and 1.25 becomes 1.3. From 100 on, 2 for 100 and 3 for 125 fit whole
		// sixties rounded up. The warning starts at 9. Huge values stop at the largest int, and
		// NaN counts as 0.
		struct { float fRemaining; const char* c_szText; bool bWarning; } const c_akCases[] = {
			{99.5f, "100", false}, {100.0f, "2d", false}, {125.0f, "3d", false}, {10.0f, "10", false}, {9.2f, "10", false},
			{9.0f, "9", true}, {3.0f, "3", true}, {2.96f, "3.0", true}, {1.25f, "1.3", true}, {0.01f, "0.1", true},
			{1e30f, "2147483647d", false}, {c_fInf, "2147483647d", false}, {c_fNaN, "0d", false}};
		for (const auto& c : c_akCases)
		{
			// Preset to the wrong answer, so a call that leaves it unwritten fails.
			bool bWarning = !c.bWarning;
			EXPECT_EQ(FormatCoolTimeText(c.fRemaining, &bWarning), c.c_szText) << c.fRemaining;
			EXPECT_EQ(bWarning, c.bWarning) << c.fRemaining;
		}
	}

	TEST(SlotWindowCoolTime, WithCoolTimeTextOffNoTextIsCached)
	{
		class CNoFont : public ICoolTimeFontProvider
		{
		public:
			CResource* GetCoolTimeFont() override { return nullptr; }
		} kProvider;
		// Emptied first, so that the size below counts what this one call added.
		ClearCoolTimeTextCache();
		RenderCoolTimeText(10.0f, 10.0f, 5.0f);
		EXPECT_EQ(GetCoolTimeTextCacheSize(), 0u);
	}

	TEST(SlotWindowScale, ScalingTwiceRescalesFromTheCurrentScale)
	{
		SSlots t;
		t.pkWindow->AppendSlotButton("", "", "");
		UI::CButton* pkButton = t.pkWindow->GetSlotButton(1);
		pkButton->SetSize(10, 6);
		EXPECT_EQ(pkButton->GetRect().left - 100, 41);	// x + trunc(1 + 0.5)
		EXPECT_EQ(pkButton->GetRect().top - 100, 32 - 13);
		ASSERT_TRUE(t.pkWindow->SetSlotScale(1.5f));
		// Slot 1 goes from x = 40 to 60 and from 32 to 48 pixels wide. The button's 10 becomes 15.
		EXPECT_EQ(t.pkWindow->GetSlot(1)->ixPosition, 60);
		EXPECT_EQ(t.pkWindow->GetSlot(1)->ixCellSize, 48);
		EXPECT_EQ(pkButton->GetWidth(), 15);
		EXPECT_EQ(pkButton->GetRect().left - 100, 60 + 2);
		EXPECT_EQ(pkButton->GetRect().top - 100, 48 - 14);	// trunc(1.5 x 9.6 + 0.5)
		// The new scale counts from the unscaled window, not on top of the old one: 0.75 / 1.5 =
		// 0.5, so 60 becomes 30 and 48 becomes 24.
		ASSERT_TRUE(t.pkWindow->SetSlotScale(0.75f));	// ratio 0.5 of the scaled values
		EXPECT_EQ(t.pkWindow->GetSlot(1)->ixPosition, 30);
		EXPECT_EQ(t.pkWindow->GetSlot(1)->iyCellSize, 24);
		// In numbers: 15 / 1.5 + 0.5 = 10.5, cut to 10, and 10 x 0.75 = 7.5, cut to 7.
		EXPECT_EQ(pkButton->GetWidth(), 7);	// trunc(15 / 1.5 + 0.5) x 0.75, truncated
		EXPECT_EQ(pkButton->GetRect().left - 100, 30 + 1);
		t.pkWindow->AppendSlot(9, 40, 40, 32, 32);	// new slots take the scale
		EXPECT_EQ(t.pkWindow->GetSlot(9)->ixCellSize, 24);
		// The scale already in force is refused like zero, negative and non-finite values, and a
		// refusal leaves the scale unchanged.
		for (float f : {0.75f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
			EXPECT_FALSE(t.pkWindow->SetSlotScale(f)) << f;
		EXPECT_EQ(t.pkWindow->GetSlotScale(), 0.75f);
		t.pkWindow->ClearAllSlot();
		// Clearing all slots also resets the scale and the style.
		EXPECT_EQ(t.pkWindow->GetSlotScale(), 1.0f);
		EXPECT_EQ(t.pkWindow->GetSlotStyle(), CSlotWindow::SLOT_STYLE_PICK_UP);
	}

	TEST(SlotWindowLifetime, DecorationsAreDestroyedWithTheWindow)
	{
		SSlots t;
		t.pkWindow->AppendSlotButton("", "", "");
		t.pkWindow->SetCoverButton(0, "", "", "", "", true, true);
		t.pkWindow->AppendRequirementSignImage("");
		t.pkWindow->AppendHighLightImage(0, "", 0.5f, 2.0f, 1.0f, 0xFF8000);
		// That makes 13 children: one cover, and twelve from the other three calls on a window of
		// four slots.
		EXPECT_EQ(t.pkWindow->GetChildren().size(), 4u * 2 + 1 + 4);
		UI::CWindow* pkCover = t.pkWindow->GetCoverButton(0);
		t.pkWindow->ClearAllSlot();
		// The cover stops being live at once, without an update. The pointer is just looked up,
		// never followed.
		EXPECT_FALSE(t.kManager.IsLive(pkCover));
		t.pkWindow->AppendSlot(0, 0, 0, 32, 32);
		t.pkWindow->AppendSlotButton("", "", "");
		UI::CWindow* pkButton = t.pkWindow->GetSlotButton(0);
		// The fixture's window goes here, ahead of the fixture, which is the case its destructor
		// checks for.
		t.kManager.DestroyWindow(t.pkWindow);
		t.kManager.Update();	// the window, then the decorations its destructor destroyed
		EXPECT_FALSE(t.kManager.IsLive(pkButton));
		// A window left to the manager's own end takes its decorations along (checked under ASan).
		CSlotWindow* pkLeft = t.kManager.RegisterSlotWindow(nullptr, "UI");
		pkLeft->AppendSlot(0, 0, 0, 32, 32);
		pkLeft->AppendSlotButton("", "", "");
		pkLeft->SetCoverButton(0, "", "", "", "", false, false);
	}

	TEST(SlotWindowGlow, PulseAndTurnStayInRange)
	{
		SSlots t;
		t.pkWindow->AppendHighLightImage(0, "", 0.4f, 100.0f, 0.5f, 0x00FF00);
		auto* pkGlow = static_cast<CSlotWindow::CHighLightImage*>(t.pkWindow->GetHighLight(0));
		ASSERT_NE(pkGlow, nullptr);
		EXPECT_EQ(pkGlow->GetImageFileName(), "d:/vesk work/ui/game/glow/slot_glow1.tga");
		EXPECT_TRUE(pkGlow->IsPulse());
		EXPECT_FALSE(pkGlow->IsShow());
		// The speed of 7 must not replace the 100 given at first.
		t.pkWindow->AppendHighLightImage(0, "", 0.0f, 7.0f, 1.0f, 0);	// existing glows keep their settings
		EXPECT_EQ(pkGlow->GetRotationSpeed(), 100.0f);
		pkGlow->Show();
		float afAlphas[6];
		for (float& rf : afAlphas)
		{
			pkGlow->OnUpdate();
			rf = pkGlow->GetAlpha();
		}
		EXPECT_FLOAT_EQ(afAlphas[0], 0.9f);
		// The pulse adds 0.4 an update from 0.5: 0.9, then 1.3. It turns after passing 1, so the
		// alpha may briefly stand above it.
		EXPECT_FLOAT_EQ(afAlphas[1], 1.3f);
		EXPECT_FLOAT_EQ(afAlphas[2], 0.9f);	// turned at 1 or more
		for (int i = 0; i < 100000; ++i)
			pkGlow->OnUpdate();
		EXPECT_GE(pkGlow->GetAngle(), 0.0f);
		EXPECT_LT(pkGlow->GetAngle(), 360.0f);
		// With the six updates above these are 100006 turns of 100 degrees, 10000600 in all, which
		// leaves 160 after whole circles.
		EXPECT_NEAR(pkGlow->GetAngle(), std::fmod(100006.0f * 100.0f, 360.0f), 1.0f);
		pkGlow->Hide();
		t.pkWindow->EnableHighLightImage(0);
		// Setting the slot shows the glow again even though its item has not changed.
		t.pkWindow->SetSlot(0, 11, 1, 1, nullptr);	// the same item: shown while enabled
		EXPECT_TRUE(pkGlow->IsShow());
		t.pkWindow->DisableHighLightImage(0);
		EXPECT_FALSE(pkGlow->IsShow());
	}
}
