// The game stream's requests of the shop, trade, storage, search, favourite and change-look
// windows: headers 50, 36, 27, 69 to 71, 77, 216 to 219 and 228. Each record is built whole and
// appended in one Send; the shop, own-shop and trade requests send nothing (and answer true)
// while the main character cannot act. The storage requests play the moved item's drop sound
// first.
#include "stream/PythonNetworkStream.h"
#include "net/PacketHeaders.h"

#include "base/Debug.h"
#include "game/PythonItem.h"
#include "game/PythonPlayer.h"
#include "social/PythonSafeBox.h"
#include "social/PythonShop.h"

#include <cstddef>

namespace
{
	// The sizes below must equal the sum of the fields their senders write, since each buffer is
	// declared with one of them. A window and cell pair counts as three bytes.
	enum
	{

		TRADE_SHOP_SUB_END            = 0,
		TRADE_SHOP_SUB_BUY            = 1,
		TRADE_SHOP_SUB_SELL           = 2,
		TRADE_SHOP_SUB_SELL_NEW       = 3,
		TRADE_SHOP_SLOT_MAX           = 255,	// the shop packet's slot is 8 bits

		TRADE_EXCHANGE_SUB_START      = 0,
		TRADE_EXCHANGE_SUB_ITEM_ADD   = 1,
		TRADE_EXCHANGE_SUB_ELK_ADD    = 3,
		TRADE_EXCHANGE_SUB_CHEQUE_ADD = 4,
		TRADE_EXCHANGE_SUB_ACCEPT     = 5,
		TRADE_EXCHANGE_SUB_EXIT       = 6,
		// Header 1, subheader 1, value 4, display slot 1 and position 3 make 10.
		TRADE_EXCHANGE_SIZE           = 10,

		TRADE_CHANGE_LOOK_CHECK_IN    = 0,
		TRADE_CHANGE_LOOK_CHECK_OUT   = 1,
		TRADE_CHANGE_LOOK_FREE_IN     = 2,
		TRADE_CHANGE_LOOK_FREE_OUT    = 3,
		TRADE_CHANGE_LOOK_ACCEPT      = 4,
		TRADE_CHANGE_LOOK_CANCEL      = 5,
		// Fills the slot byte in requests that name no slot, so 255 cannot serve as a real slot
		// number here.
		TRADE_CHANGE_LOOK_NO_SLOT     = 255,
		TRADE_CHANGE_LOOK_SIZE        = 6,

		// Two layouts share these 8 bytes: header 1, slot 4 and position 3, or, for a move inside
		// the box, header 1, two positions of 3 and a count of 1.
		TRADE_STORAGE_SIZE            = 8,
		TRADE_WINDOW_INVENTORY        = 1,
		// Stands with the inventory window in requests that carry no item, so the position field
		// keeps its place and the record its fixed length.
		TRADE_CELL_NONE               = 0xFFFF,
		TRADE_SEARCH_BUY_SIZE         = 10,
		TRADE_SEARCH_INFO_SIZE        = 23,
		TRADE_FAVORITE_SIZE           = 6,
	};

	// Window first, then the 16-bit cell: three bytes, with no padding between them as a struct
	// copy might add.
	void WriteTradePosition(CByteWriter& rkWriter, uint8_t byWindow, uint16_t wCell)
	{
		rkWriter.WriteU8(byWindow);
		rkWriter.WriteU16(wCell);
	}

	// A vnum of 0 means no item was found and stays silent, as does a call made before the item
	// manager exists.
	void PlayTradeItemDropSound(uint32_t dwVnum)
	{
		if (dwVnum && CPythonItem::IsInstance())
			CPythonItem::Instance().PlayDropSound(dwVnum);
	}

	// Null when there is no box instance; callers then skip the sound and still send their
	// request.
	const CPythonSafeBox* TradeSafeBox() { return CPythonSafeBox::IsInstance() ? &CPythonSafeBox::Instance() : nullptr; }

