# The character window of the sample's game: C (the game window hands the key over) opens and
# closes it. A board at the screen's top left, read from the player module every frame: the main
# character's name, level and race (its number and its job, race % 4), the main points (HP, SP,
# experience against the level's need, attack, defence, magic, speeds, evasion, Yang) and the
# stats (ST, HT, DX, IQ) with the stat points still to spend. It closes when the game is left.
import sys
import player

main = sys.modules.get("__main__")
inventorywindow = sys.modules.get("inventorywindow") or main.LoadModule("inventorywindow")

LEFT, TOP = 12, 40
WIDTH = 220
ROW = 17
FIRST_ROW = 30
VALUE_X = 104
JOBS = ("Warrior", "Assassin", "Sura", "Shaman")
LABEL_COLOR, VALUE_COLOR, HEAD_COLOR = 0xFFB8B8B8, 0xFFFFFFFF, 0xFFF0D070

def Part(name):
	return sys.modules.get(name)

def Point(point):
	return player.GetStatus(point)

def Pair(point, maximum):
	return "%d / %d" % (Point(point), Point(maximum))

# The window's rows: (label, value); a row without a value heads a group.
def Rows():
	job = player.GetJob()
	return [
		("Name", player.GetName()),
		("Level", "%d" % Point(player.LEVEL)),
		("Race", "%d (%s)" % (player.GetRace(), JOBS[job] if 0 <= job < len(JOBS) else "?")),
		("Points", None),
		("HP", Pair(player.HP, player.MAX_HP)),
		("SP", Pair(player.SP, player.MAX_SP)),
		("EXP", Pair(player.EXP, player.NEXT_EXP)),
		("Attack", "%d - %d" % (Point(player.ATT_MIN), Point(player.ATT_MAX))),
		("Defence", "%d" % Point(player.DEF_GRADE)),
		("Magic", "%d / %d" % (Point(player.MAG_ATT), Point(player.MAG_DEF))),
		("Attack speed", "%d" % player.GetStatus(player.ATT_SPEED)),
		("Move speed", "%d" % Point(player.MOVING_SPEED)),
		("Cast speed", "%d" % Point(player.CASTING_SPEED)),
		("Evasion", "%d" % Point(player.EVADE_RATE)),
		("Yang", "%d" % player.GetElk()),
		("Stats", None),
		("ST", "%d" % Point(player.ST)),
		("HT", "%d" % Point(player.HT)),
		("DX", "%d" % Point(player.DX)),
		("IQ", "%d" % Point(player.IQ)),
		("Stat points", "%d" % Point(player.STAT)),
	]

class CharacterWindow(inventorywindow.Board):
	def __init__(self):
		inventorywindow.Board.__init__(self, "Character", LEFT, TOP, WIDTH, FIRST_ROW + ROW * len(Rows()) + 8)

	def RenderContent(self):
		for index, (label, value) in enumerate(Rows()):
			y = FIRST_ROW + ROW * index
			if value is None:
				self.Text(10, y, label, HEAD_COLOR)
				continue
			self.Text(16, y, label, LABEL_COLOR)
			self.Text(VALUE_X, y, value, VALUE_COLOR)

board = inventorywindow.GameBoard(CharacterWindow)
IsOpen, Toggle, Update, Close = board.IsOpen, board.Toggle, board.Update, board.Close
