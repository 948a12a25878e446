# The effects of the sample flow: the place where the effect part starts the sample effects and
# moves them every frame. The sample ring of the "effect" archive is made once and drawn with the
# game's frame.
import sys
import app
import dbg
import effect
import grp
import wndMgr

RING = "effect/ring.mse"

ringIndex = 0

def Open():
	global ringIndex
	ringIndex = effect.CreateEffectAtPosition(RING, 0.0, 0.0, 0.0)
	if ringIndex <= 0:
		dbg.TraceError("effects: %s could not be created" % RING)
		ringIndex = 0

def Render():
	if not frameWindow:
		RenderFrame()

# The game's frame as the bottom window of the interface, for a part that shows interface windows
# over the game (the window manager draws them after it); from then on the window draws the frame.
class FrameWindow:
	def OnRender(self):
		RenderFrame()

frameWindow = None
frameHandler = FrameWindow()	# the window manager borrows its windows' handlers

def DrawAsWindow():
	global frameWindow
	if frameWindow:
		return
	frameWindow = wndMgr.Register(frameHandler, "UI")
	wndMgr.SetWindowSize(frameWindow, wndMgr.GetScreenWidth(), wndMgr.GetScreenHeight())
	wndMgr.AddFlag(frameWindow, "not_pick")
	wndMgr.Show(frameWindow)

# Leaving the game: the screens are drawn without the game's frame under them; the next game's
# windows make the frame's window again.
def Leave():
	global frameWindow
	if frameWindow:
		wndMgr.Destroy(frameWindow)
		frameWindow = None

def RenderFrame():
	app.RenderGame()
	# The game frame pushed its view: the characters point and place their name tags in it
	# before it is given back; the map's mini-map goes over them.
	characters = sys.modules.get("characters")
	if characters:
		characters.RenderOverGame()
	game = sys.modules.get("map")
	if game:
		game.RenderMiniMap()
	grp.PopState()

def Close():
	global ringIndex, frameWindow
	if frameWindow:
		wndMgr.Destroy(frameWindow)
		frameWindow = None
	if ringIndex:
		effect.DeleteEffect(ringIndex)
		ringIndex = 0
