# The sample's world played by itself: a run with a frame limit against the test server's
# "sample_world" (the login part names its status port) goes the way a person would, by the
# screens' own calls and the game window's keys and mouse buttons, each step once the one before
# it is done: the login screen with the channels' states, the second channel picked, the login
# (on that channel's game port), the selection, a new
# character created and deleted again, the start with the first character, the loading screen,
# the game (a walk by the arrow key, a press on the wolf, Space held until it falls, a press on
# its drop to pick it up, a press on the smith for his shop (his quest dialog follows the sale), a chat
# line, upon which the player Deniz offers a trade that the trade window plays by itself), and
# the system menu's way back to the selection, where it ends the client. A press on a character
# points the game's cursor ray at the place the character is drawn at (grp.SetCursorPosition,
# every frame until the release), waits until the game's pick takes it (chr.Pick) and then hands
# the game window the left button's press and, a frame later, its release. The drop, which lies
# where the wolf fell, is found the same way: the ray goes over the ground around that place until
# the game's item pick takes it (item.Pick), and the press follows. It saves a picture
# of each step beside the client ("world-login-*.jpg", "world-select-*.jpg", "world-game-*.jpg",
# "world-inventory-*.jpg", "world-shop-*.jpg", "world-dialog-*.jpg"; the loading screen saves its
# own "loading-*.jpg") and names each step it took ("world: ...").
import sys
import app
import chr
import dbg
import grp
import item
import net
import player

NEW_NAME = "Tilki"
WOLF, SMITH = 20, 21
DROP = 500	# the VID of the wolf's drop on the ground
DROP_CELL, DROP_VNUM = 4, 27001	# where the server puts the wolf's potion once it is picked up
POINT_HEIGHT = 40
CHAT_LINE = "Merhaba Deniz"
# The shop's picture: its window drawn, before the sample's purchase and sale (the trade window's
# step, tradewindow.SHOT_AFTER_FRAMES + 2), after which the shop ends and the smith's dialog comes.
SHOP_SHOT_FRAMES = 4
STEP_FRAMES_MAX = 900	# a step that waits longer ends the run (the server's time limit is longer)

def Part(name):
	return sys.modules.get(name)

def Note(text):
	dbg.Tracen("world: " + text)
	print("world: " + text, flush=True)

def IsWorldRun():
	main = sys.modules.get("__main__")
	words = (getattr(main, "__COMMAND_LINE__", "") if main else "").split()
	return "--frames" in words and "--status-port" in words

def Flow():
	return Part("screens").flow

def Shot(name):
	success, path = grp.SaveScreenShotToPath("world-%s-" % name)
	if success:
		dbg.Tracen("world %s screen shot: %s" % (name, path))
		print("world %s screen shot: %s" % (name, path), flush=True)

def Characters():
	return [character[0] for character in Flow().select.characters]

def InGame():
	game = Part("gamewindow")
	return bool(game and game.window) and chr.HasInstance(WOLF) and chr.HasInstance(SMITH)

def Near(vid, reach):
	x, y, z = player.GetMainCharacterPosition()
	vx, vy, vz = chr.GetPixelPosition(vid)
	return ((x - vx) ** 2 + (y - vy) ** 2) ** 0.5 < reach

# The characters' places on the screen are taken while the game frame is drawn (its view set).
seen = {}
aim = [0]	# the character the cursor ray points at, 0 for none

def KeepPositions():
	characters = Part("characters")
	draw = characters.RenderOverGame
	def RenderOverGame():
		for vid in (WOLF, SMITH):
			seen[vid] = chr.GetProjectPosition(vid, POINT_HEIGHT) if chr.HasInstance(vid) else (-100, -100)
		if aim[0]:
			Aim()
		draw()
	characters.RenderOverGame = RenderOverGame

# The game's frame points its cursor ray where the pointer is; the ray put through the character
# (while the game's view is set) holds until the next frame's picture, so it is put there again
# every frame.
# The drop's place is looked for around where the wolf fell, two frames on each offset.
AROUND_DROP = [(dx, dy) for dy in range(-60, 61, 20) for dx in range(-80, 81, 20)]
sweep = [0, 0]	# the offset, frames on it
fell = [(-100, -100)]	# where the wolf was drawn when it fell

def Aim():
	if aim[0] == DROP:
		x, y = fell[0]
		if sweep[1] >= 2 and item.Pick() != DROP:
			sweep[:] = [(sweep[0] + 1) % len(AROUND_DROP), 0]
		sweep[1] += 1
		dx, dy = AROUND_DROP[sweep[0]]
		x, y = x + dx, y + dy
	else:
		x, y = seen.get(aim[0], (-100, -100))
	if (x, y) != (-100, -100):
		grp.SetCursorPosition(x, y)

def Pointing(vid):
	aim[0] = vid
	return (seen.get(vid, (-100, -100)) != (-100, -100)) and chr.Pick() == vid

def PointingDrop():
	if aim[0] != DROP:
		fell[0] = seen.get(WOLF, (-100, -100))
		aim[0] = DROP
		sweep[:] = [0, 0]
	return fell[0] != (-100, -100) and sweep[1] >= 2 and item.Pick() == DROP

def PressOn():
	window = Part("gamewindow").window
	pending.append(window.OnMouseLeftButtonDown)
	pending.append(window.OnMouseLeftButtonUp)
	pending.append(lambda: aim.__setitem__(0, 0))

