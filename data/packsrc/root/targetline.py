# The target line of the sample's game window: while the player has a target (player.GetTargetVID)
# a line at the top middle of the screen shows its name (chr.GetNameByVID) and an HP bar. The HP
# is the server's (the GAME window's target board calls, which the login part hands over: the
# percentage and the points of the last "SetHPTargetBoard"); a target the server has said nothing
# of shows a full bar without points. The line goes when the target is gone.
import sys
import chr
import grp
import grpText
import player
import wndMgr

WIDTH = 220
TOP = 8
BAR_HEIGHT = 6
FONT = "Arial:14"

hp = {}				# VID: (percent, hp, max hp) from the server
text = None

def Part(name):
	return sys.modules.get(name)

# The GAME window's calls that concern the target (from login.py's game window).
def OnGameCall(method, args):
	if method in ("SetHPTargetBoard", "SetHPTargetBoardPC") and len(args) >= 4:
		hp[args[0]] = (args[1], args[2], args[3])
	elif method == "CloseTargetBoard":
		hp.clear()

def GetTarget():
	game = Part("map")
	if not game or not game.opened:
		return 0
	vid = player.GetTargetVID()
	return vid if vid and chr.HasInstance(vid) else 0

def Render():
	global text
	vid = GetTarget()
	if not vid:
		return
	percent, points, maxPoints = hp.get(vid, (100, 0, 0))
	percent = max(0, min(100, percent))
	left = (wndMgr.GetScreenWidth() - WIDTH) // 2
	grp.SetInterfaceRenderState()
	grp.SetColor(grp.GenerateColor(0.05, 0.07, 0.12, 0.8))
	grp.RenderBar(left, TOP, WIDTH, 34)
	grp.SetColor(grp.GenerateColor(0.3, 0.05, 0.05, 1.0))
	grp.RenderBar(left + 8, TOP + 22, WIDTH - 16, BAR_HEIGHT)
	grp.SetColor(grp.GenerateColor(0.85, 0.15, 0.1, 1.0))
	grp.RenderBar(left + 8, TOP + 22, (WIDTH - 16) * percent // 100, BAR_HEIGHT)
	if text is None:
		text = grpText.Generate()
		grpText.SetFontName(text, FONT)
		grpText.SetHorizontalAlign(text, 2)
	line = chr.GetNameByVID(vid)
	if maxPoints:
		line += "  %d / %d" % (points, maxPoints)
	grpText.SetFontColor(text, 0xFFF0E0C0)
	grpText.SetText(text, line.encode("cp1254", "replace"))
	grpText.SetPosition(text, left + WIDTH // 2, TOP + 3)
	grpText.Update(text)
	grpText.Render(text)
	grp.SetGameRenderState()

def Close():
	global text
	if text is not None:
		grpText.Destroy(text)
		text = None
	hp.clear()
