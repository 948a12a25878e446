# The taskbar of the sample's game window along the bottom of the screen, drawn over the game
# frame: the gauges of the main character's HP, SP and experience (the player's points, read every
# frame: HP against MAX_HP, SP against MAX_SP, EXP against NEXT_EXP, the experience the level
# needs) and the quick bar, the eight slots of the player's quick-slot page. A skill's slot shows the skill's icon and,
# while the skill cools down, a shade over the share of the cool time still to run with the seconds
# left; an item's slot shows the item's icon and count. Keys 1 to 8 (the game window hands them
# over) use a slot. With a test server the slots are the server's (player.GetLocalQuickSlot) and a
# use is the player's request; without one nobody fills the quick slots, so the bar shows the
# sample's skill slots (the game window's) in its first slots and uses those skill slots itself.
# A window of the window manager over the slots takes the mouse: a press on a slot uses it, and a
# skill held from the skill window and dropped (or pressed) on a slot is put there (the player's
# quick-slot request).
import sys
import grp
import grpImage
import grpText
import item
import player
import skill
import wndMgr

SLOT_COUNT = 8
SLOT_SIZE = 32
SLOT_GAP = 4
BOTTOM = 12			# from the screen's bottom edge
GAUGE_LABEL, GAUGE_WIDTH, GAUGE_VALUE = 30, 140, 84	# a gauge's label, bar and value columns
GAUGE_ROW, GAUGE_HEIGHT = 14, 8
GAUGE_GAP = 14			# between the gauges and the slots
# The gauges: (label, point, its maximum's point, the bar's colour).
GAUGES = (("HP", player.HP, player.MAX_HP, (0.8, 0.15, 0.12)), ("SP", player.SP, player.MAX_SP, (0.15, 0.35, 0.85)),
	("EXP", player.EXP, player.NEXT_EXP, (0.85, 0.7, 0.2)))
FONT = "Arial:12"
LEFT, CENTER, RIGHT = 1, 2, 3	# the text alignments

images = {}			# image handle: image instance
slots = []			# the window over the slots, once made
texts = []
used = 0

def Part(name):
	return sys.modules.get(name)

def IsOnline():
	login = Part("login")
	return bool(login and login.IsOnline())

def IsShown():
	game = Part("map")
	return bool(game and game.opened and player.GetMainCharacterIndex())

# (type, position) of a local slot of the current page.
def GetSlot(number):
	if IsOnline():
		return player.GetLocalQuickSlot(number)
	gamewindow = Part("gamewindow")
	skills = gamewindow.SKILLS if gamewindow else ()
	if number < len(skills) and player.GetSkillIndex(skills[number][0]):
		return (player.SLOT_TYPE_SKILL, skills[number][0])
	return (player.SLOT_TYPE_NONE, 0)

def Use(number):
	if not 0 <= number < SLOT_COUNT:
		return
	if IsOnline():
		player.RequestUseLocalQuickSlot(number)
		return
	slotType, position = GetSlot(number)
	if slotType == player.SLOT_TYPE_SKILL:
		player.ClickSkillSlot(position)

class SlotsArea:
	# The window over the quick bar's slots: a press or a release at its local x names a slot.
	def __init__(self):
		self.hWnd = wndMgr.Register(self, "UI")

	def Number(self):
		x, y = wndMgr.GetMouseLocalPosition(self.hWnd)
		number = x // (SLOT_SIZE + SLOT_GAP)
		return number if 0 <= number < SLOT_COUNT and x % (SLOT_SIZE + SLOT_GAP) < SLOT_SIZE else -1

	def Drop(self, number):
		held = ItemWindows().Held()
		if not held or held[0] != "skill":
			return False
		ItemWindows().Release()
		if number >= 0:
			Note("skill slot %d to quick slot %d" % (held[1], number))
			player.RequestAddLocalQuickSlot(number, player.SLOT_TYPE_SKILL, held[1])
		return True

	def OnMouseLeftButtonDown(self):
		number = self.Number()
		if not self.Drop(number) and number >= 0:
			Use(number)
		return 1

	def OnMouseLeftButtonUp(self):
		return 1 if self.Drop(self.Number()) else 0

	def Destroy(self):
		if self.hWnd:
			wndMgr.Destroy(self.hWnd)
		self.hWnd = 0

# A release over the slots of a drag that began in another window (whose window gets it): the
# held skill put on the slot under the pointer.
def DropOver():
	if slots and wndMgr.IsIn(slots[0].hWnd):
		slots[0].Drop(slots[0].Number())

def ItemWindows():
	main = sys.modules.get("__main__")
	return sys.modules.get("inventorywindow") or main.LoadModule("inventorywindow")

def Note(text):
	if sys.stdout:
		print("quick bar: " + text, flush=True)

# The window over the slots at (left, top), made at the first frame the bar shows.
def PlaceSlots(left, top):
	if not slots:
		slots.append(SlotsArea())
	width = SLOT_COUNT * SLOT_SIZE + (SLOT_COUNT - 1) * SLOT_GAP
	wndMgr.SetWindowSize(slots[0].hWnd, width, SLOT_SIZE)
	wndMgr.SetWindowPosition(slots[0].hWnd, left, top)
	wndMgr.Show(slots[0].hWnd)

def GetIcon(slotType, position):
	if slotType == player.SLOT_TYPE_SKILL:
		index = player.GetSkillIndex(position)
		return skill.GetIconImageNew(index, player.GetSkillGrade(position)) if index else 0
	if slotType == player.SLOT_TYPE_INVENTORY:
		vnum = player.GetItemIndex(position)
		return item.GetIconImage(vnum) if vnum else 0
	return 0

