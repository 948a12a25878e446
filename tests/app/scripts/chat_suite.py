# The chat module suite, run by the client as its main script "system": the 50 methods in table
# order with good and bad arguments and the 16 constants, over the sample fonts. A missing or
# mistyped argument makes a method return None and act not at all. The whisper drawing and its
# hit tests run inside a frame. Writes "N passed, N failed" to chat-suite.txt and ends with an
# exception (the client exits 1) when any check failed.
import app
import chat
import dbg
import grp
import ime

SUITE = "chat"
SUITE_FILE = "chat-suite.txt"

def call(name, *args):
	covered.add(name)
	return getattr(chat, name)(*args)

app.Create("chat suite", 320, 240, 1)

# The constants.
CONSTANTS = {
	"CHAT_TYPE_TALKING": 0, "CHAT_TYPE_INFO": 1, "CHAT_TYPE_NOTICE": 2, "CHAT_TYPE_PARTY": 3,
	"CHAT_TYPE_GUILD": 4, "CHAT_TYPE_COMMAND": 5, "CHAT_TYPE_SHOUT": 6, "CHAT_TYPE_WHISPER": 7,
	"WHISPER_TYPE_CHAT": 0, "WHISPER_TYPE_SYSTEM": 255, "WHISPER_TYPE_GM": 5,
	"BOARD_STATE_VIEW": 0, "BOARD_STATE_EDIT": 1, "BOARD_STATE_LOG": 2,
	"CHAT_SET_CHAT_WINDOW": 0, "CHAT_SET_LOG_WINDOW": 1,
}
for name, value in CONSTANTS.items():
	check("constant " + name, getattr(chat, name), value)
check("no other constants", sorted(n for n in dir(chat) if n.isupper()), sorted(CONSTANTS))

