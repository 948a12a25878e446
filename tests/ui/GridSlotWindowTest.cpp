// The grid slot window without a device: the arrangement and its refusals, the anchors after a
// refresh, the cells an attached icon covers at the grid's edges, every drop case and the slot a
// drag resolves to.
#include "UiTestSupport.h"

#include "ui/GridSlotWindow.h"

#include <gtest/gtest.h>

#include <string>

using k4test::TakeLog;
using UI::CGridSlotWindow;
using UI::SSlotEntry;

namespace
{
	// A 4 x 3 grid of 32-pixel cells without gaps at (0, 0), slots 0..11 row by row.
	struct SGrid : public k4test::SUiFixture
	{
		CGridSlotWindow* pkGrid = nullptr;
		SGrid()
		{
			pkGrid = kManager.RegisterGridSlotWindow(k4test::NewHandler("grid"), "UI");
			pkGrid->Show();
			EXPECT_TRUE(pkGrid->ArrangeSlot(0, 4, 3, 32, 32, 0, 0));
			TakeLog();
		}
		void Over(uint32_t x, uint32_t y) { kManager.HandleMouseMove(int(x) * 32 + 16, int(y) * 32 + 16); }
		// "x,y" of every picked cell.
		std::string Picked(int w, int h)
		{
			std::vector<SSlotEntry*> kList;
			pkGrid->GetPickedSlotList(w, h, &kList);
			std::string str;
			for (const SSlotEntry* c_pk : kList)
				str += (str.empty() ? "" : " ") + std::to_string(c_pk->dwSlotNumber % 4) + "," + std::to_string(c_pk->dwSlotNumber / 4);
			return str;
		}
	};

	TEST(GridSlotWindow, ArrangeNumbersRowByRowInColumnOrder)
	{
		SGrid t;
		ASSERT_TRUE(t.pkGrid->ArrangeSlot(10, 3, 2, 30, 20, 2, 4));
		std::string strOrder;
		for (const SSlotEntry& c_rk : t.pkGrid->GetSlots())
			strOrder += std::to_string(c_rk.dwSlotNumber) + "@" + std::to_string(c_rk.ixPosition) + "," + std::to_string(c_rk.iyPosition) + " ";
		EXPECT_EQ(strOrder, "10@0,0 13@0,24 11@32,0 14@32,24 12@64,0 15@64,24 ");
		EXPECT_EQ(t.pkGrid->GetWidth(), 96);
		EXPECT_EQ(t.pkGrid->GetHeight(), 48);
		EXPECT_EQ(t.pkGrid->GetCell(2, 1)->dwSlotNumber, 15u);
		EXPECT_EQ(t.pkGrid->GetCell(3, 0), nullptr);
		EXPECT_TRUE(t.pkGrid->IsType(CGridSlotWindow::Type()));
		EXPECT_TRUE(t.pkGrid->IsType(UI::CSlotWindow::Type()));
		EXPECT_TRUE(t.pkGrid->IsType(UI::CWindow::Type()));
	}

	TEST(GridSlotWindow, ArrangeRefusesNegativeAndHugeGrids)
	{
		SGrid t;
		struct { int32_t x, y; bool bAccepted; } const c_akCases[] = {
			{-1, 3, false}, {3, -1, false}, {257, 256, false}, {2147483647, 2, false}, {65536, 2, false},
			{0, 5, true}, {256, 256, true}, {65536, 1, true}};
		for (const auto& c : c_akCases)
		{
			t.pkGrid->ArrangeSlot(0, 2, 2, 32, 32, 0, 0);
			testing::internal::CaptureStderr();
			EXPECT_EQ(t.pkGrid->ArrangeSlot(0, c.x, c.y, 32, 32, 0, 0), c.bAccepted) << c.x << " x " << c.y;
			const std::string c_strErr = testing::internal::GetCapturedStderr();
			EXPECT_EQ(c_strErr.find("SYSERR") != std::string::npos, !c.bAccepted) << c_strErr;
			EXPECT_EQ(t.pkGrid->GetSlotCount(), c.bAccepted ? uint32_t(c.x) * uint32_t(c.y) : 4u);
		}
		// Steps past the int range are clamped, not wrapped.
		ASSERT_TRUE(t.pkGrid->ArrangeSlot(0, 3, 1, 2147483647, 1, 2147483647, 0));
		EXPECT_EQ(t.pkGrid->GetWidth(), 2147483647);
		EXPECT_EQ(t.pkGrid->GetSlots().back().ixPosition, 2147483647);
	}

	TEST(GridSlotWindow, RefreshAnchorsCoveredCellsAndStopsAtTheEdges)
	{
		SGrid t;
		t.pkGrid->SetSlot(1, 50, 1, 2, nullptr);	// column 1, rows 0 and 1
		t.pkGrid->SetSlot(3, 60, 2, 1, nullptr);	// the last column: two wide
		t.pkGrid->RefreshSlot();
		EXPECT_EQ(t.pkGrid->GetCell(1, 1)->dwAnchorSlotNumber, 1u);
		EXPECT_EQ(t.pkGrid->GetCell(1, 1)->iItemIndex, 0);	// walked after its anchor
		EXPECT_EQ(t.pkGrid->GetCell(1, 0)->iItemIndex, 50);
		EXPECT_EQ(t.pkGrid->GetCell(0, 1)->dwAnchorSlotNumber, 4u);	// not the wrapped neighbour of slot 3
		t.pkGrid->ClearSlot(1);
		EXPECT_EQ(t.pkGrid->GetCell(1, 0)->dwAnchorSlotNumber, 0xFFFFFFFFu);
		// ClearAllSlot on a grid forgets the cells with the slots.
		t.pkGrid->ClearAllSlot();
		EXPECT_EQ(t.pkGrid->GetXCount(), 0u);
		t.pkGrid->RefreshSlot();
		t.Over(0, 0);
		t.kManager.AttachIcon(1, 1, 1, 1, 1);
		EXPECT_EQ(t.Picked(1, 1), "");
	}

