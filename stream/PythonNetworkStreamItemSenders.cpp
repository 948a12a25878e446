// The game stream's senders of what the player does with items: use, use on another item, drop,
// destroy, sell, move between cells, move money, pick up (one or many), give, refine, select, the
// inventory expansion, the dragon soul refine, the cube's make and close requests and the chest
// drop list request. Each record is built whole in a buffer of its own and appended in one Send.
// The guarded ones send nothing (and answer true) while the main character cannot act; equipping
// is refused during a trade or while a shop is open, with a notice to the handler.
#include "stream/PythonNetworkStream.h"
#include "net/PacketHeaders.h"

#include "actor/ActorInstance.h"
#include "base/Debug.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonItem.h"
#include "game/PythonPlayer.h"
#include "social/PythonExchange.h"
#include "social/PythonShop.h"

namespace
{
	enum
	{
		CUBE_RENEWAL_MAKE             = 4,
		CUBE_RENEWAL_CLOSE            = 5,
		CUBE_RENEWAL_SIZE             = 14,
		// The range includes both ends: cells 270 to 301 are 32 cells.
		EQUIPMENT_CELL_FIRST          = 270,
		EQUIPMENT_CELL_LAST           = 301,
		WINDOW_INVENTORY              = 1,
		WINDOW_EQUIPMENT              = 2,
	};

	CInstanceBase* MainInstance()
	{
		return CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetMainInstance() : nullptr;
	}

	// Judges the place by its number alone, whether an item lies there or not. Both windows count:
	// cell 270 of window 1 is an equipment cell, and cell 269 is not.
	bool IsEquipmentCell(uint8_t byWindow, uint16_t wCell)
	{
		return (byWindow == WINDOW_INVENTORY || byWindow == WINDOW_EQUIPMENT) && wCell >= EQUIPMENT_CELL_FIRST && wCell <= EQUIPMENT_CELL_LAST;
	}

	// Asks about the item lying in the cell and not about the cell itself, so it can be true for a
	// piece of equipment still in the bag.
	bool IsEquipItem(uint8_t byWindow, uint16_t wCell)
	{
		return CPythonPlayer::IsInstance() && CPythonPlayer::Instance().IsEquipItem(SItemPos(byWindow, wCell));
	}

	uint32_t ItemVnum(uint8_t byWindow, uint16_t wCell)
	{
		return CPythonPlayer::IsInstance() ? CPythonPlayer::Instance().GetItemIndex(SItemPos(byWindow, wCell)) : 0;
	}

	// A missing exchange object counts as no trade, and a missing shop object likewise as no open
	// shop.
	bool IsTrading() { return CPythonExchange::IsInstance() && CPythonExchange::Instance().IsTrading(); }
	bool IsShopOpen() { return CPythonShop::IsInstance() && CPythonShop::Instance().IsOpen(); }

	// Without a main character nothing blocks, so this cannot stand in for the
	// __CanActMainInstance test.
	bool IsInEquipBlockingMotion()
	{
		CInstanceBase* pkMain = MainInstance();
		return pkMain && pkMain->GetActorInstanceRef().IsInEquipBlockingMotion();
	}

	// A position takes three bytes, the window and then the cell. The buffer sizes of the senders
	// below count on that.
	void WritePos(CByteWriter& rkWriter, uint8_t byWindow, uint16_t wCell)
	{
		rkWriter.WriteU8(byWindow);
		rkWriter.WriteU16(wCell);
	}
}

// True when equipping may go on; otherwise the trade or shop notice (when bNotify) went to the
// handler, or the main character's motion blocks it silently.
bool CPythonNetworkStream::__CanEquipNow(bool bNotify)
{
	// The trade is tested before the shop, so only one notice appears even if both are open.
	if (IsTrading())
	{
		if (bNotify)
			__CallHandler("BINARY_AppendNotifyMessage", "(s)", "CANNOT_EQUIP_EXCHANGE");
		return false;
	}
	if (IsShopOpen())
	{
		if (bNotify)
			__CallHandler("BINARY_AppendNotifyMessage", "(s)", "CANNOT_EQUIP_SHOP");
		return false;
	}
	return !IsInEquipBlockingMotion();
}

