# The touch module suite, run by the client as its main script "system": the 32 methods and
# app.GetMobileConfig / app.SetMobileConfig with good and bad arguments over the client's one set
# of touch controls. Writes "N passed, N failed" to touch-suite.txt and ends with an exception
# (the client exits 1) when any check failed.
import app
import dbg
import touch
import wndMgr

SUITE = "touch"
SUITE_FILE = "touch-suite.txt"

def call(name, *args):
	covered.add(name)
	return getattr(touch, name)(*args)

def config_text():
	with open("touch.cfg") as f:
		return f.read()

def near(a, b):
	return abs(a - b) < 0.01

NAN = float("nan")

app.Create("touch suite", 1024, 768, 1)
wndMgr.SetScreenSize(1024, 768)

# ---- switches --------------------------------------------------------------------------------
check("IsEnabled at start", call("IsEnabled"), 0)
check("SetEnabled", call("SetEnabled", 1), None)
check("IsEnabled after SetEnabled", call("IsEnabled"), 1)
check("SetEnabled bad", call("SetEnabled", "x"), None)
check("IsEnabled after a bad SetEnabled", call("IsEnabled"), 1)
check("IsMobileUI", call("IsMobileUI"), 0)
check("GetKeyboardHeight", call("GetKeyboardHeight"), 0)
check("GetCornerRadiusRatio", call("GetCornerRadiusRatio"), 0.0)
for name in ("SetEventActive", "SetHidden", "SetSuppressed", "SetMoveLocked"):
	check(name + " on", call(name, 1), None)
	check(name + " off", call(name, 0), None)
	check(name + " bad", call(name, None), None)

# ---- the editor and the file -----------------------------------------------------------------
check("no file before a save", app.IsFileExist("touch.cfg"), 0)
check("IsEditing at start", call("IsEditing"), 0)
check("OpenEditor", call("OpenEditor"), None)
check("IsEditing after OpenEditor", call("IsEditing"), 1)
check("CloseEditor without saving", call("CloseEditor", 0), None)
check("IsEditing after CloseEditor", call("IsEditing"), 0)
check("closing without saving writes nothing", app.IsFileExist("touch.cfg"), 0)
call("OpenEditor")
check("CloseEditor bad", call("CloseEditor", "x"), None)
check("still editing after a bad CloseEditor", call("IsEditing"), 1)
check("CloseEditor without an argument", call("CloseEditor"), None)
check("CloseEditor without an argument saves", app.IsFileExist("touch.cfg"), 1)
check("the file's version line", config_text().split("\n")[1], "version 22")
check("ResetLayout", call("ResetLayout"), None)

check("IsHaptic", call("IsHaptic"), 0)
check("SetHaptic", call("SetHaptic", 1), None)
check("IsHaptic after SetHaptic", call("IsHaptic"), 1)
check("SetHaptic saves", "\nhaptic 1\n" in config_text(), True)
check("SetHaptic bad", call("SetHaptic", []), None)
check("IsRipple", call("IsRipple"), 0)
check("SetRipple", call("SetRipple", 1), None)
check("IsRipple after SetRipple", call("IsRipple"), 1)
check("SetRipple saves", "\nripple 1\n" in config_text(), True)
check("SetRipple bad", call("SetRipple", "1"), None)

# ---- callables -------------------------------------------------------------------------------
def on_menu(name):
	return 1
def on_drop(slot):
	pass
check("SetMenuEvent", call("SetMenuEvent", on_menu), None)
check("SetMenuEvent None", call("SetMenuEvent", None), None)
check("SetMenuEvent not callable", call("SetMenuEvent", 5), None)
check("SetMenuEvent missing", call("SetMenuEvent"), None)
check("SetSlotDropEvent", call("SetSlotDropEvent", on_drop), None)
check("SetSlotDropEvent not callable", call("SetSlotDropEvent", "x"), None)
call("SetMenuEvent", on_menu)	# held until the interpreter ends

