// The game stream's guild requests: header 80 with its subheaders (members, grades, the offer,
// the board, skills, flags, the invitation's answer, the guild's money) and header 81 (the name
// of a guild to found). Each record is built whole and appended in one Send, so a full output
// buffer leaves nothing of it; none waits for the main character.
#include "stream/PythonNetworkStream.h"
#include "net/PacketHeaders.h"

#include "base/ByteReader.h"
#include "base/Debug.h"
#include "base/Timer.h"
#include "net/PacketText.h"

#include <string_view>
#include <vector>

namespace
{
	// The two name fields set the sizes of their records: 3 + 9 = 12 bytes for a grade's name and
	// 1 + 21 = 22 for a guild's.
	enum
	{
		GUILD_GRADE_NAME_FIELD      = 9,
		GUILD_MAKE_NAME_FIELD       = 21,
		// A comment's length byte counts its text and the zero byte: longer texts are cut so
		// that the byte always counts what follows it.
		GUILD_COMMENT_TEXT_MAX      = 254,
		GUILD_REFRESH_COMMENTS_MS   = 1000,
	};

	// These numbers are the second byte of each header 80 record, so they are part of the protocol
	// and can't be reordered freely.
	enum EGuildSenderSub
	{
		GUILD_SUB_ADD_MEMBER            = 0,
		GUILD_SUB_REMOVE_MEMBER         = 1,
		GUILD_SUB_CHANGE_GRADE_NAME     = 2,
		GUILD_SUB_CHANGE_GRADE_AUTH     = 3,
		GUILD_SUB_OFFER                 = 4,
		GUILD_SUB_POST_COMMENT          = 5,
		GUILD_SUB_DELETE_COMMENT        = 6,
		GUILD_SUB_REFRESH_COMMENT       = 7,
		GUILD_SUB_CHANGE_MEMBER_GRADE   = 8,
		GUILD_SUB_USE_SKILL             = 9,
		GUILD_SUB_CHANGE_MEMBER_GENERAL = 10,
		GUILD_SUB_CHANGE_MEMBER_TOURNAMENT = 11,
		GUILD_SUB_INVITE_ANSWER         = 12,
		GUILD_SUB_CHARGE_GSP            = 13,
		GUILD_SUB_DEPOSIT_MONEY         = 14,
		GUILD_SUB_WITHDRAW_MONEY        = 15,
	};
}

// The guild record of one subheader and a 32-bit value (subheaders 0, 1, 4, 6, 13, 14, 15).
bool CPythonNetworkStream::__SendGuildValueRecord(uint8_t bySub, uint32_t dwValue)
{
	// Header, subheader and value: 1 + 1 + 4 bytes.
	uint8_t     abyPacket[6];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_GUILD);
	kWriter.WriteU8(bySub);
	kWriter.WriteU32(dwValue);
	// The last argument is where SendAnswerMakeGuildPacket hands over its error text; the header
	// 80 records that go through __SendRecord give none.
	return __SendRecord(kWriter, abyPacket, nullptr);
}

// The guild record of one subheader, a 32-bit value and a byte (subheaders 8, 10, 11, 12).
bool CPythonNetworkStream::__SendGuildValueFlagRecord(uint8_t bySub, uint32_t dwValue, uint8_t byFlag)
{
	// The layout of the value record with one byte more, at offset 6.
	uint8_t     abyPacket[7];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_GUILD);
	kWriter.WriteU8(bySub);
	kWriter.WriteU32(dwValue);
	kWriter.WriteU8(byFlag);
	return __SendRecord(kWriter, abyPacket, nullptr);
}

bool CPythonNetworkStream::SendGuildAddMemberPacket(uint32_t dwVID)
{
	if (!__SendGuildValueRecord(GUILD_SUB_ADD_MEMBER, dwVID))
		return false;
	Tracef(" SendGuildAddMemberPacket\n");
	return true;
}

// Takes a PID where adding a member takes a VID. Both travel in the same 32-bit slot, so nothing
// here would catch the wrong kind of number.
bool CPythonNetworkStream::SendGuildRemoveMemberPacket(uint32_t dwPID)
{
	if (!__SendGuildValueRecord(GUILD_SUB_REMOVE_MEMBER, dwPID))
		return false;
	Tracef(" SendGuildRemoveMemberPacket %d\n", int(dwPID));
	return true;
}

