#pragma once
// The game-server stream and the scripts' view of it. It is in one of six phases ("OffLine",
// "HandShake", "Login", "Select", "Loading", "Game"), moved by the server's phase packet (253);
// each phase's receive function accepts only the headers that make sense then. Every packet is
// framed by CPacketFraming, consumed whole and then read through a bounded reader over exactly
// its framed bytes, so a handler never reads past its packet and never leaves part of it behind.
// Script calls go to the handler object and the seven phase windows; a missing object or method
// does nothing. Main thread only.
#include "stream/FuncObject.h"
#include "stream/NetworkActorManager.h"
#include "base/ByteReader.h"
#include "base/Singleton.h"
#include "net/AbstractGameStream.h"
#include "net/NetworkStream.h"
#include "net/PacketFraming.h"
#include "script/PythonUtils.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CPacketTable;		// stream/PacketTable.h
struct SPacketRow;
enum EPacketPhase : int;

// Splits a text into tokens at any of the separator characters; a token that starts with a double
// quote runs to the next one (the quotes dropped, separators inside kept). True when at least one
// token was found and every quote was closed; the tokens taken before an unclosed quote stay.
bool SplitLine(const char* c_szText, std::vector<std::string>& rkTokens, const char* c_szSeparators);

// The rotation about the vertical axis of a direction or compass effect for the server's angle
// in degrees: fmod(540 - angle, 360).
float DirectionEffectRotation(float fAngle);

// Converts the speech of another empire in place through that empire's language table (1 to 3;
// none loaded, or any other empire: nothing): letters by their tables, double-byte characters of
// lead 176..200 and trail 161..254 by their pair. Other double-byte characters stay; a lead byte
// at the end of the uLength bytes (or before a zero) ends the walk.
void ConvertEmpireLanguage(uint32_t dwEmpire, char* pcText, size_t uLength);

// One account character as the login-success packets give it (75 bytes on the wire).
struct SNetworkCharacterSlot
{
	uint32_t    dwID           = 0;
	std::string strName;		// at most 24 characters
	uint8_t     byRace         = 0;
	uint8_t     byLevel        = 0;
	uint32_t    dwPlayMinutes  = 0;
	uint8_t     byStrength     = 0;
	uint8_t     byHealth       = 0;
	uint8_t     byDexterity    = 0;
	uint8_t     byIntelligence = 0;
	uint32_t    dwBodyPart     = 0;
	uint8_t     byChangeName   = 0;
	uint32_t    dwHairPart     = 0;
	uint8_t     byBattleRank   = 0;
	uint8_t     byVerified     = 0;
	uint8_t     byLastPlayed   = 0;
	uint32_t    dwWeaponPart   = 0;
	uint32_t    dwLastPlayTime = 0;
	uint32_t    dwAddress      = 0;	// IPv4, first octet in the lowest byte
	uint16_t    wPort          = 0;

	enum { WIRE_SIZE = 75 };
	bool Read(CByteReader& rkReader);	// false when fewer than 75 bytes are left
};

class CPythonNetworkStream : public CNetworkStream, public CSingleton<CPythonNetworkStream>, public IAbstractGameStream
{
public:
	enum
	{
		PHASE_WINDOW_LOGO   = 0,
		PHASE_WINDOW_LOGIN  = 1,
		PHASE_WINDOW_SELECT = 2,
		PHASE_WINDOW_CREATE = 3,
		PHASE_WINDOW_LOAD   = 4,
		PHASE_WINDOW_GAME   = 5,
		PHASE_WINDOW_EMPIRE = 6,
		PHASE_WINDOW_NUM    = 7,
		PLAYER_PER_ACCOUNT  = 4,
		NON_GAME_PACKET_MAX = 512,	// the largest packet of the non-game phases is 409 bytes
	};

	using CSingleton<CPythonNetworkStream>::Instance;
	using CSingleton<CPythonNetworkStream>::InstancePtr;
	using CSingleton<CPythonNetworkStream>::IsInstance;

	CPythonNetworkStream();
	~CPythonNetworkStream() override;

	// Script objects.
	void SetHandler(PyObject* poHandler)                      { m_kHandler.Set(poHandler); }
	void SetPhaseWindow(int iIndex, PyObject* poWindow);		// iIndex below 7, else nothing
	void ClearPhaseWindow(int iIndex, PyObject* poWindow);		// only when the slot holds exactly poWindow
	void SetServerCommandParserWindow(PyObject* poWindow)     { m_kServerCommandParser.Set(poWindow); }
	PyObject* GetHandler() const                               { return m_kHandler.Get(); }
	void ResetScriptObjects();									// before the interpreter goes

	// Connection and login.
	void SetRecvBufferSize(int iSize) { __AllocRecvBuffer(iSize); }
	void SetSendBufferSize(int iSize) { __AllocSendBuffer(iSize); }
	bool ConnectTCP(const char* c_szAddress, int iPort);			// resolves, 3-second deadline
	void SetLoginInfo(const char* c_szID, const char* c_szPassword, const char* c_szThird);
	void SetLoginKey(uint32_t dwLoginKey) override { m_dwLoginKey = dwLoginKey; }
	void ClearLoginSecrets() override;
	bool ConnectToGameServer(const char* c_szAddress, int iPort) override { return ConnectTCP(c_szAddress, iPort); }
	bool DirectEnter(int iSlot);									// slot 0..3, else false and nothing
	void StartGame()                                                { m_dwSetGamePhase = 1; }

	// Phases.
	void EnterPhaseOffLine();
	void EnterPhaseHandShake();
	void EnterPhaseLogin();
	void EnterPhaseSelect();
	void EnterPhaseLoading();
	void EnterPhaseGame();
	const std::string& GetPhaseName() const { return m_strPhase; }
	bool               __IsPhaseNot(const char* c_szPhase) const { return m_strPhase != c_szPhase; }

