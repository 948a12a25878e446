// The game phase's packets of the storage box and the mall (84 to 88, 122, 128, 129), of the
// switchbot (171) and of the change-look window (228 to 231). Each handler reads from a reader
// over exactly its framed packet. Slot changes of the two boxes only raise the deferred refresh
// flags; opening a box and the money call the GAME window at once. The switchbot packet's 32-bit
// total must be the framed length, and a body its subheader does not use is consumed whole.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "game/PythonPlayer.h"
#include "social/PythonSafeBox.h"
#include "social/PythonSwitchbot.h"

#include <cstring>

namespace
{
	// The two change-look slots are 0 and 1, and the free item uses entry 2 right behind them in
	// the same player call. A switchbot item of 48 bytes is 3 leading bytes, six 32-bit sockets
	// (24) and seven attributes of 3 bytes (21); an attribute record of 9 is an index byte and two
	// 32-bit values.
	enum
	{
		STORED_ITEM_HEAD_BYTES    = 17,	// vnum, count, bind, flags and the further value
		STORED_ITEM_TAIL_BYTES    = 59,	// sockets, extended sockets, attributes, change-look vnum, blood
		SWITCHBOT_PACKET_HEAD     = 7,
		SWITCHBOT_SUB_TABLE       = 0,
		SWITCHBOT_SUB_ITEM        = 1,
		SWITCHBOT_SUB_ATTRIBUTES  = 2,
		SWITCHBOT_TABLE_BYTES     = 184,
		SWITCHBOT_ITEM_BYTES      = 48,
		SWITCHBOT_ATTRIBUTE_BYTES = 9,
		SWITCHBOT_WINDOW          = 8,
		CHANGE_LOOK_SLOT_COUNT    = 2,
		CHANGE_LOOK_FREE_ENTRY    = 2,
		CHANGE_LOOK_WINDOW        = 1,
	};

	// These three return null while their singleton does not exist. The handlers then skip the
	// storing but still parse the packet and do their window call or refresh.
	CPythonSafeBox*   StorageBox()       { return CPythonSafeBox::IsInstance() ? &CPythonSafeBox::Instance() : nullptr; }
	CPythonSwitchbot* StorageSwitchbot() { return CPythonSwitchbot::IsInstance() ? &CPythonSwitchbot::Instance() : nullptr; }
	CPythonPlayer*    StoragePlayer()    { return CPythonPlayer::IsInstance() ? &CPythonPlayer::Instance() : nullptr; }

	// The stored-item record of headers 85 and 128 (81 bytes): its slot index, and the item's 76
	// bytes without the header, the window byte and byte 21.
	bool ReadStoredItemRecord(CByteReader& rkPacket, uint16_t* pwSlot, SStoredItemData* pkItem)
	{
		const uint8_t* c_pbyHead = nullptr;
		const uint8_t* c_pbyTail = nullptr;
		// Bytes 0 and 1 are skipped, 2 and 3 are the slot, 4 to 20 the first part of the item, 21
		// is skipped and 22 to 80 are the rest: 2 + 2 + 17 + 1 + 59 = 81.
		if (!rkPacket.Skip(2) || !rkPacket.ReadU16(pwSlot) || !rkPacket.ReadView(STORED_ITEM_HEAD_BYTES, &c_pbyHead) ||
		    !rkPacket.Skip(1) || !rkPacket.ReadView(STORED_ITEM_TAIL_BYTES, &c_pbyTail))
			return false;
		// The two parts are joined without the skipped byte between them. The caller's item is
		// written only after every read has succeeded, though the slot may already be set when the
		// function fails.
		uint8_t abyItem[sizeof(SStoredItemData)];
		std::memcpy(abyItem, c_pbyHead, STORED_ITEM_HEAD_BYTES);
		std::memcpy(abyItem + STORED_ITEM_HEAD_BYTES, c_pbyTail, STORED_ITEM_TAIL_BYTES);
		std::memcpy(static_cast<void*>(pkItem), abyItem, sizeof(abyItem));
		return true;
	}
	// Both copies above rely on this sum: a larger part would run past abyItem, a smaller one
	// would leave its end unset.
	static_assert(STORED_ITEM_HEAD_BYTES + STORED_ITEM_TAIL_BYTES == sizeof(SStoredItemData), "a stored slot is 76 bytes");

