# The loading screen of the sample flow: from the selection's Start until the game is ready to be
# played it covers the screen with the title's picture, a board with the map's name, the step the
# load is at and a bar of the steps done. The steps: the map opens, the main character comes (at
# once for the sample's own characters, with the server's world when a test server is named), and
# a few frames for the characters to fade in. A map with no main character on it (the snowy run)
# shows after a while all the same. A run with a frame limit saves a picture of it beside the
# client ("loading-...jpg"). It is drawn with the graphics modules over everything else and takes
# no input.
import sys
import dbg
import grp
import grpImage
import grpText
import player
import systemSetting

# The screen's size is the settings' ("ruvak2.cfg" WIDTH and HEIGHT): the window, the picture and
# the pointer all have it.
WIDTH, HEIGHT = systemSetting.GetWidth(), systemSetting.GetHeight()
BACKGROUND = "d:/vesk work/ui/title/background.jpg"
BACKGROUND_SIZE = (256.0, 192.0)
FONT = "Arial:16"
BOARD = (WIDTH // 2 - 200, HEIGHT // 2 - 60, 400, 120)
BAR = (20, 84, 360, 14)	# in the board

STEPS = ("Opening the map", "Waiting for the characters", "Entering the game")
HOLD_FRAMES = 8			# the characters fade in
NO_CHARACTER_FRAMES = 30	# after the map opened, without a main character

shown = False
mapName = ""
step = 0
framesAtStep = 0
background = 0
texts = {}
pictureAsked = False

def HasFrameLimit():
	main = sys.modules.get("__main__")
	return "--frames" in (getattr(main, "__COMMAND_LINE__", "") if main else "").split()

def MapOpened():
	game = sys.modules.get("map")
	return bool(game and game.opened)

def IsShown():
	return shown

def StepText():
	return STEPS[min(step, len(STEPS) - 1)] if shown else ""

# The selection's Start: the screen shows from this frame on.
def Begin(name):
	global shown, mapName, step, framesAtStep, pictureAsked
	shown = True
	mapName = name
	step = 0
	framesAtStep = 0
	pictureAsked = False
	dbg.Tracen("loading screen: %s" % name)

def End():
	global shown
	if shown:
		dbg.Tracen("loading screen: done")
	shown = False

def SetStep(number):
	global step, framesAtStep
	if number != step:
		step = number
		framesAtStep = 0

# The steps go on with the game's updates; the frames held are drawn ones (a slow frame runs
# several updates).
def Update():
	if not shown:
		return
	if step == 0 and MapOpened():
		SetStep(1)
	if step == 1:
		if player.GetMainCharacterIndex():
			SetStep(2)
		elif framesAtStep >= NO_CHARACTER_FRAMES:
			End()
	elif step == 2 and framesAtStep >= HOLD_FRAMES:
		End()

def Text(key, color=0xFFFFFFFF):
	text = texts.get(key)
	if text is None:
		text = grpText.Generate()
		grpText.SetFontName(text, FONT)
		grpText.SetFontColor(text, color)
		texts[key] = text
	return text

def DrawText(key, line, x, y, color=0xFFFFFFFF):
	text = Text(key, color)
	grpText.SetText(text, line)
	grpText.SetPosition(text, x, y)
	grpText.Update(text)
	grpText.Render(text)

def Render():
	global background, pictureAsked, framesAtStep
	if not shown:
		return
	framesAtStep += 1
	grp.SetInterfaceRenderState()
	grp.SetColor(grp.GenerateColor(0.0, 0.0, 0.0, 1.0))
	grp.RenderBar(0, 0, WIDTH, HEIGHT)
	if not background:
		try:
			background = grpImage.GenerateExpanded(BACKGROUND)
			grpImage.SetScale(background, WIDTH / BACKGROUND_SIZE[0], HEIGHT / BACKGROUND_SIZE[1])
			grpImage.SetPosition(background, 0.0, 0.0)
		except Exception as error:
			dbg.TraceError("loading screen: %s" % error)
			background = -1
	if background > 0:
		grpImage.Render(background)
	x, y, width, height = BOARD
	grp.SetColor(grp.GenerateColor(0.09, 0.12, 0.25, 0.85))
	grp.RenderBar(x, y, width, height)
	DrawText("title", "Loading", x + 20, y + 14, 0xFFF0C040)
	DrawText("map", "Map: %s" % mapName, x + 20, y + 38)
	DrawText("step", "%s ..." % StepText(), x + 20, y + 60)
	barX, barY, barWidth, barHeight = BAR
	grp.SetColor(grp.GenerateColor(0.06, 0.09, 0.16, 1.0))
	grp.RenderBar(x + barX, y + barY, barWidth, barHeight)
	grp.SetColor(grp.GenerateColor(0.94, 0.75, 0.25, 1.0))
	grp.RenderBar(x + barX, y + barY, barWidth * (step + 1) // len(STEPS), barHeight)
	grp.SetGameRenderState()
	if HasFrameLimit() and not pictureAsked:
		pictureAsked = True
		success, path = grp.SaveScreenShotToPath("loading-")
		if success:
			dbg.Tracen("loading screen shot: %s" % path)
			print("loading screen shot: %s" % path, flush=True)

def Close():
	global background
	End()
	for text in texts.values():
		grpText.Destroy(text)
	texts.clear()
	if background > 0:
		grpImage.DeleteExpanded(background)
	background = 0
