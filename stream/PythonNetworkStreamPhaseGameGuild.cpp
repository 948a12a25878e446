// The game phase's messenger (header 74) and guild (header 75) packets, each a 4-byte head
// (header, total size, subheader) and a body of its subheader. Every handler reads from a reader
// over exactly its framed packet: a field or list entry that runs past the packet fails the read
// and the packet costs only itself. Names are copied bounded by their fields and terminated;
// a messenger name above 24 characters is consumed and skipped with a line by the messenger.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "net/PacketText.h"
#include "social/PythonGuild.h"
#include "social/PythonMessenger.h"

#include <algorithm>
#include <string>

namespace
{
	// The _FIELD constants are byte widths inside the packet, not text lengths. Changing one
	// shifts every field read after it in the same record. WAR_VALUE_COUNT counts 32-bit values,
	// so it covers 24 bytes.
	enum
	{
		PACKET_HEAD_SIZE       = 4,
		GUILD_NAME_FIELD       = 20,
		GRADE_NAME_FIELD       = 9,
		MEMBER_NAME_FIELD      = 25,
		COMMENT_WRITER_FIELD   = 25,
		COMMENT_TEXT_FIELD     = 51,
		WAR_VALUE_COUNT        = 6,
	};

	// These numbers are compared with the subheader byte of the packet, so they must not be
	// renumbered. The gaps at 3 and 10 fall to the default case of the switch.
	enum EMessengerSubheader
	{
		MESSENGER_BLOCK_LIST    = 0,
		MESSENGER_BLOCK_LOGIN   = 1,
		MESSENGER_BLOCK_LOGOUT  = 2,
		MESSENGER_LIST0_LIST    = 4,
		MESSENGER_LIST0_LOGIN   = 5,
		MESSENGER_LIST0_LOGOUT  = 6,
		MESSENGER_FRIEND_LIST   = 7,
		MESSENGER_FRIEND_LOGIN  = 8,
		MESSENGER_FRIEND_LOGOUT = 9,
		MESSENGER_MOBILE        = 11,
		MESSENGER_FRIEND_REMOVE = 12,
	};

	// Bits of the flags byte that opens each list entry. They combine: a friend entry with flags 3
	// is reported as logged in and then as mobile. The single login and logout subheaders carry no
	// such byte.
	enum EMessengerFlag
	{
		MESSENGER_FLAG_ONLINE = 1 << 0,
		MESSENGER_FLAG_MOBILE = 1 << 1,
	};

	// Subheader bytes matched against the rows in RecvGuildPacket. A value needs both a name here
	// and a row there to have an effect; 4 has neither and is accepted unread.
	enum EGuildSubheader
	{
		GUILD_LOGIN              = 0,
		GUILD_LOGOUT             = 1,
		GUILD_LIST               = 2,
		GUILD_GRADE              = 3,
		GUILD_REMOVE             = 5,
		GUILD_GRADE_NAME         = 6,
		GUILD_GRADE_AUTH         = 7,
		GUILD_INFO               = 8,
		GUILD_COMMENTS           = 9,
		GUILD_CHANGE_EXP         = 10,
		GUILD_CHANGE_MEMBER_GRADE = 11,
		GUILD_SKILL_INFO         = 12,
		GUILD_CHANGE_MEMBER_GENERAL = 13,
		GUILD_CHANGE_MEMBER_TOURNAMENT = 14,
		GUILD_GUILD_INVITE       = 15,
		GUILD_WAR                = 16,
		GUILD_GUILD_NAME         = 17,
		GUILD_GUILD_WAR_LIST     = 18,
		GUILD_GUILD_WAR_END_LIST = 19,
		GUILD_WAR_POINT          = 20,
		GUILD_MONEY_CHANGE       = 21,
	};

	// The state byte at the end of a GUILD_WAR body. Values without a name here, such as 2 or 5,
	// are read with the rest of the body and cause no call.
	enum EGuildWarState
	{
		GUILD_WAR_SEND_DECLARE = 1,
		GUILD_WAR_RECV_DECLARE = 3,
		GUILD_WAR_ON_WAR       = 6,
		GUILD_WAR_END          = 7,
	};

	CPythonMessenger* Messenger() { return CPythonMessenger::InstancePtr(); }
	// Null while the guild object does not exist. The handlers therefore parse the packet first
	// and test this pointer only where they apply the result, so a malformed packet is still
	// detected without a guild.
	CPythonGuild*     Guild()     { return CPythonGuild::IsInstance() ? &CPythonGuild::Instance() : nullptr; }

