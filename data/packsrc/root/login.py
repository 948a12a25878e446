# The login stage of the sample flow. Given "--test-server ADDRESS GAMEPORT" on the command line
# it logs in headless at that address: the account connection first, then the game stream through
# its phases up to Game, writing each step it reaches to the log ("login: ..."). Without it
# nothing connects and the flow runs as before.
import sys
import dbg
import net

TRANSCRIPT = []

def Note(text):
	TRANSCRIPT.append(text)
	dbg.Tracen("login: " + text)
	if sys.stdout:
		print("login: " + text, flush=True)

class Window:
	# One phase window: every call it gets is noted, a few also answer.
	def __init__(self, name):
		self.name = name

	def __getattr__(self, method):
		if method.startswith("__"):
			raise AttributeError(method)
		def Call(*args):
			Note("%s.%s%s" % (self.name, method, repr(args) if args else ""))
			answer = getattr(type(self), "On_" + method, None)
			if answer:
				answer(self, *args)
			quests = sys.modules.get("quests")
			if quests and self.name == "game":
				quests.OnGameCall(method, args)
		return Call

	def On_LoadData(self, x, y):
		# The reports of the main character go out after this call: the game is entered on
		# the next frame.
		enterGame.append(True)

	def On_SetApplicationText(self):
		Note("entered Game")

class Handler(Window):
	def On_SetSelectEmpirePhase(self):
		net.SendSelectEmpirePacket(net.EMPIRE_A)

	def On_SetSelectCharacterPhase(self):
		net.SendSelectCharacterPacket(0)

def GetTestServer(commandLine):
	words = commandLine.replace('"', " ").split()
	for i in range(len(words) - 2):
		if words[i] == "--test-server":
			try:
				return words[i + 1], int(words[i + 2])
			except ValueError:
				dbg.TraceError("login: --test-server needs an address and a game port")
	return None

handler = Handler("handler")
windows = {}
enterGame = []

def Start(address, gamePort):
	net.SetHandler(handler)
	for index, name in ((net.PHASE_WINDOW_LOGIN, "login"), (net.PHASE_WINDOW_SELECT, "select"),
	                    (net.PHASE_WINDOW_CREATE, "create"), (net.PHASE_WINDOW_LOAD, "load"), (net.PHASE_WINDOW_GAME, "game")):
		windows[index] = Window(name)
		net.SetPhaseWindow(index, windows[index])
	net.SetAccountConnectorHandler(Window("account"))
	net.SetTCPRecvBufferSize(128 * 1024)
	net.SetTCPSendBufferSize(4096)
	net.SetLoginInfo("hero_id", "secret", "")
	net.SetKvkk(1)
	Note("connecting to %s" % address)
	net.ConnectToAccountServer(address, gamePort, address, 0, 1)

def Open():
	main = sys.modules.get("__main__")
	server = GetTestServer(getattr(main, "__COMMAND_LINE__", "") if main else "")
	if server:
		Start(server[0], server[1])
	OpenNews()

def Update():
	if enterGame:
		del enterGame[:]
		net.SendEnterGamePacket()
	UpdateNews()

def Close():
	CloseNews()
	net.SetHandler(None)
	net.SetAccountConnectorHandler(None)
	for index in list(windows):
		net.ClearPhaseWindow(index, windows[index])
	windows.clear()

# ---- the news page ---------------------------------------------------------------------------------
# Given "--news-page ADDRESS" the login screen shows that page beside its board (the embedded web
# page, kept on the site of the address). It goes with the login screen; a run with a frame limit
# keeps it to its end, so that the page has the time to load.
import app

NEWS_RECT = (40, 200, 300, 560)
newsShown = False

def CommandLineWords():
	main = sys.modules.get("__main__")
	return (getattr(main, "__COMMAND_LINE__", "") if main else "").replace('"', " ").split()

def GetNewsPage(words):
	for i in range(len(words) - 1):
		if words[i] == "--news-page":
			return words[i + 1]
	return None

def OpenNews():
	global newsShown
	address = GetNewsPage(CommandLineWords())
	if not address:
		return
	app.ShowWebPage(address, NEWS_RECT)
	newsShown = app.IsWebPageMode() == 1
	Note("news page %s" % ("shown" if newsShown else "not shown (see syserr.txt)"))

def UpdateNews():
	global newsShown
	if not newsShown or "--frames" in CommandLineWords():
		return
	screens = sys.modules.get("screens")
	flow = getattr(screens, "flow", None)
	if flow and flow.current is not flow.login:
		app.HideWebPage()
		newsShown = False

def CloseNews():
	global newsShown
	if newsShown:
		app.HideWebPage()
		newsShown = False
