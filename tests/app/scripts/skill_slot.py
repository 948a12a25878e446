# The skill icon golden, run by the client as its main script "system": a slot window whose
# slots show a skill's icon and its grade icons from skill.GetIconImage and
# skill.GetIconImageNew, drawn by the window manager and saved with SaveScreenShotToPath.
import app
import grp
import skill
import wndMgr

app.Create("skill slot", 320, 240, 1)
skill.SetPathName("skill/")
skill.RegisterSkill(50, "shield.txt")

class SlotHandler:
	pass

handler = SlotHandler()
slots = wndMgr.RegisterSlotWindow(handler, "UI")
wndMgr.SetWindowSize(slots, 160, 40)
wndMgr.SetWindowPosition(slots, 20, 30)
icons = [skill.GetIconImage(50)] + [skill.GetIconImageNew(50, grade) for grade in (0, 1, 2)]
for number, icon in enumerate(icons):
	wndMgr.AppendSlot(slots, number, number * 36, 0, 32, 32)
	wndMgr.SetSlot(slots, number, 50, 1, 1, icon)
wndMgr.Show(slots)

class Handler:
	frames = 0
	def Update(self, x, y): pass
	def Render(self):
		self.frames += 1
		if self.frames == 3:
			success, path = grp.SaveScreenShotToPath("shots/")
			if not success:
				raise RuntimeError("no shot")
		if self.frames == 6:
			app.Exit()

app.SetMouseHandler(Handler())
app.Loop()