	// What the stream learnt at login.
	uint32_t                     GetLoginKey() const          { return m_dwLoginKey; }
	const SNetworkCharacterSlot& GetSlot(int iSlot) const     { return m_akSlot[iSlot & 3]; }
	uint32_t                     GetSlotGuildID(int iSlot) const   { return m_adwGuildID[iSlot & 3]; }
	const std::string&           GetSlotGuildName(int iSlot) const { return m_astrGuildName[iSlot & 3]; }
	uint32_t                     GetMainActorVID() const      { return m_dwMainActorVID; }
	// The characters the server announced; their characters come and go with the main actor's view.
	CNetworkActorManager&        GetNetworkActorManager()     { return m_kNetworkActorManager; }
	uint32_t                     GetMainActorRace() const     { return m_dwMainActorRace; }
	uint32_t                     GetMainActorEmpire() const   { return m_dwMainActorEmpire; }
	uint32_t                     GetMainActorSkillGroup() const { return m_dwMainActorSkillGroup; }
	uint32_t                     GetEmpireID() const          { return m_dwEmpireID; }
	uint32_t                     GetGuildID() const           { return m_dwGuildID; }
	uint32_t                     GetGuildWarObserverCount() const { return m_dwObserverCount; }
	uint32_t                     GetBettingMoney() const      { return m_dwBettingMoney; }
	uint32_t                     GetMarkHandle() const        { return m_dwMarkHandle; }
	uint32_t                     GetMarkRandomKey() const     { return m_dwMarkRandomKey; }
	// Guild marks (stream/PythonNetworkStreamMarks.cpp). The mark server's address as
	// ConnectTCP resolves it; false (address kept) when it names none.
	bool                         SetMarkServer(const char* c_szAddress, int iPort);
	const platform::SSocketAddress& GetMarkServer() const     { return m_kMarkServer; }
	// A mark download at most once per MARK_DOWNLOAD_SPACING_MS (true when one was started); the
	// retry an upload scheduled runs from OnProcess when its time comes.
	bool                         StartMarkDownload(uint32_t dwNow);
	void                         ProcessMarkDownloadRetry(uint32_t dwNow);
	bool                         IsMarkDownloadRetryPending() const { return m_bMarkRetry; }
	// net.UploadMark and net.UploadSymbol: the net module's ERROR_ codes.
	int                          UploadMark(const char* c_szFileName, uint32_t dwNow);
	int                          UploadSymbol(const char* c_szFileName);
	// net.SendGuildSymbol and net.RecvGuildSymbol: another mark server, login values 0.
	void                         SendGuildSymbol(const char* c_szAddress, int iPort, const char* c_szFileName, uint32_t dwGuildID);
	void                         RecvGuildSymbol(const char* c_szAddress, int iPort, uint32_t dwGuildID);
	bool                         IsDirectEnter() const        { return m_dwDirectEnter != 0; }
	int                          GetSelectedSlot() const      { return int(m_dwSelectedSlot); }
	const std::string&           GetFieldMusicFileName() const { return m_strFieldMusic; }
	float                        GetFieldMusicVolume() const  { return m_fFieldMusicVolume; }
	uint32_t                     GetUnhandledGamePackets() const { return m_dwGameSkipped; }
	// The player or NPC record that waits for its detail packet (header 136) to come into view.
	SNetworkActorRecord&         GetPendingCharacterRecord()  { return m_kPendingCharacterRecord; }
	// The VID of the character on the target board (header 63); 0 none. Looked up when used.
	uint32_t                     GetTargetBoardVID() const    { return m_dwTargetBoardVID; }
	// The combo flag of the server's "combo" command, given to the player with its character.
	void                         SetComboSkillFlag(uint32_t dwFlag) { m_dwComboSkillFlag = dwFlag; }

	// Module-kept values the stream's senders and handlers read.
	void    SetKvkk(int iValue)                 { m_byKvkk = iValue >= 1 && iValue <= 255 ? uint8_t(iValue) : 0; }
	void    SetEmpireLanguageMode(int iMode)    { m_iEmpireLanguageMode = iMode; }

	// Senders (the rules: whole record or nothing, its failure line on a full buffer).
	bool SendLoginPacket(const char* c_szID, const char* c_szPassword);
	bool SendLoginByKeyPacket(const char* c_szID);
	bool SendCreateCharacterPacket(uint8_t bySlot, const char* c_szName, uint8_t byRace, uint8_t byShape,
	                               uint8_t byStat1, uint8_t byStat2, uint8_t byStat3, uint8_t byStat4);
	bool SendDestroyCharacterPacket(uint8_t bySlot, const char* c_szPrivateCode);
	bool SendSelectCharacterPacket(uint8_t bySlot);
	bool SendEnterGamePacket();
	bool SendSelectEmpirePacket(uint8_t byEmpire);
	bool SendChangeNamePacket(uint8_t bySlot, const char* c_szName);
	bool SendClientReportPacket();									// always true
	bool SendMotionDataReport(const char* c_szPlayerName, const char* c_szFileName, uint32_t dwMotionIndex) override;
	// Header 3: an empty text or one of 512 characters or more sends nothing (true). A text
	// starting with "/" is remembered as the last command; "/" alone sends the remembered one.
	bool SendChatPacket(const char* c_szText, uint8_t byType) override;

	// ---- The game world's packets (stream/PythonNetworkStreamPhaseGameWorld.cpp) ----
	// A server text command: offered to the script first, else run by the command table.
	void ServerCommand(const char* c_szCommand);
	bool IsComboSkillFlag() const                   { return m_dwComboSkillFlag != 0; }
	uint32_t GetSkippedChatPackets() const          { return m_dwChatSkipped; }
	enum
	{
		CHAT_TEXT_MAX = 1024,	// a server chat text is cut here
	};

	// What the local player asks of the stream (PythonNetworkStreamPlayer.cpp).
	bool      IsGamePhase() override;
	PyObject* GetGameHandler() override;
	bool      GetTcpRoundTrip(uint32_t* pdwMs) override;
	void      ResetOnGameLeave() override;

	// ---- The local player's requests (PythonNetworkStreamPlayerSenders.cpp) ----
	// Positions are map pixels of the current map; they leave as global coordinates, truncated.
	// Headers 2, 7, 16, 17 and 18 are sent only while the main character can act (else true and
	// nothing); a position that is no number sends nothing (false).
	// Header 7 is filtered: a repeat of the last state within a second, two waits within 10 ms,
	// more than 8 moves, 4 waits or 16 states within 500 ms are dropped (true); a combo state
	// with an argument above 21 is never sent.
	bool SendCharacterStatePacket(float fX, float fY, float fZ, float fRotation, uint32_t eFunc, uint32_t uArg) override;
	bool SendBattleAttackPacket(uint8_t byType, uint32_t dwVictimVID) override;	// the last two bytes 0
	bool SendQuickSlotAddPacket(uint8_t byGlobalSlot, uint8_t byType, uint16_t wPosition) override;
	bool SendQuickSlotDelPacket(uint16_t wGlobalSlot) override;
	bool SendQuickSlotSwapPacket(uint8_t byGlobalSlot, uint8_t byOtherGlobalSlot) override;
	bool SendOnClickPacket(uint32_t dwVID) override { return SendOnClickPacket(dwVID, 0); }
	bool SendOnClickPacket(uint32_t dwVID, uint8_t byType);
	bool SendCharacterPositionPacket(uint8_t byPosition);
	bool SendFlyTargetingPacket(uint32_t dwVID, float fX, float fY, float fZ) override;
	bool SendAddFlyTargetingPacket(uint32_t dwVID, float fX, float fY, float fZ) override;
	bool SendUseSkillPacket(uint32_t dwSkillIndex, uint32_t dwTargetVID) override;
	bool SendShootPacket(uint8_t byType) override;
	bool SendTargetPacket(uint32_t dwVID) override;
	bool SendFishingPacket(int iDirection) override;			// the direction / 5 as one byte
	// Header 190: at most SYNC_POSITION_ELEMENTS_MAX elements a request; more go in several.
	bool SendSyncPositionPacket(const SSyncPositionElement* c_pkElements, size_t uCount) override;
	// The main character's skill group as the scripts fake it (net.SetSkillGroupFake).
	void SetSkillGroupFake(int iGroup);
	enum
	{
		COMBO_ARGUMENT_MAX         = 21,
		STATE_RING_SIZE            = 16,
		STATE_RING_WINDOW_MS       = 500,
		STATE_RING_MOVES_MAX       = 8,
		STATE_RING_WAITS_MAX       = 4,
		SYNC_POSITION_ELEMENTS_MAX = 3276,	// 3 + 20 x 3276 fits the 16-bit total
	};

