// The game server's packets by phase: the rows the phase dispatch, the game phase's header test
// and the framing's size map read (stream/PacketTable.h). Sizes are whole packets, header
// included; a dynamic size is the smallest total the packet may announce.
#include "stream/PacketTable.h"
#include "net/PacketHeaders.h"
#include "stream/PythonNetworkStream.h"

#include "base/ByteReader.h"

#include <iterator>

namespace
{
	using S = CPythonNetworkStream;

	// For packets of one length: Fixed(2) is the header byte and one byte more.
	constexpr SPacketSize Fixed(uint32_t dwSize)   { return {PACKET_SIZE_FIXED, dwSize}; }
	// For packets that carry their own length. CHAT is Dynamic(9), so 9 bytes is the least such a
	// packet may announce and longer ones are normal.
	constexpr SPacketSize Dynamic(uint32_t dwSize) { return {PACKET_SIZE_DYNAMIC, dwSize}; }
	// For a header that is listed but has no length. The size map at the end leaves such rows out.
	constexpr SPacketSize c_kNoSize                = {PACKET_SIZE_NONE, 0};

	// A handler of the usual form: the record's reader only.
	template <bool (CPythonNetworkStream::*pfnRecv)(CByteReader&)>
	bool RowRecv(CPythonNetworkStream& rkStream, uint8_t, CByteReader& rkPacket)
	{
		// The handler is a template argument, so a row can hold a plain function pointer although
		// the handlers are member functions. The header is dropped here, and the handler's answer
		// becomes the row's answer.
		return (rkStream.*pfnRecv)(rkPacket);
	}

	// The same, where the phase takes the packet whatever the handler answers.
	template <bool (CPythonNetworkStream::*pfnRecv)(CByteReader&)>
	bool RowRecvAndTake(CPythonNetworkStream& rkStream, uint8_t, CByteReader& rkPacket)
	{
		(rkStream.*pfnRecv)(rkPacket);
		// The handler's false is hidden from the dispatch. Only the PING and HANDSHAKE rows of the
		// HandShake phase use this form; in the later phases the same headers go through RowRecv,
		// where a false is passed on.
		return true;
	}

	// The same for a handler that reads the header as well.
	template <bool (CPythonNetworkStream::*pfnRecv)(uint8_t, CByteReader&)>
	bool RowRecvWithHeader(CPythonNetworkStream& rkStream, uint8_t byHeader, CByteReader& rkPacket)
	{
		// Needed where several headers share one handler and it must know which of them came, as
		// with the four main character packets of the Loading phase.
		return (rkStream.*pfnRecv)(byHeader, rkPacket);
	}

	// A packet the phase takes and does nothing with.
	bool RowTake(CPythonNetworkStream&, uint8_t, CByteReader&)
	{
		// Answers true without reading the record. The row is still needed, as it makes the header
		// a known one in its phase and gives its length, such as 7 bytes for BINDUDP.
		return true;
	}
}

// Builds an index from header to row over an array it does not copy. The rows and the name must
// outlive the table, which holds for the static arrays and string literals that GetPacketTable
// passes.
CPacketTable::CPacketTable(const char* c_szPhase, const SPacketRow* c_pkRows, size_t uCount)
	: m_c_szPhase(c_szPhase), m_c_pkRows(c_pkRows), m_uCount(uCount)
{
	// -1 marks a header without a row. It has to be set before the loop, which takes a negative
	// entry as still free, and 0 could not serve because it is the index of the first row.
	m_aiRowByHeader.fill(-1);
	// If a header is listed twice in one phase, the first row wins and later ones are never found.
	// The order of rows has no other effect on Find. The header is an 8-bit value used directly as
	// the index, so the array needs an entry for each value from 0 to 255.
	for (size_t i = 0; i < uCount; ++i)
		if (m_aiRowByHeader[c_pkRows[i].byHeader] < 0)
			m_aiRowByHeader[c_pkRows[i].byHeader] = int16_t(i);
}

// Gives the row of a header in this phase, or null when the phase does not know it. The cost is
// one array read, whatever the number of rows. The pointer leads into the static row array, so it
// stays valid.
const SPacketRow* CPacketTable::Find(uint8_t byHeader) const
{
	const int16_t c_iRow = m_aiRowByHeader[byHeader];
	// A found row may still have a null handler, as 96 to 98 in the Game table do, so a row that
	// is not null does not mean that there is something to call.
	return c_iRow < 0 ? nullptr : m_c_pkRows + c_iRow;
}

