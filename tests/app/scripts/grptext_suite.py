# The grpText module suite, run by the client as its main script "system": every method with
# good and bad arguments, stale and forged handles. Writes "N passed, N failed" to
# grptext-suite.txt and ends with an exception (the client exits 1) when any check failed.
import app
import dbg
import grpText

SUITE = "grpText"
SUITE_FILE = "grptext-suite.txt"

def call(name, *args):
	covered.add(name)
	return getattr(grpText, name)(*args)

def bad(name, *args):
	# Bad arguments return None, raise nothing and change nothing.
	check("%s%r" % (name, args), call(name, *args), None)

app.Create("grpText suite", 640, 480, 1)

text = call("Generate")
check_that("Generate", type(text) == int and text > 0, repr(text))
other = call("Generate")
check_that("Generate twice", other != text)

check("SetFontName", call("SetFontName", text, "Arial:14"), None)
check("SetText", call("SetText", text, "|cFFFF0000Hello|r World"), None)
check("GetText", call("GetText", text), "|cFFFF0000Hello|r World")
check("Update", call("Update", text), None)
size = call("GetSize", text)
check_that("GetSize", type(size) == tuple and size[0] > 40 and size[1] == 15, repr(size))	# Arial:14 is a 15-pixel line
check("SetPosition", call("SetPosition", text, 20, 30), None)
check("SetFontColor int", call("SetFontColor", text, 0xFFFFFFFF), None)
check("SetFontColor floats", call("SetFontColor", text, 1.0, 0.5, 0.25), None)
check("SetOutLineColor", call("SetOutLineColor", text, 0.0, 0.0, 0.0, 1.0), None)
check("SetOutline", call("SetOutline", text, True), None)
check("SetSecret", call("SetSecret", other, True), None)
check("SetHorizontalAlign", call("SetHorizontalAlign", text, 2), None)
check("SetVerticalAlign", call("SetVerticalAlign", text, 32), None)
check("SetMax", call("SetMax", text, 30), None)
check("ShowCursor", call("ShowCursor", text), None)
check("HideCursor", call("HideCursor", text), None)
check("Render", call("Render", text), None)
check("PixelPositionToCharacterPosition start", call("PixelPositionToCharacterPosition", text, 0), 0)
check("PixelPositionToCharacterPosition end", call("PixelPositionToCharacterPosition", text, 1000), 11)

# Secret text keeps its value, lays out stars.
check("SetFontName other", call("SetFontName", other, "Arial:14"), None)
call("SetText", other, "abc")
call("Update", other)
check("secret GetText", call("GetText", other), "abc")
check_that("secret GetSize", call("GetSize", other)[0] > 0)

# An empty font name is the font ".fnt": the fall-back face at the default size, not the old font.
empty_font = call("Generate")
call("SetFontName", empty_font, "Arial:14")
call("SetText", empty_font, "Hello")
call("Update", empty_font)
check("font before the empty name", call("GetSize", empty_font)[1], 15)
check("SetFontName empty", call("SetFontName", empty_font, ""), None)
call("SetText", empty_font, "Hello again")
call("Update", empty_font)
check_that("SetFontName empty takes the default size", call("GetSize", empty_font)[1] not in (0, 15), repr(call("GetSize", empty_font)))
call("Destroy", empty_font)

# Three arguments to SetFontColor change nothing.
bad("SetFontColor", text, 1.0, 0.5)
bad("SetFontColor", text)
bad("SetFontColor", text, "red")

# Byte-width splitting.
check("split count", call("GetSplitingTextLineCount", "abcdef", 4), 2)
check("split line 1", call("GetSplitingTextLine", "abcdef", 4, 1), "ef")
check("split line past the end", call("GetSplitingTextLine", "abcdef", 4, 5), "")
check("split bar at the start", call("GetSplitingTextLineCount", "|ab", 4), 1)
check("split bar breaks", call("GetSplitingTextLine", "ab|cd", 10, 1), "cd")
check("split empty", call("GetSplitingTextLineCount", "", 4), 0)
bad("GetSplitingTextLineCount", "abc")
bad("GetSplitingTextLineCount", 5, 4)
bad("GetSplitingTextLine", "abc", 4)
bad("GetSplitingTextLine", "abc", 4, "x")

# Bad handles and arguments: None for every method.
forged = text + 1000003
for name, args in (
		("Update", ()), ("Render", ()), ("Destroy", ()), ("SetFontName", ("Arial:12",)), ("SetFontColor", (0,)),
		("SetOutLineColor", (0.0, 0.0, 0.0, 1.0)), ("SetSecret", (True,)), ("SetOutline", (True,)),
		("SetText", ("x",)), ("GetText", ()), ("GetSize", ()), ("SetPosition", (1, 2)), ("ShowCursor", ()),
		("HideCursor", ()), ("SetHorizontalAlign", (1,)), ("SetVerticalAlign", (16,)), ("SetMax", (3,)),
		("PixelPositionToCharacterPosition", (0,))):
	bad(name, forged, *args)
	bad(name, 0, *args)
	bad(name)
bad("SetFontName", text, 5)
bad("SetOutLineColor", text, 0.0, 0.0, 0.0)
bad("SetSecret", text)
bad("SetText", text, 7)
bad("SetPosition", text, 1)
bad("SetHorizontalAlign", text, "left")
bad("SetMax", text)
bad("PixelPositionToCharacterPosition", text, "x")
check("GetText unchanged by bad calls", call("GetText", text), "|cFFFF0000Hello|r World")

check("Destroy", call("Destroy", text), None)
bad("GetText", text)
bad("Destroy", text)
fresh = call("Generate")
check_that("a fresh handle", fresh != text)
bad("Render", text)
check("fresh text is cleared", call("GetText", fresh), "")
check("Destroy fresh", call("Destroy", fresh), None)
check("Destroy other", call("Destroy", other), None)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"Update", "Render", "Generate", "Destroy", "SetFontName", "SetFontColor", "SetOutLineColor",
	"SetSecret", "SetOutline", "SetText", "GetText", "GetSize", "SetPosition", "ShowCursor",
	"HideCursor", "SetHorizontalAlign", "SetVerticalAlign", "SetMax", "GetSplitingTextLineCount",
	"GetSplitingTextLine", "PixelPositionToCharacterPosition"
]
check_table_order(grpText, TABLE_ORDER)
methods = set(name for name in dir(grpText) if callable(getattr(grpText, name)))
finish(methods, 21)