	const std::string& MainName()
	{
		// The function returns a reference, so the fallback has to outlive the call; an ordinary
		// local string would be gone before the caller compares with it.
		static const std::string s_strNone;
		return CPythonPlayer::IsInstance() ? CPythonPlayer::Instance().GetName() : s_strNone;
	}


	// A counted messenger name: its length byte, then that many bytes (terminated at a zero).
	bool ReadCountedName(CByteReader& rkReader, uint8_t byLength, std::string* pstrOut)
	{
		return ReadPacketTextWhole(rkReader, byLength, pstrOut);
	}

	// The length byte decides how many bytes the name takes: a 3 followed by three letters uses
	// four bytes in all. If the length byte itself is missing, the name is not touched.
	bool ReadLengthAndName(CByteReader& rkReader, std::string* pstrOut)
	{
		uint8_t byLength = 0;
		return rkReader.ReadU8(&byLength) && ReadCountedName(rkReader, byLength, pstrOut);
	}
}

// ---------------------------------------------------------------------------------------------
// Header 74: the messenger

bool CPythonNetworkStream::RecvMessengerPacket(CByteReader& rkPacket)
{
	uint8_t bySubheader = 0;
	// Skips the header byte and the 16-bit total size, then takes the subheader at offset 3. The
	// body starts at offset 4, which is where each case below begins to read.
	if (!rkPacket.Skip(3) || !rkPacket.ReadU8(&bySubheader))
		return false;
	CPythonMessenger* pkMessenger = Messenger();
	std::string strName;

	switch (bySubheader)
	{
	// The three lists share one entry layout: flags, name length, name. There is no count, so the
	// loop runs until the packet is used up, and an empty list succeeds without a call. Entries
	// applied before a broken one stay applied.
	case MESSENGER_BLOCK_LIST:
	case MESSENGER_LIST0_LIST:
	case MESSENGER_FRIEND_LIST:
		while (rkPacket.Left() > 0)
		{
			uint8_t byFlags = 0, byLength = 0;
			if (!rkPacket.ReadU8(&byFlags) || !rkPacket.ReadU8(&byLength) || !ReadCountedName(rkPacket, byLength, &strName))
				return false;
			// Without a messenger the loop still walks the remaining entries, so the result of the
			// packet depends only on its bytes.
			if (!pkMessenger)
				continue;
			// Offline entries are not dropped: they go through the logout call of their list, so
			// the messenger hears of each name either way.
			const bool c_bOnline = (byFlags & MESSENGER_FLAG_ONLINE) != 0;
			if (bySubheader == MESSENGER_BLOCK_LIST)
				c_bOnline ? pkMessenger->OnBlockLogin(strName.c_str()) : pkMessenger->OnBlockLogout(strName.c_str());
			else if (bySubheader == MESSENGER_LIST0_LIST)
				c_bOnline ? pkMessenger->OnList0Login(strName.c_str()) : pkMessenger->OnList0Logout(strName.c_str());
			else
			{
				c_bOnline ? pkMessenger->OnFriendLogin(strName.c_str()) : pkMessenger->OnFriendLogout(strName.c_str());
				// Follows the login or logout call for the same name and applies to friends only.
				// A clear bit makes no call; a value of 0 can only arrive through MESSENGER_MOBILE
				// below.
				if (byFlags & MESSENGER_FLAG_MOBILE)
					pkMessenger->OnFriendMobile(strName.c_str(), 1);
			}
		}
		return true;

	// The body is one length and name, without the flags byte of the list entries; the subheader
	// itself says that the character came online.
	case MESSENGER_BLOCK_LOGIN:
	case MESSENGER_LIST0_LOGIN:
	case MESSENGER_FRIEND_LOGIN:
		if (!ReadLengthAndName(rkPacket, &strName))
			return false;
		if (pkMessenger)
		{
			if (bySubheader == MESSENGER_BLOCK_LOGIN)
				pkMessenger->OnBlockLogin(strName.c_str());
			else if (bySubheader == MESSENGER_LIST0_LOGIN)
				pkMessenger->OnList0Login(strName.c_str());
			else
				pkMessenger->OnFriendLogin(strName.c_str());
		}
		// Runs even without a messenger, because the board belongs to the game window. Of the
		// messenger subheaders only these three logins ask for it.
		__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshTargetBoardByName", "(s)", strName.c_str());
		return true;

	// FRIEND_REMOVE shares this case because its body has the same layout. It is served by the
	// final else, so a further label added here without its own test would remove a friend.
	case MESSENGER_BLOCK_LOGOUT:
	case MESSENGER_LIST0_LOGOUT:
	case MESSENGER_FRIEND_LOGOUT:
	case MESSENGER_FRIEND_REMOVE:
		if (!ReadLengthAndName(rkPacket, &strName))
			return false;
		if (pkMessenger)
		{
			if (bySubheader == MESSENGER_BLOCK_LOGOUT)
				pkMessenger->OnBlockLogout(strName.c_str());
			else if (bySubheader == MESSENGER_LIST0_LOGOUT)
				pkMessenger->OnList0Logout(strName.c_str());
			else if (bySubheader == MESSENGER_FRIEND_LOGOUT)
				pkMessenger->OnFriendLogout(strName.c_str());
			else
				pkMessenger->RemoveFriend(strName.c_str());
		}
		return true;

	case MESSENGER_MOBILE:
	{
		// The flag comes before the name length, and the byte is handed on as it arrived rather
		// than reduced to 0 or 1. The braces of this case confine the variable; otherwise the jump
		// to the default label would cross its initialisation and not compile.
		uint8_t byFlag = 0;
		if (!rkPacket.ReadU8(&byFlag) || !ReadLengthAndName(rkPacket, &strName))
			return false;
		if (pkMessenger)
			pkMessenger->OnFriendMobile(strName.c_str(), byFlag);
		return true;
	}

	default:	// the rest of an unknown subheader is left unread
		return true;
	}
}

