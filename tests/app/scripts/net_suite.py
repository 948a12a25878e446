# The net and ServerStateChecker modules: every method built so far with good and bad
# arguments, read back where the stream or the module keeps what a setter stored. Ends with
# RESULT = "N passed, N failed" and a list of the methods no check called.
import net
import ServerStateChecker

counts = [0, 0]
failures = []
covered = set()

def check(name, got, expected):
	if got == expected and type(got) == type(expected):
		counts[0] += 1
	else:
		counts[1] += 1
		failures.append("%s: got %r, expected %r" % (name, got, expected))

def call(module, name, *args):
	covered.add(name)
	return getattr(module, name)(*args)

def bad(module, name, *args):
	# A bad argument: None without an error, or TypeError for the methods that say so.
	covered.add(name)
	try:
		result = getattr(module, name)(*args)
	except TypeError:
		result = "TypeError"
	return result

class Handler:
	def __init__(self):
		self.calls = []
	def __getattr__(self, attr):
		if attr.startswith('__'):
			raise AttributeError(attr)
		return lambda *args: self.calls.append(attr)

handler = Handler()
window = Handler()

# Connection, phases and handlers.
check("SetHandler", call(net, "SetHandler", handler), None)
check("SetHandler bad", bad(net, "SetHandler"), None)
check("SetPhaseWindow", call(net, "SetPhaseWindow", net.PHASE_WINDOW_LOGIN, window), None)
check("SetPhaseWindow high", call(net, "SetPhaseWindow", 7, window), None)
check("SetPhaseWindow bad", bad(net, "SetPhaseWindow", "x", window), None)
check("ClearPhaseWindow other", call(net, "ClearPhaseWindow", net.PHASE_WINDOW_LOGIN, handler), None)
check("ClearPhaseWindow", call(net, "ClearPhaseWindow", net.PHASE_WINDOW_LOGIN, window), None)
check("ClearPhaseWindow bad", bad(net, "ClearPhaseWindow", 1), None)
check("SetServerCommandParserWindow", call(net, "SetServerCommandParserWindow", window), None)
check("SetServerCommandParserWindow bad", bad(net, "SetServerCommandParserWindow"), None)
check("SetAccountConnectorHandler", call(net, "SetAccountConnectorHandler", handler), None)
check("SetAccountConnectorHandler bad", bad(net, "SetAccountConnectorHandler"), None)
check("SetTCPRecvBufferSize", call(net, "SetTCPRecvBufferSize", 65536), None)
check("SetTCPRecvBufferSize bad", bad(net, "SetTCPRecvBufferSize", "big"), None)
check("SetTCPSendBufferSize", call(net, "SetTCPSendBufferSize", 65536), None)
check("SetTCPSendBufferSize bad", bad(net, "SetTCPSendBufferSize"), None)
check("SetUDPRecvBufferSize", call(net, "SetUDPRecvBufferSize", 10), None)
check("SetUDPRecvBufferSize bad", bad(net, "SetUDPRecvBufferSize"), None)
check("ConnectUDP", call(net, "ConnectUDP", "127.0.0.1", 1), None)
check("ConnectUDP bad", bad(net, "ConnectUDP", 1), None)
check("IsConnect", call(net, "IsConnect"), 0)
check("ConnectTCP bad", bad(net, "ConnectTCP", "127.0.0.1"), None)
check("ConnectTCP unresolvable", call(net, "ConnectTCP", "no-such-host.invalid", 1), None)
check("IsConnect after a failed connect", net.IsConnect(), 0)
check("IsServerReachable closed", call(net, "IsServerReachable", "127.0.0.1", CLOSED_PORT, 200), 0)
check("IsServerReachable bad", bad(net, "IsServerReachable", "127.0.0.1", 1), None)
check("ConnectToAccountServer none", call(net, "ConnectToAccountServer", "127.0.0.1", 1, "127.0.0.1", 0, 0), None)
check("ConnectToAccountServer failure call", handler.calls[-1:], ["OnConnectFailure"])
check("ConnectToAccountServer bad", bad(net, "ConnectToAccountServer", "127.0.0.1"), None)
check("DirectEnter high", call(net, "DirectEnter", 4), None)
check("DirectEnter bad", bad(net, "DirectEnter", "a"), None)
check("StartGame", call(net, "StartGame"), None)
check("SetOfflinePhase", call(net, "SetOfflinePhase"), None)
check("Disconnect", call(net, "Disconnect"), None)
# The ways out of the game: chat commands of type 0 (their bytes are checked in NetModuleTest).
check("LogOutGame", call(net, "LogOutGame"), None)
check("LogOutGame extra", bad(net, "LogOutGame", 1), None)
check("ExitGame", call(net, "ExitGame"), None)
check("ExitGame extra", bad(net, "ExitGame", "x"), None)
check("ExitApplication", call(net, "ExitApplication"), None)
check("ExitApplication extra", bad(net, "ExitApplication", None), None)
check("SetLoginInfo", call(net, "SetLoginInfo", "id", "pw", "3rd"), None)
check("SetLoginInfo bad", bad(net, "SetLoginInfo", "id", "pw"), None)
check("SendLoginPacket", call(net, "SendLoginPacket", "id", "pw"), None)
check("SendLoginPacket bad", bad(net, "SendLoginPacket", "id"), None)
for name in ("SendChinaMatrixCardPacket", "SendRunupMatrixCardPacket", "SendNEWQOTZPasspodAnswerPacket"):
	check(name, call(net, name, "1234"), None)
	check(name + " bad", bad(net, name, 5), None)
