# The grp module suite, run by the client as its main script "system": every method with good
# and bad arguments. Writes "N passed, N failed" to grp-suite.txt, a line per failure to the
# error log, and ends with an exception (the client exits 1) when any check failed.
import app
import dbg
import grp

SUITE = "grp"
SUITE_FILE = "grp-suite.txt"

def call(name, *args):
	covered.add(name)
	return getattr(grp, name)(*args)

def raises(name, exception, message, *args):
	covered.add(name)
	try:
		getattr(grp, name)(*args)
	except exception as e:
		check(name + " raises", str(e), message)
		return
	check(name + " raises", "no exception", exception.__name__)

def none_cases(name, cases):
	for args in cases:
		check("%s%r" % (name, args), call(name, *args), None)

def is_floats(value, n):
	return type(value) == tuple and len(value) == n and all(type(v) == float for v in value)

app.Create("grp suite", 640, 480, 1)

# Calls that take nothing, and what they do with stray arguments: nothing.
for name in ("InitScreenEffect", "Culling", "ClearDepthBuffer", "Identity", "PopState", "PushState", "PushMatrix", "PopMatrix",
		"SetColorRenderState", "SetInterfaceRenderState", "SetGameRenderState", "RestoreViewport", "SetOmniLight", "BuildViewFrustum"):
	none_cases(name, [(), (1,)])

check("GenerateColor red", call("GenerateColor", 1.0, 0.0, 0.0, 1.0), -65536)
check("GenerateColor grey", call("GenerateColor", 0.5, 0.5, 0.5, 0.5), 0x7F7F7F7F)
check("GenerateColor bad", call("GenerateColor", 1.0, 0.0, 0.0), None)
check("GenerateColor text", call("GenerateColor", "r", 0.0, 0.0, 1.0), None)

none_cases("Translate", [(1.0, 2.0, 3.0), (0, 0, 0)])
raises("Translate", RuntimeError, "grp.Translate:Wrong X")
raises("Translate", RuntimeError, "grp.Translate:Wrong Y", 1.0)
raises("Translate", RuntimeError, "grp.Translate:Wrong Z", 1.0, 2.0)
none_cases("Rotate", [(90.0, 0.0, 0.0, 1.0), (1.0, 0.0), ("x", 0.0, 0.0, 1.0)])
none_cases("SetAroundCamera", [(1000.0, 30.0, 0.0, 100.0), (1.0,)])
none_cases("SetPositionCamera", [(0.0, 0.0, 0.0, 1000.0, 120.0, 0.0), (1.0, 2.0)])
none_cases("SetEyeCamera", [(0.0, -500.0, 100.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0), (0.0,) * 8])
none_cases("SetPerspective", [(30.0, 1.33, 100.0, 5000.0), (30.0,)])
none_cases("SetOrtho2d", [(640.0, 480.0, 1000.0), (640.0, 480.0)])
none_cases("SetOrtho3d", [(640.0, 480.0, 0.0, 1000.0), ()])
none_cases("SetColor", [(-1,), (0x7F00FF00,), ("green",), ()])
none_cases("SetAlpha", [(0.5,), ()])
none_cases("SetDiffuseColor", [(1.0, 1.0, 1.0, 1.0), (1.0, 1.0)])
none_cases("SetClearColor", [(0.1, 0.2, 0.3), (0.1,)])

cursor = call("GetCursorPosition3d")
check_that("GetCursorPosition3d", is_floats(cursor, 3), repr(cursor))
none_cases("SetCursorPosition", [(10, 20), (10,), ("a", "b")])

for name in ("RenderLine", "RenderBox", "RenderRoundBox", "RenderBar", "RenderDownButton", "RenderUpButton"):
	none_cases(name, [(10, 10, 50, 20), (10, 10, 50), (1.5, 10, 50, 20)])
for name in ("RenderBox3d", "RenderCube"):
	none_cases(name, [(0.0, 0.0, 0.0, 10.0, 10.0, 10.0), (0.0, 0.0, 0.0)])
none_cases("RenderBar3d", [(0, 0, 0, 10, 10, 10), (0, 0, 0)])
none_cases("RenderGradationBar", [(0, 0, 100, 20, -1, 0x7F000000)])
raises("RenderGradationBar", TypeError, "bad argument type for built-in operation", 0, 0, 100, 20, -1)

check("GetAvailableMemory", call("GetAvailableMemory"), 536870912)
none_cases("SetGamma", [(1.0,), ()])

none_cases("SetViewport", [(0.5, 0.5, 0.5, 0.5), (float("nan"), 0.0, 1e30, -1e30), (0.5,)])
none_cases("RestoreViewport", [()])

projected = call("ProjectPosition", 0.0, 0.0, 0.0)
check_that("ProjectPosition", type(projected) == tuple and len(projected) == 2 and all(type(v) == int for v in projected), repr(projected))
projected = call("ProjectPosition", float("nan"), float("inf"), -float("inf"))
check_that("ProjectPosition of non-numbers", type(projected) == tuple and all(type(v) == int for v in projected), repr(projected))
check("ProjectPosition bad", call("ProjectPosition", 0.0, 0.0), None)

for name in ("GetCameraPosition", "GetTargetPosition"):
	value = call(name)
	check_that(name, is_floats(value, 3), repr(value))

# Text bars: handles of the handle table; sizes outside 1..4096 are refused; a destroyed or
# forged handle is as for 0.
bar = call("CreateTextBar", 300, 20)
check_that("CreateTextBar", type(bar) == int and bar > 0, repr(bar))
big = call("CreateBigTextBar", 100, 40, 24)
check_that("CreateBigTextBar", type(big) == int and big > 0 and big != bar, repr(big))
check("CreateTextBar bad", call("CreateTextBar", 100), None)
check("CreateBigTextBar bad", call("CreateBigTextBar", 100, 20), None)
for size in ((0, 20), (20, 0), (-5, 20), (4097, 20), (20, 4097)):
	check("CreateTextBar %r" % (size,), call("CreateTextBar", *size), 0)
	check("CreateBigTextBar %r" % (size,), call("CreateBigTextBar", size[0], size[1], 16), 0)
