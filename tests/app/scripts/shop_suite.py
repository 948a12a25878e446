# The shop module suite, run by the client as its main script "system" with no shop of the server:
# every method in table order with good and bad arguments (a missing argument gives None, except
# Open's flags, which default to 0), positions of three tabs of 40, the private-shop stock keyed by
# window and cell, the empty search pages and the three constants. Writes "N passed, N failed" to
# shop-suite.txt and ends with an exception (the client exits 1) when any check failed.
import app
import shop

SUITE = "shop"
SUITE_FILE = "shop-suite.txt"
BAD = [(), ("1",), (None,)]

def call(name, *args):
	covered.add(name)
	return getattr(shop, name)(*args)

def none_cases(name, cases):
	for args in cases:
		check("%s%r" % (name, args), call(name, *args), None)

app.Create("shop suite", 320, 240, 1)

check("Open with both flags", call("Open", 1, 1), None)
check("IsOpen", call("IsOpen"), 1)
check("IsPrivateShop", call("IsPrivateShop"), 1)
check("IsMainPlayerPrivateShop", call("IsMainPlayerPrivateShop"), 1)
check("Close", call("Close"), None)
check("closed", (shop.IsOpen(), shop.IsPrivateShop(), shop.IsMainPlayerPrivateShop()), (0, 0, 0))
check("Open without flags", shop.Open(), None)
check("flags default to 0", (shop.IsOpen(), shop.IsPrivateShop(), shop.IsMainPlayerPrivateShop()), (1, 0, 0))
shop.Close()

for name in ("GetItemID", "GetItemCount", "GetItemPrice", "GetItemChangeLookVnum", "GetItemSold", "GetItemVitrin",
		"GetItemTime", "GetItemCheque"):
	for position in (0, 119, 120, -1):
		check("%s(%d)" % (name, position), call(name, position), 0)
	none_cases(name, BAD)
check("GetItemName", call("GetItemName", 0), "")
check("GetItemName 120", call("GetItemName", 120), "")
none_cases("GetItemName", BAD)
for args in ((0, 0), (119, 2), (0, 3), (120, 0)):
	check("GetItemRuvakSocket%r" % (args,), call("GetItemRuvakSocket", *args), 0)
none_cases("GetItemRuvakSocket", BAD + [(0,)])
for name in ("GetItemAttribute", "GetItemBlood"):
	for args in ((0, 0), (0, 7), (120, 0), (0, -1)):
		check("%s%r" % (name, args), call(name, *args), (0, 0))
	none_cases(name, BAD + [(0,)])

check("GetTabCount", call("GetTabCount"), 1)
check("GetTabName 0", call("GetTabName", 0), "")
check("GetTabName 256 is tab 0", call("GetTabName", 256), "")
check("GetTabName 1 beyond the count", call("GetTabName", 1), None)
none_cases("GetTabName", BAD)
check("GetTabCoinType 0", call("GetTabCoinType", 0), shop.SHOP_COIN_TYPE_GOLD)
check("GetTabCoinType 3", call("GetTabCoinType", 3), 255)
none_cases("GetTabCoinType", BAD)

check("ClearPrivateShopStock", call("ClearPrivateShopStock"), None)
check("AddPrivateShopItemStock", call("AddPrivateShopItemStock", 1, 4, 7, 1000, 2), None)
check("AddPrivateShopItemStock the same cell", call("AddPrivateShopItemStock", 1, 4, 2, 3000, 0), None)
check("AddPrivateShopItemStock a cell's low 16 bits", call("AddPrivateShopItemStock", 257, 65536 + 9, 5, -1, 1), None)
none_cases("AddPrivateShopItemStock", BAD + [(1, 4, 7, 1000)])
check("SetPrivateShopItemVitrin", call("SetPrivateShopItemVitrin", 5, 1), None)
none_cases("SetPrivateShopItemVitrin", BAD + [(5,)])
check("GetPrivateShopSearchItemVitrin", call("GetPrivateShopSearchItemVitrin", 0), 0)
none_cases("GetPrivateShopSearchItemVitrin", BAD)
check("GetPrivateShopItemPrice second entry", call("GetPrivateShopItemPrice", 1, 4), 3000)
check("GetPrivateShopItemPrice as a signed int", call("GetPrivateShopItemPrice", 1, 9), -1)
check("GetPrivateShopItemPrice none", call("GetPrivateShopItemPrice", 2, 4), 0)
none_cases("GetPrivateShopItemPrice", BAD + [(1,)])
check("GetPrivateShopSlotEmpty", call("GetPrivateShopSlotEmpty", 1, 4), 0)
check("GetPrivateShopSlotEmpty none", call("GetPrivateShopSlotEmpty", 3, 3), 0)
none_cases("GetPrivateShopSlotEmpty", BAD + [(1,)])
check("GetPrivateShopItemCheque", call("GetPrivateShopItemCheque", 257, 9), 1)
check("GetPrivateShopItemCheque none", call("GetPrivateShopItemCheque", 1, 5), 0)
none_cases("GetPrivateShopItemCheque", BAD + [(1,)])
check("DelPrivateShopItemStock", call("DelPrivateShopItemStock", 1, 4), None)
check("the deleted entry", shop.GetPrivateShopItemPrice(1, 4), 0)
check("DelPrivateShopItemStock absent", call("DelPrivateShopItemStock", 1, 4), None)
none_cases("DelPrivateShopItemStock", BAD + [(1,)])
check("BuildPrivateShop without a server", call("BuildPrivateShop", "D" * 40, "ikinci"), None)
check("the stock stays after building", shop.GetPrivateShopItemCheque(1, 9), 1)
none_cases("BuildPrivateShop", BAD + [("a",), ("a", 1)])
shop.ClearPrivateShopStock()
check("ClearPrivateShopStock empties it", shop.GetPrivateShopItemCheque(1, 9), 0)
check("GetDisplayedCount", call("GetDisplayedCount"), 0)

