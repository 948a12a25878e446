# The chat window of the sample's game frame: the chat set of the chat window (the chat's newest
# lines over the bottom left of the screen, older ones fading) and its input line. Enter (the game
# window hands it over) opens the input line, which types through the input method; Enter sends
# the line and Escape closes it. A line "/w NAME TEXT" whispers TEXT to NAME and "/w NAME" opens
# the whisper window of NAME with the focus on its input line (whisperwindow.py: one window per
# conversation); any other line is said aloud. While the line is open the chat shows its log,
# which Page Up and Page Down scroll. With a test server the lines go to the server
# (net.SendChatPacketQRV; the whispers by the whisper windows, net.SendWhisperPacket) and the
# server's lines come back through the chat; its whispers come to the GAME window ("OnRecvWhisper"
# and the system and error forms, handed over by the login part) and open the window of their
# name. Without one the sample shows its own lines: a greeting in the chat, the smith's words over
# his head and his whisper.
import sys
import app
import chat
import chr
import grp
import grpText
import ime
import net
import player
import textTail
import wndMgr

main = sys.modules.get("__main__")
whisperwindow = sys.modules.get("whisperwindow") or main.LoadModule("whisperwindow")

SET = chat.CHAT_SET_CHAT_WINDOW
SET_LEFT, SET_BOTTOM = 12, 96		# the newest line's place, from the screen's bottom left
SET_HEIGHT = 120
SET_STEP = 17
INPUT_WIDTH = 360
INPUT_MAX = 64
FONT = "Arial:14"
INPUT_COLOR = 0xFFF0F0F0
NOTICE = whisperwindow.NOTICE	# a whisper line shown centred, without a bubble

GREETING = "Ruvak2'ye ho\u015f geldin!"
SMITH_WORDS = "Demirci : Bir k\u0131l\u0131\xe7 ister misin?"
SMITH_WHISPER = "K\u0131l\u0131\xe7lar\u0131n haz\u0131r, gel al."

opened = False
typing = False
typed = ""
sentByReturn = False
inputText = None

def Part(name):
	return sys.modules.get(name)

IsOnline, Encode = whisperwindow.IsOnline, whisperwindow.Encode

def IsTyping():
	return typing

def __Open():
	global opened
	opened = True
	chat.CreateChatSet(SET)
	chat.SetPosition(SET, SET_LEFT, wndMgr.GetScreenHeight() - SET_BOTTOM)
	chat.SetHeight(SET, SET_HEIGHT)
	chat.SetStep(SET, SET_STEP)
	chat.SetBoardState(SET, chat.BOARD_STATE_VIEW)
	chat.SetMentionName(player.GetName())
	if IsOnline():
		net.FlushPendingWhispers()	# what came before this window
		return
	chat.AppendChat(chat.CHAT_TYPE_INFO, Encode(GREETING))
	characters = Part("characters")
	smith = getattr(characters, "SMITH_VID", 0) if characters else 0
	if smith and chr.HasInstance(smith):
		chat.AppendChat(chat.CHAT_TYPE_TALKING, Encode(SMITH_WORDS))
		textTail.RegisterChatTail(smith, Encode(SMITH_WORDS.split(" : ", 1)[1]))
		OnWhisper(chat.WHISPER_TYPE_CHAT, chr.GetNameByVID(smith), Encode(SMITH_WHISPER), 0, GameClockLabel())

def Update():
	game = Part("map")
	if not opened and game and game.opened and player.GetMainCharacterIndex():
		__Open()

