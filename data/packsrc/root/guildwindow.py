# The sample's guild window, over the game frame with a test server: the guild's members (the
# guild module, filled by the server's guild packets) each with the guild's mark in a mark box,
# the messenger's friends (the messenger's handler) and the party's members (the GAME window's
# calls), and the atlas of the map with the guild areas the server named (the mini-map module).
# The server's command "sample_guild" opens it, and the sample then uploads its own mark
# (pack/guildmark.tga, beside the archives) to the mark server: the guild has no mark yet, so the
# upload asks for the next download, which brings the guild's mark id and its block. Once the
# mark is in, the mark boxes and the name tags show it; a run with a frame limit then saves the
# picture ("guild-*.jpg"), plays the guild window's presses by itself (PlayGuild) and leaves
# ("/quit").
#
# The guild window takes the mouse: "Davet" invites the player's target into the guild
# (net.SendGuildAddMemberPacket of its VID), a press on a member's grade gives the member the next
# grade that has a name (net.SendGuildChangeMemberGradePacket), and the comment line under the
# members (a press on it focuses it; while it has the focus it takes every key) posts its text by
# Enter or "Yaz" (net.SendGuildPostCommentPacket); the newest comment of the guild's board shows
# above it. Escape closes each board. Texts are code page 1254 bytes.
import sys
import app
import dbg
import grp
import guild
import messenger
import miniMap
import net
import player
import wndMgr

main = sys.modules.get("__main__")
inventorywindow = sys.modules.get("inventorywindow") or main.LoadModule("inventorywindow")
screens = sys.modules.get("screens") or main.LoadModule("screens")
Board = inventorywindow.Board

GUILD_COMMAND = "sample_guild"
MARK_FILE = "pack/guildmark.tga"
ROW = 18
ATLAS_SCALE = 2.0
ATLAS_SIZE = 256
SHOT_AFTER_MARK_FRAMES = 30
QUIT_AFTER_SHOT_FRAMES = 3
ONLINE, OFFLINE = 0xFF80E080, 0xFF909090

def Note(text):
	dbg.Tracen("guild window: " + text)
	if sys.stdout:
		print("guild window: " + text, flush=True)

def HasFrameLimit():
	return "--frames" in (getattr(main, "__COMMAND_LINE__", "") if main else "").split()

# ---- the messenger's lists and the party, as they are told -------------------------------------------
class MessengerLists:
	# The messenger's handler: list number -> {name: online}.
	FRIEND, GUILD = 1, 2

	def __init__(self):
		self.lists = {}

	def OnLogin(self, group, name):
		self.lists.setdefault(group, {})[name] = True

	def OnLogout(self, group, name):
		self.lists.setdefault(group, {})[name] = False

	def OnRemoveList(self, group, name):
		self.lists.get(group, {}).pop(name, None)

	def OnRemoveAllList(self, group):
		self.lists.pop(group, None)

	def OnMobile(self, group, name, flag):
		pass

	def Names(self, group):
		return sorted(self.lists.get(group, {}).items())

lists = MessengerLists()
party = {}	# pid -> name, in the order they joined
partyOrder = []

# ---- the windows ---------------------------------------------------------------------------------------
class MarkHandler:
	pass

# A board with mark boxes of its own: each box shows a guild's mark once the guild has a mark id.
class MarkBoard(Board):
	def MarkBox(self, x, y):
		box = wndMgr.RegisterMarkBox(MarkHandler(), "UI")
		wndMgr.SetParent(box, self.hWnd)
		wndMgr.SetWindowPosition(box, x, y)
		self.windows.append(box)
		return box

	# Loads the guild's mark into the box: true once the guild's mark id is known.
	@staticmethod
	def ShowMark(box, guildID):
		markID = guild.GuildIDToMarkID(guildID)
		fileName = guild.GetMarkImageFilenameByMarkID(markID) if markID >= 0 else ""
		if not fileName:
			return False
		wndMgr.MarkBox_SetImageFilename(box, fileName)
		wndMgr.MarkBox_SetIndex(box, guild.GetMarkIndexByMarkID(markID))
		wndMgr.Show(box)
		return True