	// The receive loop over bytes that did not come from the socket (fuzzing and table tests):
	// frames and dispatches them as OnProcess does, as often as whole packets are in them. In the
	// Loading and Game phases the bytes go through the input and the game-phase calls (their
	// per-call bound and refresh step) until no whole packet is left.
	void ProcessPacketBytes(const uint8_t* c_pbData, size_t uSize);
	// The same input as from the socket, and one receive call of the current phase (what one
	// frame's OnProcess does with it); tests of the per-call rules.
	bool AppendInputBytes(const uint8_t* c_pbData, size_t uSize) { return __AppendRecvBytes(c_pbData, int(uSize)); }
	void ReceiveOnce();

	// The game-phase call (Game, and Loading for the packets it passes on): whole packets to
	// their handlers, at most 39 a call in Game while fewer than 8192 bytes wait, then the
	// deferred refresh step. Headers 252, 253 and 255 end the call without the refresh step.
	bool GamePhase();

	// The server's packets of one phase: their rows, sizes and handlers (stream/PacketTable.h).
	static const CPacketTable& GetPacketTable(EPacketPhase ePhase);

private:
	// The rows of each phase's table (PythonNetworkStreamPacketTable.cpp).
	static const SPacketRow ms_akOffLinePacketRows[];
	static const SPacketRow ms_akHandShakePacketRows[];
	static const SPacketRow ms_akLoginPacketRows[];
	static const SPacketRow ms_akSelectPacketRows[];
	static const SPacketRow ms_akLoadingPacketRows[];
	static const SPacketRow ms_akGamePacketRows[];
	static const SPacketRow ms_akNonePacketRows[];

public:

	// The deferred refreshes of the GAME window, in the order the refresh step serves them.
	enum ERefresh
	{
		REFRESH_CHARACTER, REFRESH_EQUIPMENT, REFRESH_INVENTORY, REFRESH_EXCHANGE, REFRESH_SKILL, REFRESH_SAFEBOX,
		REFRESH_MALL, REFRESH_STATUS, REFRESH_MESSENGER, REFRESH_GUILD_INFO, REFRESH_GUILD_BOARD, REFRESH_GUILD_MEMBER,
		REFRESH_GUILD_MEMBER_GRADE, REFRESH_GUILD_SKILL, REFRESH_GUILD_GRADE,
		REFRESH_NUM,
		REFRESH_HOLD_OFF_MS = 300,
	};
	bool IsRefreshRaised(int iFlag) const { return iFlag >= 0 && iFlag < REFRESH_NUM && m_abRefresh[iFlag]; }
	enum
	{
		GAME_PACKETS_PER_CALL = 39,		// while fewer than GAME_BACKLOG_BYTES wait
		GAME_BACKLOG_BYTES    = 8192,
	};

	bool LoadInsultList(const char* c_szFileName);
	const std::vector<std::string>& GetInsultList() const { return m_kVec_strInsult; }

	// ---- Chat, whispers, messenger and party (PythonNetworkStreamPhaseGameChat.cpp,
	// PythonNetworkStreamSendersChat.cpp) ----
	enum
	{
		EMOTICON_STRING_MAX  = 128,
		PENDING_WHISPER_MAX  = 256,	// whispers held for a GAME window that is not there yet
		WHISPER_TEXT_MAX     = 512,
	};
	struct SPendingWhisper
	{
		uint8_t     byType = 0;
		std::string strName;
		std::string strText;
	};
	// The chat insult filter flag and the insult checks over the stream's word list.
	void SetChatInsultFilter(bool bOn)                 { m_bChatInsultFilter = bOn; }
	bool IsInsultIn(const char* c_szText) const;
	bool IsChatInsultIn(const char* c_szText) const    { return !m_bChatInsultFilter && IsInsultIn(c_szText); }
	// The emoticon words: at most EMOTICON_STRING_MAX, a further one gets its error line.
	void RegisterEmoticonString(const char* c_szText);
	const std::vector<std::string>& GetEmoticonStrings() const { return m_kVec_strEmoticon; }
	bool __FindEmoticon(const char* c_szText, uint32_t* pdwIndex) const;
	// The whispers that came before the GAME window, in arrival order; FlushPendingWhispers
	// gives them to the handler object (while there is one) and empties the list.
	const std::deque<SPendingWhisper>& GetPendingWhispers() const { return m_kPendingWhispers; }
	void FlushPendingWhispers();
	void __DeliverWhisper(uint8_t byType, const char* c_szName, const char* c_szText);

	// Header 19: a text of 255 characters or more is refused (false, nothing sent).
	bool SendWhisperPacket(const char* c_szName, const char* c_szText);
	bool SendMobileMessagePacket(const char* c_szName, const char* c_szText);	// header 107
	// Header 67; the remove senders pass the board name on to the handler.
	bool SendMessengerAddBlockByVIDPacket(uint32_t dwVID);
	bool SendMessengerAddBlockByNamePacket(const char* c_szName);
	bool SendMessengerRemoveBlockPacket(const char* c_szName, const char* c_szBoardName);
	bool SendMessengerAddByVIDPacket(uint32_t dwVID);
	bool SendMessengerAddByNamePacket(const char* c_szName);
	bool SendMessengerRemovePacket(const char* c_szName, const char* c_szBoardName);
	// Headers 72 to 76 and 78.
	bool SendPartyInvitePacket(uint32_t dwVID);
	bool SendPartyInviteAnswerPacket(uint32_t dwLeaderVID, uint8_t byAccept);
	bool SendPartyRemovePacket(uint32_t dwPID);
	bool SendPartySetStatePacket(uint32_t dwPID, uint8_t byState, uint8_t byFlag);
	bool SendPartyUseSkillPacket(uint8_t bySkill, uint32_t dwVID);
	bool SendPartyParameterPacket(uint8_t byDistributeMode);
	// The party remove packet for the main character's own party member PID; nothing when the
	// player knows none.
	bool SendPartyExitPacket();

