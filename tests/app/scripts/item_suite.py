# The item module suite, run by the client as its main script "system" over the build's sample
# "locale" archive (eight items with their icons and models): every method in table order with
# good and bad arguments, the three messages before anything is selected, the fall-back to 60001,
# the icon handles (forged and released ones refused), the ground items and the 275 constants.
# Writes "N passed, N failed" to item-suite.txt and ends with an exception (the client exits 1)
# when any check failed.
import app
import dbg
import item
import wndMgr

SUITE = "item"
SUITE_FILE = "item-suite.txt"
BAD = "bad argument type for built-in operation"
SWORD, SWORD9, BOW, ARMOUR, HAIR, COSTUME, POTION = 10, 19, 2000, 11200, 73001, 41001, 27001
MISSING = 999

def call(name, *args):
	covered.add(name)
	return getattr(item, name)(*args)

def raises(name, exception, message, *args):
	covered.add(name)
	try:
		getattr(item, name)(*args)
	except exception as e:
		check("%s%r raises" % (name, args), str(e), message)
		return
	check("%s%r raises" % (name, args), "no exception", exception.__name__)

app.Create("item suite", 640, 480, 1)

TABLE = ["SetUseSoundFileName", "SetDropSoundFileName", "SelectItem", "GetItemName", "GetItemDescription", "GetItemSummary",
	"GetIconImage", "GetIconImageFileName", "GetItemSize", "GetItemType", "GetItemSubType", "GetIBuyItemPrice", "GetISellItemPrice",
	"IsAntiFlag", "IsFlag", "GetFlags", "IsWearableFlag", "Is1GoldItem", "GetLimit", "GetAffect", "GetValue", "GetSocket",
	"GetIconInstance", "GetUseType", "DeleteIconInstance", "IsEquipmentVID", "IsRefineScroll", "IsDetachScroll", "IsKey", "IsRuvak",
	"CanAddToQuickSlotItem", "Update", "Render", "CreateItem", "DeleteItem", "Pick", "LoadItemTable", "GetItemNameMap",
	"GetItemNameByVnum", "IsPossibleChangeLookLeft", "IsPossibleChangeLookRight", "IsChangeLookFreePassYangItem",
	"IsChangeLookClearScroll"]
check_table_order(item, TABLE)

constants = [(name, value) for name, value in vars(item).items() if type(value) == int]
# Two names are registered twice (APPLY_ATTBONUS_UNDEAD and APPLY_ATTBONUS_DEVIL): the module keeps
# one entry of each of its 275 registrations' names.
check("the constant count", len(constants), 273)
check("the first constant", constants[0], ("USESOUND_ACCESSORY", 5))
check("the last constant", constants[-1], ("APPLY_ANTI_PENETRATE_PCT", 91))
for name, value in (("EQUIPMENT_WEAPON", 274), ("ITEM_TYPE_COSTUME", 28), ("ITEM_TYPE_GIFTBOX", 23), ("COSTUME_SLOT_END", 292),
		("BELT_INVENTORY_SLOT_END", 348), ("USE_TIME_CHARGE_FIX", 28), ("LIMIT_MAX_NUM", 2), ("ITEM_ANTIFLAG_BIND", 262144),
		("ANTIFLAG_MYSHOP", 65536), ("ITEM_FLAG_CONFIRM_WHEN_USE", 512), ("WEARABLE_ARROW", 512), ("ARMOR_EAR", 6),
		("APPLY_ATT_SPEED", 7), ("APPLY_ATTBONUS_DEVIL", 22), ("DROPSOUND_WEAPON", 2)):
	check(name, getattr(item, name), value)

# Before any selection: the three messages, and the selection-free methods still answer.
for name in ("GetItemName", "GetItemDescription", "GetItemSummary", "GetIconImage", "GetIconImageFileName", "GetItemSize",
		"GetItemType", "GetItemSubType", "GetIBuyItemPrice", "GetISellItemPrice", "GetFlags", "Is1GoldItem"):
	raises(name, RuntimeError, "no selected item data")
for name in ("IsAntiFlag", "IsFlag", "IsWearableFlag"):
	raises(name, RuntimeError, "no selected item data", 1)
for name in ("GetLimit", "GetAffect", "GetValue", "GetSocket"):
	raises(name, RuntimeError, "Not yet select item data", 0)
raises("GetIconInstance", RuntimeError, "Not yet select item data")
raises("IsEquipmentVID", RuntimeError, "Not yet select item data", MISSING)
for name in ("GetUseType", "IsRefineScroll", "IsDetachScroll", "IsKey", "IsRuvak", "CanAddToQuickSlotItem", "IsPossibleChangeLookLeft",
		"IsChangeLookClearScroll"):
	raises(name, RuntimeError, "Can't find select item data", MISSING)
