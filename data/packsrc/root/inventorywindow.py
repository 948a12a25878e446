# The sample's item windows: the inventory (the first page, 45 cells of 5 x 9) and the equipment
# (the worn cells), slot windows of the window manager filled from what the player module holds:
# each cell's item icon (the item module's image handle, as many cells high as the item) and its
# count. Each board is a window of the interface that draws its title and its cells' frames; the
# window manager draws the slots over it. Texts are code page 1254 bytes.
import sys
import grp
import grpText
import item
import player
import wndMgr

FONT = "Arial:12"
CELL = 32
TITLE_HEIGHT = 22
GOLD = (0.75, 0.62, 0.3, 1.0)

class SlotHandler:
	# The slot windows' handler: the sample takes no clicks on them.
	pass

# The icon handle and the size in cells of an item of the item table ((0, 1) for vnum 0). The
# player's cells hold only items the table knows.
def ItemIcon(vnum):
	if not vnum:
		return 0, 1
	item.SelectItem(vnum)
	size = item.GetItemSize()
	return item.GetIconImage() or 0, size[1] if size else 1

def ItemName(vnum):
	if not vnum:
		return ""
	item.SelectItem(vnum)
	return item.GetItemName() or ""

# Puts the item of the vnum (with its count, 0 or 1 showing none) in a slot of the window, or
# empties the slot for vnum 0.
def ShowItem(window, slot, vnum, count=1):
	icon, height = ItemIcon(vnum)
	if not icon:
		wndMgr.ClearSlot(window, slot)
		return
	wndMgr.SetSlot(window, slot, vnum, 1, height, icon)
	wndMgr.SetSlotCount(window, slot, count if count > 1 else 0)

# Encodes a text for grpText: code page 1254, unknown letters replaced.
def Bytes(text):
	return text if isinstance(text, bytes) else text.encode("cp1254", "replace")

