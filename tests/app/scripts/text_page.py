# The golden page of laid-out text, run by the client as its main script "system" under code
# page 1254: colour runs, escaped bars, a hyperlink, secret text, an outline, bold and italic
# faces, a UTF-8 tail, an Arabic segment (Lam-Alef, mirrored brackets, a coloured Latin word)
# aligned right, a centred line, a text bar and an edit line with its selection and caret set
# through ime; in the right column emoji (a ".sub" and a ".png"), a flag, a mention of another
# player, a Hangul segment in the face of code page 949, a line aligned right, and a window
# manager's text line that continues on further lines at its limit width; at the bottom a chat
# set in the LOG state whose line, with a verified badge, wraps at word boundaries at its log
# width. The mention names the local player (chat.SetMentionName). Saved with
# grp.SaveScreenShotToPath.
import app
import chat
import grp
import grpText
import ime
import wndMgr

app.Create("text page", 320, 240, 1)
chat.SetMentionName("Ayse_1")

texts = []
def text(font, x, y, value, color=0xFFFFFFFF, outline=False, secret=False, align=1):
	handle = grpText.Generate()
	grpText.SetFontName(handle, font)
	grpText.SetFontColor(handle, color)
	grpText.SetOutline(handle, outline)
	grpText.SetSecret(handle, secret)
	grpText.SetHorizontalAlign(handle, align)
	grpText.SetText(handle, value)
	grpText.SetPosition(handle, x, y)
	texts.append(handle)
	return handle

text("arial:12", 4, 4, b"|cFFFF4040K\xfdrm\xfdz\xfd|r, |cFF40FF40ye\xfeil|r ve d\xfcz")
text("arial:12", 4, 20, b"Boru ||r || ve |cFF80C0FF|Hitem:19:0|h[K\xfdl\xfd\xe7]|h|r")
text("arial:12", 4, 36, b"parola", secret=True)
text("arial:14", 4, 52, b"\xc7er\xe7eveli yaz\xfd", color=0xFFF0D070, outline=True)
text("arial:14b", 4, 72, b"Kal\xfdn")
text("arial:14i", 80, 72, b"E\xf0ik")
text("arial:12", 4, 94, b"UTF-8: @9999" + "\u00e7a\u011fr\u0131 \u20ac".encode("utf-8"))
text("tahoma:14", 316, 112, b"@1256\xe1\xc7 (\xe3\xd1\xcd\xc8\xc7) |cFF80FF80word|r", align=3)
text("arial:12", 160, 134, b"Ortada", align=2)

text("arial:12", 176, 4, b"Emoji |Esmile|e ve |Echeck|e")
text("arial:12", 176, 20, b"Bayrak |Btr|b T\xfcrkiye")
text("arial:12", 176, 36, b"|M@Ayse_1|m selam")
text("GulimChe:12", 176, 54, b"Kore: @0949\xc7\xd1\xb1\xb9\xbe\xee \xb1\xdb")
text("arial:12", 316, 74, b"Sa\xf0a", align=3)

wrap = wndMgr.RegisterTextLine(None, "UI")
wndMgr.SetFontName(wrap, "arial:12")
wndMgr.SetMultiLine(wrap, True)
wndMgr.SetLimitWidth(wrap, 92.0)
wndMgr.SetText(wrap, b"Uzun bir sat\xfdr s\xfdn\xfdra gelince alta ge\xe7er")
wndMgr.SetWindowPosition(wrap, 220, 176)
wndMgr.Show(wrap)

chat.CreateChatSet(0)
chat.SetPosition(0, 4, 236)
chat.SetHeight(0, 30)
chat.SetLogWidth(0, 150)
chat.SetBoardState(0, chat.BOARD_STATE_LOG)
chat.AppendChat(chat.CHAT_TYPE_TALKING, b"|Vonay|v Kaan : kelime s\xfdn\xfdr\xfdnda alta ge\xe7en sat\xfdr")

bar = grp.CreateTextBar(200, 16)
grp.TextBarSetTextColor(bar, 255, 220, 120)
grp.TextBarTextOut(bar, 2, 2, b"Metin \xe7ubu\xf0u")

ime.SetMax(40)
ime.SetText(b"d\xfczenlenen metin")
ime.MoveHome()
ime.BeginSelection()
for i in range(4):
	ime.MoveRight()
ime.UpdateSelection()
edit = text("arial:12", 4, 176, ime.GetText())
grpText.ShowCursor(edit)

class Handler:
	frames = 0
	def Update(self, x, y): pass
	def Render(self):
		grp.SetInterfaceRenderState()
		for handle in texts:
			grpText.Update(handle)
			grpText.Render(handle)
		grp.RenderTextBar(bar, 4, 154)
		chat.Update(0)
		chat.Render(0)
		self.frames += 1
		if self.frames == 3:
			success, path = grp.SaveScreenShotToPath("shots/")
			if not success:
				raise RuntimeError("no shot")
		if self.frames == 6:
			app.Exit()

app.SetMouseHandler(Handler())
app.Loop()
app.SetMouseHandler(None)
for handle in texts:
	grpText.Destroy(handle)
grp.DestroyTextBar(bar)
wndMgr.Destroy(wrap)
chat.Clear()