// Only PHASE is known here. The same row, with size 2 and the same handler, is in each of the six
// phase tables from OffLine to Game, so a change of phase can be received in any of them. A new
// phase table needs it too.
const SPacketRow CPythonNetworkStream::ms_akOffLinePacketRows[] = {
	{HEADER_GC_PHASE, "PHASE", Fixed(2), &RowRecv<&S::RecvPhasePacket>},
};

// PING and HANDSHAKE count as taken here even when their handlers answer false. BINDUDP is
// accepted and ignored.
const SPacketRow CPythonNetworkStream::ms_akHandShakePacketRows[] = {
	{HEADER_GC_PING,      "PING",      Fixed(1),  &RowRecvAndTake<&S::RecvPingPacket>},
	{HEADER_GC_PHASE,     "PHASE",     Fixed(2),  &RowRecv<&S::RecvPhasePacket>},
	{HEADER_GC_BINDUDP,   "BINDUDP",   Fixed(7),  &RowTake},
	{HEADER_GC_HANDSHAKE, "HANDSHAKE", Fixed(13), &RowRecvAndTake<&S::RecvHandshakePacket>},
};

// Both login successes go to one handler. The lambdas exist to pass it the 3 or the 4, which the
// usual row form has no place for, and the sizes of 309 and 409 bytes go with those values. The
// two PASSPOD rows have no handler in the stream: their lambdas call the login window directly.
const SPacketRow CPythonNetworkStream::ms_akLoginPacketRows[] = {
	{HEADER_GC_LOGIN_SUCCESS3,       "LOGIN_SUCCESS3",       Fixed(309), [](S& s, uint8_t, CByteReader& r) { return s.__RecvLoginSuccessPacket(r, 3); }},
	{HEADER_GC_LOGIN_FAILURE,        "LOGIN_FAILURE",        Fixed(14),  &RowRecv<&S::__RecvLoginFailurePacket>},
	{HEADER_GC_LOGIN_SUCCESS4,       "LOGIN_SUCCESS4",       Fixed(409), [](S& s, uint8_t, CByteReader& r) { return s.__RecvLoginSuccessPacket(r, 4); }},
	{HEADER_GC_PING,                 "PING",                 Fixed(1),   &RowRecv<&S::RecvPingPacket>},
	{HEADER_GC_EMPIRE,               "EMPIRE",               Fixed(2),   &RowRecv<&S::__RecvEmpirePacket>},
	{HEADER_GC_CHINA_MATRIX_CARD,    "CHINA_MATRIX_CARD",    Fixed(9),   &RowRecv<&S::__RecvMatrixCardPacket>},
	{HEADER_GC_LOGIN_KEY,            "LOGIN_KEY",            Fixed(5),   &RowRecv<&S::__RecvLoginKeyPacket>},
	{HEADER_GC_RUNUP_MATRIX_QUIZ,    "RUNUP_MATRIX_QUIZ",    Fixed(10),  &RowRecv<&S::__RecvRunupMatrixQuizPacket>},
	{HEADER_GC_NEWCIBN_PASSPOD_REQ,  "NEWCIBN_PASSPOD_REQ",  Fixed(1),
		[](S& s, uint8_t, CByteReader&)
		{
			// The name is looked up in the login window's script, so it has to match the method
			// there letter for letter. "()" is the format of an empty argument tuple: the method
			// is called without arguments.
			s.__CallPhaseWindow(S::PHASE_WINDOW_LOGIN, "BINARY_OnNEWQOTZPasspodRequest", "()");
			// The packet counts as handled whatever the script call did.
			return true;
		}},
	{HEADER_GC_NEWCIBN_PASSPOD_FAIL, "NEWCIBN_PASSPOD_FAIL", Fixed(130),
		[](S& s, uint8_t, CByteReader&)
		{
			// Nothing of the record is read, though it has 129 bytes after the header. The row's
			// size of 130 is still needed, as the framing finds the end of the packet by it.
			s.__CallPhaseWindow(S::PHASE_WINDOW_LOGIN, "BINARY_OnNEWQOTZPasspodFailure", "()");
			// Taken in the same way as the request above.
			return true;
		}},
	{HEADER_GC_PHASE,                "PHASE",                Fixed(2),   &RowRecv<&S::RecvPhasePacket>},
};

