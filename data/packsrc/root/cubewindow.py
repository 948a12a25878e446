# The sample's cube window: the recipes the cube_renewal module holds (the server sends them), one
# line each with the item it makes, and the chosen recipe's item, materials, cost and chance over
# slots of the window manager; a press on a recipe's line chooses it, "Yap" asks the server to make
# the chosen one, closing the window ("Kapat" or Escape) tells the server.
# The window is the module's handler: the end of a recipe list ("BINARY_CUBE_RENEWAL_LOADING")
# shows the new list. A recipe's 38 values, as the sample reads them: the item made and its count,
# a third value, then 15 pairs of a material and its count (vnum 0 ends them), the cost and the
# chance, the recipe's group text and two more values.
import sys
import cube_renewal
import dbg
import wndMgr

main = sys.modules.get("__main__")
inventorywindow = sys.modules.get("inventorywindow") or main.LoadModule("inventorywindow")
CELL = inventorywindow.CELL
TOP = inventorywindow.TITLE_HEIGHT + 8
MAX_MATERIALS = 5
MAX_LINES = 6
LINE_TOP, LINE_HEIGHT = TOP + 4, 16
SLOTS_TOP = TOP + 106

def Note(text):
	dbg.Tracen("cube window: " + text)

def Recipe(index):
	values = cube_renewal.GetDates(index)
	materials = []
	for number in range(15):
		vnum, count = values[3 + 2 * number], values[4 + 2 * number]
		if not vnum:
			break
		materials.append((vnum, count))
	return {"vnum": values[0], "count": values[1], "materials": materials, "cost": values[33], "chance": values[34], "group": values[35]}

class CubeWindow(inventorywindow.Board):
	RESULT = 0	# the slot of the item made; the materials follow

	def __init__(self, x, y):
		inventorywindow.Board.__init__(self, "K\u00fcp", x, y, 232, 270)
		# The slots' window lies under the recipes' lines: a press on a line is the board's.
		self.slots = self.SlotWindow(wndMgr.RegisterSlotWindow, 0, SLOTS_TOP, self.width, CELL * 3 + 8)
		wndMgr.AppendSlot(self.slots, self.RESULT, 16, TOP + 110 - SLOTS_TOP, CELL, CELL * 3)
		for number in range(MAX_MATERIALS):
			wndMgr.AppendSlot(self.slots, 1 + number, self.MaterialLeft(number), TOP + 140 - SLOTS_TOP, CELL, CELL)
		self.recipes = []
		self.chosen = -1
		self.onLoaded = None	# called when a recipe list has come
		self.AddButton(self.width // 2 - 88, "Yap", self.Make)
		self.AddButton(self.width // 2 + 8, "Kapat", self.Close)

	def MaterialLeft(self, number):
		return 60 + 34 * number

	def Open(self):
		cube_renewal.SetCubeRenewalHandler(self)
		self.Refresh()
		self.Show()

	def BINARY_CUBE_RENEWAL_LOADING(self):
		self.Refresh()
		if self.onLoaded:
			self.onLoaded()

	def Refresh(self):
		self.recipes = [Recipe(index) for index in range(cube_renewal.CountDates())]
		self.Choose(0 if self.recipes else -1)

	def Choose(self, index):
		self.chosen = index if 0 <= index < len(self.recipes) else -1
		recipe = self.recipes[self.chosen] if self.chosen >= 0 else {"vnum": 0, "count": 0, "materials": []}
		inventorywindow.ShowItem(self.slots, self.RESULT, recipe["vnum"], recipe["count"])
		for number in range(MAX_MATERIALS):
			vnum, count = recipe["materials"][number] if number < len(recipe["materials"]) else (0, 0)
			inventorywindow.ShowItem(self.slots, 1 + number, vnum, count)

	# A press on a recipe's line (the board's position) chooses that recipe.
	def Press(self, x, y):
		line = (y - LINE_TOP) // LINE_HEIGHT if y >= LINE_TOP else -1
		if 0 <= line < min(MAX_LINES, len(self.recipes)) and 16 <= x < self.width - 16:
			Note("choosing recipe %d" % line)
			self.Choose(line)

	def Make(self, count=1):
		if self.chosen >= 0:
			Note("making recipe %d" % self.chosen)
			cube_renewal.CubeRenewalMakeItem(self.chosen, count, 0)

	def Close(self):
		cube_renewal.CubeRenewalClose()
		cube_renewal.SetCubeRenewalHandler(None)
		self.Hide()

	Escape = Close

	def RenderContent(self):
		if not self.recipes:
			self.Text(self.width // 2, TOP + 40, "Tarif yok", 0xFFA0A0A0, True)
		for line, recipe in enumerate(self.recipes[:MAX_LINES]):
			color = 0xFFF0D070 if line == self.chosen else 0xFFE0E0E0
			self.Text(16, LINE_TOP + LINE_HEIGHT * line, "%s x%d  (%s)" % (inventorywindow.ItemName(recipe["vnum"]), recipe["count"], recipe["group"]), color)
		self.Cell(16, TOP + 110, 3)
		for number in range(MAX_MATERIALS):
			self.Cell(self.MaterialLeft(number), TOP + 140)
		if self.chosen >= 0:
			recipe = self.recipes[self.chosen]
			self.Text(60, TOP + 114, "\u00dccret: %d Yang   \u015eans: %%%d" % (recipe["cost"], recipe["chance"]))
