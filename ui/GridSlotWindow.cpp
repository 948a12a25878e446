/*
 * Arranges slots as a grid and lets items cover several cells. ArrangeSlot builds the slots and a
 * row-by-row table of pointers to them; OnRefresh then gives the cells under a large item that
 * item's slot number as their anchor. While an icon is attached to the pointer, GetPickedSlotList
 * finds the cells it would cover, and both the highlight in RenderAttachTarget and the choice in
 * PickSlot build on that list. OnRefresh has to run after items change, or the anchors are stale.
 */
#include "ui/GridSlotWindow.h"

#include "ui/WindowManager.h"

#include "base/CRC32.h"
#include "base/Debug.h"

#include <algorithm>

namespace UI
{
	namespace
	{
		int32_t ClampToInt32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
		int32_t Trunc(double d) { return FloatToInt32(d); }
	}

	CGridSlotWindow::CGridSlotWindow(PyObject* poHandler) : CSlotWindow(poHandler) {}

	CGridSlotWindow::~CGridSlotWindow()
	{
		m_kCells.clear();
	}

	uint32_t CGridSlotWindow::Type()
	{
		static const uint32_t s_c_dwType = GetCRC32("CGridSlotWindow", 15);
		return s_c_dwType;
	}

	bool CGridSlotWindow::IsType(uint32_t dwType) const { return dwType == Type() || CSlotWindow::IsType(dwType); }

	// ClearAllSlot from anywhere (the scripts call it on grids too): the cells pointed into the
	// slot list.
	void CGridSlotWindow::__OnClearAllSlot()
	{
		m_kCells.clear();
		m_dwxCount = m_dwyCount = 0;
	}

	// The counts come from scripts: the cell vector is sized from them, so they are checked
	// (the product in 64 bits) before anything changes.
	bool CGridSlotWindow::ArrangeSlot(uint32_t dwStartIndex, int32_t ixCount, int32_t iyCount, int32_t ixCellSize, int32_t iyCellSize,
	                                  int32_t ixBlank, int32_t iyBlank)
	{
		if (ixCount < 0 || iyCount < 0 || uint64_t(ixCount) * uint64_t(iyCount) > MAX_CELLS)
		{
			TraceError("CGridSlotWindow::ArrangeSlot - refused: %d x %d cells (at most %d)", ixCount, iyCount, int(MAX_CELLS));
			return false;
		}
		// Has to precede the new counts, because clearing resets them to zero through
		// __OnClearAllSlot.
		ClearAllSlot();
		m_dwxCount = uint32_t(ixCount);
		m_dwyCount = uint32_t(iyCount);
		m_kCells.assign(size_t(m_dwxCount) * m_dwyCount, nullptr);

		const int64_t c_lStepX = int64_t(ixCellSize) + ixBlank;
		const int64_t c_lStepY = int64_t(iyCellSize) + iyBlank;
		for (uint32_t x = 0; x < m_dwxCount; ++x)
			for (uint32_t y = 0; y < m_dwyCount; ++y)
			{
				// Slots are numbered along the rows although the loop runs down the columns: with
				// start 10 and 5 columns, x = 2, y = 1 gets number 17.
				AppendSlot(dwStartIndex + x + m_dwxCount * y, ClampToInt32(int64_t(x) * c_lStepX), ClampToInt32(int64_t(y) * c_lStepY),
				           ixCellSize, iyCellSize);
				// The table keeps raw pointers, so it relies on m_kSlots leaving its elements in
				// place as more are appended.
				m_kCells[x + size_t(y) * m_dwxCount] = &m_kSlots.back();
			}
		SetSize(ClampToInt32(int64_t(m_dwxCount) * c_lStepX), ClampToInt32(int64_t(m_dwyCount) * c_lStepY));
		return true;
	}

	SSlotEntry* CGridSlotWindow::__GetCell(uint64_t qwIndex) const { return qwIndex < m_kCells.size() ? m_kCells[qwIndex] : nullptr; }

	const SSlotEntry* CGridSlotWindow::GetCell(uint32_t x, uint32_t y) const
	{
		// x needs its own test: with 5 columns, (5, 0) has index 5, which is the cell (0, 1).
		if (x >= m_dwxCount || y >= m_dwyCount)
			return nullptr;
		return __GetCell(x + uint64_t(y) * m_dwxCount);
	}

