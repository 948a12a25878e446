/*
 * Holds two item grids as flat vectors of fixed-size records and guards each access by slot index.
 * An open call sizes and zeroes a grid, so it has to come before the item setters: until then the
 * vector is empty and every index is refused. Setters and getters copy whole records in and out,
 * and callers never hold a pointer into the vectors. Both grids share the helpers below, which
 * turn an index into a pointer or null.
 */
#include "social/PythonSafeBox.h"

#include "base/Debug.h"
#include "game/PythonItem.h"

#include <cstring>

namespace
{
	// A negative script index arrives here as a huge unsigned number (-1 becomes 4294967295), so
	// this one comparison refuses it too. The pointer holds only until the grid is next resized.
	const SStoredItemData* Slot(const std::vector<SStoredItemData>& c_rkSlots, uint32_t dwSlot)
	{
		return dwSlot < c_rkSlots.size() ? &c_rkSlots[dwSlot] : nullptr;
	}

	SStoredItemData* Slot(std::vector<SStoredItemData>& rkSlots, uint32_t dwSlot)
	{
		return dwSlot < rkSlots.size() ? &rkSlots[dwSlot] : nullptr;
	}

	void Empty(std::vector<SStoredItemData>& rkSlots, uint8_t byRows)
	{
		// The product is taken in size_t, so 255 rows give 1275 slots and don't wrap at 8 bits.
		// Old contents go even when the size stays the same.
		rkSlots.assign(size_t(byRows) * CPythonSafeBox::SAFEBOX_SLOT_X_COUNT, SStoredItemData());
		if (!rkSlots.empty())	// a box of no rows has no storage to clear
			std::memset(static_cast<void*>(rkSlots.data()), 0, rkSlots.size() * sizeof(SStoredItemData));
	}

	void PlayDropSound(const SStoredItemData* c_pkSlot)
	{
		// A zeroed slot has vnum 0 and so stays silent, as does a null pointer from a bad index.
		if (c_pkSlot && c_pkSlot->vnum && CPythonItem::IsInstance())
			CPythonItem::Instance().PlayDropSound(c_pkSlot->vnum);
	}
}

CPythonSafeBox::CPythonSafeBox() = default;
CPythonSafeBox::~CPythonSafeBox() = default;

void CPythonSafeBox::OpenSafebox(uint8_t byRows)
{
	// The money is reset with the grid, so SetMoney must follow this call or its amount is lost.
	m_dwMoney = 0;
	Empty(m_kSafebox, byRows);
}

void CPythonSafeBox::OpenMall(uint8_t byRows)
{
	Empty(m_kMall, byRows);
}

void CPythonSafeBox::SetItemData(uint32_t dwSlot, const SStoredItemData& c_rkItem)
{
	SStoredItemData* pkSlot = Slot(m_kSafebox, dwSlot);
	if (!pkSlot)
	{
		TraceError("CPythonSafeBox::SetItemData(dwSlotIndex=%d) - Strange slot index", int(dwSlot));
		return;
	}
	std::memcpy(static_cast<void*>(pkSlot), &c_rkItem, sizeof(SStoredItemData));
}

void CPythonSafeBox::SetMallItemData(uint32_t dwSlot, const SStoredItemData& c_rkItem)
{
	SStoredItemData* pkSlot = Slot(m_kMall, dwSlot);
	if (!pkSlot)
	{
		TraceError("CPythonSafeBox::SetMallItemData(dwSlotIndex=%d) - Strange slot index", int(dwSlot));
		return;
	}
	std::memcpy(static_cast<void*>(pkSlot), &c_rkItem, sizeof(SStoredItemData));
}

void CPythonSafeBox::DelItemData(uint32_t dwSlot)
{
	SStoredItemData* pkSlot = Slot(m_kSafebox, dwSlot);
	if (!pkSlot)
	{
		TraceError("CPythonSafeBox::DelItemData(dwSlotIndex=%d) - Strange slot index", int(dwSlot));
		return;
	}
	// Deleting zeroes the record in place; the grid keeps its size and the other slots keep their
	// indices.
	std::memset(static_cast<void*>(pkSlot), 0, sizeof(SStoredItemData));
}

void CPythonSafeBox::DelMallItemData(uint32_t dwSlot)
{
	SStoredItemData* pkSlot = Slot(m_kMall, dwSlot);
	if (!pkSlot)
	{
		TraceError("CPythonSafeBox::DelMallItemData(dwSlotIndex=%d) - Strange slot index", int(dwSlot));
		return;
	}
	std::memset(static_cast<void*>(pkSlot), 0, sizeof(SStoredItemData));
}

// On false pkOut is left untouched, so the caller must initialise it or check the result.
bool CPythonSafeBox::GetItemData(uint32_t dwSlot, SStoredItemData* pkOut) const
{
	const SStoredItemData* c_pkSlot = Slot(m_kSafebox, dwSlot);
	if (!c_pkSlot)
	{
		TraceError("CPythonSafeBox::GetItemData(dwSlotIndex=%d) - Strange slot index", int(dwSlot));
		return false;
	}
	std::memcpy(static_cast<void*>(pkOut), c_pkSlot, sizeof(SStoredItemData));
	return true;
}

// Silent for a bad slot: the script module's Record writes the line for this read itself.
bool CPythonSafeBox::GetMallItemData(uint32_t dwSlot, SStoredItemData* pkOut) const
{
	const SStoredItemData* c_pkSlot = Slot(m_kMall, dwSlot);
	if (!c_pkSlot)
		return false;
	std::memcpy(static_cast<void*>(pkOut), c_pkSlot, sizeof(SStoredItemData));
	return true;
}

// Reads the same storage grid as GetItemData; the ending "index2" tells the two apart in the log.
bool CPythonSafeBox::GetChangeLookItemData(uint32_t dwSlot, SStoredItemData* pkOut) const
{
	const SStoredItemData* c_pkSlot = Slot(m_kSafebox, dwSlot);
	if (!c_pkSlot)
	{
		TraceError("CPythonSafeBox::GetItemData(dwSlotIndex=%d) - Strange slot index2", int(dwSlot));
		return false;
	}
	std::memcpy(static_cast<void*>(pkOut), c_pkSlot, sizeof(SStoredItemData));
	return true;
}

// An empty slot is a success with vnum 0; false means only that the index lies outside the grid.
bool CPythonSafeBox::GetSlotItemID(uint32_t dwSlot, uint32_t* pdwVnum) const
{
	const SStoredItemData* c_pkSlot = Slot(m_kSafebox, dwSlot);
	if (!c_pkSlot)
	{
		TraceError("CPythonSafeBox::GetSlotItemID(dwSlotIndex=%d) - Strange slot index", int(dwSlot));
		return false;
	}
	*pdwVnum = c_pkSlot->vnum;
	return true;
}

bool CPythonSafeBox::GetMallSlotItemID(uint32_t dwSlot, uint32_t* pdwVnum) const
{
	const SStoredItemData* c_pkSlot = Slot(m_kMall, dwSlot);
	if (!c_pkSlot)
	{
		TraceError("CPythonSafeBox::GetMallSlotItemID(dwSlotIndex=%d) - Strange slot index", int(dwSlot));
		return false;
	}
	*pdwVnum = c_pkSlot->vnum;
	return true;
}

void CPythonSafeBox::__PlaySafeboxItemDropSound(uint32_t dwSlot) const { PlayDropSound(Slot(m_kSafebox, dwSlot)); }
void CPythonSafeBox::__PlayMallItemDropSound(uint32_t dwSlot) const    { PlayDropSound(Slot(m_kMall, dwSlot)); }
