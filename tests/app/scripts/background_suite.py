# The background module suite, run by the client as its main script "system": every method with
# good and bad arguments, the constants, the answers before any map, a warp into the sample map
# "sample_a1" through the atlas of the test's locale ("AtlasInfo.txt": the map at (102400, 51200),
# then a smaller map over its first block), the render passes in the game frame's order over a few
# frames, and the answers after Destroy. Writes "N passed, N failed" to background-suite.txt and
# ends with an exception (the client exits 1) when any check failed.
import app
import dbg
import background

SUITE = "background"
SUITE_FILE = "background-suite.txt"

BASE_X, BASE_Y = 102400, 51200
ENVIRONMENT = "d:/vesk work/environment/a1.msenv"

def call(name, *args):
	covered.add(name)
	return getattr(background, name)(*args)

# The world front end's own methods raise the bad-argument error; the others answer None.
def raises(name, *args):
	covered.add(name)
	try:
		getattr(background, name)(*args)
	except TypeError:
		return True
	return False

def raise_cases(name, cases):
	for args in cases:
		check("%s%r raises" % (name, args), raises(name, *args), True)

def none_cases(name, cases):
	for args in cases:
		check("%s%r" % (name, args), call(name, *args), None)

app.Create("background suite", 640, 480, 1)

# ---- the constants --------------------------------------------------------------------------------

constants = {
	"PART_TERRAIN": 0, "PART_OBJECT": 1, "PART_CLOUD": 2, "PART_WATER": 3, "PART_TREE": 4, "PART_SKY": 5,
	"SKY_RENDER_MODE_DEFAULT": 0, "SKY_RENDER_MODE_DIFFUSE": 1, "SKY_RENDER_MODE_TEXTURE": 2,
	"SKY_RENDER_MODE_MODULATE": 3, "SKY_RENDER_MODE_MODULATE2X": 4, "SKY_RENDER_MODE_MODULATE4X": 5,
	"SHADOW_NONE": 0, "SHADOW_GROUND": 1, "SHADOW_GROUND_AND_SOLO": 2, "SHADOW_ALL": 3, "SHADOW_ALL_HIGH": 4,
	"SHADOW_ALL_MAX": 5,
	"DISTANCE0": 0, "DISTANCE1": 1, "DISTANCE2": 2, "DISTANCE3": 3, "DISTANCE4": 4,
	"DISTANCE_SORT": 0, "TEXTURE_SORT": 1,
}
for name, value in constants.items():
	check(name, getattr(background, name, None), value)
check("constants of the module", sorted(n for n in dir(background) if n.isupper()), sorted(constants))

# ---- before any map object --------------------------------------------------------------------------

check("IsSoftwareTiling", call("IsSoftwareTiling"), 0)
check("IsSoftwareTiling with a stray argument", call("IsSoftwareTiling", 1), 0)
check("GetFarClip without a map", call("GetFarClip"), 50000.0)
check("GetDistanceSetInfo without a map", call("GetDistanceSetInfo"), (4, 10000.0, 15000.0, 50000.0))
check("GetRenderedSplatNum without a map", call("GetRenderedSplatNum"), (0, 0, 0.0, ""))
check("GetShadowMapColor without a map", call("GetShadowMapColor", 100.0, 200.0), -1)
check("GetPickingPoint without a map", call("GetPickingPoint"), (0.0, 0.0, 0.0))
check("GetCurrentMapName before a warp", call("GetCurrentMapName"), "")
check("GetHeight without a map", call("GetHeight", 100.0, 200.0), 0.0)
check("GetRenderedGraphicThingInstanceNum without a map", call("GetRenderedGraphicThingInstanceNum"), (0, 0))
check("GlobalPositionToLocalPosition before a warp", call("GlobalPositionToLocalPosition", 500, 700), (500, 700))
check("GlobalPositionToMapInfo outside every record", call("GlobalPositionToMapInfo", 1, 1), ("", 0, 0))
check("GetRenderShadowTime before any pass", call("GetRenderShadowTime"), 0)
# Setters find no map object: nothing changes.
check("SetViewDistanceSet without a map", call("SetViewDistanceSet", 0, 12000.0), None)
check("GetFarClip still without a map", call("GetFarClip"), 50000.0)
check("SetShadowLevel without a map", call("SetShadowLevel", background.SHADOW_ALL), None)
check("SetTransparentTree without a map", call("SetTransparentTree", 1), None)

