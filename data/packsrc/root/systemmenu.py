# The system menu of the sample's game: Escape in the game (the game window's) opens it and closes
# it again. A board in the middle of the screen, with the settings the sample shows plainly: the
# music's and the sounds' volume ("-" and "+", the music in tenths, the sounds in five steps) and
# the frame-rate line (SHOW_FPS, on or off). A change applies at once (systemSetting.ApplyConfig)
# and is saved ("ruvak2.cfg", systemSetting.SaveConfig); opening and closing the menu writes
# nothing. "Continue" closes it, "Selection" leaves the game for the selection and "Exit" ends
# the client. With a test server the way back goes through the server (net.ExitGame: the server
# sends the client to its selection phase, whose screen then opens) and the way out too
# (net.ExitApplication, and the client ends a little later should the server not end it);
# without one the game's parts let go of the world and the selection screen shows again, so that
# Start enters the game once more.
import sys
import app
import dbg
import grp
import net
import systemSetting
import wndMgr

# The screen's size is the settings' ("ruvak2.cfg" WIDTH and HEIGHT): the window, the picture and
# the pointer all have it.
WIDTH, HEIGHT = systemSetting.GetWidth(), systemSetting.GetHeight()
BOARD_WIDTH, BOARD_HEIGHT = 360, 240
MUSIC_STEP = 0.1
SOUND_STEPS = 5
EXIT_FALLBACK_FRAMES = 60

# The game's parts that hold the world, let go of in this order when the game is left.
GAME_PARTS = ("gamewindow", "chatwindow", "characters", "map")

def Part(name):
	return sys.modules.get(name)

def IsOnline():
	login = Part("login")
	return bool(login and login.IsOnline())

def InGame():
	game = Part("map")
	return bool(game and game.opened)

def Note(text):
	dbg.Tracen("system menu: " + text)

class Board:
	# The menu's panel over the game frame: it draws itself in the interface's state (the game
	# frame, drawn by a window under it, leaves the game's), and hands Escape and the close
	# request to the menu.
	def __init__(self, menu, x, y, width, height):
		self.menu = menu
		self.x, self.y, self.width, self.height = x, y, width, height
		self.hWnd = wndMgr.Register(self, "UI")
		wndMgr.SetWindowSize(self.hWnd, width, height)
		wndMgr.SetWindowPosition(self.hWnd, x, y)

	def OnRender(self):
		grp.SetInterfaceRenderState()
		grp.SetColor(grp.GenerateColor(0.09, 0.12, 0.25, 0.9))
		grp.RenderBar(self.x, self.y, self.width, self.height)
		grp.SetColor(grp.GenerateColor(0.94, 0.75, 0.25, 1.0))
		grp.RenderBox(self.x, self.y, self.width, self.height)

	def OnPressEscapeKey(self):
		self.menu.OnEscape()
		return 1

	def OnPressExitKey(self):
		self.menu.OnExit()
		return 1

	def Destroy(self):
		if self.hWnd:
			wndMgr.Destroy(self.hWnd)
		self.hWnd = 0