check("GetChildShopShowResult", call("GetChildShopShowResult", 0), (0, "", "", 0, 0))
none_cases("GetChildShopShowResult", BAD)
check("GetPrivateShopSearchResult", call("GetPrivateShopSearchResult", 0), ("", "", 0, 0, 0))
none_cases("GetPrivateShopSearchResult", BAD)
for name in ("GetPrivateShopSelectItemAttribute", "GetPrivateShopSelectItemBlood"):
	check(name, call(name, 0, 0), (0, 0))
	none_cases(name, BAD + [(0,)])
for name in ("GetPrivateShopSelectItemRuvakSocket", "GetPrivateShopSelectItemRuvakSocket_ex"):
	check(name, call(name, 0, 0), 0)
	none_cases(name, BAD + [(0,)])
for name in ("GetPrivateShopSoldItem", "GetPrivateShopSoldItemTime", "GetPrivateShopSelectItemVnum",
		"GetPrivateShopSelectItemVnumLook"):
	for index in (0, 9, -1):
		check("%s(%d)" % (name, index), call(name, index), 0)
	none_cases(name, BAD)
check("GetPrivateShopSoldItemBuyer", call("GetPrivateShopSoldItemBuyer", 0), "")
none_cases("GetPrivateShopSoldItemBuyer", BAD)
check("GetPrivateShopSearchResultMaxCount", call("GetPrivateShopSearchResultMaxCount"), 0)
check("GetPrivateShopSearchResultPage", call("GetPrivateShopSearchResultPage"), 1)

CONSTANTS = {"SHOP_SLOT_COUNT": 40, "SHOP_COIN_TYPE_GOLD": 0, "SHOP_COIN_TYPE_SECONDARY_COIN": 1}
for name, value in CONSTANTS.items():
	check("constant " + name, getattr(shop, name, None), value)
check("names of the constants", sorted(n for n in dir(shop) if n.isupper()), sorted(CONSTANTS))

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

TABLE_ORDER = [
	"Open", "Close", "IsOpen", "IsPrivateShop", "IsMainPlayerPrivateShop", "GetItemID", "GetItemCount", "GetItemPrice",
	"GetItemChangeLookVnum", "GetItemSold", "GetItemVitrin", "GetItemName", "GetItemTime", "GetItemCheque",
	"GetItemRuvakSocket", "GetItemAttribute", "GetItemBlood", "GetTabCount", "GetTabName", "GetTabCoinType",
	"ClearPrivateShopStock", "AddPrivateShopItemStock", "SetPrivateShopItemVitrin", "GetPrivateShopSearchItemVitrin",
	"DelPrivateShopItemStock", "GetPrivateShopItemPrice", "GetPrivateShopSlotEmpty", "GetPrivateShopItemCheque",
	"BuildPrivateShop", "GetDisplayedCount", "GetChildShopShowResult", "GetPrivateShopSearchResult",
	"GetPrivateShopSelectItemAttribute", "GetPrivateShopSelectItemBlood", "GetPrivateShopSelectItemRuvakSocket",
	"GetPrivateShopSoldItem", "GetPrivateShopSoldItemBuyer", "GetPrivateShopSoldItemTime",
	"GetPrivateShopSelectItemRuvakSocket_ex", "GetPrivateShopSelectItemVnum", "GetPrivateShopSelectItemVnumLook",
	"GetPrivateShopSearchResultMaxCount", "GetPrivateShopSearchResultPage",
]
check_table_order(shop, TABLE_ORDER)
methods = set(name for name in dir(shop) if callable(getattr(shop, name)))
finish(methods, 43)
