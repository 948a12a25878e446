# The effects of the sample flow: the place where the effect part starts the sample effects and
# moves them every frame. The sample ring of the "effect" archive is made once and drawn with the
# game's frame. From the moment the game opens (the map part's world is open) the game's frame is
# the bottom window of the interface, so that every game frame draws the world first and the
# interface over it; before that (the screens) it is drawn with the frame's script handler.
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

# Before the game's own windows (their parts come after this one): the frame's window is made in
# the Update of the frame in which the map opened, so it is the first of the game's windows.
def Update():
	game = sys.modules.get("map")
	if game and getattr(game, "opened", False):
		DrawAsWindow()

def Render():
	if not frameShown:
		RenderFrame()

# The game's frame as the bottom window of the interface (the window manager draws the windows made
# after it over it); from then on the window draws the frame. Made when the game opens; a part that
# shows interface windows over the game may call it too, which keeps the window there is.
class FrameWindow:
	def OnRender(self):
		RenderFrame()
		# The windows and the touch controls drawn after it take the interface's state as the
		# frame's start set it.
		grp.SetInterfaceRenderState()

frameWindow = None
frameShown = False
frameHandler = FrameWindow()	# the window manager borrows its windows' handlers

# A later game shows the same window again: made once, it stays under every window made after it
# (the system menu, the item windows), whose places a new window would take over.
def DrawAsWindow():
	global frameWindow, frameShown
	if frameWindow:
		if not frameShown:
			wndMgr.SetWindowSize(frameWindow, wndMgr.GetScreenWidth(), wndMgr.GetScreenHeight())
			wndMgr.Show(frameWindow)
			frameShown = True
		return
	frameShown = True
	frameWindow = wndMgr.Register(frameHandler, "UI")
	wndMgr.SetWindowSize(frameWindow, wndMgr.GetScreenWidth(), wndMgr.GetScreenHeight())
	wndMgr.AddFlag(frameWindow, "not_pick")
	wndMgr.Show(frameWindow)

# Leaving the game: the screens are drawn without the game's frame under them (its window hidden);
# the next game shows it again.
def Leave():
	global frameShown
	if frameWindow:
		wndMgr.Hide(frameWindow)
	frameShown = False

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
	global ringIndex, frameWindow, frameShown
	if frameWindow:
		wndMgr.Destroy(frameWindow)
		frameWindow = None
	frameShown = False
	if ringIndex:
		effect.DeleteEffect(ringIndex)
		ringIndex = 0
