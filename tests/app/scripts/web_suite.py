# The web page suite, run by the client as its main script "system" in the test's own virtual
# display against the test's loopback HTTP server: the four web methods of the app module with
# bad arguments first (no page shows), then with good ones as the test asks for them. The test
# writes "web-sites.txt" (the site's base address, then the other site's) and drives the run by
# commands in "web-command.txt" ("<serial> <verb> <arguments>"); each command's answer is a line
# "WEB done <serial> <verb> <state>" on the standard output, where the test also reads "WEB ready".
# Writes "N passed, N failed" to web-suite.txt and ends with an exception (the client exits 1)
# when any check failed.
import app
import dbg
import wndMgr

SUITE = "web"
SUITE_FILE = "web-suite.txt"
METHODS = ("ShowWebPage", "MoveWebPage", "HideWebPage", "IsWebPageMode")
COMMAND_FILE = "web-command.txt"
# A run nobody drives any more ends by itself (seconds of game time without a command).
IDLE_LIMIT = 120.0

def call(name, *args):
	covered.add(name)
	return getattr(app, name)(*args)

def say(text):
	print("WEB " + text, flush=True)

with open("web-sites.txt") as source:
	SITE, OTHER_SITE = source.read().split()[:2]
RECT = (40, 30, 340, 230)

# --- before the window exists: nothing shows ------------------------------------------------

check("IsWebPageMode before the window", call("IsWebPageMode"), 0)
check("ShowWebPage before the window", call("ShowWebPage", SITE + "/news", RECT), None)
check("no page without a window", call("IsWebPageMode"), 0)

app.Create("web suite", 800, 600, 1)

# --- bad arguments: None, and still no page -------------------------------------------------

for args in ((SITE + "/news",), (SITE + "/news", (1, 2)), (SITE + "/news", [40, 30, 340, 230]),
		(SITE + "/news", (40, 30, 340, "230")), (SITE + "/news", (40, 30, 340, 2 ** 40)), (5, RECT), ()):
	check("ShowWebPage%r" % (args,), call("ShowWebPage", *args), None)
	check("no page after ShowWebPage%r" % (args,), call("IsWebPageMode"), 0)
for args in ((), ((0, 0, 1),), ([0, 0, 1, 1],), ((0, 0, "1", 1),), ((0, 0, 100, 100),)):
	check("MoveWebPage%r while hidden" % (args,), call("MoveWebPage", *args), None)
	check("no page after MoveWebPage%r" % (args,), call("IsWebPageMode"), 0)
check("HideWebPage while hidden", call("HideWebPage"), None)
check("IsWebPageMode after the bad calls", call("IsWebPageMode"), 0)

# --- the wheel: a window over the whole client area counts what reaches the game -------------

class WheelCounter:
	def __init__(self):
		self.count = 0

	def OnMouseWheelButtonDown(self):
		self.count += 1
		return True

	def OnMouseWheelButtonUp(self):
		self.count += 1
		return True

wheel = WheelCounter()
wheelWindow = wndMgr.Register(wheel, "UI")
wndMgr.SetWindowSize(wheelWindow, 800, 600)
wndMgr.SetWindowPosition(wheelWindow, 0, 0)
wndMgr.Show(wheelWindow)
wndMgr.SetWheelTopWindow(wheelWindow)

# --- the commands ---------------------------------------------------------------------------

def State():
	return "page=%d active=%d wheel=%d" % (app.IsWebPageMode(), app.IsActiveWindow(), wheel.count)

def Rect(words):
	return tuple(int(word) for word in words[:4])

def Show(address, rect):
	check("ShowWebPage %s" % address, call("ShowWebPage", address, rect), None)
	check("IsWebPageMode after ShowWebPage %s" % address, call("IsWebPageMode"), 1)

def Run(verb, words):
	if verb == "show":
		Show(SITE + words[0], Rect(words[1:]))
	elif verb == "address":
		# A whole address (another port of the site's host).
		Show(words[0], Rect(words[1:]))
	elif verb == "raw":
		# An address without "://": the page shows, but its site is none.
		Show(SITE.replace("://", ":") + words[0], Rect(words[1:]))
	elif verb == "again":
		# A page already shows: the call changes nothing.
		check("ShowWebPage while shown", call("ShowWebPage", SITE + words[0], RECT), None)
		check("IsWebPageMode after ShowWebPage while shown", call("IsWebPageMode"), 1)
	elif verb == "move":
		check("MoveWebPage", call("MoveWebPage", Rect(words)), None)
		check("IsWebPageMode after MoveWebPage", call("IsWebPageMode"), 1)
	elif verb == "hide":
		check("HideWebPage", call("HideWebPage"), None)
		check("IsWebPageMode after HideWebPage", call("IsWebPageMode"), 0)
	elif verb == "flash":
		check("FlashTaskbar", app.FlashTaskbar(), None)
	elif verb == "exit":
		app.Exit()
	elif verb != "state":
		check("a known command", verb, "state")
	return State()

class Handler:
	def __init__(self):
		self.serial = 0
		self.frames = 0
		self.lastCommand = 0.0

	def Update(self, x, y):
		self.frames += 1
		now = app.GetTime()
		if self.frames == 1:
			self.lastCommand = now
			say("ready")
		if now - self.lastCommand > IDLE_LIMIT:
			dbg.TraceError("web suite: no command for %d seconds" % IDLE_LIMIT)
			check("the test drove the run to its end", 0, 1)
			app.Exit()
			return
		try:
			with open(COMMAND_FILE) as source:
				words = source.read().split()
		except OSError:
			return
		if len(words) < 2 or not words[0].isdigit() or int(words[0]) <= self.serial:
			return
		self.serial = int(words[0])
		self.lastCommand = now
		say("done %d %s %s" % (self.serial, words[1], Run(words[1], words[2:])))

	def Render(self):
		pass

	def OnPressExitKey(self):
		pass

handler = Handler()
app.SetMouseHandler(handler)
app.Loop()
app.SetMouseHandler(None)

finish(set(METHODS), len(METHODS))
