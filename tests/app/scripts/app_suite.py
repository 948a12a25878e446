# The app module suite, run by the client as its main script "system": every method with good
# and bad arguments, and what each setter stored read back where a built module reads it (the
# values only the engine reads are read back by the client test program itself). Writes
# "N passed, N failed" to app-suite.txt, a line per failure to the error log, and ends with an
# exception (the client exits 1) when any check failed.
import app
import dbg
import eventMgr

SUITE = "app"
SUITE_FILE = "app-suite.txt"

# Restart and Abort end the run: the test runs each in a client of its own.
RUN_ON_THEIR_OWN = {"Restart", "Abort"}

def call(name, *args):
	covered.add(name)
	return getattr(app, name)(*args)

def raises(name, exception, message, *args):
	covered.add(name)
	try:
		getattr(app, name)(*args)
	except exception as e:
		check(name + " raises", str(e) if message is not None else None, message)
		return
	check(name + " raises", "no exception", exception.__name__)

def none_cases(name, cases):
	for args in cases:
		check("%s%r" % (name, args), call(name, *args), None)

def is_int(value):
	return type(value) == int

def is_float(value):
	return type(value) == float

# --- before the window exists ---------------------------------------------------------------

check("GetConnectData before any set", call("GetConnectData"), ("", 0))
check("IsVisibleNotice at start", call("IsVisibleNotice"), 1)
check("IsEnableTestServerFlag at start", call("IsEnableTestServerFlag"), 0)
check("IsActiveWindow before the window exists", call("IsActiveWindow"), 0)
none_cases("Create", [("suite", 800), (), (5, 800, 600, 1), ("suite", 800, 600)])
check("Create", call("Create", "app suite", 800, 600, 1), None)

# --- stages, switches, settings --------------------------------------------------------------

for name, value in (("IsDevStage", 0), ("IsTestStage", 0), ("IsLiveStage", 1), ("OnLogoUpdate", 0),
		("testGetAccumulationTime", 0), ("IsWebPageMode", 0),
		("GetAvailableTextureMemory", 536870912)):
	check(name, call(name), value)

check("GetBgfxIniInt of a set key", call("GetBgfxIniInt", "K4_SUITE_VALUE", 7), 42)
check("GetBgfxIniInt default", call("GetBgfxIniInt", "K4_SUITE_MISSING", 7), 7)
none_cases("GetBgfxIniInt", [(5, 1), ("K4_SUITE_VALUE",), ()])

none_cases("SetTextTailLivingTime", [(2.5,), (1e30,), (-1e30,), (float("nan"),), ()])
none_cases("EnablePerformanceTime", [("render_game", 1), ("RENDER_GAME", 0), ("OTHER", 1), (1, 1), ("RENDER_GAME",)])
for name in ("SetHairColorEnable", "SetArmorSpecularEnable", "SetWeaponSpecularEnable", "SetSkillEffectUpgradeEnable",
		"SetTwoHandedWeaponAttSpeedDecreaseValue", "SetRideHorseEnable", "SetFrameSkip", "SetFPS", "SetMaxLODMode",
		"SetTELOSKA", "SetSightRange"):
	none_cases(name, [(1,), (0,), ()])
