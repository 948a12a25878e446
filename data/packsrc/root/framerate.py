# The frame-rate line of the sample's game: while the setting SHOW_FPS is on ("ruvak2.cfg", on
# when the file does not say; systemSetting.GetGraphicOption reads it) a small line in the
# screen's top left corner shows how many frames were drawn in the last second
# (app.GetRenderFPS) and how many updates ran (app.GetUpdateFPS). The first second of a run
# has no count yet, and the line waits for it.
import sys
import app
import grp
import grpText
import systemSetting

FONT = "Arial:12"
LEFT, TOP = 8, 8
WIDTH, HEIGHT = 112, 18

text = None
line = ""	# what the line shows now; empty while it is not drawn

def IsAsked():
	return systemSetting.GetGraphicOption("SHOW_FPS") == 1

def InGame():
	game = sys.modules.get("map")
	return bool(game and game.opened)

def Render():
	global text, line
	rate = app.GetRenderFPS() if InGame() and IsAsked() else 0
	if rate <= 0:
		line = ""
		return
	line = "FPS %d / %d" % (rate, app.GetUpdateFPS())
	grp.SetInterfaceRenderState()
	grp.SetColor(grp.GenerateColor(0.0, 0.0, 0.0, 0.6))
	grp.RenderBar(LEFT, TOP, WIDTH, HEIGHT)
	if text is None:
		text = grpText.Generate()
		grpText.SetFontName(text, FONT)
		grpText.SetFontColor(text, 0xFFE0F0A0)
	grpText.SetText(text, line)
	grpText.SetPosition(text, LEFT + 6, TOP + 2)
	grpText.Update(text)
	grpText.Render(text)
	grp.SetGameRenderState()

def Close():
	global text, line
	if text is not None:
		grpText.Destroy(text)
		text = None
	line = ""
