# The ime module suite, run by the client as its main script "system": every method with good
# and bad arguments over the one editor. Writes "N passed, N failed" to ime-suite.txt and ends
# with an exception (the client exits 1) when any check failed.
import app
import dbg
import ime

SUITE = "ime"
SUITE_FILE = "ime-suite.txt"

def call(name, *args):
	covered.add(name)
	return getattr(ime, name)(*args)

def text():
	return ime.GetText()

def before():
	return ime.GetTextBeforeCursor(1000)

app.Create("ime suite", 640, 480, 1)

check("Enable", call("Enable"), None)
check("Enable again", call("Enable"), None)
check("EnableCaptureInput", call("EnableCaptureInput"), None)
check("SetMax", call("SetMax", 100), None)
check("SetMax bad", call("SetMax", "x"), None)
check("SetText", call("SetText", "hello"), None)
check("SetText bad", call("SetText", 5), None)
check("GetText", call("GetText"), "hello")
check("GetText ignores its argument", call("GetText", 7), "hello")
check("GetCodePage", call("GetCodePage"), app.GetDefaultCodePage())

# Candidate and reading values are always empty: no composition window here.
check("GetCandidateCount", call("GetCandidateCount"), 0)
check("GetCandidate", call("GetCandidate", 0), ("", 0))
check("GetCandidate bad", call("GetCandidate", "x"), None)
check("GetCandidateSelection", call("GetCandidateSelection"), 0)
check("GetReading", call("GetReading"), "")
check("GetReadingError", call("GetReadingError"), 0)
check("EnableIME", call("EnableIME"), None)
check("DisableIME", call("DisableIME"), None)
check("GetInputMode", call("GetInputMode"), 0)
check("SetInputMode", call("SetInputMode", 1), None)
check("SetInputMode bad", call("SetInputMode", "x"), None)
check("GetInputMode after SetInputMode", call("GetInputMode"), 0)

# The cursor.
check("MoveHome", call("MoveHome"), None)
check("MoveRight", call("MoveRight"), None)
check("GetTextBeforeCursor", call("GetTextBeforeCursor", 5), "h")
check("MoveEnd", call("MoveEnd"), None)
check("GetTextBeforeCursor two", call("GetTextBeforeCursor", 2), "lo")
check("GetTextBeforeCursor negative", call("GetTextBeforeCursor", -3), "")
check("GetTextBeforeCursor bad", call("GetTextBeforeCursor", "x"), None)
check("MoveLeft", call("MoveLeft"), None)
check("MoveLeft moved", before(), "hell")
check("SetCursorPosition", call("SetCursorPosition", 1), None)
check("SetCursorPosition moved", before(), "h")
call("SetCursorPosition", -1)
check("SetCursorPosition negative: the end", before(), "hello")
call("SetCursorPosition", 99)
check("SetCursorPosition past the end: the end", before(), "hello")
check("SetCursorPosition bad", call("SetCursorPosition", "x"), None)

# Markup units: a colour run is passed and deleted as one.
call("SetText", "a|cFFFF0000red|rb")
call("MoveEnd")
call("MoveLeft")
call("MoveLeft")
check("a colour run is one unit", before(), "a")
check("Delete", call("Delete"), None)
check("Delete removed the run", text(), "ab")

# Editing.
call("SetText", "ello")
call("MoveHome")
check("PasteString", call("PasteString", "H"), None)
check("PasteString inserted", text(), "Hello")
check("PasteString bad", call("PasteString", 5), None)
check("PasteBackspace", call("PasteBackspace"), None)
check("PasteBackspace removed", text(), "ello")
check("PasteReturn", call("PasteReturn"), None)
check("PasteReturn goes to the window manager", text(), "ello")