// ---------------------------------------------------------------------------------------------
// Header 75: the guild

// One function per subheader below; a subheader of no row is left unread.
bool CPythonNetworkStream::RecvGuildPacket(CByteReader& rkPacket)
{
	// Pairs a subheader with a member function. All handlers share one signature and receive the
	// subheader, because some serve several rows and must tell them apart, such as login and
	// logout or the two war lists.
	struct SGuildRow
	{
		uint8_t bySubheader;
		bool (CPythonNetworkStream::*pfnRecv)(uint8_t, CByteReader&);
	};
	// Built once and searched from the top, so the order of rows does not matter as long as each
	// subheader has a single row; of two equal ones only the first would be reached.
	static const SGuildRow c_akRows[] = {
		{GUILD_LOGIN,                    &CPythonNetworkStream::__RecvGuildMemberLogin},
		{GUILD_LOGOUT,                   &CPythonNetworkStream::__RecvGuildMemberLogin},
		{GUILD_LIST,                     &CPythonNetworkStream::__RecvGuildMemberList},
		{GUILD_GRADE,                    &CPythonNetworkStream::__RecvGuildGrades},
		{GUILD_REMOVE,                   &CPythonNetworkStream::__RecvGuildRemove},
		{GUILD_GRADE_NAME,               &CPythonNetworkStream::__RecvGuildGradeName},
		{GUILD_GRADE_AUTH,               &CPythonNetworkStream::__RecvGuildGradeAuthority},
		{GUILD_INFO,                     &CPythonNetworkStream::__RecvGuildInfo},
		{GUILD_COMMENTS,                 &CPythonNetworkStream::__RecvGuildComments},
		{GUILD_CHANGE_EXP,               &CPythonNetworkStream::__RecvGuildExperience},
		{GUILD_CHANGE_MEMBER_GRADE,      &CPythonNetworkStream::__RecvGuildMemberChange},
		{GUILD_CHANGE_MEMBER_GENERAL,    &CPythonNetworkStream::__RecvGuildMemberChange},
		{GUILD_CHANGE_MEMBER_TOURNAMENT, &CPythonNetworkStream::__RecvGuildMemberChange},
		{GUILD_SKILL_INFO,               &CPythonNetworkStream::__RecvGuildSkillInfo},
		{GUILD_GUILD_INVITE,             &CPythonNetworkStream::__RecvGuildInvite},
		{GUILD_WAR,                      &CPythonNetworkStream::__RecvGuildWar},
		{GUILD_GUILD_NAME,               &CPythonNetworkStream::__RecvGuildNames},
		{GUILD_GUILD_WAR_LIST,           &CPythonNetworkStream::__RecvGuildWarList},
		{GUILD_GUILD_WAR_END_LIST,       &CPythonNetworkStream::__RecvGuildWarList},
		{GUILD_WAR_POINT,                &CPythonNetworkStream::__RecvGuildWarPoint},
		{GUILD_MONEY_CHANGE,             &CPythonNetworkStream::__RecvGuildMoney},
	};
	uint8_t bySubheader = 0;
	// Consumes the 4-byte head here, so each handler starts directly at the first field of its
	// body and must not skip the head again.
	if (!rkPacket.Skip(3) || !rkPacket.ReadU8(&bySubheader))
		return false;
	for (const SGuildRow& c_rkRow : c_akRows)
	{
		// The handler's result becomes the result of the whole packet: false means that its body
		// was too short.
		if (c_rkRow.bySubheader == bySubheader)
			return (this->*c_rkRow.pfnRecv)(bySubheader, rkPacket);
	}
	// An unknown subheader counts as received, not as a failure.
	return true;
}