class Board:
	# A titled board at (x, y): a window of the interface that draws the board in its OnRender, its
	# slot windows its children (drawn over it), and a pool of texts kept between frames.
	def __init__(self, title, x, y, width, height):
		self.title = title
		self.x, self.y, self.width, self.height = x, y, width, height
		self.texts = []
		self.used = 0
		self.hWnd = wndMgr.Register(self, "UI")
		wndMgr.SetWindowSize(self.hWnd, width, height)
		wndMgr.SetWindowPosition(self.hWnd, x, y)
		self.windows = []
		self.shown = False

	def SlotWindow(self, register, x, y, width, height):
		window = register(SlotHandler(), "UI")
		wndMgr.SetParent(window, self.hWnd)
		wndMgr.SetWindowSize(window, width, height)
		wndMgr.SetWindowPosition(window, x, y)
		self.windows.append(window)
		return window

	def Show(self):
		self.shown = True
		wndMgr.Show(self.hWnd)
		for window in self.windows:
			wndMgr.Show(window)

	def Hide(self):
		self.shown = False
		wndMgr.Hide(self.hWnd)

	# A text at (x, y) of the board, left-aligned or centred at x.
	def Text(self, x, y, value, color=0xFFE0E0E0, centred=False):
		if self.used == len(self.texts):
			text = grpText.Generate()
			grpText.SetFontName(text, FONT)
			self.texts.append(text)
		text = self.texts[self.used]
		self.used += 1
		grpText.SetFontColor(text, color)
		grpText.SetHorizontalAlign(text, 2 if centred else 1)
		grpText.SetText(text, Bytes(value))
		grpText.SetPosition(text, int(self.x + x), int(self.y + y))
		grpText.Update(text)
		grpText.Render(text)

	# A cell's frame at (x, y) of the board, cells high.
	def Cell(self, x, y, cells=1):
		grp.SetColor(grp.GenerateColor(0.12, 0.11, 0.09, 1.0))
		grp.RenderBar(self.x + x, self.y + y, CELL, CELL * cells)
		grp.SetColor(grp.GenerateColor(0.35, 0.3, 0.2, 1.0))
		grp.RenderBox(self.x + x, self.y + y, CELL, CELL * cells)

	# A button's frame and label at x of the board's bottom line.
	def Button(self, x, label):
		grp.SetColor(grp.GenerateColor(*GOLD))
		grp.RenderBox(self.x + x, self.y + self.height - 30, 64, 20)
		self.Text(x + 32, self.height - 27, label, 0xFFF0D070, True)

	# The window manager's call, before the slot windows over the board.
	def OnRender(self):
		self.used = 0
		grp.SetInterfaceRenderState()
		grp.SetColor(grp.GenerateColor(0.06, 0.05, 0.04, 1.0))
		grp.RenderBar(self.x, self.y, self.width, self.height)
		grp.SetColor(grp.GenerateColor(*GOLD))
		grp.RenderBox(self.x, self.y, self.width, self.height)
		grp.RenderLine(self.x, self.y + TITLE_HEIGHT, self.width, 0)
		self.Text(self.width // 2, 4, self.title, 0xFFF0D070, True)
		self.RenderContent()

	def RenderContent(self):
		pass

	def Destroy(self):
		for window in self.windows:
			wndMgr.Destroy(window)
		self.windows = []
		if self.hWnd:
			wndMgr.Destroy(self.hWnd)
		self.hWnd = 0
		for text in self.texts:
			grpText.Destroy(text)
		self.texts = []

class GameBoard:
	# A board of the game that a key opens and closes: made at its first opening (the game's frame
	# is then drawn as the interface's bottom window, under it), hidden when the game is left and
	# destroyed with the part. A part hands its IsOpen, Toggle, Update and Close to one of these.
	def __init__(self, make):
		self.make = make
		self.window = None

	def IsOpen(self):
		return bool(self.window and self.window.shown)

	def Toggle(self):
		if self.IsOpen():
			self.window.Hide()
			return
		if not self.window:
			effects = sys.modules.get("effects")
			if effects and hasattr(effects, "DrawAsWindow"):
				effects.DrawAsWindow()
			self.window = self.make()
		self.window.Show()

	def Update(self):
		game = sys.modules.get("map")
		if self.IsOpen() and not (game and game.opened):
			self.window.Hide()

	def Close(self):
		if self.window:
			self.window.Destroy()
			self.window = None

class InventoryWindow(Board):
	COLUMNS, ROWS = 5, 9
	LEFT = 8

	def __init__(self, x, y):
		Board.__init__(self, "Envanter", x, y, self.LEFT * 2 + CELL * self.COLUMNS, TITLE_HEIGHT + 8 + CELL * self.ROWS + 8)
		self.grid = self.SlotWindow(wndMgr.RegisterGridSlotWindow, self.LEFT, TITLE_HEIGHT + 8, CELL * self.COLUMNS, CELL * self.ROWS)
		wndMgr.ArrangeSlot(self.grid, 0, self.COLUMNS, self.ROWS, CELL, CELL, 0, 0)

	# The first page's cells as the player module holds them.
	def Refresh(self):
		for cell in range(min(player.INVENTORY_PAGE_SIZE, self.COLUMNS * self.ROWS)):
			ShowItem(self.grid, cell, player.GetItemIndex(cell), player.GetItemCount(cell))

	def RenderContent(self):
		for cell in range(self.COLUMNS * self.ROWS):
			self.Cell(self.LEFT + CELL * (cell % self.COLUMNS), TITLE_HEIGHT + 8 + CELL * (cell // self.COLUMNS))

class EquipmentWindow(Board):
	# The worn cells: (cell, x, y, cells high) on the board; the weapon and the body two cells
	# high, as the sample's weapons and armour are.
	CELLS = ((item.EQUIPMENT_HEAD, 72, 30, 1), (item.EQUIPMENT_BODY, 72, 66, 2), (item.EQUIPMENT_WEAPON, 24, 48, 3),
		(item.EQUIPMENT_NECK, 120, 30, 1), (item.EQUIPMENT_EAR, 120, 66, 1), (item.EQUIPMENT_WRIST, 120, 102, 1),
		(item.EQUIPMENT_SHOES, 72, 138, 1), (item.EQUIPMENT_ARROW, 24, 156, 1))

	def __init__(self, x, y):
		Board.__init__(self, "Ekipman", x, y, 176, 196)
		self.slots = self.SlotWindow(wndMgr.RegisterSlotWindow, 0, 0, self.width, self.height)
		for cell, left, top, cells in self.CELLS:
			wndMgr.AppendSlot(self.slots, cell, left, top, CELL, CELL * cells)

	def Refresh(self):
		for cell, left, top, cells in self.CELLS:
			ShowItem(self.slots, cell, player.GetItemIndex(cell), player.GetItemCount(cell))

	def RenderContent(self):
		for cell, left, top, cells in self.CELLS:
			self.Cell(left, top, cells)
