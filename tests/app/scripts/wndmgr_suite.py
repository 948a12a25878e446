# The wndMgr module suite, run by the client as its main script "system": every method with good
# and bad arguments, and every window method with destroyed, forged, zero and other-kind handles
# and with a window of another class. Writes "N passed, N failed" to wndmgr-suite.txt and ends
# with an exception (the client exits 1) when any check failed.
import app
import dbg
import grpText
import renderTarget
import wndMgr

SUITE = "wndMgr"
SUITE_FILE = "wndmgr-suite.txt"

def call(name, *args):
	covered.add(name)
	return getattr(wndMgr, name)(*args)

def none(label, name, *args):
	check("%s %s%r" % (label, name, args), call(name, *args), None)

app.Create("wndMgr suite", 640, 480, 1)
call("SetScreenSize", 640, 480)

class Handler:
	def __init__(self, name):
		self.name = name
		self.events = []

	def OnKillFocus(self):
		self.events.append("OnKillFocus")

handlers = []	# the windows hold their handlers weakly

def make(kind, layer="UI"):
	handler = Handler(kind)
	handlers.append(handler)
	return call("Register" + kind, handler, layer)

# ---- constants -------------------------------------------------------------------------------
CONSTANTS = {
	"SLOT_STYLE_NONE": 0, "SLOT_STYLE_PICK_UP": 1, "SLOT_STYLE_SELECT": 2,
	"TEXT_HORIZONTAL_ALIGN_LEFT": 1, "TEXT_HORIZONTAL_ALIGN_RIGHT": 3, "TEXT_HORIZONTAL_ALIGN_CENTER": 2,
	"TEXT_VERTICAL_ALIGN_TOP": 16, "TEXT_VERTICAL_ALIGN_BOTTOM": 48, "TEXT_VERTICAL_ALIGN_CENTER": 32,
	"HORIZONTAL_ALIGN_LEFT": 0, "HORIZONTAL_ALIGN_CENTER": 1, "HORIZONTAL_ALIGN_RIGHT": 2,
	"VERTICAL_ALIGN_TOP": 0, "VERTICAL_ALIGN_CENTER": 1, "VERTICAL_ALIGN_BOTTOM": 2,
	"RENDERING_MODE_MODULATE": 3,
	"COLOR_TYPE_ORANGE": 0, "COLOR_TYPE_WHITE": 1, "COLOR_TYPE_RED": 2, "COLOR_TYPE_GREEN": 3, "COLOR_TYPE_YELLOW": 4,
	"COLOR_TYPE_SKY": 5, "COLOR_TYPE_PINK": 6,
	"HILIGHTSLOT_ACCE": 0, "HILIGHTSLOT_CHANGE_LOOK": 1, "HILIGHTSLOT_AURA": 2, "HILIGHTSLOT_CUBE": 3, "HILIGHTSLOT_MAX": 4,
}
check("constant count", len(CONSTANTS), 28)
for name, value in CONSTANTS.items():
	check("constant " + name, getattr(wndMgr, name, None), value)
check("no other constants", sorted(n for n in dir(wndMgr) if n.isupper() and not callable(getattr(wndMgr, n))), sorted(CONSTANTS))

# ---- registration ------------------------------------------------------------------------------
KINDS = ("", "SlotWindow", "GridSlotWindow", "TextLine", "MarkBox", "ImageBox", "ExpandedImageBox", "AniImageBox",
	"Button", "RadioButton", "ToggleButton", "DragButton", "Box", "Bar", "RenderTarget", "Line", "Bar3D", "NumberLine")
win = {}
for kind in KINDS:
	win[kind] = make(kind)
	check_that("Register%s gives a handle" % kind, type(win[kind]) == int and win[kind] > 0, repr(win[kind]))
	none("unknown layer", "Register" + kind, Handler(kind), "NOWHERE")
	none("no arguments", "Register" + kind)
	none("layer not a text", "Register" + kind, Handler(kind), 5)
