# The sample quest box: the script window of one dialog event set. The engine reveals the set's
# text and calls this window for what is not text (the next and done buttons, questions, images,
# fades, the close); the box updates and draws the set each frame, shows its button and answers,
# and lists the quests of the quest list under the dialog. A press on an answer chooses it, a press
# on the button goes on (a window of the window manager over the box and the list takes the
# presses). The list's bar has a close button ("x" at its right end); the game window's Q shows the
# list again (and hides it). Texts are code page 1254 bytes.
import dbg
import event
import grp
import grpImage
import grpText
import net
import quest
import wndMgr

FONT = "Arial:12"
BUTTON_TEXTS = {event.BUTTON_TYPE_NEXT: b"Devam", event.BUTTON_TYPE_DONE: b"Tamam", event.BUTTON_TYPE_CANCEL: b"Vazge\xe7"}

class PressArea:
	# The window over the box: hands a press to the box at the box's local position.
	def __init__(self, box):
		self.box = box
		self.hWnd = wndMgr.Register(self, "UI")

	def Place(self, x, y, width, height):
		wndMgr.SetWindowSize(self.hWnd, width, height)
		wndMgr.SetWindowPosition(self.hWnd, x, y)
		wndMgr.Show(self.hWnd)

	def OnMouseLeftButtonDown(self):
		if self.box:
			x, y = wndMgr.GetMouseLocalPosition(self.hWnd)
			self.box.Press(x, y)
		return 1

	def Destroy(self):
		if self.hWnd:
			wndMgr.Destroy(self.hWnd)
		self.hWnd = 0
		self.box = None

ANSWER_STEP = 16
LIST_ROW = 18
CLOSE_SIZE = 14		# the quest list's close button, at the right end of its bar

# The quest list shows under every box until its close button is pressed; Q toggles it.
listShown = [True]

def ToggleQuestList():
	listShown[0] = not listShown[0]
	dbg.Tracen("quest window: the quest list %s" % ("shown" if listShown[0] else "hidden"))

