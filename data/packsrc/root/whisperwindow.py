# The whisper windows of the sample's game: one small window per conversation, over the game frame
# on the right of the screen, the newer ones a little up and left of the older ones. Each shows
# the conversation's lines (the chat module's whisper of that name, chat.RenderWhisper in its box)
# and an input line under them: Enter sends the typed line to that name (with a test server
# net.SendWhisperPacket; without one the line only shows) and keeps the line's focus for the next
# one; "Close" closes the window and lets go of its conversation. A whisper that comes opens the
# window of its name (the chat window hands the GAME window's whisper calls over), and so does the
# chat line's "/w NAME" (which gives the window's line the focus). A press on the game gives the
# keys back to the game. At most MAX_WINDOWS windows are open: a conversation beyond them closes
# the oldest. A window moves by its title bar (the window manager's movable flag; the others keep
# their places from then on), and the wheel over it scrolls its lines. A conversation stays until
# its "Close" (Escape passes the whisper windows by: it closes the boards, then opens the system
# menu). Texts are code page 1254 bytes.
import sys
import app
import chat
import dbg
import grp
import net
import wndMgr

main = sys.modules.get("__main__")
screens = sys.modules.get("screens") or main.LoadModule("screens")

WIDTH, HEIGHT = 260, 216
TITLE_HEIGHT = 28
MARGIN = 8
BOX_TOP, BOX_HEIGHT = 34, 142		# the conversation's box under the title
INPUT_TOP, INPUT_HEIGHT = 184, 24
RIGHT, BOTTOM = 12, 70			# the first window's place, from the screen's bottom right
CASCADE = 24				# each newer window this much up and left
MAX_WINDOWS = 6
LINES_KEPT = 32				# the lines a window keeps for its transcript
NOTICE = 100				# a whisper line shown centred, without a bubble
GOLD = (0.75, 0.62, 0.3, 1.0)

def Part(name):
	return sys.modules.get(name)

def IsOnline():
	login = Part("login")
	return bool(login and login.IsOnline())

def Encode(text):
	return text.encode("cp1254", "replace") if isinstance(text, str) else text

def Decode(text):
	return text.decode("cp1254", "replace") if isinstance(text, bytes) else text

def Note(text):
	dbg.Tracen("whisper window: " + text)

class Panel:
	# The window of the window manager that draws a whisper window (its board, the conversation)
	# before its children (the name, the button, the input line). It moves when dragged by its
	# title bar (the conversation's box over the rest takes the presses there) and takes the
	# wheel.
	def __init__(self, window):
		self.window = window
		self.hWnd = wndMgr.Register(self, "UI")
		wndMgr.AddFlag(self.hWnd, "movable")
		wndMgr.AddFlag(self.hWnd, "limit")	# inside the screen

	def OnRender(self):
		self.window.Render()

	def OnMoveWindow(self, x, y):
		self.window.Moved(x, y)

	def OnMouseWheelButtonUp(self):
		self.window.Scroll(-1)
		return 1

	def OnMouseWheelButtonDown(self):
		self.window.Scroll(1)
		return 1

	def Destroy(self):
		if self.hWnd:
			wndMgr.Destroy(self.hWnd)
		self.hWnd = 0

class Box(screens.Window):
	# The conversation's box: a press there does not move the window.
	def __init__(self, parent):
		screens.Window.__init__(self, wndMgr.Register, parent)

	def OnMouseLeftButtonDown(self):
		return 1

class Line(screens.EditLine):
	# The input line: while it has the focus it takes every key (none walks the character or opens
	# another window), Enter sends.
	MAX = 48

	def OnKeyDown(self, key):
		if key in (app.DIK_RETURN, app.DIK_NUMPADENTER):
			self.screen.Accept()
		return 1

