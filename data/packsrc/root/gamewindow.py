# The game window of the sample flow: once the map is open, a window over the whole screen on the
# game layer ("game", the window the window manager gives the game's focus back to) takes the
# keys and mouse buttons that no interface window takes and hands them to the player: the arrow
# keys walk (Ctrl with them), Space attacks, the left and right buttons run their mouse functions
# (a press on the ground walks there, on a monster attacks it), 1 to 8 use the quick bar's slots
# Enter opens the chat's input line and G picks up what lies close. The player's notifications come to this part
# (player.SetGameWindow) and are noted.
# The main character's skill slots 1 and 2 hold two of the sample's skills (the interface gives a
# character its skills by slot; a server teaches their levels). Without a test server the sample's
# own main character also takes a sword, enough SP to use them and no level limit (the quick bar
# shows the skill slots), and a run with a frame limit plays by itself once the map is open: it walks up by
# the arrow key, presses on the wolf (the player walks to it and attacks), uses the melee skill
# through the quick bar (it waits until the wolf is within its reach) and saves a picture mid
# cool-down ("game-player-...jpg", after the map part's own); just after the map part's picture it
# saves one of the main character's swung arms ("game-walk-...jpg").
# The trade windows (tradewindow.py) go with the game window: it loads them and hands them its frames.
# C opens and closes the character window (characterwindow.py), K the skill window (skillwindow.py),
# I the inventory and the equipment, Q the quest list. Escape reaches this window after the shown
# interface windows (each board closes at Escape, the top one first): the system menu opens once
# none is left.
import sys
import app
import dbg
import grp
import player
import wndMgr

main = sys.modules.get("__main__")
tradewindow = sys.modules.get("tradewindow") or main.LoadModule("tradewindow")

# The sample's skills by skill slot (the quick bar shows these slots in its first slots): the
# melee "Uclu Kesik" (it needs its target within reach) and the standing toggle "Ofke".
SKILLS = ((1, 1), (2, 3))
SAMPLE_SP = 500
# The rest of the points the server would give the sample's own main character (its level is the
# picked character's): its HP, experience against the level's need, the four stats and the stat
# points still to spend.
SAMPLE_POINTS = ((player.HP, 420), (player.MAX_HP, 600), (player.EXP, 1250), (player.NEXT_EXP, 4000),
	(player.ST, 12), (player.HT, 8), (player.DX, 6), (player.IQ, 4), (player.STAT, 3))
# The melee skill takes a sword in the hand: the sample's sword (vnum 10) in the weapon cell.
SAMPLE_SWORD = 10
WEAPON_CELL = player.EQUIPMENT_SLOT_START + 4

WALK_KEYS = (app.DIK_UP, app.DIK_DOWN, app.DIK_LEFT, app.DIK_RIGHT, app.DIK_LCONTROL, app.DIK_RCONTROL)
QUICK_KEYS = dict((app.DIK_1 + number, number) for number in range(8))
WINDOW_KEYS = {app.DIK_C: "characterwindow", app.DIK_K: "skillwindow"}
# I shows and hides the inventory with the equipment, Q the quest list (under the quest box, or alone without one).
ITEM_KEY, QUEST_LIST_KEY = app.DIK_I, app.DIK_Q

# The run by itself, counted in frames from the map's opening (its own picture is taken at 40).
AUTO_STEPS = ((6, "walk"), (18, "stop"), (20, "press wolf"), (22, "release"), (30, "skill"), (41, "walk picture"), (44, "picture"))

NOTES = []

def Note(text):
	NOTES.append(text)
	del NOTES[:-64]
	dbg.Tracen("game window: " + text)

def Part(name):
	return sys.modules.get(name)

def IsOnline():
	login = Part("login")
	return bool(login and login.IsOnline())

def CommandLineWords():
	main = sys.modules.get("__main__")
	return (getattr(main, "__COMMAND_LINE__", "") if main else "").split()

class Notifications:
	# The player's calls (cannot shoot, cool times cleared, the target boards ...): noted.
	def __getattr__(self, name):
		if name.startswith("__"):
			raise AttributeError(name)
		return lambda *args: Note("%s%r" % (name, args))