# The bad arguments of the front end's methods raise.
raise_cases("GlobalPositionToLocalPosition", [(), (1,), ("1", 2), (1, None)])
raise_cases("LoadMap", [(), ("sample_a1",), ("sample_a1", 1.0, 2.0), (5, 1.0, 2.0, 3.0), ("sample_a1", "x", 2.0, 3.0)])
raise_cases("SetEnvironmentData", [(), ("0",), (None,)])
raise_cases("Update", [(), (1.0, 2.0), (1.0, "y", 3.0)])
raise_cases("GetHeight", [(), (1.0,), ("x", 1.0)])
raise_cases("SetViewDistanceSet", [(), (1,), ("1", 2.0), (1, "far")])
raise_cases("SetBGLoading", [(), ("yes",)])
raise_cases("SetRenderSort", [(), ("1",)])
raise_cases("SetTransparentTree", [(), (None,)])

# The others answer None (and write the error line).
none_cases("EnableSoftwareTiling", [(), ("1",)])
none_cases("EnableSnow", [(), ("on",)])
none_cases("GlobalPositionToMapInfo", [(), (1,), (1, "2")])
none_cases("RegisterEnvironmentData", [(), (1,), ("1", ENVIRONMENT), (1, 2)])
none_cases("SetShadowLevel", [(), ("3",)])
none_cases("SetVisiblePart", [(), (1,), ("1", 1)])
none_cases("GetShadowMapColor", [(), (1.0,), ("x", 1.0)])
none_cases("SetSplatLimit", [(), ("4",)])
none_cases("SelectViewDistanceNum", [(), ("2",)])
none_cases("SetXMasTree", [(), ("1",)])
none_cases("RegisterDungeonMapName", [(), (7,)])
none_cases("WarpTest", [(), (1,), ("1", 2)])

# The passes without a map draw nothing and answer None, with or without stray arguments.
PASSES = ("BeginEnvironment", "EndEnvironment", "SetCharacterDirLight", "SetBackgroundDirLight", "Render",
	"RenderPCBlocker", "RenderCollision", "RenderSky", "RenderCloud", "RenderWater", "RenderEffect",
	"RenderBeforeLensFlare", "RenderAfterLensFlare", "RenderCharacterShadowToTexture", "RenderDungeon",
	"VisibleGuildArea", "DisableGuildArea")
for name in PASSES:
	check(name + " without a map", call(name), None)
	check(name + " with a stray argument", call(name, 1), None)

# ---- the map object and the view distances ------------------------------------------------------------

check("Initialize", call("Initialize"), None)
# The selected level was never set: its far clip becomes 25600.
check("GetFarClip of an unset level", call("GetFarClip"), 25600.0)
for level, far in ((background.DISTANCE0, 40000.0), (background.DISTANCE1, 30000.0), (background.DISTANCE2, 20000.0),
                   (background.DISTANCE3, 15000.0), (background.DISTANCE4, 10000.0)):
	check("SetViewDistanceSet %d" % level, call("SetViewDistanceSet", level, far), None)
check("GetDistanceSetInfo of level 0", call("GetDistanceSetInfo"), (0, 20000.0, 28000.0, 40000.0))
check("GetFarClip of level 0", call("GetFarClip"), 40000.0)
# Levels outside 0..4 are refused.
check("SetViewDistanceSet 5", call("SetViewDistanceSet", 5, 1000.0), None)
check("SetViewDistanceSet -1", call("SetViewDistanceSet", -1, 1000.0), None)
check("GetDistanceSetInfo after refused levels", call("GetDistanceSetInfo"), (0, 20000.0, 28000.0, 40000.0))

# ---- a warp into the sample map ------------------------------------------------------------------------

check("WarpTest outside the atlas", call("WarpTest", 5, 5), None)
check("GetCurrentMapName after a warp outside the atlas", call("GetCurrentMapName"), "")
check("RegisterDungeonMapName", call("RegisterDungeonMapName", "sample_dungeon"), None)
check("SetXMasTree 0", call("SetXMasTree", 0), None)
# Cells of 100 units: (1100, 600) is the world position (110000, 60000), local (7600, 8800).
check("WarpTest", call("WarpTest", 1100, 600), None)
check("GetCurrentMapName after the warp", call("GetCurrentMapName"), "sample_a1")
check("GlobalPositionToLocalPosition", call("GlobalPositionToLocalPosition", 110000, 60000), (7600, 8800))
check("GlobalPositionToMapInfo", call("GlobalPositionToMapInfo", 110000, 60000), ("sample_a1", BASE_X, BASE_Y))
# The smaller map lies over the first block: the earlier record wins.
check("GlobalPositionToMapInfo, the first record", call("GlobalPositionToMapInfo", BASE_X + 10, BASE_Y + 10), ("sample_a1", BASE_X, BASE_Y))
check("GlobalPositionToMapInfo at the end x", call("GlobalPositionToMapInfo", BASE_X + 51200, BASE_Y), ("", 0, 0))
check("Update", call("Update", 7600.0, 8800.0, 0.0), None)
height = call("GetHeight", 7600.0, 8800.0)
check_that("GetHeight on the sample ground", type(height) == float and height > 500.0, repr(height))
check_that("GetShadowMapColor on the map", type(call("GetShadowMapColor", 7600.0, 8800.0)) == int)