check("SetPacketSequenceMode", call(net, "SetPacketSequenceMode"), None)
check("RegisterErrorLog", call(net, "RegisterErrorLog", "x"), None)
check("RegisterErrorLog bad", bad(net, "RegisterErrorLog"), None)
check("SetEmpireLanguageMode", call(net, "SetEmpireLanguageMode", 0), None)
check("SetEmpireLanguageMode bad", bad(net, "SetEmpireLanguageMode"), None)
check("SetKvkk", call(net, "SetKvkk", 300), None)
check("SetKvkk bad", bad(net, "SetKvkk", "y"), None)
check("IsTest", call(net, "IsTest"), 0)
check("ToggleGameDebugInfo", call(net, "ToggleGameDebugInfo"), None)
check("ToggleGameDebugInfo call", handler.calls[-1:], ["ToggleDebugInfo"])
check("SetDiscord", call(net, "SetDiscord"), None)
check("SetDiscord on", call(net, "SetDiscord", 1), None)
check("SetDiscord bad", bad(net, "SetDiscord", "on"), "TypeError")
check("SendWebServer unknown", call(net, "SendWebServer", "nowhere"), 8)
check("SendWebServer bad", bad(net, "SendWebServer"), None)

# Account, server and main-character information.
check("slot id", call(net, "GetAccountCharacterSlotDataInteger", 0, net.ACCOUNT_CHARACTER_SLOT_ID), 0)
check("slot high", net.GetAccountCharacterSlotDataInteger(4, net.ACCOUNT_CHARACTER_SLOT_LEVEL), 0)
check("slot text field as int", net.GetAccountCharacterSlotDataInteger(0, net.ACCOUNT_CHARACTER_SLOT_NAME), 0)
check("slot int bad", bad(net, "GetAccountCharacterSlotDataInteger", 0), None)
check("slot name", call(net, "GetAccountCharacterSlotDataString", 0, net.ACCOUNT_CHARACTER_SLOT_NAME), "")
check("slot address", net.GetAccountCharacterSlotDataString(0, net.ACCOUNT_CHARACTER_SLOT_ADDR), "0.0.0.0")
check("slot other field as text", net.GetAccountCharacterSlotDataString(0, net.ACCOUNT_CHARACTER_SLOT_LEVEL), "")
check("slot string bad", bad(net, "GetAccountCharacterSlotDataString", "a", 1), None)
for name in ("GetGuildID", "GetEmpireID", "GetMainActorVID", "GetMainActorRace", "GetMainActorEmpire", "GetMainActorSkillGroup"):
	check(name, call(net, name), 0)
