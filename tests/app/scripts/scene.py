# The golden scene, run by the client as its main script "system": every image format, a
# sub-image of an atlas, scaled, turned, mirrored and cropped instances, and grp's boxes, bars,
# buttons and gradation bar, drawn in the render handler and saved with SaveScreenShotToPath.
import app
import dbg
import grp
import grpImage

ROOT = "d:/vesk work/ui/scene/"
app.Create("scene", 320, 240, 1)

def plain(name, x, y):
	handle = grpImage.Generate(ROOT + name)
	grpImage.SetPosition(handle, float(x), float(y))
	return handle

def expanded(name, x, y):
	handle = grpImage.GenerateExpanded(ROOT + name)
	grpImage.SetPosition(handle, float(x), float(y))
	return handle

images = []
for i, name in enumerate(("key.png", "a.tga", "a.bmp", "a.jpg", "dxt1.dds", "dxt3.dds", "dxt5.dds", "argb.dds", "etc2.dds",
		"astc.dds", "piece.sub")):
	images.append(plain(name, 4 + (i % 6) * 52, 4 + (i // 6) * 40))

scaled = expanded("a.tga", 4, 84)
grpImage.SetScale(scaled, 2.0, 2.0)
turned = expanded("a.bmp", 80, 84)
grpImage.SetRotation(turned, 90.0)
mirrored = expanded("a.tga", 150, 84)
grpImage.SetScale(mirrored, -1.0, 1.0)
cropped = expanded("a.jpg", 180, 84)
grpImage.SetRenderingRect(cropped, 0.0, 0.0, -0.5, 0.0)
specials = [scaled, turned, mirrored, cropped]

class Handler:
	def __init__(self):
		self.frames = 0
	def Update(self, x, y):
		pass
	def Render(self):
		self.frames += 1
		grp.SetInterfaceRenderState()
		for handle in images:
			grpImage.Render(handle)
		for handle in specials:
			grpImage.Render(handle)
		grp.SetColor(grp.GenerateColor(1.0, 1.0, 0.0, 1.0))
		grp.RenderBox(4, 160, 60, 30)
		grp.SetColor(grp.GenerateColor(0.0, 0.6, 1.0, 1.0))
		grp.RenderBar(70, 160, 60, 30)
		grp.SetColor(grp.GenerateColor(0.5, 0.5, 0.5, 1.0))
		grp.RenderUpButton(136, 160, 50, 30)
		grp.SetColor(grp.GenerateColor(0.5, 0.5, 0.5, 1.0))
		grp.RenderDownButton(192, 160, 50, 30)
		grp.RenderGradationBar(248, 160, 60, 70, grp.GenerateColor(1.0, 0.0, 0.0, 1.0), grp.GenerateColor(0.0, 0.0, 1.0, 1.0))
		grp.SetColor(grp.GenerateColor(1.0, 1.0, 1.0, 1.0))
		grp.RenderRoundBox(4, 200, 100, 30)
		if self.frames == 3:
			shot = grp.SaveScreenShotToPath("shots/")
			if shot[0] != 1:
				raise RuntimeError("the scene was not saved: %r" % (shot,))
		if self.frames == 6:
			app.Exit()

app.SetMouseHandler(Handler())
app.Loop()
