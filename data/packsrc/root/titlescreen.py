# The sample title screen: a background, pieces of the interface atlas (sub-images), a turning
# logo, the title and a line the user types into (the editing text of ime, with its caret), a
# part of the sample flow. A run with a frame limit saves a screenshot near its end and prints
# its path.
import app
import dbg
import grp
import grpImage
import grpText
import ime

ROOT = "d:/vesk work/ui/title/"

class TitleScreen:
	def __init__(self, width, height):
		self.width = width
		self.height = height
		self.frames = 0
		self.background = grpImage.GenerateExpanded(ROOT + "background.jpg")
		grpImage.SetScale(self.background, float(width) / grpImage.GetWidth(self.background),
			float(height) / grpImage.GetHeight(self.background))
		self.logo = grpImage.GenerateExpanded(ROOT + "logo.dds")
		grpImage.SetPosition(self.logo, width / 2 - 64.0, height / 4 - 64.0)
		self.pieces = []
		for i, name in enumerate(("button", "orb", "bar")):
			piece = grpImage.Generate(ROOT + name + ".sub")
			grpImage.SetPosition(piece, width / 2 - 32.0 + 80.0 * (i - 1), height * 0.7)
			self.pieces.append(piece)
		# Texts are code page 1254 bytes (the sample's locale.cfg).
		self.title = self.__Text("Arial:24", width / 2, height * 0.42, 0xFFF0D070)
		grpText.SetOutline(self.title, True)
		grpText.SetText(self.title, b"ruvak2")
		self.prompt = self.__Text("Arial:14", width / 2 - 130, height * 0.52, 0xFFE0E0E0)
		grpText.SetText(self.prompt, b"Ad\xfdn\xfdz\xfd yaz\xfdn:")
		self.edit = self.__Text("Arial:14", width / 2 - 20, height * 0.52, 0xFFFFFFFF)
		grpText.ShowCursor(self.edit)
		ime.SetMax(16)
		ime.SetText("")
		ime.EnableCaptureInput()

	def __Text(self, font, x, y, color):
		text = grpText.Generate()
		grpText.SetFontName(text, font)
		grpText.SetFontColor(text, color)
		grpText.SetPosition(text, int(x), int(y))
		if font == "Arial:24":
			grpText.SetHorizontalAlign(text, 2)
		return text

	def Render(self):
		self.frames += 1
		grp.SetInterfaceRenderState()
		grpImage.Render(self.background)
		grpImage.SetRotation(self.logo, float(self.frames * 3 % 360))
		grpImage.Render(self.logo)
		for piece in self.pieces:
			grpImage.Render(piece)
		grp.SetColor(grp.GenerateColor(0.9, 0.8, 0.3, 1.0))
		grp.RenderBox(self.width // 2 - 140, int(self.height * 0.7) - 10, 280, 44)
		grpText.SetText(self.edit, ime.GetText())
		for text in (self.title, self.prompt, self.edit):
			grpText.Update(text)
			grpText.Render(text)

	# The shot is taken a frame after the request: ask a few frames before the end.
	def SaveShot(self, prefix=""):
		success, path = grp.SaveScreenShotToPath(prefix)
		if success:
			dbg.Tracen("title screen shot: " + path)
			print("title screen shot: " + path)
		return success

	def Destroy(self):
		ime.DisableCaptureInput()
		for text in (self.title, self.prompt, self.edit):
			grpText.Destroy(text)
		for handle in [self.background, self.logo]:
			grpImage.DeleteExpanded(handle)
		for handle in self.pieces:
			grpImage.Delete(handle)
		self.pieces = []

# The part of the sample flow.
WIDTH, HEIGHT = 1024, 768
screen = None

def Open():
	global screen
	screen = TitleScreen(WIDTH, HEIGHT)

def Render():
	if screen:
		screen.Render()

def BeforeEnd():
	if screen:
		screen.SaveShot()

def Close():
	global screen
	if screen:
		screen.Destroy()
		screen = None
