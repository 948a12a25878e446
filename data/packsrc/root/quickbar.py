# The quick bar of the sample's game window: the eight slots of the player's quick-slot page along
# the bottom of the screen, drawn over the game frame. A skill's slot shows the skill's icon and,
# while the skill cools down, a shade over the share of the cool time still to run with the seconds
# left; an item's slot shows the item's icon and count. Keys 1 to 8 (the game window hands them
# over) use a slot. With a test server the slots are the server's (player.GetLocalQuickSlot) and a
# use is the player's request; without one nobody fills the quick slots, so the bar shows the
# sample's skill slots (the game window's) in its first slots and uses those skill slots itself.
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
FONT = "Arial:12"
LEFT, CENTER, RIGHT = 1, 2, 3	# the text alignments

images = {}			# image handle: image instance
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

def Render():
	global used
	if not IsShown():
		return
	used = 0
	grp.SetInterfaceRenderState()
	width = SLOT_COUNT * SLOT_SIZE + (SLOT_COUNT - 1) * SLOT_GAP
	left = (wndMgr.GetScreenWidth() - width) // 2
	top = wndMgr.GetScreenHeight() - BOTTOM - SLOT_SIZE
	grp.SetColor(grp.GenerateColor(0.05, 0.07, 0.12, 0.8))
	grp.RenderBar(left - 6, top - 6, width + 12, SLOT_SIZE + 12)
	for number in range(SLOT_COUNT):
		x = left + number * (SLOT_SIZE + SLOT_GAP)
		grp.SetColor(grp.GenerateColor(0.75, 0.62, 0.3, 1.0))
		grp.RenderBox(x - 1, top - 1, SLOT_SIZE + 2, SLOT_SIZE + 2)
		slotType, position = GetSlot(number)
		RenderIcon(GetIcon(slotType, position), x, top)
		if slotType == player.SLOT_TYPE_SKILL:
			length, elapsed = player.GetSkillCoolTime(position)
			if length > 0.0 and 0.0 <= elapsed < length:
				left_share = (length - elapsed) / length
				shade = int(SLOT_SIZE * left_share + 0.5)
				grp.SetColor(grp.GenerateColor(0.0, 0.0, 0.0, 0.6))
				grp.RenderBar(x, top + SLOT_SIZE - shade, SLOT_SIZE, shade)
				RenderText(x + SLOT_SIZE // 2, top + 9, b"%d" % int(length - elapsed + 0.999), 0xFFF0D070)
		elif slotType == player.SLOT_TYPE_INVENTORY:
			count = player.GetItemCount(position)
			if count > 1:
				RenderText(x + SLOT_SIZE - 2, top + SLOT_SIZE - 14, b"%d" % count, 0xFFFFFFFF, RIGHT)
		RenderText(x + 2, top - 1, b"%d" % (number + 1), 0xFFB0B0B0, LEFT)
	grp.SetGameRenderState()

def Close():
	global used
	for text in texts:
		grpText.Destroy(text)
	del texts[:]
	for image in images.values():
		if image:
			grpImage.Delete(image)
	images.clear()
	used = 0