// GUILD_LOGIN and GUILD_LOGOUT: a member comes or goes (the messenger's guild list).
bool CPythonNetworkStream::__RecvGuildMemberLogin(uint8_t bySubheader, CByteReader& rkPacket)
{
	CPythonGuild*     pkGuild     = Guild();
	CPythonMessenger* pkMessenger = Messenger();

	uint32_t dwPID = 0;
	if (!rkPacket.ReadU32(&dwPID))
		return false;
	// The packet holds only a player ID; the name the messenger needs comes from the guild's
	// member list. An ID that is not in the list, or a missing guild, ends in true without any
	// call.
	const CPythonGuild::SGuildMember* c_pkMember = pkGuild ? pkGuild->GetMemberDataPtrByPID(dwPID) : nullptr;
	// The main player is a guild member too, but is kept out of the messenger's guild list, here
	// as in the member list handler.
	if (c_pkMember && pkMessenger && c_pkMember->strName != MainName())
	{
		// Copied out of the guild's record, so the messenger call does not depend on the record
		// staying where it is.
		const std::string c_strName = c_pkMember->strName;
		if (bySubheader == GUILD_LOGIN)
			pkMessenger->OnGuildMemberLogin(c_strName.c_str());
		else
			pkMessenger->OnGuildMemberLogout(c_strName.c_str());
	}
	return true;
}

// GUILD_LIST: member records up to the end of the packet.
bool CPythonNetworkStream::__RecvGuildMemberList(uint8_t, CByteReader& rkPacket)
{
	CPythonGuild*     pkGuild     = Guild();
	CPythonMessenger* pkMessenger = Messenger();

	// There is no count: a record is 39 bytes (4 for the ID, five single bytes, 4 for the offer, 1
	// skipped, 25 for the name), so two members make a body of 78. A remainder shorter than a
	// record fails the packet.
	while (rkPacket.Left() > 0)
	{
		CPythonGuild::SGuildMember kMember;
		// The order of the reads is the order of the fields in the packet, and the || chain stops
		// at the first one that fails. The byte skipped before the name is part of the record and
		// must stay.
		if (!rkPacket.ReadU32(&kMember.dwPID) || !rkPacket.ReadU8(&kMember.byGrade) || !rkPacket.ReadU8(&kMember.byGeneralFlag) ||
		    !rkPacket.ReadU8(&kMember.byTournamentFlag) || !rkPacket.ReadU8(&kMember.byJob) || !rkPacket.ReadU8(&kMember.byLevel) ||
		    !rkPacket.ReadU32(&kMember.dwOffer) || !rkPacket.Skip(1) || !ReadPacketText(rkPacket, MEMBER_NAME_FIELD, &kMember.strName))
		{
			TraceError("Recv failed for Guild Member");
			// Members read before the broken record remain in the guild and the messenger, but the
			// page refreshes below are not reached.
			return false;
		}
		if (pkGuild)
			pkGuild->AppendMember(kMember);
		// The guild receives every record, the main player's included; only the messenger leaves
		// that one out.
		if (pkMessenger && kMember.strName != MainName())
			pkMessenger->AppendGuildMemberIfAbsent(kMember.strName.c_str());
		__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshTargetBoardByName", "(s)", kMember.strName.c_str());
	}
	// The pages are refreshed once after the loop, since they show the list as a whole, while the
	// target board above is told about each name.
	__RefreshGuildInfoPage();
	__RefreshGuildMemberPage();
	__RefreshMessenger();
	__RefreshCharacter();
	return true;
}

// GUILD_GRADE: the counted grades, their names and authorities.
bool CPythonNetworkStream::__RecvGuildGrades(uint8_t, CByteReader& rkPacket)
{
	CPythonGuild* pkGuild = Guild();

	uint8_t byCount = 0;
	if (!rkPacket.ReadU8(&byCount))
		return false;
	// A grade takes 11 bytes: its number, 9 for the name and 1 for the authority, so 15 grades and
	// the count make 166. The counter has the same type as the count and stops at 255 at the
	// latest without wrapping.
	for (uint8_t i = 0; i < byCount; ++i)
	{
		uint8_t byGrade = 0;
		CPythonGuild::SGuildGradeData kData;
		if (!rkPacket.ReadU8(&byGrade) || !ReadPacketText(rkPacket, GRADE_NAME_FIELD, &kData.strName) ||
		    !rkPacket.ReadU8(&kData.byAuthorityFlag))
			return false;
		// Each grade is stored as soon as it is read. If a later one is cut short, the earlier
		// ones keep their new data and neither refresh below runs.
		if (pkGuild)
			pkGuild->SetGradeData(byGrade, kData);
	}
	__RefreshGuildGradePage();
	__RefreshGuildMemberPageGradeComboBox();
	return true;
}

