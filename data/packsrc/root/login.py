# The login stage of the sample flow. Given "--test-server ADDRESS GAMEPORT" on the command line
# the login screen logs in at that address with the ID and password typed on it (LogIn): the
# account connection first, then the game stream through its phases, writing each call its
# windows get to the log ("login: ..."). The selection lists the server's characters, the map opens
# where the server's main character stands, and the game runs on the server's packets. Without it
# nothing connects and the flow runs on the sample's own characters as before. With
# "--mark-port PORT" as well the guild marks come from the mark server at that port of the same
# address (into mark/10_*.tga, on entering the selection). With "--status-port PORT" and
# "--channel-ports PORT1 PORT2" the login screen lists the server's two channels, each a game
# server at its port, and their states, as the status server at that port answers
# (ServerStateChecker); the login goes to the picked channel's game port, and a full or closed
# channel is refused on the login screen. The selection creates and deletes the account's
# characters there.
import sys
import app
import dbg
import net

TRANSCRIPT = []

def Note(text):
	TRANSCRIPT.append(text)
	dbg.Tracen("login: " + text)
	if sys.stdout:
		print("login: " + text, flush=True)

def Part(name):
	return sys.modules.get(name)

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
			if self.name in ("game", "handler"):
				for name in GAME_CALL_PARTS:
					part = sys.modules.get(name)
					if part:
						part.OnGameCall(method, args)
		return Call

	# A failed connection or a refused login, from the account link or the game stream: the
	# login screen comes back with a line.
	def On_OnConnectFailure(self):
		LoginFailed("Cannot connect to the server.")

	def On_OnLoginFailure(self, status, *args):
		LoginFailed(LOGIN_FAILURES.get(status, "The login was refused (%s)." % status))

	# The selection's creation and deletion: the selection lists the account's characters again.
	def On_OnCreateSuccess(self):
		SelectionChanged("created")

	def On_OnCreateFailure(self, reason):
		screens = Part("screens")
		if screens and screens.flow:
			screens.flow.CreateFailed("The name cannot be taken (%d)." % reason)

	def On_OnDeleteSuccess(self, slot):
		SelectionChanged("deleted")

	def On_OnDeleteFailure(self):
		screens = Part("screens")
		if screens and screens.flow:
			screens.flow.select.SetNotice("The character was not deleted.")

	def On_LoadData(self, x, y):
		# The map opens where the main character stands; the reports of the main character go
		# out after this call, and the game is entered on the next frame.
		screens = Part("screens")
		if screens and screens.flow:
			screens.flow.StartServerGame(x, y)
		enterGame.append(True)

	def On_SetApplicationText(self):
		Note("entered Game")

class Handler(Window):
	def On_SetSelectEmpirePhase(self):
		net.SendSelectEmpirePacket(net.EMPIRE_A)

	def On_SetSelectCharacterPhase(self):
		# The selection screen lists the server's characters; without the screens the first is
		# taken at once.
		screens = Part("screens")
		if screens and screens.flow:
			screens.flow.OpenServerSelection(ServerCharacters())
		else:
			net.SendSelectCharacterPacket(0)

	def On_SetLoginPhase(self):
		LoginFailed("The connection to the server was closed.")

	# A transfer to another server (direct enter): the account's character goes on there at once.
	def On_SetLoadingPhase(self):
		characters = ServerCharacters()
		net.SendSelectCharacterPacket(characters[0][3] if characters else 0)

# The parts of the game window's interface that hear the GAME window's calls (and the handler's
# pending whispers).
GAME_CALL_PARTS = ("targetline", "chatwindow", "inventory", "tradewindow", "guildwindow")

# The GAME window: its calls are noted; of the server's commands it takes only its own.
PICTURE_COMMAND = "sample_picture"
PICTURE_AFTER_FRAMES = 90	# the world at rest: the walks ended, the fallen wolf lies
QUIT_AFTER_PICTURE_FRAMES = 3