none_cases("SetSightRange", [(-1,)])
none_cases("SetTitle", [("app suite \u00e7",), (5,), ()])
check("SetMobileConfig known key", call("SetMobileConfig", "NET_CHANGE_CHECK_MS", 2000.0), 1)
check("GetMobileConfig reads it back", call("GetMobileConfig", "NET_CHANGE_CHECK_MS"), 2000.0)
check("SetMobileConfig clamps", call("SetMobileConfig", "NET_CHANGE_CHECK_MS", 1e9), 1)
check("GetMobileConfig clamped", call("GetMobileConfig", "NET_CHANGE_CHECK_MS"), 10000.0)
check("SetMobileConfig unknown key", call("SetMobileConfig", "NO_SUCH_KEY", 1.0), 0)
check("GetMobileConfig unknown key", call("GetMobileConfig", "NO_SUCH_KEY"), None)
none_cases("SetMobileConfig", [(5, 1.0), ("NET_CHANGE_KICK",)])
none_cases("GetMobileConfig", [(5,), ()])
none_cases("SetCameraMaxDistance", [(3000.0,), ()])
none_cases("SetMinFog", [(20000.0,), ()])
none_cases("SetSpecularSpeed", [(0.01,), ()])
none_cases("testSetSpecularColor", [(1.0, 0.5, 0.25), (1.0, 0.5)])
none_cases("testResetAccumulationTime", [()])
none_cases("SetControlFP", [()])
none_cases("SetServerTag", [("Suite",), (5,)])
none_cases("SetDefaultFontName", [("Tahoma:12",), (5,)])
none_cases("SetGuildSymbolPath", [("mark/symbol",), (5,)])
none_cases("SetGuildMarkPath", [("mark/10.tga",), ("mark/plain",), (5,)])
none_cases("SetVisibleNotice", [(0,), ()])
check("IsVisibleNotice after set", call("IsVisibleNotice"), 0)
none_cases("EnableTestServerFlag", [()])
check("IsEnableTestServerFlag after enable", call("IsEnableTestServerFlag"), 1)
none_cases("OnLogoRender", [()])
none_cases("OnLogoClose", [()])
check("OnLogoOpen", call("OnLogoOpen", "logo"), 1)
none_cases("OnLogoOpen", [(5,), ()])

# --- files --------------------------------------------------------------------------------------

check("GetImageInfo of a bitmap", call("GetImageInfo", "image.bmp"), (1, 3, 2))
for name in ("missing.bmp", "lines.txt", "/etc/passwd", "../image.bmp", "sub/../../image.bmp"):
	check("GetImageInfo " + name, call("GetImageInfo", name), (0, 0, 0))
none_cases("GetImageInfo", [(5,), ()])

check("GetInfo actor", call("GetInfo", app.INFO_ACTOR).startswith("Actor:"), True)
check("GetInfo effect", call("GetInfo", app.INFO_EFFECT).startswith("Effect:"), True)
check("GetInfo item", call("GetInfo", app.INFO_ITEM), "Item: Inst 0, Pool 0")
check("GetInfo text tail", call("GetInfo", app.INFO_TEXTTAIL).startswith("TextTail:"), True)
check("GetInfo other kind", call("GetInfo", 7), "")
check("GetInfo negative kind", call("GetInfo", -1), "")
none_cases("GetInfo", [()])

check("IsExistFile in the packs", call("IsExistFile", "helper.py"), 1)
check("IsExistFile on disk", call("IsExistFile", "image.bmp"), 1)
check("IsExistFile missing", call("IsExistFile", "missing.txt"), 0)
none_cases("IsExistFile", [(5,)])
check("IsFileExist on disk", call("IsFileExist", "image.bmp"), 1)
for name in ("helper.py", "missing.txt", "/etc/passwd", "../image.bmp"):
	check("IsFileExist " + name, call("IsFileExist", name), 0)
none_cases("IsFileExist", [(5,)])

check("GetFileList of a pattern", sorted(call("GetFileList", "listdir/*.txt")), ["a.txt", "b.txt"])
check("GetFileList with folders", sorted(call("GetFileList", "listdir/*.*")), [".", "..", "a.txt", "b.txt", "c.dat"])
for pattern in ("/etc/*", "../*", "listdir/../../*", "nowhere/*"):
	check("GetFileList " + pattern, call("GetFileList", pattern), [])
none_cases("GetFileList", [(5,)])

