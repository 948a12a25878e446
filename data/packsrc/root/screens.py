# The interface of the sample flow: the login screen and the character-selection screen, built as
# window trees with wndMgr over the pictures of the "ui" archive. Login: an ID and a password line
# (the password shown secret), typed through the IME; a press puts the caret at the character
# under the pointer (at the end past the text), each line keeps its own caret while the other
# has the focus, Tab and Shift+Tab go from one to the other, Enter or the button goes on once
# both are filled. Selection: the characters of "etc/characters.txt" as radio buttons (the arrow
# keys step through them), a preview window showing a render target, start (Enter), back
# (Escape) and exit buttons. The buttons light up under the pointer and look pushed in while
# pressed. Escape and the close request reach the screens' boards. A run with a frame limit goes through both screens by itself
# and saves a screenshot of each in the current folder ("login-...jpg", "select-...jpg"), then
# starts the game with the picked character (the map part opens the sample map). With a test
# server named (the login part) the ID and password log in there: the selection lists the
# server's characters, Start sends the choice, and the map opens where the server puts the main
# character; a failed connection or login brings the login screen back with a line (so does a
# link the server drops in the game). There the login screen lists the server's channels with
# their states when the login part checks them, a press or the up and down arrows pick the one
# the login goes to (a full one is refused with a line), and the selection creates a character (a name, a
# race and a shape) and deletes one after a confirmation.
import sys
import app
import dbg
import grp
import ime
import pack
import renderTarget
import systemSetting
import wndMgr

# The screen's size is the settings' ("ruvak2.cfg" WIDTH and HEIGHT): the window, the picture and
# the pointer all have it.
WIDTH, HEIGHT = systemSetting.GetWidth(), systemSetting.GetHeight()
TITLE = "d:/vesk work/ui/title/"
SELECT = "d:/vesk work/ui/select/"
FONT = "Arial:16"
# The preview's render target: its number sets the camera's view (numbers 180 and 213 look at the
# model's middle, 100 up, from 1100 before it and 500 aside; the others at its feet), and at that
# distance the plain field of view of 10 degrees shows the whole character.
PREVIEW_TARGET = 180

# The one conversion of every text the sample shows: the locale's code page 1254 (locale.cfg),
# a letter outside it replaced. Bytes (the server's texts, the packs') are taken as they are.
def Bytes(text):
	return text if isinstance(text, bytes) else text.encode("cp1254", "replace")

# ---- the window classes: each object is the handler of its window ------------------------------

class Window:
	def __init__(self, register, parent, layer="UI"):
		self.hWnd = register(self, layer)
		if parent:
			wndMgr.SetParent(self.hWnd, parent.hWnd)

	def Place(self, x, y, width=None, height=None):
		if width is not None:
			wndMgr.SetWindowSize(self.hWnd, width, height)
		wndMgr.SetWindowPosition(self.hWnd, x, y)
		wndMgr.Show(self.hWnd)
		return self

	def Destroy(self):
		if self.hWnd:
			wndMgr.Destroy(self.hWnd)
		self.hWnd = 0

class Picture(Window):
	def __init__(self, parent, fileName, scaleX=1.0, scaleY=1.0):
		Window.__init__(self, wndMgr.RegisterExpandedImageBox, parent)
		wndMgr.LoadImage(self.hWnd, fileName)
		wndMgr.SetScale(self.hWnd, scaleX, scaleY)

class Board(Window):
	# A filled panel that hands the Escape key, the close request and the keys no window with the
	# focus took to its screen.
	def __init__(self, screen, color):
		Window.__init__(self, wndMgr.RegisterBar, None)
		self.screen = screen
		wndMgr.SetColor(self.hWnd, color)

	def OnKeyDown(self, key):
		onKey = getattr(self.screen, "OnKey", None)
		return 1 if onKey and onKey(key) else 0

	def OnPressEscapeKey(self):
		self.screen.OnEscape()
		return 1

	def OnPressExitKey(self):
		self.screen.OnExit()
		return 1

