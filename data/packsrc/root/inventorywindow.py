# The sample's item windows: the inventory (the first page, 45 cells of 5 x 9) and the equipment
# (the worn cells), slot windows of the window manager filled from what the player module holds:
# each cell's item icon (the item module's image handle, as many cells high as the item) and its
# count. Each board is a window of the interface that draws its title and its cells' frames; the
# window manager draws the slots over it. Texts are code page 1254 bytes.
#
# The cells take the mouse: a press on an item picks it up (the window manager's attached icon), a
# press or a release on another cell puts it there (the item move; a drag is a press, a move and a
# release), on the equipment view it puts it on (the item use: the server moves it into its worn
# cell), and a right press uses an item. With a test server these are the server's requests; the
# sample's own items (no server) are swapped in the player module itself. An item of the storage
# box or the mall (tradewindow.py) dropped on a cell is taken out into it.
#
# Escape closes the board on top (the window manager hands the key to the shown windows from the
# top down, the game window's system menu last), each in its own way (a board's Escape); while the
# chat's input line is open the key is the line's. I opens and closes the inventory and the
# equipment together.
import sys
import grp
import grpImage
import grpText
import item
import net
import player
import wndMgr

FONT = "Arial:12"
CELL = 32
TITLE_HEIGHT = 22
TOOLTIP_WIDTH, TOOLTIP_ROW = 240, 18
TASKBAR_HEIGHT = 64	# the taskbar along the screen's bottom (quickbar.py): no board goes under it
GOLD = (0.75, 0.62, 0.3, 1.0)

SELECT = "d:/vesk work/ui/select/"

# ---- what the pointer holds ----------------------------------------------------------------------
# The item a press picked up: (kind of board, cell or slot, vnum), kept while the window manager
# has its icon attached; the manager lets go of it (a right release, a press beside every slot)
# through the pointer handler's DeattachObject.
# Its icon follows the pointer, drawn by a window over every other that takes no picks.
held = [None]
heldIcon = [0]

class PointerHandler:
	def DeattachObject(self):
		held[0] = None
		if heldIcon[0]:
			grpImage.Delete(heldIcon[0])
		heldIcon[0] = 0