handle = call("OpenTextFile", "lines.txt")
check_that("OpenTextFile gives a handle", is_int(handle) and handle != 0)
check("GetTextFileLineCount", call("GetTextFileLineCount", handle), 3)
check("GetTextFileLine 0", call("GetTextFileLine", handle, 0), "first")
check("GetTextFileLine 2", call("GetTextFileLine", handle, 2), "third")
check("GetTextFileLine -1", call("GetTextFileLine", handle, -1), "")
check("GetTextFileLine at the count", call("GetTextFileLine", handle, 3), "")
none_cases("GetTextFileLine", [(handle,)])
none_cases("CloseTextFile", [(handle,)])
check("a closed handle has no lines", call("GetTextFileLineCount", handle), 0)
check("a closed handle has no line", call("GetTextFileLine", handle, 0), "")
none_cases("CloseTextFile", [(handle,), (0,), (123456789,), ("x",), ()])
missing = call("OpenTextFile", "missing.txt")
check_that("OpenTextFile of a missing file gives a handle", is_int(missing) and missing != 0)
check("a missing file has no lines", call("GetTextFileLineCount", missing), 0)
call("CloseTextFile", missing)
outside = call("OpenTextFile", "/etc/passwd")
check("a file outside the client's folders has no lines", call("GetTextFileLineCount", outside), 0)
call("CloseTextFile", outside)
check("GetTextFileLineCount of a forged handle", call("GetTextFileLineCount", handle + 1), 0)
none_cases("OpenTextFile", [(5,)])
none_cases("GetTextFileLineCount", [()])

check("RunPythonFile of a pack file", call("RunPythonFile", "helper.py"), 1)
check("RunPythonFile ran the file here", globals().get("HELPER_RAN"), 1)
check("RunPythonFile of a missing file", call("RunPythonFile", "missing.py"), 0)
none_cases("RunPythonFile", [(5,)])

# --- the locale -----------------------------------------------------------------------------------

check("GetLocaleServiceName", call("GetLocaleServiceName"), "EUROPE")
check("IsTELOSKA is the maker's own locale", call("IsTELOSKA"), 1 if call("GetLocaleName").lower() == "vesk" else 0)
check_that("GetDefaultCodePage", is_int(call("GetDefaultCodePage")))
none_cases("ForceSetLocale", [("tr", "locale/tr")])
check("GetLocaleName after force", call("GetLocaleName"), "tr")
check("GetLocalePath after force", call("GetLocalePath"), "locale/tr")
none_cases("ForceSetLocale", [("/abs", "locale/x"), ("de", "../de"), ("de",), (5, "x")])
check("a refused locale keeps the name", call("GetLocaleName"), "tr")
check("LoadLocaleData over the sample locale", call("LoadLocaleData", "locale/vesk"), 1)
check("LoadLocaleData a second time", call("LoadLocaleData", "locale/vesk"), 1)
check("LoadLocaleData without tables stops at the item table", call("LoadLocaleData", "locale/tr"), 0)
none_cases("LoadLocaleData", [(5,)])
check("LoadLocaleAddr", call("LoadLocaleAddr", "locale-addr.bin"), "127.0.0.1:13000")
for name in ("missing.bin", "lines.txt", "/etc/passwd", "../locale-addr.bin"):
	check("LoadLocaleAddr " + name, call("LoadLocaleAddr", name), None)
none_cases("LoadLocaleAddr", [(5,)])

# --- notifications, the taskbar and the web page in the headless run --------------------------
# No session bus and no X11 window here: a notification is dropped, the taskbar has no button and
# every show of the page fails cleanly (the web suite shows it in a virtual display).

none_cases("CreateToastNotification", [("title", "message"), ("title", "message", "argument")])
raises("CreateToastNotification", TypeError, "bad argument type for built-in operation", "title")
raises("CreateToastNotification", TypeError, "bad argument type for built-in operation", 1, "message")
none_cases("FlashTaskbar", [(), (1,)])
check("PopToastClick without a click", call("PopToastClick"), None)
none_cases("ShowWebPage", [("http://localhost/", (0, 0, 10, 10)), ("http://localhost/",), ("x", (1, 2)),
	("x", [0, 0, 1, 1]), ("x", (0, 0, 1, "1")), ("x", (0, 0, 1, 2 ** 40)), (5, (0, 0, 1, 1))])
