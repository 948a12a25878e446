# The golden page of the alignments under text code page 1256, run by the client as its main
# script "system": Arabic lines laid out right to left, aligned left (ending at their x), centred
# and right (starting at their x) against a guide at x 160, and under them the same alignments
# of a Latin line and an edit line with its caret. Saved with grp.SaveScreenShotToPath.
import app
import grp
import grpText
import ime

app.Create("text page 1256", 320, 240, 1)

ARABIC = b"\xe3\xd1\xcd\xc8\xc7 (\xe1\xc7) |cFF80FF80word|r"
texts = []
def text(x, y, value, align, color=0xFFFFFFFF):
	handle = grpText.Generate()
	grpText.SetFontName(handle, "tahoma:14")
	grpText.SetFontColor(handle, color)
	grpText.SetHorizontalAlign(handle, align)
	grpText.SetText(handle, value)
	grpText.SetPosition(handle, x, y)
	texts.append(handle)
	return handle

for row, align in enumerate((1, 2, 3)):
	text(160, 8 + 24 * row, ARABIC, align)
for row, align in enumerate((1, 2, 3)):
	text(160, 88 + 24 * row, b"Latin line", align, color=0xFFF0D070)

ime.SetMax(40)
ime.SetText(b"\xe3\xd1\xcd\xc8\xc7 word")
ime.MoveEnd()
edit = text(160, 168, ime.GetText(), 1)
grpText.ShowCursor(edit)

class Handler:
	frames = 0
	def Update(self, x, y): pass
	def Render(self):
		grp.SetInterfaceRenderState()
		grp.SetColor(grp.GenerateColor(1.0, 0.3, 0.3, 1.0))
		grp.RenderLine(160, 0, 0, 240)
		for handle in texts:
			grpText.Update(handle)
			grpText.Render(handle)
		self.frames += 1
		if self.frames == 3:
			success, path = grp.SaveScreenShotToPath("shots/")
			if not success:
				raise RuntimeError("no shot")
		if self.frames == 6:
			app.Exit()

app.SetMouseHandler(Handler())
app.Loop()
app.SetMouseHandler(None)
for handle in texts:
	grpText.Destroy(handle)
