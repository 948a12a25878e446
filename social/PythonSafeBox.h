#pragma once
// The storage box at a storekeeper and the item mall box: both grids of 5 columns, sized only by
// the server's open messages (an 8-bit row count, so at most 1275 slots), and the storage money.
// The game stream's handlers fill the slots one by one and every slot index they or the scripts
// give is checked against the current size. The `safebox` module (PythonSafeBoxModule.cpp) reads
// them. Main thread.
#include "base/Singleton.h"
#include "game/PythonPlayer.h"

#include <cstdint>
#include <vector>

// One slot: the same 76-byte layout as the item part of the server's storage item message.
using SStoredItemData = SItemCell;

class CPythonSafeBox : public CSingleton<CPythonSafeBox>
{
public:
	enum
	{
		SAFEBOX_SLOT_X_COUNT = 5,
		SAFEBOX_SLOT_Y_COUNT = 9,
		SAFEBOX_PAGE_SIZE    = SAFEBOX_SLOT_X_COUNT * SAFEBOX_SLOT_Y_COUNT,
	};

	CPythonSafeBox();
	~CPythonSafeBox() override;

	void OpenSafebox(uint8_t byRows);	// money 0; rows x 5 empty slots
	void OpenMall(uint8_t byRows);		// rows x 5 empty slots; the money stays
	void SetMoney(uint32_t dwMoney) { m_dwMoney = dwMoney; }
	uint32_t GetMoney() const       { return m_dwMoney; }

	// Every bad slot writes its "Strange slot index" line and changes nothing.
	void SetItemData(uint32_t dwSlot, const SStoredItemData& c_rkItem);
	void SetMallItemData(uint32_t dwSlot, const SStoredItemData& c_rkItem);
	void DelItemData(uint32_t dwSlot);
	void DelMallItemData(uint32_t dwSlot);
	bool GetItemData(uint32_t dwSlot, SStoredItemData* pkOut) const;
	bool GetMallItemData(uint32_t dwSlot, SStoredItemData* pkOut) const;	// no line
	bool GetSlotItemID(uint32_t dwSlot, uint32_t* pdwVnum) const;
	bool GetMallSlotItemID(uint32_t dwSlot, uint32_t* pdwVnum) const;
	// The change-look window's read of a storage slot (its own line).
	bool GetChangeLookItemData(uint32_t dwSlot, SStoredItemData* pkOut) const;

	uint32_t GetCurrentSafeboxSize() const { return uint32_t(m_kSafebox.size()); }
	uint32_t GetCurrentMallSize() const    { return uint32_t(m_kMall.size()); }

	// The drop sound of the slot's item, nothing for an empty or bad slot; the storage senders
	// play it before they send.
	void __PlaySafeboxItemDropSound(uint32_t dwSlot) const;
	void __PlayMallItemDropSound(uint32_t dwSlot) const;

private:
	std::vector<SStoredItemData> m_kSafebox;
	std::vector<SStoredItemData> m_kMall;
	uint32_t                     m_dwMoney = 0;
};