class Text(Window):
	def __init__(self, parent, text, color=0xFFFFFFFF):
		Window.__init__(self, wndMgr.RegisterTextLine, parent)
		wndMgr.SetFontName(self.hWnd, FONT)
		wndMgr.SetFontColor(self.hWnd, color)
		wndMgr.SetText(self.hWnd, Bytes(text))

	def SetText(self, text):
		wndMgr.SetText(self.hWnd, Bytes(text))

def IsShiftDown():
	return app.IsPressed(app.DIK_LSHIFT) or app.IsPressed(app.DIK_RSHIFT)

# The visible characters of the IME's text before its caret: a typed '|' is kept as "||", one
# character on the screen (the caret's index counts what the line shows).
def ImeCaret():
	return len(ime.GetTextBeforeCursor(1024).replace("||", "|"))

class EditLine(Text):
	# A text line fed by the IME while it has the focus. The IME holds one text and one caret for
	# every line: a line that gets the focus gives the IME its own text and the caret it had when
	# it lost the focus (at the end of a text set from outside). Tab goes on to the next line the
	# window manager has in its focus order (the order the screen first focused its lines in);
	# Shift+Tab goes back along the screen's own order. Enter goes to the screen.
	MAX = 16
	def __init__(self, screen, parent, secret=False):
		Text.__init__(self, parent, "")
		self.screen = screen
		self.caret = 0
		wndMgr.SetSecret(self.hWnd, 1 if secret else 0)
		wndMgr.SetMax(self.hWnd, self.MAX)
		wndMgr.SetFocusable(self.hWnd, 1)

	def GetText(self):
		return wndMgr.GetText(self.hWnd)

	def SetText(self, text):
		wndMgr.SetText(self.hWnd, text)
		self.caret = len(text.replace("||", "|"))
		if wndMgr.IsFocus(self.hWnd):
			ime.SetText(text)
			ime.MoveEnd()

	def Focus(self):
		wndMgr.SetFocus(self.hWnd)

	# A press on the line or its field: the focus, and the caret at the character under the
	# pointer (the end when the press is right of the text).
	def FocusAtPointer(self):
		self.Focus()
		self.caret = wndMgr.GetCursorPosition(self.hWnd)
		ime.SetCursorPosition(self.caret)

	def OnSetFocus(self):
		ime.SetMax(self.MAX)
		ime.SetUserMax(self.MAX)
		ime.SetText(self.GetText())
		ime.SetCursorPosition(self.caret)
		ime.EnableCaptureInput()
		wndMgr.ShowCursor(self.hWnd)

	def OnKillFocus(self):
		self.caret = ImeCaret()
		ime.DisableCaptureInput()
		wndMgr.HideCursor(self.hWnd)

	def OnIMEUpdate(self):
		wndMgr.SetText(self.hWnd, ime.GetText())

	# Tab and Shift+Tab go along the screen's own order of its lines: the window manager's focus
	# history also keeps the lines of an earlier game (the chat's, the whispers'), which its Tab
	# would reach. A screen without an order leaves Tab to the window manager.
	def OnIMETab(self):
		step = getattr(self.screen, "PreviousLine" if IsShiftDown() else "NextLine", None)
		if not step:
			return 0
		step(self)
		return 1

	# The IME's Enter is left to the key: the key that goes on to the selection must not reach
	# the selection as well, which it would once the screens had changed under the IME's Enter.
	def OnIMEReturn(self):
		return 1

	def OnKeyDown(self, key):
		if key in (app.DIK_RETURN, app.DIK_NUMPADENTER):
			self.screen.Accept()
			return 1
		return 0

	def OnMouseLeftButtonDown(self):
		self.FocusAtPointer()
		return 1

