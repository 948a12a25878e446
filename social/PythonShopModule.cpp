// The `shop` script module: 43 methods in table order and three constants. A position is
// tab x 40 + slot; an index addresses the current page of search results (0..9). Window types,
// tabs and display positions count by their low 8 bits, cells by their low 16 bits. A missing
// argument gives None unless the method says otherwise.
#include "social/PythonShopModule.h"

#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "social/PythonShop.h"
#include "social/TradeScriptArgs.h"

#include <cstring>

using namespace trade_script;

namespace
{
	// Looked up anew on each call, so the methods below can run before the shop object exists or
	// after it is gone; each then falls back to a neutral result.
	CPythonShop* Shop() { return CPythonShop::IsInstance() ? &CPythonShop::Instance() : nullptr; }

	// A name may fill its whole field with no closing zero, so the length is bounded by the field
	// size: 25 bytes for szName and szText.
	std::string FieldText(const char* c_pcField, size_t uField) { return std::string(c_pcField, strnlen(c_pcField, uField)); }

	// ---- the window ----

	PyObject* shopOpen(PyObject*, PyObject* poArgs)
	{
		// The results of both reads are ignored, so Open() without arguments still opens the
		// window. The zeros stand for an NPC shop, neither private nor the player's own.
		int iPrivate = 0, iMainPlayer = 0;
		__GetTupleIntArgument(poArgs, 0, &iPrivate);
		__GetTupleIntArgument(poArgs, 1, &iMainPlayer);
		if (Shop())
			Shop()->Open(iPrivate, iMainPlayer);
		return None();
	}

	PyObject* shopClose(PyObject*, PyObject*)
	{
		if (Shop())
			Shop()->Close();
		return None();
	}

	// The getter is a template argument, so each instance is a separate function with the plain
	// signature the method table needs.
	template <int (CPythonShop::*Getter)() const>
	PyObject* Flag(PyObject*, PyObject*)
	{
		return Int(Shop() ? (Shop()->*Getter)() : 0);
	}

