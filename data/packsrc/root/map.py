# The map of the sample flow: when the selection screen starts the game (Enter), the world opens
# the sample map "sample_a1" with its five view distances: by a warp when the atlas knows the
# start position, else by name at the same local position. The map's own environment lights it;
# the camera looks past the house and its trees at the hill, and the game frame (app.RenderGame, drawn by the
# effects part) shows it from then on. Given "--snow" on the command line the map takes the
# sample's snowy environment (a textured sky) as environment 1 and it snows. A run with a frame
# limit saves a picture of it beside the client ("game-...jpg") a few frames after the map opened
# (the snowy run's a couple of seconds after, once the flakes fill the air). The round mini-map in
# the screen's top right corner shows the blocks around the main character with the marks of the
# characters near it (the wolves red, the smith an NPC's colour), its arrow and the camera's cone.
# With a test server the map opens where the server's main character stands, the server's
# characters walk on it, and the picture waits for the server's word (SavePicture, from the login
# part's game window); a later position of the server's (after a transfer to another server) warps
# the world there (net.Warp), and a position no map holds or whose map does not load leaves the
# map as it is. A first map that does not open leaves no map: the part says so and the run ends.
import sys
import app
import background
import dbg
import grp
import miniMap
import net
import player
import wndMgr

MAP_NAME = "sample_a1"

# The start position in world units (the atlas gives the map's base); the camera's target.
START_X, START_Y = 6000, 31600
CAMERA = (6500.0, 4.0, 0.0, 150.0)	# distance, pitch, rotation, distance setting
CAMERA_MAX_DISTANCE = 8000.0
# The camera over the characters is turned 40 degrees from the map's view, away from its low sun
# (8 degrees right of that view, just over the horizon): facing it, its flare washed the scene
# out and the name tags and the chat did not read. The smith and both wolves stay in the view.
CHARACTER_CAMERA = (1500.0, 10.0, 40.0, 150.0)
# Over the server's characters the camera looks down on the ground around them: no sky and no
# water, whose clouds and waves move with the time since the start, in the picture that the
# server's word times.
SERVER_CAMERA = (1500.0, 35.0, 0.0, 150.0)

# Far clips of the five view-distance levels, the farthest first.
VIEW_DISTANCES = ((background.DISTANCE0, 38400.0), (background.DISTANCE1, 32000.0), (background.DISTANCE2, 25600.0),
	(background.DISTANCE3, 19200.0), (background.DISTANCE4, 12800.0))

SNOW_ENVIRONMENT = "d:/vesk work/environment/a1_snow.msenv"

# Late enough for the characters to have faded in.
SHOT_AFTER_FRAMES = 40

# The snowy run's camera floats this far over the player, among the flakes (they start 1500 to
# 2000 over the player and fall 50 to 200 a second), and looks over the field to the sky.
SNOW_CAMERA_RISE = 1400.0
SNOW_CAMERA = (2500.0, 8.0, 0.0, 150.0)
SNOW_SHOT_AFTER_FRAMES = 120

# The mini-map: 128 pixels across, this far from the screen's top and right edges, at its nearest
# scale (one pixel every 50 units), which shows the monsters and the other players too.
MINIMAP_SIZE = 128.0
MINIMAP_MARGIN = 8.0
MINIMAP_SCALE = 4.0

opened = False
position = (0.0, 0.0, 0.0)
framesSinceOpen = 0

def CommandLineWords():
	main = sys.modules.get("__main__")
	return (getattr(main, "__COMMAND_LINE__", "") if main else "").split()

def HasFrameLimit():
	return "--frames" in CommandLineWords()

def IsSnowy():
	return "--snow" in CommandLineWords()

def IsOnline():
	login = sys.modules.get("login")
	return bool(login and login.IsOnline())