	// A shop slot or inventory cell for the shop packet's 8-bit field; false, with a line naming
	// the request, when it does not fit.
	bool FitsShopSlot(uint32_t dwSlot, const char* c_szSender)
	{
		// 255 still passes and 256 is refused. Without this test the callers' cast to uint8_t
		// would turn 256 into 0 and name another slot.
		if (dwSlot <= TRADE_SHOP_SLOT_MAX)
			return true;
		TraceError("%s: slot %u does not fit the shop packet's 8-bit slot, nothing sent", c_szSender, unsigned(dwSlot));
		return false;
	}
}

// ---------------------------------------------------------------------------------------------
// Header 50: the NPC shop

// The record goes whole or not at all; a record that does not fit gets the head's line when not
// even the head (header and subheader) fits, else the slot's.
bool CPythonNetworkStream::__SendShopRecord(const uint8_t* c_pbyRecord, int iSize, const char* c_szHeadFailure, const char* c_szSlotFailure)
{
	if (Send(iSize, c_pbyRecord))
		return true;
	// Room for two bytes is tested only after the send failed. A 3-byte sell with 2 bytes free
	// therefore logs the slot's line, and with 1 byte free the head's. Callers that pass null for
	// the slot text get the head's line either way.
	Tracef("%s", c_szSlotFailure && CanSend(2) ? c_szSlotFailure : c_szHeadFailure);
	return false;
}

bool CPythonNetworkStream::SendShopEndPacket()
{
	if (!__CanActMainInstance())
		return true;
	const uint8_t c_abyPacket[] = {HEADER_CG_SHOP, TRADE_SHOP_SUB_END};
	return __SendShopRecord(c_abyPacket, sizeof(c_abyPacket), "SendShopEndPacket Error\n", nullptr);
}

bool CPythonNetworkStream::SendShopBuyPacket(uint32_t dwSlot)
{
	// This test comes before the slot check, so an oversized slot goes unreported while the
	// character cannot act. True therefore does not prove that a record was queued.
	if (!__CanActMainInstance())
		return true;
	if (!FitsShopSlot(dwSlot, "SendShopBuyPacket"))
		return false;
	// The buy record has a constant 1 in its third byte and the slot in the fourth, while the sell
	// records carry the cell third. The cast loses nothing because FitsShopSlot has passed.
	const uint8_t c_abyPacket[] = {HEADER_CG_SHOP, TRADE_SHOP_SUB_BUY, 1, uint8_t(dwSlot)};
	return __SendShopRecord(c_abyPacket, sizeof(c_abyPacket), "SendShopBuyPacket Error\n", nullptr);
}

bool CPythonNetworkStream::SendShopSellPacket(uint32_t dwCell)
{
	if (!__CanActMainInstance())
		return true;
	if (!FitsShopSlot(dwCell, "SendShopSellPacket"))
		return false;
	// Three bytes without a count; SendShopSellPacketNew uses its own subheader and adds the count
	// as a fourth byte.
	const uint8_t c_abyPacket[] = {HEADER_CG_SHOP, TRADE_SHOP_SUB_SELL, uint8_t(dwCell)};
	return __SendShopRecord(c_abyPacket, sizeof(c_abyPacket), "SendShopSellPacket Error\n", "SendShopAddSellPacket Error\n");
}

bool CPythonNetworkStream::SendShopSellPacketNew(uint32_t dwCell, uint8_t byCount)
{
	if (!__CanActMainInstance())
		return true;
	if (!FitsShopSlot(dwCell, "SendShopSellPacketNew"))
		return false;
	const uint8_t c_abyPacket[] = {HEADER_CG_SHOP, TRADE_SHOP_SUB_SELL_NEW, uint8_t(dwCell), byCount};
	// Both failure texts are the ones SendShopSellPacket uses, so the log alone does not tell
	// which of the two sell requests failed.
	if (!__SendShopRecord(c_abyPacket, sizeof(c_abyPacket), "SendShopSellPacket Error\n", "SendShopAddSellPacket Error\n"))
		return false;
	// Reached only once the record is in the output buffer. The count is passed on as given, zero
	// included.
	Tracef(" SendShopSellPacketNew(bySlot=%d, byCount=%d)\n", int(dwCell), int(byCount));
	return true;
}