class QuestWindow:
	def __init__(self, index, x, y, width, height, title=b""):
		self.index = index
		self.x, self.y, self.width, self.height = x, y, width, height
		self.button = None		# the type of the button the script made, or None
		self.answers = []		# the texts of the open question
		self.done = False
		self.closed = False
		self.input = None		# the text the box answers an input with, or None
		self.texts = []
		self.used = 0
		self.icons = {}		# the quest list's icons: image instances by the quest's icon handle
		self.area = PressArea(self)
		self.area.Place(x, y, width, height)
		self.listHeight = 0		# the quest list's bar under the box, as the press area covers it
		event.SetEventHandler(index, self)
		event.SetEventSetWidth(index, width - 20)
		event.SetRestrictedCount(index, 40)
		if title:
			event.InsertText(index, title)	# a centred first line

	# The engine's calls.
	def MakeNextButton(self, buttonType):
		self.button = buttonType
	def DoneEvent(self):
		self.done = True
	def MakeQuestion(self, count):
		self.answers = []
	def AppendQuestion(self, text, number):
		self.answers.append(text)
	def CloseSelf(self):
		self.closed = True
	def OnInput(self):
		if self.input is not None:
			net.SendQuestInputStringPacket(self.input)
	def OnSize(self, width, height):
		self.width, self.height = width, height
		event.SetEventSetWidth(self.index, width - 20)
		if self.area:
			self.area.Place(self.x, self.y, width, height + self.listHeight)
	# The sample draws no fades: the effect ends at once and the script goes on.
	def FadeOut(self, speed):
		event.EndEventProcess(self.index)
	FadeIn = WhiteOut = WhiteIn = FadeOut
	def __getattr__(self, name):
		# The image calls and any later ones: noted, nothing drawn.
		if name.startswith("On"):
			return lambda *args: dbg.Tracen("quest window: %s%r" % (name, args))
		raise AttributeError(name)

	# What the player does.
	def Next(self):
		if self.button is not None:
			self.button = None
			event.Skip(self.index)
	def Answer(self, number):
		if 0 <= number < len(self.answers):
			event.SelectAnswer(self.index, number)
			self.answers = []
			event.Skip(self.index)
	# A press at (x, y) of the box: on an answer's line it chooses that answer, on the button it
	# goes on, and a box that only waits goes on at a press anywhere.
	def Press(self, x, y):
		if y >= self.height:
			left, top = self.CloseButton()
			if self.listHeight and left <= x < left + CLOSE_SIZE and top <= y < top + CLOSE_SIZE:
				dbg.Tracen("quest window: the quest list closed")
				listShown[0] = False
			return
		if self.button is not None and self.width - 70 <= x < self.width - 10 and self.height - 26 <= y < self.height - 8:
			dbg.Tracen("quest window: the button pressed")
			self.Next()
			return
		for number in range(len(self.answers)):
			top = self.height - 24 - ANSWER_STEP * (len(self.answers) - 1 - number)
			if x >= 10 and top - 1 <= y < top - 1 + ANSWER_STEP:
				dbg.Tracen("quest window: answer %d pressed" % number)
				self.Answer(number)
				return
		if not self.answers and self.button is None and self.IsWaiting():
			event.Skip(self.index)	# a box that waits goes on at a press anywhere on it

	# The quest list's close button, the box's position of its top left corner.
	def CloseButton(self):
		return self.width - CLOSE_SIZE - 4, self.height + 2 + 4

	# The press area covers the box and, while it shows, the quest list's bar under it.
	def PlaceList(self, height):
		if height != self.listHeight and self.area:
			self.listHeight = height
			self.area.Place(self.x, self.y, self.width, self.height + height)

	def IsWaiting(self):
		return event.IsWait(self.index) == 1

	def Update(self):
		# The engine's y runs upward: the box's top is passed negated.
		event.UpdateEventSet(self.index, self.x + 10, -(self.y + 10))

	# The box's own texts (button, answers, quest lines) come from a pool kept between frames.
	def __Text(self, x, y, value, color=0xFFFFFFFF, align=1):
		if self.used == len(self.texts):
			text = grpText.Generate()
			grpText.SetFontName(text, FONT)
			self.texts.append(text)
		text = self.texts[self.used]
		self.used += 1
		grpText.SetFontColor(text, color)
		grpText.SetHorizontalAlign(text, align)
		grpText.SetText(text, value)
		grpText.SetPosition(text, int(x), int(y))
		grpText.Update(text)
		grpText.Render(text)

	def Render(self):
		self.used = 0
		grp.SetInterfaceRenderState()
		grp.SetColor(grp.GenerateColor(0.05, 0.07, 0.12, 1.0))
		grp.RenderBar(self.x, self.y, self.width, self.height)
		grp.SetColor(grp.GenerateColor(0.75, 0.62, 0.3, 1.0))
		grp.RenderBox(self.x, self.y, self.width, self.height)
		event.RenderEventSet(self.index)
		bottom = self.y + self.height
		if self.button is not None:
			grp.SetColor(grp.GenerateColor(0.75, 0.62, 0.3, 1.0))
			grp.RenderBox(self.x + self.width - 70, bottom - 26, 60, 18)
			self.__Text(self.x + self.width - 40, bottom - 24, BUTTON_TEXTS.get(self.button, b"?"), 0xFFF0D070, 2)
		for number, answer in enumerate(self.answers):
			self.__Text(self.x + 20, bottom - 24 - ANSWER_STEP * (len(self.answers) - 1 - number), b"%d. " % (number + 1) + answer.encode("cp1254", "replace"),
				0xFF90D0FF)
		if listShown[0]:
			self.RenderList(bottom)
		else:
			self.PlaceList(0)

	# The quest list under the box, on a bar of its own: the icon, title, counter and the clock's
	# seconds left; with no quest (a list shown alone) the bar says so.
	def RenderList(self, bottom, empty=b""):
		count = min(quest.GetQuestCount(), quest.QUEST_MAX_NUM)
		rows = count or (1 if empty else 0)
		self.PlaceList(2 + LIST_ROW * rows + 6 if rows else 0)
		if not count and empty:
			grp.SetColor(grp.GenerateColor(0.05, 0.07, 0.12, 1.0))
			grp.RenderBar(self.x, bottom + 2, self.width, LIST_ROW + 6)
			self.__Text(self.x + 8, bottom + 6, empty, 0xFFA0A0A0)
		if count:
			grp.SetColor(grp.GenerateColor(0.05, 0.07, 0.12, 1.0))
			grp.RenderBar(self.x, bottom + 2, self.width, LIST_ROW * count + 6)
			left, top = self.CloseButton()
			grp.SetColor(grp.GenerateColor(0.75, 0.62, 0.3, 1.0))
			grp.RenderBox(self.x + left, self.y + top, CLOSE_SIZE, CLOSE_SIZE)
			self.__Text(self.x + left + CLOSE_SIZE // 2, self.y + top, b"x", 0xFFF0D070, 2)
		for position in range(count):
			title, icon, counterName, counterValue = quest.GetQuestData(position)
			clockName, left = quest.GetQuestLastTime(position)
			line = title + (" - %s %d" % (counterName, counterValue) if counterName else "") + (" (%s %d)" % (clockName, left) if clockName else "")
			top = bottom + 6 + LIST_ROW * position
			self.__Icon(icon, self.x + 4, top)
			self.__Text(self.x + 24, top, line.encode("cp1254", "replace"), 0xFFE0E0E0)

	# A quest's icon (an image-resource handle of the quest list; 0 draws nothing).
	def __Icon(self, icon, x, y):
		if not icon:
			return
		if icon not in self.icons:
			self.icons[icon] = grpImage.GenerateFromHandle(icon)
		grpImage.SetPosition(self.icons[icon], x, y)
		grpImage.Render(self.icons[icon])

	def Close(self):
		self.ReleaseDrawn()
		event.ClearEventSet(self.index)

	# The press area, the texts and the icons the box made.
	def ReleaseDrawn(self):
		if self.area:
			self.area.Destroy()
			self.area = None
		for text in self.texts:
			grpText.Destroy(text)
		self.texts = []
		for image in self.icons.values():
			grpImage.Delete(image)
		self.icons = {}

# The quest list alone (Q in the game while no quest box is open): the list's bar at the box's
# place, over the game, its close button or Q again hiding it.
class QuestList(QuestWindow):
	EMPTY = b"G\xf6rev yok"	# "no quest" in the sample's code page

	def __init__(self, x, y, width):
		self.index = -1
		self.x, self.y, self.width, self.height = x, y, width, 0
		self.button = None
		self.answers = []
		self.done = self.closed = False
		self.texts, self.used, self.icons = [], 0, {}
		self.area = PressArea(self)
		self.listHeight = -1
		self.PlaceList(0)

	def Update(self):
		pass

	def IsWaiting(self):
		return False

	def Press(self, x, y):
		left, top = self.CloseButton()
		if left <= x < left + CLOSE_SIZE and top <= y < top + CLOSE_SIZE:
			dbg.Tracen("quest window: the quest list closed")
			self.closed = True

	def Render(self):
		self.used = 0
		grp.SetInterfaceRenderState()
		self.RenderList(self.y, self.EMPTY)

	def Close(self):
		self.ReleaseDrawn()

# The quest list as lines of text (the sample flow prints it).
def QuestListLines():
	lines = []
	for position in range(quest.GetQuestCount()):
		title, icon, counterName, counterValue = quest.GetQuestData(position)
		clockName, left = quest.GetQuestLastTime(position)
		lines.append("%d %s %s %d %s %d" % (quest.GetQuestIndex(position), title, counterName, counterValue, clockName, left))
	return lines