// The login successes are repeated with the sizes they have in the Login table. That must stay so,
// because the size map has one entry per header for all phases. HANDSHAKE has a handler of its own
// in this phase, and its false is passed on.
const SPacketRow CPythonNetworkStream::ms_akSelectPacketRows[] = {
	// The server sends the account's characters again in Select (back from the game, say).
	{HEADER_GC_LOGIN_SUCCESS3,     "LOGIN_SUCCESS3",     Fixed(309), [](S& s, uint8_t, CByteReader& r) { return s.__RecvLoginSuccessPacket(r, 3); }},
	{HEADER_GC_LOGIN_SUCCESS4,     "LOGIN_SUCCESS4",     Fixed(409), [](S& s, uint8_t, CByteReader& r) { return s.__RecvLoginSuccessPacket(r, 4); }},
	{HEADER_GC_PLAYER_CREATE_OK,   "PLAYER_CREATE_OK",   Fixed(77), &RowRecv<&S::__RecvPlayerCreateSuccessPacket>},
	{HEADER_GC_PLAYER_CREATE_FAIL, "PLAYER_CREATE_FAIL", Fixed(2),  &RowRecv<&S::__RecvPlayerCreateFailurePacket>},
	{HEADER_GC_PLAYER_DELETE_OK,   "PLAYER_DELETE_OK",   Fixed(2),  &RowRecv<&S::__RecvPlayerDestroySuccessPacket>},
	{HEADER_GC_PLAYER_DELETE_FAIL, "PLAYER_DELETE_FAIL", Fixed(1),
		[](S& s, uint8_t, CByteReader&)
		{
			// The delete failure is the header byte alone, so there is nothing to read and the
			// select window is told without arguments. A successful delete has a second byte and
			// goes through a stream handler.
			s.__CallPhaseWindow(S::PHASE_WINDOW_SELECT, "OnDeleteFailure", "()");
			// Taken even if the window does nothing with the call.
			return true;
		}},
	{HEADER_GC_SELECT_IGNORED,     "SELECT_IGNORED",     Fixed(17), &RowTake},
	{HEADER_GC_PING,               "PING",               Fixed(1),  &RowRecv<&S::RecvPingPacket>},
	{HEADER_GC_EMPIRE,             "EMPIRE",             Fixed(2),  &RowRecv<&S::__RecvEmpirePacket>},
	{HEADER_GC_CHANGE_NAME,        "CHANGE_NAME",        Fixed(30), &RowRecv<&S::__RecvChangeNamePacket>},
	{HEADER_GC_HANDSHAKE_OK,       "HANDSHAKE_OK",       Fixed(1),  &RowRecv<&S::RecvHandshakeOKPacket>},
	{HEADER_GC_PHASE,              "PHASE",              Fixed(2),  &RowRecv<&S::RecvPhasePacket>},
	{HEADER_GC_HANDSHAKE,          "HANDSHAKE",          Fixed(13), &RowRecv<&S::__RecvSelectHandshakePacket>},
};

// The four MAIN_CHARACTER packets are 45, 46, 71 and 75 bytes long and share one handler. It is
// given the header because the reader's type is the same for all four, and the header tells it
// which layout came. Besides them this phase knows only PING and PHASE, so other game packets have
// no row here.
const SPacketRow CPythonNetworkStream::ms_akLoadingPacketRows[] = {
	{HEADER_GC_MAIN_CHARACTER,  "MAIN_CHARACTER",  Fixed(45), &RowRecvWithHeader<&S::__RecvMainCharacterPacket>},
	{HEADER_GC_PING,            "PING",            Fixed(1),  &RowRecv<&S::RecvPingPacket>},
	{HEADER_GC_MAIN_CHARACTER2, "MAIN_CHARACTER2", Fixed(46), &RowRecvWithHeader<&S::__RecvMainCharacterPacket>},
	{HEADER_GC_MAIN_CHARACTER3, "MAIN_CHARACTER3", Fixed(71), &RowRecvWithHeader<&S::__RecvMainCharacterPacket>},
	{HEADER_GC_MAIN_CHARACTER4, "MAIN_CHARACTER4", Fixed(75), &RowRecvWithHeader<&S::__RecvMainCharacterPacket>},
	{HEADER_GC_PHASE,           "PHASE",           Fixed(2),  &RowRecv<&S::RecvPhasePacket>},
};