# ---- places ----------------------------------------------------------------------------------
left, y, r = call("GetTopRowLeft")
check("GetTopRowLeft y", near(y, 14 * 768 / 600.0 + 0.038 * 768), True)
check("GetTopRowLeft radius", near(r, 0.038 * 768), True)
menu_x = 1024 - 144 * 768 / 600.0 - 0.038 * 768
inventory_left = menu_x - 2 * 0.038 * 768 * 1.25 - 0.038 * 768
check("GetTopRowLeft left", near(left, inventory_left), True)
check("SetTopRowInset", call("SetTopRowInset", 100.0), None)
check("GetTopRowLeft after the inset", near(call("GetTopRowLeft")[0], inventory_left - 128.0), True)
check("SetTopRowInset NaN is ignored", call("SetTopRowInset", NAN), None)
check("GetTopRowLeft after NaN", near(call("GetTopRowLeft")[0], inventory_left - 128.0), True)
check("SetTopRowInset bad", call("SetTopRowInset", "x"), None)
call("SetTopRowInset", 0.0)
x, y, r = call("GetAttackRing")
check("GetAttackRing", (near(x, 1024 - 82 * 1.28), near(y, 0.86333334 * 768), near(r, 0.0933 * 768)), (True, True, True))
check("GetAttackRing ignores arguments", len(call("GetAttackRing", 1)), 3)

# ---- menu mode -------------------------------------------------------------------------------
check("IsMenuMode", call("IsMenuMode"), 0)
check("SetMenuMode", call("SetMenuMode", 1), None)
check("IsMenuMode after SetMenuMode", call("IsMenuMode"), 1)
check("SetMenuMode bad", call("SetMenuMode", "x"), None)
call("SetMenuMode", 0)
check("IsMenuMode after leaving", call("IsMenuMode"), 0)

# ---- the panel and strip lists ---------------------------------------------------------------
check("SetSidePanel keeps the menu items once", call("SetSidePanel", ["inventory", "skill", "boss", "boss"]), 1)
check("SetSidePanel of unknown names", call("SetSidePanel", ["no_such_menu"]), 0)
check("SetSidePanel of other items", call("SetSidePanel", [1, None, b"mall", "warp"]), 2)
check("SetSidePanel tuple", call("SetSidePanel", ("mall",)), 1)
check("SetSidePanel of a number", call("SetSidePanel", 5), None)
check("SetSidePanel of a text", call("SetSidePanel", "boss"), None)
check("SetSidePanel missing", call("SetSidePanel"), None)
many = ["character", "messenger", "storage", "mall", "search", "premium", "switchbot", "boss", "event", "channel",
	"warp", "fastequip", "screenshot", "record", "custom1", "custom2", "custom3", "custom4", "custom5", "custom6",
	"chatlog"]
check("SetSidePanel cut to cols x 4", call("SetSidePanel", many * 4), 20)
check("SetSideCols", call("SetSideCols", 3), None)
check("SetSidePanel after three columns", call("SetSidePanel", many), 12)
check("SetSideCols 8", call("SetSideCols", 8), None)
check("SetSidePanel after eight columns", call("SetSidePanel", many), 20)
check("SetSideCols bad", call("SetSideCols", "x"), None)
check("SetSideStrip", call("SetSideStrip", ["chatlog", "fullscreen", "system", "exit"], 3), 4)
check("SetSideStrip cut to 8", call("SetSideStrip", many, 99), 8)
check("SetSideStrip without a left count", call("SetSideStrip", ["exit"]), None)
check("SetSideStrip of a number", call("SetSideStrip", 3, 1), None)

# ---- labels, tiles, marks, info --------------------------------------------------------------
check("SetLabel", call("SetLabel", "boss", "Patron", "Odasi"), 1)
check("SetLabel unknown", call("SetLabel", "m_boss", "a", "b"), 0)
check("SetLabel long lines", call("SetLabel", "mall", "x" * 200, "y" * 200), 1)
check("SetLabel bad", call("SetLabel", "boss", 1, "b"), None)
check("SetMenuActive", call("SetMenuActive", "event", 1), None)
check("SetMenuActive unknown", call("SetMenuActive", "nothing", 1), None)
check("SetMenuActive bad", call("SetMenuActive", 3, 1), None)
check("SetMenuInfo", call("SetMenuInfo", "Kanal 1"), None)
check("SetMenuInfo long", call("SetMenuInfo", "z" * 500), None)
check("SetMenuInfo bad", call("SetMenuInfo", 7), None)
check("SetCustomTile", call("SetCustomTile", 1, "ui/a.tga", "Bir"), None)
check("SetCustomTile missing image", call("SetCustomTile", 2, "ui/missing.tga", "Iki"), None)
check("SetCustomTile outside the folders", call("SetCustomTile", 3, "../ui/a.tga", "Uc"), None)
check("SetCustomTile absolute", call("SetCustomTile", 4, "/etc/passwd", "Dort"), None)
check("SetCustomTile empty", call("SetCustomTile", 5, "", "Bes"), None)
check("SetCustomTile 7", call("SetCustomTile", 7, "ui/missing7.tga", "x"), None)
check("SetCustomTile 0", call("SetCustomTile", 0, "ui/missing0.tga", "x"), None)
check("SetCustomTile bad", call("SetCustomTile", "1", "ui/a.tga", "x"), None)