# 0 SetChatColor
check("SetChatColor", call("SetChatColor", 2, 255, 0, 51), None)
check("SetChatColor out of range", call("SetChatColor", 40, 1, 2, 3), None)
check("SetChatColor short", call("SetChatColor", 2, 255), None)
check("SetChatColor text", call("SetChatColor", "2", 1, 2, 3), None)
# 1 Clear, 2 Close
check("Clear", call("Clear"), None)
check("Close", call("Close"), None)
# 3 CreateChatSet
check("CreateChatSet", call("CreateChatSet", 0), 0)
check("CreateChatSet again", call("CreateChatSet", 0), 0)
check("CreateChatSet 1", call("CreateChatSet", 1), 1)
check("CreateChatSet text", call("CreateChatSet", "x"), None)
# 4 Update, 5 Render: an empty set, an absent one
check("Update", call("Update", 0), None)
check("Update absent", call("Update", 9), None)
check("Update no id", call("Update"), None)
check("Render", call("Render", 0), None)
check("Render text", call("Render", "0"), None)
# 6 SetBoardState .. 11 SetLogWidth
check("SetBoardState", call("SetBoardState", 0, chat.BOARD_STATE_EDIT), None)
check("SetBoardState short", call("SetBoardState", 0), None)
check("SetPosition", call("SetPosition", 0, 10, 200), None)
check("SetPosition float", call("SetPosition", 0, 1.5, "y"), None)
check("SetHeight", call("SetHeight", 0, 100), None)
check("SetHeight none", call("SetHeight", 0, None), None)
check("SetStep", call("SetStep", 0, 17), None)
check("SetStep 0", call("SetStep", 1, 0), None)
check("SetViewFeed", call("SetViewFeed", 1, 4, 4, 0, 0, 0.0), None)
check("SetViewFeed short", call("SetViewFeed", 1, 4, 4, 0, 0), None)
check("SetLogWidth", call("SetLogWidth", 1, -3), None)
check("SetLogWidth text", call("SetLogWidth", 1, "w"), None)
# 16 GetLineCount .. 18 GetLineStep: read what was stored
check("GetLineStep", call("GetLineStep", 0), 17)
check("GetLineStep of a step below 1", call("GetLineStep", 1), 1)
check("GetLineStep absent", call("GetLineStep", 7), 0)
check("GetLineStep text", call("GetLineStep", "0"), None)
# 19 AppendChat, 12-14 the modes, 15 SetEndPos
check("AppendChat", call("AppendChat", chat.CHAT_TYPE_TALKING, "abc : merhaba"), None)
check("AppendChat bytes", call("AppendChat", 3, b"Ay\xfee : parti"), None)
check("AppendChat marked", call("AppendChat", 0, "x #ebvs y"), None)
check("AppendChat type as text", call("AppendChat", "0", "yok"), None)
check("AppendChat no text", call("AppendChat", 0), None)
check("GetLineCount", call("GetLineCount", 0), 2)
check("GetLineCount absent", call("GetLineCount", 7), 0)
check("GetVisibleLineCount", call("GetVisibleLineCount", 0), 2)
check("GetVisibleLineCount none", call("GetVisibleLineCount", None), None)
check("DisableChatMode", call("DisableChatMode", 0, 3), None)
check("DisableChatMode counts", call("GetLineCount", 0), 1)
check("DisableChatMode rearranged", call("GetVisibleLineCount", 0), 1)
check("ToggleChatMode", call("ToggleChatMode", 0, 3), None)
check("ToggleChatMode counts", call("GetLineCount", 0), 2)
check("ToggleChatMode out of range", call("ToggleChatMode", 0, 12), None)
check("ToggleChatMode short", call("ToggleChatMode", 0), None)
check("EnableChatMode", call("EnableChatMode", 0, 3), None)
check("EnableChatMode counts", call("GetLineCount", 0), 2)
check("EnableChatMode text", call("EnableChatMode", 0, "3"), None)
check("SetEndPos", call("SetEndPos", 0, 2.0), None)
check("SetEndPos integer", call("SetEndPos", 0, 0), None)
check("SetEndPos text", call("SetEndPos", 0, "end"), None)
# 20 AppendChatWithDelay, 21 ArrangeShowingChat
check("AppendChatWithDelay", call("AppendChatWithDelay", 1, "sonra", 100000), None)
check("AppendChatWithDelay short", call("AppendChatWithDelay", 1, "sonra"), None)
check("AppendChatWithDelay not yet", call("GetLineCount", 0), 2)
check("ArrangeShowingChat", call("ArrangeShowingChat", 0), None)
check("ArrangeShowingChat text", call("ArrangeShowingChat", "0"), None)
# 22 IgnoreCharacter, 23 IsIgnoreCharacter
check("IgnoreCharacter", call("IgnoreCharacter", "Kaan"), None)
check("IsIgnoreCharacter", call("IsIgnoreCharacter", "Kaan"), 1)
check("IgnoreCharacter again", call("IgnoreCharacter", "Kaan"), None)
check("IsIgnoreCharacter toggled", call("IsIgnoreCharacter", "Kaan"), 0)
check("IgnoreCharacter number", call("IgnoreCharacter", 5), None)
check("IsIgnoreCharacter number", call("IsIgnoreCharacter", 5), None)
# 24 CreateWhisper, 25 AppendWhisper
check("CreateWhisper", call("CreateWhisper", "Ayse"), None)
check("CreateWhisper number", call("CreateWhisper", 3), None)
check("AppendWhisper", call("AppendWhisper", chat.WHISPER_TYPE_CHAT, "Ayse", "selam"), None)
check("AppendWhisper all arguments", call("AppendWhisper", 0, "Ayse", "cevap", 1, "10:00", "", 0, "smile"), None)
check("AppendWhisper failed", call("AppendWhisper", 0, "Ayse", "olmadi", 1, "", "", 4, ""), None)
check("AppendWhisper pending", call("AppendWhisper", 0, "Ayse", "bekliyor", 1, "", "", -1), None)
check("AppendWhisper mine as text", call("AppendWhisper", 0, "Ayse", "yok", "1"), None)
check("AppendWhisper short", call("AppendWhisper", 0, "Ayse"), None)
check("AppendWhisper a new name", call("AppendWhisper", 5, "Kaan", "duyuru"), None)
for i in range(11):
	call("AppendWhisper", 0, "Mert", "mesaj %d" % i)