class Field(Window):
	# The box an edit line sits in: a press anywhere on it gives the line the focus and puts its
	# caret under the pointer.
	def __init__(self, parent):
		Window.__init__(self, wndMgr.RegisterBar, parent)
		wndMgr.SetColor(self.hWnd, 0xFF101828)
		self.line = None

	def Hold(self, line):
		self.line = line
		return line

	def OnMouseLeftButtonDown(self):
		if self.line:
			self.line.FocusAtPointer()
		return 1

class Button(Window):
	# Up, under the pointer and pressed: three faces of one size.
	def __init__(self, parent, text, event, register=wndMgr.RegisterButton, image=SELECT + "button.sub",
			over=SELECT + "button_over.sub", down=SELECT + "button_down.sub"):
		Window.__init__(self, register, parent)
		wndMgr.SetUpVisual(self.hWnd, image)
		wndMgr.SetOverVisual(self.hWnd, over)
		wndMgr.SetDownVisual(self.hWnd, down)
		self.event = event
		self.label = Text(self, text) if text else None
		if self.label:
			wndMgr.AddFlag(self.label.hWnd, "not_pick")	# a press on the label is the button's
			wndMgr.SetWindowHorizontalAlign(self.label.hWnd, wndMgr.HORIZONTAL_ALIGN_CENTER)
			wndMgr.SetHorizontalAlign(self.label.hWnd, wndMgr.TEXT_HORIZONTAL_ALIGN_CENTER)
			self.label.Place(0, 3)

	def CallEvent(self):
		self.event()

	def Destroy(self):
		if self.label:
			self.label.Destroy()
		Window.Destroy(self)

# ---- the screens -------------------------------------------------------------------------------------

class Screen:
	# A screen or a board over one: the windows it made (Keep), destroyed in reverse order; Exit
	# ends the client.
	def Keep(self, window):
		self.windows.append(window)
		return window

	def OnExit(self):
		app.Exit()

	def Destroy(self):
		for window in reversed(self.windows):
			window.Destroy()
		self.windows = []

