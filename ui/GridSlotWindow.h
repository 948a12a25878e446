#pragma once
// The slot window laid out as a grid of equal cells, where one item covers a block of cells
// (its placed width and height): inventories, safeboxes, shops. Each cell knows the anchor cell
// of the item covering it; the cells under an attached icon follow from the icon's size, a drop
// is checked against them, and the slot under the cursor resolves to the anchor of the item
// there. Main thread only.
#include "ui/SlotWindow.h"

#include <cstdint>
#include <vector>

namespace UI
{
	class CGridSlotWindow : public CSlotWindow
	{
	public:
		enum { MAX_CELLS = 65536 };

		explicit CGridSlotWindow(PyObject* poHandler);
		~CGridSlotWindow() override;

		static uint32_t Type();	// CRC-32 of "CGridSlotWindow"
		bool IsType(uint32_t dwType) const override;

		// Every slot is made again: x count columns by y count rows, numbered row by row from the
		// start number. Negative counts or sizes, and grids over MAX_CELLS cells, are refused with
		// a "SYSERR" line (false, the window left as it was).
		bool ArrangeSlot(uint32_t dwStartIndex, int32_t ixCount, int32_t iyCount, int32_t ixCellSize, int32_t iyCellSize,
		                 int32_t ixBlank, int32_t iyBlank);

		uint32_t GetXCount() const { return m_dwxCount; }
		const SSlotEntry* GetCell(uint32_t x, uint32_t y) const;	// null outside the grid
		// The cells an attached icon of that size would cover with the cursor where it is (in
		// order: column outer, row inner; with use mode on, the whole item under one cell).
		void GetPickedSlotList(int32_t iWidth, int32_t iHeight, std::vector<SSlotEntry*>* pkList);
		// Whether the attached item (slot number, item index) may drop onto the picked cells.
		bool CheckMoving(uint32_t dwSlotNumber, uint32_t dwItemIndex, const std::vector<SSlotEntry*>& c_rkList) const;

		void RenderAttachTarget() override;
		bool PickSlot(SSlotEntry** ppSlot) override;
		void OnRefresh() override;

	protected:
		void __OnClearAllSlot() override;
		bool __GetCellUnderCursor(uint32_t* pdwX, uint32_t* pdwY) const;
		SSlotEntry* __GetCell(uint64_t qwIndex) const;

		uint32_t m_dwxCount = 0;
		uint32_t m_dwyCount = 0;
		std::vector<SSlotEntry*> m_kCells;	// x + y * x count
	};
}
