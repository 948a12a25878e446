# The miniMap module suite, run by the client as its main script "system": the 28 methods and
# the TYPE_ constants with good and bad arguments, in a client that has loaded no map (the
# queries answer as for an empty world). The layout, show and query methods raise TypeError for
# a wrong argument; the drawing, atlas and waypoint methods write the error and answer None.
# Writes "N passed, N failed" to minimap-suite.txt and ends with an exception (the client exits
# 1) when any check failed.
import app
import dbg
import miniMap
import sys

SUITE = "miniMap"
SUITE_FILE = "minimap-suite.txt"

def call(name, *args):
	covered.add(name)
	return getattr(miniMap, name)(*args)

def raises(name, *args):
	covered.add(name)
	try:
		getattr(miniMap, name)(*args)
	except TypeError:
		return True
	return False

app.Create("miniMap suite", 640, 480, 1)

constants = {"TYPE_OPC": 0, "TYPE_OPCPVP": 1, "TYPE_OPCPVPSELF": 2, "TYPE_NPC": 3, "TYPE_MONSTER": 4,
	"TYPE_WARP": 5, "TYPE_WAYPOINT": 6, "TYPE_PARTY": 7, "TYPE_EMPIRE": 8}
for name, value in constants.items():
	check(name, getattr(miniMap, name, None), value)
check("constants of the module", len([n for n in dir(miniMap) if n.isupper()]), 9)

# Life: Create loads what the packs have (here nothing: the instances stay empty).
check("Create", call("Create"), None)
check("Create again", call("Create"), None)

# The layout: scales clamp, a wrong argument raises.
check("SetScale", call("SetScale", 3.0), None)
check("SetScale beyond", call("SetScale", 100.0), None)
check("SetScale nan", call("SetScale", float("nan")), None)
check_that("SetScale bad", raises("SetScale", "x"))
check_that("SetScale missing", raises("SetScale"))
check("ScaleUp", call("ScaleUp"), None)
check("ScaleDown", call("ScaleDown"), None)
check("SetMiniMapSize", call("SetMiniMapSize", 128.0, 128.0), None)
check("SetMiniMapSize bad", call("SetMiniMapSize", "w", 1.0), None)
check("SetMiniMapSize short", call("SetMiniMapSize", 1.0), None)
check("SetCenterPosition", call("SetCenterPosition", 25600.0, 25600.0), None)
check_that("SetCenterPosition short", raises("SetCenterPosition", 1.0))
check_that("SetCenterPosition bad", raises("SetCenterPosition", None, 1.0))

# Shown flags.
check("Show", call("Show"), None)
check("isShow shown", call("isShow"), True)
check("Hide", call("Hide"), None)
check("isShow hidden", call("isShow"), False)
check("ShowAtlas", call("ShowAtlas"), None)
check("isShowAtlas shown", call("isShowAtlas"), True)
check("HideAtlas", call("HideAtlas"), None)
check("isShowAtlas hidden", call("isShowAtlas"), False)
check("IsAtlas without a map", call("IsAtlas"), False)

# Per frame and drawing: nothing without a map, None for wrong arguments.
check("Update", call("Update", 100.0, 200.0), None)
check("Update bad", call("Update", "x", 1.0), None)
check("Render", call("Render", 10.0, 10.0), None)
check("Render short", call("Render", 10.0), None)
check("RenderAtlas", call("RenderAtlas", 0.0, 0.0), None)
check("RenderAtlas bad", call("RenderAtlas", [], 0.0), None)
call("ShowAtlas")
check("RenderAtlas shown", call("RenderAtlas", 5.0, 5.0), None)
call("HideAtlas")

# Queries: nothing found, nothing sized.
check("GetInfo", call("GetInfo", 64.0, 64.0), (0, "", 0, 0, 0))
check("GetInfo far", call("GetInfo", 5000.0, 5000.0), (0, "", 0, 0, 0))
check_that("GetInfo bad", raises("GetInfo", "x", 1.0))
check("GetAtlasInfo", call("GetAtlasInfo", 1.0, 1.0), (0, "", 0, 0, 0, 0))
check("GetAtlasInfo bad", call("GetAtlasInfo", 1.0), None)
check("GetAtlasSize", call("GetAtlasSize"), (False, 0, 0))
check("SetAtlasScale", call("SetAtlasScale", 2.0), None)
check("SetAtlasScale out of range", call("SetAtlasScale", 8.0), None)
check("SetAtlasScale bad", call("SetAtlasScale", "x"), None)
check("GetGuildAreaID", call("GetGuildAreaID", 100.0, 100.0), -1)
check("GetGuildAreaID negative", call("GetGuildAreaID", -100.0, 100.0), -1)
check("GetGuildAreaID bad", call("GetGuildAreaID", "x", 1.0), None)

# The atlas: no map, so loading fails with its error line; updating changes nothing.
check("LoadAtlas", call("LoadAtlas"), None)
check("UpdateAtlas", call("UpdateAtlas"), None)

# Waypoints: an id is kept once; bad arguments answer None.
check("AddWayPoint", call("AddWayPoint", 1, 100.0, 200.0, "first"), None)
check("AddWayPoint same id", call("AddWayPoint", 1, 300.0, 400.0, "second"), None)
check("AddWayPoint bad", call("AddWayPoint", 2, 1.0, 2.0), None)
check("AddWayPoint bad name", call("AddWayPoint", 2, 1.0, 2.0, 5), None)
check("RemoveWayPoint", call("RemoveWayPoint", 1), None)
check("RemoveWayPoint unknown", call("RemoveWayPoint", 99), None)
check("RemoveWayPoint bad", call("RemoveWayPoint", "x"), None)

# The atlas window: held until unregistered or destroyed.
class AtlasWindow:
	def Show(self):
		pass
window = AtlasWindow()
base = sys.getrefcount(window)
check("RegisterAtlasWindow", call("RegisterAtlasWindow", window), None)
check("RegisterAtlasWindow holds a reference", sys.getrefcount(window) - base, 1)
check("RegisterAtlasWindow missing", call("RegisterAtlasWindow"), None)
check("UnregisterAtlasWindow", call("UnregisterAtlasWindow"), None)
check("UnregisterAtlasWindow releases it", sys.getrefcount(window) - base, 0)
call("RegisterAtlasWindow", window)
check("Destroy", call("Destroy"), None)
check("Destroy releases the window", sys.getrefcount(window) - base, 0)
check("isShow after Destroy", call("isShow"), False)
check("Destroy again", call("Destroy"), None)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"SetScale", "ScaleUp", "ScaleDown", "SetMiniMapSize", "SetCenterPosition", "Destroy", "Create",
	"Update", "Render", "Show", "Hide", "isShow", "GetInfo", "LoadAtlas", "UpdateAtlas", "RenderAtlas",
	"ShowAtlas", "HideAtlas", "isShowAtlas", "IsAtlas", "GetAtlasInfo", "GetAtlasSize",
	"SetAtlasScale", "AddWayPoint", "RemoveWayPoint", "RegisterAtlasWindow", "UnregisterAtlasWindow",
	"GetGuildAreaID"
]
check_table_order(miniMap, TABLE_ORDER)
methods = set(name for name in dir(miniMap) if callable(getattr(miniMap, name)))
finish(methods, 28)