	// An item at the right or bottom edge marks only the cells of its block inside the grid
	// (a bare index test would wrap into the next row).
	void CGridSlotWindow::OnRefresh()
	{
		// Each cell first becomes its own anchor, which removes the marks of items that have moved
		// or gone.
		for (SSlotEntry* pkCell : m_kCells)
			if (pkCell)
				pkCell->dwAnchorSlotNumber = pkCell->dwSlotNumber;
		for (uint32_t x = 0; x < m_dwxCount; ++x)
			for (uint32_t y = 0; y < m_dwyCount; ++y)
			{
				SSlotEntry* pkCell = __GetCell(x + uint64_t(y) * m_dwxCount);
				if (!pkCell)
					continue;
				if (!pkCell->isItem)
				{
					pkCell->iItemIndex = 0;
					continue;
				}
				for (uint32_t i = 0; i < pkCell->byxPlacedItemSize && x + i < m_dwxCount; ++i)
					for (uint32_t j = 0; j < pkCell->byyPlacedItemSize && y + j < m_dwyCount; ++j)
						if (SSlotEntry* pkCovered = __GetCell(x + i + uint64_t(y + j) * m_dwxCount))
						{
							// In a 5-column grid numbered from 0, an item one wide and two high in
							// slot 3 makes 3 the anchor of slot 8.
							pkCovered->dwAnchorSlotNumber = pkCell->dwSlotNumber;
							pkCovered->iItemIndex = pkCell->iItemIndex;
						}
			}
	}

	bool CGridSlotWindow::__GetCellUnderCursor(uint32_t* pdwX, uint32_t* pdwY) const
	{
		int32_t px = 0, py = 0;
		__GetLocalMouse(&px, &py);
		if (px < 0 || py < 0 || px >= m_lWidth || py >= m_lHeight)
			return false;
		for (uint32_t x = 0; x < m_dwxCount; ++x)
			for (uint32_t y = 0; y < m_dwyCount; ++y)
			{
				const SSlotEntry* c_pk = __GetCell(x + uint64_t(y) * m_dwxCount);
				// Both edges count as inside, so where cells touch, the shared pixel goes to the
				// left or upper one, which is scanned first.
				if (c_pk && c_pk->ixPosition <= px && px <= int64_t(c_pk->ixPosition) + c_pk->ixCellSize && c_pk->iyPosition <= py &&
				    py <= int64_t(c_pk->iyPosition) + c_pk->iyCellSize)
				{
					*pdwX = x;
					*pdwY = y;
					return true;
				}
			}
		return false;
	}

	// Icons are at most two cells wide and three high: larger sizes are clamped to those rules.
	void CGridSlotWindow::GetPickedSlotList(int32_t iWidth, int32_t iHeight, std::vector<SSlotEntry*>* pkList)
	{
		pkList->clear();
		uint32_t cx = 0, cy = 0;
		if (!__GetCellUnderCursor(&cx, &cy))
			return;
		const int64_t c_lWidth = std::clamp(iWidth, 1, 2);
		const int64_t c_lHeight = std::clamp(iHeight, 1, 3);
		int64_t x0 = cx, x1 = int64_t(cx) + c_lWidth - 1;
		// A height of 3 is centred on the pointer's cell, a height of 2 reaches down from it, and
		// a width of 2 reaches right.
		int64_t y0 = c_lHeight == 3 ? int64_t(cy) - 1 : int64_t(cy);
		int64_t y1 = c_lHeight == 1 ? int64_t(cy) : int64_t(cy) + 1;
		const auto Shift = [](int64_t& rlFirst, int64_t& rlLast, int64_t lCount) {
			if (rlFirst < 0)
			{
				rlLast -= rlFirst;
				rlFirst = 0;
			}
			// A block over the edge moves back whole: with 5 columns, columns 4 to 5 become 3 to
			// 4.
			if (rlLast >= lCount)
			{
				const int64_t c_lOver = rlLast - (lCount - 1);
				rlFirst -= c_lOver;
				rlLast -= c_lOver;
			}
		};
		Shift(x0, x1, m_dwxCount);
		Shift(y0, y1, m_dwyCount);
		// A block larger than the grid still sticks out after the shift; the range test drops
		// those cells.
		for (int64_t x = x0; x <= x1; ++x)
			for (int64_t y = y0; y <= y1; ++y)
				if (x >= 0 && y >= 0 && x < m_dwxCount && y < m_dwyCount)
					if (SSlotEntry* pk = __GetCell(uint64_t(x) + uint64_t(y) * m_dwxCount))
						pkList->push_back(pk);
		// In use mode a single cell stands for the whole item covering it, so the item's other
		// cells join the list.
		if (m_iUseMode && pkList->size() == 1)
		{
			SSlotEntry* pkFirst = pkList->front();
			for (SSlotEntry* pkCell : m_kCells)
				if (pkCell && pkCell != pkFirst && pkCell->dwAnchorSlotNumber == pkFirst->dwAnchorSlotNumber)
					pkList->push_back(pkCell);
		}
	}