check("handles differ", len(set(win.values())), len(KINDS))
for layer in ("GAME", "UI_BOTTOM", "UI", "TOP_MOST", "CURTAIN"):
	h = make("", layer)
	check_that("Register in " + layer, type(h) == int and h > 0)
	call("Destroy", h)

plain = win[""]
destroyed = make("")
call("Destroy", destroyed)
other_kind = grpText.Generate()
BAD_HANDLES = (("destroyed", destroyed), ("forged", plain + (1 << 20)), ("forged generation", plain ^ (1 << 33)),
	("zero", 0), ("other kind", other_kind), ("negative", -1), ("huge", 2 ** 80), ("text", "window"), ("none", None))

# ---- the window methods: class, good arguments ---------------------------------------------------
# None as the class: any window. Results are checked separately where they can be read back.
ANY = None
TEXT = ("TextLine",)
IMAGE = ("ImageBox", "ExpandedImageBox")
BUTTON = ("Button", "RadioButton", "ToggleButton", "DragButton")
WINDOW_METHODS = (
	("AddFlag", ANY, ("float",)), ("IsRTL", ANY, ()), ("SetName", ANY, ("name",)), ("GetName", ANY, ()),
	("SetTop", ANY, ()), ("Show", ANY, ()), ("Hide", ANY, ()), ("IsShow", ANY, ()), ("SetPickAlways", ANY, ()),
	("IsFocus", ANY, ()), ("SetFocus", ANY, ()), ("SetFocusable", ANY, (1,)), ("Lock", ANY, ()),
	("SetWindowSize", ANY, (10, 10)), ("SetWindowPosition", ANY, (1, 1)), ("SetWorldAnchor", ANY, (0, 0)),
	("GetWindowWidth", ANY, ()), ("GetWindowHeight", ANY, ()), ("GetWindowLocalPosition", ANY, ()),
	("GetWindowGlobalPosition", ANY, ()), ("GetWindowRect", ANY, ()), ("SetWindowHorizontalAlign", ANY, (0,)),
	("SetWindowVerticalAlign", ANY, (0,)), ("GetChildCount", ANY, ()), ("IsPickedWindow", ANY, ()), ("IsIn", ANY, ()),
	("GetMouseLocalPosition", ANY, ()), ("SetLimitBias", ANY, (0, 0, 0, 0)), ("UpdateRect", ANY, ()),
	("SetWheelTopWindow", ANY, ()), ("SetColor", ANY, (0xFF00FF00,)),
	("SetMax", TEXT, (10,)), ("SetHorizontalAlign", TEXT, (1,)), ("SetVerticalAlign", TEXT, (16,)), ("SetSecret", TEXT, (0,)),
	("SetOutline", TEXT, (1,)), ("SetFeather", TEXT, (0,)), ("SetMultiLine", TEXT, (0,)), ("SetText", TEXT, ("text",)),
	("SetFontName", TEXT, ("Arial:14",)), ("SetFontColor", TEXT, (0xFFFFFFFF,)), ("SetLimitWidth", TEXT, (200.0,)),
	("GetText", TEXT, ()), ("GetTextSize", TEXT, ()), ("ShowCursor", TEXT, ()), ("HideCursor", TEXT, ()),
	("GetCursorPosition", TEXT, ()), ("SetEnterToken", TEXT, (1,)),
	("SetNumber", ("NumberLine",), ("12",)), ("SetNumberHorizontalAlignCenter", ("NumberLine",), ()),
	("SetNumberHorizontalAlignRight", ("NumberLine",), ()), ("SetPath", ("NumberLine",), ("d:/vesk work/ui/game/taskbar/",)),
	("MarkBox_SetImageFilename", ("MarkBox",), ("mark/none.tga",)), ("MarkBox_SetIndex", ("MarkBox",), (1,)),
	("MarkBox_SetScale", ("MarkBox",), (1.0,)), ("MarkBox_SetDiffuseColor", ("MarkBox",) + IMAGE, (1.0, 1.0, 1.0, 1.0)),
	("LoadImage", IMAGE, ("ui/a.tga",)), ("SetDiffuseColor", ("MarkBox",) + IMAGE, (1.0, 1.0, 1.0, 1.0)),
	("GetWidth", IMAGE, ()), ("GetHeight", IMAGE, ()), ("SetScale", IMAGE, (1.0, 1.0)), ("DisplayImageProcent", IMAGE, (-1.0,)),
	("SetOrigin", ("ExpandedImageBox",), (0.5, 0.5)), ("SetRotation", ("ExpandedImageBox",), (0.0,)),
	("SetRenderingRect", ("ExpandedImageBox", "AniImageBox"), (0.0, 0.0, 0.0, 0.0)),
	("SetRenderingMode", ("ExpandedImageBox",), (3,)), ("SetDelay", ("AniImageBox",), (4.0,)),
	("AppendImage", ("AniImageBox",), ("ui/a.tga",)), ("SetRenderTarget", ("RenderTarget",), (3,)),
	("SetUpVisual", BUTTON, ("ui/a.tga",)), ("SetOverVisual", BUTTON, ("ui/a.tga",)), ("SetDownVisual", BUTTON, ("ui/a.tga",)),
	("SetDisableVisual", BUTTON, ("ui/a.tga",)), ("GetUpVisualFileName", BUTTON, ()), ("GetOverVisualFileName", BUTTON, ()),
	("GetDownVisualFileName", BUTTON, ()), ("Flash", BUTTON, ()), ("Enable", BUTTON, ()), ("Disable", BUTTON, ()),
	("IsDisable", BUTTON, ()), ("Down", BUTTON, ()), ("SetUp", BUTTON, ()), ("IsDown", BUTTON, ()),
	("SetButtonScale", BUTTON, (1.0, 1.0)), ("SetButtonDiffuseColor", BUTTON, (1.0, 1.0, 1.0, 1.0)),
	("SetRestrictMovementArea", ("DragButton",), (0, 0, 640, 480)),
)
SLOT = ("SlotWindow", "GridSlotWindow")
NUMBER_METHODS = ("ClearSlot", "ActivateSlot", "DeactivateSlot", "ActivateSlotR", "DeactivateSlotR", "BlockSlot", "DeBlockSlot",
	"EnableSlot", "DisableSlot", "ShowSlotBaseImage", "HideSlotBaseImage", "EnableCoverButton", "DisableCoverButton",
	"ShowSlotButton", "ShowRequirementSign", "HideRequirementSign", "EnableHighLightImage", "DisableHighLightImage",
	"SelectSlot", "LockSlot", "UnlockSlot", "RestoreSlotCoolTime")
