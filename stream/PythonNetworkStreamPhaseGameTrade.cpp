// The game phase's packets of shops and trades: the shop packet (header 38) that opens, fills and
// ends an NPC or private shop and reports its errors, the shop sign (39) over a player's private
// shop, and the exchange packet (42) that drives a trade. Each handler reads from a reader over
// exactly its framed packet; a shop body shorter than its subheader's record is consumed and
// ignored with one line, a tab count beyond the three tabs the shop keeps reads only the tab blocks
// the body holds and stores three, and texts are bounded by their fields.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "net/PacketText.h"
#include "social/PythonExchange.h"
#include "social/PythonShop.h"

#include <cstring>
#include <string>

namespace
{
	// Sizes here are in bytes and must match the packet layout, because ReadPacketText consumes a
	// field of fixed width. SHOP_START_BODY_SIZE's 63 is the id (4), two text fields (25 + 25), a
	// byte (1) and two 32-bit values (4 + 4), followed by 40 item records. A tab block is a
	// 32-byte name, a coin type byte and 40 item records.
	enum
	{
		SHOP_HEAD_SIZE            = 4,
		SHOP_TEXT_FIELD           = 25,
		SHOP_ITEM_COUNT           = 40,
		SHOP_TAB_NAME_FIELD       = 32,
		SHOP_TAB_BLOCK_SIZE       = SHOP_TAB_NAME_FIELD + 1 + SHOP_ITEM_COUNT * int(sizeof(SShopItemData)),
		SHOP_START_BODY_SIZE      = 63 + SHOP_ITEM_COUNT * int(sizeof(SShopItemData)),
		SHOP_SIGN_TEXT_FIELD      = 33,

		SHOP_SUB_START            = 0,
		SHOP_SUB_END              = 1,
		SHOP_SUB_UPDATE_ITEM      = 2,
		SHOP_SUB_UPDATE_PRICE     = 3,
		SHOP_SUB_NOT_ENOUGH_MONEY = 5,
		SHOP_SUB_SOLDOUT          = 6,
		SHOP_SUB_INVENTORY_FULL   = 7,
		SHOP_SUB_INVALID_POS      = 8,
		SHOP_SUB_START_EX         = 10,
		SHOP_SUB_NOT_ENOUGH_MONEY_EX = 11,

		EXCHANGE_SUB_START        = 0,
		EXCHANGE_SUB_ITEM_ADD     = 1,
		EXCHANGE_SUB_ITEM_DEL     = 2,
		EXCHANGE_SUB_ELK_ADD      = 3,
		EXCHANGE_SUB_CHEQUE_ADD   = 4,
		EXCHANGE_SUB_ACCEPT       = 5,
		EXCHANGE_SUB_END          = 6,
		EXCHANGE_SUB_ALREADY      = 7,
		EXCHANGE_SUB_LESS_ELK     = 8,
		EXCHANGE_SUB_LESS_CHEQUE  = 9,
	};

	// Copies the reader's next bytes straight over the record, so the memory layout of
	// SShopItemData is the packet's layout: a field added, moved or padded there shifts what is
	// read here and changes the block sizes above. When too few bytes are left it returns false
	// and leaves pkOut as it was, which is why callers zero the record first.
	bool ReadShopItem(CByteReader& rkReader, SShopItemData* pkOut)
	{
		const uint8_t* c_pby = nullptr;
		if (!rkReader.ReadView(sizeof(SShopItemData), &c_pby))
			return false;
		// The view points into the packet at whatever offset the reader has reached, so the record
		// is copied bytewise rather than read through a cast pointer that might be misaligned.
		std::memcpy(static_cast<void*>(pkOut), c_pby, sizeof(SShopItemData));
		return true;
	}

	// The body's bytes a subheader needs before anything is read; 0 for none.
	size_t ShopBodySize(uint8_t bySubHeader)
	{
		// For the start with tabs this covers just the id (4) and the tab count (1); the tab
		// blocks vary in number, so RecvShopPacket checks them one at a time in its loop.
		switch (bySubHeader)
		{
			case SHOP_SUB_START:        return SHOP_START_BODY_SIZE;
			case SHOP_SUB_UPDATE_ITEM:  return 1 + sizeof(SShopItemData);
			case SHOP_SUB_UPDATE_PRICE: return 4;
			case SHOP_SUB_START_EX:     return 5;
			default:                    return 0;
		}
	}

	// The names are the strings the script's OnShopError receives, so changing one here means
	// changing it there too. A null result is how RecvShopPacket tells an unknown subheader from
	// an error.
	const char* ShopErrorName(uint8_t bySubHeader)
	{
		switch (bySubHeader)
		{
			case SHOP_SUB_NOT_ENOUGH_MONEY:    return "NOT_ENOUGH_MONEY";
			case SHOP_SUB_SOLDOUT:             return "SOLDOUT";
			case SHOP_SUB_INVENTORY_FULL:      return "INVENTORY_FULL";
			case SHOP_SUB_INVALID_POS:         return "INVALID_POS";
			case SHOP_SUB_NOT_ENOUGH_MONEY_EX: return "NOT_ENOUGH_MONEY_EX";
			default:                           return nullptr;
		}
	}