	// Shared by the delete packets of both boxes. The slot follows the header byte directly, with
	// no window byte between them as in the stored-item record.
	bool ReadStoredSlotIndex(CByteReader& rkPacket, uint16_t* pwSlot)
	{
		return rkPacket.Skip(1) && rkPacket.ReadU16(pwSlot);
	}

	bool ReadStoredRows(CByteReader& rkPacket, uint8_t* pbyRows)
	{
		return rkPacket.Skip(1) && rkPacket.ReadU8(pbyRows);
	}
}

// ---------------------------------------------------------------------------------------------
// Headers 84 to 88, 122, 128 and 129: the storage box and the mall

bool CPythonNetworkStream::RecvSafeboxMoneyChangePacket(CByteReader& rkPacket)
{
	uint32_t dwMoney = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwMoney))
		return false;
	// The amount is stored before the window is called, so a script that asks the box for it gets
	// the new one.
	if (CPythonSafeBox* pkBox = StorageBox())
		pkBox->SetMoney(dwMoney);
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshSafeboxMoney", "()");
	return true;
}

bool CPythonNetworkStream::RecvSafeboxSetPacket(CByteReader& rkPacket)
{
	uint16_t        wSlot = 0;
	SStoredItemData kItem = {};
	if (!ReadStoredItemRecord(rkPacket, &wSlot, &kItem))
		return false;
	// The item goes into the box first; the refresh is requested even when there is no box.
	if (CPythonSafeBox* pkBox = StorageBox())
		pkBox->SetItemData(wSlot, kItem);
	__RefreshSafeboxWindow();
	return true;
}

bool CPythonNetworkStream::RecvSafeboxDelPacket(CByteReader& rkPacket)
{
	uint16_t wSlot = 0;
	if (!ReadStoredSlotIndex(rkPacket, &wSlot))
		return false;
	if (CPythonSafeBox* pkBox = StorageBox())
		pkBox->DelItemData(wSlot);
	__RefreshSafeboxWindow();
	return true;
}

bool CPythonNetworkStream::RecvSafeboxWrongPasswordPacket(CByteReader& rkPacket)
{
	// Nothing but the header byte is read; the packet's arrival is itself the message to the
	// window.
	if (!rkPacket.Skip(1))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_GAME, "OnSafeBoxError", "()");
	return true;
}

bool CPythonNetworkStream::RecvSafeboxSizePacket(CByteReader& rkPacket)
{
	uint8_t byRows = 0;
	if (!ReadStoredRows(rkPacket, &byRows))
		return false;
	// The box is opened with its row count before the script opens the window, which may then
	// query the box.
	if (CPythonSafeBox* pkBox = StorageBox())
		pkBox->OpenSafebox(byRows);
	__CallPhaseWindow(PHASE_WINDOW_GAME, "OpenSafeboxWindow", "(i)", int(byRows));
	return true;
}

bool CPythonNetworkStream::RecvMallOpenPacket(CByteReader& rkPacket)
{
	uint8_t byRows = 0;
	if (!ReadStoredRows(rkPacket, &byRows))
		return false;
	// Same order as for the storage box, but through the mall's own call, so the two row counts
	// are handed over separately.
	if (CPythonSafeBox* pkBox = StorageBox())
		pkBox->OpenMall(byRows);
	__CallPhaseWindow(PHASE_WINDOW_GAME, "OpenMallWindow", "(i)", int(byRows));
	return true;
}

bool CPythonNetworkStream::RecvMallItemSetPacket(CByteReader& rkPacket)
{
	uint16_t        wSlot = 0;
	SStoredItemData kItem = {};
	if (!ReadStoredItemRecord(rkPacket, &wSlot, &kItem))
		return false;
	if (CPythonSafeBox* pkBox = StorageBox())
		pkBox->SetMallItemData(wSlot, kItem);
	__RefreshMallWindow();
	return true;
}

bool CPythonNetworkStream::RecvMallItemDelPacket(CByteReader& rkPacket)
{
	uint16_t wSlot = 0;
	if (!ReadStoredSlotIndex(rkPacket, &wSlot))
		return false;
	if (CPythonSafeBox* pkBox = StorageBox())
		pkBox->DelMallItemData(wSlot);
	__RefreshMallWindow();
	Tracef(" >> CPythonNetworkStream::RecvMallItemDelPacket\n");
	return true;
}