IMAGE_FILE = "ui/a.tga"
WINDOW_METHODS += tuple((name, SLOT, (0,)) for name in NUMBER_METHODS) + (
	("AppendSlot", SLOT, (0, 0, 0, 32, 32)), ("ArrangeSlot", ("GridSlotWindow",), (0, 2, 2, 32, 32, 0, 0)),
	("ClearAllSlot", SLOT, ()), ("HasSlot", SLOT, (0,)), ("SetSlot", SLOT, (0, 1, 1, 1, 0)),
	("SetSlotCount", SLOT, (0, 5)), ("SetSlotDiffuseColor", SLOT, (0, 1)), ("SetSlotDiffuseColorR", SLOT, (0, 2)),
	("SetSlotCountNew", SLOT, (0, 1, 5)), ("SetSlotCoolTime", SLOT, (0, 1.0)), ("StoreSlotCoolTime", SLOT, (1, 0, 1.0, 0.0)),
	("TransferSlotCoolTime", SLOT, (0, 1)), ("SetSlotType", SLOT, (1,)), ("SetSlotStyle", SLOT, (1,)),
	("SetSlotScale", SLOT, (1.0,)), ("SetSlotBaseImage", SLOT, (IMAGE_FILE, 1.0, 1.0, 1.0, 1.0)),
	("SetCoverButton", SLOT, (0, IMAGE_FILE, IMAGE_FILE, IMAGE_FILE, IMAGE_FILE, 1, 0)), ("IsDisableCoverButton", SLOT, (0,)),
	("SetAlwaysRenderCoverButton", SLOT, (0, 1)), ("AppendSlotButton", SLOT, (IMAGE_FILE, IMAGE_FILE, IMAGE_FILE)),
	("AppendRequirementSignImage", SLOT, (IMAGE_FILE,)), ("HideAllSlotButton", SLOT, ()), ("RefreshSlot", SLOT, ()),
	("SetSlotCoverImage", SLOT, (0, IMAGE_FILE)), ("EnableSlotCoverImage", SLOT, (0, 1)), ("SetUseMode", SLOT, (0,)),
	("SetUsableItem", SLOT, (0,)), ("AppendHighLightImage", SLOT, (0, IMAGE_FILE, 0.1, 1.0, 1.0, 0xFFFFFF)),
	("ClearSelected", SLOT, ()), ("GetSelectedSlotCount", SLOT, ()), ("GetSelectedSlotNumber", SLOT, (0,)),
	("IsSelectedSlot", SLOT, (0,)), ("GetSlotCount", SLOT, ()),
)
GETTER_TYPES = {"IsRTL": int, "GetName": str, "IsShow": int, "IsFocus": int, "GetWindowWidth": int, "GetWindowHeight": int,
	"GetWindowLocalPosition": tuple, "GetWindowGlobalPosition": tuple, "GetWindowRect": tuple, "GetChildCount": int,
	"IsPickedWindow": int, "IsIn": int, "GetMouseLocalPosition": tuple, "GetText": str, "GetTextSize": tuple,
	"GetCursorPosition": int, "GetWidth": int, "GetHeight": int, "GetUpVisualFileName": str, "GetOverVisualFileName": str,
	"GetDownVisualFileName": str, "IsDisable": int, "IsDown": int, "HasSlot": int, "IsDisableCoverButton": int,
	"GetSelectedSlotCount": int, "GetSelectedSlotNumber": int, "IsSelectedSlot": int, "GetSlotCount": int}