none_cases("MoveWebPage", [((0, 0, 1, 1),), (), ([0, 0, 1, 1],), ((1, 2, 3),)])
none_cases("HideWebPage", [()])
check("IsWebPageMode after the headless shows failed", call("IsWebPageMode"), 0)

# --- window, input, cursor --------------------------------------------------------------------

# The run is headless (SDL's offscreen video): its window never holds the input focus.
check("IsActiveWindow of the headless window", call("IsActiveWindow"), 0)
for key in (app.DIK_A, 0, 255, -1, 256, 2 ** 31 - 1, -2 ** 31):
	check("IsPressed %d" % key, call("IsPressed", key), 0)
none_cases("IsPressed", [()])
position = call("GetCursorPosition")
check_that("GetCursorPosition", type(position) == tuple and len(position) == 2 and all(map(is_int, position)))

none_cases("SetCursor", [(app.ATTACK,)])
check("GetCursor after set", call("GetCursor"), app.ATTACK)
none_cases("SetCursor", [(app.NORMAL,), ()])
for shape in (99, -1, 15):
	raises("SetCursor", RuntimeError, "Wrong Cursor Name [%d]" % shape, shape)
none_cases("HideCursor", [()])
check("IsShowCursor after hide", call("IsShowCursor"), 0)
none_cases("ShowCursor", [()])
check("IsShowCursor after show", call("IsShowCursor"), 1)
check("IsLiarCursorOn", call("IsLiarCursorOn"), 0)
none_cases("SetSoftwareCursor", [()])
none_cases("SetHardwareCursor", [()])

none_cases("SetConnectData", [("127.0.0.1", 13000)])
check("GetConnectData", call("GetConnectData"), ("127.0.0.1", 13000))
none_cases("SetConnectData", [("10.0.0.1",), (5, 1)])
check("a bad SetConnectData changes nothing", call("GetConnectData"), ("127.0.0.1", 13000))

# --- numbers and angles -----------------------------------------------------------------------------

seen = set(call("GetRandom", 5, 1) for i in range(200))
check_that("GetRandom swapped bounds stay inside", seen <= {1, 2, 3, 4, 5})
check_that("GetRandom reaches both bounds", {1, 5} <= seen, repr(seen))
check("GetRandom one value", call("GetRandom", 3, 3), 3)
wide = call("GetRandom", -2 ** 31, 2 ** 31 - 1)
check_that("GetRandom over the whole range", is_int(wide) and -2 ** 31 <= wide < 2 ** 31)
none_cases("GetRandom", [(1,), ()])
check("GetDegreeDifference across 0", call("GetDegreeDifference", 350.0, 10.0), 20.0)
check("GetDegreeDifference", call("GetDegreeDifference", 10.0, 100.0), 90.0)
none_cases("GetDegreeDifference", [(1.0,)])
right = call("GetRotatingDirection", 10.0, 20.0)
check_that("GetRotatingDirection", right in (app.DEGREE_DIRECTION_RIGHT, app.DEGREE_DIRECTION_LEFT))
check_that("GetRotatingDirection the other way", call("GetRotatingDirection", 20.0, 10.0) not in (right, app.DEGREE_DIRECTION_SAME))
none_cases("GetRotatingDirection", [(1.0,)])
none_cases("Sleep", [(1,), (0,), (-5,), ()])

# --- the camera -----------------------------------------------------------------------------------------

def camera_values():
	# The distance, pitch and rotation of the current camera, as far as float angles keep them.
	return tuple(round(value, 3) for value in call("GetCamera")[:3])

