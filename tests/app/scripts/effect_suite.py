# The effect module suite, run by the client as its main script "system": every method with good
# and bad arguments and the constants. Writes "N passed, N failed" to effect-suite.txt and ends
# with an exception (the client exits 1) when any check failed.
import app
import dbg
import effect

SUITE = "effect"
SUITE_FILE = "effect-suite.txt"

def call(name, *args):
	covered.add(name)
	return getattr(effect, name)(*args)

app.Create("effect suite", 640, 480, 1)

constants = {
	"INDEX_FLY_TYPE_NORMAL": 0, "INDEX_FLY_TYPE_FIRE_CRACKER": 1, "INDEX_FLY_TYPE_AUTO_FIRE": 2,
	"FLY_NONE": 0, "FLY_EXP": 1, "FLY_HP_MEDIUM": 2, "FLY_HP_BIG": 3, "FLY_SP_SMALL": 4, "FLY_SP_MEDIUM": 5,
	"FLY_SP_BIG": 6, "FLY_FIREWORK1": 7, "FLY_FIREWORK2": 8, "FLY_FIREWORK3": 9, "FLY_FIREWORK4": 10,
	"FLY_FIREWORK5": 11, "FLY_FIREWORK6": 12, "FLY_FIREWORK_XMAS": 13, "FLY_CHAIN_LIGHTNING": 14,
	"FLY_HP_SMALL": 15, "FLY_SKILL_MUYEONG": 16, "FLY_DICE_BIG": 17, "FLY_DICE_SMALL": 18,
}
for name, value in constants.items():
	check(name, getattr(effect, name, None), value)
check("constants of the module", len([n for n in dir(effect) if n.isupper()]), 22)

# RegisterEffect: None whatever happens, also for a missing file and bad arguments.
check("RegisterEffect", call("RegisterEffect", "ring.mse"), None)
check("RegisterEffect again", call("RegisterEffect", "ring.mse"), None)
check("RegisterEffect missing", call("RegisterEffect", "missing.mse"), None)
check("RegisterEffect(1)", call("RegisterEffect", 1), None)
check("RegisterEffect()", call("RegisterEffect"), None)

# CreateEffect: a fresh index, also for a name never registered.
first = call("CreateEffect", "ring.mse")
check_that("CreateEffect", type(first) == int and first > 0, repr(first))
unknown = call("CreateEffect", "never.mse")
check_that("CreateEffect unknown", type(unknown) == int and unknown > 0 and unknown != first, repr(unknown))
check("CreateEffect(5)", call("CreateEffect", 5), None)

# CreateEffectAtPosition: registers; a new index each call; -1 when the script cannot be read.
placed = call("CreateEffectAtPosition", "ring.mse", 100.0, -200.0, 0.0)
again = call("CreateEffectAtPosition", "ring.mse", 100.0, -200.0, 0.0)
check_that("CreateEffectAtPosition", type(placed) == int and placed > 0 and again != placed, repr((placed, again)))
check("CreateEffectAtPosition missing", call("CreateEffectAtPosition", "missing.mse", 0.0, 0.0, 0.0), -1)
check("CreateEffectAtPosition short", call("CreateEffectAtPosition", "ring.mse", 1.0), None)
check("CreateEffectAtPosition bad name", call("CreateEffectAtPosition", 3, 1.0, 2.0, 3.0), None)

check("SetPosition", call("SetPosition", placed, 1.0, 2.0, 3.0), None)
check("SetPosition unused index", call("SetPosition", 987654, 1.0, 2.0, 3.0), None)
check("SetPosition bad", call("SetPosition", "x", 1.0, 2.0, 3.0), None)
check("SetPosition short", call("SetPosition", placed), None)

check("Update", call("Update"), None)
check("Update with extra arguments", call("Update", 1, 2), None)
check("Render", call("Render"), None)
check("Render with extra arguments", call("Render", "x"), None)

check("DeleteEffect", call("DeleteEffect", placed), None)
check("DeleteEffect twice", call("DeleteEffect", placed), None)
check("DeleteEffect unused", call("DeleteEffect", 987654), None)
check("DeleteEffect bad", call("DeleteEffect", "x"), None)

check("RegisterIndexedFlyData", call("RegisterIndexedFlyData", effect.FLY_EXP, effect.INDEX_FLY_TYPE_NORMAL, "effect/fly.msf"), None)
check("RegisterIndexedFlyData bad", call("RegisterIndexedFlyData", effect.FLY_EXP, "x", "effect/fly.msf"), None)
check("RegisterIndexedFlyData short", call("RegisterIndexedFlyData", 1), None)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"RegisterEffect", "CreateEffect", "DeleteEffect", "SetPosition", "CreateEffectAtPosition",
	"RegisterIndexedFlyData", "Update", "Render"
]
check_table_order(effect, TABLE_ORDER)
methods = set(name for name in dir(effect) if callable(getattr(effect, name)))
finish(methods, 8)