	// Null while the singleton does not exist. Handlers test it at each use and still read the
	// packet and call the script window without it.
	CPythonShop*     Shop()     { return CPythonShop::IsInstance() ? &CPythonShop::Instance() : nullptr; }
	CPythonExchange* Exchange() { return CPythonExchange::IsInstance() ? &CPythonExchange::Instance() : nullptr; }
	// True also guarantees that the CPythonPlayer singleton exists, so a caller may use Instance()
	// behind it without another test.
	bool IsMainCharacter(uint32_t dwVID) { return CPythonPlayer::IsInstance() && CPythonPlayer::Instance().IsMainCharacterIndex(dwVID); }
}

// ---------------------------------------------------------------------------------------------
// Header 38: the shop

bool CPythonNetworkStream::RecvShopPacket(CByteReader& rkPacket)
{
	uint16_t wSize = 0;
	uint8_t  bySubHeader = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSize) || !rkPacket.ReadU8(&bySubHeader))
		return false;
	// This test lets the cases below ignore the results of their fixed-size reads. A new subheader
	// with a body needs its size in ShopBodySize, or its reads run unguarded.
	if (rkPacket.Left() < ShopBodySize(bySubHeader))
	{
		TraceError("CPythonNetworkStream::RecvShopPacket: subheader %d with a body of %d bytes, ignored", int(bySubHeader),
		           int(rkPacket.Left()));
		return true;
	}

	switch (bySubHeader)
	{
		case SHOP_SUB_START:
		{
			// The reads must stay in packet order. dwDisplayed goes to the shop object, while the
			// other values go to the script, where the second text comes last in the argument
			// list.
			uint32_t    dwVID = 0, dwDisplayed = 0, dwValue = 0;
			uint8_t     byValue = 0;
			std::string strFirst, strSecond;
			rkPacket.ReadU32(&dwVID);
			ReadPacketText(rkPacket, SHOP_TEXT_FIELD, &strFirst);
			ReadPacketText(rkPacket, SHOP_TEXT_FIELD, &strSecond);
			rkPacket.ReadU8(&byValue);
			rkPacket.ReadU32(&dwDisplayed);
			rkPacket.ReadU32(&dwValue);
			// Clearing comes before the items are stored, so nothing from an earlier shop stays in
			// slots this packet fills with empty records.
			if (Shop())
				Shop()->Clear();
			for (uint32_t i = 0; i < SHOP_ITEM_COUNT; ++i)
			{
				SShopItemData kItem = {};
				if (ReadShopItem(rkPacket, &kItem) && Shop())
					Shop()->SetShopItemData(i, kItem);
			}
			if (Shop())
				Shop()->SetDisplayedCount(dwDisplayed);
			// The window opens after the shop object is filled, so the script can read the items
			// and the displayed count as soon as StartShop runs.
			__CallPhaseWindow(PHASE_WINDOW_GAME, "StartShop", "(isiis)", int(dwVID), strFirst.c_str(), int(byValue), int(dwValue),
			                  strSecond.c_str());
			break;
		}
		case SHOP_SUB_END:
			__CallPhaseWindow(PHASE_WINDOW_GAME, "EndShop", "()");
			break;
		case SHOP_SUB_UPDATE_ITEM:
		{
			uint8_t       byPos = 0;
			SShopItemData kItem = {};
			rkPacket.ReadU8(&byPos);
			ReadShopItem(rkPacket, &kItem);
			// The item is stored before RefreshShop, so that the script redraws from the new
			// record.
			if (Shop())
				Shop()->SetShopItemData(byPos, kItem);
			__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshShop", "()");
			break;
		}
		case SHOP_SUB_UPDATE_PRICE:
		{
			int32_t iPrice = 0;
			rkPacket.ReadI32(&iPrice);
			__CallPhaseWindow(PHASE_WINDOW_GAME, "SetShopSellingPrice", "(i)", int(iPrice));
			break;
		}
		case SHOP_SUB_START_EX:
		{
			uint32_t dwVID = 0;
			uint8_t  byTabCount = 0;
			rkPacket.ReadU32(&dwVID);
			rkPacket.ReadU8(&byTabCount);
			if (Shop())
			{
				Shop()->Clear();
				Shop()->SetTabCount(byTabCount);
			}
			// With 5 tabs announced and 3 kept, this writes a line, the loop reads tabs 0 to 2,
			// and the blocks of tabs 3 and 4 stay unread. That does no harm to the next packet, as
			// the reader covers this one alone.
			if (byTabCount > CPythonShop::SHOP_TAB_COUNT_MAX)
				TraceError("CPythonNetworkStream::RecvShopPacket: %d tabs, the shop keeps %d", int(byTabCount),
				           int(CPythonShop::SHOP_TAB_COUNT_MAX));
			for (uint32_t dwTab = 0; dwTab < byTabCount && dwTab < CPythonShop::SHOP_TAB_COUNT_MAX; ++dwTab)
			{
				// Checking the whole block up front means a tab is either read in full or not
				// touched. A missing tab ends the loop, and StartShop still opens with the tabs
				// read before it.
				if (rkPacket.Left() < size_t(SHOP_TAB_BLOCK_SIZE))
				{
					TraceError("CPythonNetworkStream::RecvShopPacket: tab %d is not in the body", int(dwTab));
					break;
				}
				std::string strName;
				uint8_t     byCoinType = 0;
				ReadPacketText(rkPacket, SHOP_TAB_NAME_FIELD, &strName);
				rkPacket.ReadU8(&byCoinType);
				if (Shop())
				{
					Shop()->SetTabCoinType(dwTab, byCoinType);
					Shop()->SetTabName(dwTab, strName.c_str());
				}
				// The item records are read even without a shop object, because the next tab's
				// name starts right after the fortieth one.
				for (uint32_t dwSlot = 0; dwSlot < SHOP_ITEM_COUNT; ++dwSlot)
				{
					SShopItemData kItem = {};
					if (ReadShopItem(rkPacket, &kItem) && Shop())
						Shop()->SetItemData(dwTab, dwSlot, kItem);
				}
			}
			// This is the same script function as for the plain start, but with the id alone;
			// names, coin types and items are left for the script to fetch from the shop object.
			__CallPhaseWindow(PHASE_WINDOW_GAME, "StartShop", "(i)", int(dwVID));
			break;
		}
		default:
			// Subheaders 4 and 9 have no constant and no error name, so they end up in the unknown
			// line along with anything above 11.
			if (const char* c_szError = ShopErrorName(bySubHeader))
				__CallPhaseWindow(PHASE_WINDOW_GAME, "OnShopError", "(s)", c_szError);
			else
				TraceError("CPythonNetworkStream::RecvShopPacket: Unknown subheader\n");
			break;
	}
	return true;
}