width, height = call("TextBarGetTextExtent", bar, "Merhaba")
check_that("TextBarGetTextExtent", width > 20 and height == 12, repr((width, height)))
width_big, height_big = call("TextBarGetTextExtent", big, "Merhaba")
check_that("TextBarGetTextExtent big", width_big > width and height_big == 24, repr((width_big, height_big)))
check("TextBarGetTextExtent empty", call("TextBarGetTextExtent", bar, ""), (0, 12))
none_cases("TextBarSetTextColor", [(bar, 255, 0, 0), (bar, 1000, -1, 7)])
none_cases("TextBarTextOut", [(bar, 1, 2, "Merhaba"), (bar, -500, 2, "clipped"), (big, 0, 0, "")])
none_cases("SetTextBarClipRect", [(bar, 0, 0, 100, 10), (bar, 10, 10, 0, 0)])
none_cases("RenderTextBar", [(bar, 10, 10), (big, -1000, 5000)])
none_cases("ClearTextBar", [(bar,)])
none_cases("DestroyTextBar", [(bar,), (big,)])
for stale in (0, bar, big, bar + 1, 123456789, 2 ** 55):
	none_cases("DestroyTextBar", [(stale,)])
	none_cases("RenderTextBar", [(stale, 10, 10)])
	none_cases("TextBarTextOut", [(stale, 1, 2, "text")])
	none_cases("TextBarSetTextColor", [(stale, 255, 0, 0)])
	check("TextBarGetTextExtent %r" % stale, call("TextBarGetTextExtent", stale, "text"), (0, 0))
	none_cases("ClearTextBar", [(stale,)])
	none_cases("SetTextBarClipRect", [(stale, 0, 0, 10, 10)])
for name, args in (("DestroyTextBar", ("x",)), ("RenderTextBar", (0, 1)), ("TextBarTextOut", (0, 1, 2)),
		("TextBarSetTextColor", (0, 1, 2)), ("TextBarGetTextExtent", (0,)), ("ClearTextBar", ()), ("SetTextBarClipRect", (0, 1, 2, 3)),
		("CreateTextBar", ("a", 2))):
	check("%s bad" % name, call(name, *args), None)

# Screenshots: into the documents folder, and under a prefix the script names. The bridge
# delivers one shot a frame later: a few frames run after each.
class Handler:
	def __init__(self):
		self.renders = 0
	def Update(self, x, y):
		pass
	def Render(self):
		self.renders += 1
		if self.renders % 3 == 0:
			app.Exit()
app.SetMouseHandler(Handler())

shot = call("SaveScreenShot")
check_that("SaveScreenShot", type(shot) == tuple and shot[0] == 1 and "/RUVAK2/" in shot[1] and shot[1].endswith(".jpg"), repr(shot))
app.Loop()
shot = call("SaveScreenShotToPath", "shots/")
# "MMDD_hhmmss.jpg", or "MMDD_hhmmss_N.jpg" for a further shot of the same second
shot_name = shot[1][len("shots/"):] if type(shot) == tuple else ""
check_that("SaveScreenShotToPath", shot[0] == 1 and shot[1].startswith("shots/") and len(shot_name) >= 15 and shot_name[4] == "_"
           and shot_name[:4].isdigit() and shot_name[5:11].isdigit() and (shot_name[11:] == ".jpg" or (shot_name[11] == "_" and shot_name[12:-4].isdigit() and shot_name.endswith(".jpg"))), repr(shot))
app.Loop()
for prefix in ("/tmp/", "../up/", "shots/../../x", "c:/x/", "s" * 520):
	check("SaveScreenShotToPath refuses %.20r" % prefix, call("SaveScreenShotToPath", prefix), (0, ""))
check("SaveScreenShotToPath bad", call("SaveScreenShotToPath", 5), None)
check("SaveScreenShotToPath none", call("SaveScreenShotToPath"), None)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"InitScreenEffect", "Culling", "ClearDepthBuffer", "Identity", "GenerateColor", "PopState",
	"PushState", "PushMatrix", "PopMatrix", "Translate", "Rotate", "SetColorRenderState",
	"SetAroundCamera", "SetPositionCamera", "SetEyeCamera", "SetPerspective", "SetOrtho2d",
	"SetOrtho3d", "SetColor", "SetAlpha", "SetDiffuseColor", "SetClearColor",
	"GetCursorPosition3d", "SetCursorPosition", "RenderLine", "RenderBox", "RenderRoundBox",
	"RenderBox3d", "RenderBar", "RenderBar3d", "RenderGradationBar", "RenderCube",
	"RenderDownButton", "RenderUpButton", "GetAvailableMemory", "SaveScreenShot",
	"SaveScreenShotToPath", "SetGamma", "SetInterfaceRenderState", "SetGameRenderState",
	"SetViewport", "RestoreViewport", "SetOmniLight", "BuildViewFrustum", "ProjectPosition",
	"GetCameraPosition", "GetTargetPosition", "CreateTextBar", "CreateBigTextBar",
	"DestroyTextBar", "RenderTextBar", "TextBarTextOut", "TextBarSetTextColor",
	"TextBarGetTextExtent", "ClearTextBar", "SetTextBarClipRect"
]
check_table_order(grp, TABLE_ORDER)
methods = set(name for name in dir(grp) if callable(getattr(grp, name)))
finish(methods, 56)