// GUILD_REMOVE: the main player leaves (the guild ends here) or another member does.
bool CPythonNetworkStream::__RecvGuildRemove(uint8_t, CByteReader& rkPacket)
{
	CPythonGuild*     pkGuild     = Guild();
	CPythonMessenger* pkMessenger = Messenger();

	uint32_t dwPID = 0;
	if (!rkPacket.ReadU32(&dwPID))
		return false;
	// This test has to come before the removal of an ordinary member: for the main player the
	// whole guild state goes, not one entry of it.
	if (pkGuild && pkGuild->IsMainPlayerMember(dwPID))
	{
		// The guild data is cleared first, then the window, the messenger's guild list and the
		// main character's guild follow. The refreshes come after the state they show has been
		// reset.
		pkGuild->Destroy();
		__CallPhaseWindow(PHASE_WINDOW_GAME, "DeleteGuild", "()");
		if (pkMessenger)
			pkMessenger->RemoveAllGuildMember();
		__SetMainCharacterGuild(0);
		__RefreshMessenger();
		__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshTargetBoard", "()");
		__RefreshCharacter();
	}
	else
	{
		const CPythonGuild::SGuildMember* c_pkMember = pkGuild ? pkGuild->GetMemberDataPtrByPID(dwPID) : nullptr;
		// The name is copied before RemoveMember below, because the record it comes from may no
		// longer exist afterwards, while the messenger and the target board still need the name.
		const std::string c_strName = c_pkMember ? c_pkMember->strName : std::string();
		if (c_pkMember && pkMessenger)
			pkMessenger->RemoveGuildMember(c_strName.c_str());
		if (pkGuild)
			pkGuild->RemoveMember(dwPID);
		// Called for an unknown player ID as well, then with an empty name.
		__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshTargetBoardByName", "(s)", c_strName.c_str());
		__RefreshGuildMemberPage();
	}
	Tracef(" <Remove> %d\n", int(dwPID));
	return true;
}

// GUILD_GRADE_NAME.
bool CPythonNetworkStream::__RecvGuildGradeName(uint8_t, CByteReader& rkPacket)
{
	CPythonGuild* pkGuild = Guild();

	uint8_t byGrade = 0;
	std::string strName;
	if (!rkPacket.ReadU8(&byGrade) || !ReadPacketText(rkPacket, GRADE_NAME_FIELD, &strName))
		return false;
	if (pkGuild)
		pkGuild->SetGradeName(byGrade, strName.c_str());
	// The script hears of the change after the guild has stored the name, so a window that asks
	// the guild finds the new one.
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshGuildGrade", "()");
	Tracef(" <Change Grade Name> %d, %s\n", int(byGrade), strName.c_str());
	__RefreshGuildGradePage();
	// The member page offers the grades by name in its combo box, so a renamed grade has to be
	// refreshed there as well.
	__RefreshGuildMemberPageGradeComboBox();
	return true;
}

// GUILD_GRADE_AUTH.
bool CPythonNetworkStream::__RecvGuildGradeAuthority(uint8_t, CByteReader& rkPacket)
{
	CPythonGuild* pkGuild = Guild();

	uint8_t byGrade = 0, byAuthority = 0;
	if (!rkPacket.ReadU8(&byGrade) || !rkPacket.ReadU8(&byAuthority))
		return false;
	// The authority byte is passed on whole; its bits are not interpreted here.
	if (pkGuild)
		pkGuild->SetGradeAuthority(byGrade, byAuthority);
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshGuildGrade", "()");
	Tracef(" <Change Grade Authority> %d, %d\n", int(byGrade), int(byAuthority));
	// Only the grade page follows: the grade names are unchanged, so the member page's combo box
	// is left alone.
	__RefreshGuildGradePage();
	return true;
}