# 27 GetUnreadNumber, 28 ResetUnreadNumber
check("GetUnreadNumber", call("GetUnreadNumber", "Ayse"), 1)
check("GetUnreadNumber capped", call("GetUnreadNumber", "Mert"), 10)
check("GetUnreadNumber no conversation", call("GetUnreadNumber", "Yok"), None)
check("GetUnreadNumber number", call("GetUnreadNumber", 1), None)
check("ResetUnreadNumber", call("ResetUnreadNumber", "Mert"), None)
check("ResetUnreadNumber reset", call("GetUnreadNumber", "Mert"), 0)
check("ResetUnreadNumber no conversation", call("ResetUnreadNumber", "Yok"), None)
# 30 SetWhisperFailed, 31 SetWhisperPending, 32 SetWhisperDelivered, 29 SetWhisperRead
check("SetWhisperPending no conversation", call("SetWhisperPending", "Yok"), 0)
check("SetWhisperPending hash 0", call("SetWhisperPending", "Ayse", "0"), 1)
check("SetWhisperPending number hash", call("SetWhisperPending", "Ayse", 5), None)
check("SetWhisperFailed no conversation", call("SetWhisperFailed", "Yok"), 0)
check("SetWhisperFailed text code", call("SetWhisperFailed", "Ayse", "1"), None)
check("SetWhisperDelivered", call("SetWhisperDelivered", "Ayse"), None)
check("SetWhisperDelivered number", call("SetWhisperDelivered", 4), None)
check("SetWhisperRead", call("SetWhisperRead", "Ayse"), None)
check("SetWhisperRead no conversation", call("SetWhisperRead", "Yok"), None)
check("SetWhisperPending after read", call("SetWhisperPending", "Ayse"), 0)
call("AppendWhisper", 0, "Ayse", "ikinci", 1)
h = call("HashWhisperText", "ikinci")
check("SetWhisperFailed by hash", call("SetWhisperFailed", "Ayse", 2, str(int(h, 16))), 1)
check("SetWhisperFailed nothing left", call("SetWhisperFailed", "Ayse"), 0)
call("AppendWhisper", 0, "Ayse", "ucuncu", 1)
check("SetWhisperFailed name only", call("SetWhisperFailed", "Ayse"), 1)
# 37 HashWhisperText, 34 SetWhisperReaction
check("HashWhisperText", call("HashWhisperText", "foobar"), "bf9cf968")
check("HashWhisperText empty", call("HashWhisperText", ""), "811c9dc5")
check("HashWhisperText number", call("HashWhisperText", 1), None)
check("SetWhisperReaction", call("SetWhisperReaction", "Ayse", call("HashWhisperText", "selam"), 0, "heart"), 1)
check("SetWhisperReaction mine", call("SetWhisperReaction", "Ayse", call("HashWhisperText", "selam"), 1, "heart"), 0)
check("SetWhisperReaction no conversation", call("SetWhisperReaction", "Yok", "0", 0, "x"), 0)
check("SetWhisperReaction short", call("SetWhisperReaction", "Ayse", "0", 0), None)
# 38 SetMentionName, 43 GetWhisperTimeColumnWidth, 44 GetVerifiedBadgeHover
check("SetMentionName", call("SetMentionName", "Ayse"), None)
check("SetMentionName empty", call("SetMentionName", ""), None)
check("SetMentionName number", call("SetMentionName", 7), None)
width = call("GetWhisperTimeColumnWidth")
check_that("GetWhisperTimeColumnWidth", type(width) == float and width > 11.0, repr(width))
check("GetVerifiedBadgeHover", call("GetVerifiedBadgeHover"), None)
# 45 SetWhisperBoxSize, 46 SetWhisperPosition
check("SetWhisperBoxSize", call("SetWhisperBoxSize", "Ayse", 220.0, 200.0), None)
check("SetWhisperBoxSize short", call("SetWhisperBoxSize", "Ayse", 220.0), None)
check("SetWhisperBoxSize no conversation", call("SetWhisperBoxSize", "Yok", 1.0, 1.0), None)
check("SetWhisperPosition", call("SetWhisperPosition", "Ayse", 1.0), None)
check("SetWhisperPosition text", call("SetWhisperPosition", "Ayse", "x"), None)
# 49 GetLinkFromHyperlink: the sample has no item table
check("GetLinkFromHyperlink unknown item", call("GetLinkFromHyperlink", "item:19:0:0:0:0:0:0:0:0:0"), "")
check("GetLinkFromHyperlink two fields", call("GetLinkFromHyperlink", "item:1"), "")
check("GetLinkFromHyperlink number", call("GetLinkFromHyperlink", 5), None)