class CommentLine(screens.EditLine):
	# The guild's comment line: while it has the focus it takes every key (none walks the
	# character or opens a window); Enter posts the comment.
	MAX = 48

	def OnKeyDown(self, key):
		if key in (app.DIK_RETURN, app.DIK_NUMPADENTER):
			self.screen.Accept()
		return 1

GRADE_LEFT, GRADE_RIGHT = 180, 240	# a member's grade on its row
MAX_GRADE = 15

class GuildWindow(MarkBoard):
	MEMBERS = 5
	TOP = 30
	COMMENT_TOP = TOP + ROW * (MEMBERS + 2)	# the newest comment, the comment line under it

	def __init__(self, x, y):
		Board.__init__(self, "Lonca", x, y, 300, self.COMMENT_TOP + ROW + 28 + 38)
		self.guildMark = self.MarkBox(10, self.TOP + 2)
		self.memberMarks = [self.MarkBox(10, self.TOP + ROW * (row + 2) + 2) for row in range(self.MEMBERS)]
		self.markShown = False
		self.field = screens.Field(self)
		self.windows.append(self.field.hWnd)
		self.field.Place(12, self.COMMENT_TOP + ROW + 2, 192, 24)
		self.line = self.field.Hold(CommentLine(self, self.field))
		self.windows.append(self.line.hWnd)
		self.line.Place(6, 3)
		self.post = inventorywindow.Button(self, self.width - 92, self.COMMENT_TOP + ROW + 2, "Yaz", self.Accept)
		self.buttons.append(self.post)
		self.AddButton(12, "Davet", self.InviteTarget)

	# "Davet": the player's target is invited (nothing without one).
	def InviteTarget(self):
		self.Invite(player.GetTargetVID())

	def Invite(self, vid):
		if not vid:
			Note("no target to invite")
			return
		Note("inviting VID %d" % vid)
		net.SendGuildAddMemberPacket(vid)

	# The next grade after this one that the guild named (the first again after the last).
	@staticmethod
	def NextGrade(grade):
		for step in range(1, MAX_GRADE + 1):
			candidate = (grade - 1 + step) % MAX_GRADE + 1
			if guild.GetGradeName(candidate) not in ("", "?"):
				return candidate
		return grade

	# A press on a member's grade: the next grade for that member.
	def Press(self, x, y):
		row = (y - self.TOP) // ROW - 2 if y >= self.TOP else -1
		if not (GRADE_LEFT <= x < GRADE_RIGHT and 0 <= row < min(self.MEMBERS, guild.GetMemberCount())):
			return
		pid, name, grade = guild.GetMemberData(row)[:3]
		grade = self.NextGrade(grade)
		Note("giving %s grade %d" % (name, grade))
		net.SendGuildChangeMemberGradePacket(pid, grade)

	# Enter or "Yaz": the comment line's text posted, the line emptied.
	def Accept(self):
		text = self.line.GetText()
		if not text:
			return
		Note("posting the comment %r" % text)
		net.SendGuildPostCommentPacket(text)
		self.line.SetText("")

	def PreviousLine(self, line):
		pass

	# A hidden window gives the keys back to the game.
	def Hide(self):
		if wndMgr.IsFocus(self.line.hWnd):
			wndMgr.KillFocus(self.line.hWnd)
			gamewindow = sys.modules.get("gamewindow")
			if gamewindow and gamewindow.window:
				gamewindow.window.Focus()
		Board.Hide(self)

	# The guild's mark in every box, once the guild has one.
	def Refresh(self):
		if self.markShown or not guild.IsGuildEnable():
			return self.markShown
		guildID = guild.GetGuildID()
		if not self.ShowMark(self.guildMark, guildID):
			return False
		for box in self.memberMarks[:guild.GetMemberCount()]:
			self.ShowMark(box, guildID)
		self.markShown = True
		return True

	def Show(self):
		Board.Show(self)
		for box in [self.guildMark] + self.memberMarks:
			wndMgr.Hide(box)

	def RenderContent(self):
		if not guild.IsGuildEnable():
			self.Text(12, self.TOP, "Lonca yok", OFFLINE)
			return
		count, limit = guild.GetGuildMemberCount()
		self.Text(32, self.TOP, "%s  seviye %d  %d/%d uye" % (guild.GetGuildName(), guild.GetGuildLevel(), count, limit), 0xFFF0D070)
		self.Text(32, self.TOP + ROW, "Lider: %s" % guild.GetGuildMasterName())
		online = dict(lists.Names(MessengerLists.GUILD))
		me = player.GetName()
		for row in range(min(self.MEMBERS, guild.GetMemberCount())):
			pid, name, grade, job, level, offer, general, tournament = guild.GetMemberData(row)
			isOnline = name == me or online.get(name, False)
			y = self.TOP + ROW * (row + 2)
			self.Text(32, y, name, ONLINE if isOnline else OFFLINE)
			self.Text(130, y, "Sv %d" % level)
			self.Text(180, y, guild.GetGradeName(grade))
			self.Text(240, y, "acik" if isOnline else "kapali", ONLINE if isOnline else OFFLINE)
		count = guild.GetGuildBoardCommentCount()
		if count:
			number, writer, text = guild.GetGuildBoardCommentData(count - 1)
			self.Text(12, self.COMMENT_TOP, "%s: %s" % (writer, text), 0xFFC0C0C0)