// The name goes into a field of fixed width, so the record has 12 bytes whatever the name's
// length. The trace line prints the argument as it was passed, not the field as it was written.
bool CPythonNetworkStream::SendGuildChangeGradeNamePacket(uint8_t byGrade, const char* c_szName)
{
	uint8_t     abyPacket[3 + GUILD_GRADE_NAME_FIELD];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_GUILD);
	kWriter.WriteU8(GUILD_SUB_CHANGE_GRADE_NAME);
	kWriter.WriteU8(byGrade);
	WritePacketText(kWriter, c_szName ? c_szName : "", GUILD_GRADE_NAME_FIELD);
	if (!__SendRecord(kWriter, abyPacket, nullptr))
		return false;
	Tracef(" SendGuildChangeGradeNamePacket %d, %s\n", int(byGrade), c_szName ? c_szName : "");
	return true;
}

bool CPythonNetworkStream::SendGuildChangeGradeAuthorityPacket(uint8_t byGrade, uint8_t byAuthority)
{
	// All four fields are single bytes, so the array is the finished record and goes straight to
	// Send.
	const uint8_t c_abyPacket[4] = {HEADER_CG_GUILD, GUILD_SUB_CHANGE_GRADE_AUTH, byGrade, byAuthority};
	if (!Send(int(sizeof(c_abyPacket)), c_abyPacket))
		return false;
	Tracef(" SendGuildChangeGradeAuthorityPacket %d, %d\n", int(byGrade), int(byAuthority));
	return true;
}

bool CPythonNetworkStream::SendGuildOfferPacket(uint32_t dwExperience)
{
	if (!__SendGuildValueRecord(GUILD_SUB_OFFER, dwExperience))
		return false;
	Tracef(" SendGuildOfferPacket %d\n", int(dwExperience));
	return true;
}

// A text that is too long is cut and still sent, with true as the answer, whereas a whisper that
// is too long is refused. The caller isn't told of the cut.
bool CPythonNetworkStream::SendGuildPostCommentPacket(const char* c_szText)
{
	std::string_view kText = c_szText ? c_szText : "";
	// A text of 300 bytes keeps its first 254, which makes a record of 3 + 254 + 1 = 258 bytes.
	// The cut counts bytes, so it can fall inside a multi-byte character.
	if (kText.size() > size_t(GUILD_COMMENT_TEXT_MAX))
		kText = kText.substr(0, GUILD_COMMENT_TEXT_MAX);
	std::vector<uint8_t> kRecord(3 + kText.size() + 1);
	CByteWriter          kWriter(kRecord.data(), kRecord.size());
	kWriter.WriteU8(HEADER_CG_GUILD);
	kWriter.WriteU8(GUILD_SUB_POST_COMMENT);
	// At the limit this is 254 + 1 = 255, the most a byte holds; one more would wrap to 0. An
	// empty text gives a length of 1 and a record of 4 bytes.
	kWriter.WriteU8(uint8_t(kText.size() + 1));
	kWriter.Write(kText.data(), kText.size());
	kWriter.WriteU8(0);
	if (!__SendRecord(kWriter, kRecord.data(), nullptr))
		return false;
	// The view has no zero byte of its own after a cut, and %s on its pointer would print the
	// uncut text. The temporary string ends where the sent text ends.
	Tracef(" SendGuildPostCommentPacket %d, %s\n", int(kText.size() + 1), std::string(kText).c_str());
	return true;
}

bool CPythonNetworkStream::SendGuildDeleteCommentPacket(uint32_t dwCommentID)
{
	if (!__SendGuildValueRecord(GUILD_SUB_DELETE_COMMENT, dwCommentID))
		return false;
	Tracef(" SendGuildDeleteCommentPacket %d\n", int(dwCommentID));
	return true;
}

// At most one request a second (the first always goes); one asked within the second answers
// true and sends nothing.
bool CPythonNetworkStream::SendGuildRefreshCommentsPacket(uint32_t dwHighestIndex)
{
	// Read once, so that the check and the stored time use the same moment.
	const uint32_t c_dwNow = ElapsedMSec();
	// The flag comes first because a stored time alone couldn't tell that no request has gone yet.
	// The unsigned difference stays right when the counter wraps: from 0xFFFFFF00 to 0x00000100 it
	// is 512 ms. At 999 ms the request is held back, at 1000 ms it goes.
	if (m_bGuildCommentsRefreshed && c_dwNow - m_dwGuildCommentsRefreshTime < uint32_t(GUILD_REFRESH_COMMENTS_MS))
		return true;
	// Only the header and subheader are sent; dwHighestIndex appears in the trace line alone.
	const uint8_t c_abyPacket[2] = {HEADER_CG_GUILD, GUILD_SUB_REFRESH_COMMENT};
	if (!Send(int(sizeof(c_abyPacket)), c_abyPacket))
		return false;
	// Stored only after a successful Send, so a refused request can be tried again at once instead
	// of waiting out the second.
	m_bGuildCommentsRefreshed    = true;
	m_dwGuildCommentsRefreshTime = c_dwNow;
	Tracef(" SendGuildRefreshCommentPacket %d\n", int(dwHighestIndex));
	return true;
}