class GameWindow(Window):
	def BINARY_ServerCommand_Run(self, text):
		Note("%s.BINARY_ServerCommand_Run(%r,)" % (self.name, text))
		chatwindow = sys.modules.get("chatwindow")
		if chatwindow and chatwindow.OnServerCommand(text):
			return 1
		guildwindow = sys.modules.get("guildwindow")
		if guildwindow and guildwindow.OnServerCommand(text):
			return 1
		if text != PICTURE_COMMAND:
			return 0
		picture.append(0)
		return 1

# The status texts of the account server's refusals, as the login screen says them.
LOGIN_FAILURES = {
	"PASSWORD": "The password is wrong.",
	"NOID": "There is no account with this ID.",
	"FULL": "The server is full. Try again later.",
}

def SelectionChanged(what):
	screens = Part("screens")
	if screens and screens.flow:
		screens.flow.RefreshServerSelection(ServerCharacters(), what)

def ServerCharacters():
	# The filled slots of the account: (name, level, race, slot).
	characters = []
	for slot in range(4):
		name = net.GetAccountCharacterSlotDataString(slot, net.ACCOUNT_CHARACTER_SLOT_NAME)
		if net.GetAccountCharacterSlotDataInteger(slot, net.ACCOUNT_CHARACTER_SLOT_ID) and name:
			characters.append((name, net.GetAccountCharacterSlotDataInteger(slot, net.ACCOUNT_CHARACTER_SLOT_LEVEL),
				net.GetAccountCharacterSlotDataInteger(slot, net.ACCOUNT_CHARACTER_SLOT_RACE), slot))
	return characters

def LoginFailed(line):
	Note("login screen: " + line)
	screens = Part("screens")
	if screens and screens.flow:
		screens.flow.LoginFailed(line)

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
account = Window("account")
windows = {}
enterGame = []
picture = []	# frames since the server asked for the picture
server = None

# The mark server's port of "--mark-port PORT", or 0.
def GetMarkPort(commandLine):
	words = commandLine.replace('"', " ").split()
	for i in range(len(words) - 1):
		if words[i] == "--mark-port":
			try:
				return int(words[i + 1])
			except ValueError:
				dbg.TraceError("login: --mark-port needs a port")
	return 0

def IsOnline():
	return server is not None

# ---- the channel list: the server's channels (each its own game port) and their states --------
CHANNEL_STATES = {0: "closed", 1: "normal", 2: "busy", 3: "full"}
STATUS_ENTRY = 0	# the status server's own entry: the checker asks the first entry's address
CHANNELS = ((1, "Channel 1"), (2, "Channel 2"))
channelPorts = {}	# channel index: its game port
channelStates = {}
checking = []
picked = [1]	# the channel the login goes to

class ChannelHandler:
	def NotifyChannelState(self, index, state):
		if index not in channelPorts:
			return
		channelStates[index] = state
		Note("channel %d: %s" % (index, CHANNEL_STATES.get(state, str(state))))
		ShowChannels()
		if len(channelStates) == len(channelPorts):
			del checking[:]

channelHandler = ChannelHandler()

def ChannelLines():
	return ["%s   %s" % (name, CHANNEL_STATES.get(channelStates[index], str(channelStates[index])) if index in channelStates else "...")
		for index, name in CHANNELS if index in channelPorts]

def ShowChannels():
	screens = Part("screens")
	if screens and screens.flow:
		screens.flow.login.ShowChannels(ChannelLines(), PickedPlace())

# The login screen's pick (a press on a channel, the arrow keys): a channel of the list by its
# place in it.
def PickChannel(place):
	indices = sorted(channelPorts)
	if not indices:
		return
	place = max(0, min(len(indices) - 1, place))
	if picked[0] != indices[place]:
		picked[0] = indices[place]
		Note("channel %d picked" % picked[0])
	ShowChannels()

def PickedPlace():
	indices = sorted(channelPorts)
	return indices.index(picked[0]) if picked[0] in indices else 0

def PickedChannelName():
	return dict(CHANNELS).get(picked[0], "Channel %d" % picked[0])

# The login screen's line for a picked channel that takes no login (full or closed), else None.
def ChannelRefusal():
	state = channelStates.get(picked[0])
	if state == 3:
		return "%s is full. Pick another channel." % PickedChannelName()
	if state == 0:
		return "%s is closed. Pick another channel." % PickedChannelName()
	return None