	// ---- The guild's requests (PythonNetworkStreamSendersGuild.cpp): header 80 by subheader,
	// header 81; each writes its success trace line, none has a failure line but 81's. ----
	bool SendGuildAddMemberPacket(uint32_t dwVID);								// 0
	bool SendGuildRemoveMemberPacket(uint32_t dwPID);							// 1
	bool SendGuildChangeGradeNamePacket(uint8_t byGrade, const char* c_szName);	// 2, a field of 9
	bool SendGuildChangeGradeAuthorityPacket(uint8_t byGrade, uint8_t byAuthority);	// 3
	bool SendGuildOfferPacket(uint32_t dwExperience);							// 4
	// 5: the length byte counts the text and its zero byte; a text is cut at 254 characters.
	bool SendGuildPostCommentPacket(const char* c_szText);
	bool SendGuildDeleteCommentPacket(uint32_t dwCommentID);					// 6
	// 7: at most one a second of ElapsedMSec (the first always goes); another within the second
	// answers true and sends nothing. The argument only reaches the trace line.
	bool SendGuildRefreshCommentsPacket(uint32_t dwHighestIndex);
	bool SendGuildChangeMemberGradePacket(uint32_t dwPID, uint8_t byGrade);		// 8
	bool SendGuildUseSkillPacket(uint32_t dwSkillID, uint32_t dwTargetVID) override;	// 9
	bool SendGuildChangeMemberGeneralPacket(uint32_t dwPID, uint8_t byFlag);	// 10
	bool SendGuildChangeMemberTournamentPacket(uint32_t dwPID, uint8_t byFlag);	// 11
	bool SendGuildInviteAnswerPacket(uint32_t dwGuildID, uint8_t byAnswer);		// 12
	bool SendGuildChargeGSPPacket(uint32_t dwAmount);							// 13
	bool SendGuildDepositMoneyPacket(uint32_t dwAmount);						// 14
	bool SendGuildWithdrawMoneyPacket(uint32_t dwAmount);						// 15
	bool SendAnswerMakeGuildPacket(const char* c_szName);						// 81, a field of 21

	void StartDiscordPresence();		// start-up set-up of the presence (last server name)
	void ShutdownDiscordPresence();

	enum { LOGIN_ANSWER_TIMEOUT_MS = 15000 };
	enum { MARK_DOWNLOAD_SPACING_MS = 180000, MARK_DOWNLOAD_RETRY_MS = 1500 };

	// ---- Quests and dialogs (PythonNetworkStreamPhaseGameQuest.cpp, PythonNetworkStreamSendersQuest.cpp) ----
	// The GAME window's "OpenQuestWindow" (skin, event set index).
	void OpenQuestWindow(int iSkin, int iIndex);
	// The answers of dialogs and prompts; false: the record did not fit (its line written).
	bool SendScriptAnswerPacket(int iAnswer) override;						// 29
	bool SendQuestInputStringPacket(const char* c_szText);					// 30, cut to 99 characters
	bool SendQuestConfirmPacket(uint8_t byAnswer, uint32_t dwPID);			// 31
	bool SendDiceConfirmPacket(uint8_t byAnswer, uint32_t dwPID);			// 32
	bool SendSanalOpenPacket(uint8_t byValue);								// 33
	bool SendDagOpenPacket(uint8_t byFirst, uint8_t bySecond);				// 34
	bool SendAnswerBindSmsPacket(uint8_t byFirstWindow, uint16_t wFirstCell, uint8_t bySecondWindow, uint16_t wSecondCell);	// 47, 0
	bool SendAnswerBindSmsPacket2(uint32_t dwValue, uint8_t byFirstWindow, uint16_t wFirstCell, uint8_t bySecondWindow,
	                              uint16_t wSecondCell);					// 47, 1
	bool SendScriptButtonPacket(unsigned int iIndex) override;				// 66
	bool SendMChangePacket(uint32_t dwValue);								// 48
	bool SendDicePacket(const char* c_szName, uint8_t byValue);			// 49, the name up to 25 characters
	bool SendPvpWarPacket(uint8_t byValue, uint32_t dwFirst, uint32_t dwSecond);	// 56
	bool SendRequestLevelPacket(const char* c_szName, uint8_t byValue) override;	// 130, the name as header 49's
	bool SendSpcPacket(uint32_t dwValue);									// 117
	bool SendImpWarSubPacket(uint8_t byValue);								// 220
	bool SendPollAnswerPacket(uint8_t byAnswer);							// 221

