# The skill window of the sample's game: K (the game window hands the key over) opens and closes
# it. A board beside the character window listing the main character's skills by skill slot, read
# from the player and skill modules every frame: each skill's icon of its grade, its name, its
# level against the skill's highest, and its cool-down: the shade of the cool time still to run
# over the icon with the seconds left, or the cool time a use would start at the skill's current
# efficiency. A press on a skill's icon picks the skill up (the window manager's attached icon),
# and a press or the release of a drag on a slot of the quick bar puts it there. It closes when the
# game is left.
import sys
import player
import skill

main = sys.modules.get("__main__")
inventorywindow = sys.modules.get("inventorywindow") or main.LoadModule("inventorywindow")
quickbar = sys.modules.get("quickbar") or main.LoadModule("quickbar")

LEFT, TOP = 244, 40
WIDTH = 260
ROWS = 6			# the skills shown
ROW = 40
FIRST_ROW = 30
ICON = 32
SLOTS = range(1, 255)		# the player's skill slots
NAME_COLOR, VALUE_COLOR, COOL_COLOR = 0xFFFFFFFF, 0xFFB8B8B8, 0xFFF0D070

def Part(name):
	return sys.modules.get(name)

# The skill of the slot: (slot, index, grade, name, level, highest level, cool time in seconds
# at the current efficiency).
def SkillOf(slot):
	index = player.GetSkillIndex(slot)
	if not index:
		return None
	grade = player.GetSkillGrade(slot)
	try:
		name = skill.GetSkillName(index, grade)
		highest = skill.GetSkillMaxLevel(index)
		cool = skill.GetSkillCoolTime(index, player.GetSkillCurrentEfficientPercentage(slot))
	except Exception:	# a slot's skill the skill table does not hold
		return None
	return (slot, index, grade, name, player.GetSkillLevel(slot), highest, cool)

# The skills of the main character's slots, the first ROWS of them.
def Skills():
	skills = []
	for slot in SLOTS:
		found = SkillOf(slot)
		if found:
			skills.append(found)
			if len(skills) == ROWS:
				break
	return skills

# A row's cool-down text: the seconds still to run, or the skill's cool time.
def CoolText(slot, cool):
	length, elapsed = player.GetSkillCoolTime(slot)
	if length > 0.0 and 0.0 <= elapsed < length:
		return "%d s left" % int(length - elapsed + 0.999)
	return "cool %d s" % cool

class SkillWindow(inventorywindow.Board):
	def __init__(self):
		inventorywindow.Board.__init__(self, "Skills", LEFT, TOP, WIDTH, FIRST_ROW + ROW * ROWS + 6)

	# A press on a row's icon: its skill slot held for the quick bar.
	def Press(self, x, y):
		row = (y - FIRST_ROW) // ROW
		skills = Skills()
		if not (10 <= x < 10 + ICON and y >= FIRST_ROW and row < len(skills) and y - FIRST_ROW - ROW * row < ICON):
			return
		slot, index, grade = skills[row][:3]
		inventorywindow.Hold("skill", slot, index, player.SLOT_TYPE_SKILL, skill.GetIconImageNew(index, grade))

	# The release of a drag that began here goes to this window (the press's capture): over the
	# quick bar it puts the held skill there.
	def OnMouseLeftButtonUp(self):
		quickbar.DropOver()
		return 1

	def RenderContent(self):
		skills = Skills()
		if not skills:
			self.Text(WIDTH // 2, FIRST_ROW + 8, "No skills", VALUE_COLOR, True)
		for row, (slot, index, grade, name, level, highest, cool) in enumerate(skills):
			y = FIRST_ROW + ROW * row
			self.Cell(10, y)
			quickbar.RenderIcon(skill.GetIconImageNew(index, grade), self.x + 10, self.y + y)
			seconds = quickbar.RenderCoolShade(slot, self.x + 10, self.y + y)
			if seconds:
				self.Text(10 + ICON // 2, y + 9, "%d" % seconds, COOL_COLOR, True)
			self.Text(52, y + 1, name, NAME_COLOR)
			self.Text(52, y + 18, "Lv %d / %d" % (level, highest), VALUE_COLOR)
			self.Text(150, y + 18, CoolText(slot, cool), COOL_COLOR if seconds else VALUE_COLOR)

board = inventorywindow.GameBoard(SkillWindow)
IsOpen, Toggle, Update, Close = board.IsOpen, board.Toggle, board.Update, board.Close