check("GetFieldMusicFileName", call(net, "GetFieldMusicFileName"), "")
check("GetFieldMusicVolume", round(call(net, "GetFieldMusicVolume"), 4), 0.02)
check("SetServerInfo", call(net, "SetServerInfo", "server one"), None)
check("SetServerInfo bad", bad(net, "SetServerInfo"), None)
check("GetServerInfo", call(net, "GetServerInfo"), "server one")
check("PreserveServerCommand", call(net, "PreserveServerCommand", "first"), None)
net.PreserveServerCommand("second")
check("PreserveServerCommand bad", bad(net, "PreserveServerCommand"), None)
check("GetPreservedServerCommand 1", call(net, "GetPreservedServerCommand"), "first")
check("GetPreservedServerCommand 2", net.GetPreservedServerCommand(), "second")
check("GetPreservedServerCommand empty", net.GetPreservedServerCommand(), "")
check("GetBettingGuildWarValue", call(net, "GetBettingGuildWarValue", "observer_count"), 0)
check("GetBettingGuildWarValue other", net.GetBettingGuildWarValue("x"), 0)
check("GetBettingGuildWarValue bad", bad(net, "GetBettingGuildWarValue"), None)

# Character selection and entry.
check("SendSelectEmpirePacket", call(net, "SendSelectEmpirePacket", net.EMPIRE_B), None)
check("GetEmpireID after the empire packet", net.GetEmpireID(), 2)
check("SendSelectEmpirePacket bad", bad(net, "SendSelectEmpirePacket"), None)
check("SendSelectCharacterPacket", call(net, "SendSelectCharacterPacket", 1), None)
check("SendSelectCharacterPacket bad", bad(net, "SendSelectCharacterPacket"), None)
check("SendCreateCharacterPacket", call(net, "SendCreateCharacterPacket", 0, "hero", 1, 0, 4, 5, 6, 7), None)
check("SendCreateCharacterPacket bad", bad(net, "SendCreateCharacterPacket", 0, "hero", 1), None)
check("SendDestroyCharacterPacket", call(net, "SendDestroyCharacterPacket", 0, "1234567"), None)
check("SendDestroyCharacterPacket bad", bad(net, "SendDestroyCharacterPacket", 0), None)
check("SendChangeNamePacket", call(net, "SendChangeNamePacket", 0, "newname"), None)
check("SendChangeNamePacket bad", bad(net, "SendChangeNamePacket", "x", 1), None)
check("SendEnterGamePacket", call(net, "SendEnterGamePacket"), None)