	// ---- Items (PythonNetworkStreamItemSenders.cpp, PythonNetworkStreamPhaseGameItems.cpp) ----
	// The guarded senders answer true and send nothing while the main character cannot act. Using
	// an equipment item, or moving one to or from an equipment cell, is refused during a trade or
	// while a shop is open (the handler's "BINARY_AppendNotifyMessage") and silently while the
	// character's motion blocks equipping.
	enum
	{
		PICKUP_MULTI_MAX             = 32,
		DRAGON_SOUL_REFINE_POSITIONS = 15,
	};
	bool SendItemUsePacket(uint8_t byWindow, uint16_t wCell) override;						// 11, use sound
	bool SendItemUseToItemPacket(uint8_t byWindow, uint16_t wCell, uint8_t byTargetWindow, uint16_t wTargetCell);	// 60
	bool SendItemDropPacket(uint8_t byWindow, uint16_t wCell, uint32_t dwGold);				// 12
	bool SendItemDropPacketNew(uint8_t byWindow, uint16_t wCell, uint32_t dwGold, uint8_t byCount);	// 20
	bool SendItemDestroyPacket(uint8_t byWindow, uint16_t wCell);							// 24
	bool SendItemSellPacket(uint8_t byWindow, uint16_t wCell);								// 25
	bool SendItemMovePacket(uint8_t byWindow, uint16_t wCell, uint8_t byTargetWindow, uint16_t wTargetCell, uint8_t byCount);	// 13, drop sound
	bool SendMoneyMovePacket(uint8_t byWindow, uint16_t wCell, uint32_t dwAmount);			// 14
	bool SendItemPickUpPacket(uint32_t dwVID) override;										// 15
	// Header 35: an empty list sends nothing (true); of a longer list the first 32 go.
	bool SendItemPickUpMultiPacket(const uint32_t* c_pdwVIDs, size_t uCount) override;
	bool SendGiveItemPacket(uint32_t dwTargetVID, uint8_t byWindow, uint16_t wCell, uint8_t byCount);	// 83, unguarded
	bool SendRefinePacket(uint16_t wCell, uint8_t byType);									// 96, unguarded
	bool SendSelectItemPacket(uint32_t dwValue);											// 114, unguarded
	bool SendInventoryExpansionPacket();													// 23
	bool SendChestDropInfoPacket(uint16_t wValue);											// 215, unguarded
	// Header 205: fifteen (window, cell) positions; null arrays send "none" (1, 65535) for all.
	bool SendDragonSoulRefinePacket(uint8_t bySubHeader, const uint8_t* c_pbyWindows, const uint16_t* c_pwCells) override;
	bool CubeRenewalMakeItem(int32_t iFirst, int32_t iSecond, int32_t iThird) override;		// 207, 4
	bool CubeRenewalClose() override;														// 207, 5
	// The local warp of net.Warp: the world made again on the map holding the global position,
	// the centre there at the terrain height, and the map's name shown. False (no name shown)
	// when no map holds the position or its map did not load (the world then holds the map it
	// had before, where it was).
	bool __WarpToPosition(int32_t lX, int32_t lY);
	// ---- The trade windows' requests (PythonNetworkStreamShopSenders.cpp) ----
	bool SendBuildPrivateShopPacket(const char* c_szTitle, const char* c_szSecondText, const uint8_t* c_pbyEntries,
	                                size_t uCount) override;											// 55
	bool SendSwitchbotStartPacket(uint8_t bySlot, const uint8_t* c_pbyRecords, size_t uCount) override;	// 171, sub 0
	bool SendSwitchbotStopPacket(uint8_t bySlot) override;												// 171, sub 1
	// ---- Shops, trade, storage, search, favourites and change-look (PythonNetworkStreamTradeSenders.cpp) ----
	// Headers 50, 36 and 27 answer true and send nothing while the main character cannot act. A
	// shop slot or inventory cell above 255 does not fit header 50's 8-bit field: a line, false,
	// nothing sent.
	bool SendShopEndPacket();													// 50, 0
	bool SendShopBuyPacket(uint32_t dwSlot);									// 50, 1
	bool SendShopSellPacket(uint32_t dwCell);									// 50, 2
	bool SendShopSellPacketNew(uint32_t dwCell, uint8_t byCount);				// 50, 3
	bool SendMyShopEditPacket(uint8_t byFirst, uint8_t bySecond, uint8_t byThird, uint16_t wFourth, uint32_t dwPrice,
	                          uint32_t dwLast);								// 36
	bool SendExchangeStartPacket(uint32_t dwVID);								// 27, 0
	bool SendExchangeItemAddPacket(uint8_t byWindow, uint16_t wCell, uint8_t byDisplaySlot);	// 27, 1
	bool SendExchangeElkAddPacket(uint32_t dwGold);								// 27, 3
	bool SendExchangeChequeAddPacket(uint32_t dwAmount);						// 27, 4
	bool SendExchangeAcceptPacket();											// 27, 5
	bool SendExchangeExitPacket();												// 27, 6
	// The storage requests play the drop sound of the item they move before they send.
	bool SendMallCheckoutPacket(uint32_t dwMallSlot, uint8_t byWindow, uint16_t wCell);		// 69
	bool SendSafeboxCheckinPacket(uint8_t byWindow, uint16_t wCell, uint32_t dwSafeboxSlot);	// 70
	bool SendSafeboxCheckoutPacket(uint32_t dwSafeboxSlot, uint8_t byWindow, uint16_t wCell);	// 71
	bool SendSafeboxItemMovePacket(uint16_t wFrom, uint16_t wTo, uint8_t byCount);			// 77
	// Header 216: the ten values of net.SendPrivateShopSearchInfo in their order.
	struct SPrivateShopSearchInfo
	{
		uint8_t  abyFirst[2] = {};
		uint32_t adwValues[4] = {};
		uint8_t  abyLast[3] = {};
		bool     bFlag = false;
	};
	bool SendPrivateShopSearchInfoPacket(const SPrivateShopSearchInfo& c_rkInfo);	// 216
	bool SendPrivateShopSearchClosePacket();									// 217, then the results are cleared
	// Header 218 for the result at iSlot of the current page; false, nothing sent, when there is none.
	bool SendPrivateShopSearchBuyPacket(int iSlot);
	bool SendFavoritePacket(uint8_t bySubHeader, uint32_t dwID);				// 219
	bool SendChangeLookCheckInPacket(uint8_t byWindow, uint16_t wCell, uint8_t bySlot);	// 228, 0
	bool SendChangeLookCheckOutPacket(uint8_t bySlot);							// 228, 1
	bool SendChangeLookCheckInFreeYangItemPacket(uint8_t byWindow, uint16_t wCell);	// 228, 2
	bool SendChangeLookCheckOutFreeYangItemPacket();							// 228, 3
	bool SendChangeLookAcceptPacket();											// 228, 4
	bool SendChangeLookCancelPacket();											// 228, 5
	// net.SendPrivateShopSearchInfoSub: the shop data's page, then the handler's
	// "RefreshPShopSearchDialog" with the two values the last search result stored. No packet.
	void SetPrivateShopSearchPage(int iPage);

protected:
	void OnConnectSuccess() override;
	void OnConnectFailure() override;
	void OnRemoteDisconnect() override;
	bool OnProcess() override;

	// Whether the main character may act: the guard of the item, movement, attack, shop and
	// trade senders (they send nothing and answer true when it may not).
	bool __CanActMainInstance() const;
	// Appends one whole record; on a full buffer writes its failure line and answers false.
	bool __SendRecord(const CByteWriter& c_rkWriter, const uint8_t* c_pbRecord, const char* c_szFailure);

private:
	using TPhaseRecv = CFuncObject<CPythonNetworkStream, bool (CPythonNetworkStream::*)(uint8_t, CByteReader&)>;
	using TPhaseLeave = CFuncObject<CPythonNetworkStream, void (CPythonNetworkStream::*)()>;

	// One framed packet from the input (or from the given bytes) through the phase's receive
	// function; false when no whole packet is buffered.
	bool __RecvOnePacket();
	bool __DispatchFramed(const uint8_t* c_pbData, int iSize, int iCapacity, int* piConsumed);
	bool __HandlePacket(uint8_t byHeader, const std::vector<uint8_t>& c_rkPacket);
	void __SetPhase(const char* c_szName, const char* c_szBanner, bool (CPythonNetworkStream::*pfnRecv)(uint8_t, CByteReader&));
	// The dispatcher's line for a header the phase does not take; a handler that refused its
	// packet with a line of its own (__RefusePacket) is not reported again.
	void __ReportUnhandledHeader(uint8_t byHeader);
	bool __RefusePacket();	// marks the packet in hand as refused with its own line; false
	void __ReportUnknownLoginHeader(uint8_t byHeader);
	// Script calls; the arguments are built only when the object is there.
	template <typename... TArgs>
	void __CallHandler(const char* c_szMethod, const char* c_szFormat, TArgs... args)
	{
		if (PyObject* poHandler = m_kHandler.Get())
			PyCallMethod(poHandler, c_szMethod, K4Py_BuildValue(c_szFormat, args...));
	}
	template <typename... TArgs>
	void __CallPhaseWindow(int iWindow, const char* c_szMethod, const char* c_szFormat, TArgs... args)
	{
		if (PyObject* poWindow = m_akPhaseWindow[iWindow].Get())
			PyCallMethod(poWindow, c_szMethod, K4Py_BuildValue(c_szFormat, args...));
	}
	void __UpdatePresence();
	void __LeaveGamePhase();

	// The game phase's refresh flags: handlers raise them, the refresh step serves them.
	void __RefreshCharacter()                  { m_abRefresh[REFRESH_CHARACTER] = true; }
	void __RefreshEquipment()                  { m_abRefresh[REFRESH_EQUIPMENT] = true; }
	void __RefreshInventory()                  { m_abRefresh[REFRESH_INVENTORY] = true; }
	void __RefreshExchange()                   { m_abRefresh[REFRESH_EXCHANGE] = true; }
	void __RefreshSkill()                      { m_abRefresh[REFRESH_SKILL] = true; }
	void __RefreshSafeboxWindow()              { m_abRefresh[REFRESH_SAFEBOX] = true; }
	void __RefreshMallWindow()                 { m_abRefresh[REFRESH_MALL] = true; }
	void __RefreshStatus()                     { m_abRefresh[REFRESH_STATUS] = true; }
	void __RefreshMessenger()                  { m_abRefresh[REFRESH_MESSENGER] = true; }
	void __RefreshGuildInfoPage()              { m_abRefresh[REFRESH_GUILD_INFO] = true; }
	void __RefreshGuildBoardPage()             { m_abRefresh[REFRESH_GUILD_BOARD] = true; }
	void __RefreshGuildMemberPage()            { m_abRefresh[REFRESH_GUILD_MEMBER] = true; }
	void __RefreshGuildMemberPageGradeComboBox() { m_abRefresh[REFRESH_GUILD_MEMBER_GRADE] = true; }
	void __RefreshGuildSkillPage()             { m_abRefresh[REFRESH_GUILD_SKILL] = true; }
	void __RefreshGuildGradePage()             { m_abRefresh[REFRESH_GUILD_GRADE] = true; }
	void __RunRefreshStep();
	// A header of the game table whose handler comes later: skipped, counted, one line a header;
	// a header without a game case: the unknown-header line. Either costs only its packet.
	bool __SkipGamePacket(uint8_t byHeader);