// ---------------------------------------------------------------------------------------------
// Header 36: the own shop's edit

bool CPythonNetworkStream::SendMyShopEditPacket(uint8_t byFirst, uint8_t bySecond, uint8_t byThird, uint16_t wFourth, uint32_t dwPrice,
                                                uint32_t dwLast)
{
	if (!__CanActMainInstance())
		return true;
	// Four single bytes, one 16-bit field and two 32-bit fields: 4 + 2 + 8 = 14. Another field
	// needs a larger buffer, or the writer runs out of room.
	uint8_t     abyPacket[14];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_MYSHOP_EDIT);
	kWriter.WriteU8(byFirst);
	kWriter.WriteU8(bySecond);
	kWriter.WriteU8(byThird);
	kWriter.WriteU16(wFourth);
	kWriter.WriteU32(dwPrice);
	kWriter.WriteU32(dwLast);
	// IsOk is tested first, so a record whose writes did not all fit is never handed to Send.
	if (kWriter.IsOk() && Send(int(kWriter.Position()), abyPacket))
		return true;
	Tracef("SendMyShopEditPacket Error\n");
	return false;
}

// ---------------------------------------------------------------------------------------------
// Header 27: the trade

bool CPythonNetworkStream::__SendTradeRecord(uint8_t bySubHeader, uint32_t dwValue, uint8_t byDisplaySlot, uint8_t byWindow, uint16_t wCell,
                                             const char* c_szFailure)
{
	// The trade requests all pass through here and share one 10-byte layout; the subheader tells
	// which fields matter, and callers fill the rest with 0 or the empty position. The guard here
	// covers the callers that have none of their own.
	if (!__CanActMainInstance())
		return true;
	uint8_t     abyPacket[TRADE_EXCHANGE_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_EXCHANGE);
	kWriter.WriteU8(bySubHeader);
	kWriter.WriteU32(dwValue);
	kWriter.WriteU8(byDisplaySlot);
	WriteTradePosition(kWriter, byWindow, wCell);
	if (kWriter.IsOk() && Send(int(kWriter.Position()), abyPacket))
		return true;
	Tracef("%s", c_szFailure);
	return false;
}

bool CPythonNetworkStream::SendExchangeStartPacket(uint32_t dwVID)
{
	// Repeats the guard of __SendTradeRecord on purpose: that method also answers true when it
	// sends nothing, and the trace below would then report a start that never went out.
	if (!__CanActMainInstance())
		return true;
	if (!__SendTradeRecord(TRADE_EXCHANGE_SUB_START, dwVID, 0, TRADE_WINDOW_INVENTORY, TRADE_CELL_NONE, "send_trade_start_packet Error\n"))
		return false;
	Tracef("send_trade_start_packet   vid %d \n", int(dwVID));
	return true;
}

bool CPythonNetworkStream::SendExchangeItemAddPacket(uint8_t byWindow, uint16_t wCell, uint8_t byDisplaySlot)
{
	// The item is named by its position alone, so the value field stays 0. The display slot is the
	// place in the trade window, apart from the cell the item comes from.
	return __SendTradeRecord(TRADE_EXCHANGE_SUB_ITEM_ADD, 0, byDisplaySlot, byWindow, wCell, "send_trade_item_add_packet Error\n");
}

bool CPythonNetworkStream::SendExchangeElkAddPacket(uint32_t dwGold)
{
	// The amount travels in the same 32-bit value field that holds the VID in a start request;
	// only the subheader tells them apart.
	return __SendTradeRecord(TRADE_EXCHANGE_SUB_ELK_ADD, dwGold, 0, TRADE_WINDOW_INVENTORY, TRADE_CELL_NONE, "send_trade_elk_add_packet Error\n");
}