def RenderIcon(handle, x, y):
	if handle not in images:
		images[handle] = grpImage.GenerateFromHandle(handle) if handle else 0
	image = images[handle]
	if image:
		grpImage.SetPosition(image, x, y)
		grpImage.Render(image)

# The shade of the share of a skill slot's cool time still to run over its icon at (x, y); the
# seconds still to run (rounded up), 0 when the skill is not cooling down.
def RenderCoolShade(position, x, y):
	length, elapsed = player.GetSkillCoolTime(position)
	if not (length > 0.0 and 0.0 <= elapsed < length):
		return 0
	shade = int(SLOT_SIZE * ((length - elapsed) / length) + 0.5)
	grp.SetColor(grp.GenerateColor(0.0, 0.0, 0.0, 0.6))
	grp.RenderBar(x, y + SLOT_SIZE - shade, SLOT_SIZE, shade)
	return int(length - elapsed + 0.999)

# The bar's texts come from a pool kept between frames.
def RenderText(x, y, value, color=0xFFFFFFFF, align=CENTER):
	global used
	if used == len(texts):
		text = grpText.Generate()
		grpText.SetFontName(text, FONT)
		texts.append(text)
	text = texts[used]
	used += 1
	grpText.SetFontColor(text, color)
	grpText.SetHorizontalAlign(text, align)
	grpText.SetText(text, value)
	grpText.SetPosition(text, int(x), int(y))
	grpText.Update(text)
	grpText.Render(text)

# The gauges' values: (label, value, maximum) each, as the player's points give them now.
def GetGauges():
	return [(label, player.GetStatus(point), player.GetStatus(maximum)) for label, point, maximum, color in GAUGES]

# The gauges' column at (x, y): each a label, a bar filled by the value's share of its maximum
# (empty while the maximum is 0) and "value / maximum".
def RenderGauges(x, y):
	for row, ((label, point, maximum, color), (name, value, most)) in enumerate(zip(GAUGES, GetGauges())):
		top = y + row * GAUGE_ROW
		RenderText(x, top, label.encode(), 0xFFD0D0D0, LEFT)
		barTop = top + (GAUGE_ROW - GAUGE_HEIGHT) // 2 + 1
		grp.SetColor(grp.GenerateColor(0.0, 0.0, 0.0, 0.9))
		grp.RenderBar(x + GAUGE_LABEL, barTop, GAUGE_WIDTH, GAUGE_HEIGHT)
		share = min(1.0, float(value) / most) if most > 0 and value > 0 else 0.0
		filled = int(GAUGE_WIDTH * share + 0.5)
		if filled:
			grp.SetColor(grp.GenerateColor(color[0], color[1], color[2], 1.0))
			grp.RenderBar(x + GAUGE_LABEL, barTop, filled, GAUGE_HEIGHT)
		grp.SetColor(grp.GenerateColor(0.45, 0.38, 0.2, 1.0))
		grp.RenderBox(x + GAUGE_LABEL - 1, barTop - 1, GAUGE_WIDTH + 2, GAUGE_HEIGHT + 2)
		RenderText(x + GAUGE_LABEL + GAUGE_WIDTH + 6, top, b"%d / %d" % (value, most), 0xFFE0E0E0, LEFT)

def Render():
	global used
	if not IsShown():
		if slots:
			wndMgr.Hide(slots[0].hWnd)
		return
	used = 0
	grp.SetInterfaceRenderState()
	gauges = GAUGE_LABEL + GAUGE_WIDTH + GAUGE_VALUE
	width = SLOT_COUNT * SLOT_SIZE + (SLOT_COUNT - 1) * SLOT_GAP
	barLeft = (wndMgr.GetScreenWidth() - gauges - GAUGE_GAP - width) // 2
	left = barLeft + gauges + GAUGE_GAP
	top = wndMgr.GetScreenHeight() - BOTTOM - SLOT_SIZE
	PlaceSlots(left, top)
	grp.SetColor(grp.GenerateColor(0.05, 0.07, 0.12, 0.8))
	grp.RenderBar(barLeft - 6, top - 6, gauges + GAUGE_GAP + width + 12, SLOT_SIZE + 12)
	RenderGauges(barLeft, top + (SLOT_SIZE - len(GAUGES) * GAUGE_ROW) // 2 - 1)
	for number in range(SLOT_COUNT):
		x = left + number * (SLOT_SIZE + SLOT_GAP)
		grp.SetColor(grp.GenerateColor(0.75, 0.62, 0.3, 1.0))
		grp.RenderBox(x - 1, top - 1, SLOT_SIZE + 2, SLOT_SIZE + 2)
		slotType, position = GetSlot(number)
		RenderIcon(GetIcon(slotType, position), x, top)
		if slotType == player.SLOT_TYPE_SKILL:
			seconds = RenderCoolShade(position, x, top)
			if seconds:
				RenderText(x + SLOT_SIZE // 2, top + 9, b"%d" % seconds, 0xFFF0D070)
		elif slotType == player.SLOT_TYPE_INVENTORY:
			count = player.GetItemCount(position)
			if count > 1:
				RenderText(x + SLOT_SIZE - 2, top + SLOT_SIZE - 14, b"%d" % count, 0xFFFFFFFF, RIGHT)
		RenderText(x + 2, top - 1, b"%d" % (number + 1), 0xFFB0B0B0, LEFT)
	grp.SetGameRenderState()

def Close():
	global used
	for area in slots:
		area.Destroy()
	del slots[:]
	for text in texts:
		grpText.Destroy(text)
	del texts[:]
	for image in images.values():
		if image:
			grpImage.Delete(image)
	images.clear()
	used = 0