	// Characters appear, move and change.
	bool RecvCharacterAppendPacket(CByteReader& rkPacket);
	bool RecvCharacterDeletePacket(CByteReader& rkPacket);
	bool RecvCharacterMovePacket(CByteReader& rkPacket);
	bool RecvSyncPositionPacket(CByteReader& rkPacket);
	bool RecvCharacterUpdatePacket(CByteReader& rkPacket);
	bool RecvActorValuePacket(CByteReader& rkPacket);
	void __AppendCharacter(const SNetworkActorRecord& c_rkRecord);
	void __ApplyCharacterUpdate(const SActorUpdateRecord& c_rkUpdate);
	void __SetMainCharacterGuild(uint32_t dwGuildID);
	void ShowMapName(int32_t lX, int32_t lY);
	// Character state, duels, PvP and the target board.
	bool RecvStunPacket(CByteReader& rkPacket);
	bool RecvDeadPacket(CByteReader& rkPacket);
	bool RecvSpeedPacket(CByteReader& rkPacket);
	bool RecvCharacterPairLookupPacket(CByteReader& rkPacket);
	bool RecvDuelStartPacket(CByteReader& rkPacket);
	bool RecvPVPPacket(CByteReader& rkPacket);
	bool RecvCharacterLookupPacket(CByteReader& rkPacket);
	bool RecvMountPacket(CByteReader& rkPacket);
	bool RecvTargetPacket(CByteReader& rkPacket);
	// The player's points, items, quick slots and skill levels
	// (stream/PythonNetworkStreamPhaseGamePlayer.cpp).
	bool RecvPointsPacket(CByteReader& rkPacket);
	bool RecvPointChangePacket(CByteReader& rkPacket);
	bool RecvItemSetPacket(CByteReader& rkPacket);
	bool RecvItemSetNewPacket(CByteReader& rkPacket);
	bool RecvInventoryRefreshPacket(CByteReader& rkPacket);
	bool RecvItemUpdatePacket(CByteReader& rkPacket);
	bool RecvItemGroundAddPacket(CByteReader& rkPacket);
	bool RecvItemGroundDelPacket(CByteReader& rkPacket);
	bool RecvItemOwnershipPacket(CByteReader& rkPacket);
	bool RecvQuickSlotAddPacket(CByteReader& rkPacket);
	bool RecvQuickSlotDelPacket(CByteReader& rkPacket);
	bool RecvQuickSlotSwapPacket(CByteReader& rkPacket);
	bool RecvSkillLevel(CByteReader& rkPacket);
	bool RecvSkillLevelNew(CByteReader& rkPacket);
	// The move to another server, flying objects and the item windows
	// (stream/PythonNetworkStreamPhaseGameItems.cpp).
	bool RecvWarpPacket(CByteReader& rkPacket);
	bool RecvFlyTargetingPacket(CByteReader& rkPacket);
	bool RecvCreateFlyPacket(CByteReader& rkPacket);
	bool RecvSetFlyTargetPacket(CByteReader& rkPacket);
	bool RecvFishingPacket(CByteReader& rkPacket);
	bool RecvRefineInformationPacket(CByteReader& rkPacket);
	bool RecvRefineInformationPacketNew(CByteReader& rkPacket);
	bool RecvViewEquipPacket(CByteReader& rkPacket);
	bool RecvDragonSoulRefinePacket(CByteReader& rkPacket);
	bool RecvCubeRenewalPacket(CByteReader& rkPacket);
	bool RecvChestDropInfoPacket(CByteReader& rkPacket);
	bool RecvEventHudPacket(CByteReader& rkPacket);
	bool __ReadFlyTarget(CByteReader& rkPacket, uint32_t* pdwShooter, uint32_t* pdwTarget, int32_t* plX, int32_t* plY);
	bool __RecvRefineInformation(CByteReader& rkPacket, bool bTyped);
	// Connects to "a.b.c.d" of the address (first number in the lowest byte) and the port.
	bool __ConnectToGameServer(uint32_t dwAddress, uint16_t wPort);
	bool __CanEquipNow(bool bNotify);
	bool __SendCubeRenewal(uint8_t bySubHeader, const uint32_t* c_pdwValues, const char* c_szFailure);
	bool __SendFlyTargeting(uint8_t byHeader, uint32_t dwVID, float fX, float fY);
	bool SendSyncPositionElementPacket(CByteWriter& rkWriter, const SSyncPositionElement& c_rkElement);

	bool OffLinePhase(uint8_t byHeader, CByteReader& rkPacket);
	bool HandShakePhase(uint8_t byHeader, CByteReader& rkPacket);
	bool LoginPhase(uint8_t byHeader, CByteReader& rkPacket);
	bool SelectPhase(uint8_t byHeader, CByteReader& rkPacket);
	bool LoadingPhase(uint8_t byHeader, CByteReader& rkPacket);
	bool GamePhase(uint8_t byHeader, CByteReader& rkPacket);

	bool RecvPhasePacket(CByteReader& rkPacket);
	bool RecvPingPacket(CByteReader& rkPacket);
	bool RecvHandshakePacket(CByteReader& rkPacket);
	bool RecvHandshakeOKPacket(CByteReader& rkPacket);
	bool __RecvSelectHandshakePacket(CByteReader& rkPacket);
	bool __RecvLoginSuccessPacket(CByteReader& rkPacket, int iSlots);
	bool __RecvLoginFailurePacket(CByteReader& rkPacket);
	bool __RecvEmpirePacket(CByteReader& rkPacket);
	bool __RecvMatrixCardPacket(CByteReader& rkPacket);
	bool __RecvLoginKeyPacket(CByteReader& rkPacket);
	bool __RecvRunupMatrixQuizPacket(CByteReader& rkPacket);
	bool __RecvPlayerCreateSuccessPacket(CByteReader& rkPacket);
	bool __RecvPlayerCreateFailurePacket(CByteReader& rkPacket);
	bool __RecvPlayerDestroySuccessPacket(CByteReader& rkPacket);
	bool __RecvChangeNamePacket(CByteReader& rkPacket);
	bool __RecvMainCharacterPacket(uint8_t byHeader, CByteReader& rkPacket);

