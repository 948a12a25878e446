# The event module suite, run by the client as its main script "system" on the fixed frame
# clock: every method in the module's order with good and bad arguments, over dialog scripts
# given as text and one file beside the client ("quest/dialog.txt"); the frames that run the
# scripts come from the client's own loop. Writes "N passed, N failed" to event-suite.txt and
# ends with an exception (the client exits 1) when any check failed.
import app
import event

SUITE = "event"
SUITE_FILE = "event-suite.txt"
BAD = "bad argument type for built-in operation"
METHODS = ("RegisterEventSet", "RegisterEventSetFromString", "ClearEventSet", "SetRestrictedCount", "SetTextStyle", "GetLineHeight",
	"GetEventSetLocalYPosition", "AddEventSetLocalYPosition", "InsertText", "InsertTextInline", "UpdateEventSet", "RenderEventSet",
	"SetEventSetWidth", "Skip", "IsWait", "EndEventProcess", "SelectAnswer", "GetLineCount", "SetVisibleStartLine",
	"GetVisibleStartLine", "SetEventHandler", "SetInterfaceWindow", "SetLeftTimeString", "QuestButtonClick", "Destroy")
MISSING = 99

def call(name, *args):
	covered.add(name)
	return getattr(event, name)(*args)

def nones(name, *cases):
	for args in cases:
		check("%s%r" % (name, args), call(name, *args), None)

# A script window that notes every call.
calls = []
class Recorder:
	def __init__(self, tag):
		self.tag = tag
	def __getattr__(self, name):
		if name.startswith("__"):
			raise AttributeError(name)
		def method(*args):
			calls.append((self.tag, name) + args)
		return method

# Runs the client's loop for a number of frames; each frame updates and draws the given sets.
class Frames:
	def __init__(self, indexes, count):
		self.indexes = indexes
		self.count = count
	def Update(self, x, y):
		for index in self.indexes:
			call("UpdateEventSet", index, 10, -20)
	def Render(self):
		for index in self.indexes:
			call("RenderEventSet", index)
		self.count -= 1
		if self.count <= 0:
			app.Exit()

def frames(indexes, count):
	app.SetMouseHandler(Frames(indexes, count))
	app.Loop()
	app.SetMouseHandler(None)

app.Create("event suite", 320, 240, 1)
check_table_order(event, METHODS)
for constant, value in (("BOX_VISIBLE_LINE_COUNT", 5), ("BUTTON_TYPE_NEXT", 0), ("BUTTON_TYPE_DONE", 1), ("BUTTON_TYPE_CANCEL", 2)):
	check(constant, getattr(event, constant), value)

# 4, 5: the text style first, so that every line has the sample face.
check("GetLineHeight", call("GetLineHeight"), 16)
check("SetTextStyle", call("SetTextStyle", "arial:12", 18), None)
check("GetLineHeight after SetTextStyle", call("GetLineHeight"), 18)
check("SetTextStyle height 0", call("SetTextStyle", "arial:12", 0), None)
check("GetLineHeight ignores arguments", call("GetLineHeight", 1, "x"), 18)
nones("SetTextStyle", (5, 18), ("arial:12",), ("arial:12", "x"))

# 0: a file beside the client, read through the pack manager.
check("RegisterEventSet missing", call("RegisterEventSet", "quest/missing.txt"), -1)
check("RegisterEventSet outside the folders", call("RegisterEventSet", "../quest/dialog.txt"), -1)
dialog = call("RegisterEventSet", "quest/dialog.txt")
check("RegisterEventSet", dialog, 0)
nones("RegisterEventSet", (5,), ())

