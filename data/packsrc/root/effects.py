# The effects of the sample flow: the place where the effect part starts the sample effects and
# moves them every frame. The sample ring of the "effect" archive is made once and drawn with the
# game's frame.
import sys
import app
import dbg
import effect
import grp

RING = "effect/ring.mse"

ringIndex = 0

def Open():
	global ringIndex
	ringIndex = effect.CreateEffectAtPosition(RING, 0.0, 0.0, 0.0)
	if ringIndex <= 0:
		dbg.TraceError("effects: %s could not be created" % RING)
		ringIndex = 0

def Render():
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
	global ringIndex
	if ringIndex:
		effect.DeleteEffect(ringIndex)
		ringIndex = 0