class GameWindow:
	# The handler of the window over the game: what no interface window takes.
	def __init__(self):
		self.hWnd = wndMgr.Register(self, "GAME")
		wndMgr.SetName(self.hWnd, "game")
		wndMgr.SetWindowSize(self.hWnd, wndMgr.GetScreenWidth(), wndMgr.GetScreenHeight())
		wndMgr.SetWindowPosition(self.hWnd, 0, 0)
		wndMgr.Show(self.hWnd)
		wndMgr.SetFocus(self.hWnd)

	def OnKeyDown(self, key):
		chatwindow = Part("chatwindow")
		if chatwindow and chatwindow.IsTyping():
			chatwindow.OnTypingKey(key)
			return 1
		if key in WALK_KEYS:
			player.SetSingleDIKKeyState(key, True)
		elif key == app.DIK_SPACE:
			player.SetAttackKeyState(True)
		elif key == app.DIK_G:
			player.PickCloseItem()
		elif key in QUICK_KEYS:
			quickbar = Part("quickbar")
			if quickbar:
				quickbar.Use(QUICK_KEYS[key])
		elif key == app.DIK_RETURN and chatwindow:
			if not chatwindow.TakeSentByReturn():
				chatwindow.OpenInput()
		elif key in WINDOW_KEYS and Part(WINDOW_KEYS[key]):
			Part(WINDOW_KEYS[key]).Toggle()
		elif key == ITEM_KEY and Part("inventorywindow"):
			Part("inventorywindow").ToggleItemWindows()
		elif key == QUEST_LIST_KEY and Part("quests"):
			Part("quests").ToggleQuestList()
		else:
			return 0
		return 1

	def OnKeyUp(self, key):
		if key in WALK_KEYS:
			player.SetSingleDIKKeyState(key, False)
		elif key == app.DIK_SPACE:
			player.SetAttackKeyState(False)
		else:
			return 0
		return 1

	# A press on the game takes the keys back from a whisper window's line.
	def OnMouseLeftButtonDown(self):
		if not wndMgr.IsFocus(self.hWnd):
			wndMgr.SetFocus(self.hWnd)
		player.SetMouseState(player.MBT_LEFT, player.MBS_PRESS)
		return 1

	def OnMouseLeftButtonUp(self):
		player.SetMouseState(player.MBT_LEFT, player.MBS_CLICK)
		return 1

	def OnMouseRightButtonDown(self):
		player.SetMouseState(player.MBT_RIGHT, player.MBS_PRESS)
		return 1

	def OnMouseRightButtonUp(self):
		player.SetMouseState(player.MBT_RIGHT, player.MBS_CLICK)
		return 1

	# The chat's input line types through the input method while it is open.
	def OnIMEUpdate(self):
		chatwindow = Part("chatwindow")
		if chatwindow:
			chatwindow.OnIMEUpdate()

	def OnIMEReturn(self):
		chatwindow = Part("chatwindow")
		if chatwindow:
			chatwindow.OnIMEReturn()
		return 1

	def OnPressEscapeKey(self):
		chatwindow = Part("chatwindow")
		if chatwindow and chatwindow.IsTyping():
			chatwindow.CloseInput()
			return 1
		systemmenu = Part("systemmenu")
		if systemmenu:
			systemmenu.Toggle()
			return 1
		return 0

	def Focus(self):
		wndMgr.SetFocus(self.hWnd)

	def Destroy(self):
		if self.hWnd:
			wndMgr.Destroy(self.hWnd)
		self.hWnd = 0

window = None
notifications = None
autoRun = False

def Open():
	global notifications
	notifications = Notifications()
	player.SetGameWindow(notifications)

def PrepareSkills():
	for slot, index in SKILLS:
		player.SetSkill(slot, index)

# The sample's own main character has what the server would otherwise give.
def PrepareOfflinePlayer():
	player.SetItemData(WEAPON_CELL, SAMPLE_SWORD, 1)
	player.SetStatus(player.SP, SAMPLE_SP)
	player.SetStatus(player.MAX_SP, SAMPLE_SP)
	for point, value in SAMPLE_POINTS:
		player.SetStatus(point, value)
	screens = Part("screens")
	select = getattr(getattr(screens, "flow", None), "select", None)
	if select and 0 <= select.selected < len(select.characters):
		player.SetStatus(player.LEVEL, select.characters[select.selected][1])
	if player.ToggleLevelLimit():
		player.ToggleLevelLimit()	# it answers the new value: off is 0

def Update():
	global window, autoRun
	game = Part("map")
	if window or not game or not game.opened:
		return
	# The skills take their slots as soon as the map is open: a server's levels, which come with
	# the main character, find their slots by the skill.
	PrepareSkills()
	if not player.GetMainCharacterIndex():
		return
	window = GameWindow()
	if not IsOnline():
		PrepareOfflinePlayer()
		autoRun = "--frames" in CommandLineWords()
	Note("main character %d" % player.GetMainCharacterIndex())

def Step(step):
	characters = Part("characters")
	if step == "walk":
		player.SetSingleDIKKeyState(app.DIK_UP, True)
	elif step == "stop":
		player.SetSingleDIKKeyState(app.DIK_UP, False)
	elif step == "press wolf" and characters:
		characters.PointAtWolf()
		player.SetMouseState(player.MBT_LEFT, player.MBS_PRESS)
	elif step == "release":
		player.SetMouseState(player.MBT_LEFT, player.MBS_CLICK)
	elif step == "skill":
		quickbar = Part("quickbar")
		if quickbar:
			quickbar.Use(0)
	elif step == "walk picture":
		success, path = grp.SaveScreenShotToPath("game-walk-")
		if success:
			print("game walk screen shot: %s" % path, flush=True)
	elif step == "picture":
		success, path = grp.SaveScreenShotToPath("game-player-")
		if success:
			dbg.Tracen("game player screen shot: %s" % path)
			print("game player screen shot: %s" % path, flush=True)

def Render():
	tradewindow.Render()
	game = Part("map")
	if not autoRun or not game:
		return
	for frame, step in AUTO_STEPS:
		if frame == game.framesSinceOpen:
			Note("auto run: " + step)
			Step(step)

# The game is left (the system menu's way back to the selection): the window goes, and a later
# game makes its own.
def Leave():
	global window, autoRun
	if window:
		window.Destroy()
		window = None
	autoRun = False

def Close():
	global window, notifications
	tradewindow.Close()
	if window:
		window.Destroy()
		window = None
	notifications = None