class LoginScreen(Screen):
	def __init__(self, flow):
		self.flow = flow
		self.windows = []
		self.background = self.Keep(Picture(None, TITLE + "background.jpg", WIDTH / 256.0, HEIGHT / 192.0)).Place(0, 0)
		self.board = self.Keep(Board(self, 0xC0182040)).Place(WIDTH // 2 - 180, HEIGHT // 2 - 110, 360, 220)
		self.Keep(Text(self.board, "Ruvak2", 0xFFF0C040)).Place(150, 14)
		self.Keep(Text(self.board, "ID")).Place(30, 62)
		self.idField = self.Keep(Field(self.board)).Place(130, 58, 200, 24)
		self.idLine = self.Keep(self.idField.Hold(EditLine(self, self.idField))).Place(6, 3)
		self.Keep(Text(self.board, "Password")).Place(30, 102)
		self.passwordField = self.Keep(Field(self.board)).Place(130, 98, 200, 24)
		self.passwordLine = self.Keep(self.passwordField.Hold(EditLine(self, self.passwordField, secret=True))).Place(6, 3)
		self.loginButton = self.Keep(Button(self.board, "Login", self.Accept)).Place(80, 160)
		self.exitButton = self.Keep(Button(self.board, "Exit", self.OnExit)).Place(216, 160)
		self.notice = self.Keep(Text(self.board, "", 0xFFF08060)).Place(30, 132)
		self.line = self.idLine
		self.connecting = False
		self.channels = None

	# The server's channels and their states, on a board over the login board: a radio button
	# each, the picked one down; a press on one picks it (the login part keeps the pick).
	def ShowChannels(self, lines, pickedPlace):
		if not self.channels:
			self.channels = self.Keep(Board(self, 0xC0182040)).Place(WIDTH // 2 - 180, HEIGHT // 2 - 226, 360, 104)
			self.Keep(Text(self.channels, "Ruvak2 Test", 0xFFF0C040)).Place(20, 12)
			self.channelRow = RadioRow(self.Keep, self.channels, 16, 36, [(i, line) for i, line in enumerate(lines)],
				dx=0, dy=24, onSelect=self.PickChannel)
			if self.current() is not self:
				wndMgr.Hide(self.channels.hWnd)
		for label, text in zip(self.channelRow.labels, lines):
			label.SetText(text)
		self.channelRow.Select(pickedPlace)

	# Another channel picked: the line of a refused one goes.
	def PickChannel(self, place):
		login = sys.modules.get("login")
		if login and place != self.channelRow.selected:
			self.notice.SetText("")
			login.PickChannel(place)

	# The up and down arrows pick the channel before or after (the edit lines leave them); Enter
	# that no line took goes on.
	def OnKey(self, key):
		if key in (app.DIK_RETURN, app.DIK_NUMPADENTER):
			self.Accept()
			return True
		step = {app.DIK_UP: -1, app.DIK_DOWN: 1}.get(key, 0)
		if not step or not self.channels:
			return False
		self.PickChannel(self.channelRow.selected + step)
		return True

	def current(self):
		return self.flow.current if hasattr(self.flow, "current") else self

	def Boards(self):
		return (self.background, self.board) + ((self.channels,) if self.channels else ())

	# The lines are focused last to first: the window manager's focus order (the one Tab follows)
	# then starts with the ID line's successor.
	def Show(self):
		for window in self.Boards():
			wndMgr.Show(window.hWnd)
		for line in reversed(self.Lines()):
			line.Focus()

	# No line keeps the focus (the window manager would hand it to the other line, which would
	# take the keys typed on the next screen).
	def Hide(self):
		for attempt in range(2):
			for line in self.Lines():
				wndMgr.KillFocus(line.hWnd)
		for window in self.Boards():
			wndMgr.Hide(window.hWnd)

	def Lines(self):
		return (self.idLine, self.passwordLine)

	def PreviousLine(self, line):
		lines = self.Lines()
		self.line = lines[(lines.index(line) - 1) % len(lines)]
		self.line.Focus()

	def NextLine(self, line):
		lines = self.Lines()
		self.line = lines[(lines.index(line) + 1) % len(lines)]
		self.line.Focus()

	def SetNotice(self, text):
		self.notice.SetText(text)
		self.connecting = False

	# With a test server the lines log in there (the selection opens when the server lists the
	# characters); without one two filled lines are enough to go on to the selection.
	def Accept(self):
		if self.connecting:
			return
		for line, what in ((self.idLine, "ID"), (self.passwordLine, "password")):
			if not line.GetText():
				self.line = line
				line.Focus()
				self.notice.SetText("Type your %s." % what)
				return
		dbg.Tracen("login screen: %s logs in" % self.idLine.GetText())
		# The line comes first: a server that cannot be reached answers within the call.
		login = sys.modules.get("login")
		if login and login.IsOnline():
			refusal = login.ChannelRefusal()
			if refusal:
				self.notice.SetText(refusal)
				return
			self.connecting = True
			self.notice.SetText("Connecting...")
			login.LogIn(self.idLine.GetText(), self.passwordLine.GetText())
			return
		self.flow.OpenSelection()

	def OnEscape(self):
		self.OnExit()

def ReadCharacters():
	# "name level [race]" per line (race 0, the player race, when the line names none); the
	# sample's characters.
	characters = []
	if not pack.Exist("etc/characters.txt"):
		dbg.TraceError("screens: etc/characters.txt is missing from the packs")
		return characters
	for line in pack.Get("etc/characters.txt").decode("cp1254").splitlines():
		words = line.split()
		if len(words) in (2, 3) and not line.startswith("#") and all(word.isdigit() for word in words[1:]):
			characters.append((words[0], int(words[1]), int(words[2]) if len(words) == 3 else 0))
	return characters[:4]

def HasRaces():
	races = sys.modules.get("races")
	return bool(races and races.IsRegistered())

# The races a new character can take (the sample registers the blue and the red player race) and
# its shapes.
RACES = ((0, "Blue"), (1, "Red"))
SHAPES = ((0, "Shape 1"), (1, "Shape 2"))
NEW_CHARACTER_STATS = (5, 5, 5, 5)
SLOTS = 4

class PickText(Text):
	# A radio button's name: a press on it picks as a press on the button does (the line takes
	# the size of its text, so that the pointer finds it).
	def __init__(self, parent, text, onPress):
		Text.__init__(self, parent, text)
		self.onPress = onPress
		self.Fit()

	def SetText(self, text):
		Text.SetText(self, text)
		self.Fit()

	def Fit(self):
		width, height = wndMgr.GetTextSize(self.hWnd)
		wndMgr.SetWindowSize(self.hWnd, width, height)

	def OnMouseLeftButtonDown(self):
		self.onPress()
		return 1

class RadioRow:
	# Radio buttons in a row (or a column, by the step dx, dy); the pressed one is the choice, or
	# with onSelect the pressed one's place goes there and Show puts the choice down.
	def __init__(self, keep, parent, x, y, choices, dx=110, dy=0, onSelect=None):
		self.buttons = []
		self.labels = []
		self.values = [value for value, name in choices]
		for index, (value, name) in enumerate(choices):
			radio = keep(Button(parent, "", lambda i=index: (onSelect or self.Select)(i), wndMgr.RegisterRadioButton,
				SELECT + "radio.sub", SELECT + "radio_over.sub", SELECT + "radio_down.sub"))
			radio.Place(x + dx * index, y + dy * index)
			self.labels.append(keep(PickText(parent, name, lambda i=index: (onSelect or self.Select)(i))).Place(x + dx * index + 30, y + dy * index + 4))
			self.buttons.append(radio)
		self.Select(0)

	def Select(self, index):
		for i, radio in enumerate(self.buttons):
			if i == index:
				wndMgr.Down(radio.hWnd)
			else:
				wndMgr.SetUp(radio.hWnd)
		self.selected = index

	def Value(self):
		return self.values[self.selected]

class CreateBoard(Screen):
	# A new character of the server's account: its name, race and shape; Enter or "Create" asks the
	# server (net.SendCreateCharacterPacket), Escape or "Cancel" goes back to the selection.
	def __init__(self, select, slot):
		self.select = select
		self.slot = slot
		self.windows = []
		keep = self.Keep
		self.board = keep(Board(self, 0xF0101830)).Place(WIDTH // 2 - 170, HEIGHT // 2 - 120, 340, 240)
		keep(Text(self.board, "New character", 0xFFF0C040)).Place(20, 14)
		keep(Text(self.board, "Name")).Place(20, 52)
		self.nameField = keep(Field(self.board)).Place(100, 48, 200, 24)
		self.nameLine = keep(self.nameField.Hold(EditLine(self, self.nameField))).Place(6, 3)
		keep(Text(self.board, "Race")).Place(20, 92)
		self.race = RadioRow(keep, self.board, 100, 88, RACES)
		keep(Text(self.board, "Shape")).Place(20, 132)
		self.shape = RadioRow(keep, self.board, 100, 128, SHAPES)
		self.notice = keep(Text(self.board, "", 0xFFF08060)).Place(20, 170)
		keep(Button(self.board, "Create", self.Accept)).Place(60, 200)
		keep(Button(self.board, "Cancel", self.OnEscape)).Place(200, 200)
		self.nameLine.Focus()

	def Lines(self):
		return (self.nameLine,)

	def PreviousLine(self, line):
		line.Focus()

	def Accept(self):
		name = self.nameLine.GetText()
		if not name:
			self.notice.SetText("Type a name.")
			return
		import net
		dbg.Tracen("select screen: creating %s" % name)
		self.notice.SetText("Creating...")
		net.SendCreateCharacterPacket(self.slot, name, self.race.Value(), self.shape.Value(), *NEW_CHARACTER_STATS)

	def OnKey(self, key):
		return False

	def OnEscape(self):
		self.select.CloseDialog()

	def Destroy(self):
		for attempt in range(2):
			wndMgr.KillFocus(self.nameLine.hWnd)
		Screen.Destroy(self)

class ConfirmBoard(Screen):
	# "Delete NAME?": Enter or "Yes" asks the server (net.SendDestroyCharacterPacket), Escape or
	# "No" keeps the character.
	def __init__(self, select, character):
		self.select = select
		self.character = character
		self.windows = []
		self.board = self.Keep(Board(self, 0xF0101830)).Place(WIDTH // 2 - 150, HEIGHT // 2 - 60, 300, 120)
		self.Keep(Text(self.board, "Delete %s?" % character[0], 0xFFF0C040)).Place(20, 20)
		self.Keep(Button(self.board, "Yes", self.Accept)).Place(40, 76)
		self.Keep(Button(self.board, "No", self.OnEscape)).Place(180, 76)

	def Accept(self):
		import net
		dbg.Tracen("select screen: deleting %s" % self.character[0])
		net.SendDestroyCharacterPacket(self.character[3], "")
		self.select.CloseDialog()

	def OnKey(self, key):
		if key in (app.DIK_RETURN, app.DIK_NUMPADENTER):
			self.Accept()
		return True

	def OnEscape(self):
		self.select.CloseDialog()

class SelectScreen(Screen):
	def __init__(self, flow, characters):
		self.flow = flow
		self.windows = []
		self.characters = characters
		self.dialog = None
		self.background = self.Keep(Picture(None, TITLE + "background.jpg", WIDTH / 256.0, HEIGHT / 192.0)).Place(0, 0)
		self.board = self.Keep(Board(self, 0xC0182040)).Place(WIDTH // 2 - 300, HEIGHT // 2 - 180, 600, 360)
		self.Keep(Text(self.board, "Characters", 0xFFF0C040)).Place(30, 16)
		self.radios = []
		self.selected = -1
		for index, (name, level, race) in enumerate(character[:3] for character in characters):
			radio = self.Keep(Button(self.board, "", lambda i=index: self.Select(i), wndMgr.RegisterRadioButton,
				SELECT + "radio.sub", SELECT + "radio_over.sub", SELECT + "radio_down.sub"))
			radio.Place(30, 56 + 44 * index)
			self.Keep(Text(self.board, "%s   Lv. %d" % (name, level))).Place(64, 60 + 44 * index)
			self.radios.append(radio)
		self.choice = self.Keep(Text(self.board, ""))
		self.choice.Place(30, 250)
		self.preview = self.Keep(Window(wndMgr.RegisterRenderTarget, self.board)).Place(310, 40, 256, 192)
		wndMgr.SetRenderTarget(self.preview.hWnd, PREVIEW_TARGET)
		renderTarget.SetBackground(PREVIEW_TARGET, SELECT + "preview.jpg")
		renderTarget.SetVisibility(PREVIEW_TARGET, True)
		self.Keep(Button(self.board, "Start", self.Start)).Place(300, 300)
		self.Keep(Button(self.board, "Back", self.Back)).Place(390, 300)
		self.Keep(Button(self.board, "Exit", self.OnExit)).Place(480, 300)
		# The server's account: a new character in a free place, and the deletion of the picked one.
		self.notice = None
		if any(len(character) > 3 for character in characters):
			self.Keep(Button(self.board, "New", self.New)).Place(30, 300)
			self.Keep(Button(self.board, "Delete", self.Delete)).Place(120, 300)
			self.notice = self.Keep(Text(self.board, "", 0xFFF08060)).Place(30, 276)
		if characters:
			self.Select(0)

	def SetNotice(self, text):
		if self.notice:
			self.notice.SetText(text)

	def New(self):
		taken = [character[3] for character in self.characters]
		free = [slot for slot in range(SLOTS) if slot not in taken]
		if self.dialog:
			return
		if not free:
			self.SetNotice("No free place for a new character.")
			return
		self.dialog = CreateBoard(self, free[0])

	def Delete(self):
		if self.dialog or self.selected < 0:
			return
		self.dialog = ConfirmBoard(self, self.characters[self.selected])

	def CloseDialog(self):
		if self.dialog:
			self.dialog.Destroy()
			self.dialog = None

	def Select(self, index):
		for i, radio in enumerate(self.radios):
			if i == index:
				wndMgr.Down(radio.hWnd)
			else:
				wndMgr.SetUp(radio.hWnd)
		self.selected = index
		name, level, race = self.characters[index][:3]
		self.choice.SetText("Selected: %s" % name)
		# The preview shows the selected character's race, once the races are registered.
		if HasRaces():
			renderTarget.SelectModel(PREVIEW_TARGET, race)

	# A server's character (name, level, race, slot) is asked for; the game starts when the
	# server says where it stands.
	def Start(self):
		if self.selected < 0:
			return
		character = self.characters[self.selected]
		dbg.Tracen("select screen: %s starts" % character[0])
		if len(character) > 3:
			import net
			net.SendSelectCharacterPacket(character[3])
			self.flow.chosen = character[:3]
			return
		self.flow.StartGame(character)

	# Back to the login screen: with a server the game link goes (the next login is a new one).
	def Back(self):
		login = sys.modules.get("login")
		if login and login.server:
			import net
			net.Disconnect()
		self.flow.OpenLogin()

	# The up and left arrows pick the character before, the down and right arrows the one after
	# (staying at the ends); Enter starts with the picked one. Escape goes back (OnEscape).
	def OnKey(self, key):
		if self.dialog:
			return self.dialog.OnKey(key)
		if key in (app.DIK_RETURN, app.DIK_NUMPADENTER):
			self.Start()
			return True
		step = {app.DIK_UP: -1, app.DIK_LEFT: -1, app.DIK_DOWN: 1, app.DIK_RIGHT: 1}.get(key, 0)
		if not step:
			return False
		if self.radios:
			self.Select(max(0, min(len(self.radios) - 1, self.selected + step)))
		return True

	def OnEscape(self):
		if self.dialog:
			self.dialog.OnEscape()
			return
		self.Back()

	def Show(self):
		for window in (self.background, self.board):
			wndMgr.Show(window.hWnd)
		renderTarget.SetVisibility(PREVIEW_TARGET, True)

	def Hide(self):
		for window in (self.background, self.board):
			wndMgr.Hide(window.hWnd)
		renderTarget.SetVisibility(PREVIEW_TARGET, False)

	def Destroy(self):
		self.CloseDialog()
		Screen.Destroy(self)

class Flow:
	def __init__(self):
		wndMgr.SetScreenSize(WIDTH, HEIGHT)
		ime.Enable()
		self.login = LoginScreen(self)
		self.select = SelectScreen(self, ReadCharacters())
		self.select.Hide()
		self.login.Show()
		self.current = self.login
		self.chosen = None
		self.selectionOpened = 0	# how many times the selection was shown

	def OpenSelection(self):
		self.login.Hide()
		self.select.Show()
		self.current = self.select
		self.selectionOpened += 1

	# The server's characters in place of the sample's.
	def OpenServerSelection(self, characters):
		# Back from the game (the server's selection phase): the game's parts let go of the world.
		game, systemmenu = sys.modules.get("map"), sys.modules.get("systemmenu")
		if game and game.opened and systemmenu:
			systemmenu.LeaveGame()
		self.select.Destroy()
		self.select = SelectScreen(self, characters)
		self.login.SetNotice("")
		self.OpenSelection()

	# The account's characters after a creation or a deletion: the created one is picked.
	def RefreshServerSelection(self, characters, what):
		names = [character[0] for character in self.select.characters]
		self.select.Destroy()
		self.select = SelectScreen(self, characters)
		self.select.Show()
		self.current = self.select
		created = [i for i, character in enumerate(characters) if character[0] not in names]
		if what == "created" and created:
			self.select.Select(created[0])
		dbg.Tracen("select screen: %s, %d characters" % (what, len(characters)))

	def CreateFailed(self, line):
		if self.select.dialog and hasattr(self.select.dialog, "notice"):
			self.select.dialog.notice.SetText(line)

	# A link lost in the game (or while it loads) leaves the game for the login screen.
	def LoginFailed(self, line):
		if self.current is None:
			systemmenu = sys.modules.get("systemmenu")
			if systemmenu:
				systemmenu.LeaveGame()
		if self.current is not self.login:
			self.OpenLogin()
		self.login.SetNotice(line)

	def OpenLogin(self):
		self.select.Hide()
		self.login.Show()
		self.current = self.login

	# The screens step aside for the game frame; the map part opens the world with the picked
	# character (name, level, race) as the main one.
	def StartGame(self, character, position=None):
		self.select.Hide()
		self.current = None
		game = sys.modules.get("map")
		loadingscreen = sys.modules.get("loadingscreen")
		if loadingscreen and game and not game.opened:
			loadingscreen.Begin(game.MAP_NAME)
		if game and hasattr(game, "Enter"):
			game.Enter(character, position)

	# The server's main character stands at (x, y), global map units.
	def StartServerGame(self, x, y):
		self.StartGame(self.chosen or ("", 0, 0), (x, y))

	def Destroy(self):
		self.select.Destroy()
		self.login.Destroy()

# ---- running by itself: fill the lines, go on, pick the second character, a shot of each -------------

def SaveShot(name):
	success, path = grp.SaveScreenShotToPath("%s-" % name)
	if success:
		dbg.Tracen("%s screen shot: %s" % (name, path))
		print("%s screen shot: %s" % (name, path), flush=True)

class AutoRun:
	# Counted in drawn frames: a shot is taken by the frame after its request. The login
	# screen's steps count from the start, the selection's from the frame it opened (at once
	# without a server, when the server listed the characters with one).
	# The selection's shot waits for the preview model to have faded in.
	STEPS = ((4, "type"), (8, "shot login"), (14, "accept"))
	SELECT_STEPS = ((4, "pick"), (34, "shot select"), (38, "start"))
	ID, PASSWORD = "hero_id", "secret"

	def __init__(self, flow):
		self.flow = flow
		self.frames = 0
		self.selectFrames = 0

	def Render(self):
		self.frames += 1
		selecting = self.flow.selectionOpened == 1	# opened by an earlier frame
		for frame, step in self.STEPS:
			if frame == self.frames:
				self.Step(step)
		if selecting and self.selectFrames < self.SELECT_STEPS[-1][0]:
			self.selectFrames += 1
			for frame, step in self.SELECT_STEPS:
				if frame == self.selectFrames:
					self.Step(step)

	def Step(self, step):
		login = self.flow.login
		if step == "type":
			login.idLine.SetText(self.ID)
			login.passwordLine.SetText(self.PASSWORD)
		elif step == "shot login":
			SaveShot("login")
		elif step == "accept":
			login.Accept()
		elif step == "pick" and len(self.flow.select.radios) > 1:
			self.flow.select.Select(1)
		elif step == "shot select":
			SaveShot("select")
		elif step == "start":
			self.flow.select.Start()

def HasFrameLimit():
	main = sys.modules.get("__main__")
	words = (getattr(main, "__COMMAND_LINE__", "") if main else "").split()
	return "--frames" in words

# The world's run by itself (worldrun.py) goes through the screens in its own way.
def IsWorldRun():
	main = sys.modules.get("__main__")
	return "--status-port" in (getattr(main, "__COMMAND_LINE__", "") if main else "").split()

# The part of the sample flow.
flow = None
autoRun = None

def Open():
	global flow, autoRun
	flow = Flow()
	autoRun = AutoRun(flow) if HasFrameLimit() and not IsWorldRun() else None

def Render():
	if autoRun:
		autoRun.Render()

def Close():
	global flow, autoRun
	autoRun = None
	if flow:
		flow.Destroy()
		flow = None
