# The renderTarget module suite, run by the client as its main script "system": every method
# with good and bad arguments. No script can make a target, so every number is one without a
# target and does nothing. Writes "N passed, N failed" to rendertarget-suite.txt and ends with
# an exception (the client exits 1) when any check failed.
import app
import dbg
import renderTarget

SUITE = "renderTarget"
SUITE_FILE = "rendertarget-suite.txt"
BAD = "bad argument type for built-in operation"

def call(name, *args):
	covered.add(name)
	return getattr(renderTarget, name)(*args)

def raises(name, *args):
	covered.add(name)
	try:
		getattr(renderTarget, name)(*args)
	except TypeError as e:
		check("%s%r raises" % (name, args), str(e), BAD)
		return
	check("%s%r raises" % (name, args), "no exception", "TypeError")

app.Create("renderTarget suite", 640, 480, 1)

cases = (("SelectModel", (7,)), ("DeleteModel", ()), ("SetVisibility", (True,)), ("SetBackground", ("ui/a.tga",)),
	("SetArmor", (1,)), ("SetWeapon", (2,)), ("SetPiece", (3, 4)), ("SetAcce", (5,)), ("SetHair", (6,)), ("SetZoom", (1.5,)),
	("SetZ", (95.0,)), ("SetRotation", (False,)), ("SetRot", (45.0,)))
for name, args in cases:
	for number in (1, 180, 255):
		check("%s(%d)" % (name, number), call(name, number, *args), None)
	raises(name)
	raises(name, "one", *args)
	if args:
		raises(name, 1)
		raises(name, 1, *(["text"] * len(args)) if name != "SetBackground" else (5,))
check("GetRot", call("GetRot", 1), 0.0)
check("GetRot 255", call("GetRot", 255), 0.0)
raises("GetRot")
raises("GetRot", "one")

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"SelectModel", "DeleteModel", "SetVisibility", "SetBackground", "SetArmor", "SetWeapon",
	"SetPiece", "SetAcce", "SetHair", "SetZoom", "SetZ", "SetRotation", "SetRot", "GetRot"
]
check_table_order(renderTarget, TABLE_ORDER)
methods = set(name for name in dir(renderTarget) if callable(getattr(renderTarget, name)))
finish(methods, 14)