	// The game world's handlers (stream/PythonNetworkStreamPhaseGameWorld.cpp).
	bool RecvChatPacket(CByteReader& rkPacket);
	bool RecvWhisperPacket(CByteReader& rkPacket);
	void __AppendChatLine(int iType, const char* c_szText);
	bool RecvTimePacket(CByteReader& rkPacket);
	bool RecvAffectAddPacket(CByteReader& rkPacket);
	bool RecvAffectRemovePacket(CByteReader& rkPacket);
	bool RecvCharacterAdditionalInfo(CByteReader& rkPacket);
	bool RecvCharacterAppendPacketAdd2(CByteReader& rkPacket);
	bool RecvCharacterUpdatePacketNew(CByteReader& rkPacket);
	bool RecvDamageInfoPacket(CByteReader& rkPacket);
	bool RecvWalkModePacket(CByteReader& rkPacket);
	bool RecvDigMotionPacket(CByteReader& rkPacket);
	bool RecvSpecialEffectPacket(CByteReader& rkPacket);
	bool RecvSpecialEffectFilePacket(CByteReader& rkPacket);
	bool RecvTargetDirectionPacket(CByteReader& rkPacket);
	bool RecvChangeSkillGroupPacket(CByteReader& rkPacket);
	bool RecvEmptyNoticePacket(CByteReader& rkPacket);
	bool RecvAtlasMarkInfoPacket(CByteReader& rkPacket);
	bool RecvWayPointPositionPacket(CByteReader& rkPacket);
	bool RecvWayPointRemovePacket(CByteReader& rkPacket);
	bool RecvWayPointRegisterPacket(CByteReader& rkPacket);
	bool RecvGuildAreaListPacket(CByteReader& rkPacket);
	static bool __IsIgnoredRace(uint32_t dwRace);	// 20025, 20038 and 20039 are never shown
	CInstanceBase* __GetMainInstance() const;
	int64_t __GetGlobalTimeStamp() const;
	void __DownloadGuildSymbols(const std::vector<uint32_t>& c_rkGuildIDs);
	void __ServerCommandEmotion(const std::vector<std::string>& c_rkTokens, uint16_t wMotion);
	void __ServerCommandDualEmotion(const std::vector<std::string>& c_rkTokens, uint16_t wFirst, uint16_t wSecond);
	void __ServerCommandDirection(const char* c_szCommand, const std::vector<std::string>& c_rkTokens, bool bShop);
	void __ServerCommandGuildCompass(const std::vector<std::string>& c_rkTokens);
	void __ServerCommandCube(const char* c_szCommand, const std::vector<std::string>& c_rkTokens);

	// Login texts; password and third text are wiped once a login packet was built.
	std::string m_strID;
	std::string m_strPassword;
	std::string m_strThird;

	uint32_t m_dwMainActorVID        = 0;
	CNetworkActorManager m_kNetworkActorManager;
	uint32_t m_dwMainActorRace       = 0;
	uint32_t m_dwMainActorEmpire     = 0;
	uint32_t m_dwMainActorSkillGroup = 0;
	uint32_t m_dwLoginKey            = 0;
	uint32_t m_dwPhaseStartTime      = 0;
	// From the login packet to the server's first answer in the Login phase: a server that
	// says nothing for LOGIN_ANSWER_TIMEOUT_MS is a failed connect (a line, the connection
	// closed, the login window's "OnConnectFailure"), never a login left waiting.
	bool     m_bAwaitingLoginAnswer  = false;
	uint32_t m_dwSetGamePhase        = 0;
	uint32_t m_dwEmpireID            = 0;
	uint32_t m_dwGuildID             = 0;
	uint32_t m_dwServerTimeEstimate  = 0;
	uint32_t m_dwServerTimeTakenAt   = 0;
	uint32_t m_dwLastPingTime        = 0;

	std::string m_strPhase;
	TPhaseRecv  m_kPhaseRecv;
	TPhaseLeave m_kPhaseLeave;

	CScriptObjectRef m_kHandler;
	CScriptObjectRef m_akPhaseWindow[PHASE_WINDOW_NUM];
	CScriptObjectRef m_kServerCommandParser;

	std::deque<SPendingWhisper> m_kPendingWhispers;
	bool                        m_bPendingWhispersDropNoted = false;
	bool                        m_bChatInsultFilter         = false;
	std::vector<std::string>    m_kVec_strEmoticon;

	SNetworkCharacterSlot m_akSlot[PLAYER_PER_ACCOUNT];
	uint32_t              m_adwGuildID[PLAYER_PER_ACCOUNT] = {};
	std::string           m_astrGuildName[PLAYER_PER_ACCOUNT];

	uint32_t m_dwMarkHandle    = 0;
	uint32_t m_dwMarkRandomKey = 0;
	platform::SSocketAddress m_kMarkServer;
	bool     m_bMarkSpacing           = false;	// a download was started: none before m_dwMarkDownloadNextTime
	uint32_t m_dwMarkDownloadNextTime = 0;
	bool     m_bMarkRetry             = false;	// an upload asked for a download at m_dwMarkRetryTime
	uint32_t m_dwMarkRetryTime        = 0;

	uint32_t m_dwDirectEnter     = 0;
	uint32_t m_dwDirectEnterSlot = 0;
	uint32_t m_dwSelectedSlot    = 0;
	uint32_t m_dwObserverCount   = 0;
	uint32_t m_dwBettingMoney    = 0;

	std::string m_strFieldMusic;
	float       m_fFieldMusicVolume   = 0.02f;
	uint8_t     m_byKvkk              = 0;
	int         m_iEmpireLanguageMode = 1;

	CPacketFraming m_kFraming;	// over the size map of the packet tables
	bool           m_isRefusalNamed  = false;	// the packet in hand was refused with its own line
	uint32_t       m_dwGameSkipped   = 0;
	bool           m_abGameSkipNoted[256] = {};
	bool           m_abRefresh[REFRESH_NUM] = {};
	// The refresh step's hold-off: no pass before this time (set on the first pass).
	uint32_t       m_dwRefreshHoldOff   = 0;
	bool           m_isRefreshHoldOffSet = false;

	SNetworkActorRecord m_kPendingCharacterRecord;
	uint32_t            m_dwMainCharacterGuildID = 0;	// the guild last given to the character slots
	uint32_t            m_dwComboSkillFlag       = 0;
	uint32_t            m_dwTargetBoardVID       = 0;

	std::vector<std::string> m_kVec_strInsult;

	// The game world's state.
	std::string           m_strLastChatCommand;	// the last "/" text sent, for a lone "/"
	uint32_t              m_dwChatSkipped     = 0;
	int32_t               m_iServerTimeStamp  = 0;	// header 106, when no application keeps it
	int64_t               m_qwServerTimeEpoch = 0;