// ---------------------------------------------------------------------------------------------
// Header 171: the switchbot

bool CPythonNetworkStream::RecvSwitchbotPacket(CByteReader& rkPacket)
{
	// Taken before any read, since the total includes the 7-byte head: a table packet must say 7 +
	// 184 = 191 and an item packet 7 + 48 = 55.
	const size_t c_uFramed   = rkPacket.Left();
	uint32_t     dwTotal     = 0;
	uint8_t      bySubHeader = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwTotal) || !rkPacket.ReadU8(&bySubHeader) || !rkPacket.Skip(1))
		return false;
	if (dwTotal != c_uFramed)
	{
		TraceError("CPythonNetworkStream::RecvSwitchbotPacket: total size %u, but the packet is %u bytes: refused", unsigned(dwTotal),
		           unsigned(c_uFramed));
		// The body is left unread and no state changes, yet the packet counts as handled.
		return true;
	}
	// The body length is fixed here, after the head; the table and the item must match their size
	// exactly, while the attribute list may have any length.
	const size_t c_uBody = rkPacket.Left();
	switch (bySubHeader)
	{
		case SWITCHBOT_SUB_TABLE:
		{
			if (c_uBody != SWITCHBOT_TABLE_BYTES)
			{
				TraceError("CPythonNetworkStream::RecvSwitchbotPacket: a table of %u bytes (not %d): refused", unsigned(c_uBody),
				           int(SWITCHBOT_TABLE_BYTES));
				return true;
			}
			SSwitchbotTable kTable = {};
			if (!rkPacket.Read(&kTable, sizeof(kTable)))
				return false;
			// The table is handed over whole before the window refresh, so the script sees the new
			// state.
			if (CPythonSwitchbot* pkSwitchbot = StorageSwitchbot())
				pkSwitchbot->Update(kTable);
			__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshSwitchbotWindow", "()");
			return true;
		}
		case SWITCHBOT_SUB_ITEM:
		{
			if (c_uBody != SWITCHBOT_ITEM_BYTES)
			{
				TraceError("CPythonNetworkStream::RecvSwitchbotPacket: an item of %u bytes (not %d): refused", unsigned(c_uBody),
				           int(SWITCHBOT_ITEM_BYTES));
				return true;
			}
			// Everything is read into locals first. If a read fails, the player's item is left as
			// it was instead of half updated.
			uint8_t bySlot = 0, byCount = 0;
			int32_t alSockets[3] = {}, alSocketsEx[3] = {};
			SItemCell::SAttribute aAttr[7] = {};
			// The second byte of the body is skipped: the slot is byte 0 and the count byte 2.
			// Once bOk turns false, the loops below read nothing more.
			bool bOk = rkPacket.ReadU8(&bySlot) && rkPacket.Skip(1) && rkPacket.ReadU8(&byCount);
			for (int32_t& rl : alSockets)
				bOk = bOk && rkPacket.ReadI32(&rl);
			for (int32_t& rl : alSocketsEx)
				bOk = bOk && rkPacket.ReadI32(&rl);
			for (SItemCell::SAttribute& rk : aAttr)
			{
				int16_t sValue = 0;
				bOk = bOk && rkPacket.ReadU8(&rk.bType) && rkPacket.ReadI16(&sValue);
				rk.sValue = sValue;
			}
			if (!bOk)
				return false;
			if (CPythonPlayer* pkPlayer = StoragePlayer())
			{
				// All the writes below address one cell, the given slot in window 8. They cover
				// count, sockets and attributes only; the packet brings no vnum, so none is set
				// here.
				const SItemPos c_kPos(SWITCHBOT_WINDOW, bySlot);
				pkPlayer->SetItemCount(c_kPos, byCount);
				for (uint32_t i = 0; i < 3; ++i)
				{
					pkPlayer->SetItemRuvakSocket(c_kPos, i, alSockets[i]);
					pkPlayer->SetItemRuvakSocketEx(c_kPos, i, alSocketsEx[i]);
				}
				for (uint32_t k = 0; k < 7; ++k)
					pkPlayer->SetItemAttribute(c_kPos, k, aAttr[k].bType, aAttr[k].sValue);
			}
			__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshSwitchbotItem", "(i)", int(bySlot));
			return true;
		}
		case SWITCHBOT_SUB_ATTRIBUTES:
		{
			CPythonSwitchbot* pkSwitchbot = StorageSwitchbot();
			// Clearing first makes the packet replace the whole list: an empty body leaves no
			// attributes. This case does not call the window.
			if (pkSwitchbot)
				pkSwitchbot->ClearAttributes();
			// Only whole records are read: a body of 20 bytes gives two, and the last 2 bytes are
			// ignored without a trace line.
			while (rkPacket.Left() >= SWITCHBOT_ATTRIBUTE_BYTES)
			{
				CPythonSwitchbot::SAttributeRecord kRecord = {};
				uint32_t                           dwMax   = 0;
				if (!rkPacket.ReadU8(&kRecord.bySetIndex) || !rkPacket.ReadU32(&kRecord.dwType) || !rkPacket.ReadU32(&dwMax))
					return false;
				// The value arrives as unsigned 32 bits and is kept as signed, so 0xFFFFFFFF
				// becomes -1.
				kRecord.lMaxValue = int32_t(dwMax);
				if (pkSwitchbot)
					pkSwitchbot->SetAttribute(kRecord);
			}
			return true;
		}
		default:
			return true;	// the body is part of the framed packet: consumed with it
	}
}