	bool CGridSlotWindow::CheckMoving(uint32_t dwSlotNumber, uint32_t dwItemIndex, const std::vector<SSlotEntry*>& c_rkList) const
	{
		if (m_iSlotStyle != SLOT_STYLE_PICK_UP)
			return true;
		for (const SSlotEntry* c_pk : c_rkList)
		{
			// The dragged item's own cells do not block it, so it can move to a place overlapping
			// its old one.
			if (c_pk->dwAnchorSlotNumber == dwSlotNumber)
				continue;
			// A cell covered by a larger item may hold index 0; an anchor other than itself still
			// marks it as taken.
			const bool c_bOccupied = c_pk->iItemIndex != 0 || c_pk->dwAnchorSlotNumber != c_pk->dwSlotNumber;
			if (c_bOccupied && uint32_t(c_pk->iItemIndex) != dwItemIndex)
				return false;
		}
		return true;
	}

	void CGridSlotWindow::RenderAttachTarget()
	{
		CWindowManager* pkManager = CWindowManager::InstancePtr();
		if (m_iSlotStyle != SLOT_STYLE_PICK_UP || !pkManager || !pkManager->IsAttaching())
			return;
		std::vector<SSlotEntry*> kList;
		GetPickedSlotList(pkManager->GetAttachedIconWidth(), pkManager->GetAttachedIconHeight(), &kList);
		if (kList.empty())
			return;
		const auto Extent = [this](const SSlotEntry& c_rk, int64_t* pl, int64_t* pt, int64_t* pr, int64_t* pb) {
			*pl = int64_t(m_rect.left) + c_rk.ixPosition;
			*pt = int64_t(m_rect.top) + c_rk.iyPosition;
			*pr = *pl + Trunc(c_rk.byxPlacedItemSize * 32.0 * m_fScale);
			*pb = *pt + Trunc(c_rk.byyPlacedItemSize * 32.0 * m_fScale);
		};
		int64_t l = 0, t = 0, r = 0, b = 0;
		const SSlotEntry* c_pkAnchor = __FindSlot(kList.front()->dwAnchorSlotNumber);
		float afColor[4] = {1.0f, 1.0f, 1.0f, 0.5f};
		if (m_iUseMode && c_pkAnchor && c_pkAnchor->isItem)
		{
			// White turns yellow for a usable target and red for one that is not.
			afColor[2] = 0.0f;
			if (!m_iUsableItem)
				afColor[1] = 0.0f;
			Extent(*c_pkAnchor, &l, &t, &r, &b);
		}
		else
		{
			if (!CheckMoving(uint32_t(pkManager->GetAttachedSlotNumber()), uint32_t(pkManager->GetAttachedItemIndex()), kList))
				afColor[1] = afColor[2] = 0.0f;
			l = m_rect.right;
			t = m_rect.bottom;
			for (const SSlotEntry* c_pk : kList)
			{
				int64_t cl = 0, ct = 0, cr = 0, cb = 0;
				Extent(*c_pk, &cl, &ct, &cr, &cb);
				l = std::min(l, cl);
				t = std::min(t, ct);
				r = std::max(r, cr);
				b = std::max(b, cb);
			}
		}
		__RenderBar(ClampToInt32(l), ClampToInt32(t), ClampToInt32(r), ClampToInt32(b), afColor[0], afColor[1], afColor[2], afColor[3]);
	}

	bool CGridSlotWindow::PickSlot(SSlotEntry** ppSlot)
	{
		CWindowManager* pkManager = CWindowManager::InstancePtr();
		if (!pkManager || !pkManager->IsAttaching())
			return CSlotWindow::PickSlot(ppSlot);
		std::vector<SSlotEntry*> kList;
		GetPickedSlotList(pkManager->GetAttachedIconWidth(), pkManager->GetAttachedIconHeight(), &kList);
		if (kList.empty())
			return false;
		SSlotEntry* pkChoice = kList.front();
		for (SSlotEntry* pkCandidate : kList)
			if (pkCandidate->dwSlotNumber < pkChoice->dwSlotNumber || (pkCandidate->isItem && !pkChoice->isItem))
				pkChoice = pkCandidate;
		// A drop on one of a large item's cells is directed to the slot that holds the item.
		SSlotEntry* pkResult = __FindSlot(pkChoice->dwAnchorSlotNumber);
		if (!pkResult)
			return false;
		// When that is the dragged item's own slot, the chosen cell is kept instead, so an item
		// can shift within the space it covers.
		if (pkResult->dwSlotNumber == uint32_t(pkManager->GetAttachedSlotNumber()))
			pkResult = pkChoice;
		*ppSlot = pkResult;
		return true;
	}
}