# Environments: the map's own is 0; a second registration of the same file, a missing file.
check("RegisterEnvironmentData", call("RegisterEnvironmentData", 1, ENVIRONMENT), None)
check("RegisterEnvironmentData of a missing file", call("RegisterEnvironmentData", 2, "missing.msenv"), None)
check("SetEnvironmentData 1", call("SetEnvironmentData", 1), None)
check("SetEnvironmentData of an unregistered index", call("SetEnvironmentData", 99), None)
check("SetEnvironmentData 0", call("SetEnvironmentData", 0), None)

# With an environment the level can be selected; 0..4 only.
check("SelectViewDistanceNum 2", call("SelectViewDistanceNum", background.DISTANCE2), None)
check("GetDistanceSetInfo of level 2", call("GetDistanceSetInfo"), (2, 10000.0, 14000.0, 20000.0))
check("SelectViewDistanceNum 7", call("SelectViewDistanceNum", 7), None)
check("SelectViewDistanceNum -1", call("SelectViewDistanceNum", -1), None)
check("GetDistanceSetInfo after refused selections", call("GetDistanceSetInfo")[0], 2)
check("SetViewDistanceSet of the selected level", call("SetViewDistanceSet", 2, 10000.0), None)
check("GetDistanceSetInfo of level 2 again", call("GetDistanceSetInfo"), (2, 5000.0, 7000.0, 10000.0))
check("GetFarClip of level 2", call("GetFarClip"), 10000.0)
check("SelectViewDistanceNum 0", call("SelectViewDistanceNum", background.DISTANCE0), None)

# Switches and settings.
check("SetVisiblePart 6 is refused", call("SetVisiblePart", 6, 1), None)
check("SetVisiblePart -1 is refused", call("SetVisiblePart", -1, 1), None)
check("SetVisiblePart hides the sky", call("SetVisiblePart", background.PART_SKY, 0), None)
check("SetVisiblePart shows the sky", call("SetVisiblePart", background.PART_SKY, 1), None)
check("SetSplatLimit -1 is refused", call("SetSplatLimit", -1), None)
check("SetSplatLimit", call("SetSplatLimit", 32), None)
check("SetRenderSort", call("SetRenderSort", background.TEXTURE_SORT), None)
check("SetRenderSort back", call("SetRenderSort", background.DISTANCE_SORT), None)
check("SetTransparentTree off", call("SetTransparentTree", 0), None)
check("SetTransparentTree on", call("SetTransparentTree", 1), None)
check("SetBGLoading", call("SetBGLoading", True), None)
check("SetShadowLevel", call("SetShadowLevel", background.SHADOW_ALL), None)
check("SetShadowLevel again", call("SetShadowLevel", background.SHADOW_ALL), None)
check("SetShadowLevel above the last", call("SetShadowLevel", 7), None)
check("SetShadowLevel ground and solo", call("SetShadowLevel", background.SHADOW_GROUND_AND_SOLO), None)
check("EnableSnow on", call("EnableSnow", 1), None)
check("EnableSnow off", call("EnableSnow", 0), None)
check("EnableSoftwareTiling", call("EnableSoftwareTiling", 1), None)
check("IsSoftwareTiling after EnableSoftwareTiling", call("IsSoftwareTiling"), 0)
check("VisibleGuildArea", call("VisibleGuildArea"), None)
check("DisableGuildArea", call("DisableGuildArea"), None)

# ---- the passes in the game frame's order ------------------------------------------------------------

app.SetCenterPosition(7600.0, 8800.0, height)
app.SetCamera(3000.0, 30.0, 0.0, 3000.0)

