# The chat window of the sample's game frame: the chat set of the chat window (the chat's newest
# lines over the bottom left of the screen, older ones fading), its input line and a whisper box on
# the right with the newest conversation. Enter (the game window hands it over) opens the input
# line, which types through the input method; Enter sends the line and Escape closes it. A line
# "/w NAME TEXT" whispers TEXT to NAME; any other line is said aloud. With a test server the lines
# go to the server (net.SendChatPacketQRV, net.SendWhisperPacket) and the server's lines come back
# through the chat; its whispers come to the GAME window ("OnRecvWhisper" and the system and error
# forms, handed over by the login part) and open a conversation. Without one the sample shows its
# own lines: a greeting in the chat, the smith's words over his head and his whisper.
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

SET = chat.CHAT_SET_CHAT_WINDOW
SET_LEFT, SET_BOTTOM = 12, 96		# the newest line's place, from the screen's bottom left
SET_HEIGHT = 120
SET_STEP = 17
INPUT_WIDTH = 360
INPUT_MAX = 64
WHISPER_SIZE = (240, 180)
WHISPER_RIGHT, WHISPER_BOTTOM = 12, 70
FONT = "Arial:14"
NOTICE = 100			# a whisper line shown centred, without a bubble

GREETING = "Ruvak2'ye ho\u015f geldin!"
SMITH_WORDS = "Demirci : Bir k\u0131l\u0131\xe7 ister misin?"
SMITH_WHISPER = "K\u0131l\u0131\xe7lar\u0131n haz\u0131r, gel al."

opened = False
typing = False
typed = ""
sentByReturn = False
inputText = None
conversations = []		# names, the newest last

def Part(name):
	return sys.modules.get(name)

def IsOnline():
	login = Part("login")
	return bool(login and login.IsOnline())

def Encode(text):
	return text.encode("cp1254", "replace") if isinstance(text, str) else text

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
def OnWhisper(whisperType, name, text, mine=0, timeLabel=None):
	if name not in conversations:
		chat.CreateWhisper(name)
		chat.SetWhisperBoxSize(name, float(WHISPER_SIZE[0]), float(WHISPER_SIZE[1]))
	else:
		conversations.remove(name)
	conversations.append(name)
	if timeLabel is None:
		chat.AppendWhisper(whisperType, name, Encode(text), mine)
	else:
		chat.AppendWhisper(whisperType, name, Encode(text), mine, timeLabel)
	chat.SetWhisperPosition(name, 1.0)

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

def CloseInput():
	global typing, typed
	typing, typed = False, ""
	ime.DisableCaptureInput()

def OnIMEUpdate():
	global typed
	if typing:
		typed = ime.GetText()

def OnIMEReturn():
	global sentByReturn
	if not typing:
		return
	Send(typed)
	CloseInput()
	sentByReturn = True

# The Enter that sent a line reaches the game window's keys after the input method: it opens no
# new line.
def TakeSentByReturn():
	global sentByReturn
	taken, sentByReturn = sentByReturn, False
	return taken

# Says the line or whispers it.
def Send(line):
	line = line.strip()
	if not line:
		return
	words = line.split(" ", 2)
	if words[0] == "/w" and len(words) == 3 and words[1] and words[2]:
		if IsOnline():
			net.SendWhisperPacket(words[1], Encode(words[2]))
		OnWhisper(chat.WHISPER_TYPE_CHAT, words[1], words[2], 1, None if IsOnline() else GameClockLabel())
		return
	if IsOnline():
		net.SendChatPacketQRV(Encode(line))
		return
	chat.AppendChat(chat.CHAT_TYPE_TALKING, Encode("%s : %s" % (player.GetName(), line)))
	textTail.RegisterChatTail(player.GetMainCharacterIndex(), Encode(line))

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
		elif step == "answer" and conversations:
			Send("/w %s %s" % (conversations[-1], CHAT_ANSWER))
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
	if conversations:
		width, height = WHISPER_SIZE
		x = wndMgr.GetScreenWidth() - WHISPER_RIGHT - width
		y = wndMgr.GetScreenHeight() - WHISPER_BOTTOM - height
		grp.SetColor(grp.GenerateColor(0.05, 0.07, 0.12, 0.7))
		grp.RenderBar(x - 4, y - 4, width + 8, height + 8)
		chat.RenderWhisper(conversations[-1], float(x), float(y))
	if typing:
		top = wndMgr.GetScreenHeight() - SET_BOTTOM + 8
		grp.SetColor(grp.GenerateColor(0.05, 0.07, 0.12, 0.85))
		grp.RenderBar(SET_LEFT - 4, top, INPUT_WIDTH, 22)
		grp.SetColor(grp.GenerateColor(0.75, 0.62, 0.3, 1.0))
		grp.RenderBox(SET_LEFT - 4, top, INPUT_WIDTH, 22)
		if inputText is None:
			inputText = grpText.Generate()
			grpText.SetFontName(inputText, FONT)
		grpText.SetText(inputText, Encode(typed + "_"))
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
	for name in conversations:
		chat.ClearWhisper(name)
	del conversations[:]
	if opened:
		chat.Close()
		opened = False