	// The messenger and the guild.
	bool RecvMessengerPacket(CByteReader& rkPacket);
	bool RecvGuildPacket(CByteReader& rkPacket);
	// Header 75 by its subheader (the subheader is passed to those that serve more than one).
	bool __RecvGuildMemberLogin(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildMemberList(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildGrades(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildRemove(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildGradeName(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildGradeAuthority(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildInfo(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildComments(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildExperience(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildMemberChange(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildSkillInfo(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildInvite(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildWar(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildNames(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildWarList(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildWarPoint(uint8_t bySubheader, CByteReader& rkPacket);
	bool __RecvGuildMoney(uint8_t bySubheader, CByteReader& rkPacket);
	// The party and the lover (PythonNetworkStreamPhaseGameParty.cpp).
	bool RecvPartyInvite(CByteReader& rkPacket);				// 77
	bool RecvPartyAddPacket(CByteReader& rkPacket);				// 78
	bool RecvPartyUpdatePacket(CByteReader& rkPacket);			// 79
	bool RecvPartyRemovePacket(CByteReader& rkPacket);			// 80
	bool RecvPartyParameterPacket(CByteReader& rkPacket);		// 83
	bool RecvPartyLinkPacket(CByteReader& rkPacket);			// 91
	bool RecvPartyUnlinkPacket(CByteReader& rkPacket);			// 92
	bool RecvLoverInfoPacket(CByteReader& rkPacket);			// 131
	bool RecvLovePointUpdatePacket(CByteReader& rkPacket);		// 132
	// Guild creation, the guild war and the imperial war (PythonNetworkStreamPhaseGameGuildWar.cpp).
	bool RecvRequestMakeGuild(CByteReader& rkPacket);			// 82
	bool RecvGuildWarRankingPacket(CByteReader& rkPacket);		// 233
	bool RecvGuildWarTargetStatsPacket(CByteReader& rkPacket);	// 236
	bool RecvGuildWarMarkerPacket(CByteReader& rkPacket);		// 237
	bool RecvImpWarStatSelfPacket(CByteReader& rkPacket);		// 238
	bool RecvImpWarStatPagePacket(CByteReader& rkPacket);		// 239
	bool __SendGuildValueRecord(uint8_t bySub, uint32_t dwValue);
	bool __SendGuildValueFlagRecord(uint8_t bySub, uint32_t dwValue, uint8_t byFlag);
	bool     m_bGuildCommentsRefreshed    = false;	// a refresh request went at m_dwGuildCommentsRefreshTime
	uint32_t m_dwGuildCommentsRefreshTime = 0;

	// Quests and dialogs.
	bool RecvScriptPacket(CByteReader& rkPacket);
	bool RecvQuestConfirmPacket(CByteReader& rkPacket);
	bool RecvBindSmsPacket(CByteReader& rkPacket);
	bool RecvDicePacket(CByteReader& rkPacket);
	bool RecvSanalOpenPacket(CByteReader& rkPacket);
	bool RecvSanalOpenListPacket(CByteReader& rkPacket);
	bool RecvPointSmsPacket(CByteReader& rkPacket);
	bool RecvQuestInfoPacket(CByteReader& rkPacket);
	bool RecvPollPacket(CByteReader& rkPacket);
	bool RecvCampaignPacket(CByteReader& rkPacket);
	bool __SendConfirmRecord(uint8_t byHeader, uint8_t byAnswer, uint32_t dwPID);
	bool __SendBindSmsRecord(uint8_t bySub, uint32_t dwValue, uint8_t byFirstWindow, uint16_t wFirstCell, uint8_t bySecondWindow,
	                         uint16_t wSecondCell);
	bool __SendMinorRecord(const CByteWriter& c_rkWriter, const uint8_t* c_pbRecord);

	// Shops and trades (PythonNetworkStreamPhaseGameTrade.cpp).
	bool RecvShopPacket(CByteReader& rkPacket);		// 38
	bool RecvShopSignPacket(CByteReader& rkPacket);	// 39
	bool RecvExchangePacket(CByteReader& rkPacket);	// 42
	// The safebox and the mall (PythonNetworkStreamPhaseGameStorage.cpp).
	bool RecvSafeboxMoneyChangePacket(CByteReader& rkPacket);	// 84
	bool RecvSafeboxSetPacket(CByteReader& rkPacket);			// 85
	bool RecvSafeboxDelPacket(CByteReader& rkPacket);			// 86
	bool RecvSafeboxWrongPasswordPacket(CByteReader& rkPacket);	// 87
	bool RecvSafeboxSizePacket(CByteReader& rkPacket);			// 88
	bool RecvMallOpenPacket(CByteReader& rkPacket);				// 122
	bool RecvMallItemSetPacket(CByteReader& rkPacket);			// 128
	bool RecvMallItemDelPacket(CByteReader& rkPacket);			// 129
	// The switchbot and the change-look window (PythonNetworkStreamPhaseGameStorage.cpp).
	bool RecvSwitchbotPacket(CByteReader& rkPacket);			// 171
	bool RecvChangeLookItemSetPacket(CByteReader& rkPacket);	// 228
	bool RecvChangeLookItemDelPacket(CByteReader& rkPacket);	// 229
	bool RecvChangeLookFreeItemSetPacket(CByteReader& rkPacket);	// 230
	bool RecvChangeLookFreeItemDelPacket(CByteReader& rkPacket);	// 231
	// The private-shop search and the favourites (PythonNetworkStreamPhaseGameSearch.cpp).
	bool RecvPrivateShopSearchPacket(CByteReader& rkPacket);		// 216
	bool RecvPrivateShopSearchOpenCashPacket(CByteReader& rkPacket);	// 217
	bool RecvShopShowListPacket(CByteReader& rkPacket);			// 232
	bool RecvFavoriteListPacket(CByteReader& rkPacket);			// 218
	bool RecvFavoriteSummaryPacket(CByteReader& rkPacket);		// 219
	bool RecvFavoriteNotifyPacket(CByteReader& rkPacket);		// 235
	bool __SendShopRecord(const uint8_t* c_pbyRecord, int iSize, const char* c_szHeadFailure, const char* c_szSlotFailure);
	bool __SendTradeRecord(uint8_t bySubHeader, uint32_t dwValue, uint8_t byDisplaySlot, uint8_t byWindow, uint16_t wCell,
	                       const char* c_szFailure);
	bool __SendChangeLookRecord(uint8_t bySubHeader, uint8_t bySlot, uint8_t byWindow, uint16_t wCell, const char* c_szFailure);
	bool __SendStorageRecord(uint8_t byHeader, uint32_t dwSlot, uint8_t byWindow, uint16_t wCell);
	std::string m_strScriptBuffer;	// the last dialog script, kept for the whole run
	// The character-state filter: the last state sent and the states of the last 500 ms.
	struct SCharacterStateFilter
	{
		struct SEntry
		{
			uint32_t dwTime = 0;
			uint32_t dwFunc = 0;
		};
		float    fLastX          = 0.0f;
		float    fLastY          = 0.0f;
		uint32_t dwLastFunc      = 0;
		uint32_t dwLastTime      = 0;
		uint8_t  byLastDirection = 255;
		SEntry   akRing[STATE_RING_SIZE];
		size_t   uHead           = 0;
		size_t   uCount          = 0;
	};
	SCharacterStateFilter m_kStateFilter;
};

// The local player's weapon values from the weapon cell (274) and the costume weapon cell (291).
void RefreshPlayerWeaponPower();