class Handler:
	frames = 0
	buttons = []
	def MakeWhisperButton(self, name):
		self.buttons.append(name)
		chat.ClearWhisper(name)	# the walk goes over a copy of the names
	def Update(self, x, y): pass
	def Render(self):
		self.frames += 1
		grp.SetInterfaceRenderState()
		if self.frames == 2:
			check("RenderWhisper", call("RenderWhisper", "Ayse", 10.0, 10.0), None)
			check("RenderWhisper no conversation", call("RenderWhisper", "Yok", 10.0, 10.0), None)
			check("RenderWhisper short", call("RenderWhisper", "Ayse", 10.0), None)
			check("Render a set", call("Render", 0), None)
			self.hits()
		if self.frames == 3:
			app.Exit()

	def hits(self):
		# 35 GetWhisperBubbleAt, 36 CopyWhisperTextAt, 40 GetWhisperMarkAt, 33 TakeWhisperFailedAt
		check("GetWhisperBubbleAt none", call("GetWhisperBubbleAt", "Ayse", 0, 0), (0, 0, 0, 0, 0, 0, "00000000", ""))
		check("GetWhisperBubbleAt no conversation", call("GetWhisperBubbleAt", "Yok", 50, 50), (0, 0, 0, 0, 0, 0, "00000000", ""))
		check("GetWhisperBubbleAt text", call("GetWhisperBubbleAt", "Ayse", "x", 1), None)
		found = None
		for y in range(10, 210, 2):
			hit = call("GetWhisperBubbleAt", "Ayse", 14, y)
			if hit[0] and hit[7] == "heart":
				found = hit
		check_that("GetWhisperBubbleAt finds the received bubble", found is not None)
		if found:
			check("GetWhisperBubbleAt hash", found[6], call("HashWhisperText", "selam"))
			check("GetWhisperBubbleAt mine", found[1], 0)
			check("CopyWhisperTextAt", call("CopyWhisperTextAt", "Ayse", 14, found[3]), 1)
			ime.Enable()
			ime.SetMax(100)
			ime.SetText("")
			ime.PasteTextFromClipBoard()
			check("CopyWhisperTextAt put the text on the clipboard", ime.GetText(), "selam")
		check("CopyWhisperTextAt nothing", call("CopyWhisperTextAt", "Ayse", 0, 0), 0)
		check("CopyWhisperTextAt no conversation", call("CopyWhisperTextAt", "Yok", 0, 0), 0)
		check("CopyWhisperTextAt short", call("CopyWhisperTextAt", "Ayse", 0), None)
		states = {}
		for y in range(10, 210):
			for x in range(190, 230, 2):
				state, label = call("GetWhisperMarkAt", "Ayse", x, y)
				if state:
					states.setdefault(state, (x, y, label))
		check("GetWhisperMarkAt states", sorted(states), [2, 3, 4, 7])
		check("GetWhisperMarkAt none", call("GetWhisperMarkAt", "Ayse", 0, 0), (0, ""))
		check("GetWhisperMarkAt no conversation", call("GetWhisperMarkAt", "Yok", 0, 0), (0, ""))
		check("GetWhisperMarkAt text", call("GetWhisperMarkAt", "Ayse", "x", 0), None)
		check("TakeWhisperFailedAt nothing", call("TakeWhisperFailedAt", "Ayse", 0, 0), None)
		if 7 in states:
			x, y, label = states[7]
			check("TakeWhisperFailedAt", call("TakeWhisperFailedAt", "Ayse", x, y), "olmadi")
			check("TakeWhisperFailedAt again", call("TakeWhisperFailedAt", "Ayse", x, y), None)
		check("TakeWhisperFailedAt no conversation", call("TakeWhisperFailedAt", "Yok", 0, 0), None)
		# 41 IsWhisperScrollable, 42 GetWhisperPageScale
		check("IsWhisperScrollable", call("IsWhisperScrollable", "Ayse"), 0)
		check("IsWhisperScrollable no conversation", call("IsWhisperScrollable", "Yok"), 0)
		check("GetWhisperPageScale", call("GetWhisperPageScale", "Ayse"), 1.0)
		check("GetWhisperPageScale no conversation", call("GetWhisperPageScale", "Yok"), 1.0)
		check("GetWhisperPageScale number", call("GetWhisperPageScale", 3), None)
		# 39 GetChatLineAt: set 0 is in the EDIT state at (10, 200)
		call("Update", 0)
		check("GetChatLineAt", call("GetChatLineAt", 0, 12, 200 - 34 + 2)[:2], (1, "abc"))
		check("GetChatLineAt nothing", call("GetChatLineAt", 0, 12, 300), (0, "", 0, 0, 0))
		check("GetChatLineAt short", call("GetChatLineAt", 0, 12), None)
		call("SetBoardState", 0, chat.BOARD_STATE_VIEW)
		check("GetChatLineAt in VIEW", call("GetChatLineAt", 0, 12, 200 - 34 + 2), (0, "", 0, 0, 0))
		# 48 InitWhisper, 47 ClearWhisper
		check("InitWhisper", call("InitWhisper", self), None)
		check("InitWhisper in name order", self.buttons, ["Ayse", "Kaan", "Mert"])
		check("InitWhisper short", call("InitWhisper"), None)
		check("ClearWhisper", call("ClearWhisper", "Ayse"), None)
		check("ClearWhisper gone", call("GetUnreadNumber", "Ayse"), None)
		check("ClearWhisper number", call("ClearWhisper", 3), None)