bool CPythonNetworkStream::SendItemUsePacket(uint8_t byWindow, uint16_t wCell)
{
	// True here means handled and not sent: a caller cannot learn from it whether a packet went
	// out.
	if (!__CanActMainInstance())
		return true;
	// Only equipment is held back. Any other item can be used during a trade or with a shop open,
	// as far as this sender is concerned.
	if (IsEquipItem(byWindow, wCell) && !__CanEquipNow(true))
		return true;
	// The sound plays before the record is sent and does not wait for an answer, so it is heard
	// even when the Send fails.
	if (CPythonItem::IsInstance())
		CPythonItem::Instance().PlayUseSound(ItemVnum(byWindow, wCell));
	// One byte of header and three of position. The array has exactly the record's size, so a
	// field added below needs a larger array too.
	uint8_t     abyPacket[4];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_ITEM_USE);
	WritePos(kWriter, byWindow, wCell);
	return __SendRecord(kWriter, abyPacket, "SendItemUsePacket Error");
}

bool CPythonNetworkStream::SendItemUseToItemPacket(uint8_t byWindow, uint16_t wCell, uint8_t byTargetWindow, uint16_t wTargetCell)
{
	if (!__CanActMainInstance())
		return true;
	uint8_t     abyPacket[7];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_ITEM_USE_TO_ITEM);
	WritePos(kWriter, byWindow, wCell);
	// The order carries the meaning: first the item being used, then the item it is used on.
	WritePos(kWriter, byTargetWindow, wTargetCell);
	return __SendRecord(kWriter, abyPacket, "SendItemUseToItemPacket Error");
}

bool CPythonNetworkStream::SendItemDropPacket(uint8_t byWindow, uint16_t wCell, uint32_t dwGold)
{
	if (!__CanActMainInstance())
		return true;
	// 1 + 3 + 4 bytes: header, position and gold. There is no count in this form of the drop;
	// SendItemDropPacketNew has one.
	uint8_t     abyPacket[8];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_ITEM_DROP);
	WritePos(kWriter, byWindow, wCell);
	kWriter.WriteU32(dwGold);
	return __SendRecord(kWriter, abyPacket, "SendItemDropPacket Error");
}

bool CPythonNetworkStream::SendItemDropPacketNew(uint8_t byWindow, uint16_t wCell, uint32_t dwGold, uint8_t byCount)
{
	if (!__CanActMainInstance())
		return true;
	uint8_t     abyPacket[9];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_ITEM_DROP2);
	WritePos(kWriter, byWindow, wCell);
	kWriter.WriteU32(dwGold);
	kWriter.WriteU8(byCount);
	// The failure line is the same as that of SendItemDropPacket, so the log does not tell the two
	// apart.
	return __SendRecord(kWriter, abyPacket, "SendItemDropPacket Error");
}

bool CPythonNetworkStream::SendItemDestroyPacket(uint8_t byWindow, uint16_t wCell)
{
	// The one condition is that the character can act. Trade, shop and equipment cells are not
	// looked at here.
	if (!__CanActMainInstance())
		return true;
	uint8_t     abyPacket[4];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_ITEM_DESTROY);
	WritePos(kWriter, byWindow, wCell);
	return __SendRecord(kWriter, abyPacket, "SendItemDestroyPacket Error");
}

bool CPythonNetworkStream::SendItemSellPacket(uint8_t byWindow, uint16_t wCell)
{
	// The record names just the cell and carries no count or price.
	if (!__CanActMainInstance())
		return true;
	uint8_t     abyPacket[4];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_ITEM_SELL);
	WritePos(kWriter, byWindow, wCell);
	return __SendRecord(kWriter, abyPacket, "SendItemSellPacket Error");
}