# Selection and the clipboard.
check("SelectAll", call("SelectAll"), None)
check("HasSelection", call("HasSelection"), 1)
check("CopySelection", call("CopySelection"), None)
check("ClearSelection", call("ClearSelection"), None)
check("HasSelection cleared", call("HasSelection"), 0)
call("MoveEnd")
check("PasteTextFromClipBoard", call("PasteTextFromClipBoard"), None)
check("PasteTextFromClipBoard inserted", text(), "elloello")
check("BeginSelection", call("BeginSelection"), None)
for i in range(4):
	call("MoveLeft")
check("UpdateSelection", call("UpdateSelection"), None)
check("HasSelection spans", call("HasSelection"), 1)
check("CutSelection", call("CutSelection"), None)
check("CutSelection removed", text(), "ello")
call("PasteTextFromClipBoard")
check("the cut text pastes", text(), "elloello")
check("EnablePaste off", call("EnablePaste", 0), None)
call("PasteTextFromClipBoard")
check("no paste while off", text(), "elloello")
check("EnablePaste on", call("EnablePaste", 1), None)
check("EnablePaste bad", call("EnablePaste", "x"), None)
call("MoveEnd")
check("ReplaceBeforeCursor", call("ReplaceBeforeCursor", 4, "XY"), None)
check("ReplaceBeforeCursor replaced", text(), "elloXY")
check("ReplaceBeforeCursor bad", call("ReplaceBeforeCursor", "x", "y"), None)
check("ReplaceBeforeCursor missing text", call("ReplaceBeforeCursor", 1), None)
check("ReplaceBeforeCursor bad left nothing changed", text(), "elloXY")

# Limits: the visible text counts for the user maximum; max 0 takes nothing.
call("SetText", "")
check("SetUserMax", call("SetUserMax", 3), None)
check("SetUserMax bad", call("SetUserMax", "x"), None)
call("PasteString", "abcd")
check("over the user maximum", text(), "")
call("PasteString", "abc")
check("at the user maximum", text(), "abc")
call("SetUserMax", 0)
call("SetMax", 0)
call("SetText", "")
call("PasteString", "a")
check("max 0 takes nothing", text(), "")
call("SetMax", 100)

check("SetNumberMode", call("SetNumberMode"), None)
check("SetStringMode", call("SetStringMode"), None)
check("AddExceptKey", call("AddExceptKey", 65), None)
check("AddExceptKey bad", call("AddExceptKey", "x"), None)
check("ClearExceptKey", call("ClearExceptKey"), None)

# A code-page marker's tail (UTF-8 for 9999) joins the text without the marker.
call("SetText", b"ab@9999cd")
check("SetText with a code-page marker", text(), "abcd")

# Without capture Backspace does nothing.
call("MoveEnd")
check("DisableCaptureInput", call("DisableCaptureInput"), None)
call("PasteBackspace")
check("no Backspace without capture", text(), "abcd")
call("EnableCaptureInput")
check("Disable", call("Disable"), None)
check("Enable after Disable", call("Enable"), None)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"Enable", "Disable", "EnableCaptureInput", "DisableCaptureInput", "SetMax", "SetUserMax",
	"SetText", "GetText", "GetCodePage", "GetCandidateCount", "GetCandidate", "GetCandidateSelection",
	"GetReading", "GetReadingError", "EnableIME", "DisableIME", "GetInputMode", "SetInputMode",
	"SetNumberMode", "SetStringMode", "AddExceptKey", "ClearExceptKey", "MoveLeft", "MoveRight",
	"MoveHome", "MoveEnd", "SetCursorPosition", "Delete", "PasteString", "PasteBackspace",
	"PasteReturn", "PasteTextFromClipBoard", "SelectAll", "ClearSelection", "BeginSelection",
	"UpdateSelection", "HasSelection", "CopySelection", "CutSelection", "GetTextBeforeCursor",
	"ReplaceBeforeCursor", "EnablePaste"
]
check_table_order(ime, TABLE_ORDER)
methods = set(name for name in dir(ime) if callable(getattr(ime, name)))
finish(methods, 42)