check("GetItemNameByVnum before the locale", call("GetItemNameByVnum", SWORD), None)
check("GetItemNameMap before the locale", call("GetItemNameMap"), {})

loaded = app.LoadLocaleData(app.GetLocalePath())
check("LoadLocaleData", loaded, 1)

# 0 .. 2: sounds and the selection
check("SetUseSoundFileName", call("SetUseSoundFileName", item.USESOUND_WEAPON, "sound/ui/equip_metal_weapon.wav"), None)
check("SetUseSoundFileName past the last", call("SetUseSoundFileName", 8, "x.wav"), None)
raises("SetUseSoundFileName", TypeError, BAD, 1)
check("SetDropSoundFileName", call("SetDropSoundFileName", item.DROPSOUND_WEAPON, "sound/ui/drop.wav"), None)
check("SetDropSoundFileName past the last", call("SetDropSoundFileName", 5, "x.wav"), None)
raises("SetDropSoundFileName", TypeError, BAD, "1", "x.wav")
check("SelectItem", call("SelectItem", SWORD), None)
raises("SelectItem", TypeError, BAD, "10")

# 3 .. 17: the selected sword
check("GetItemName", call("GetItemName"), "Kilic")
check("GetItemDescription", call("GetItemDescription"), "Keskin bir kilic.")
check("GetItemSummary", call("GetItemSummary"), "Tek elle kullanilir.")
icon = call("GetIconImage")
check_that("GetIconImage a handle", type(icon) == int and icon > 0)
check("GetIconImage the same handle", call("GetIconImage"), icon)
check("GetIconImageFileName", call("GetIconImageFileName"), "icon\\item\\00010.tga")
check("GetItemSize", call("GetItemSize"), (1, 1))
check("GetItemType", call("GetItemType"), item.ITEM_TYPE_WEAPON)
check("GetItemSubType", call("GetItemSubType"), item.WEAPON_SWORD)
check("GetIBuyItemPrice", call("GetIBuyItemPrice"), 0)
check("GetISellItemPrice", call("GetISellItemPrice"), 0)
check("IsAntiFlag", call("IsAntiFlag", item.ITEM_ANTIFLAG_DROP), 0)
raises("IsAntiFlag", TypeError, BAD, "1")
check("IsFlag", call("IsFlag", 8), 0)
raises("IsFlag", TypeError, BAD)
check("GetFlags", call("GetFlags"), 0)
check("IsWearableFlag weapon", call("IsWearableFlag", item.WEARABLE_WEAPON), 1)
check("IsWearableFlag body", call("IsWearableFlag", item.WEARABLE_BODY), 0)
raises("IsWearableFlag", TypeError, BAD, None)
check("Is1GoldItem sword", call("Is1GoldItem"), 0)
call("SelectItem", POTION)
check("Is1GoldItem potion", call("Is1GoldItem"), 1)

# A vnum the table lacks: the error line and 60001, which the sample lacks too: the potion stays.
check("SelectItem missing", call("SelectItem", MISSING), None)
check("SelectItem missing keeps the selection", call("GetItemName"), "Iksir")

# 18 .. 22: indexed reads on the sword
call("SelectItem", SWORD)
check("GetLimit 0", call("GetLimit", 0), (0, 0))
check("GetLimit 2", call("GetLimit", 2), None)
check("GetLimit negative", call("GetLimit", -1), None)
raises("GetLimit", TypeError, BAD)
check("GetAffect 0", call("GetAffect", 0), (0, 0))
check("GetAffect 3", call("GetAffect", 3), None)
raises("GetAffect", TypeError, BAD, "0")
check("GetValue 0", call("GetValue", 0), 0)
check("GetValue 6", call("GetValue", 6), 0)
call("SelectItem", ARMOUR)
check("GetValue armour's shape", call("GetValue", 3), 1)
check("GetSocket 0", call("GetSocket", 0), 0)
check("GetSocket 3", call("GetSocket", 3), -1)
raises("GetSocket", TypeError, BAD)
instance = call("GetIconInstance")
check_that("GetIconInstance a handle", type(instance) == int and instance > 0 and instance != icon)

