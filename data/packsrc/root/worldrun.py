# The sample's world played by itself: a run with a frame limit against the test server's
# "sample_world" (the login part names its status port) goes the way a person would, by the
# screens' own calls and the player's inputs, each step once the one before it is done: the login screen with the channels' states, the login, the
# selection, a new character created and deleted again, the start with the first character, the
# loading screen, the game (a walk by the arrow key, the wolf made the target (player.SetTarget)
# and attacked, what lies close picked up, the smith clicked (net.SendOnClickPacket) for his
# shop (his quest dialog follows the sale), a chat line, upon which the player Deniz offers a trade that the trade window plays by itself), and the
# system menu's way back to the selection, where it ends the client. It saves a picture of each
# step beside the client ("world-login-*.jpg", "world-select-*.jpg", "world-game-*.jpg",
# "world-inventory-*.jpg", "world-shop-*.jpg", "world-dialog-*.jpg"; the loading screen saves its
# own "loading-*.jpg") and names each step it took ("world: ...").
import sys
import app
import chr
import dbg
import grp
import net
import player

NEW_NAME = "Tilki"
WOLF, SMITH = 20, 21
POINT_HEIGHT = 40
CHAT_LINE = "Merhaba Deniz"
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

# The game's cursor ray through a character, every frame until the game's pick takes it (the
# camera follows the main character); then a press of the left button and, a frame later, its
# release.
# The characters' places on the screen are taken while the game frame is drawn (its view set).
seen = {}

def KeepPositions():
	characters = Part("characters")
	draw = characters.RenderOverGame
	def RenderOverGame():
		for vid in (WOLF, SMITH):
			seen[vid] = chr.GetProjectPosition(vid, POINT_HEIGHT) if chr.HasInstance(vid) else (-100, -100)
		draw()
	characters.RenderOverGame = RenderOverGame

def Pointing(vid):
	x, y = seen.get(vid, (-100, -100))
	if (x, y) == (-100, -100):
		return False
	grp.SetCursorPosition(x, y)
	return chr.Pick() == vid

def PressOn(vid):
	pending.append(lambda: player.SetMouseState(player.MBT_LEFT, player.MBS_PRESS))
	pending.append(lambda: player.SetMouseState(player.MBT_LEFT, player.MBS_CLICK))

def Login():
	login = Flow().login
	login.idLine.SetText("hero_id")
	login.passwordLine.SetText("secret")
	login.Accept()

def New():
	select = Flow().select
	select.New()
	select.dialog.nameLine.SetText(NEW_NAME)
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

def DialogOpen():
	return bool(Part("quests").boxes)

# The server's target board at no HP: the wolf fell (the GAME window's calls).
def Fallen(vid):
	return any(line.startswith("game.SetHPTargetBoard(%d, 0," % vid) for line in Part("login").TRANSCRIPT)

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
	(1, lambda: player.SetSingleDIKKeyState(app.DIK_UP, True), "walking"),
	(12, lambda: player.SetSingleDIKKeyState(app.DIK_UP, False), None),
	(10, None, None),
	(1, lambda: player.SetTarget(WOLF), "the wolf as the target"),
	(1, lambda: player.SetAttackKeyState(True), "attacking"),
	(60, lambda: player.SetAttackKeyState(False), None),
	(1, lambda: Fallen(WOLF) and Note("the wolf fell"), None),
	(10, lambda: player.PickCloseItem(), "picking up the drop"),
	(20, InventoryShot, None),
	(4, None, None),
	(1, lambda: net.SendOnClickPacket(SMITH, 0), "a click on the smith"),
	(ShopOpen, None, "the shop"),
	(14, lambda: Shot("shop"), None),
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