# 1: text; a parse failure takes no slot; RUN_CINEMA registers the file instead.
text = call("RegisterEventSetFromString", "[DELAY value;0]abc[NEXT][WAIT]def")
check("RegisterEventSetFromString", text, 1)
check("RegisterEventSetFromString unclosed", call("RegisterEventSetFromString", "[QUESTION a;1"), -1)
check("RegisterEventSetFromString 1024 bytes", call("RegisterEventSetFromString", "[" + "A" * 1024 + "]"), -1)
check("RegisterEventSetFromString empty", call("RegisterEventSetFromString", ""), -1)
cinema = call("RegisterEventSetFromString", "[RUN_CINEMA value;quest/dialog.txt]")
check("RegisterEventSetFromString RUN_CINEMA", cinema, 2)
check("RegisterEventSetFromString RUN_CINEMA missing", call("RegisterEventSetFromString", "[RUN_CINEMA value;quest/none.txt]"), -1)
nones("RegisterEventSetFromString", (5,), ())

# 2: clearing frees the slot for the next registration.
check("ClearEventSet", call("ClearEventSet", cinema), None)
check("the cleared slot is taken again", call("RegisterEventSetFromString", "x"), cinema)
nones("ClearEventSet", (MISSING,), (-1,), ("x",), ())

# 20, 21: the windows, before the frames that call them.
window = Recorder("w")
interface = Recorder("i")
check("SetEventHandler", call("SetEventHandler", text, window), None)
nones("SetEventHandler", (MISSING, window), ("x", window), (text,))
check("SetInterfaceWindow", call("SetInterfaceWindow", interface), None)
try:
	call("SetInterfaceWindow")
	check("SetInterfaceWindow without a window raises", "no exception", "TypeError")
except TypeError as e:
	check("SetInterfaceWindow without a window raises", str(e), BAD)

# 12, 10, 11: width, updates and drawing over frames of the loop.
check("SetEventSetWidth", call("SetEventSetWidth", text, 200), None)
nones("SetEventSetWidth", (MISSING, 200), (text,), (text, "x"))
nones("UpdateEventSet", (MISSING, 0, 0), (text, 1), (text, "x", 0), ())
nones("RenderEventSet", (MISSING,), ("x",), ())
frames([dialog, text], 4)

# 14, 17, 6: the text set ran to its WAIT; its NEXT made a button of type 0.
check("IsWait", call("IsWait", text), 1)
check("IsWait of a running set", call("IsWait", cinema), 0)
check("IsWait outside the table", call("IsWait", MISSING), 0)
nones("IsWait", ("x",), ())
check("the NEXT button", calls, [("w", "MakeNextButton", 0)])
check("GetLineCount", call("GetLineCount", text), 2)	# no finished line, the button's two
check("GetLineCount outside the table", call("GetLineCount", MISSING), 0)
nones("GetLineCount", ("x",))
check("GetEventSetLocalYPosition after WAIT", call("GetEventSetLocalYPosition", text), 0)
check("GetEventSetLocalYPosition outside the table", call("GetEventSetLocalYPosition", MISSING), 0)
nones("GetEventSetLocalYPosition", ("x",), ())

# 7
check("AddEventSetLocalYPosition", call("AddEventSetLocalYPosition", text, 7), None)
check("the local y grew", call("GetEventSetLocalYPosition", text), 7)
nones("AddEventSetLocalYPosition", (MISSING, 7), (text,), (text, "x"))

# 13: Skip lets the set go on to its end.
check("Skip", call("Skip", text), None)
check("Skip ends the wait", call("IsWait", text), 0)
nones("Skip", (MISSING,), ("x",), ())
frames([text], 3)
check("the end of the script waits", call("IsWait", text), 1)

# 8, 9: whole lines.
check("InsertText", call("InsertText", text, "Baslik"), None)
check("InsertTextInline", call("InsertTextInline", text, "Satir", 40), None)
# The first replaces the current line's "abcdef" and ends it, the second follows.
check("GetLineCount after two lines", call("GetLineCount", text), 2 + 2)
nones("InsertText", (MISSING, "x"), (text,), (text, 5))
nones("InsertTextInline", (MISSING, "x", 1), (text, "x"), (text, "x", "y"))