bool CPythonNetworkStream::SendExchangeChequeAddPacket(uint32_t dwAmount)
{
	return __SendTradeRecord(TRADE_EXCHANGE_SUB_CHEQUE_ADD, dwAmount, 0, TRADE_WINDOW_INVENTORY, TRADE_CELL_NONE,
	                         "send_trade_cheque_add_packet Error\n");
}

bool CPythonNetworkStream::SendExchangeAcceptPacket()
{
	// Accept and exit carry nothing beyond their subheader, yet they still fill all 10 bytes.
	return __SendTradeRecord(TRADE_EXCHANGE_SUB_ACCEPT, 0, 0, TRADE_WINDOW_INVENTORY, TRADE_CELL_NONE, "send_trade_accept_packet Error\n");
}

bool CPythonNetworkStream::SendExchangeExitPacket()
{
	return __SendTradeRecord(TRADE_EXCHANGE_SUB_EXIT, 0, 0, TRADE_WINDOW_INVENTORY, TRADE_CELL_NONE, "send_trade_exit_packet Error\n");
}

// ---------------------------------------------------------------------------------------------
// Headers 69, 70, 71 and 77: the storage box and the mall

bool CPythonNetworkStream::__SendStorageRecord(uint8_t byHeader, uint32_t dwSlot, uint8_t byWindow, uint16_t wCell)
{
	// Check-in and both check-outs share this layout, and the header alone gives the direction.
	// The storage slot precedes the position whatever order the public methods take them in.
	uint8_t     abyPacket[TRADE_STORAGE_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(byHeader);
	kWriter.WriteU32(dwSlot);
	WriteTradePosition(kWriter, byWindow, wCell);
	return __SendRecord(kWriter, abyPacket, nullptr);
}

bool CPythonNetworkStream::SendMallCheckoutPacket(uint32_t dwMallSlot, uint8_t byWindow, uint16_t wCell)
{
	// The sound is looked up by mall slot and played before the send is tried, so it is also heard
	// when the record is then not accepted.
	if (const CPythonSafeBox* c_pkBox = TradeSafeBox())
		c_pkBox->__PlayMallItemDropSound(dwMallSlot);
	return __SendStorageRecord(HEADER_CG_MALL_CHECKOUT, dwMallSlot, byWindow, wCell);
}

bool CPythonNetworkStream::SendSafeboxCheckinPacket(uint8_t byWindow, uint16_t wCell, uint32_t dwSafeboxSlot)
{
	// On check-in the item still lies in the player's window, so its vnum is read from the player
	// by position and not from the box.
	if (CPythonPlayer::IsInstance())
		PlayTradeItemDropSound(CPythonPlayer::Instance().GetItemIndex(SItemPos(byWindow, wCell)));
	// The parameters arrive position first, but the record wants the box slot first; both are
	// plain integers, so the compiler would not catch a swap.
	return __SendStorageRecord(HEADER_CG_SAFEBOX_CHECKIN, dwSafeboxSlot, byWindow, wCell);
}

bool CPythonNetworkStream::SendSafeboxCheckoutPacket(uint32_t dwSafeboxSlot, uint8_t byWindow, uint16_t wCell)
{
	if (const CPythonSafeBox* c_pkBox = TradeSafeBox())
		c_pkBox->__PlaySafeboxItemDropSound(dwSafeboxSlot);
	return __SendStorageRecord(HEADER_CG_SAFEBOX_CHECKOUT, dwSafeboxSlot, byWindow, wCell);
}

bool CPythonNetworkStream::SendSafeboxItemMovePacket(uint16_t wFrom, uint16_t wTo, uint8_t byCount)
{
	// The source slot picks the sound, since that is where the item still lies when the request is
	// made.
	if (const CPythonSafeBox* c_pkBox = TradeSafeBox())
		c_pkBox->__PlaySafeboxItemDropSound(wFrom);
	uint8_t     abyPacket[TRADE_STORAGE_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_SAFEBOX_ITEM_MOVE);
	// Both ends are box slots, though written in the position format with the inventory window
	// number. They have 16 bits here, against 32 in the check-in and check-out records.
	WriteTradePosition(kWriter, TRADE_WINDOW_INVENTORY, wFrom);
	WriteTradePosition(kWriter, TRADE_WINDOW_INVENTORY, wTo);
	kWriter.WriteU8(byCount);
	return __SendRecord(kWriter, abyPacket, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Headers 216 to 219: the private-shop search and the favourites

bool CPythonNetworkStream::SendPrivateShopSearchInfoPacket(const SPrivateShopSearchInfo& c_rkInfo)
{
	// Header and flag take two of the 23 bytes, which leaves 21 for the three arrays. The loops
	// follow the array lengths in SPrivateShopSearchInfo, so a longer array there needs a larger
	// size here.
	uint8_t     abyPacket[TRADE_SEARCH_INFO_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_PSHOP_SEARCH_INFO);
	for (uint8_t by : c_rkInfo.abyFirst)
		kWriter.WriteU8(by);
	for (uint32_t dw : c_rkInfo.adwValues)
		kWriter.WriteU32(dw);
	for (uint8_t by : c_rkInfo.abyLast)
		kWriter.WriteU8(by);
	// Written as exactly 0 or 1.
	kWriter.WriteU8(c_rkInfo.bFlag ? 1 : 0);
	return __SendRecord(kWriter, abyPacket, nullptr);
}

bool CPythonNetworkStream::SendPrivateShopSearchClosePacket()
{
	const uint8_t c_byHeader = HEADER_CG_PSHOP_SEARCH_CLOSE;
	if (!Send(1, &c_byHeader))
		return false;
	// The stock is dropped only after the close request was accepted; on a failed send the method
	// has already returned and the results stay.
	if (CPythonShop::IsInstance())
		CPythonShop::Instance().ClearPrivateShopItemStock();
	return true;
}

// The result's bytes 13, 129 and 133 of the 137-byte entry the search packet gave.
bool CPythonNetworkStream::SendPrivateShopSearchBuyPacket(int iSlot)
{
	// Without a shop instance or a result for this slot there is nothing to quote, so no request
	// goes out and the answer is false.
	const SPrivateShopSearchResult* c_pkResult = CPythonShop::IsInstance() ? CPythonShop::Instance().GetSearchResultItemData(iSlot) : nullptr;
	if (!c_pkResult)
		return false;
	uint8_t     abyPacket[TRADE_SEARCH_BUY_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_PSHOP_SEARCH_BUY);
	kWriter.WriteU8(c_pkResult->item.reserved);
	kWriter.WriteU32(c_pkResult->dwValue1);
	kWriter.WriteU32(c_pkResult->dwValue2);
	return __SendRecord(kWriter, abyPacket, nullptr);
}
// These checks tie the fields read above to their places in the received entry: moving a member in
// either struct stops the build instead of quietly sending other bytes. The last value starts at
// 133 and takes 4 bytes, which ends the entry at 137.
static_assert(offsetof(SPrivateShopSearchResult, item) + offsetof(SShopItemData, reserved) == 13, "the buy request's byte is entry byte 13");
static_assert(offsetof(SPrivateShopSearchResult, dwValue1) == 129 && offsetof(SPrivateShopSearchResult, dwValue2) == 133,
              "the buy request's values are entry bytes 129 and 133");

bool CPythonNetworkStream::SendFavoritePacket(uint8_t bySubHeader, uint32_t dwID)
{
	// Header 1, subheader 1 and ID 4. The subheader is passed through unchecked, so its meaning
	// rests with the caller.
	uint8_t     abyPacket[TRADE_FAVORITE_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_FAVORITE);
	kWriter.WriteU8(bySubHeader);
	kWriter.WriteU32(dwID);
	return __SendRecord(kWriter, abyPacket, nullptr);
}

// Sends nothing to the server: it changes the page held by the shop and has the dialog redraw.
void CPythonNetworkStream::SetPrivateShopSearchPage(int iPage)
{
	int32_t lFirst = 0, lSecond = 0;
	if (CPythonShop::IsInstance())
	{
		CPythonShop& rkShop = CPythonShop::Instance();
		// The page must be set before the two infos are read, so that they belong to the new page.
		// Without a shop the handler still runs, with 0 and 0.
		rkShop.SetSearchPage(iPage);
		lFirst  = rkShop.GetSearchPageInfo(0);
		lSecond = rkShop.GetSearchPageInfo(1);
	}
	__CallHandler("RefreshPShopSearchDialog", "(ii)", int(lFirst), int(lSecond));
}

// ---------------------------------------------------------------------------------------------
// Header 228: the change-look window

bool CPythonNetworkStream::__SendChangeLookRecord(uint8_t bySubHeader, uint8_t bySlot, uint8_t byWindow, uint16_t wCell, const char* c_szFailure)
{
	// Header, subheader and slot take three bytes and the position three more. Unlike the trade
	// record, this one goes out whether or not the main character can act.
	uint8_t     abyPacket[TRADE_CHANGE_LOOK_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_CHANGE_LOOK);
	kWriter.WriteU8(bySubHeader);
	kWriter.WriteU8(bySlot);
	WriteTradePosition(kWriter, byWindow, wCell);
	if (kWriter.IsOk() && Send(int(kWriter.Position()), abyPacket))
		return true;
	Tracef("%s", c_szFailure);
	return false;
}

bool CPythonNetworkStream::SendChangeLookCheckInPacket(uint8_t byWindow, uint16_t wCell, uint8_t bySlot)
{
	return __SendChangeLookRecord(TRADE_CHANGE_LOOK_CHECK_IN, bySlot, byWindow, wCell,
	                              "CPythonNetworkStream::SendChangeLookCheckInPacket Error\n");
}

bool CPythonNetworkStream::SendChangeLookCheckOutPacket(uint8_t bySlot)
{
	return __SendChangeLookRecord(TRADE_CHANGE_LOOK_CHECK_OUT, bySlot, TRADE_WINDOW_INVENTORY, TRADE_CELL_NONE,
	                              "CPythonNetworkStream::SendChangeLookCheckOutPacket Error\n");
}

bool CPythonNetworkStream::SendChangeLookCheckInFreeYangItemPacket(uint8_t byWindow, uint16_t wCell)
{
	// The free item has subheaders of its own and no numbered slot, so 255 fills the slot byte
	// while the position names the item.
	return __SendChangeLookRecord(TRADE_CHANGE_LOOK_FREE_IN, TRADE_CHANGE_LOOK_NO_SLOT, byWindow, wCell,
	                              "CPythonNetworkStream::SendChangeLookCheckInFreeYangItemPacket Error\n");
}

bool CPythonNetworkStream::SendChangeLookCheckOutFreeYangItemPacket()
{
	return __SendChangeLookRecord(TRADE_CHANGE_LOOK_FREE_OUT, TRADE_CHANGE_LOOK_NO_SLOT, TRADE_WINDOW_INVENTORY, TRADE_CELL_NONE,
	                              "CPythonNetworkStream::SendChangeLookCheckOutFreeYangItemPacket Error\n");
}

bool CPythonNetworkStream::SendChangeLookAcceptPacket()
{
	// Accept and cancel name neither slot nor item; both fields hold their empty values and only
	// the subheader differs.
	return __SendChangeLookRecord(TRADE_CHANGE_LOOK_ACCEPT, TRADE_CHANGE_LOOK_NO_SLOT, TRADE_WINDOW_INVENTORY, TRADE_CELL_NONE,
	                              "CPythonNetworkStream::SendChangeLookAcceptPacket Error\n");
}

bool CPythonNetworkStream::SendChangeLookCancelPacket()
{
	return __SendChangeLookRecord(TRADE_CHANGE_LOOK_CANCEL, TRADE_CHANGE_LOOK_NO_SLOT, TRADE_WINDOW_INVENTORY, TRADE_CELL_NONE,
	                              "CPythonNetworkStream::SendChangeLookCancelPacket Error\n");
}