def Key(key):
	window = Part("gamewindow").window
	window.OnKeyDown(key)
	window.OnKeyUp(key)

def Hold(key, down):
	window = Part("gamewindow").window
	(window.OnKeyDown if down else window.OnKeyUp)(key)

def Login():
	login = Flow().login
	login.idLine.SetText("hero_id")
	login.passwordLine.SetText("secret")
	login.Accept()

def New():
	select = Flow().select
	select.New()
	select.dialog.nameLine.SetText(NEW_NAME)
	select.dialog.race.Select(1)	# the red race
	select.dialog.Accept()

def Delete():
	select = Flow().select
	select.Select(Characters().index(NEW_NAME))
	select.Delete()
	select.dialog.Accept()

def Start():
	Flow().select.Select(0)
	Flow().select.Start()

def ShopOpen():
	return "shop" in Part("tradewindow").windows

# The smith's dialog came: its box is open, or it came and was answered already (a box of a run
# with a frame limit answers by itself, which on a slow machine can be before this step looks).
def DialogOpen():
	return bool(Part("quests").boxes) or any(line.startswith("game.OpenQuestWindow") for line in Part("login").TRANSCRIPT)

# The server's target board at no HP: the wolf fell (the GAME window's calls).
def Fallen(vid):
	return any(line.startswith("game.SetHPTargetBoard(%d, 0," % vid) for line in Part("login").TRANSCRIPT)

# The wolf's drop lies on the ground once the quest's counter went up: the server sends both
# together, the drop first.
def Dropped():
	return any(line.startswith("quest 7 Kurt Avi Kurt 1 ") for line in Part("login").TRANSCRIPT)

def PickedUp():
	return player.GetItemIndex(DROP_CELL) == DROP_VNUM

# The item windows (opened by the server's items) lie over the wolf: they stay closed but for their
# picture.
def ItemWindows(show):
	for name, window in Part("inventory").windows.items():
		if name in ("equipment", "inventory"):
			(window.Show if show else window.Hide)()

def InventoryShot():
	ItemWindows(True)
	pending.append(lambda: Shot("inventory"))
	pending.append(lambda: ItemWindows(False))

def Chat():
	Part("chatwindow").Send(CHAT_LINE)

def BackToSelection():
	Part("systemmenu").BackToSelection()

# (what to wait for: frames or a condition, what to do, its name)
SEQUENCE = [
	(lambda: len(Part("login").channelStates) == 2, None, "channels listed"),
	(1, lambda: Flow().login.PickChannel(1), "picking channel 2"),
	(2, lambda: Shot("login"), None),
	(1, Login, "logging in"),
	(lambda: Flow().current is Flow().select and len(Characters()) == 2, None, "selection"),
	(30, lambda: Shot("select"), None),
	(1, New, "creating " + NEW_NAME),
	(lambda: NEW_NAME in Characters(), None, "created"),
	(4, Delete, "deleting " + NEW_NAME),
	(lambda: NEW_NAME not in Characters(), None, "deleted"),
	(4, Start, "starting"),
	(InGame, None, "in the game"),
	(40, lambda: Shot("game"), None),
	(1, lambda: ItemWindows(False), None),
	(1, lambda: Hold(app.DIK_UP, True), "walking"),
	(12, lambda: Hold(app.DIK_UP, False), None),
	(10, None, None),
	(lambda: Pointing(WOLF), PressOn, "a press on the wolf"),
	(lambda: player.GetTargetVID() == WOLF, None, "the wolf as the target"),
	(lambda: Near(WOLF, 200.0), lambda: Hold(app.DIK_SPACE, True), "attacking"),
	(lambda: Fallen(WOLF), lambda: Hold(app.DIK_SPACE, False), "the wolf fell"),
	(Dropped, None, "the drop"),
	(PointingDrop, PressOn, "a press on the drop"),
	(PickedUp, None, "picked up"),
	(10, InventoryShot, None),
	(4, None, None),
	(lambda: Pointing(SMITH), PressOn, "a press on the smith"),
	(ShopOpen, None, "the shop"),
	(SHOP_SHOT_FRAMES, lambda: Shot("shop"), None),
	(DialogOpen, None, "the dialog"),
	(20, lambda: Shot("dialog"), None),
	(20, Chat, "saying a line"),
	(lambda: "game.EndExchange" in Part("login").TRANSCRIPT, None, "the trade ended"),
	(20, BackToSelection, "back to the selection"),
	(lambda: Flow().current is Flow().select, None, "selection again"),
	(10, app.Exit, "leaving"),
]

pending = []
waited = [0, 0]	# frames in this step, frames in all

def Render():
	if not running:
		return
	if pending:
		pending.pop(0)()
	if not SEQUENCE:
		return
	waited[0] += 1
	when, action, name = SEQUENCE[0]
	if waited[0] > STEP_FRAMES_MAX:
		Note("stopped waiting for %s" % (name or "a step"))
		del SEQUENCE[:]
		app.Exit()
		return
	if isinstance(when, int):
		if waited[0] < when:
			return
	elif not when():
		return
	waited[0] = 0
	del SEQUENCE[0]
	if name:
		Note(name)
	if action:
		action()

running = False

def Open():
	global running
	running = IsWorldRun()
	if running:
		KeepPositions()