none_cases("SetCamera", [(1500.0, 20.0, 30.0, 100.0), (1.0,)])
camera = call("GetCamera")
check_that("GetCamera", type(camera) == tuple and len(camera) == 4 and all(map(is_float, camera)), repr(camera))
check("GetCamera after SetCamera", camera_values(), (1500.0, 20.0, 30.0))
check("GetCameraPitch", call("GetCameraPitch"), camera[1])
check("GetCameraRotation", call("GetCameraRotation"), camera[2])
for name in ("RotateCamera", "PitchCamera", "ZoomCamera", "MovieRotateCamera", "MoviePitchCamera", "MovieZoomCamera"):
	none_cases(name, [(app.CAMERA_TO_POSITIVE,), (app.CAMERA_STOP,), ()])
none_cases("MovieResetCamera", [()])
none_cases("EnableSpecialCameraMode", [()])
none_cases("SetCameraSpeed", [(150,), ()])
none_cases("SetGlobalCenterPosition", [(100, 200), (1,)])
none_cases("SetCenterPosition", [(1.0, 2.0, 3.0), (1.0, 2.0)])
none_cases("SetCameraSetting", [(0, 0, 0, 1000, 30, 20), (0, 0, 0, 1000, 30)])
check("the event camera of SetCameraSetting", camera_values(), (1000.0, 20.0, 30.0))
none_cases("SetDefaultCamera", [()])
check("SetDefaultCamera returns to the game camera", camera_values(), (1500.0, 20.0, 30.0))
none_cases("SaveCameraSetting", [("camera.txt",), ("/tmp/app-suite-camera.txt",), ("sub/../../escape.txt",), (5,)])
check("SaveCameraSetting wrote its file", call("IsFileExist", "camera.txt"), 1)
call("SetCamera", 1200.0, 25.0, 40.0, 100.0)
check("LoadCameraSetting", call("LoadCameraSetting", "camera.txt"), 1)
check("LoadCameraSetting makes the saved camera current", camera_values(), (1500.0, 20.0, 30.0))
for name in ("missing.txt", "/etc/passwd", "../camera.txt"):
	check("LoadCameraSetting " + name, call("LoadCameraSetting", name), 0)
none_cases("LoadCameraSetting", [(5,)])
check("a refused LoadCameraSetting changes no camera", camera_values(), (1500.0, 20.0, 30.0))
none_cases("SetDefaultCamera", [()])
check("SetDefaultCamera after a loaded camera", camera_values(), (1200.0, 25.0, 40.0))

check("eventMgr.Update", eventMgr.Update(1.0, 2.0, 3.0), None)
check("eventMgr.Update bad", eventMgr.Update(1.0), None)

# --- the frame ----------------------------------------------------------------------------------------

class Handler:
	def __init__(self):
		self.updates = 0
		self.renders = 0

	def Update(self, x, y):
		self.updates += 1
		call("UpdateGame")
		if self.updates == 2000:
			dbg.TraceError("app suite: no frame was drawn")
			call("Exit")

	def Render(self):
		self.renders += 1
		call("RenderGame")
		if self.renders == 10:
			call("Exit")

	def OnPressExitKey(self):
		call("Exit")

handler = Handler()
check("SetMouseHandler", call("SetMouseHandler", handler), None)
# A bad call changes nothing: the loop below still runs this handler.
none_cases("SetMouseHandler", [()])
check("Process", call("Process"), 1)
check("Loop", call("Loop"), None)
check("the loop drew frames", handler.renders, 10)
check_that("the loop updated", handler.updates >= 10)
check_that("GetTime", is_float(call("GetTime")) and call("GetTime") > 0.0)
for name in ("GetGlobalTime", "GetGlobalTimeStamp", "GetUpdateFPS", "GetRenderFPS", "GetUpdateTime", "GetLoad", "GetFaceCount"):
	value = call(name)
	check_that(name, is_int(value) and value >= 0, repr(value))
