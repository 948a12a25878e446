# The sample's refine window: the item of an inventory cell, what refining it gives, the materials
# it takes with their counts, the cost and the chance, and the two buttons. The sample opens it for
# a cell with a refine it knows; with a test server the GAME window's refine dialog opens it and
# its appended materials fill it. Slots of the window manager over a board of inventorywindow.py.
# Its first button asks the server to refine the cell, the second closes the window.
import sys
import net
import player
import wndMgr

main = sys.modules.get("__main__")
inventorywindow = sys.modules.get("inventorywindow") or main.LoadModule("inventorywindow")
CELL = inventorywindow.CELL
TITLE_HEIGHT = inventorywindow.TITLE_HEIGHT
TOP = TITLE_HEIGHT + 10
MAX_MATERIALS = 5

class RefineWindow(inventorywindow.Board):
	TARGET, RESULT = 0, 1	# the slots of the item and of what it becomes; the materials follow

	def __init__(self, x, y):
		inventorywindow.Board.__init__(self, "Geli\u015ftirme", x, y, 232, 236)
		# Under the title bar, which moves the board.
		self.slots = self.SlotWindow(wndMgr.RegisterSlotWindow, 0, TITLE_HEIGHT, self.width, self.height - TITLE_HEIGHT)
		wndMgr.AppendSlot(self.slots, self.TARGET, 24, TOP - TITLE_HEIGHT, CELL, CELL * 3)
		wndMgr.AppendSlot(self.slots, self.RESULT, 176, TOP - TITLE_HEIGHT, CELL, CELL * 3)
		for number in range(MAX_MATERIALS):
			wndMgr.AppendSlot(self.slots, 2 + number, self.MaterialLeft(number), TOP + 110 - TITLE_HEIGHT, CELL, CELL)
		self.cell = -1
		self.result = 0
		self.materials = []
		self.cost = 0
		self.chance = 0
		self.refineType = 0
		self.AddButton(self.width // 2 - 88, "Geli\u015ftir", self.Refine)
		self.AddButton(self.width // 2 + 8, "\u0130ptal", self.Hide)

	def Refine(self):
		if self.cell >= 0:
			net.SendRefinePacket(self.cell, self.refineType)
		self.Hide()

	def MaterialLeft(self, number):
		return 24 + 38 * number

	# The refine of the item in the inventory cell into the result vnum, with its materials
	# ((vnum, count), at most five), cost and chance in percent, and the refine's type (the
	# server's, 0 when it names none).
	def Open(self, cell, result, materials, cost, chance, refineType=0):
		self.cell, self.result, self.cost, self.chance, self.refineType = cell, result, cost, chance, refineType
		self.materials = list(materials)[:MAX_MATERIALS]
		inventorywindow.ShowItem(self.slots, self.TARGET, player.GetItemIndex(cell))
		inventorywindow.ShowItem(self.slots, self.RESULT, result)
		for number in range(MAX_MATERIALS):
			vnum, count = self.materials[number] if number < len(self.materials) else (0, 0)
			inventorywindow.ShowItem(self.slots, 2 + number, vnum, count)
		self.Show()

	# One more material of the open refine (the server's AppendMaterialToRefineDialog); a sixth is
	# not shown.
	def AppendMaterial(self, vnum, count):
		if len(self.materials) >= MAX_MATERIALS:
			return
		self.materials.append((vnum, count))
		inventorywindow.ShowItem(self.slots, 1 + len(self.materials), vnum, count)

	def RenderContent(self):
		self.Cell(24, TOP, 3)
		self.Cell(176, TOP, 3)
		self.Text(self.width // 2, TOP + 34, "->", 0xFFF0D070, True)
		self.Text(self.width // 2, TOP + 4, inventorywindow.ItemName(player.GetItemIndex(self.cell)) if self.cell >= 0 else "", centred=True)
		self.Text(self.width // 2, TOP + 70, inventorywindow.ItemName(self.result), 0xFF90FF90, True)
		self.Text(24, TOP + 94, "Malzemeler", 0xFFF0D070)
		for number in range(len(self.materials)):
			self.Cell(self.MaterialLeft(number), TOP + 110)
		self.Text(24, TOP + 148, "\u00dccret: %d Yang   \u015eans: %%%d" % (self.cost, self.chance))