def GetStatusPort(commandLine):
	words = commandLine.replace('"', " ").split()
	for i in range(len(words) - 1):
		if words[i] == "--status-port":
			try:
				return int(words[i + 1])
			except ValueError:
				dbg.TraceError("login: --status-port needs a port")
	return 0

# "--channel-ports PORT1 PORT2": the channels' game ports, or ().
def GetChannelPorts(commandLine):
	words = commandLine.replace('"', " ").split()
	for i in range(len(words) - len(CHANNELS)):
		if words[i] == "--channel-ports":
			try:
				return tuple(int(word) for word in words[i + 1:i + 1 + len(CHANNELS)])
			except ValueError:
				dbg.TraceError("login: --channel-ports needs a port per channel")
	return ()

# The status server's entry comes first (the request goes to its address); each channel's state
# comes by its game port.
def CheckChannels(address, statusPort, ports):
	import ServerStateChecker
	ServerStateChecker.Initialize()
	ServerStateChecker.Create(channelHandler)
	ServerStateChecker.AddChannel(STATUS_ENTRY, address, statusPort)
	channelPorts.clear()
	for (index, name), port in zip(CHANNELS, ports):
		channelPorts[index] = port
		ServerStateChecker.AddChannel(index, address, port)
	channelStates.clear()
	picked[0] = CHANNELS[0][0]
	checking[:] = [True]
	ShowChannels()
	ServerStateChecker.Request()

# The login screen's ID and password: true when a test server takes them.
def LogIn(loginID, password):
	if not server:
		return False
	Start(server[0], channelPorts.get(picked[0], server[1]), loginID, password)
	return True

def Start(address, gamePort, loginID, password):
	net.SetHandler(handler)
	for index, name in ((net.PHASE_WINDOW_LOGIN, "login"), (net.PHASE_WINDOW_SELECT, "select"),
	                    (net.PHASE_WINDOW_CREATE, "create"), (net.PHASE_WINDOW_LOAD, "load"), (net.PHASE_WINDOW_GAME, "game")):
		windows[index] = (GameWindow if index == net.PHASE_WINDOW_GAME else Window)(name)
		net.SetPhaseWindow(index, windows[index])
	net.SetAccountConnectorHandler(account)
	net.SetTCPRecvBufferSize(128 * 1024)
	net.SetTCPSendBufferSize(4096)
	net.SetLoginInfo(loginID, password, "")
	net.SetKvkk(1)
	main = sys.modules.get("__main__")
	markPort = GetMarkPort(getattr(main, "__COMMAND_LINE__", "") if main else "")
	if markPort:
		app.SetGuildMarkPath("10.tga")
		net.SetMarkServer(address, markPort)
	Note("connecting to %s" % address + (" (%s)" % PickedChannelName() if channelPorts else ""))
	net.ConnectToAccountServer(address, gamePort, address, 0, 1)

def Open():
	global server
	main = sys.modules.get("__main__")
	commandLine = getattr(main, "__COMMAND_LINE__", "") if main else ""
	server = GetTestServer(commandLine)
	statusPort = GetStatusPort(commandLine)
	ports = GetChannelPorts(commandLine)
	if server and statusPort and ports:
		CheckChannels(server[0], statusPort, ports)
	OpenNews()

def Update():
	if checking:
		import ServerStateChecker
		ServerStateChecker.Update()
	if enterGame:
		del enterGame[:]
		net.SendEnterGamePacket()
	UpdateNews()

# Counted in drawn frames: the picture a while after the server asked for it, then the way out
# ("/quit"); the server's "quit" command then ends the client.
def Render():
	if not picture:
		return
	picture[0] += 1
	if picture[0] == PICTURE_AFTER_FRAMES:
		game = Part("map")
		if game and hasattr(game, "SavePicture"):
			game.SavePicture()
	elif picture[0] == PICTURE_AFTER_FRAMES + QUIT_AFTER_PICTURE_FRAMES:
		Note("leaving the game")
		net.ExitApplication()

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