class HeldIconWindow:
	def __init__(self):
		self.hWnd = wndMgr.Register(self, "TOP_MOST")
		wndMgr.AddFlag(self.hWnd, "not_pick")
		wndMgr.SetWindowSize(self.hWnd, wndMgr.GetScreenWidth(), wndMgr.GetScreenHeight())
		wndMgr.Show(self.hWnd)

	def OnRender(self):
		if not (held[0] and heldIcon[0]):
			return
		x, y = wndMgr.GetMousePosition()
		grp.SetInterfaceRenderState()
		grpImage.SetPosition(heldIcon[0], x - CELL // 2, y - CELL // 2)
		grpImage.Render(heldIcon[0])

pointer = PointerHandler()
wndMgr.SetMouseHandler(pointer)
heldIconWindow = []

def Held():
	return held[0]

# The inventory and the equipment of the inventory part, those it made.
def ItemWindows():
	inventory = sys.modules.get("inventory")
	windows = getattr(inventory, "windows", {}) if inventory else {}
	return [windows[name] for name in ("equipment", "inventory") if name in windows]

# I: the inventory and the equipment, both shown or both hidden.
def ToggleItemWindows(show=None):
	pair = ItemWindows()
	if not pair:
		return False
	if show is None:
		show = not any(window.shown for window in pair)
	for window in pair:
		if show:
			if hasattr(window, "Refresh"):
				window.Refresh()
			window.Show()
		else:
			window.Hide()
	return True

# The item (or skill, with its icon's handle) of the cell or slot picked up.
def Hold(kind, position, vnum, slotType=player.SLOT_TYPE_INVENTORY, icon=0):
	if held[0]:
		Release()
	height = 1
	if kind != "skill":
		icon, height = ItemIcon(vnum)
	wndMgr.AttachIcon(slotType, vnum, position, 1, height)
	held[0] = (kind, position, vnum)
	if not heldIconWindow:
		heldIconWindow.append(HeldIconWindow())
	heldIcon[0] = grpImage.GenerateFromHandle(icon) if icon else 0

def Release():
	wndMgr.DeattachIcon()
	pointer.DeattachObject()

def IsOnline():
	login = sys.modules.get("login")
	return bool(login and login.IsOnline())

def Note(text):
	if sys.stdout:
		print("item windows: " + text, flush=True)

def Refresh():
	inventory = sys.modules.get("inventory")
	for window in (getattr(inventory, "windows", {}) or {}).values() if inventory else ():
		if hasattr(window, "Refresh") and isinstance(window, (InventoryWindow, EquipmentWindow)):
			window.Refresh()

# An item moved from one cell to another: the server's move with one, the player's own swap
# without.
def MoveItem(cell, target):
	Note("moving cell %d to cell %d" % (cell, target))
	if IsOnline():
		net.SendItemMovePacket(cell, target, player.GetItemCount(cell))
		return
	player.MoveItem(cell, target)
	Refresh()

def UseItem(cell):
	Note("using cell %d" % cell)
	net.SendItemUsePacket(cell)

class SlotHandler:
	# A slot window's handler: hands the presses on its slots to the board that owns it, named
	# after the slot window (a board with two grids tells them apart).
	def __init__(self, board, name):
		self.board = board
		self.name = name

	def OnSelectItemSlot(self, slot):
		self.__Call("SelectSlot", slot, True)

	def OnSelectEmptySlot(self, slot):
		self.__Call("SelectSlot", slot, False)

	def OnUnselectItemSlot(self, slot):
		self.__Call("UnselectSlot", slot, True)

	# The pointer over an item and away: the board's tooltip.
	def OnOverInItem(self, slot):
		if self.board:
			self.board.over = (self.name, slot)

	def OnOverOutItem(self):
		if self.board:
			self.board.over = None

	def __Call(self, method, slot, hasItem):
		handler = getattr(self.board, method, None) if self.board else None
		if handler:
			handler(self.name, slot, hasItem)

class Label:
	pass

class Button:
	# A button of a board: the "ui" archive's faces, up, under the pointer and pressed, and its
	# label over it; the press calls the event.
	def __init__(self, board, x, y, label, event):
		self.event = event
		self.hWnd = wndMgr.RegisterButton(self, "UI")
		wndMgr.SetParent(self.hWnd, board.hWnd)
		wndMgr.SetUpVisual(self.hWnd, SELECT + "button.sub")
		wndMgr.SetOverVisual(self.hWnd, SELECT + "button_over.sub")
		wndMgr.SetDownVisual(self.hWnd, SELECT + "button_down.sub")
		wndMgr.SetWindowPosition(self.hWnd, x, y)
		self.labelHandler = Label()
		self.label = wndMgr.RegisterTextLine(self.labelHandler, "UI")
		wndMgr.SetParent(self.label, self.hWnd)
		wndMgr.AddFlag(self.label, "not_pick")	# a press on the label is the button's
		wndMgr.SetFontName(self.label, FONT)
		wndMgr.SetFontColor(self.label, 0xFFF0D070)
		wndMgr.SetText(self.label, Bytes(label))
		wndMgr.SetWindowHorizontalAlign(self.label, wndMgr.HORIZONTAL_ALIGN_CENTER)
		wndMgr.SetHorizontalAlign(self.label, wndMgr.TEXT_HORIZONTAL_ALIGN_CENTER)
		wndMgr.SetWindowPosition(self.label, 0, 5)
		wndMgr.Show(self.label)

	def Show(self):
		wndMgr.Show(self.hWnd)

	def CallEvent(self):
		self.event()

	def Destroy(self):
		if self.label:
			wndMgr.Destroy(self.label)
		if self.hWnd:
			wndMgr.Destroy(self.hWnd)
		self.label = self.hWnd = 0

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
# empties the slot for vnum 0; then the window works out again which cells each item covers (a
# grid's drop needs that).
def ShowItem(window, slot, vnum, count=1):
	icon, height = ItemIcon(vnum)
	if not icon:
		wndMgr.ClearSlot(window, slot)
	else:
		wndMgr.SetSlot(window, slot, vnum, 1, height, icon)
		wndMgr.SetSlotCount(window, slot, count if count > 1 else 0)
	wndMgr.RefreshSlot(window)

# Encodes a text for grpText and the window manager's text lines (the boards' texts and their
# buttons' labels): code page 1254, unknown letters replaced.
def Bytes(text):
	return text if isinstance(text, bytes) else text.encode("cp1254", "replace")

# The width in pixels of a line in the boards' font (one text instance measures them all).
measured = []
def TextWidth(line):
	if not measured:
		measured.append(grpText.Generate())
		grpText.SetFontName(measured[0], FONT)
	grpText.SetText(measured[0], Bytes(line))
	grpText.Update(measured[0])
	return grpText.GetSize(measured[0])[0]

class TooltipWindow:
	# One window of the top layer, over the boards and their slots' icons: it draws the tooltip
	# of the boards drawn this frame (the one under the pointer has one).
	boards = []
	window = None

	@staticmethod
	def Hold(board):
		if TooltipWindow.window is None:
			TooltipWindow.window = TooltipWindow()
		TooltipWindow.boards.append(board)

	def __init__(self):
		self.hWnd = wndMgr.Register(self, "TOP_MOST")
		wndMgr.SetWindowSize(self.hWnd, wndMgr.GetScreenWidth(), wndMgr.GetScreenHeight())
		wndMgr.AddFlag(self.hWnd, "not_pick")
		wndMgr.Show(self.hWnd)

	def OnRender(self):
		boards, TooltipWindow.boards = TooltipWindow.boards, []
		grp.SetInterfaceRenderState()
		for board in boards:
			if board.hWnd:
				board.OnRenderTooltip()

class BodyHandler:
	# The board under its title bar: its presses and the wheel are the board's own.
	FORWARDED = ("OnMouseLeftButtonDown", "OnMouseLeftButtonUp", "OnMouseRightButtonDown", "OnMouseRightButtonUp",
		"OnMouseWheelButtonUp", "OnMouseWheelButtonDown")

	def __init__(self, board):
		self.board = board

	def __getattr__(self, name):
		if name in BodyHandler.FORWARDED:
			return getattr(self.board, name)
		raise AttributeError(name)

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
		# Dragged by its title bar, it stays on the screen above the taskbar; the rest of the board
		# (under its slots and buttons) takes the presses there.
		wndMgr.AddFlag(self.hWnd, "movable")
		wndMgr.AddFlag(self.hWnd, "limit")
		wndMgr.SetLimitBias(self.hWnd, 0, 0, 0, TASKBAR_HEIGHT)
		self.windows = []
		self.handlers = []
		self.buttons = []
		self.shown = False
		self.over = None	# (slot window's name, slot) under the pointer, for the tooltip
		self.body = BodyHandler(self)
		body = wndMgr.Register(self.body, "UI")
		wndMgr.SetParent(body, self.hWnd)
		wndMgr.SetWindowSize(body, width, height - TITLE_HEIGHT)
		wndMgr.SetWindowPosition(body, 0, TITLE_HEIGHT)
		self.windows.append(body)

	def OnMoveWindow(self, x, y):
		self.x, self.y = x, y

	# The window manager holds no reference of a handler: the board keeps its slot windows'.
	def SlotWindow(self, register, x, y, width, height, name=""):
		handler = SlotHandler(self, name)
		self.handlers.append(handler)
		window = register(handler, "UI")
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
		for button in self.buttons:
			button.Show()

	# A button of the ui module at x of the board's bottom line.
	def AddButton(self, x, label, event):
		button = Button(self, x, self.height - 30, label, event)
		self.buttons.append(button)
		return button

	def Hide(self):
		self.shown = False
		wndMgr.Hide(self.hWnd)

	# Escape closes the board; a board that tells the server (the cube, the shop) says so here.
	def Escape(self):
		self.Hide()

	# The window manager's Escape, the top shown window first: the board closes, unless the chat's
	# input line is open (the game window closes that).
	def OnPressEscapeKey(self):
		chatwindow = sys.modules.get("chatwindow")
		if chatwindow and chatwindow.IsTyping():
			return 0
		self.Escape()
		# The note says what Escape did: a board that waits for the server's answer (the trade)
		# is still shown.
		if self.shown:
			Note("Escape on %s: it stays until the server's answer" % self.title)
		else:
			Note("Escape closes %s" % self.title)
		return 1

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

	# A press on the board itself (not on a slot or a button) lets go of what the pointer holds,
	# as a press beside the slots of a slot window does; the board's Press gets its local position.
	# (The title bar's press moves the board; the body's comes here.)
	def OnMouseLeftButtonDown(self):
		if Held():
			Release()
		press = getattr(self, "Press", None)
		if press:
			x, y = wndMgr.GetMouseLocalPosition(self.hWnd)
			press(x, y)
		return 1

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
		TooltipWindow.Hold(self)

	def RenderContent(self):
		pass

	# The window over every board that draws the tooltip of the board under the pointer.
	def OnRenderTooltip(self):
		if self.shown and self.over:
			self.RenderTooltip()

	# The item of a slot of the board's slot windows, for the tooltip: 0 for none.
	def ItemAt(self, name, slot):
		return 0

	# The item under the pointer: its name and description from the item table (item.SelectItem),
	# on a box beside the pointer, inside the screen.
	def TooltipLines(self):
		vnum = self.ItemAt(*self.over) if self.over else 0
		if not vnum:
			return []
		item.SelectItem(vnum)
		return [line for line in (item.GetItemName(), item.GetItemDescription()) if line]

	def RenderTooltip(self):
		lines = self.TooltipLines()
		if not lines:
			return
		x, y = wndMgr.GetMousePosition()
		# As wide as its widest line (at least TOOLTIP_WIDTH), so that no line runs past the box.
		width = min(wndMgr.GetScreenWidth(), max([TOOLTIP_WIDTH] + [TextWidth(line) + 16 for line in lines]))
		height = 8 + TOOLTIP_ROW * len(lines)
		x = min(x + 16, wndMgr.GetScreenWidth() - width)
		y = min(y + 16, wndMgr.GetScreenHeight() - height)
		grp.SetColor(grp.GenerateColor(0.02, 0.02, 0.04, 0.92))
		grp.RenderBar(x, y, width, height)
		grp.SetColor(grp.GenerateColor(*GOLD))
		grp.RenderBox(x, y, width, height)
		for row, line in enumerate(lines):
			self.Text(x - self.x + 8, y - self.y + 4 + TOOLTIP_ROW * row, line, 0xFFF0D070 if row == 0 else 0xFFD0D0D0)

	def Destroy(self):
		for button in self.buttons:
			button.Destroy()
		self.buttons = []
		for window in self.windows:
			wndMgr.Destroy(window)
		self.windows = []
		self.handlers = []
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

# The senders that take an item of the storage box or the mall out into an inventory cell.
TAKE_OUT = {"safebox": "SendSafeboxCheckoutPacket", "mall": "SendMallCheckoutPacket"}

# The first inventory cell of the first page where an item that many cells high fits, or -1.
def FreeCell(height=1):
	columns, cells = InventoryWindow.COLUMNS, min(player.INVENTORY_PAGE_SIZE, InventoryWindow.COLUMNS * InventoryWindow.ROWS)
	taken = set()
	for cell in range(cells):
		vnum = player.GetItemIndex(cell)
		if vnum:
			taken.update(cell + columns * row for row in range(ItemIcon(vnum)[1]))
	for cell in range(cells):
		covered = [cell + columns * row for row in range(height)]
		if covered[-1] < cells and not taken.intersection(covered):
			return cell
	return -1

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

	def ItemAt(self, name, cell):
		return player.GetItemIndex(cell)

	# A press (or the release of a drag) on a cell: the held item of the inventory goes there (one
	# of the storage box or the mall is taken out into it), or the cell's item is picked up.
	def SelectSlot(self, name, cell, hasItem):
		holding = Held()
		if holding and holding[0] in TAKE_OUT:
			Release()
			Note("taking %s slot %d out into cell %d" % (holding[0], holding[1], cell))
			getattr(net, TAKE_OUT[holding[0]])(holding[1], cell)
			return
		if holding and holding[0] == "inventory":
			Release()
			if holding[1] != cell:
				MoveItem(holding[1], cell)
			return
		if hasItem and not holding:
			Hold("inventory", cell, player.GetItemIndex(cell))

	def UnselectSlot(self, name, cell, hasItem):
		UseItem(cell)

	# Escape hides the inventory and the equipment together.
	def Escape(self):
		ToggleItemWindows(False)

class EquipmentWindow(Board):
	# The worn cells: (cell, x, y, cells high) on the board; the weapon and the body two cells
	# high, as the sample's weapons and armour are.
	CELLS = ((item.EQUIPMENT_HEAD, 72, 30, 1), (item.EQUIPMENT_BODY, 72, 66, 2), (item.EQUIPMENT_WEAPON, 24, 48, 3),
		(item.EQUIPMENT_NECK, 120, 30, 1), (item.EQUIPMENT_EAR, 120, 66, 1), (item.EQUIPMENT_WRIST, 120, 102, 1),
		(item.EQUIPMENT_SHOES, 72, 138, 1), (item.EQUIPMENT_ARROW, 24, 156, 1))

	def __init__(self, x, y):
		Board.__init__(self, "Ekipman", x, y, 176, 196)
		# Under the title bar, which moves the board.
		self.slots = self.SlotWindow(wndMgr.RegisterSlotWindow, 0, TITLE_HEIGHT, self.width, self.height - TITLE_HEIGHT)
		for cell, left, top, cells in self.CELLS:
			wndMgr.AppendSlot(self.slots, cell, left, top - TITLE_HEIGHT, CELL, CELL * cells)

	def ItemAt(self, name, cell):
		return player.GetItemIndex(cell)

	def Refresh(self):
		for cell, left, top, cells in self.CELLS:
			ShowItem(self.slots, cell, player.GetItemIndex(cell), player.GetItemCount(cell))

	def RenderContent(self):
		for cell, left, top, cells in self.CELLS:
			self.Cell(left, top, cells)

	# An item of the inventory put on the view: worn (the item use; the sample's own items are
	# swapped into the worn cell).
	def SelectSlot(self, name, cell, hasItem):
		holding = Held()
		if not holding or holding[0] != "inventory":
			return
		Release()
		if IsOnline():
			UseItem(holding[1])
		else:
			MoveItem(holding[1], cell)

	def UnselectSlot(self, name, cell, hasItem):
		UseItem(cell)

	def Escape(self):
		ToggleItemWindows(False)