# Chat, whisper, messenger, party (their bytes are checked in NetModuleTest).
check("SendChatPacketQRV", call(net, "SendChatPacketQRV", "hello"), None)
check("SendChatPacketQRV typed", net.SendChatPacketQRV("party", 3), None)
check("SendChatPacketQRV bad", bad(net, "SendChatPacketQRV", 5), None)
check("SendChatPacketQRV bad type", bad(net, "SendChatPacketQRV", "x", "y"), None)
check("SendEmoticon none registered", call(net, "SendEmoticon", 0), None)
check("SendEmoticon bad", bad(net, "SendEmoticon", "x"), None)
check("RegisterEmoticonString", call(net, "RegisterEmoticonString", "(wink)"), None)
check("RegisterEmoticonString bad", bad(net, "RegisterEmoticonString", 1), None)
check("SendEmoticon", net.SendEmoticon(0), None)
check("SendEmoticon at the count", net.SendEmoticon(1), None)
check("SendEmoticon negative", net.SendEmoticon(-1), None)
check("SendWhisperPacket", call(net, "SendWhisperPacket", "pal", "hi"), 1)
check("SendWhisperPacket 254", net.SendWhisperPacket("pal", "w" * 254), 1)
check("SendWhisperPacket 255 refused", net.SendWhisperPacket("pal", "w" * 255), 0)
check("SendWhisperPacket bad", bad(net, "SendWhisperPacket", "pal"), None)
handler.calls[:] = []
check("FlushPendingWhispers", call(net, "FlushPendingWhispers"), None)
check("FlushPendingWhispers nothing waits", handler.calls, [])
check("SendMobileMessagePacket", call(net, "SendMobileMessagePacket", "pal", "hi"), None)
check("SendMobileMessagePacket bad", bad(net, "SendMobileMessagePacket", "pal", 3), None)
check("IsInsultIn no list", call(net, "IsInsultIn", "anything"), 0)
check("IsInsultIn bad", bad(net, "IsInsultIn"), None)
check("IsChatInsultIn no list", call(net, "IsChatInsultIn", "anything"), 0)
check("IsChatInsultIn bad", bad(net, "IsChatInsultIn", 1), None)
check("EnableChatInsultFilter", call(net, "EnableChatInsultFilter", 1), None)
check("EnableChatInsultFilter bad", bad(net, "EnableChatInsultFilter", "on"), None)
check("SendCharacterPositionPacket", call(net, "SendCharacterPositionPacket", 1), None)
check("SendCharacterPositionPacket bad", bad(net, "SendCharacterPositionPacket", "x"), None)
check("SendOnClickPacket", call(net, "SendOnClickPacket", 7, 0), None)
check("SendOnClickPacket bad", bad(net, "SendOnClickPacket", 7), None)
check("SetSkillGroupFake", call(net, "SetSkillGroupFake", 3), None)
check("GetMainActorSkillGroup after the fake", net.GetMainActorSkillGroup(), 3)
check("SetSkillGroupFake bad", bad(net, "SetSkillGroupFake", "x"), None)
check("GetMainActorSkillGroup after a bad fake", net.GetMainActorSkillGroup(), 3)
check("LoadInsultList missing", call(net, "LoadInsultList", "no_such_file.txt"), 0)
check("LoadInsultList bad", bad(net, "LoadInsultList"), None)
if INSULT_FILE:
	check("LoadInsultList", net.LoadInsultList(INSULT_FILE), 1)
	check("IsInsultIn listed", net.IsInsultIn("you IDIOT"), 1)
	check("IsInsultIn not listed", net.IsInsultIn("you friend"), 0)
	check("IsChatInsultIn while filtering", net.IsChatInsultIn("you idiot"), 0)
	net.EnableChatInsultFilter(0)
	check("IsChatInsultIn without the filter", net.IsChatInsultIn("you idiot"), 1)