// GUILD_INFO: the guild's counts, master, experience, level, name, money and land.
bool CPythonNetworkStream::__RecvGuildInfo(uint8_t, CByteReader& rkPacket)
{
	CPythonGuild* pkGuild = Guild();

	// The 43 bytes are read into locals first. A short packet therefore returns before anything is
	// stored, and the guild keeps its previous information complete.
	uint16_t wMemberCount = 0, wMaxMemberCount = 0;
	uint32_t dwGuildID = 0, dwMasterPID = 0, dwExp = 0, dwMoney = 0;
	uint8_t  byLevel = 0, byFlag = 0;
	std::string strName;
	if (!rkPacket.ReadU16(&wMemberCount) || !rkPacket.ReadU16(&wMaxMemberCount) || !rkPacket.ReadU32(&dwGuildID) ||
	    !rkPacket.ReadU32(&dwMasterPID) || !rkPacket.ReadU32(&dwExp) || !rkPacket.ReadU8(&byLevel) ||
	    !ReadPacketTextWhole(rkPacket, GUILD_NAME_FIELD, &strName) || !rkPacket.Skip(1) || !rkPacket.ReadU32(&dwMoney) ||
	    !rkPacket.ReadU8(&byFlag))
		return false;
	if (pkGuild)
	{
		pkGuild->SetRefreshFlag();
		// This is the one handler here that enables the guild; the others fill in or change data
		// without doing so.
		pkGuild->EnableGuild();
		// A reference into the guild's own record: the assignments below take effect directly and
		// need no call to store them.
		CPythonGuild::SGuildInfo& rkInfo = pkGuild->GetGuildInfoRef();
		rkInfo.dwCurrentMemberCount = wMemberCount;
		rkInfo.dwMaxMemberCount     = wMaxMemberCount;
		rkInfo.dwGuildID            = dwGuildID;
		rkInfo.dwMasterPID          = dwMasterPID;
		rkInfo.dwCurrentExperience  = dwExp;
		rkInfo.dwGuildLevel         = byLevel;
		rkInfo.dwGuildMoney         = dwMoney;
		rkInfo.dwHasLand            = byFlag;
		// std::string::copy writes no terminator, so the next line adds it after the characters
		// copied: at index 5 for a name of 5. For a name at the limit it lands at
		// GUILD_NAME_MAX_LEN, so the array needs one element more than that.
		strName.copy(rkInfo.szGuildName, CPythonGuild::GUILD_NAME_MAX_LEN);
		rkInfo.szGuildName[std::min<size_t>(strName.size(), CPythonGuild::GUILD_NAME_MAX_LEN)] = '\0';
	}
	__RefreshGuildInfoPage();
	return true;
}

// GUILD_COMMENTS: the counted board comments.
bool CPythonNetworkStream::__RecvGuildComments(uint8_t, CByteReader& rkPacket)
{
	CPythonGuild* pkGuild = Guild();

	uint8_t byCount = 0;
	if (!rkPacket.ReadU8(&byCount))
		return false;
	// The old comments go only once the count has been read, and before the new ones are added, so
	// the packet replaces the board. If an entry is cut short, the board holds the entries read up
	// to then and is not refreshed.
	if (pkGuild)
		pkGuild->ClearComment();
	for (uint8_t i = 0; i < byCount; ++i)
	{
		// An entry is 80 bytes: 4 for the ID, 25 for the writer and 51 for the text. Twelve
		// comments and the count make 961.
		uint32_t dwID = 0;
		std::string strWriter, strText;
		if (!rkPacket.ReadU32(&dwID) || !ReadPacketText(rkPacket, COMMENT_WRITER_FIELD, &strWriter) ||
		    !ReadPacketText(rkPacket, COMMENT_TEXT_FIELD, &strText))
			return false;
		if (pkGuild)
			pkGuild->AppendBoardComment(dwID, strWriter.c_str(), strText.c_str());
	}
	__RefreshGuildBoardPage();
	return true;
}

// GUILD_CHANGE_EXP.
bool CPythonNetworkStream::__RecvGuildExperience(uint8_t, CByteReader& rkPacket)
{
	CPythonGuild* pkGuild = Guild();

	uint8_t  byLevel = 0;
	uint32_t dwExp   = 0;
	if (!rkPacket.ReadU8(&byLevel) || !rkPacket.ReadU32(&dwExp))
		return false;
	if (pkGuild)
	{
		// Both values are new totals that replace the old ones, not amounts to add.
		pkGuild->GetGuildInfoRef().dwGuildLevel        = byLevel;
		pkGuild->GetGuildInfoRef().dwCurrentExperience = dwExp;
	}
	// The cast affects only the log line: an experience above 2147483647 prints as negative, while
	// the guild keeps the unsigned value.
	Tracef(" <ChangeEXP> %d, %d\n", int(byLevel), int(dwExp));
	__RefreshGuildInfoPage();
	return true;
}