// Only an equipment item is held back, and only when it leaves or enters an equipment cell
// during a trade or an open shop, or while the character's motion blocks equipping.
bool CPythonNetworkStream::SendItemMovePacket(uint8_t byWindow, uint16_t wCell, uint8_t byTargetWindow, uint16_t wTargetCell, uint8_t byCount)
{
	if (!__CanActMainInstance())
		return true;
	// Looked up before the checks so that the drop sound further down can use it; it does not go
	// into the packet.
	const uint32_t c_dwVnum = ItemVnum(byWindow, wCell);
	if (IsEquipItem(byWindow, wCell))
	{
		// Either end is enough: taking a piece off (cell 270 to cell 5) and putting it on (cell 5
		// to cell 270) both count, while a move from cell 5 to cell 6 goes on even during a trade.
		const bool c_bEquipCell = IsEquipmentCell(byWindow, wCell) || IsEquipmentCell(byTargetWindow, wTargetCell);
		if (c_bEquipCell && (IsTrading() || IsShopOpen()))
		{
			// Called for its notice alone. A trade or an open shop has just been found, so the
			// answer is already known to be false.
			__CanEquipNow(true);
			return true;
		}
		// Unlike the trade test, this one does not look at the cells: during such a motion an
		// equipment item cannot be moved within the bag either.
		if (IsInEquipBlockingMotion())
			return true;
	}
	if (CPythonItem::IsInstance())
		CPythonItem::Instance().PlayDropSound(c_dwVnum);
	// Header 1, two positions of 3 and the count 1 make the 8 bytes.
	uint8_t     abyPacket[8];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_ITEM_MOVE);
	WritePos(kWriter, byWindow, wCell);
	WritePos(kWriter, byTargetWindow, wTargetCell);
	kWriter.WriteU8(byCount);
	return __SendRecord(kWriter, abyPacket, "SendItemMovePacket Error");
}

bool CPythonNetworkStream::SendMoneyMovePacket(uint8_t byWindow, uint16_t wCell, uint32_t dwAmount)
{
	if (!__CanActMainInstance())
		return true;
	// Refuses only equipment cells during a trade or an open shop; with other cells the money move
	// goes on.
	if (IsEquipmentCell(byWindow, wCell) && (IsTrading() || IsShopOpen()))
	{
		__CanEquipNow(true);
		return true;
	}
	// Here the motion test applies to every cell, whereas SendItemMovePacket makes it for
	// equipment items only.
	if (IsInEquipBlockingMotion())
		return true;
	uint8_t     abyPacket[8];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_MONEY_MOVE);
	WritePos(kWriter, byWindow, wCell);
	kWriter.WriteU32(dwAmount);
	return __SendRecord(kWriter, abyPacket, "SendItemMovePacket Error");
}

bool CPythonNetworkStream::SendItemPickUpPacket(uint32_t dwVID)
{
	if (!__CanActMainInstance())
		return true;
	uint8_t     abyPacket[5];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_ITEM_PICKUP);
	kWriter.WriteU32(dwVID);
	return __SendRecord(kWriter, abyPacket, "SendItemPickUpPacket Error");
}

// The head and the list go as one record: it fits whole or nothing of it is appended.
bool CPythonNetworkStream::SendItemPickUpMultiPacket(const uint32_t* c_pdwVIDs, size_t uCount)
{
	if (!__CanActMainInstance())
		return true;
	// An empty list is nothing to do and not a failure, so no packet with a count of zero is sent.
	if (!c_pdwVIDs || uCount == 0)
		return true;
	// VIDs beyond the limit are left out and not sent in a second packet. Since true comes back
	// all the same, a caller with a longer list has to split it itself.
	if (uCount > PICKUP_MULTI_MAX)
		uCount = PICKUP_MULTI_MAX;
	uint8_t     abyPacket[4 + 4 * PICKUP_MULTI_MAX];
	// The writer is bounded by the bytes really used and not by the whole array: three VIDs give 4
	// + 4 * 3 = 16.
	const size_t c_uSize = 4 + 4 * uCount;
	CByteWriter kWriter(abyPacket, c_uSize);
	kWriter.WriteU8(HEADER_CG_ITEM_PICKUP_MULTI);
	// The packet carries its own total size, head included. For three VIDs this is (3 + 1) * 4 =
	// 16, the same as c_uSize; the two formulas have to stay in step.
	kWriter.WriteU16(uint16_t((uCount + 1) * 4));
	// The count travels in one byte, so PICKUP_MULTI_MAX must not exceed 255.
	kWriter.WriteU8(uint8_t(uCount));
	for (size_t i = 0; i < uCount; ++i)
		kWriter.WriteU32(c_pdwVIDs[i]);
	// One Send of the whole record: the head's failure line covers the list as well.
	return __SendRecord(kWriter, abyPacket, "SendItemPickUpMultiPacket Error");
}

bool CPythonNetworkStream::SendGiveItemPacket(uint32_t dwTargetVID, uint8_t byWindow, uint16_t wCell, uint8_t byCount)
{
	// This sender does not ask whether the character can act, so the record goes out in that state
	// too. The same holds for refine, select, chest and dragon soul below.
	uint8_t     abyPacket[9];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_GIVE_ITEM);
	kWriter.WriteU32(dwTargetVID);
	WritePos(kWriter, byWindow, wCell);
	kWriter.WriteU8(byCount);
	return __SendRecord(kWriter, abyPacket, nullptr);
}