FRAME = ("RenderCharacterShadowToTexture", "RenderSky", "RenderBeforeLensFlare", "RenderCloud", "BeginEnvironment",
	"Render", "SetCharacterDirLight", "SetBackgroundDirLight", "RenderWater", "RenderEffect", "RenderDungeon",
	"EndEnvironment", "BeginEnvironment", "RenderPCBlocker", "EndEnvironment", "RenderCollision", "RenderAfterLensFlare")

class Handler:
	frames = 0
	answers = set()

	def Update(self, x, y):
		call("Update", 7600.0, 8800.0, height)

	def Render(self):
		for name in FRAME:
			self.answers.add(call(name))
		self.frames += 1
		if self.frames == 4:
			app.Exit()

handler = Handler()
app.SetMouseHandler(handler)
app.Loop()
app.SetMouseHandler(None)
check("frames drawn", handler.frames, 4)
check("answers of the passes", handler.answers, set([None]))

patches, splats, mean, text = call("GetRenderedSplatNum")
check_that("GetRenderedSplatNum after drawing", type(patches) == int and type(splats) == int and type(mean) == float and type(text) == str,
	repr((patches, splats, mean, text)))
check_that("GetRenderedSplatNum's text", len(text) < 260 and all(word.isdigit() for word in text.split()), repr(text))
shadowTime = call("GetRenderShadowTime")
check_that("GetRenderShadowTime after drawing", type(shadowTime) == int and shadowTime >= 0, repr(shadowTime))
instances = call("GetRenderedGraphicThingInstanceNum")
check_that("GetRenderedGraphicThingInstanceNum", type(instances) == tuple and len(instances) == 2 and all(type(v) == int and v >= 0 for v in instances)
	and instances[1] <= instances[0], repr(instances))
point = call("GetPickingPoint")
check_that("GetPickingPoint", type(point) == tuple and len(point) == 3 and all(type(v) == float for v in point), repr(point))

# ---- a map by name, then Destroy ----------------------------------------------------------------------

check("LoadMap", call("LoadMap", "sample_a1", 7600.0, 8800.0, 0.0), None)
check("LoadMap of a missing map", call("LoadMap", "no_such_map", 0.0, 0.0, 0.0), None)
check("LoadMap again", call("LoadMap", "sample_a1", 7600.0, 8800.0, 0.0), None)
check("Update after LoadMap", call("Update", 7600.0, 8800.0, 0.0), None)
check_that("GetHeight after LoadMap", call("GetHeight", 7600.0, 8800.0) > 500.0)
check("Destroy", call("Destroy"), None)
check("Destroy twice", call("Destroy", 1), None)
check("GetFarClip after Destroy", call("GetFarClip"), 50000.0)
check("GetDistanceSetInfo after Destroy", call("GetDistanceSetInfo"), (4, 10000.0, 15000.0, 50000.0))
check("GetShadowMapColor after Destroy", call("GetShadowMapColor", 7600.0, 8800.0), -1)
check("GetRenderedSplatNum after Destroy", call("GetRenderedSplatNum"), (0, 0, 0.0, ""))
for name in PASSES:
	check(name + " after Destroy", call(name), None)
check("Initialize again", call("Initialize"), None)
check("Destroy at the end", call("Destroy"), None)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"IsSoftwareTiling", "EnableSoftwareTiling", "EnableSnow", "GlobalPositionToLocalPosition",
	"GlobalPositionToMapInfo", "GetRenderShadowTime", "LoadMap", "Destroy", "RegisterEnvironmentData",
	"SetEnvironmentData", "GetCurrentMapName", "GetPickingPoint", "BeginEnvironment", "EndEnvironment",
	"SetCharacterDirLight", "SetBackgroundDirLight", "Initialize", "Update", "Render",
	"RenderPCBlocker", "RenderCollision", "RenderSky", "RenderCloud", "RenderWater", "RenderEffect",
	"RenderBeforeLensFlare", "RenderAfterLensFlare", "RenderCharacterShadowToTexture", "RenderDungeon",
	"GetHeight", "SetShadowLevel", "SetVisiblePart", "GetShadowMapColor", "SetSplatLimit",
	"GetRenderedSplatNum", "GetRenderedGraphicThingInstanceNum", "SelectViewDistanceNum",
	"SetViewDistanceSet", "GetFarClip", "GetDistanceSetInfo", "SetBGLoading", "SetRenderSort",
	"SetTransparentTree", "SetXMasTree", "RegisterDungeonMapName", "VisibleGuildArea",
	"DisableGuildArea", "WarpTest"
]
check_table_order(background, TABLE_ORDER)
methods = set(name for name in dir(background) if callable(getattr(background, name)))
finish(methods, 48)