// GUILD_CHANGE_MEMBER_GRADE, _GENERAL and _TOURNAMENT: one value of a member.
bool CPythonNetworkStream::__RecvGuildMemberChange(uint8_t bySubheader, CByteReader& rkPacket)
{
	CPythonGuild* pkGuild = Guild();

	uint32_t dwPID = 0;
	uint8_t  byValue = 0;
	// The three subheaders have the same 5-byte body; only the subheader tells which property of
	// the member the value belongs to.
	if (!rkPacket.ReadU32(&dwPID) || !rkPacket.ReadU8(&byValue))
		return false;
	// The last branch takes whatever is neither grade nor general flag. Another subheader routed
	// to this handler needs its own test, or it would change the tournament flag.
	if (bySubheader == GUILD_CHANGE_MEMBER_GRADE)
	{
		if (pkGuild)
			pkGuild->ChangeMemberGrade(dwPID, byValue);
		Tracef(" <ChangeMemberGrade> %d, %d\n", int(dwPID), int(byValue));
	}
	else if (bySubheader == GUILD_CHANGE_MEMBER_GENERAL)
	{
		if (pkGuild)
			pkGuild->ChangeMemberGeneralFlag(dwPID, byValue);
		Tracef(" <ChangeMemberGeneralFlag> %d, %d\n", int(dwPID), int(byValue));
	}
	else
	{
		if (pkGuild)
			pkGuild->ChangeMemberTournamentFlag(dwPID, byValue);
		Tracef(" <ChangeMemberTournamentFlag> %d, %d\n", int(dwPID), int(byValue));
	}
	__RefreshGuildMemberPage();
	return true;
}

// GUILD_SKILL_INFO.
bool CPythonNetworkStream::__RecvGuildSkillInfo(uint8_t, CByteReader& rkPacket)
{
	CPythonGuild* pkGuild = Guild();

	CPythonGuild::SGuildSkillData kSkill;
	// The reader fills the whole skill level array, so the array's declared size is part of the
	// packet layout: resizing it would shift the two guild point fields.
	if (!rkPacket.ReadU8(&kSkill.bySkillPoint) || !rkPacket.Read(kSkill.abySkillLevel) || !rkPacket.ReadU16(&kSkill.wGuildPoint) ||
	    !rkPacket.ReadU16(&kSkill.wMaxGuildPoint))
		return false;
	// The filled copy is assigned in one step after all reads succeeded, so a short packet leaves
	// the guild's skill data as it was.
	if (pkGuild)
		pkGuild->GetGuildSkillRef() = kSkill;
	Tracef(" <SkillInfo> %d / %d, %d\n", int(kSkill.bySkillPoint), int(kSkill.wGuildPoint), int(kSkill.wMaxGuildPoint));
	__RefreshGuildSkillPage();
	return true;
}

// GUILD_GUILD_INVITE: the invitation question.
bool CPythonNetworkStream::__RecvGuildInvite(uint8_t, CByteReader& rkPacket)
{
	uint32_t dwGuildID = 0;
	std::string strName;
	if (!rkPacket.ReadU32(&dwGuildID) || !ReadPacketTextWhole(rkPacket, GUILD_NAME_FIELD, &strName))
		return false;
	// Nothing is stored here, which is why no guild object is needed: the ID and name of the
	// inviting guild go straight to the window.
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RecvGuildInviteQuestion", "(is)", int(dwGuildID), strName.c_str());
	Tracef(" <Guild Invite> %d, %s\n", int(dwGuildID), strName.c_str());
	return true;
}

// GUILD_WAR: a war's declaration, start or end.
bool CPythonNetworkStream::__RecvGuildWar(uint8_t, CByteReader& rkPacket)
{
	CPythonGuild* pkGuild = Guild();

	uint32_t dwGuildA = 0, dwGuildB = 0;
	uint8_t  byType = 0, byState = 0;
	// The state follows the six values, so they have to be read for every state even though only a
	// received declaration uses them. The body is 34 bytes: two guild IDs, the type, 24 bytes of
	// values and the state.
	uint32_t adwValue[WAR_VALUE_COUNT] = {};
	if (!rkPacket.ReadU32(&dwGuildA) || !rkPacket.ReadU32(&dwGuildB) || !rkPacket.ReadU8(&byType))
		return false;
	for (uint32_t& rdw : adwValue)
		if (!rkPacket.ReadU32(&rdw))
			return false;
	if (!rkPacket.ReadU8(&byState))
		return false;
	switch (byState)
	{
	case GUILD_WAR_SEND_DECLARE:
		Tracef(" >> GUILD_SUBHEADER_GC_WAR : GUILD_WAR_SEND_DECLARE\n");
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_GuildWar_OnSendDeclare", "(i)", int(dwGuildB));
		break;
	case GUILD_WAR_RECV_DECLARE:
		Tracef(" >> GUILD_SUBHEADER_GC_WAR : GUILD_WAR_RECV_DECLARE\n");
		// Eight integers to match the format string: the other guild, the war type and the six
		// values in packet order.
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_GuildWar_OnRecvDeclare", "(iiiiiiii)", int(dwGuildB), int(byType),
		                  int(adwValue[0]), int(adwValue[1]), int(adwValue[2]), int(adwValue[3]), int(adwValue[4]),
		                  int(adwValue[5]));
		break;
	case GUILD_WAR_ON_WAR:
		Tracef(" >> GUILD_SUBHEADER_GC_WAR : GUILD_WAR_ON_WAR : %d, %d\n", int(dwGuildA), int(dwGuildB));
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_GuildWar_OnStart", "(ii)", int(dwGuildA), int(dwGuildB));
		// The second guild ID is the one treated as the enemy. GUILD_WAR_END removes the same
		// field again, so both states must keep using it.
		if (pkGuild)
			pkGuild->AddEnemyGuild(dwGuildB);
		break;
	case GUILD_WAR_END:
		Tracef(" >> GUILD_SUBHEADER_GC_WAR : GUILD_WAR_END\n");
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_GuildWar_OnEnd", "(ii)", int(dwGuildA), int(dwGuildB));
		if (pkGuild)
			pkGuild->RemoveEnemyGuild(dwGuildB);
		break;
	default:
		break;
	}
	return true;
}