# Without a server the game's own clock (from the start, as no server set it) labels the lines.
def GameClockLabel():
	seconds = app.GetGlobalTime() // 1000
	return "%02d:%02d" % (seconds // 3600 % 24, seconds // 60 % 60)

# ---- whispers ----------------------------------------------------------------------------------
# A line of the conversation with the name, in its whisper window.
def OnWhisper(whisperType, name, text, mine=0, timeLabel=None):
	whisperwindow.Receive(whisperType, name, text, mine, timeLabel)

# The GAME window's calls (from login.py's game window and handler).
def OnGameCall(method, args):
	if len(args) != 3:
		return
	if method == "OnRecvWhisper":
		OnWhisper(args[0], args[1], args[2])
	elif method in ("OnRecvWhisperSystemMessage", "OnRecvWhisperError"):
		OnWhisper(NOTICE, args[1], args[2])

# ---- the input line ----------------------------------------------------------------------------
def OpenInput():
	global typing, typed
	if not opened:
		return
	typing, typed = True, ""
	ime.SetMax(INPUT_MAX)
	ime.SetUserMax(INPUT_MAX)
	ime.SetText("")
	ime.EnableCaptureInput()
	# While the line is open the chat shows its log (no line fades) from the newest line back.
	chat.SetBoardState(SET, chat.BOARD_STATE_EDIT)
	ScrollLog(None)

def CloseInput():
	global typing, typed
	typing, typed = False, ""
	ime.DisableCaptureInput()
	if opened:
		chat.SetEndPos(SET, 1.0)
		chat.SetBoardState(SET, chat.BOARD_STATE_VIEW)

# The log's place while the line is open: None the newest line at the bottom, else a step of
# Page Up (-1) or Page Down (1), one line a step, between the oldest and the newest.
logPosition = [1.0]

def ScrollLog(step):
	if step is None:
		logPosition[0] = 1.0
	else:
		count = chat.GetLineCount(SET)
		if count < 2:
			return
		logPosition[0] = min(1.0, max(0.0, logPosition[0] + step / float(count - 1)))
	chat.SetEndPos(SET, logPosition[0])

# The game window's keys while the line is open: Page Up and Page Down scroll the log.
def OnTypingKey(key):
	if key == app.DIK_PGUP:
		ScrollLog(-1)
	elif key == app.DIK_PGDN:
		ScrollLog(1)

def OnIMEUpdate():
	global typed
	if typing:
		typed = ime.GetText()

def OnIMEReturn():
	global sentByReturn
	if not typing:
		return
	line = typed
	CloseInput()
	# A whisper window that took the focus takes the Enter key as well (an empty line it ignores).
	sentByReturn = not Send(line)

# The Enter that sent a line reaches the game window's keys after the input method: it opens no
# new line.
def TakeSentByReturn():
	global sentByReturn
	taken, sentByReturn = sentByReturn, False
	return taken

# Says the line, whispers it or opens a whisper window; true when a whisper window took the focus.
def Send(line):
	line = line.strip()
	if not line:
		return False
	words = line.split(" ", 2)
	if words[0] == "/w" and len(words) == 3 and words[1] and words[2].strip():
		whisperwindow.Send(words[1], words[2].strip())
		return False
	if words[0] == "/w" and len(words) == 2 and words[1]:
		whisperwindow.OpenWindow(words[1], focus=True)
		return True
	if IsOnline():
		net.SendChatPacketQRV(Encode(line))
		return False
	chat.AppendChat(chat.CHAT_TYPE_TALKING, Encode("%s : %s" % (player.GetName(), line)))
	textTail.RegisterChatTail(player.GetMainCharacterIndex(), Encode(line))
	return False

# ---- the server's chat run ---------------------------------------------------------------------
# The test server's command "sample_chat": a while later the window says a line and answers the
# newest whisper, saves its picture ("chat-...jpg") once the server's lines and the answer show,
# and leaves ("/quit"; the server's "quit" then ends the client). Counted in drawn frames.
CHAT_COMMAND = "sample_chat"
CHAT_STEPS = ((20, "say"), (24, "answer"), (80, "picture"), (83, "leave"))
CHAT_LINE = "hello all"
CHAT_ANSWER = "got it"
chatRun = []			# frames since the server's command

def OnServerCommand(text):
	if text != CHAT_COMMAND:
		return False
	chatRun[:] = [0]
	return True

def __StepChatRun():
	if not chatRun:
		return
	chatRun[0] += 1
	for frame, step in CHAT_STEPS:
		if frame != chatRun[0]:
			continue
		if step == "say":
			Send(CHAT_LINE)
		elif step == "answer" and whisperwindow.newest:
			# Typed on the newest conversation's window, and sent by its Enter.
			window = whisperwindow.OpenWindow(whisperwindow.newest)
			window.line.SetText(CHAT_ANSWER)
			window.Accept()
		elif step == "picture":
			success, path = grp.SaveScreenShotToPath("chat-")
			if success:
				print("chat screen shot: %s" % path, flush=True)
		elif step == "leave":
			net.ExitApplication()

# ---- drawing -------------------------------------------------------------------------------------
def Render():
	global inputText
	if not opened:
		return
	__StepChatRun()
	grp.SetInterfaceRenderState()
	chat.Update(SET)
	chat.Render(SET)
	if typing:
		top = wndMgr.GetScreenHeight() - SET_BOTTOM + 8
		grp.SetColor(grp.GenerateColor(0.05, 0.07, 0.12, 0.85))
		grp.RenderBar(SET_LEFT - 4, top, INPUT_WIDTH, 22)
		grp.SetColor(grp.GenerateColor(0.75, 0.62, 0.3, 1.0))
		grp.RenderBox(SET_LEFT - 4, top, INPUT_WIDTH, 22)
		# The typed text and the input method's caret in it (a text's colour is none until set).
		if inputText is None:
			inputText = grpText.Generate()
			grpText.SetFontName(inputText, FONT)
			grpText.SetFontColor(inputText, INPUT_COLOR)
			grpText.ShowCursor(inputText)
		grpText.SetText(inputText, Encode(typed))
		grpText.SetPosition(inputText, SET_LEFT, top + 3)
		grpText.Update(inputText)
		grpText.Render(inputText)
	grp.SetGameRenderState()

def Close():
	global opened, inputText
	if typing:
		CloseInput()
	if inputText is not None:
		grpText.Destroy(inputText)
		inputText = None
	whisperwindow.CloseAll()
	if opened:
		chat.Close()
		opened = False
