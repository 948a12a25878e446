# The title of the sample flow: creates the window and the device, runs the frame loop and ends
# when the window is closed, or after the number of drawn frames given as "--frames N". Each part
# module takes part through what it defines of Open() (before the first frame), Update() and
# Render() (every frame), BeforeEnd() (a few frames before a frame limit ends the run) and
# Close() (after the loop, the last part first).
import app
import dbg
import systemSetting

# The screen's size is the settings' ("ruvak2.cfg" WIDTH and HEIGHT): the window, the picture and
# the pointer all have it.
WIDTH, HEIGHT = systemSetting.GetWidth(), systemSetting.GetHeight()

def GetFrameLimit(commandLine):
	words = commandLine.split()
	for i in range(len(words) - 1):
		if words[i] == "--frames":
			try:
				return max(0, int(words[i + 1]))
			except ValueError:
				dbg.TraceError("title: --frames needs a number, not " + words[i + 1])
	return 0

def CallParts(parts, name):
	for part in parts:
		function = getattr(part, name, None)
		if function:
			function()

class Handler:
	def __init__(self, parts, frameLimit):
		self.parts = parts
		self.frameLimit = frameLimit
		self.frames = 0

	def Update(self, x, y):
		CallParts(self.parts, "Update")

	def Render(self):
		# The frame counts even when a part raises (its error is written each frame): a frame
		# limit still ends the run.
		try:
			CallParts(self.parts, "Render")
		finally:
			self.CountFrame()

	def CountFrame(self):
		self.frames += 1
		# A screenshot asked for now is taken by a later frame: the parts hear of the end early.
		if self.frameLimit and self.frames == max(1, self.frameLimit - 3):
			CallParts(self.parts, "BeforeEnd")
		if self.frameLimit and self.frames == self.frameLimit:
			app.Exit()

	def OnPressExitKey(self):
		app.Exit()

def Run(parts, commandLine):
	app.Create("ruvak2", WIDTH, HEIGHT, 1)
	CallParts(parts, "Open")
	handler = Handler(parts, GetFrameLimit(commandLine))
	app.SetMouseHandler(handler)
	app.Loop()
	app.SetMouseHandler(None)
	CallParts(reversed(parts), "Close")