class FriendsWindow(Board):
	# The messenger's friends and the party's members, one a line.
	def __init__(self, x, y):
		Board.__init__(self, "Arkadaslar ve grup", x, y, 300, 150)

	def RenderContent(self):
		y = 30
		self.Text(12, y, "Arkadaslar", 0xFFF0D070)
		for name, isOnline in lists.Names(MessengerLists.FRIEND)[:3]:
			y += ROW
			self.Text(24, y, name, ONLINE if isOnline else OFFLINE)
			self.Text(130, y, "acik" if isOnline else "kapali", ONLINE if isOnline else OFFLINE)
		y += ROW
		self.Text(12, y, "Grup", 0xFFF0D070)
		for pid in partyOrder[:3]:
			y += ROW
			self.Text(24, y, party[pid])
			self.Text(130, y, "HP %d%%" % player.GetPartyMemberHPPercentage(pid))

class AtlasWindow(Board):
	# The map's atlas at twice its size with the guild areas, and the name of the first area found
	# under its picture (miniMap.GetAtlasInfo), written beside it.
	LEFT, TOP = 8, 30

	def __init__(self, x, y):
		Board.__init__(self, "Harita", x, y, ATLAS_SIZE + 2 * self.LEFT, self.TOP + ATLAS_SIZE + 8)
		self.area = None
		self.searched = 0

	# Looks for a guild area under the atlas picture every few frames until one is found.
	def FindArea(self):
		self.searched += 1
		if self.area or self.searched % 8:
			return
		left, top = self.x + self.LEFT, self.y + self.TOP
		for py in range(0, ATLAS_SIZE, 4):
			for px in range(0, ATLAS_SIZE, 4):
				info = miniMap.GetAtlasInfo(left + px, top + py)
				if info[0] and info[5]:
					self.area = (px, py, info[1], info[2], info[3])
					Note("the atlas names guild %d's area %s at (%d, %d)" % (info[5], info[1], info[2], info[3]))
					return

	def RenderContent(self):
		miniMap.UpdateAtlas()
		miniMap.RenderAtlas(self.x + self.LEFT, self.y + self.TOP)
		self.FindArea()
		if self.area:
			px, py, name, x, y = self.area
			self.Text(self.LEFT + px + 10, self.TOP + py - 6, "%s (%d, %d)" % (name, x, y), 0xFFFFFF80)