bool CPythonNetworkStream::SendRefinePacket(uint16_t wCell, uint8_t byType)
{
	uint8_t     abyPacket[4];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_REFINE);
	// Only the cell is sent and no window, so WritePos does not fit here: 1 + 2 + 1 bytes.
	kWriter.WriteU16(wCell);
	kWriter.WriteU8(byType);
	return __SendRecord(kWriter, abyPacket, nullptr);
}

bool CPythonNetworkStream::SendSelectItemPacket(uint32_t dwValue)
{
	uint8_t     abyPacket[5];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_SELECT_ITEM);
	kWriter.WriteU32(dwValue);
	return __SendRecord(kWriter, abyPacket, nullptr);
}

bool CPythonNetworkStream::SendInventoryExpansionPacket()
{
	if (!__CanActMainInstance())
		return true;
	// The header is the whole message.
	uint8_t     abyPacket[1];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_INVENTORY_EXPANSION);
	return __SendRecord(kWriter, abyPacket, "Error system->[Inventory-Expansion]");
}

bool CPythonNetworkStream::SendChestDropInfoPacket(uint16_t wValue)
{
	uint8_t     abyPacket[3];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_CHEST_DROP_INFO);
	kWriter.WriteU16(wValue);
	return __SendRecord(kWriter, abyPacket, nullptr);
}

bool CPythonNetworkStream::SendDragonSoulRefinePacket(uint8_t bySubHeader, const uint8_t* c_pbyWindows, const uint16_t* c_pwCells)
{
	// Two bytes of head and three for each position, so the size follows the constant by itself.
	uint8_t     abyPacket[2 + 3 * DRAGON_SOUL_REFINE_POSITIONS];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_DRAGON_SOUL_REFINE);
	kWriter.WriteU8(bySubHeader);
	// Each position is written, used or not, which keeps the record at one size. A null list is
	// filled with window 1 or cell 0xFFFF, each list on its own. A list that is given must hold
	// DRAGON_SOUL_REFINE_POSITIONS entries.
	for (size_t i = 0; i < DRAGON_SOUL_REFINE_POSITIONS; ++i)
		WritePos(kWriter, c_pbyWindows ? c_pbyWindows[i] : uint8_t(WINDOW_INVENTORY), c_pwCells ? c_pwCells[i] : uint16_t(0xFFFF));
	return __SendRecord(kWriter, abyPacket, nullptr);
}

// Shared by make and close. Both send the same 14 bytes, 1 + 1 + 3 * 4, and differ in the
// sub-header and the three values.
bool CPythonNetworkStream::__SendCubeRenewal(uint8_t bySubHeader, const uint32_t* c_pdwValues, const char* c_szFailure)
{
	if (!__CanActMainInstance())
		return true;
	uint8_t     abyPacket[CUBE_RENEWAL_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_CUBE_RENEWAL);
	kWriter.WriteU8(bySubHeader);
	// Close passes no values and gets three zeros, so its record is as long as that of make.
	for (int i = 0; i < 3; ++i)
		kWriter.WriteU32(c_pdwValues ? c_pdwValues[i] : 0);
	// IsOk comes first, so a record that did not fit its buffer is never sent in part. Both
	// failures end in the same trace line.
	if (kWriter.IsOk() && Send(int(kWriter.Position()), abyPacket))
		return true;
	Tracef("%s", c_szFailure);
	return false;
}

bool CPythonNetworkStream::CubeRenewalMakeItem(int32_t iFirst, int32_t iSecond, int32_t iThird)
{
	// The conversion keeps the bit pattern: -1 goes out as 0xFFFFFFFF.
	const uint32_t c_adwValues[3] = {uint32_t(iFirst), uint32_t(iSecond), uint32_t(iThird)};
	return __SendCubeRenewal(CUBE_RENEWAL_MAKE, c_adwValues, "CPythonNetworkStream::CubeRenewalMakeItem Error\n");
}

bool CPythonNetworkStream::CubeRenewalClose()
{
	return __SendCubeRenewal(CUBE_RENEWAL_CLOSE, nullptr, "CPythonNetworkStream::CubeRenewalClose Error\n");
}