check("SendMessengerAddByVIDPacket", call(net, "SendMessengerAddByVIDPacket", 7), None)
check("SendMessengerAddByVIDPacket bad", bad(net, "SendMessengerAddByVIDPacket", "x"), None)
check("SendMessengerAddByNamePacket", call(net, "SendMessengerAddByNamePacket", "pal"), None)
check("SendMessengerAddByNamePacket bad", bad(net, "SendMessengerAddByNamePacket", 7), None)
handler.calls[:] = []
check("SendMessengerRemovePacket", call(net, "SendMessengerRemovePacket", "pal", "board"), None)
check("SendMessengerRemovePacket call", handler.calls, ["RefreshTargetBoardByName"])
check("SendMessengerRemovePacket bad", bad(net, "SendMessengerRemovePacket", "pal"), None)
check("SendMessengerAddBlockByVIDPacket", call(net, "SendMessengerAddBlockByVIDPacket", 8), None)
check("SendMessengerAddBlockByVIDPacket bad", bad(net, "SendMessengerAddBlockByVIDPacket"), None)
handler.calls[:] = []
check("SendMessengerAddBlockByNamePacket", call(net, "SendMessengerAddBlockByNamePacket", "foe"), None)
check("SendMessengerAddBlockByNamePacket call", handler.calls, ["RefreshTargetBoard"])
check("SendMessengerAddBlockByNamePacket bad", bad(net, "SendMessengerAddBlockByNamePacket", None), None)
handler.calls[:] = []
check("SendMessengerRemoveBlockPacket", call(net, "SendMessengerRemoveBlockPacket", "foe", "board"), None)
check("SendMessengerRemoveBlockPacket call", handler.calls, ["RefreshTargetBoardByName"])
check("SendMessengerRemoveBlockPacket bad", bad(net, "SendMessengerRemoveBlockPacket", 1, 2), None)
check("SendPartyInvitePacket", call(net, "SendPartyInvitePacket", 21), None)
check("SendPartyInvitePacket bad", bad(net, "SendPartyInvitePacket"), None)
check("SendPartyInviteAnswerPacket", call(net, "SendPartyInviteAnswerPacket", 21, 1), None)
check("SendPartyInviteAnswerPacket bad", bad(net, "SendPartyInviteAnswerPacket", 21), None)
check("SendPartyExitPacket no party", call(net, "SendPartyExitPacket"), None)
check("SendPartyRemovePacket", call(net, "SendPartyRemovePacket", 5), None)
check("SendPartyRemovePacket bad", bad(net, "SendPartyRemovePacket", "5"), None)
check("SendPartySetStatePacket", call(net, "SendPartySetStatePacket", 5, 1, 1), None)
check("SendPartySetStatePacket bad", bad(net, "SendPartySetStatePacket", 5, 1), None)
check("SendPartyUseSkillPacket", call(net, "SendPartyUseSkillPacket", 3, 21), None)
check("SendPartyUseSkillPacket bad", bad(net, "SendPartyUseSkillPacket", 3), None)
check("SendPartyParameterPacket", call(net, "SendPartyParameterPacket", 2), None)
check("SendPartyParameterPacket bad", bad(net, "SendPartyParameterPacket", []), None)

# Guild marks: the mark server's address, the uploads' result codes (no guild: 6; a symbol that
# cannot be read: 3), the symbol exchanges with another server (their streams: GuildMarkStreamTest).
check("SetMarkServer", call(net, "SetMarkServer", "127.0.0.1", CLOSED_PORT), None)
check("SetMarkServer bad", bad(net, "SetMarkServer", "127.0.0.1"), None)
check("UploadMark no guild", call(net, "UploadMark", "mark/none.png"), net.ERROR_MARK_UPLOAD_NEED_RECONNECT)
check("UploadMark bad", bad(net, "UploadMark", 5), None)
check("UploadSymbol unreadable", call(net, "UploadSymbol", "mark/none.jpg"), net.ERROR_LOAD_MARK)
check("UploadSymbol bad", bad(net, "UploadSymbol"), None)
check("SendGuildSymbol unreadable", call(net, "SendGuildSymbol", "127.0.0.1", CLOSED_PORT, "mark/none.jpg", 5), None)
check("SendGuildSymbol bad", bad(net, "SendGuildSymbol", "127.0.0.1", CLOSED_PORT, "mark/none.jpg"), None)
check("RecvGuildSymbol", call(net, "RecvGuildSymbol", "127.0.0.1", CLOSED_PORT, 5), None)
check("RecvGuildSymbol bad", bad(net, "RecvGuildSymbol", "127.0.0.1", "x", 5), None)
check("DisconnectUploader", call(net, "DisconnectUploader"), None)