	// A field of the shop item at a position; 0 when there is none.
	template <typename TGet>
	PyObject* WithItem(PyObject* poArgs, TGet fnGet)
	{
		// Shared body of the single-value item getters: it reads the position, finds the item and
		// lets fnGet pick the field. An unreadable position gives None, which a script can tell
		// from the 0 for a position outside the tabs.
		int iPos = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iPos))
			return None();
		// A negative position turns into a large unsigned one: -1 becomes tab 107374182, whose low
		// byte is 102, and GetTabItemData refuses it with a log line.
		const SShopItemData* c_pkItem = Shop() ? Shop()->GetItemDataByPos(uint32_t(iPos)) : nullptr;
		return Int(c_pkItem ? fnGet(*c_pkItem) : 0);
	}

	// The unsigned fields go out as signed 32-bit numbers, here and in the getters below. A price
	// of 3000000000 reaches the script as -1294967296.
	PyObject* shopGetItemID(PyObject*, PyObject* a)     { return WithItem(a, [](const SShopItemData& k) { return int32_t(k.vnum); }); }
	PyObject* shopGetItemCount(PyObject*, PyObject* a)  { return WithItem(a, [](const SShopItemData& k) { return int32_t(k.count); }); }
	PyObject* shopGetItemPrice(PyObject*, PyObject* a)  { return WithItem(a, [](const SShopItemData& k) { return int32_t(k.price); }); }
	PyObject* shopGetItemLook(PyObject*, PyObject* a)   { return WithItem(a, [](const SShopItemData& k) { return int32_t(k.dwChangeLookVnum); }); }
	PyObject* shopGetItemSold(PyObject*, PyObject* a)   { return WithItem(a, [](const SShopItemData& k) { return int32_t(k.sold); }); }
	PyObject* shopGetItemVitrin(PyObject*, PyObject* a) { return WithItem(a, [](const SShopItemData& k) { return int32_t(k.vitrin); }); }
	PyObject* shopGetItemTime(PyObject*, PyObject* a)   { return WithItem(a, [](const SShopItemData& k) { return int32_t(k.time); }); }
	PyObject* shopGetItemCheque(PyObject*, PyObject* a) { return WithItem(a, [](const SShopItemData& k) { return int32_t(k.cheque); }); }

	PyObject* shopGetItemName(PyObject*, PyObject* poArgs)
	{
		int iPos = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iPos))
			return None();
		const SShopItemData* c_pkItem = Shop() ? Shop()->GetItemDataByPos(uint32_t(iPos)) : nullptr;
		// No item and an item without a name both give an empty string, so the script always gets
		// text once the position was readable.
		return Str(c_pkItem ? FieldText(c_pkItem->szName, sizeof(c_pkItem->szName)) : std::string());
	}

	// The item's socket, attribute and blood records, shared by the tab items and the search
	// results.
	PyObject* ItemSocket(const SShopItemData* c_pkItem, int iIndex, bool bExtended)
	{
		// The null test comes first because WithRecord passes a null item straight through. A bad
		// index writes no line and looks the same as an empty socket.
		if (!c_pkItem || iIndex < 0 || iIndex >= 3)
			return Int(0);
		return Int(int32_t(bExtended ? c_pkItem->alSocketsEx[iIndex] : c_pkItem->alSockets[iIndex]));
	}

	PyObject* ItemAttribute(const SShopItemData* c_pkItem, int iIndex)
	{
		// The limit matches the seven entries of aAttr. The fallback keeps the pair shape, so a
		// script can unpack the result without checking it first.
		if (!c_pkItem || iIndex < 0 || iIndex >= 7)
			return Pair(0, 0);
		// The type is unsigned (0..255), while the value keeps its sign, so a negative bonus
		// arrives as a negative number.
		return Pair(c_pkItem->aAttr[iIndex].bType, c_pkItem->aAttr[iIndex].sValue);
	}

	PyObject* ItemBlood(const SShopItemData* c_pkItem, int iIndex)
	{
		if (!c_pkItem || iIndex < 0 || iIndex >= 2)
			return Pair(0, 0);
		// The value is a full 32-bit field read as signed, unlike the 16-bit one of an attribute.
		return Pair(c_pkItem->aBlood[iIndex].bType, int32_t(c_pkItem->aBlood[iIndex].dwValue));
	}

	// (position or index, record index) on a tab item (bSearch false) or a search result.
	template <bool bSearch, typename TRead>
	PyObject* WithRecord(PyObject* poArgs, TRead fnRead)
	{
		// Both numbers are required: if either can't be read the script gets None, not the zero
		// result of the reader.
		int iAt = 0, iIndex = 0;
		if (!Args(poArgs, &iAt, &iIndex))
			return None();
		const SShopItemData* c_pkItem = nullptr;
		// The two sources count differently. A tab position runs through all tabs (45 is tab 1,
		// slot 5), while a search index starts at 0 on the current page.
		if (Shop())
			c_pkItem = bSearch ? Shop()->GetItemData(iAt) : Shop()->GetItemDataByPos(uint32_t(iAt));
		// c_pkItem may be null here, so any new reader passed in has to test it, as the three
		// above do.
		return fnRead(c_pkItem, iIndex);
	}

	PyObject* shopGetItemRuvakSocket(PyObject*, PyObject* a)
	{
		// The lambda fixes the third argument of ItemSocket so that it fits the two-argument call
		// in WithRecord. For tab items only the alSockets set is offered; alSocketsEx is reached
		// through the search getters further down.
		return WithRecord<false>(a, [](const SShopItemData* p, int i) { return ItemSocket(p, i, false); });
	}
	PyObject* shopGetItemAttribute(PyObject*, PyObject* a) { return WithRecord<false>(a, ItemAttribute); }
	PyObject* shopGetItemBlood(PyObject*, PyObject* a)     { return WithRecord<false>(a, ItemBlood); }

	// 0 appears when there is no shop object, or when the count was set to 0; a fresh or cleared
	// shop has 1.
	PyObject* shopGetTabCount(PyObject*, PyObject*) { return Int(Shop() ? Shop()->GetTabCount() : 0); }

	PyObject* shopGetTabName(PyObject*, PyObject* poArgs)
	{
		uint8_t byTab = 0;
		if (!__GetTupleByteArgument(poArgs, 0, &byTab))
			return None();
		// The tab is checked against the current tab count, so with one tab in use, tab 1 gives
		// None and a log line even though its storage exists.
		const std::string* c_pstrName = Shop() ? Shop()->GetTabName(byTab) : nullptr;
		return c_pstrName ? Str(*c_pstrName) : None();
	}

	PyObject* shopGetTabCoinType(PyObject*, PyObject* poArgs)
	{
		uint8_t byTab = 0;
		if (!__GetTupleByteArgument(poArgs, 0, &byTab))
			return None();
		// 255 is also what GetTabCoinType returns for a bad tab, so a script needs to test for
		// only one "no such tab" value.
		return Int(Shop() ? Shop()->GetTabCoinType(byTab) : 255);
	}

	// ---- the private shop being built ----

	PyObject* shopClearPrivateShopStock(PyObject*, PyObject*)
	{
		// Empties only the stock being built; the shop on display and the search results stay.
		if (Shop())
			Shop()->ClearPrivateShopStock();
		return None();
	}

	PyObject* shopAddPrivateShopItemStock(PyObject*, PyObject* poArgs)
	{
		uint8_t  byWindow = 0, byDisplayPos = 0;
		uint16_t wCell = 0;
		int      iPrice = 0, iCheque = 0;
		// The pointers follow the script's argument order: window, cell, display position, price,
		// cheque. Nothing is stored unless all five can be read.
		if (!Args(poArgs, &byWindow, &wCell, &byDisplayPos, &iPrice, &iCheque))
			return None();
		// Adding the same window and cell again replaces the entry. The amounts are read signed
		// and stored unsigned, so -1 would be kept as 4294967295.
		if (Shop())
			Shop()->SetPrivateShopItemStock({byWindow, wCell}, byDisplayPos, uint32_t(iPrice), uint32_t(iCheque));
		return None();
	}

	PyObject* shopSetPrivateShopItemVitrin(PyObject*, PyObject* poArgs)
	{
		int     iDisplayPos = 0;
		uint8_t byFlag      = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iDisplayPos) || !__GetTupleByteArgument(poArgs, 1, &byFlag))
			return None();
		// The display position is read as an int and cut to its low byte here, so 258 addresses
		// position 2. If no entry has that position, nothing changes.
		if (Shop())
			Shop()->SetPrivateShopItemVitrin(uint8_t(iDisplayPos), byFlag);
		return None();
	}

	PyObject* shopDelPrivateShopItemStock(PyObject*, PyObject* poArgs)
	{
		uint8_t  byWindow = 0;
		uint16_t wCell    = 0;
		if (!Args(poArgs, &byWindow, &wCell))
			return None();
		// Erasing a key that isn't in the stock does nothing, so a script may remove a cell
		// without checking it first.
		if (Shop())
			Shop()->DelPrivateShopItemStock({byWindow, wCell});
		return None();
	}

	// A field of the stock entry at (window, cell); 0 when there is none. bIntWindow: the window
	// is read as an int and its low byte used.
	template <bool bIntWindow, typename TGet>
	PyObject* WithStock(PyObject* poArgs, TGet fnGet)
	{
		uint8_t  byWindow = 0;
		uint16_t wCell    = 0;
		int      iWindow  = 0;
		// Just one of the two variables is filled, depending on bIntWindow. The difference matters
		// to callers: the argument is fetched by a different helper, which decides what counts as
		// readable.
		if (bIntWindow ? !__GetTupleIntArgument(poArgs, 0, &iWindow) : !__GetTupleByteArgument(poArgs, 0, &byWindow))
			return None();
		if (!__GetTupleWordArgument(poArgs, 1, &wCell))
			return None();
		// Brings both forms to the same 8-bit key, without which the map lookup would use the
		// initial 0. An int window of 257 becomes 1.
		if (bIntWindow)
			byWindow = uint8_t(iWindow);
		// The key must match in both parts: the same cell number under another window type is a
		// different entry.
		const SPrivateShopStockItem* c_pkItem = Shop() ? Shop()->GetPrivateShopItemStock({byWindow, wCell}) : nullptr;
		return Int(c_pkItem ? fnGet(*c_pkItem) : 0);
	}

	PyObject* shopGetPrivateShopItemPrice(PyObject*, PyObject* a)
	{
		// Reads the window as a byte, while the cheque getter below reads it as an int; for
		// windows 0..255 both reach the same entry.
		return WithStock<false>(a, [](const SPrivateShopStockItem& k) { return int32_t(k.price); });
	}
	PyObject* shopGetPrivateShopSlotEmpty(PyObject*, PyObject* a)
	{
		return WithStock<true>(a, [](const SPrivateShopStockItem& k) { return int32_t(k.vnum); });
	}
	PyObject* shopGetPrivateShopItemCheque(PyObject*, PyObject* a)
	{
		return WithStock<true>(a, [](const SPrivateShopStockItem& k) { return int32_t(k.cheque); });
	}

	PyObject* shopBuildPrivateShop(PyObject*, PyObject* poArgs)
	{
		const char* c_szTitle = nullptr;
		const char* c_szText  = nullptr;
		// Both texts are needed, even if empty: a call with the title alone builds nothing.
		if (!Args(poArgs, &c_szTitle, &c_szText))
			return None();
		// The bool result is dropped, so the script gets None whether or not the request went out.
		// Too many entries show only as a line in the log.
		if (Shop())
			Shop()->BuildPrivateShop(c_szTitle, c_szText);
		return None();
	}

	PyObject* shopGetDisplayedCount(PyObject*, PyObject*) { return Int(Shop() ? int32_t(Shop()->GetDisplayedCount()) : 0); }

	// ---- the search results and the shop list ----

	PyObject* shopGetChildShopShowResult(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return None();
		const SChildShopResult* c_pkShop = Shop() ? Shop()->GetChildShopResult(iIndex) : nullptr;
		// Same five-part shape as a real entry, so the script can unpack it without a test. An id
		// of 0 with empty texts marks an index outside the list.
		if (!c_pkShop)
			return K4Py_BuildValue("(issii)", 0, "", "", 0, 0);
		// The second text goes before the first in the tuple, and likewise dwValue before byValue.
		// Scripts unpack by place, so the order has to stay.
		PyObject* poSecond = Str(c_pkShop->strSecondText);
		PyObject* poFirst  = Str(c_pkShop->strFirstText);
		// The N format hands the new string references over to the tuple; with O each would gain
		// an extra reference and leak.
		return K4Py_BuildValue("(iNNii)", int32_t(c_pkShop->dwID), poSecond, poFirst, int32_t(c_pkShop->dwValue), int32_t(c_pkShop->byValue));
	}

	PyObject* shopGetPrivateShopSearchResult(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return None();
		const SPrivateShopSearchResult* c_pkResult = Shop() ? Shop()->GetSearchResultItemData(iIndex) : nullptr;
		CItemData* pkData = nullptr;
		// The tests run left to right, so c_pkResult is known to be set before its vnum is used.
		// The item table supplies the name, so a result whose vnum it doesn't know gives the empty
		// tuple, even though its count and price were received.
		if (!c_pkResult || !CItemManager::IsInstance() || !CItemManager::Instance().GetItemDataPointer(c_pkResult->item.vnum, &pkData) ||
		    !pkData)
			return K4Py_BuildValue("(ssiii)", "", "", 0, 0, 0);
		// An item record without a name gives an empty string rather than passing null to Str.
		PyObject* poName = Str(pkData->GetName() ? pkData->GetName() : "");
		// The seller's name comes from the result itself, not from the item table.
		PyObject* poText = Str(FieldText(c_pkResult->szText, sizeof(c_pkResult->szText)));
		// The order is item name, seller, count, price, cheque. As above, N passes the string
		// references to the tuple.
		return K4Py_BuildValue("(NNiii)", poName, poText, int32_t(c_pkResult->item.count), int32_t(c_pkResult->item.price),
		                       int32_t(c_pkResult->item.cheque));
	}

	// A field of the search result's item at an index of the current page; 0 when there is none.
	template <typename TGet>
	PyObject* WithResult(PyObject* poArgs, TGet fnGet)
	{
		// The counterpart of WithItem for search results. The page is applied inside GetItemData,
		// so with page 2 set, index 4 reads result 14, and the script never adds the page offset
		// itself.
		int iIndex = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return None();
		const SShopItemData* c_pkItem = Shop() ? Shop()->GetItemData(iIndex) : nullptr;
		return Int(c_pkItem ? fnGet(*c_pkItem) : 0);
	}

	PyObject* shopGetPrivateShopSearchItemVitrin(PyObject*, PyObject* a)
	{
		return WithResult(a, [](const SShopItemData& k) { return int32_t(k.vitrin); });
	}
	// Same readers as for tab items, so limits and fallbacks match; only the source of the item
	// differs.
	PyObject* shopGetPrivateShopSelectItemAttribute(PyObject*, PyObject* a) { return WithRecord<true>(a, ItemAttribute); }
	PyObject* shopGetPrivateShopSelectItemBlood(PyObject*, PyObject* a)     { return WithRecord<true>(a, ItemBlood); }
	PyObject* shopGetPrivateShopSelectItemRuvakSocket(PyObject*, PyObject* a)
	{
		return WithRecord<true>(a, [](const SShopItemData* p, int i) { return ItemSocket(p, i, false); });
	}
	PyObject* shopGetPrivateShopSoldItem(PyObject*, PyObject* a)
	{
		// Sold-item lists fill the same vector as search results, so this and the buyer and time
		// getters below make sense only while such a list is loaded.
		return WithResult(a, [](const SShopItemData& k) { return int32_t(k.sold); });
	}

	PyObject* shopGetPrivateShopSoldItemBuyer(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return None();
		const SShopItemData* c_pkItem = Shop() ? Shop()->GetItemData(iIndex) : nullptr;
		// Reads szName, which holds the buyer only in sold-item lists; the seller's name of a
		// search result is in szText.
		return Str(c_pkItem ? FieldText(c_pkItem->szName, sizeof(c_pkItem->szName)) : std::string());
	}

	PyObject* shopGetPrivateShopSoldItemTime(PyObject*, PyObject* a)
	{
		return WithResult(a, [](const SShopItemData& k) { return int32_t(k.time); });
	}
	PyObject* shopGetPrivateShopSelectItemRuvakSocketEx(PyObject*, PyObject* a)
	{
		// Differs from the plain socket getter only in the last argument, which selects
		// alSocketsEx.
		return WithRecord<true>(a, [](const SShopItemData* p, int i) { return ItemSocket(p, i, true); });
	}
	PyObject* shopGetPrivateShopSelectItemVnum(PyObject*, PyObject* a)
	{
		return WithResult(a, [](const SShopItemData& k) { return int32_t(k.vnum); });
	}
	PyObject* shopGetPrivateShopSelectItemVnumLook(PyObject*, PyObject* a)
	{
		// Gives the look's item number, with 0 both for an item without one and for an index
		// outside the results.
		return WithResult(a, [](const SShopItemData& k) { return int32_t(k.dwChangeLookVnum); });
	}

	PyObject* shopGetPrivateShopSearchResultMaxCount(PyObject*, PyObject*)
	{
		// Counts the results over all pages, not the pages: 23 results give 23, which fill pages 1
		// to 3. AppendSearchResult keeps it at 99 or less.
		return Int(Shop() ? int32_t(Shop()->GetSearchResultCount()) : 0);
	}

	// Without a shop the answer is 1, the same page a new shop object starts on.
	PyObject* shopGetPrivateShopSearchResultPage(PyObject*, PyObject*) { return Int(Shop() ? Shop()->GetSearchPage() : 1); }

	// The first column is the name scripts call and may differ from the function's own, as with
	// GetItemChangeLookVnum. The interpreter keeps pointers into this table, so it needs static
	// storage, and the null row marks its end.
	PyMethodDef s_akMethods[] =
	{
		{"Open",                                  shopOpen,                                   METH_VARARGS, nullptr},
		{"Close",                                 shopClose,                                  METH_VARARGS, nullptr},
		{"IsOpen",                                Flag<&CPythonShop::IsOpen>,                 METH_VARARGS, nullptr},
		{"IsPrivateShop",                         Flag<&CPythonShop::IsPrivateShop>,          METH_VARARGS, nullptr},
		{"IsMainPlayerPrivateShop",               Flag<&CPythonShop::IsMainPlayerPrivateShop>, METH_VARARGS, nullptr},
		{"GetItemID",                             shopGetItemID,                              METH_VARARGS, nullptr},
		{"GetItemCount",                          shopGetItemCount,                           METH_VARARGS, nullptr},
		{"GetItemPrice",                          shopGetItemPrice,                           METH_VARARGS, nullptr},
		{"GetItemChangeLookVnum",                 shopGetItemLook,                            METH_VARARGS, nullptr},
		{"GetItemSold",                           shopGetItemSold,                            METH_VARARGS, nullptr},
		{"GetItemVitrin",                         shopGetItemVitrin,                          METH_VARARGS, nullptr},
		{"GetItemName",                           shopGetItemName,                            METH_VARARGS, nullptr},
		{"GetItemTime",                           shopGetItemTime,                            METH_VARARGS, nullptr},
		{"GetItemCheque",                         shopGetItemCheque,                          METH_VARARGS, nullptr},
		{"GetItemRuvakSocket",                    shopGetItemRuvakSocket,                     METH_VARARGS, nullptr},
		{"GetItemAttribute",                      shopGetItemAttribute,                       METH_VARARGS, nullptr},
		{"GetItemBlood",                          shopGetItemBlood,                           METH_VARARGS, nullptr},
		{"GetTabCount",                           shopGetTabCount,                            METH_VARARGS, nullptr},
		{"GetTabName",                            shopGetTabName,                             METH_VARARGS, nullptr},
		{"GetTabCoinType",                        shopGetTabCoinType,                         METH_VARARGS, nullptr},
		{"ClearPrivateShopStock",                 shopClearPrivateShopStock,                  METH_VARARGS, nullptr},
		{"AddPrivateShopItemStock",               shopAddPrivateShopItemStock,                METH_VARARGS, nullptr},
		{"SetPrivateShopItemVitrin",              shopSetPrivateShopItemVitrin,               METH_VARARGS, nullptr},
		{"GetPrivateShopSearchItemVitrin",        shopGetPrivateShopSearchItemVitrin,         METH_VARARGS, nullptr},
		{"DelPrivateShopItemStock",               shopDelPrivateShopItemStock,                METH_VARARGS, nullptr},
		{"GetPrivateShopItemPrice",               shopGetPrivateShopItemPrice,                METH_VARARGS, nullptr},
		{"GetPrivateShopSlotEmpty",               shopGetPrivateShopSlotEmpty,                METH_VARARGS, nullptr},
		{"GetPrivateShopItemCheque",              shopGetPrivateShopItemCheque,               METH_VARARGS, nullptr},
		{"BuildPrivateShop",                      shopBuildPrivateShop,                       METH_VARARGS, nullptr},
		{"GetDisplayedCount",                     shopGetDisplayedCount,                      METH_VARARGS, nullptr},
		{"GetChildShopShowResult",                shopGetChildShopShowResult,                 METH_VARARGS, nullptr},
		{"GetPrivateShopSearchResult",            shopGetPrivateShopSearchResult,             METH_VARARGS, nullptr},
		{"GetPrivateShopSelectItemAttribute",     shopGetPrivateShopSelectItemAttribute,      METH_VARARGS, nullptr},
		{"GetPrivateShopSelectItemBlood",         shopGetPrivateShopSelectItemBlood,          METH_VARARGS, nullptr},
		{"GetPrivateShopSelectItemRuvakSocket",   shopGetPrivateShopSelectItemRuvakSocket,    METH_VARARGS, nullptr},
		{"GetPrivateShopSoldItem",                shopGetPrivateShopSoldItem,                 METH_VARARGS, nullptr},
		{"GetPrivateShopSoldItemBuyer",           shopGetPrivateShopSoldItemBuyer,            METH_VARARGS, nullptr},
		{"GetPrivateShopSoldItemTime",            shopGetPrivateShopSoldItemTime,             METH_VARARGS, nullptr},
		{"GetPrivateShopSelectItemRuvakSocket_ex", shopGetPrivateShopSelectItemRuvakSocketEx, METH_VARARGS, nullptr},
		{"GetPrivateShopSelectItemVnum",          shopGetPrivateShopSelectItemVnum,           METH_VARARGS, nullptr},
		{"GetPrivateShopSelectItemVnumLook",      shopGetPrivateShopSelectItemVnumLook,       METH_VARARGS, nullptr},
		{"GetPrivateShopSearchResultMaxCount",    shopGetPrivateShopSearchResultMaxCount,     METH_VARARGS, nullptr},
		{"GetPrivateShopSearchResultPage",        shopGetPrivateShopSearchResultPage,         METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// SHOP_SLOT_COUNT is the size of one tab, not of the shop. Scripts can use it to form
	// positions: tab 2, slot 5 is 2 x 40 + 5 = 85.
	const SConstant c_akConstants[] =
	{
		{"SHOP_SLOT_COUNT",               CPythonShop::SHOP_HOST_ITEM_MAX_NUM},
		{"SHOP_COIN_TYPE_GOLD",           CPythonShop::SHOP_COIN_TYPE_GOLD},
		{"SHOP_COIN_TYPE_SECONDARY_COIN", CPythonShop::SHOP_COIN_TYPE_SECONDARY_COIN},
	};
}

// Only registers the table and the constants. It needs no shop object, since every method looks
// one up when called.
void InitShopModule()
{
	InitModuleWithConstants("shop", s_akMethods, c_akConstants);
}