# ---- covered areas ---------------------------------------------------------------------------
check("IsAreaCovered over nothing", call("IsAreaCovered", 500.0, 400.0, 10.0), 0)
class Handler:
	pass
handler = Handler()
board = wndMgr.Register(handler, "UI")
wndMgr.SetWindowPosition(board, 100, 100)
wndMgr.SetWindowSize(board, 200, 100)
wndMgr.Show(board)
check("IsAreaCovered over a plain window", call("IsAreaCovered", 150.0, 150.0, 5.0), 0)
wndMgr.AddFlag(board, "movable")
check("IsAreaCovered over a movable window", call("IsAreaCovered", 150.0, 150.0, 5.0), 1)
check("IsAreaCovered by a probe point", call("IsAreaCovered", 90.0, 150.0, 20.0), 1)
check("IsAreaCovered NaN", call("IsAreaCovered", NAN, 150.0, 5.0), 0)
check("IsAreaCovered infinite radius", call("IsAreaCovered", 150.0, 150.0, float("inf")), 0)
check("IsAreaCovered bad", call("IsAreaCovered", "x", 1.0, 1.0), None)
wndMgr.Hide(board)

# ---- the tuning table ------------------------------------------------------------------------
check("GetMobileConfig", app.GetMobileConfig("LONG_PRESS_MS"), 550.0)
check("SetMobileConfig clamps", app.SetMobileConfig("LONG_PRESS_MS", 50), 1)
check("GetMobileConfig after the clamp", app.GetMobileConfig("LONG_PRESS_MS"), 200.0)
check("SetMobileConfig NaN brings the default", app.SetMobileConfig("LONG_PRESS_MS", NAN), 1)
check("GetMobileConfig after NaN", app.GetMobileConfig("LONG_PRESS_MS"), 550.0)
check("SetMobileConfig unknown", app.SetMobileConfig("NO_SUCH_KEY", 1.0), 0)
check("GetMobileConfig unknown", app.GetMobileConfig("NO_SUCH_KEY"), None)
check("GetMobileConfig case", app.GetMobileConfig("long_press_ms"), None)
check("SetMobileConfig bad", app.SetMobileConfig("LONG_PRESS_MS", "x"), None)
check("GetMobileConfig bad", app.GetMobileConfig(5), None)
check("MENU_PITCH", near(app.GetMobileConfig("MENU_PITCH"), 1.25), True)

call("SetEnabled", 0)
check("IsEnabled after switching off", call("IsEnabled"), 0)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"IsEnabled", "SetEnabled", "OpenEditor", "CloseEditor", "IsEditing", "ResetLayout",
	"IsMobileUI", "SetSlotDropEvent", "SetMenuEvent", "IsMenuMode", "SetMenuMode",
	"SetEventActive", "SetHidden", "SetSuppressed", "SetMoveLocked", "GetKeyboardHeight",
	"GetCornerRadiusRatio", "SetTopRowInset", "GetTopRowLeft", "GetAttackRing", "SetMenuActive",
	"SetSidePanel", "SetSideStrip", "SetSideCols", "SetLabel", "SetCustomTile", "SetMenuInfo",
	"IsAreaCovered", "IsHaptic", "SetHaptic", "IsRipple", "SetRipple"
]
check_table_order(touch, TABLE_ORDER)
methods = set(name for name in dir(touch) if callable(getattr(touch, name)))
finish(methods, 32)