# 23 .. 30: use type, icon instances, kinds by vnum
check("GetUseType weapon", call("GetUseType", SWORD), "NOT_USE_TYPE")
check("GetUseType potion", call("GetUseType", POTION), "USE_UNKNOWN_TYPE")	# sub-type 0 has no name
raises("GetUseType", TypeError, BAD, "x")
check("DeleteIconInstance", call("DeleteIconInstance", instance), None)
check("DeleteIconInstance released", call("DeleteIconInstance", instance), None)
check("DeleteIconInstance forged", call("DeleteIconInstance", 123456789), None)
check("DeleteIconInstance of a resource", call("DeleteIconInstance", icon), None)
raises("DeleteIconInstance", TypeError, BAD, "x")
check("IsEquipmentVID sword", call("IsEquipmentVID", SWORD), 1)
check("IsEquipmentVID potion", call("IsEquipmentVID", POTION), 0)
check("IsEquipmentVID missing keeps the potion", call("IsEquipmentVID", MISSING), 0)
raises("IsEquipmentVID", TypeError, BAD)
for name, vnum, expected in (("IsRefineScroll", POTION, 0), ("IsDetachScroll", POTION, 0), ("IsKey", SWORD, 0), ("IsRuvak", SWORD, 0),
		("CanAddToQuickSlotItem", POTION, 1), ("CanAddToQuickSlotItem", SWORD, 0)):
	check("%s %d" % (name, vnum), call(name, vnum), expected)
for name in ("IsRefineScroll", "IsDetachScroll", "IsKey", "IsRuvak", "CanAddToQuickSlotItem"):
	raises(name, TypeError, BAD, None)

# 31 .. 35: the ground items
check("Update", call("Update"), None)
check("Render", call("Render"), None)
check("Pick with nothing", call("Pick"), -1)
check("CreateItem", call("CreateItem", 501, SWORD, 100.0, 200.0, 0.0), None)
check("CreateItem without a drop", call("CreateItem", 502, BOW, 300.0, 200.0, 5.0, 0), None)
check("CreateItem the same VID", call("CreateItem", 501, BOW, 900.0, 900.0, 0.0), None)
check("CreateItem unknown vnum", call("CreateItem", 503, MISSING, 0.0, 0.0, 0.0), None)
raises("CreateItem", TypeError, BAD, 504, SWORD, 0.0, 0.0)
raises("CreateItem", TypeError, BAD, 504, SWORD, float("nan"), 0.0, 0.0)
check("Update with items", call("Update"), None)
check("Render with items", call("Render"), None)
# The labels are not placed on the screen before the text tails update: one may lie under the cursor.
check_that("Pick with items", call("Pick") in (-1, 501, 502))
check("DeleteItem", call("DeleteItem", 501), None)
check("DeleteItem unknown", call("DeleteItem", 501), None)
call("DeleteItem", 502)
raises("DeleteItem", TypeError, BAD, "501")

# 36 .. 42: tables, names and change of look
check("LoadItemTable missing", call("LoadItemTable", "locale/vesk/no_such_proto"), None)
raises("LoadItemTable", TypeError, BAD)
names = call("GetItemNameMap")
check("GetItemNameMap", sorted(names.items()), sorted([(SWORD, "Kilic"), (SWORD9, "Kilic+9"), (BOW, "Yay"), (2010, "Ok"), (POTION, "Iksir"),
	(27995, "Bilinmeyen"), (COSTUME, "Kostum"), (ARMOUR, "Zirh"), (HAIR, "Sac")]))
check("GetItemNameMap count", len(names), 9)
check("GetItemNameByVnum", call("GetItemNameByVnum", BOW), "Yay")
check("GetItemNameByVnum in the potion's range", call("GetItemNameByVnum", POTION + 3), "Iksir")
check("GetItemNameByVnum missing", call("GetItemNameByVnum", MISSING), None)
raises("GetItemNameByVnum", TypeError, BAD)
check("IsPossibleChangeLookLeft sword", call("IsPossibleChangeLookLeft", SWORD), True)
check("IsPossibleChangeLookLeft hair", call("IsPossibleChangeLookLeft", HAIR), True)
check("IsPossibleChangeLookLeft potion", call("IsPossibleChangeLookLeft", POTION), False)
raises("IsPossibleChangeLookLeft", TypeError, BAD)
check("IsPossibleChangeLookRight same kind", call("IsPossibleChangeLookRight", SWORD, SWORD9), True)
check("IsPossibleChangeLookRight other kinds", call("IsPossibleChangeLookRight", SWORD, BOW), False)
raises("IsPossibleChangeLookRight", TypeError, BAD, SWORD)
check("IsChangeLookFreePassYangItem", call("IsChangeLookFreePassYangItem", 72326), True)
check("IsChangeLookFreePassYangItem other", call("IsChangeLookFreePassYangItem", 72325), False)
raises("IsChangeLookFreePassYangItem", TypeError, BAD)
check("IsChangeLookClearScroll", call("IsChangeLookClearScroll", SWORD), False)
raises("IsChangeLookClearScroll", TypeError, BAD, "x")

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

methods = set(name for name in dir(item) if callable(getattr(item, name)))
finish(methods, 43)