def wrong_arguments(args):
	# Each argument replaced by a value of another type, and the list cut short.
	for i, value in enumerate(args):
		replaced = list(args)
		replaced[i] = [] if isinstance(value, str) else "x"
		yield tuple(replaced)
	if args:
		yield args[:-1]

for name, classes, args in WINDOW_METHODS:
	kinds = KINDS if classes is None else classes
	for kind in kinds:
		result = call(name, win[kind], *args)
		if name in GETTER_TYPES:
			check("%s on %s gives %s" % (name, kind or "window", GETTER_TYPES[name].__name__), type(result), GETTER_TYPES[name])
		else:
			check("%s on %s" % (name, kind or "window"), result, None)
	if classes is not None:
		for kind in KINDS:
			if kind not in classes:
				none("wrong class " + (kind or "window"), name, win[kind], *args)
	for label, handle in BAD_HANDLES:
		none(label, name, handle, *args)
	none("no arguments", name)
	for bad in wrong_arguments(args):
		if name == "SetFontColor" and len(bad) == 1 and type(bad[0]) == int:
			continue
		none("wrong arguments", name, win[kinds[0]], *bad)
call("Unlock")
call("ClearWheelTopWindow")
call("KillFocus")

# ---- the window tree ------------------------------------------------------------------------------
a, b = make(""), make("")
check("SetParent", call("SetParent", b, a), None)
check("child count", call("GetChildCount", a), 1)
for label, handle in BAD_HANDLES:
	none(label + " parent", "SetParent", b, handle)