// 96, 97 and 98 have no size: the framing never lets them through.
const SPacketRow CPythonNetworkStream::ms_akGamePacketRows[] = {
	{HEADER_GC_CHARACTER_ADD,          "CHARACTER_ADD",          Fixed(47),    &RowRecv<&S::RecvCharacterAppendPacket>},
	{HEADER_GC_CHARACTER_DEL,          "CHARACTER_DEL",          Fixed(5),     &RowRecv<&S::RecvCharacterDeletePacket>},
	{HEADER_GC_CHARACTER_MOVE,         "CHARACTER_MOVE",         Fixed(24),    &RowRecv<&S::RecvCharacterMovePacket>},
	{HEADER_GC_CHAT,                   "CHAT",                   Dynamic(9),   &RowRecv<&S::RecvChatPacket>},
	{HEADER_GC_SYNC_POSITION,          "SYNC_POSITION",          Dynamic(3),   &RowRecv<&S::RecvSyncPositionPacket>},
	{HEADER_GC_STUN,                   "STUN",                   Fixed(5),     &RowRecv<&S::RecvStunPacket>},
	{HEADER_GC_DEAD,                   "DEAD",                   Fixed(5),     &RowRecv<&S::RecvDeadPacket>},
	{HEADER_GC_POINTS,                 "POINTS",                 Fixed(1021),  &RowRecv<&S::RecvPointsPacket>},
	{HEADER_GC_POINT_CHANGE,           "POINT_CHANGE",           Fixed(17),    &RowRecv<&S::RecvPointChangePacket>},
	{HEADER_GC_SPEED,                  "SPEED",                  Fixed(7),     &RowRecv<&S::RecvSpeedPacket>},
	{HEADER_GC_CHARACTER_UPDATE,       "CHARACTER_UPDATE",       Fixed(68),    &RowRecv<&S::RecvCharacterUpdatePacket>},
	{HEADER_GC_ITEM_SET,               "ITEM_SET",               Fixed(72),    &RowRecv<&S::RecvItemSetPacket>},
	{HEADER_GC_ITEM_SET2,              "ITEM_SET2",              Fixed(81),    &RowRecv<&S::RecvItemSetNewPacket>},
	{HEADER_GC_INVENTORY_REFRESH,      "INVENTORY_REFRESH",      Fixed(16),    &RowRecv<&S::RecvInventoryRefreshPacket>},
	{HEADER_GC_ITEM_UPDATE,            "ITEM_UPDATE",            Fixed(68),    &RowRecv<&S::RecvItemUpdatePacket>},
	{HEADER_GC_ITEM_GROUND_ADD,        "ITEM_GROUND_ADD",        Fixed(21),    &RowRecv<&S::RecvItemGroundAddPacket>},
	{HEADER_GC_ITEM_GROUND_DEL,        "ITEM_GROUND_DEL",        Fixed(5),     &RowRecv<&S::RecvItemGroundDelPacket>},
	{HEADER_GC_QUICKSLOT_ADD,          "QUICKSLOT_ADD",          Fixed(6),     &RowRecv<&S::RecvQuickSlotAddPacket>},
	{HEADER_GC_QUICKSLOT_DEL,          "QUICKSLOT_DEL",          Fixed(3),     &RowRecv<&S::RecvQuickSlotDelPacket>},
	{HEADER_GC_QUICKSLOT_SWAP,         "QUICKSLOT_SWAP",         Fixed(5),     &RowRecv<&S::RecvQuickSlotSwapPacket>},
	{HEADER_GC_ITEM_OWNERSHIP,         "ITEM_OWNERSHIP",         Fixed(30),    &RowRecv<&S::RecvItemOwnershipPacket>},
	{HEADER_GC_WHISPER,                "WHISPER",                Dynamic(29),  &RowRecv<&S::RecvWhisperPacket>},
	{HEADER_GC_PAIR_LOOKUP,            "PAIR_LOOKUP",            Fixed(11),    &RowRecv<&S::RecvCharacterPairLookupPacket>},
	{HEADER_GC_SHOP,                   "SHOP",                   Dynamic(4),   &RowRecv<&S::RecvShopPacket>},
	{HEADER_GC_SHOP_SIGN,              "SHOP_SIGN",              Fixed(43),    &RowRecv<&S::RecvShopSignPacket>},
	{HEADER_GC_DUEL_START,             "DUEL_START",             Dynamic(3),   &RowRecv<&S::RecvDuelStartPacket>},
	{HEADER_GC_PVP,                    "PVP",                    Fixed(10),    &RowRecv<&S::RecvPVPPacket>},
	{HEADER_GC_EXCHANGE,               "EXCHANGE",               Fixed(73),    &RowRecv<&S::RecvExchangePacket>},
	{HEADER_GC_CHARACTER_LOOKUP,       "CHARACTER_LOOKUP",       Fixed(6),     &RowRecv<&S::RecvCharacterLookupPacket>},
	{HEADER_GC_PING,                   "PING",                   Fixed(1),     &RowRecv<&S::RecvPingPacket>},
	{HEADER_GC_SCRIPT,                 "SCRIPT",                 Dynamic(6),   &RowRecv<&S::RecvScriptPacket>},
	{HEADER_GC_QUEST_CONFIRM,          "QUEST_CONFIRM",          Fixed(74),    &RowRecv<&S::RecvQuestConfirmPacket>},
	{HEADER_GC_BIND_SMS,               "BIND_SMS",               Fixed(11),    &RowRecv<&S::RecvBindSmsPacket>},
	{HEADER_GC_DICE,                   "DICE",                   Fixed(32),    &RowRecv<&S::RecvDicePacket>},
	{HEADER_GC_SANAL_OPEN,             "SANAL_OPEN",             Fixed(41),    &RowRecv<&S::RecvSanalOpenPacket>},
	{HEADER_GC_SANAL_OPEN_LIST,        "SANAL_OPEN_LIST",        Fixed(349),   &RowRecv<&S::RecvSanalOpenListPacket>},
	{HEADER_GC_POINT_SMS,              "POINT_SMS",              Fixed(1),     &RowRecv<&S::RecvPointSmsPacket>},
	{HEADER_GC_MOUNT,                  "MOUNT",                  Fixed(18),    &RowRecv<&S::RecvMountPacket>},
	{HEADER_GC_ACTOR_VALUE,            "ACTOR_VALUE",            Fixed(9),     &RowRecv<&S::RecvActorValuePacket>},
	{HEADER_GC_TARGET,                 "TARGET",                 Fixed(179),   &RowRecv<&S::RecvTargetPacket>},
	{HEADER_GC_WARP,                   "WARP",                   Fixed(15),    &RowRecv<&S::RecvWarpPacket>},
	{HEADER_GC_ADD_FLY_TARGETING,      "ADD_FLY_TARGETING",      Fixed(17),    &RowRecv<&S::RecvFlyTargetingPacket>},
	{HEADER_GC_CREATE_FLY,             "CREATE_FLY",             Fixed(10),    &RowRecv<&S::RecvCreateFlyPacket>},
	{HEADER_GC_FLY_TARGETING,          "FLY_TARGETING",          Fixed(17),    &RowRecv<&S::RecvSetFlyTargetPacket>},
	{HEADER_GC_SKILL_LEVEL,            "SKILL_LEVEL",            Fixed(256),   &RowRecv<&S::RecvSkillLevel>},
	{HEADER_GC_MESSENGER,              "MESSENGER",              Dynamic(4),   &RowRecv<&S::RecvMessengerPacket>},
	{HEADER_GC_GUILD,                  "GUILD",                  Dynamic(4),   &RowRecv<&S::RecvGuildPacket>},
	{HEADER_GC_SKILL_LEVEL_NEW,        "SKILL_LEVEL_NEW",        Fixed(1531),  &RowRecv<&S::RecvSkillLevelNew>},
	{HEADER_GC_PARTY_INVITE,           "PARTY_INVITE",           Fixed(5),     &RowRecv<&S::RecvPartyInvite>},
	{HEADER_GC_PARTY_ADD,              "PARTY_ADD",              Fixed(30),    &RowRecv<&S::RecvPartyAddPacket>},
	{HEADER_GC_PARTY_UPDATE,           "PARTY_UPDATE",           Fixed(21),    &RowRecv<&S::RecvPartyUpdatePacket>},
	{HEADER_GC_PARTY_REMOVE,           "PARTY_REMOVE",           Fixed(5),     &RowRecv<&S::RecvPartyRemovePacket>},
	{HEADER_GC_QUEST_INFO,             "QUEST_INFO",             Dynamic(6),   &RowRecv<&S::RecvQuestInfoPacket>},
	{HEADER_GC_REQUEST_MAKE_GUILD,     "REQUEST_MAKE_GUILD",     Fixed(1),     &RowRecv<&S::RecvRequestMakeGuild>},
	{HEADER_GC_PARTY_PARAMETER,        "PARTY_PARAMETER",        Fixed(2),     &RowRecv<&S::RecvPartyParameterPacket>},
	{HEADER_GC_SAFEBOX_MONEY_CHANGE,   "SAFEBOX_MONEY_CHANGE",   Fixed(5),     &RowRecv<&S::RecvSafeboxMoneyChangePacket>},
	{HEADER_GC_SAFEBOX_SET,            "SAFEBOX_SET",            Fixed(81),    &RowRecv<&S::RecvSafeboxSetPacket>},
	{HEADER_GC_SAFEBOX_DEL,            "SAFEBOX_DEL",            Fixed(3),     &RowRecv<&S::RecvSafeboxDelPacket>},
	{HEADER_GC_SAFEBOX_WRONG_PASSWORD, "SAFEBOX_WRONG_PASSWORD", Fixed(1),     &RowRecv<&S::RecvSafeboxWrongPasswordPacket>},
	{HEADER_GC_SAFEBOX_SIZE,           "SAFEBOX_SIZE",           Fixed(2),     &RowRecv<&S::RecvSafeboxSizePacket>},
	{HEADER_GC_FISHING,                "FISHING",                Fixed(7),     &RowRecv<&S::RecvFishingPacket>},
	{HEADER_GC_PARTY_LINK,             "PARTY_LINK",             Fixed(9),     &RowRecv<&S::RecvPartyLinkPacket>},
	{HEADER_GC_PARTY_UNLINK,           "PARTY_UNLINK",           Fixed(9),     &RowRecv<&S::RecvPartyUnlinkPacket>},
	{HEADER_GC_REFINE_INFORMATION,     "REFINE_INFORMATION",     Fixed(64),    &RowRecv<&S::RecvRefineInformationPacket>},
	{96,                               nullptr,                  c_kNoSize,    nullptr},
	{97,                               nullptr,                  c_kNoSize,    nullptr},
	{98,                               nullptr,                  c_kNoSize,    nullptr},
	{HEADER_GC_VIEW_EQUIP,             "VIEW_EQUIP",             Fixed(1029),  &RowRecv<&S::RecvViewEquipPacket>},
	{HEADER_GC_TIME,                   "TIME",                   Fixed(5),     &RowRecv<&S::RecvTimePacket>},
	{HEADER_GC_TARGET_DIRECTION,       "TARGET_DIRECTION",       Dynamic(4),   &RowRecv<&S::RecvTargetDirectionPacket>},
	{HEADER_GC_WALK_MODE,              "WALK_MODE",              Fixed(6),     &RowRecv<&S::RecvWalkModePacket>},
	{HEADER_GC_SKILL_GROUP,            "SKILL_GROUP",            Fixed(2),     &RowRecv<&S::RecvChangeSkillGroupPacket>},
	{HEADER_GC_SPECIAL_EFFECT,         "SPECIAL_EFFECT",         Fixed(6),     &RowRecv<&S::RecvSpecialEffectPacket>},
	{HEADER_GC_ATLAS_MARK_INFO,        "ATLAS_MARK_INFO",        Dynamic(5),   &RowRecv<&S::RecvAtlasMarkInfoPacket>},
	{HEADER_GC_CHARACTER_UPDATE2,      "CHARACTER_UPDATE2",      Fixed(63),    &RowRecv<&S::RecvCharacterUpdatePacketNew>},
	{HEADER_GC_REFINE_INFORMATION_NEW, "REFINE_INFORMATION_NEW", Fixed(65),    &RowRecv<&S::RecvRefineInformationPacketNew>},
	{HEADER_GC_CHARACTER_ADD2,         "CHARACTER_ADD2",         Fixed(108),   &RowRecv<&S::RecvCharacterAppendPacketAdd2>},
	{HEADER_GC_EMPTY_NOTICE,           "EMPTY_NOTICE",           Fixed(2),     &RowRecv<&S::RecvEmptyNoticePacket>},
	{HEADER_GC_MALL_OPEN,              "MALL_OPEN",              Fixed(2),     &RowRecv<&S::RecvMallOpenPacket>},
	{HEADER_GC_WAYPOINT_POSITION,      "WAYPOINT_POSITION",      Fixed(14),    &RowRecv<&S::RecvWayPointPositionPacket>},
	{HEADER_GC_WAYPOINT_REMOVE,        "WAYPOINT_REMOVE",        Fixed(5),     &RowRecv<&S::RecvWayPointRemovePacket>},
	{HEADER_GC_WAYPOINT_REGISTER,      "WAYPOINT_REGISTER",      Fixed(43),    &RowRecv<&S::RecvWayPointRegisterPacket>},
	{HEADER_GC_AFFECT_ADD,             "AFFECT_ADD",             Fixed(22),    &RowRecv<&S::RecvAffectAddPacket>},
	{HEADER_GC_AFFECT_REMOVE,          "AFFECT_REMOVE",          Fixed(6),     &RowRecv<&S::RecvAffectRemovePacket>},
	{HEADER_GC_MALL_SET,               "MALL_SET",               Fixed(81),    &RowRecv<&S::RecvMallItemSetPacket>},
	{HEADER_GC_MALL_DEL,               "MALL_DEL",               Fixed(3),     &RowRecv<&S::RecvMallItemDelPacket>},
	{HEADER_GC_GUILD_AREA_LIST,        "GUILD_AREA_LIST",        Dynamic(3),   &RowRecv<&S::RecvGuildAreaListPacket>},
	{HEADER_GC_LOVER_INFO,             "LOVER_INFO",             Fixed(27),    &RowRecv<&S::RecvLoverInfoPacket>},
	{HEADER_GC_LOVE_POINT_UPDATE,      "LOVE_POINT_UPDATE",      Fixed(2),     &RowRecv<&S::RecvLovePointUpdatePacket>},
	{HEADER_GC_DIG_MOTION,             "DIG_MOTION",             Fixed(10),    &RowRecv<&S::RecvDigMotionPacket>},
	{HEADER_GC_DAMAGE_INFO,            "DAMAGE_INFO",            Fixed(10),    &RowRecv<&S::RecvDamageInfoPacket>},
	{HEADER_GC_CHAR_ADDITIONAL,        "CHAR_ADDITIONAL",        Fixed(75),    &RowRecv<&S::RecvCharacterAdditionalInfo>},
	{HEADER_GC_SWITCHBOT,              "SWITCHBOT",              Dynamic(7),   &RowRecv<&S::RecvSwitchbotPacket>},
	{HEADER_GC_SPECIAL_EFFECT_FILE,    "SPECIAL_EFFECT_FILE",    Fixed(133),   &RowRecv<&S::RecvSpecialEffectFilePacket>},
	{HEADER_GC_DRAGON_SOUL_REFINE,     "DRAGON_SOUL_REFINE",     Fixed(5),     &RowRecv<&S::RecvDragonSoulRefinePacket>},
	{HEADER_GC_CUBE_RENEWAL,           "CUBE_RENEWAL",           Fixed(250),   &RowRecv<&S::RecvCubeRenewalPacket>},
	{HEADER_GC_PSHOP_SEARCH,           "PSHOP_SEARCH",           Fixed(13576), &RowRecv<&S::RecvPrivateShopSearchPacket>},
	{HEADER_GC_PSHOP_SEARCH_CASH,      "PSHOP_SEARCH_CASH",      Fixed(1),     &RowRecv<&S::RecvPrivateShopSearchOpenCashPacket>},
	{HEADER_GC_FAVORITE_LIST,          "FAVORITE_LIST",          Dynamic(4),   &RowRecv<&S::RecvFavoriteListPacket>},
	{HEADER_GC_FAVORITE_SUMMARY,       "FAVORITE_SUMMARY",       Dynamic(4),   &RowRecv<&S::RecvFavoriteSummaryPacket>},
	{HEADER_GC_CHEST_DROP_INFO,        "CHEST_DROP_INFO",        Dynamic(7),   &RowRecv<&S::RecvChestDropInfoPacket>},
	{HEADER_GC_POLL,                   "POLL",                   Dynamic(4),   &RowRecv<&S::RecvPollPacket>},
	{HEADER_GC_CAMPAIGN,               "CAMPAIGN",               Dynamic(4),   &RowRecv<&S::RecvCampaignPacket>},
	{HEADER_GC_CHANGE_LOOK_SET,        "CHANGE_LOOK_SET",        Fixed(4),     &RowRecv<&S::RecvChangeLookItemSetPacket>},
	{HEADER_GC_CHANGE_LOOK_DEL,        "CHANGE_LOOK_DEL",        Fixed(4),     &RowRecv<&S::RecvChangeLookItemDelPacket>},
	{HEADER_GC_CHANGE_LOOK_FREE_SET,   "CHANGE_LOOK_FREE_SET",   Fixed(4),     &RowRecv<&S::RecvChangeLookFreeItemSetPacket>},
	{HEADER_GC_CHANGE_LOOK_FREE_DEL,   "CHANGE_LOOK_FREE_DEL",   Fixed(4),     &RowRecv<&S::RecvChangeLookFreeItemDelPacket>},
	{HEADER_GC_SHOP_SHOW_LIST,         "SHOP_SHOW_LIST",         Dynamic(5),   &RowRecv<&S::RecvShopShowListPacket>},
	{HEADER_GC_GUILD_WAR_RANKING,      "GUILD_WAR_RANKING",      Dynamic(7),   &RowRecv<&S::RecvGuildWarRankingPacket>},
	{HEADER_GC_FAVORITE_NOTIFY,        "FAVORITE_NOTIFY",        Fixed(46),    &RowRecv<&S::RecvFavoriteNotifyPacket>},
	{HEADER_GC_GUILD_WAR_TARGET,       "GUILD_WAR_TARGET",       Fixed(15),    &RowRecv<&S::RecvGuildWarTargetStatsPacket>},
	{HEADER_GC_GUILD_WAR_MARKER,       "GUILD_WAR_MARKER",       Fixed(35),    &RowRecv<&S::RecvGuildWarMarkerPacket>},
	{HEADER_GC_IMPWAR_STAT_SELF,       "IMPWAR_STAT_SELF",       Fixed(11),    &RowRecv<&S::RecvImpWarStatSelfPacket>},
	{HEADER_GC_IMPWAR_STAT_PAGE,       "IMPWAR_STAT_PAGE",       Dynamic(5),   &RowRecv<&S::RecvImpWarStatPagePacket>},
	{HEADER_GC_EVENT_HUD,              "EVENT_HUD",              Fixed(23),    &RowRecv<&S::RecvEventHudPacket>},
	{HEADER_GC_HANDSHAKE_OK,           "HANDSHAKE_OK",           Fixed(1),     &RowRecv<&S::RecvHandshakeOKPacket>},
	{HEADER_GC_PHASE,                  "PHASE",                  Fixed(2),     &RowRecv<&S::RecvPhasePacket>},
	{HEADER_GC_HANDSHAKE,              "HANDSHAKE",              Fixed(13),    &RowRecv<&S::RecvHandshakePacket>},
};