	TEST(GridSlotWindow, PickedSpansKeepTheirSizeAtTheEdges)
	{
		SGrid t;
		struct { uint32_t x, y; int w, h; const char* c_szCells; } const c_akCases[] = {
			{1, 1, 1, 1, "1,1"},
			{1, 1, 1, 2, "1,1 1,2"},
			{1, 2, 1, 2, "1,1 1,2"},		// on the last row the span moves up
			{1, 1, 1, 3, "1,0 1,1 1,2"},
			{1, 0, 1, 3, "1,0 1,1 1,2"},	// at the top it moves down
			{1, 2, 1, 3, "1,0 1,1 1,2"},
			{3, 0, 2, 1, "2,0 3,0"},		// at the right it moves left
			{0, 2, 2, 2, "0,1 0,2 1,1 1,2"},
			{0, 0, 5, 7, "0,0 0,1 0,2 1,0 1,1 1,2"},	// oversize icons: two wide, three high
			{0, 0, 0, -1, "0,0"},
		};
		for (const auto& c : c_akCases)
		{
			t.Over(c.x, c.y);
			EXPECT_EQ(t.Picked(c.w, c.h), c.c_szCells) << c.x << "," << c.y << " " << c.w << "x" << c.h;
		}
		t.kManager.HandleMouseMove(300, 300);	// outside the grid
		EXPECT_EQ(t.Picked(1, 1), "");
		t.kManager.HandleMouseMove(128, 10);	// the right edge itself is outside
		EXPECT_EQ(t.Picked(1, 1), "");
	}

	TEST(GridSlotWindow, UseModePicksTheWholeItemUnderOneCell)
	{
		SGrid t;
		t.pkGrid->SetSlot(2, 70, 1, 3, nullptr);
		t.pkGrid->RefreshSlot();
		t.pkGrid->SetUseMode(1);
		t.Over(2, 1);
		EXPECT_EQ(t.Picked(1, 1), "2,1 2,0 2,2");
		EXPECT_EQ(t.Picked(1, 2), "2,1 2,2");	// two cells: no widening
	}

	TEST(GridSlotWindow, EveryDropCase)
	{
		SGrid t;
		t.pkGrid->SetSlot(0, 50, 1, 2, nullptr);	// cells 0 and 4
		t.pkGrid->SetSlot(2, 60, 1, 2, nullptr);	// cells 2 and 6
		t.pkGrid->RefreshSlot();
		t.pkGrid->SetSlot(3, 80, 1, 1, nullptr);
		t.pkGrid->RefreshSlot();
		t.pkGrid->ClearSlot(3);	// cleared, not refreshed yet
		struct { const char* c_szName; uint32_t x, y; int h; uint32_t dwSlot, dwItem; int iStyle; bool bAllowed; } const c_akCases[] = {
			{"free cells", 1, 1, 2, 9, 99, 1, true},
			{"over its own old cells", 0, 1, 2, 0, 50, 1, true},
			{"partly over its own cells, partly free", 0, 1, 3, 0, 50, 1, true},
			{"onto another item", 2, 0, 1, 9, 99, 1, false},
			{"onto the anchor of the same item index", 2, 0, 1, 9, 60, 1, true},
			{"onto a covered cell of that item", 2, 1, 1, 9, 60, 1, false},
			{"a cell cleared before the refresh", 3, 0, 1, 9, 99, 1, false},
			{"anything in a select-style window", 2, 1, 1, 9, 99, 2, true},
		};
		for (const auto& c : c_akCases)
		{
			t.pkGrid->SetSlotStyle(c.iStyle);
			t.Over(c.x, c.y);
			std::vector<SSlotEntry*> kList;
			t.pkGrid->GetPickedSlotList(1, c.h, &kList);
			ASSERT_FALSE(kList.empty()) << c.c_szName;
			EXPECT_EQ(t.pkGrid->CheckMoving(c.dwSlot, c.dwItem, kList), c.bAllowed) << c.c_szName;
		}
	}

	TEST(GridSlotWindow, DragsResolveToTheAnchorOfTheItemBelow)
	{
		SGrid t;
		t.pkGrid->SetSlot(5, 50, 1, 2, nullptr);	// cells 5 and 9
		t.pkGrid->RefreshSlot();
		struct { uint32_t x, y; int iAttachedSlot; uint8_t byHeight; const char* c_szEvent; } const c_akCases[] = {
			{1, 2, 7, 1, "grid.OnSelectItemSlot(5,)|grid.OnOverOutItem"},	// a covered cell: its anchor
			{1, 2, 5, 1, "grid.OnSelectEmptySlot(9,)"},		// the dragged item itself: the cell
			{3, 2, 7, 2, "grid.OnSelectEmptySlot(7,)"},		// two high on the last row: the lower number
			{0, 0, 7, 1, "grid.OnSelectEmptySlot(0,)"},
		};
		for (const auto& c : c_akCases)
		{
			t.kManager.AttachIcon(1, 50, c.iAttachedSlot, 1, c.byHeight);
			t.Over(c.x, c.y);
			TakeLog();
			t.kManager.HandleLeftButtonDown(int(c.x) * 32 + 16, int(c.y) * 32 + 16);
			EXPECT_EQ(TakeLog(), c.c_szEvent) << c.x << "," << c.y;
		}
	}
}