bool CPythonNetworkStream::SendGuildChangeMemberGradePacket(uint32_t dwPID, uint8_t byGrade)
{
	if (!__SendGuildValueFlagRecord(GUILD_SUB_CHANGE_MEMBER_GRADE, dwPID, byGrade))
		return false;
	Tracef(" SendGuildChangeMemberGradePacket %d, %d\n", int(dwPID), int(byGrade));
	return true;
}

bool CPythonNetworkStream::SendGuildUseSkillPacket(uint32_t dwSkillID, uint32_t dwTargetVID)
{
	// Two 32-bit values fit neither shared helper, so the record is built here: 1 + 1 + 4 + 4 = 10
	// bytes, the skill at offset 2 and the target at offset 6.
	uint8_t     abyPacket[10];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_GUILD);
	kWriter.WriteU8(GUILD_SUB_USE_SKILL);
	kWriter.WriteU32(dwSkillID);
	kWriter.WriteU32(dwTargetVID);
	if (!__SendRecord(kWriter, abyPacket, nullptr))
		return false;
	Tracef(" SendGuildUseSkillPacket %d, %d\n", int(dwSkillID), int(dwTargetVID));
	return true;
}

bool CPythonNetworkStream::SendGuildChangeMemberGeneralPacket(uint32_t dwPID, uint8_t byFlag)
{
	if (!__SendGuildValueFlagRecord(GUILD_SUB_CHANGE_MEMBER_GENERAL, dwPID, byFlag))
		return false;
	Tracef(" SendGuildChangeMemberGeneralFlagPacket %d, %d\n", int(dwPID), int(byFlag));
	return true;
}

// Its success line is word for word the general flag's.
bool CPythonNetworkStream::SendGuildChangeMemberTournamentPacket(uint32_t dwPID, uint8_t byFlag)
{
	// On the wire only the subheader, 11 instead of 10, sets this record apart from the general
	// flag's.
	if (!__SendGuildValueFlagRecord(GUILD_SUB_CHANGE_MEMBER_TOURNAMENT, dwPID, byFlag))
		return false;
	Tracef(" SendGuildChangeMemberGeneralFlagPacket %d, %d\n", int(dwPID), int(byFlag));
	return true;
}

bool CPythonNetworkStream::SendGuildInviteAnswerPacket(uint32_t dwGuildID, uint8_t byAnswer)
{
	// The guild's number takes the slot that holds a PID in the other records of this form.
	if (!__SendGuildValueFlagRecord(GUILD_SUB_INVITE_ANSWER, dwGuildID, byAnswer))
		return false;
	Tracef(" SendGuildInviteAnswerPacket %d, %d\n", int(dwGuildID), int(byAnswer));
	return true;
}

bool CPythonNetworkStream::SendGuildChargeGSPPacket(uint32_t dwAmount)
{
	if (!__SendGuildValueRecord(GUILD_SUB_CHARGE_GSP, dwAmount))
		return false;
	Tracef(" SendGuildChargeGSPPacket %d\n", int(dwAmount));
	return true;
}

// The amount goes out as given, zero included; this sender compares it with nothing. The same
// holds for the withdrawal and the GSP charge.
bool CPythonNetworkStream::SendGuildDepositMoneyPacket(uint32_t dwAmount)
{
	if (!__SendGuildValueRecord(GUILD_SUB_DEPOSIT_MONEY, dwAmount))
		return false;
	Tracef(" SendGuildDepositMoneyPacket %d\n", int(dwAmount));
	return true;
}

bool CPythonNetworkStream::SendGuildWithdrawMoneyPacket(uint32_t dwAmount)
{
	if (!__SendGuildValueRecord(GUILD_SUB_WITHDRAW_MONEY, dwAmount))
		return false;
	Tracef(" SendGuildWithdrawMoneyPacket %d\n", int(dwAmount));
	return true;
}

bool CPythonNetworkStream::SendAnswerMakeGuildPacket(const char* c_szName)
{
	// Header 81 has no subheader, so the name field starts at offset 1.
	uint8_t     abyPacket[1 + GUILD_MAKE_NAME_FIELD];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_ANSWER_MAKE_GUILD);
	WritePacketText(kWriter, c_szName ? c_szName : "", GUILD_MAKE_NAME_FIELD);
	return __SendRecord(kWriter, abyPacket, "SendAnswerMakeGuild Packet Error");
}