// The account server's answer (the account connection reads it) and two headers no packet of
// ours has a name for.
const SPacketRow CPythonNetworkStream::ms_akNonePacketRows[] = {
	{73,                     nullptr,        Fixed(2),  nullptr},
	{HEADER_GC_AUTH_SUCCESS, "AUTH_SUCCESS", Fixed(6),  nullptr},
	{154,                    nullptr,        Fixed(37), nullptr},
};

// Gives the table of a phase. The reference is to a static object, so callers may keep it.
const CPacketTable& CPythonNetworkStream::GetPacketTable(EPacketPhase ePhase)
{
	// Built once, on the first call, and kept until the program ends. The phase is the index, so
	// the entries must stand in the order of EPacketPhase, and a new phase needs its entry at the
	// matching place. Each pair of array and std::size must name the same array, or Find would
	// index the wrong number of rows.
	static const CPacketTable c_akTables[PACKET_PHASE_NUM] = {
		{"OffLine", ms_akOffLinePacketRows, std::size(ms_akOffLinePacketRows)},
		{"HandShake", ms_akHandShakePacketRows, std::size(ms_akHandShakePacketRows)},
		{"Login", ms_akLoginPacketRows, std::size(ms_akLoginPacketRows)},
		{"Select", ms_akSelectPacketRows, std::size(ms_akSelectPacketRows)},
		{"Loading", ms_akLoadingPacketRows, std::size(ms_akLoadingPacketRows)},
		{"Game", ms_akGamePacketRows, std::size(ms_akGamePacketRows)},
		{"", ms_akNonePacketRows, std::size(ms_akNonePacketRows)},
	};
	// A phase at or above PACKET_PHASE_NUM gets the table of PACKET_PHASE_NONE instead of a read
	// past the end of the array.
	return c_akTables[ePhase < PACKET_PHASE_NUM ? ePhase : PACKET_PHASE_NONE];
}

