# The quests of the sample flow. The GAME window's dialog, quest-list, prompt and poll calls (the
# login stage hands them over) open the sample quest box (questwindow.py) for each dialog the
# server sends, answer what it asks (the first answer, the input "Kurt", the quest buttons, the
# confirmation and the poll's last option) and print the quest list. In a run that plays by itself
# (PlaysByItself) a box answers a few frames after its dialog waits (else a person answers by the
# mouse), and a run with a frame limit saves pictures of the server's first dialog
# mid-text ("quest-") and at its first wait ("quest-wait-"), counted in the frames the game is on
# the screen (a dialog that comes during the loading screen waits for it to go). Given "--quest-dialog" the box shows
# the dialog of the packs over the game frame once the map is open and its own picture taken, and
# a run with a frame limit saves a picture of that dialog mid-text ("quest-").
import sys
import dbg
import event
import grp
import net

main = sys.modules.get("__main__")
questwindow = sys.modules.get("questwindow") or main.LoadModule("questwindow")

INPUT_ANSWER = "Kurt"
BOX = (40, 420, 420, 190)
SHOT_AFTER_FRAMES = 24
ANSWER_AFTER_FRAMES = 6		# frames a box waits before it answers or goes on
WAIT_SHOT_FRAME = 2			# the frame of the first wait the picture of a server dialog is asked in

boxes = []
packDialog = []		# frames the dialog of the packs has been shown
serverShots = []	# the server's first dialog box, whose pictures a run with a frame limit saves
interface = None

def Note(text):
	login = sys.modules.get("login")
	if login:
		login.Note(text)
	else:
		dbg.Tracen("quests: " + text)

class Interface:
	# The dialog engine's interface window: quest buttons are clicked at once, the rest noted.
	def RecvQuest(self, index, name):
		Note("quest button %d %s" % (index, name))
		event.QuestButtonClick(index)
	def BINARY_RecvQuest(self, index, name, iconType, iconName):
		self.RecvQuest(index, name)
	def __getattr__(self, name):
		if name.startswith("__"):
			raise AttributeError(name)
		return lambda *args: Note("interface.%s%r" % (name, args))

def Open():
	global interface
	interface = Interface()
	event.SetInterfaceWindow(interface)

# Q in the game: with a quest box open its list under it shows or hides; with none the list
# shows alone at the box's place (or goes again).
listAlone = []

def ToggleQuestList():
	if boxes:
		questwindow.ToggleQuestList()
		return
	if listAlone:
		CloseQuestList()
		return
	listAlone.append(questwindow.QuestList(BOX[0], BOX[1], BOX[2]))
	Note("the quest list shown: %r" % questwindow.QuestListLines())

def CloseQuestList():
	for window in listAlone:
		window.Close()
	del listAlone[:]

def OpenBox(index):
	box = questwindow.QuestWindow(index, *BOX)
	box.input = INPUT_ANSWER
	boxes.append(box)
	return box

# The GAME window's calls that concern quests (from login.py's game window).
def OnGameCall(method, args):
	if method == "OpenQuestWindow":
		box = OpenBox(args[1])
		if not serverShots:
			serverShots.append(box)
	elif method == "RefreshQuest":
		for line in questwindow.QuestListLines():
			Note("quest " + line)
	elif method == "BINARY_OnQuestConfirm":
		net.SendQuestConfirmPacket(1, args[2])
	elif method == "BinaryToPy_PollStart":
		net.SendPollAnswerPacket(len(args[2]) - 1)

def CommandLineWords():
	return (getattr(main, "__COMMAND_LINE__", "") if main else "").replace('"', " ").split()

# A run with a frame limit plays the boxes by itself; so does a run whose main script sets
# BOARDS_PLAY_BY_THEMSELVES (a driver that plays the rest by pushed input). Otherwise a person
# answers by the mouse.
def PlaysByItself():
	return "--frames" in CommandLineWords() or bool(getattr(main, "BOARDS_PLAY_BY_THEMSELVES", False))

def __OpenPackDialog():
	map = sys.modules.get("map")
	if packDialog or not map or not getattr(map, "opened", False) or "--quest-dialog" not in CommandLineWords():
		return
	if getattr(map, "framesSinceOpen", 0) <= getattr(map, "SHOT_AFTER_FRAMES", 0):
		return
	index = event.RegisterEventSetFromString("[RUN_CINEMA value;questdialog.txt]")
	if index < 0:
		dbg.TraceError("quests: the dialog of the packs did not register")
		packDialog.append(-1)
		return
	OpenBox(index).answer = False
	packDialog.append(0)

# The game is on the screen: the loading screen no longer covers it. A box that opened under the
# loading screen starts its text, its answers and its pictures once the game shows.
def OnScreen():
	loading = sys.modules.get("loadingscreen")
	return not (loading and loading.IsShown())

def Update():
	__OpenPackDialog()
	if not OnScreen():
		return
	for box in list(boxes):
		box.Update()
		if box.done or box.closed:
			box.Close()
			boxes.remove(box)
			continue
		if not getattr(box, "answer", True) or not (box.answers or box.button is not None or box.IsWaiting()):
			continue
		if not PlaysByItself():
			continue	# a person plays: the box waits for a press
		box.held = getattr(box, "held", 0) + 1
		if box.held < ANSWER_AFTER_FRAMES:
			continue
		box.held = 0
		if box.answers:
			box.Answer(0)
		elif box.button is not None:
			box.Next()
		else:
			event.Skip(box.index)

def SaveShot(prefix):
	if "--frames" not in CommandLineWords():
		return
	success, path = grp.SaveScreenShotToPath(prefix)
	if success:
		dbg.Tracen("quest screen shot: %s" % path)
		print("quest screen shot: %s" % path, flush=True)

def Render():
	for box in boxes:
		box.Render()
	for window in listAlone:
		if window.closed or boxes:
			CloseQuestList()	# its close button, or a dialog with its own list came
		elif OnScreen():
			window.Render()
	if not OnScreen():
		return
	if packDialog and packDialog[0] >= 0:
		packDialog[0] += 1
		if packDialog[0] == SHOT_AFTER_FRAMES:
			SaveShot("quest-")
	for box in serverShots:
		if box not in boxes:
			continue
		box.frames = getattr(box, "frames", 0) + 1
		if box.frames == SHOT_AFTER_FRAMES:
			SaveShot("quest-")
		if getattr(box, "held", 0) == WAIT_SHOT_FRAME and not getattr(box, "waitShot", False):
			box.waitShot = True
			SaveShot("quest-wait-")

# The game phase ended: the quest boxes go (the quest list comes with the next game's quests).
def EndGame():
	CloseQuestList()
	for box in boxes:
		box.Close()
	del boxes[:]

def Close():
	CloseQuestList()
	for box in boxes:
		box.Close()
	del boxes[:]
	event.SetInterfaceWindow(None)