// ---------------------------------------------------------------------------------------------
// Headers 228 to 231: the change-look window's cells

bool CPythonNetworkStream::RecvChangeLookItemSetPacket(CByteReader& rkPacket)
{
	uint16_t wCell = 0;
	uint8_t  bySlot = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wCell) || !rkPacket.ReadU8(&bySlot))
		return false;
	// Slot 2 is turned away too, so this packet cannot overwrite the free item's entry. The return
	// comes before the inventory refresh, because nothing has changed.
	if (bySlot >= CHANGE_LOOK_SLOT_COUNT)
		return true;
	if (CPythonPlayer* pkPlayer = StoragePlayer())
		pkPlayer->SetChangeLookItem(bySlot, CHANGE_LOOK_WINDOW, wCell);
	__RefreshInventory();
	return true;
}

bool CPythonNetworkStream::RecvChangeLookItemDelPacket(CByteReader& rkPacket)
{
	uint8_t bySlot = 0;
	// The three skipped bytes are the header and the two that hold the cell in the set packet; the
	// slot is byte 3 in both.
	if (!rkPacket.Skip(3) || !rkPacket.ReadU8(&bySlot))
		return false;
	// A slot of 2 or more deletes nothing, but unlike in the set handler the inventory is still
	// refreshed.
	if (bySlot < CHANGE_LOOK_SLOT_COUNT)
		if (CPythonPlayer* pkPlayer = StoragePlayer())
			pkPlayer->DelChangeLookItem(bySlot);
	__RefreshInventory();
	Tracef(" >> CPythonNetworkStream::RecvChangeLookItemDelPacket\n");
	return true;
}

bool CPythonNetworkStream::RecvChangeLookFreeItemSetPacket(CByteReader& rkPacket)
{
	uint16_t wCell = 0;
	// Same four-byte layout as the slot packet, but the last byte is skipped: the entry is always
	// 2, whatever the packet says there.
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wCell) || !rkPacket.Skip(1))
		return false;
	if (CPythonPlayer* pkPlayer = StoragePlayer())
		pkPlayer->SetChangeLookItem(CHANGE_LOOK_FREE_ENTRY, CHANGE_LOOK_WINDOW, wCell);
	__RefreshInventory();
	return true;
}

bool CPythonNetworkStream::RecvChangeLookFreeItemDelPacket(CByteReader& rkPacket)
{
	// The four bytes are only checked for presence. None of them is used, since there is a single
	// free entry to delete.
	if (!rkPacket.Skip(4))
		return false;
	if (CPythonPlayer* pkPlayer = StoragePlayer())
		pkPlayer->DelChangeLookItem(CHANGE_LOOK_FREE_ENTRY);
	__RefreshInventory();
	Tracef(" >> CPythonNetworkStream::RecvChangeLookFreeItemDelPacket\n");
	return true;
}