# The picked character (name, level, race) becomes the main one at the start position; a server's
# main character stands at the global position it gave instead, and the server brings it.
def Enter(character=None, serverPosition=None):
	global opened, position, framesSinceOpen
	if opened:
		if serverPosition:
			Warp(serverPosition)
		return
	background.Initialize()
	startX, startY = serverPosition if serverPosition else (START_X, START_Y)
	name, baseX, baseY = background.GlobalPositionToMapInfo(startX, startY)
	if name == MAP_NAME:
		background.WarpTest(startX // 100, startY // 100)
		localX, localY = startX - baseX, startY - baseY
	else:
		localX, localY = startX, startY
		background.LoadMap(MAP_NAME, float(localX), float(localY), 0.0)
	if IsSnowy():
		background.RegisterEnvironmentData(1, SNOW_ENVIRONMENT)
		background.SetEnvironmentData(1)
		background.EnableSnow(1)
	# The levels are set once the map's environment is there to take the selected one.
	for level, farClip in VIEW_DISTANCES:
		background.SetViewDistanceSet(level, farClip)
	background.SelectViewDistanceNum(background.DISTANCE0)
	background.SetShadowLevel(background.SHADOW_GROUND)
	background.Update(float(localX), float(localY), 0.0)
	height = background.GetHeight(float(localX), float(localY))
	if height <= 0.0 or (name == MAP_NAME and background.GetCurrentMapName() != MAP_NAME):
		# No map: nothing to show or to play on.
		line = "map: %s did not open at (%d, %d)" % (MAP_NAME, localX, localY)
		dbg.TraceError(line)
		if sys.stdout:
			print(line, flush=True)
		background.Destroy()
		app.Exit()
		return
	position = (float(localX), float(localY), height)
	# The camera takes the engine's orientation: y negated.
	app.SetCenterPosition(position[0], -position[1], position[2] + (SNOW_CAMERA_RISE if IsSnowy() else 0.0))
	app.SetCameraMaxDistance(CAMERA_MAX_DISTANCE)
	app.SetCamera(*(SNOW_CAMERA if IsSnowy() else CAMERA))
	opened = True
	framesSinceOpen = 0
	dbg.Tracen("map: %s opened at (%d, %d)" % (MAP_NAME, localX, localY))
	if sys.stdout:
		print("map: %s opened at (%d, %d)" % (MAP_NAME, localX, localY), flush=True)
	# With characters the camera follows the main one, nearer and from a little higher, so that
	# the characters' shadows fall inside the shadow pass around it. The snowy run shows the
	# weather alone.
	characters = sys.modules.get("characters")
	if serverPosition:
		stand = (position[0], position[1]) if not IsSnowy() else None
	else:
		stand = characters.Enter(character, position[0], position[1]) if characters and character and not IsSnowy() else None
	if stand:
		position = (stand[0], stand[1], background.GetHeight(stand[0], stand[1]))
		app.SetCenterPosition(position[0], -position[1], position[2])
		app.SetCamera(*(SERVER_CAMERA if serverPosition else CHARACTER_CAMERA))
		background.SetShadowLevel(background.SHADOW_ALL)
	OpenMiniMap()
	Notify()

# The server's main character at another global position: the world goes there when a map of the
# atlas holds it and opens; otherwise the map stays as it is (the warp says why in syserr.txt).
def Warp(serverPosition):
	global position
	x, y = serverPosition
	if net.Warp(x, y):
		name, baseX, baseY = background.GlobalPositionToMapInfo(x, y)
		localX, localY = x - baseX, y - baseY
		position = (float(localX), float(localY), background.GetHeight(float(localX), float(localY)))
		line = "map: %s opened at (%d, %d)" % (name, localX, localY)
	else:
		line = "map: %s stays at (%d, %d); the server's (%d, %d) did not open" % (MAP_NAME, position[0], position[1], x, y)
	dbg.Tracen(line)
	if sys.stdout:
		print(line, flush=True)

def Update():
	if opened:
		background.Update(*position)
		UpdateMiniMap()
	TakeNotificationClick()

# ---- the mini-map ------------------------------------------------------------------------------
def OpenMiniMap():
	miniMap.Create()
	miniMap.SetMiniMapSize(MINIMAP_SIZE, MINIMAP_SIZE)
	miniMap.SetScale(MINIMAP_SCALE)
	miniMap.Show()

# Centred on the main character (the map's own position in the snowy run, which has none).
def UpdateMiniMap():
	characters = sys.modules.get("characters")
	if characters and characters.vids:
		x, y, z = player.GetMainCharacterPosition()
	else:
		x, y = position[0], position[1]
	miniMap.Update(x, y)

# Drawn in the interface's state over the game frame (the game's part calls it after the name tags).
def RenderMiniMap():
	if not opened:
		return
	grp.SetInterfaceRenderState()
	miniMap.Render(wndMgr.GetScreenWidth() - MINIMAP_SIZE - MINIMAP_MARGIN, MINIMAP_MARGIN)
	grp.SetGameRenderState()

def Render():
	global framesSinceOpen
	if not opened:
		return
	framesSinceOpen += 1
	if framesSinceOpen == (SNOW_SHOT_AFTER_FRAMES if IsSnowy() else SHOT_AFTER_FRAMES) and HasFrameLimit() and not IsOnline():
		SavePicture()

# The picture of the game beside the client ("game-...jpg"), taken by the frame after this one.
def SavePicture():
	success, path = grp.SaveScreenShotToPath("game-")
	if success:
		dbg.Tracen("game screen shot: %s" % path)
		print("game screen shot: %s" % path, flush=True)

def Close():
	global opened
	if opened:
		miniMap.Hide()
		miniMap.Destroy()
		background.Destroy()
		opened = False

# ---- the map's notification ------------------------------------------------------------------------
# Given "--map-notification" on the command line, the opened map raises a desktop notification and
# flashes the taskbar button (with its badge) while the window is in the background; a click on
# the notification brings the window to the front and prints "notification clicked: <argument>".
NOTIFICATION_ARGUMENT = "map-opened:" + MAP_NAME

def Notify():
	if "--map-notification" not in CommandLineWords():
		return
	app.CreateToastNotification("Ruvak2", "The map %s is open." % MAP_NAME, NOTIFICATION_ARGUMENT)
	app.FlashTaskbar()

def TakeNotificationClick():
	argument = app.PopToastClick()
	if argument is None:
		return
	dbg.Tracen("notification clicked: %s" % argument)
	if sys.stdout:
		print("notification clicked: %s" % argument, flush=True)