class WhisperWindow:
	def __init__(self, name):
		self.name = name
		self.lines = []		# (mine, text), the newest last
		self.x = self.y = 0
		self.moved = False	# dragged by its title bar: it keeps its place
		self.position = 1.0	# the scroll position of the lines: 1 the newest at the bottom
		chat.CreateWhisper(name)
		chat.SetWhisperBoxSize(name, float(WIDTH - 2 * MARGIN), float(BOX_HEIGHT))
		self.panel = Panel(self)
		wndMgr.SetWindowSize(self.panel.hWnd, WIDTH, HEIGHT)
		self.windows = []
		self.Keep(Box(self.panel)).Place(MARGIN, BOX_TOP, WIDTH - 2 * MARGIN, BOX_HEIGHT)
		title = self.Keep(screens.Text(self.panel, name, 0xFFF0D070)).Place(10, 5)
		wndMgr.AddFlag(title.hWnd, "not_pick")	# a press on the name is the title bar's
		self.closeButton = self.Keep(screens.Button(self.panel, "Close", self.Close)).Place(WIDTH - 80 - 4, 2)
		self.field = self.Keep(screens.Field(self.panel)).Place(MARGIN, INPUT_TOP, WIDTH - 2 * MARGIN, INPUT_HEIGHT)
		self.line = self.Keep(self.field.Hold(Line(self, self.field))).Place(6, 3)

	def Keep(self, window):
		self.windows.append(window)
		return window

	def Place(self, x, y):
		if self.moved:
			return
		self.x, self.y = x, y
		wndMgr.SetWindowPosition(self.panel.hWnd, x, y)

	def Moved(self, x, y):
		self.x, self.y = x, y
		self.moved = True

	# A wheel step: the lines one line older (-1) or newer (1), between the oldest at the top and
	# the newest at the bottom.
	def Scroll(self, step):
		if len(self.lines) < 2:
			return
		self.position = min(1.0, max(0.0, self.position + step / float(len(self.lines) - 1)))
		chat.SetWhisperPosition(self.name, self.position)

	def Show(self):
		wndMgr.Show(self.panel.hWnd)
		wndMgr.SetTop(self.panel.hWnd)

	def Focus(self):
		self.line.Focus()

	def HasFocus(self):
		return bool(self.line.hWnd and wndMgr.IsFocus(self.line.hWnd))

	# A line of the conversation: the chat module's whisper and the window's own list.
	def Append(self, whisperType, text, mine, timeLabel=None):
		if timeLabel is None:
			chat.AppendWhisper(whisperType, self.name, Encode(text), mine)
		else:
			chat.AppendWhisper(whisperType, self.name, Encode(text), mine, timeLabel)
		self.position = 1.0
		chat.SetWhisperPosition(self.name, 1.0)
		self.lines.append((mine, Decode(text)))
		del self.lines[:-LINES_KEPT]

	# Enter on the input line: the typed line goes to the name, and the line empties.
	def Accept(self):
		text = self.line.GetText().strip()
		if not text:
			return
		self.line.SetText("")
		Send(self.name, text)

	def PreviousLine(self, line):
		pass

	def Render(self):
		grp.SetInterfaceRenderState()
		grp.SetColor(grp.GenerateColor(0.06, 0.05, 0.04, 0.92))
		grp.RenderBar(self.x, self.y, WIDTH, HEIGHT)
		grp.SetColor(grp.GenerateColor(*GOLD))
		grp.RenderBox(self.x, self.y, WIDTH, HEIGHT)
		grp.RenderLine(self.x, self.y + TITLE_HEIGHT, WIDTH, 0)
		grp.SetColor(grp.GenerateColor(0.02, 0.03, 0.06, 0.9))
		grp.RenderBar(self.x + MARGIN, self.y + BOX_TOP, WIDTH - 2 * MARGIN, BOX_HEIGHT)
		chat.RenderWhisper(self.name, float(self.x + MARGIN), float(self.y + BOX_TOP))

	# "Close": the window hides at once and goes on the next update (not inside its button's call).
	def Close(self):
		wndMgr.Hide(self.panel.hWnd)
		if self.name not in closing:
			closing.append(self.name)

	def Destroy(self):
		if self.HasFocus():
			wndMgr.KillFocus(self.line.hWnd)
		for window in reversed(self.windows):
			window.Destroy()
		self.windows = []
		self.panel.Destroy()
		chat.ClearWhisper(self.name)

windows = []		# the open windows, the oldest first
closing = []		# the names whose "Close" was pressed
newest = ""		# the name of the conversation with the newest line

def Find(name):
	for window in windows:
		if window.name == name:
			return window
	return None

def Names():
	return [window.name for window in windows]

# The windows' places: the oldest at the bottom right, each newer one up and left of it.
def Arrange():
	right = wndMgr.GetScreenWidth() - RIGHT - WIDTH
	bottom = wndMgr.GetScreenHeight() - BOTTOM - HEIGHT
	for index, window in enumerate(windows):
		window.Place(right - index * CASCADE, bottom - index * CASCADE)

# The window of the name, opened (and put on top) when it was not; with focus its line takes the
# keys.
def OpenWindow(name, focus=False):
	name = Decode(name)
	window = Find(name)
	if not window:
		# The windows are drawn over the game's frame: it becomes the interface's bottom window.
		effects = Part("effects")
		if effects and hasattr(effects, "DrawAsWindow"):
			effects.DrawAsWindow()
		while len(windows) >= MAX_WINDOWS:
			CloseWindow(windows[0].name)
		window = WhisperWindow(name)
		windows.append(window)
		Arrange()
		Note("%s opened" % name)
	if window.name in closing:	# closed and opened again before the next update: it stays
		closing.remove(window.name)
	window.Show()
	if focus:
		window.Focus()
	return window

# A whisper that came (or a line of the player's): into the window of its name.
def Receive(whisperType, name, text, mine=0, timeLabel=None):
	global newest
	window = OpenWindow(name)
	window.Append(whisperType, text, mine, timeLabel)
	newest = window.name

# The player's line to the name: to the server with one, and into the window.
def Send(name, text):
	name = Decode(name)
	if IsOnline():
		net.SendWhisperPacket(name, Encode(text))
		Receive(chat.WHISPER_TYPE_CHAT, name, text, 1)
		return
	chatwindow = Part("chatwindow")
	Receive(chat.WHISPER_TYPE_CHAT, name, text, 1, chatwindow.GameClockLabel() if chatwindow else None)

def CloseWindow(name):
	window = Find(Decode(name))
	if not window:
		return
	hadFocus = window.HasFocus()
	windows.remove(window)
	window.Destroy()
	Arrange()
	Note("%s closed" % window.name)
	gamewindow = Part("gamewindow")
	if hadFocus and gamewindow and gamewindow.window:
		gamewindow.window.Focus()

# The closed windows go; when the game is left (the map closed) every window goes.
def Update():
	for name in closing:
		CloseWindow(name)
	del closing[:]
	game = Part("map")
	if windows and not (game and game.opened):
		CloseAll()

def CloseAll():
	global newest
	for window in list(windows):
		CloseWindow(window.name)
	del closing[:]
	newest = ""

# The game phase ended: every conversation's window goes.
def EndGame():
	CloseAll()

def Close():
	CloseAll()
