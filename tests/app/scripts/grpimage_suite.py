# The grpImage module suite, run by the client as its main script "system": every method with
# good and bad arguments, stale and forged handles. Writes "N passed, N failed" to
# grpimage-suite.txt and ends with an exception (the client exits 1) when any check failed.
import app
import dbg
import grpImage

SUITE = "grpImage"
SUITE_FILE = "grpimage-suite.txt"
BAD = "bad argument type for built-in operation"

def call(name, *args):
	covered.add(name)
	return getattr(grpImage, name)(*args)

def raises(name, exception, message, *args):
	covered.add(name)
	try:
		getattr(grpImage, name)(*args)
	except exception as e:
		check("%s%r raises" % (name, args), str(e), message)
		return
	check("%s%r raises" % (name, args), "no exception", exception.__name__)

app.Create("grpImage suite", 640, 480, 1)

plain = call("Generate", "ui/a.tga")
check_that("Generate", type(plain) == int and plain > 0, repr(plain))
expanded = call("GenerateExpanded", "ui/b.png")
check_that("GenerateExpanded", type(expanded) == int and expanded > 0 and expanded != plain, repr(expanded))
check("Generate empty name", call("Generate", ""), 0)
check("GenerateExpanded empty name", call("GenerateExpanded", ""), 0)
raises("Generate", RuntimeError, "Resource is not an image (filename: ui/model.gr2)", "ui/model.gr2")
raises("GenerateExpanded", RuntimeError, "Resource is not an image (filename: ui/model.gr2)", "ui/model.gr2")
raises("Generate", RuntimeError, "Cannot load image (filename: ui/missing.tga)", "ui/missing.tga")
raises("GenerateExpanded", RuntimeError, "Cannot load image (filename: ui/missing.png)", "ui/missing.png")
raises("Generate", TypeError, BAD, 5)
raises("GenerateExpanded", TypeError, BAD)

check("GetWidth", call("GetWidth", plain), 16)
check("GetHeight", call("GetHeight", plain), 8)
check("GetWidth expanded", call("GetWidth", expanded), 32)
check("GetHeight expanded", call("GetHeight", expanded), 32)

check("SetPosition", call("SetPosition", plain, 10.0, 20.0), None)
check("SetDiffuseColor", call("SetDiffuseColor", plain, 1.0, 0.5, 0.5, 1.0), None)
check("Render", call("Render", plain), None)
check("SetFileName", call("SetFileName", plain, "ui/b.png"), None)
check("SetFileName took the image", call("GetWidth", plain), 32)
raises("SetFileName", RuntimeError, "Resource is not an image (filename: ui/model.gr2)", plain, "ui/model.gr2")
raises("SetFileName", RuntimeError, "Resource is not an image (filename: )", plain, "")
raises("SetFileName", TypeError, BAD, plain)

# Expanded operations: an expanded instance only.
for name, args in (("SetOrigin", (1.0, 2.0)), ("SetRotation", (90.0,)), ("SetScale", (2.0, 2.0)),
		("SetRenderingRect", (0.0, 0.0, -0.5, float("nan")))):
	check(name, call(name, expanded, *args), None)
	raises(name, TypeError, BAD, plain, *args)
	raises(name, TypeError, BAD, expanded)
check("Render expanded", call("Render", expanded), None)

# Handles that are not live instances: zero, forged, stale.
forged = (3 << 48) | (77 << 32) | 12345
for handle in (0, forged, -1, 2 ** 70, "x"):
	for name, args in (("Render", ()), ("SetPosition", (1.0, 1.0)), ("Delete", ()), ("DeleteExpanded", ()), ("GetWidth", ()),
			("GetHeight", ()), ("SetDiffuseColor", (1.0, 1.0, 1.0, 1.0)), ("SetFileName", ("ui/a.tga",))):
		raises(name, TypeError, BAD, handle, *args)

# Image resource handles: 0 gives an instance without an image; others must be live.
empty = call("GenerateFromHandle", 0)
check_that("GenerateFromHandle 0", type(empty) == int and empty > 0, repr(empty))
raises("GetWidth", RuntimeError, "Image is empty", empty)
raises("GetHeight", RuntimeError, "Image is empty", empty)
raises("GenerateFromHandle", TypeError, BAD, forged)
raises("GenerateFromHandle", TypeError, BAD, plain)
raises("GenerateFromHandle", TypeError, BAD, "x")

# Deleting returns an instance to its own pool; its handle is then stale.
check("Delete", call("Delete", plain), None)
raises("GetWidth", TypeError, BAD, plain)
raises("Delete", TypeError, BAD, plain)
raises("DeleteExpanded", TypeError, BAD, empty)
check("Delete expanded", call("Delete", expanded), None)
raises("DeleteExpanded", TypeError, BAD, expanded)
again = call("GenerateExpanded", "ui/b.png")
check("DeleteExpanded", call("DeleteExpanded", again), None)
check("Delete empty", call("Delete", empty), None)
# Reused objects get new handles: the old ones stay stale.
fresh = call("Generate", "ui/a.tga")
check_that("a fresh handle", fresh != plain)
raises("Render", TypeError, BAD, plain)
check("Delete fresh", call("Delete", fresh), None)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"Render", "SetPosition", "Generate", "GenerateExpanded", "GenerateFromHandle", "Delete",
	"DeleteExpanded", "SetFileName", "SetOrigin", "SetRotation", "SetScale", "SetRenderingRect",
	"SetDiffuseColor", "GetWidth", "GetHeight"
]
check_table_order(grpImage, TABLE_ORDER)
methods = set(name for name in dir(grpImage) if callable(getattr(grpImage, name)))
finish(methods, 15)