check("child count after bad parents", call("GetChildCount", a), 1)
call("SetWindowPosition", a, 10, 20)
call("SetWindowSize", a, 100, 50)
check("GetWindowRect", call("GetWindowRect", a), (10, 20, 100, 50))
check("GetWindowGlobalPosition", call("GetWindowGlobalPosition", a), (10, 20))
check("GetWindowLocalPosition", call("GetWindowLocalPosition", a), (10, 20))
check("GetWindowWidth", call("GetWindowWidth", a), 100)
check("GetWindowHeight", call("GetWindowHeight", a), 50)
call("SetWindowSize", b, 20, 10)
call("SetWindowPosition", b, 5, 6)
check("child rect", call("GetWindowRect", b), (15, 26, 20, 10))
call("SetWindowHorizontalAlign", b, wndMgr.HORIZONTAL_ALIGN_RIGHT)
check("child right aligned", call("GetWindowRect", b), (10 + 100 - 5, 26, 20, 10))
call("SetWindowVerticalAlign", b, wndMgr.VERTICAL_ALIGN_CENTER)
check("child centred", call("GetWindowRect", b), (105, 20 + 6 + (50 - 10) // 2, 20, 10))
call("SetName", a, "board")
check("GetName", call("GetName", a), "board")
check("IsShow before", call("IsShow", a), 0)
call("Show", a)
check("IsShow", call("IsShow", a), 1)
call("Hide", a)
check("IsShow after Hide", call("IsShow", a), 0)
call("AddFlag", a, "RTL")
check("IsRTL", call("IsRTL", a), 1)
call("AddFlag", a, "ltr")
check("IsRTL after ltr", call("IsRTL", a), 0)
call("AddFlag", a, "no_such_flag")
check("IsRTL after an unknown word", call("IsRTL", a), 0)
none("AddFlag empty", "AddFlag", a, "")
call("Show", a)
call("SetFocus", a)
check("IsFocus", call("IsFocus", a), 1)
call("KillFocus", b)
check("KillFocus of another window", call("IsFocus", a), 1)
call("KillFocus", a)
check("KillFocus of the focus", call("IsFocus", a), 0)
call("SetFocus", a)
call("KillFocus")
check("KillFocus without a window", call("IsFocus", a), 0)
call("SetFocus", a)
call("KillFocus", "unreadable")
check("KillFocus with an unreadable argument", call("IsFocus", a), 0)
call("SetLimitBias", a, 1, 2, 3, 4)
check("mouse local", call("GetMouseLocalPosition", a), tuple(p - q for p, q in zip(call("GetMousePosition"), (10, 20))))
call("Destroy", b)
check("destroyed child leaves", call("GetChildCount", a), 0)
none("destroyed twice", "Destroy", b)
none("destroyed", "GetWindowRect", b)

# ---- text, numbers, images, buttons ------------------------------------------------------------------
t = win["TextLine"]
call("SetText", t, "Merhaba")
check("GetText", call("GetText", t), "Merhaba")
call("SetFontName", t, "Arial:14")
width, height = call("GetTextSize", t)
check_that("text size", width > 0 and height > 0, repr((width, height)))
call("SetSecret", t, 1)
check("secret keeps the text", call("GetText", t), "Merhaba")
check("SetFontColor floats", call("SetFontColor", t, 1.0, 0.5, 0.0, 1.0), None)
check("SetFontColor non-finite", call("SetFontColor", t, float("nan"), float("inf"), 1e30, -1e30), None)
none("SetFontColor three floats", "SetFontColor", t, 1.0, 0.5, 0.0)
none("SetFontColor six", "SetFontColor", t, 1.0, 0.5, 0.0, 1.0, 1.0)
check("SetText long", call("SetText", t, "x" * 100000), None)

image = win["ImageBox"]
check("LoadImage", call("LoadImage", image, "ui/a.tga"), None)
check("image width", call("GetWidth", image), 16)
check("image height", call("GetHeight", image), 8)
call("SetScale", image, 2.0, 3.0)
check("scaled window", (call("GetWindowWidth", image), call("GetWindowHeight", image)), (32, 24))
none("non-finite scale", "SetScale", image, float("nan"), 1.0)
check("scaled window after NaN", (call("GetWindowWidth", image), call("GetWindowHeight", image)), (32, 24))
for name in ("missing.tga", "ui/model.gr2", ""):
	try:
		call("LoadImage", image, name)
		check("LoadImage %r raises" % name, "no exception", "RuntimeError")
	except RuntimeError as e:
		check("LoadImage %r raises" % name, str(e), "Failed to load image (filename: %s)" % name)
for name in ("MarkBox_SetImage", "MarkBox_Load", "SetToggleSlot"):
	for args in ((), (win["MarkBox"],), (win["MarkBox"], "x", 1), (None,)):
		none("does nothing", name, *args)

button = win["Button"]
call("SetUpVisual", button, "ui/a.tga")
# The images keep the resource manager's form of their names.
check("GetUpVisualFileName", call("GetUpVisualFileName", button).replace("\\", "/"), "ui/a.tga")
check("GetOverVisualFileName", call("GetOverVisualFileName", button).replace("\\", "/"), "ui/a.tga")
call("Enable", button)
check("IsDisable while enabled", call("IsDisable", button), 1)
call("Disable", button)
check("IsDisable after Disable", call("IsDisable", button), 0)
call("Enable", button)
call("Down", button)
check("IsDown", call("IsDown", button), 1)
call("SetUp", button)
check("IsDown after SetUp", call("IsDown", button), 0)
call("SetWindowSize", button, 10, 10)
call("SetButtonScale", button, 2.0, 2.0)
call("SetButtonScale", button, 2.0, 2.0)
check("button scaled twice", call("GetWindowWidth", button), 40)
none("button NaN scale", "SetButtonScale", button, float("nan"), 2.0)
check("button after NaN", call("GetWindowWidth", button), 40)

# The low 8 bits of the number, signed: 300 binds target 44, which then answers renderTarget.
target = win["RenderTarget"]
call("SetWindowSize", target, 64, 48)
check("before: no target 44", (renderTarget.SetRot(44, 30.0), renderTarget.GetRot(44)), (None, 0.0))
check("SetRenderTarget 300", call("SetRenderTarget", target, 300), None)
renderTarget.SetRot(44, 30.0)
check("target 44 made", renderTarget.GetRot(44), 30.0)
renderTarget.SetRot(45, 30.0)
check("no target 45", renderTarget.GetRot(45), 0.0)
none("render target on a plain window", "SetRenderTarget", plain, 301)
renderTarget.SetRot(45, 30.0)
check("still no target 45", renderTarget.GetRot(45), 0.0)

# ---- the methods without a window ---------------------------------------------------------------------
for name, args in (("SetMouseHandler", (Handler("mouse"),)), ("SetScreenSize", (640, 480)), ("AttachIcon", (1, 2, 3, 1, 1)),
	("DeattachIcon", ()), ("SetAttachingFlag", (0,)), ("OnceIgnoreMouseLeftButtonUpEvent", ()), ("ClearWheelTopWindow", ()),
	("Unlock", ()), ("SetOutlineFlag", (0,)), ("ShowOverInWindowName", (0,))):
	check(name, call(name, *args), None)
	for bad in wrong_arguments(args):
		none("wrong arguments", name, *bad)
call("SetMouseHandler", None)
check("GetScreenWidth", call("GetScreenWidth"), 640)
check("GetScreenHeight", call("GetScreenHeight"), 480)
call("SetScreenSize", 0, 100)
check("zero size refused", call("GetScreenWidth"), 640)
check("GetAspect", type(call("GetAspect")), float)
check("GetHyperlink", call("GetHyperlink"), "")
check("GetMousePosition", type(call("GetMousePosition")), tuple)
check("IsDragging", call("IsDragging"), 0)

# ---- slot windows -----------------------------------------------------------------------------------------
# SetSlot takes 0 or a live image resource as the icon; a filled slot can be selected.
slots = win["SlotWindow"]
call("ClearAllSlot", slots)
for number in range(4):
	call("AppendSlot", slots, number, number * 32, 0, 32, 32)
check("GetSlotCount", call("GetSlotCount", slots), 4)
check("HasSlot", (call("HasSlot", slots, 3), call("HasSlot", slots, 4), call("HasSlot", slots, -1)), (1, 0, 0))
for label, icon in (("a window", plain), ("a text", other_kind), ("forged", 12345), ("not a number", "icon")):
	none("icon " + label, "SetSlot", slots, 1, 7, 1, 1, icon)
call("SelectSlot", slots, 1)
check("a refused icon fills no slot", call("GetSelectedSlotCount", slots), 0)
check("SetSlot without an icon", call("SetSlot", slots, 1, 7, 1, 1, 0), None)
check("SetSlot with a colour", call("SetSlot", slots, 2, 8, 1, 1, 0, (1.0, 0.5, 0.5, 1.0)), None)
none("SetSlot with a bad colour", "SetSlot", slots, 3, 9, 1, 1, 0, (1.0, 0.5))
none("SetSlot with a colour of texts", "SetSlot", slots, 3, 9, 1, 1, 0, ("a", "b", "c", "d"))
call("SelectSlot", slots, 3)
check("the bad colour filled no slot", call("GetSelectedSlotCount", slots), 0)
call("SelectSlot", slots, 1)
call("SelectSlot", slots, 2)
check("selected", (call("GetSelectedSlotCount", slots), call("IsSelectedSlot", slots, 2), call("IsSelectedSlot", slots, 0)), (2, 1, 0))
check("GetSelectedSlotNumber", (call("GetSelectedSlotNumber", slots, 0), call("GetSelectedSlotNumber", slots, 1)), (1, 2))
check("GetSelectedSlotNumber past the end", call("GetSelectedSlotNumber", slots, 2), -1)
call("ClearSelected", slots)
check("ClearSelected", call("GetSelectedSlotCount", slots), 0)
for scale in (float("nan"), float("inf"), 0.0, -1.0, 2.0, 2.0):
	check("SetSlotScale %r" % scale, call("SetSlotScale", slots, scale), None)
check("SetSlotCountNew other kinds", [call("SetSlotCountNew", slots, 1, kind, 3) for kind in (-1, 4, 99)], [None] * 3)
check("cool time with NaN", call("SetSlotCoolTime", slots, 1, float("nan"), float("inf")), None)
check("cool time with elapsed", call("SetSlotCoolTime", slots, 1, 10.0, 2.5), None)
call("ClearAllSlot", slots)
check("ClearAllSlot", call("GetSlotCount", slots), 0)

# ArrangeSlot: grids only, with sane counts.
grid = win["GridSlotWindow"]
call("ArrangeSlot", grid, 10, 5, 9, 32, 32, 0, 0)
check("ArrangeSlot 5 x 9", call("GetSlotCount", grid), 45)
check("ArrangeSlot numbers", (call("HasSlot", grid, 10), call("HasSlot", grid, 54), call("HasSlot", grid, 55)), (1, 1, 0))
for size in ((-1, 9), (5, -9), (65537, 1), (256, 257), (2 ** 31 - 1, 2 ** 31 - 1)):
	call("ArrangeSlot", grid, 0, size[0], size[1], 32, 32, 0, 0)
	check("ArrangeSlot %r refused" % (size,), call("GetSlotCount", grid), 45)
none("ArrangeSlot on a slot window", "ArrangeSlot", slots, 0, 2, 2, 32, 32, 0, 0)
check("the slot window is not arranged", call("GetSlotCount", slots), 0)
none("AppendHighLightImage on a text line", "AppendHighLightImage", win["TextLine"], 0, IMAGE_FILE, 0.1, 1.0, 1.0, 0)

for kind, handle in win.items():
	check("Destroy " + (kind or "window"), call("Destroy", handle), None)
	none("destroyed " + (kind or "window"), "Show", handle)
grpText.Destroy(other_kind)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"SetMouseHandler", "SetScreenSize", "GetScreenWidth", "GetScreenHeight", "AttachIcon",
	"DeattachIcon", "SetAttachingFlag", "GetAspect", "GetHyperlink",
	"OnceIgnoreMouseLeftButtonUpEvent", "SetWheelTopWindow", "ClearWheelTopWindow", "Register",
	"RegisterSlotWindow", "RegisterGridSlotWindow", "RegisterTextLine", "RegisterMarkBox",
	"RegisterImageBox", "RegisterExpandedImageBox", "RegisterAniImageBox", "RegisterButton",
	"RegisterRadioButton", "RegisterToggleButton", "RegisterDragButton", "RegisterBox",
	"RegisterBar", "RegisterRenderTarget", "SetRenderTarget", "RegisterLine", "RegisterBar3D",
	"RegisterNumberLine", "Destroy", "AddFlag", "IsRTL", "SetName", "GetName", "SetTop", "Show",
	"Hide", "IsShow", "SetParent", "SetPickAlways", "IsFocus", "SetFocus", "SetFocusable",
	"KillFocus", "Lock", "Unlock", "SetWindowSize", "SetWindowPosition", "SetWorldAnchor",
	"GetWindowWidth", "GetWindowHeight", "GetWindowLocalPosition", "GetWindowGlobalPosition",
	"GetWindowRect", "SetWindowHorizontalAlign", "SetWindowVerticalAlign", "GetChildCount",
	"IsPickedWindow", "IsIn", "GetMouseLocalPosition", "GetMousePosition", "IsDragging",
	"SetLimitBias", "UpdateRect", "AppendSlot", "ArrangeSlot", "ClearSlot", "ClearAllSlot",
	"HasSlot", "SetSlot", "SetSlotCount", "SetSlotDiffuseColor", "SetSlotDiffuseColorR",
	"SetSlotCountNew", "SetSlotCoolTime", "StoreSlotCoolTime", "RestoreSlotCoolTime",
	"TransferSlotCoolTime", "SetToggleSlot", "ActivateSlot", "DeactivateSlot", "ActivateSlotR",
	"DeactivateSlotR", "BlockSlot", "DeBlockSlot", "EnableSlot", "DisableSlot",
	"ShowSlotBaseImage", "HideSlotBaseImage", "SetSlotType", "SetSlotStyle", "SetSlotScale",
	"SetSlotBaseImage", "SetCoverButton", "EnableCoverButton", "DisableCoverButton",
	"IsDisableCoverButton", "SetAlwaysRenderCoverButton", "AppendSlotButton",
	"AppendRequirementSignImage", "ShowSlotButton", "HideAllSlotButton", "ShowRequirementSign",
	"HideRequirementSign", "RefreshSlot", "SetSlotCoverImage", "EnableSlotCoverImage",
	"SetUseMode", "SetUsableItem", "AppendHighLightImage", "EnableHighLightImage",
	"DisableHighLightImage", "SelectSlot", "ClearSelected", "GetSelectedSlotCount",
	"GetSelectedSlotNumber", "IsSelectedSlot", "GetSlotCount", "LockSlot", "UnlockSlot",
	"SetColor", "SetMax", "SetHorizontalAlign", "SetVerticalAlign", "SetSecret", "SetOutline",
	"SetFeather", "SetMultiLine", "SetText", "SetFontName", "SetFontColor", "SetLimitWidth",
	"GetText", "GetTextSize", "ShowCursor", "HideCursor", "GetCursorPosition", "SetNumber",
	"SetNumberHorizontalAlignCenter", "SetNumberHorizontalAlignRight", "SetPath",
	"MarkBox_SetImage", "MarkBox_SetImageFilename", "MarkBox_Load", "MarkBox_SetIndex",
	"MarkBox_SetScale", "MarkBox_SetDiffuseColor", "LoadImage", "SetDiffuseColor", "GetWidth",
	"GetHeight", "SetScale", "SetButtonScale", "SetButtonDiffuseColor", "SetOrigin", "SetRotation",
	"SetRenderingRect", "SetRenderingMode", "SetDelay", "AppendImage", "SetUpVisual",
	"SetOverVisual", "SetDownVisual", "SetDisableVisual", "GetUpVisualFileName",
	"GetOverVisualFileName", "GetDownVisualFileName", "Flash", "Enable", "Disable", "IsDisable",
	"Down", "SetUp", "IsDown", "SetEnterToken", "SetRestrictMovementArea", "SetOutlineFlag",
	"ShowOverInWindowName", "DisplayImageProcent"
]
check_table_order(wndMgr, TABLE_ORDER)
methods = set(name for name in dir(wndMgr) if callable(getattr(wndMgr, name)))
finish(methods, 181)