// ---------------------------------------------------------------------------------------------
// Header 39: the sign of a private shop

bool CPythonNetworkStream::RecvShopSignPacket(CByteReader& rkPacket)
{
	uint32_t    dwVID = 0, dwValue = 0;
	uint8_t     byValue = 0;
	std::string strSign;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID) || !ReadPacketText(rkPacket, SHOP_SIGN_TEXT_FIELD, &strSign) ||
	    !rkPacket.ReadU8(&byValue) || !rkPacket.ReadU32(&dwValue))
		return false;
	const bool c_isMain = IsMainCharacter(dwVID);
	// For the removal the byte and the last value are still read, since the record has one fixed
	// length, but they are not passed on.
	if (!strSign.empty())
	{
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_PrivateShop_Appear", "(isii)", int(dwVID), strSign.c_str(), int(byValue), int(dwValue));
		if (c_isMain)
			CPythonPlayer::Instance().OpenPrivateShop();
	}
	else
	{
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_PrivateShop_Disappear", "(i)", int(dwVID));
		if (c_isMain)
			CPythonPlayer::Instance().ClosePrivateShop();
	}
	return true;
}

// ---------------------------------------------------------------------------------------------
// Header 42: the exchange

bool CPythonNetworkStream::RecvExchangePacket(CByteReader& rkPacket)
{
	uint8_t  bySubHeader = 0, bySide = 0, byWindow = 0, byCount = 0;
	uint32_t dwArg = 0, dwChangeLook = 0;
	uint16_t wPos = 0;
	uint32_t adwSockets[CPythonExchange::SOCKET_COUNT] = {};
	CPythonExchange::SAttribute aAttr[CPythonExchange::ATTRIBUTE_COUNT];
	CPythonExchange::SBlood     aBlood[CPythonExchange::BLOOD_COUNT];
	bool bOk = rkPacket.Skip(1) && rkPacket.ReadU8(&bySubHeader) && rkPacket.ReadU8(&bySide) && rkPacket.ReadU32(&dwArg) &&
	           rkPacket.ReadU8(&byWindow) && rkPacket.ReadU16(&wPos) && rkPacket.ReadU8(&byCount) && rkPacket.Skip(3);
	// Once bOk is false, the && stops further reads, so the loops run out harmlessly and the
	// single test after them covers the whole record.
	for (uint32_t& rdw : adwSockets)
		bOk = bOk && rkPacket.ReadU32(&rdw);
	bOk = bOk && rkPacket.Skip(12);
	for (CPythonExchange::SAttribute& rk : aAttr)
		bOk = bOk && rkPacket.ReadU8(&rk.byType) && rkPacket.ReadI16(&rk.sValue);
	bOk = bOk && rkPacket.ReadU32(&dwChangeLook);
	for (CPythonExchange::SBlood& rk : aBlood)
		bOk = bOk && rkPacket.ReadU8(&rk.byType) && rkPacket.ReadU32(&rk.dwValue);
	if (!bOk)
		return false;

	CPythonExchange* pkExchange = Exchange();
	// Any nonzero side byte means the player's own half of the trade; zero means the partner's.
	const bool       c_isSelf   = bySide != 0;
	switch (bySubHeader)
	{
		case EXCHANGE_SUB_START:
			if (pkExchange)
			{
				// Clear runs first so that leftovers of an earlier trade are gone before the names
				// are set.
				pkExchange->Clear();
				pkExchange->StartTrading();
				if (CPythonPlayer::IsInstance())
					pkExchange->SetSelfName(CPythonPlayer::Instance().GetName().c_str());
				CInstanceBase* pkTrader = CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetInstancePtr(dwArg) : nullptr;
				// If the partner is not among the known characters, the trade still starts, with
				// the target's name, level and race as Clear left them.
				if (pkTrader)
				{
					pkExchange->SetTargetName(pkTrader->GetNameString().c_str());
					pkExchange->Target().level = pkTrader->GetLevel();
					pkExchange->Target().race  = pkTrader->GetRace();
				}
			}
			__CallPhaseWindow(PHASE_WINDOW_GAME, "StartExchange", "()");
			return true;
		case EXCHANGE_SUB_ITEM_ADD:
			__CallPhaseWindow(PHASE_WINDOW_GAME, "ExChangeSetSlot", "(ii)", int(wPos), c_isSelf ? 1 : 0);
			// Sockets, attributes and blood entries are written only after SetItem has accepted
			// the item at this position; on a refusal the old details of the slot are not
			// overwritten.
			if (pkExchange && pkExchange->SetItem(c_isSelf, wPos, dwArg, byCount, dwChangeLook))
			{
				for (uint32_t i = 0; i < CPythonExchange::SOCKET_COUNT; ++i)
					pkExchange->SetItemSocket(c_isSelf, wPos, i, adwSockets[i]);
				for (uint32_t i = 0; i < CPythonExchange::ATTRIBUTE_COUNT; ++i)
					pkExchange->SetItemAttribute(c_isSelf, wPos, i, aAttr[i].byType, aAttr[i].sValue);
				for (uint32_t i = 0; i < CPythonExchange::BLOOD_COUNT; ++i)
					pkExchange->SetItemBlood(c_isSelf, wPos, i, aBlood[i].byType, aBlood[i].dwValue);
			}
			__RefreshExchange();
			__RefreshInventory();
			break;
		case EXCHANGE_SUB_ITEM_DEL:
			// The position to remove comes from the low byte of dwArg, not from wPos, which the
			// add uses.
			if (pkExchange)
				pkExchange->DelItem(c_isSelf, uint8_t(dwArg));
			__RefreshExchange();
			__RefreshInventory();
			break;
		case EXCHANGE_SUB_ELK_ADD:
			if (pkExchange)
				(c_isSelf ? pkExchange->Self() : pkExchange->Target()).elk = dwArg;
			__RefreshExchange();
			break;
		case EXCHANGE_SUB_CHEQUE_ADD:
			if (pkExchange)
				(c_isSelf ? pkExchange->Self() : pkExchange->Target()).cheque = dwArg;
			__RefreshExchange();
			break;
		case EXCHANGE_SUB_ACCEPT:
			// Only the low byte of dwArg decides, and it is reduced to 0 or 1: an argument of 1
			// gives 1, while 256 gives 0.
			if (pkExchange)
				(c_isSelf ? pkExchange->Self() : pkExchange->Target()).accept = uint8_t(dwArg) != 0 ? 1 : 0;
			__RefreshExchange();
			break;
		case EXCHANGE_SUB_END:
			// The script closes its window before End runs on the exchange object, so EndExchange
			// can still look at the trade as it stood.
			__CallPhaseWindow(PHASE_WINDOW_GAME, "EndExchange", "()");
			__RefreshInventory();
			if (pkExchange)
				pkExchange->End();
			break;
		// These three refusals write a trace line and change neither the trade nor the window.
		case EXCHANGE_SUB_ALREADY:     Tracen("trade_already"); break;
		case EXCHANGE_SUB_LESS_ELK:    Tracen("trade_less_elk"); break;
		case EXCHANGE_SUB_LESS_CHEQUE: Tracen("trade_less_cheque"); break;
		default:                       break;
	}
	return true;
}