check_that("GetFaceSpeed", is_float(call("GetFaceSpeed")))
render_time = call("GetRenderTime")
check_that("GetRenderTime", type(render_time) == tuple and is_float(render_time[0]) and is_int(render_time[1]))
check("GetRTT without a connection", call("GetRTT"), 0)
check("GetPacketLossPct without a connection", call("GetPacketLossPct"), 0.0)
check("SetMouseHandler None", call("SetMouseHandler", None), None)
none_cases("UpdateGame", [()])
none_cases("RenderGame", [()])

# --- the whole table ----------------------------------------------------------------------------------

if call("IsFileExist", "inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"IsDevStage", "IsTestStage", "GetBgfxIniInt", "Restart", "IsLiveStage", "SetTextTailLivingTime",
	"EnablePerformanceTime", "SetHairColorEnable", "SetArmorSpecularEnable", "SetWeaponSpecularEnable",
	"SetSkillEffectUpgradeEnable", "SetTwoHandedWeaponAttSpeedDecreaseValue", "SetRideHorseEnable",
	"SetTitle", "SetMobileConfig", "GetMobileConfig", "SetCameraMaxDistance", "SetMinFog",
	"SetFrameSkip", "GetImageInfo", "GetInfo", "UpdateGame", "RenderGame", "Loop", "Create", "Process",
	"Exit", "Abort", "SetMouseHandler", "IsExistFile", "SetServerTag", "GetFileList",
	"CreateToastNotification", "IsActiveWindow", "FlashTaskbar", "PopToastClick", "SetCamera",
	"SetMaxLODMode", "GetCamera", "GetCameraPitch", "GetCameraRotation", "GetTime", "GetGlobalTime",
	"GetGlobalTimeStamp", "GetUpdateFPS", "GetRenderFPS", "GetRTT", "GetPacketLossPct", "RotateCamera",
	"PitchCamera", "ZoomCamera", "MovieRotateCamera", "MoviePitchCamera", "MovieZoomCamera",
	"MovieResetCamera", "GetAvailableTextureMemory", "GetRenderTime", "GetUpdateTime", "GetLoad",
	"GetFaceSpeed", "GetFaceCount", "SetFPS", "SetGlobalCenterPosition", "SetCenterPosition",
	"GetCursorPosition", "GetRandom", "RunPythonFile", "IsWebPageMode", "ShowWebPage", "MoveWebPage",
	"HideWebPage", "IsPressed", "SetCursor", "GetCursor", "ShowCursor", "HideCursor", "IsShowCursor",
	"IsLiarCursorOn", "SetSoftwareCursor", "SetHardwareCursor", "SetConnectData", "GetConnectData",
	"GetRotatingDirection", "GetDegreeDifference", "Sleep", "SetDefaultFontName", "SetGuildSymbolPath",
	"EnableSpecialCameraMode", "SetCameraSpeed", "SaveCameraSetting", "LoadCameraSetting",
	"SetDefaultCamera", "SetCameraSetting", "SetSightRange", "IsFileExist", "OpenTextFile",
	"CloseTextFile", "GetTextFileLineCount", "GetTextFileLine", "GetLocaleServiceName",
	"GetLocaleName", "GetLocalePath", "ForceSetLocale", "LoadLocaleAddr", "LoadLocaleData",
	"SetTELOSKA", "IsTELOSKA", "GetDefaultCodePage", "SetControlFP", "SetSpecularSpeed",
	"testGetAccumulationTime", "testResetAccumulationTime", "testSetSpecularColor", "SetVisibleNotice",
	"IsVisibleNotice", "EnableTestServerFlag", "IsEnableTestServerFlag", "SetGuildMarkPath",
	"OnLogoUpdate", "OnLogoRender", "OnLogoOpen", "OnLogoClose"
]
check_table_order(app, TABLE_ORDER)
methods = set(name for name in dir(app) if callable(getattr(app, name)))
finish(methods, 122, RUN_ON_THEIR_OWN)