windows = {}
state = {"mark": -1, "leave": -1}	# frames since the mark came, since the way out began

def Open():
	messenger.SetMessengerHandler(lists)

def IsOnline():
	login = sys.modules.get("login")
	return bool(login and login.IsOnline())

def OpenWindows():
	effects = sys.modules.get("effects")
	if effects and hasattr(effects, "DrawAsWindow"):
		effects.DrawAsWindow()
	miniMap.LoadAtlas()
	miniMap.SetAtlasScale(ATLAS_SCALE)
	miniMap.ShowAtlas()
	windows["guild"] = GuildWindow(30, 130)
	windows["friends"] = FriendsWindow(30, 388)
	windows["atlas"] = AtlasWindow(700, 160)
	for window in windows.values():
		window.Show()
	result = net.UploadMark(MARK_FILE)
	Note("opened; uploading %s: %d" % (MARK_FILE, result))

# The GAME window's server command (login.py hands it over): true when it is this window's.
def OnServerCommand(text):
	if text != GUILD_COMMAND or windows:
		return False
	OpenWindows()
	return True

def OnGameCall(method, args):
	if method == "AddPartyMember" and len(args) >= 2:
		if args[0] not in party:
			partyOrder.append(args[0])
		party[args[0]] = args[1]
	elif method == "RemovePartyMember" and args and args[0] in party:
		del party[args[0]]
		partyOrder.remove(args[0])

# The guild's mark came with a download: the boxes show it, and a run with a frame limit pictures
# the screen a while later (the blocks follow the mark ids) and leaves.
def Update():
	if not windows:
		return
	if state["mark"] < 0 and windows["guild"].Refresh():
		state["mark"] = 0
		Note("guild %d has mark %d" % (guild.GetGuildID(), guild.GuildIDToMarkID(guild.GetGuildID())))

def Render():
	if state["mark"] < 0 or not HasFrameLimit():
		return
	state["mark"] += 1
	if state["mark"] == SHOT_AFTER_MARK_FRAMES:
		success, path = grp.SaveScreenShotToPath("guild-")
		if success:
			dbg.Tracen("guild screen shot: %s" % path)
			if sys.stdout:
				print("guild screen shot: %s" % path, flush=True)
	elif state["mark"] == SHOT_AFTER_MARK_FRAMES + 1:
		PlayGuild()
	if state["leave"] >= 0:
		state["leave"] += 1
		if state["leave"] == QUIT_AFTER_SHOT_FRAMES:
			Note("leaving the game")
			net.ExitApplication()

def Leave():
	state["leave"] = 0

# The guild window's presses played by themselves through the window's own handlers: the player
# Deniz (VID 21) made the target (as a press on him would: the server is told) and "Davet", a
# press on the second member's grade, a comment typed and posted; then the way out begins (a
# driver that presses by pushed input puts its own play here and leaves when it is done).
INVITE_VID = 21
COMMENT = "Merhaba"

def PlayGuild():
	window = windows.get("guild")
	if window:
		player.SetTarget(INVITE_VID)
		window.InviteTarget()
		window.Press(GRADE_LEFT + 4, window.TOP + ROW * 3 + 4)
		window.line.SetText(COMMENT)
		window.Accept()
	Leave()

# The game phase ended (the way back, a lost link): the guild's windows and the atlas go.
def EndGame():
	for window in windows.values():
		window.Destroy()
	windows.clear()
	if miniMap.isShowAtlas():
		miniMap.HideAtlas()

def Close():
	messenger.SetMessengerHandler(None)
	for window in windows.values():
		window.Destroy()
	windows.clear()
	if miniMap.isShowAtlas():
		miniMap.HideAtlas()