# 18, 19: the scroll position, up to the finished lines.
check("SetVisibleStartLine", call("SetVisibleStartLine", text, 1), None)
check("GetVisibleStartLine", call("GetVisibleStartLine", text), 1)
call("SetVisibleStartLine", text, 50)
call("SetVisibleStartLine", text, -1)
check("SetVisibleStartLine refuses past the lines and below 0", call("GetVisibleStartLine", text), 1)
check("GetVisibleStartLine outside the table", call("GetVisibleStartLine", MISSING), 0)
nones("SetVisibleStartLine", (MISSING, 0), (text,), (text, "x"))
nones("GetVisibleStartLine", ("x",), ())

# 3: a line limit of 3 bytes ends a line every third letter.
short = call("RegisterEventSetFromString", "[DELAY value;0]abcdefgh[WAIT]")
check("SetRestrictedCount", call("SetRestrictedCount", short, 3), None)
nones("SetRestrictedCount", (MISSING, 3), (short,), (short, "x"))
frames([short], 3)
check("the short lines", call("GetLineCount", short), 2)

# 15: a fade pauses the set until EndEventProcess; the window gets FadeOut with the speed.
del calls[:]
fade = call("RegisterEventSetFromString", "[FADE_OUT speed;0.5]ab[WAIT]")
call("SetEventHandler", fade, window)
frames([fade], 4)
check("FadeOut", calls, [("w", "FadeOut", 0.5)])
check("a fade pauses the set", call("IsWait", fade), 0)
check("EndEventProcess", call("EndEventProcess", fade), None)
nones("EndEventProcess", (MISSING,), ("x",), ())
frames([fade], 4)
check("after the fade the set runs to its WAIT", call("IsWait", fade), 1)

# Questions and quest buttons through the windows.
del calls[:]
question = call("RegisterEventSetFromString", "[QUESTION a;Evet|b;Hayir][QUESTBUTTON idx;3|name;Gorev][QUESTBUTTON idx;4|name;x|icon_type;a|icon_name;b]")
call("SetEventHandler", question, window)
frames([question], 3)
check("the question and the quest buttons", calls, [("w", "MakeQuestion", 2), ("w", "AppendQuestion", "Evet", 0),
	("w", "AppendQuestion", "Hayir", 1), ("i", "RecvQuest", 3, "Gorev"), ("i", "BINARY_RecvQuest", 4, "x", "a", "b")])

# 16: an answer goes out for a set of the table only; there is no game server here.
check("SelectAnswer", call("SelectAnswer", question, 1), None)
nones("SelectAnswer", (MISSING, 1), (question,), (question, "x"))

# 22: one integer conversion; anything else keeps the format.
check("SetLeftTimeString", call("SetLeftTimeString", "Kalan %d saniye"), None)
nones("SetLeftTimeString", ("%s",), ("%d %d",), (5,), ())
confirm = call("RegisterEventSetFromString", "Soru[CONFIRM_WAIT timeout;3]")
call("SetEventHandler", confirm, window)
del calls[:]
frames([confirm], 8)
check("CONFIRM_WAIT's button", calls, [("w", "MakeNextButton", 2)])
del calls[:]
ender = call("RegisterEventSetFromString", "[END_CONFIRM_WAIT]")
frames([ender], 2)
check("END_CONFIRM_WAIT closes the waiting window", calls, [("w", "CloseSelf")])

# 23: no index check; nothing to send to here.
check("QuestButtonClick", call("QuestButtonClick", 5), None)
nones("QuestButtonClick", ("x",), ())

# 24: every set goes; old indexes answer nothing; the next registration starts at 0.
check("Destroy", call("Destroy"), None)
check("IsWait after Destroy", call("IsWait", text), 0)
check("GetLineCount after Destroy", call("GetLineCount", text), 0)
check("the first slot after Destroy", call("RegisterEventSetFromString", "x"), 0)
call("Destroy")

finish(set(METHODS), 25)