# Quests, events and minor packets (their bytes are checked in NetQuestMethodsTest).
check("SendAnswerBindSmsPacket", call(net, "SendAnswerBindSmsPacket", 5, 6), None)
check("SendAnswerBindSmsPacket long", net.SendAnswerBindSmsPacket(2, 5, 1, 6), None)
check("SendAnswerBindSmsPacket three", bad(net, "SendAnswerBindSmsPacket", 1, 5, 6), None)
check("SendAnswerBindSmsPacket bad", bad(net, "SendAnswerBindSmsPacket", "a", 6), None)
check("SendAnswerBindSmsPacket2", call(net, "SendAnswerBindSmsPacket2", 9, 5, 6), None)
check("SendAnswerBindSmsPacket2 long", net.SendAnswerBindSmsPacket2(9, 2, 5, 1, 6), None)
check("SendAnswerBindSmsPacket2 four", bad(net, "SendAnswerBindSmsPacket2", 9, 2, 5, 1), None)
check("SendQuestInputStringPacket", call(net, "SendQuestInputStringPacket", "cevap"), None)
check("SendQuestInputStringPacket bad", bad(net, "SendQuestInputStringPacket", 5), None)
check("SendQuestConfirmPacket", call(net, "SendQuestConfirmPacket", 1, 77), None)
check("SendQuestConfirmPacket bad", bad(net, "SendQuestConfirmPacket", 1), None)
check("SendDiceConfirmPacket", call(net, "SendDiceConfirmPacket", 0, 77), None)
check("SendDiceConfirmPacket bad", bad(net, "SendDiceConfirmPacket", "x", 1), None)
check("SendSanalOpen", call(net, "SendSanalOpen", 3), None)
check("SendSanalOpen bad", bad(net, "SendSanalOpen"), None)
check("SendDagOpen", call(net, "SendDagOpen", 1, 2), None)
check("SendDagOpen bad", bad(net, "SendDagOpen", 1), None)
check("diceSend", call(net, "diceSend", "zar", 6), None)
check("diceSend bad", bad(net, "diceSend", 6, "zar"), None)
check("pvpwarSend", call(net, "pvpwarSend", 1, 2, 3), None)
check("pvpwarSend bad", bad(net, "pvpwarSend", 1, 2), None)
check("MChange", call(net, "MChange", 4), None)
check("MChange bad", bad(net, "MChange"), None)
check("SendSpcSendPacket", call(net, "SendSpcSendPacket", 0), None)
check("SendSpcSendPacket negative", net.SendSpcSendPacket(-1), None)
check("SendSpcSendPacket bad", bad(net, "SendSpcSendPacket", "x"), None)
check("SendImpWarSub", call(net, "SendImpWarSub", 2), None)
check("SendImpWarSub bad", bad(net, "SendImpWarSub", "x"), "TypeError")
check("SendPollAnswerPacket", call(net, "SendPollAnswerPacket", 1), None)
check("SendPollAnswerPacket bad", bad(net, "SendPollAnswerPacket"), "TypeError")

# Constants.
check("PHASE_WINDOW_EMPIRE", net.PHASE_WINDOW_EMPIRE, 6)
check("ACCOUNT_CHARACTER_SLOT_HTH", net.ACCOUNT_CHARACTER_SLOT_HTH, 6)
check("ERROR_MARK_CHECK_NEED_RECONNECT", net.ERROR_MARK_CHECK_NEED_RECONNECT, 7)
check("SERVER_COMMAND_QUIT", net.SERVER_COMMAND_QUIT, 2)
check("DS_SUB_HEADER_REFINE_SUCCEED", net.DS_SUB_HEADER_REFINE_SUCCEED, 11)

# ServerStateChecker.
class StateHandler:
	def __init__(self):
		self.notes = []
	def NotifyChannelState(self, index, state):
		self.notes.append((index, state))
states = StateHandler()
check("Create", call(ServerStateChecker, "Create", states), None)
check("Create bad", bad(ServerStateChecker, "Create"), "TypeError")
check("AddChannel", call(ServerStateChecker, "AddChannel", 1, "127.0.0.1", CLOSED_PORT), None)
check("AddChannel bad", bad(ServerStateChecker, "AddChannel", 1, 2, 3), None)
check("Request", call(ServerStateChecker, "Request"), None)
for i in range(200):
	if states.notes:
		break
	call(ServerStateChecker, "Update")
check("Update reports the refused server", states.notes, [(1, 0)])
check("Initialize", call(ServerStateChecker, "Initialize"), None)

missing = sorted(n for n in dir(net) + dir(ServerStateChecker) if callable(getattr(net, n, None) or getattr(ServerStateChecker, n, None)) and not n.startswith("_") and n not in covered)
RESULT = "%d passed, %d failed" % (counts[0], counts[1])
FAILURES = "; ".join(failures)
MISSING = ",".join(missing)