class Menu:
	def __init__(self):
		screens = Part("screens")
		self.windows = []
		self.board = self.Keep(Board(self, (WIDTH - BOARD_WIDTH) // 2, (HEIGHT - BOARD_HEIGHT) // 2, BOARD_WIDTH, BOARD_HEIGHT))
		self.Keep(screens.Text(self.board, "System", 0xFFF0C040)).Place(20, 14)
		self.Keep(screens.Text(self.board, "Music")).Place(20, 53)
		self.music = self.Keep(screens.Text(self.board, "")).Place(110, 53)
		self.Keep(screens.Button(self.board, "-", lambda: self.StepMusic(-1))).Place(170, 50)
		self.Keep(screens.Button(self.board, "+", lambda: self.StepMusic(1))).Place(260, 50)
		self.Keep(screens.Text(self.board, "Sound")).Place(20, 87)
		self.sound = self.Keep(screens.Text(self.board, "")).Place(110, 87)
		self.Keep(screens.Button(self.board, "-", lambda: self.StepSound(-1))).Place(170, 84)
		self.Keep(screens.Button(self.board, "+", lambda: self.StepSound(1))).Place(260, 84)
		self.Keep(screens.Text(self.board, "FPS line")).Place(20, 121)
		self.fps = self.Keep(screens.Button(self.board, "", self.ToggleFrameRate)).Place(170, 118)
		self.fpsLabel = self.Keep(screens.Text(self.fps, ""))
		wndMgr.AddFlag(self.fpsLabel.hWnd, "not_pick")
		wndMgr.SetWindowHorizontalAlign(self.fpsLabel.hWnd, wndMgr.HORIZONTAL_ALIGN_CENTER)
		wndMgr.SetHorizontalAlign(self.fpsLabel.hWnd, wndMgr.TEXT_HORIZONTAL_ALIGN_CENTER)
		self.fpsLabel.Place(0, 3)
		self.Keep(screens.Text(self.board, "Graphics")).Place(20, 155)
		self.Keep(screens.Button(self.board, "...", self.ShowGraphics)).Place(170, 152)
		self.Keep(screens.Button(self.board, "Continue", HideMenu)).Place(30, 190)
		self.Keep(screens.Button(self.board, "Selection", BackToSelection)).Place(140, 190)
		self.Keep(screens.Button(self.board, "Exit", ExitClient)).Place(250, 190)
		self.graphics = GraphicsBoard(self)
		self.Refresh()

	def Keep(self, window):
		self.windows.append(window)
		return window

	def Refresh(self):
		self.music.SetText("%d %%" % int(round(systemSetting.GetMusicVolume() * 100.0)))
		self.sound.SetText("%d / %d" % (systemSetting.GetSoundVolume(), SOUND_STEPS))
		self.fpsLabel.SetText("On" if systemSetting.GetGraphicOption("SHOW_FPS") == 1 else "Off")

	# The user's change: applied, saved and shown.
	def Changed(self, what):
		systemSetting.ApplyConfig()
		saved = systemSetting.SaveConfig()
		Note("%s changed%s" % (what, "" if saved else "; the settings could not be saved"))
		self.Refresh()

	def StepMusic(self, direction):
		volume = systemSetting.GetMusicVolume()
		steps = int(round(volume / MUSIC_STEP)) + direction
		new = max(0, min(10, steps)) * MUSIC_STEP
		if abs(new - volume) < 0.001:
			return
		systemSetting.SetMusicVolume(new)
		self.Changed("music volume")

	def StepSound(self, direction):
		level = systemSetting.GetSoundVolume()
		new = max(0, min(SOUND_STEPS, level + direction))
		if new == level:
			return
		systemSetting.SetSoundVolumef(float(new) / SOUND_STEPS)
		self.Changed("sound volume")

	def ToggleFrameRate(self):
		on = systemSetting.GetGraphicOption("SHOW_FPS") == 1
		systemSetting.SetGraphicOption("SHOW_FPS", 0 if on else 1)
		self.Changed("SHOW_FPS")

	def Show(self):
		self.graphics.Hide()
		wndMgr.Show(self.board.hWnd)
		wndMgr.SetTop(self.board.hWnd)
		wndMgr.SetFocus(self.board.hWnd)
		self.Refresh()

	def Hide(self):
		self.graphics.Hide()
		wndMgr.KillFocus(self.board.hWnd)
		wndMgr.Hide(self.board.hWnd)

	def IsShown(self):
		return wndMgr.IsShow(self.board.hWnd) or self.graphics.IsShown()

	# The graphics settings in the menu's place; their Escape or "Back" brings the menu back.
	def ShowGraphics(self):
		wndMgr.KillFocus(self.board.hWnd)
		wndMgr.Hide(self.board.hWnd)
		self.graphics.Show()

	# The board's keys: Escape closes, the close request ends the client.
	def OnEscape(self):
		HideMenu()

	def OnExit(self):
		ExitClient()

	def Destroy(self):
		self.graphics.Destroy()
		for window in reversed(self.windows):
			window.Destroy()
		self.windows = []

class GraphicsBoard:
	# The graphics settings of the systemSetting module: the resolution (the display's modes),
	# the window mode and the texture quality (TEX_QUALITY 0 keeps every texture level; 1 and 2
	# leave out the largest levels of big textures). Each change is saved at once ("ruvak2.cfg")
	# and takes effect at the next start, as the board says.
	QUALITIES = ("High", "Medium", "Low")

	def __init__(self, menu):
		screens = Part("screens")
		self.menu = menu
		self.windows = []
		self.board = self.Keep(Board(self, (WIDTH - BOARD_WIDTH) // 2, (HEIGHT - BOARD_HEIGHT) // 2, BOARD_WIDTH, BOARD_HEIGHT))
		self.Keep(screens.Text(self.board, "Graphics", 0xFFF0C040)).Place(20, 14)
		self.Keep(screens.Text(self.board, "(at the next start)", 0xFFA0A0A0)).Place(120, 14)
		self.Keep(screens.Text(self.board, "Resolution")).Place(20, 53)
		self.resolution = self.Keep(screens.Text(self.board, "")).Place(110, 53)
		self.Keep(screens.Button(self.board, "<", lambda: self.StepResolution(-1))).Place(190, 50)
		self.Keep(screens.Button(self.board, ">", lambda: self.StepResolution(1))).Place(270, 50)
		self.Keep(screens.Text(self.board, "Window")).Place(20, 87)
		self.window = self.Keep(screens.Text(self.board, "")).Place(110, 87)
		self.Keep(screens.Button(self.board, "Change", self.ToggleWindowed)).Place(230, 84)
		self.Keep(screens.Text(self.board, "Textures")).Place(20, 121)
		self.quality = self.Keep(screens.Text(self.board, "")).Place(110, 121)
		self.Keep(screens.Button(self.board, "<", lambda: self.StepQuality(-1))).Place(190, 118)
		self.Keep(screens.Button(self.board, ">", lambda: self.StepQuality(1))).Place(270, 118)
		self.Keep(screens.Button(self.board, "Back", self.Back)).Place(140, 190)
		self.Hide()

	def Keep(self, window):
		self.windows.append(window)
		return window

	def Refresh(self):
		width, height, bpp = systemSetting.GetCurrentResolution()
		self.resolution.SetText("%d x %d" % (width, height))
		self.window.SetText("Window" if systemSetting.GetGraphicOption("WINDOWED") else "Full screen")
		quality = systemSetting.GetGraphicOption("TEX_QUALITY")
		self.quality.SetText(self.QUALITIES[quality] if 0 <= quality < len(self.QUALITIES) else "%d" % quality)

	def Changed(self, what):
		saved = systemSetting.SaveConfig()
		Note("%s changed%s" % (what, "" if saved else "; the settings could not be saved"))
		self.Refresh()

	# The next or the previous of the display's modes (the list the settings allow).
	def StepResolution(self, direction):
		count = systemSetting.GetResolutionCount()
		current = systemSetting.GetCurrentResolution()
		modes = [systemSetting.GetResolution(i) for i in range(count)]
		at = next((i for i, mode in enumerate(modes) if mode[:2] == current[:2]), -1)
		new = max(0, min(count - 1, at + direction)) if at >= 0 else 0
		if count == 0 or new == at:
			return
		systemSetting.SetGraphicOption("RESOLUTION", new)
		self.Changed("resolution")

	def ToggleWindowed(self):
		systemSetting.SetGraphicOption("WINDOWED", 0 if systemSetting.GetGraphicOption("WINDOWED") else 1)
		self.Changed("window mode")

	def StepQuality(self, direction):
		quality = systemSetting.GetGraphicOption("TEX_QUALITY")
		new = max(0, min(len(self.QUALITIES) - 1, quality + direction))
		if new == quality:
			return
		systemSetting.SetGraphicOption("TEX_QUALITY", new)
		self.Changed("texture quality")

	def Show(self):
		wndMgr.Show(self.board.hWnd)
		wndMgr.SetTop(self.board.hWnd)
		wndMgr.SetFocus(self.board.hWnd)
		self.Refresh()

	def Hide(self):
		wndMgr.KillFocus(self.board.hWnd)
		wndMgr.Hide(self.board.hWnd)

	def IsShown(self):
		return wndMgr.IsShow(self.board.hWnd)

	def Back(self):
		self.menu.Show()

	def OnEscape(self):
		self.Back()

	def OnExit(self):
		ExitClient()

	def Destroy(self):
		for window in reversed(self.windows):
			window.Destroy()
		self.windows = []

menu = None
exitFrames = 0
leaving = False	# the server was asked for the selection

def IsOpen():
	return bool(menu and menu.IsShown())

def OpenMenu():
	global menu
	if not InGame():
		return
	if not menu:
		# The game's frame goes under the interface's windows first, so that the board shows over it.
		effects = Part("effects")
		if effects and hasattr(effects, "DrawAsWindow"):
			effects.DrawAsWindow()
		menu = Menu()
	menu.Show()
	Note("open")

def HideMenu():
	if menu and menu.IsShown():
		menu.Hide()
		Note("closed")
		gamewindow = Part("gamewindow")
		if gamewindow and gamewindow.window:
			gamewindow.window.Focus()

# Escape in the game.
def Toggle():
	if IsOpen():
		HideMenu()
	else:
		OpenMenu()

# The game's parts let go of the world: the game window, the chat window, the characters and the
# map; the item windows hide and the loading screen goes.
def LeaveGame():
	global leaving
	leaving = False
	if menu:
		menu.Hide()
	for name in GAME_PARTS:
		part = Part(name)
		leave = getattr(part, "Leave", None) or getattr(part, "Close", None)
		if leave:
			leave()
	# The windows the game's calls opened: the trades, the guild's, the whispers, the quest boxes.
	for name in ("tradewindow", "guildwindow", "whisperwindow", "quests"):
		endGame = getattr(Part(name), "EndGame", None)
		if endGame:
			endGame()
	# The item windows the sample opened over the game.
	inventory = Part("inventory")
	for window in getattr(inventory, "windows", {}).values():
		hide = getattr(window, "Hide", None)
		if hide:
			hide()
	loadingscreen = Part("loadingscreen")
	if loadingscreen:
		loadingscreen.End()
	effects = Part("effects")
	if effects and hasattr(effects, "Leave"):
		effects.Leave()
	Note("left the game")

def BackToSelection():
	global leaving
	if IsOnline():
		if not leaving:
			leaving = True
			Note("asking the server for the selection")
			net.ExitGame()
		return
	LeaveGame()
	screens = Part("screens")
	if screens and screens.flow:
		screens.flow.OpenSelection()

def ExitClient():
	global exitFrames
	Note("exit")
	if IsOnline():
		net.ExitApplication()
		exitFrames = 1
		return
	app.Exit()

def Render():
	global exitFrames
	if exitFrames:
		exitFrames += 1
		if exitFrames > EXIT_FALLBACK_FRAMES:
			app.Exit()

def Close():
	global menu
	if menu:
		menu.Destroy()
		menu = None
