# The golden chat page, run by the client as its main script "system" on the fixed frame clock:
# on the left a VIEW set whose older lines fade, below it a feed of boxed lines, an EDIT set and
# a LOG set wrapping at its log width; on the right a whisper conversation (received lines, a
# two-piece sent message, read, pending and failed messages with the fallback marks, a reaction,
# a notice) scrolled to its end. The local player's mention is set. Saved with
# grp.SaveScreenShotToPath.
import app
import chat
import grp

app.Create("chat page", 320, 240, 1)

chat.SetMentionName("Ayse")
VIEW, FEED, EDIT, LOG = 0, 1, 2, 3
for set_id in (VIEW, FEED, EDIT, LOG):
	chat.CreateChatSet(set_id)
chat.SetPosition(VIEW, 4, 84)
chat.SetHeight(VIEW, 60)
chat.SetHeight(FEED, 100)
chat.SetPosition(EDIT, 4, 190)
chat.SetHeight(EDIT, 40)
chat.SetBoardState(EDIT, chat.BOARD_STATE_EDIT)
chat.SetPosition(LOG, 4, 238)
chat.SetHeight(LOG, 40)
chat.SetLogWidth(LOG, 150)
chat.SetBoardState(LOG, chat.BOARD_STATE_LOG)
chat.SetViewFeed(FEED, 4, 88, 140, 2, 60.0)

lines = [
	(chat.CHAT_TYPE_INFO, b"Bilgi: sunucu bak\xfdmda"),
	(chat.CHAT_TYPE_PARTY, b"Mert : |cFF80C0FF|Hitem:19:0|h[K\xfdl\xfd\xe7]|h|r al"),
	(chat.CHAT_TYPE_GUILD, b"|Vonay|v Lonca : toplant\xfd"),
	(chat.CHAT_TYPE_SHOUT, b"Bora : uzun bir ba\xf0\xfdrma sat\xfdr\xfd ki log geni\xfeli\xf0ine s\xfd\xf0maz"),
	(chat.CHAT_TYPE_NOTICE, b"Duyuru: etkinlik ba\xfelad\xfd"),
	(chat.CHAT_TYPE_TALKING, b"Kaan : merhaba |M@Ayse|m"),
]
for chat_type, text in lines:
	chat.AppendChat(chat_type, text)
for set_id in (VIEW, FEED, EDIT, LOG):
	chat.ArrangeShowingChat(set_id)

W = "Ayse"
chat.CreateWhisper(W)
chat.SetWhisperBoxSize(W, 150.0, 200.0)
chat.AppendWhisper(chat.WHISPER_TYPE_CHAT, W, b"selam, nas\xfdls\xfdn?", 0, "10:00")
chat.AppendWhisper(chat.WHISPER_TYPE_CHAT, W, b"iyiyim, sen? bug\xfcn zindana gidiyor muyuz", 1, "10:01")
chat.SetWhisperRead(W)
chat.AppendWhisper(100, W, b"Ayse \xe7evrimi\xe7i")
chat.AppendWhisper(chat.WHISPER_TYPE_GM, W, b"GM: dikkat", 0, "10:02")
chat.AppendWhisper(chat.WHISPER_TYPE_CHAT, W, b"bekliyor", 1, "10:03", "", -1)
chat.AppendWhisper(chat.WHISPER_TYPE_CHAT, W, b"gitmedi", 1, "10:04", "", 1, "smile")
chat.SetWhisperPosition(W, 1.0)

class Handler:
	frames = 0
	def Update(self, x, y): pass
	def Render(self):
		grp.SetInterfaceRenderState()
		for set_id in (VIEW, FEED, EDIT, LOG):
			chat.Update(set_id)
			chat.Render(set_id)
		chat.RenderWhisper(W, 166.0, 20.0)
		self.frames += 1
		if self.frames == 20:
			success, path = grp.SaveScreenShotToPath("shots/")
			if not success:
				raise RuntimeError("no shot")
		if self.frames == 23:
			app.Exit()

app.SetMouseHandler(Handler())
app.Loop()
app.SetMouseHandler(None)
chat.Clear()
