# The characters of the sample map: when the map opens, the picked character becomes the main
# one at the start position, with the smith (an NPC) and two wolves before it; every frame the
# game moves them (app.UpdateGame) and this part shows their name tags over the game frame. A run
# with a frame limit points at the first wolf a few frames after the map opened, so that the
# game's pick takes it, and prints the picked VID and the actor line once the pick has run. With a
# test server the characters are the server's: this part shows their name tags.
import sys
import app
import chr
import dbg
import grp
import textTail

MAIN_VID = 1
SMITH_VID = 2
WOLF_VIDS = (3, 4)

# Where the main character stands from the map's start position (the camera's target), world units.
STAND = (0, 4600)

# Where the others stand, from the main character (world units), and their facing (degrees).
SMITH = (9001, chr.INSTANCE_TYPE_NPC, "Demirci", (-260, -160), 30.0)
WOLVES = ((101, chr.INSTANCE_TYPE_ENEMY, "Kurt", (240, -240), 200.0), (101, chr.INSTANCE_TYPE_ENEMY, "Kurt", (420, -60), 240.0))

POINT_AFTER_FRAMES = 6
REPORT_AFTER_FRAMES = 9
POINT_HEIGHT = 40

vids = []
framesSinceSpawn = 0
pointedVID = 0

def HasFrameLimit():
	main = sys.modules.get("__main__")
	return "--frames" in (getattr(main, "__COMMAND_LINE__", "") if main else "").split()

def HasRaces():
	races = sys.modules.get("races")
	return bool(races and races.IsRegistered())

# One character through the crowd tool's record: type, race, place, facing, name and level.
def Spawn(vid, race, kind, x, y, rotation, name, level):
	if not chr.StressSpawn(vid, race, kind, int(x), int(y), rotation, name, 0, 0, 0, [], 0, 0, 0, level):
		dbg.TraceError("characters: %s (race %d) could not be made" % (name, race))
		return False
	vids.append(vid)
	return True

# The main character (name, level, race) on the near side of the start position (x, y), before
# the pond, and the others around it; the main character's place, or None when there is none.
def Enter(character, x, y):
	global framesSinceSpawn, pointedVID
	if not HasRaces() or vids:
		return None
	name, level, race = character
	x, y = x + STAND[0], y + STAND[1]
	if Spawn(MAIN_VID, race, chr.INSTANCE_TYPE_PLAYER, x, y, 0.0, name, level):
		chr.SetMainInstance(name, "", False)
	for vid, (race, kind, otherName, (dx, dy), rotation) in zip((SMITH_VID,) + WOLF_VIDS, (SMITH,) + WOLVES):
		Spawn(vid, race, kind, x + dx, y + dy, rotation, otherName, 5)
	framesSinceSpawn = 0
	pointedVID = 0
	dbg.Tracen("characters: %d on the map" % len(vids))
	return (x, y) if MAIN_VID in vids else None

# The game update (the characters, the previews of the render targets, the map around the centre).
# The snowy run, without characters, raises the centre to float its camera over the player: there
# the map part alone moves the map and its weather around the ground.
def Update():
	game = sys.modules.get("map")
	if game and game.opened and game.IsSnowy():
		return
	app.UpdateGame()

# The name tags of the shown characters, placed while the game's view is set.
def ArrangeTextTails():
	textTail.UpdateAllTextTail()
	for vid in vids:
		if chr.HasInstance(vid):
			textTail.ShowCharacterTextTail(vid)
	# The labels of the items the sample dropped (the inventory part's).
	inventory = sys.modules.get("inventory")
	for vid in getattr(inventory, "groundVIDs", ()):
		textTail.ShowItemTextTail(vid)
	textTail.UpdateShowingTextTail()
	textTail.ArrangeTextTail()

# The run by itself points at the first wolf: the game's cursor ray goes through it, so that the
# next frame's pick takes it.
def PointAtWolf():
	global pointedVID
	x, y = chr.GetProjectPosition(WOLF_VIDS[0], POINT_HEIGHT)
	if (x, y) == (-100, -100):
		return
	grp.SetCursorPosition(x, y)
	if not pointedVID:
		pointedVID = WOLF_VIDS[0]
		dbg.Tracen("characters: pointing at (%d, %d)" % (x, y))

def Report():
	line = "characters: picked VID %d; %s" % (chr.Pick(), app.GetInfo(app.INFO_ACTOR))
	dbg.Tracen(line)
	if sys.stdout:
		print(line, flush=True)

# The server's characters (with a test server): every character's name tag.
def ArrangeServerTextTails():
	textTail.UpdateAllTextTail()
	textTail.ShowAllTextTail()
	textTail.UpdateShowingTextTail()
	textTail.ArrangeTextTail()

def IsOnline():
	login = sys.modules.get("login")
	return bool(login and login.IsOnline())

# Called by the game frame's part right after app.RenderGame, while the game's view is still set.
def RenderOverGame():
	global framesSinceSpawn
	game = sys.modules.get("map")
	if not vids and IsOnline() and game and game.opened:
		ArrangeServerTextTails()
		grp.SetInterfaceRenderState()
		textTail.Render()
		textTail.HideAllTextTail()
		grp.SetGameRenderState()
		return
	if not vids:
		return
	framesSinceSpawn += 1
	if HasFrameLimit() and framesSinceSpawn >= POINT_AFTER_FRAMES:
		PointAtWolf()
	if HasFrameLimit() and framesSinceSpawn == REPORT_AFTER_FRAMES:
		Report()
	ArrangeTextTails()
	grp.SetInterfaceRenderState()
	textTail.Render()
	textTail.HideAllTextTail()
	grp.SetGameRenderState()

# The characters go before the interface's name tags (the server's as well as the sample's own).
def Close():
	global vids
	if vids or IsOnline():
		chr.Destroy()
		vids = []