// GUILD_GUILD_NAME: guild names up to the end of the packet.
bool CPythonNetworkStream::__RecvGuildNames(uint8_t, CByteReader& rkPacket)
{
	CPythonGuild* pkGuild = Guild();

	// Records of 24 bytes, an ID and a 20-byte name, follow one another without a count. Each name
	// is registered at once, so names before a broken record remain known.
	while (rkPacket.Left() > 0)
	{
		uint32_t dwGuildID = 0;
		std::string strName;
		if (!rkPacket.ReadU32(&dwGuildID) || !ReadPacketTextWhole(rkPacket, GUILD_NAME_FIELD, &strName))
			return false;
		if (pkGuild)
			pkGuild->RegisterGuildName(dwGuildID, strName.c_str());
	}
	return true;
}

// GUILD_GUILD_WAR_LIST and _END_LIST: the pairs at war, or no longer.
bool CPythonNetworkStream::__RecvGuildWarList(uint8_t bySubheader, CByteReader& rkPacket)
{
	while (rkPacket.Left() > 0)
	{
		uint32_t dwGuildA = 0, dwGuildB = 0;
		if (!rkPacket.ReadU32(&dwGuildA) || !rkPacket.ReadU32(&dwGuildB))
			return false;
		if (bySubheader == GUILD_GUILD_WAR_LIST)
		{
			Tracef(" >> GulidWarList [%d vs %d]\n", int(dwGuildA), int(dwGuildB));
			// The pair is stored before the text tails of both guilds are refreshed below, so the
			// refresh already works with the new war state; the same order holds for the removal.
			CInstanceBase::InsertGVGKey(dwGuildA, dwGuildB);
		}
		else
		{
			Tracef(" >> GulidWarEndList [%d vs %d]\n", int(dwGuildA), int(dwGuildB));
			CInstanceBase::RemoveGVGKey(dwGuildA, dwGuildB);
		}
		if (CPythonCharacterManager::IsInstance())
			CPythonCharacterManager::Instance().RefreshTextTailsOfGuilds(dwGuildA, dwGuildB);
	}
	return true;
}

// GUILD_WAR_POINT.
bool CPythonNetworkStream::__RecvGuildWarPoint(uint8_t, CByteReader& rkPacket)
{
	// Three 32-bit values, passed on in packet order; no guild state is changed here.
	uint32_t adwPoint[3] = {};
	for (uint32_t& rdw : adwPoint)
		if (!rkPacket.ReadU32(&rdw))
			return false;
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_GuildWar_OnRecvPoint", "(iii)", int(adwPoint[0]), int(adwPoint[1]),
	                  int(adwPoint[2]));
	return true;
}

// GUILD_MONEY_CHANGE.
bool CPythonNetworkStream::__RecvGuildMoney(uint8_t, CByteReader& rkPacket)
{
	CPythonGuild* pkGuild = Guild();

	uint32_t dwMoney = 0;
	if (!rkPacket.ReadU32(&dwMoney))
		return false;
	// The amount is the new balance and overwrites the stored one. The info page is refreshed
	// after that, so it shows the new figure.
	if (pkGuild)
		pkGuild->GetGuildInfoRef().dwGuildMoney = dwMoney;
	__RefreshGuildInfoPage();
	Tracef(" >> Guild Money Change : %d\n", int(dwMoney));
	return true;
}