// Merges the rows of all phases into one map from header to size. The framing therefore cuts
// packets without knowing the phase, and the phase matters only later, when the handler is looked
// up.
CMainPacketHeaderMap::CMainPacketHeaderMap()
{
	// The loop also covers the table without a phase name, so its headers get a size although none
	// of its rows has a handler. A header listed in several phases is set once for each, so its
	// sizes must agree: PING is 1, PHASE 2 and HANDSHAKE 13 wherever they occur. Rows without a
	// size are passed over, which keeps 96, 97 and 98 out of the map. The bool tells the framing
	// whether the size is exact or a minimum.
	for (int iPhase = 0; iPhase < PACKET_PHASE_NUM; ++iPhase)
		for (const SPacketRow& c_rkRow : CPythonNetworkStream::GetPacketTable(EPacketPhase(iPhase)))
			if (c_rkRow.kSize.eKind != PACKET_SIZE_NONE)
				Set(c_rkRow.byHeader, SPacketHeaderEntry{c_rkRow.kSize.dwSize, c_rkRow.kSize.eKind == PACKET_SIZE_DYNAMIC});
}

// The one shared map. Callers get a const reference and cannot add sizes: a new packet gets its
// size from its row in a phase table.
const CMainPacketHeaderMap& GetMainPacketHeaderMap()
{
	// Built on the first call, which in turn builds the phase tables through GetPacketTable. As a
	// local static it is initialised once, even if two threads ask at the same time.
	static const CMainPacketHeaderMap s_kMap;
	return s_kMap;
}