handler = Handler()
app.SetMouseHandler(handler)
app.Loop()
app.SetMouseHandler(None)

call("IgnoreCharacter", "Mert")
check("Clear", call("Clear"), None)
check("Clear emptied the sets", call("GetLineStep", 0), 0)
check("Clear emptied the log", call("GetLineCount", 0), 0)
check("Clear kept the ignore list", call("IsIgnoreCharacter", "Mert"), 1)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

TABLE_ORDER = [
	"SetChatColor", "Clear", "Close", "CreateChatSet", "Update", "Render", "SetBoardState", "SetPosition",
	"SetHeight", "SetStep", "SetViewFeed", "SetLogWidth", "ToggleChatMode", "EnableChatMode", "DisableChatMode",
	"SetEndPos", "GetLineCount", "GetVisibleLineCount", "GetLineStep", "AppendChat", "AppendChatWithDelay",
	"ArrangeShowingChat", "IgnoreCharacter", "IsIgnoreCharacter", "CreateWhisper", "AppendWhisper",
	"RenderWhisper", "GetUnreadNumber", "ResetUnreadNumber", "SetWhisperRead", "SetWhisperFailed",
	"SetWhisperPending", "SetWhisperDelivered", "TakeWhisperFailedAt", "SetWhisperReaction",
	"GetWhisperBubbleAt", "CopyWhisperTextAt", "HashWhisperText", "SetMentionName", "GetChatLineAt",
	"GetWhisperMarkAt", "IsWhisperScrollable", "GetWhisperPageScale", "GetWhisperTimeColumnWidth",
	"GetVerifiedBadgeHover", "SetWhisperBoxSize", "SetWhisperPosition", "ClearWhisper", "InitWhisper",
	"GetLinkFromHyperlink",
]
check_table_order(chat, TABLE_ORDER)
methods = set(name for name in dir(chat) if callable(getattr(chat, name)))
finish(methods, 50)
