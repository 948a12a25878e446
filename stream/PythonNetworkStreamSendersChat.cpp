// The game stream's whisper, messenger and party senders. Each builds its whole record in a
// buffer of its own and appends it in one Send, so a full output buffer leaves nothing of it.
#include "stream/PythonNetworkStream.h"
#include "net/PacketHeaders.h"

#include "base/ByteReader.h"
#include "base/Debug.h"
#include "game/PythonPlayer.h"
#include "net/PacketText.h"

#include <string_view>
#include <vector>

namespace
{
	// The record sizes are sums of their fields: the whisper head is 1 + 2 + 25 = 28 bytes, the
	// messenger's VID record 1 + 1 + 4 = 6 and its name record 1 + 1 + 24 = 26. The builders below
	// compare the writer's position with these totals, so a field width can't change without its
	// total. PACKET_SIZE_MAX is the most a 16-bit size field can hold.
	enum
	{
		WHISPER_HEAD_SIZE            = 28,	// header, total size, name field
		WHISPER_NAME_FIELD           = 25,
		WHISPER_TEXT_LIMIT           = 255,	// texts of this length and longer are refused
		MESSENGER_NAME_FIELD         = 24,
		MESSENGER_VID_SIZE           = 6,
		MESSENGER_NAME_SIZE          = 26,
		PACKET_SIZE_MAX              = 0xFFFF,
	};

	// The values go out as the second byte of the messenger record, so renumbering them changes
	// what is sent.
	enum EMessengerSub
	{
		MESSENGER_SUB_ADD_BLOCK_BY_VID  = 0,
		MESSENGER_SUB_ADD_BLOCK_BY_NAME = 1,
		MESSENGER_SUB_REMOVE_BLOCK      = 2,
		MESSENGER_SUB_ADD_BY_VID        = 3,
		MESSENGER_SUB_ADD_BY_NAME       = 4,
		MESSENGER_SUB_REMOVE            = 5,
	};
}

// Headers 19 and 107 share their form: total size, the target's name field, the text and its
// zero byte.
namespace
{
	// Sizes the vector to the exact total and fills it front to back. A text of 5 bytes gives 28 +
	// 5 + 1 = 34 bytes. When the total is too large, the vector is left as it came and nothing is
	// written.
	bool BuildTextRecord(uint8_t byHeader, const char* c_szName, std::string_view c_kText, std::vector<uint8_t>& rkRecord)
	{
		// The total counts the whole record, its own header and size field included, not just what
		// follows them.
		const size_t c_uTotal = WHISPER_HEAD_SIZE + c_kText.size() + 1;
		// The size is written as 16 bits, so a larger total would lose its high bits and no longer
		// match the record. The longest text that passes has 65535 - 29 = 65506 bytes.
		if (c_uTotal > size_t(PACKET_SIZE_MAX))
			return false;
		rkRecord.resize(c_uTotal);
		CByteWriter kWriter(rkRecord.data(), rkRecord.size());
		kWriter.WriteU8(byHeader);
		kWriter.WriteU16(uint16_t(c_uTotal));
		WritePacketText(kWriter, c_szName ? c_szName : "", WHISPER_NAME_FIELD);
		kWriter.Write(c_kText.data(), c_kText.size());
		kWriter.WriteU8(0);
		// The exact position is checked as well as the writer's state, so a name field of another
		// width than 25 can't go out under a wrong total.
		return kWriter.IsOk() && kWriter.Position() == c_uTotal;
	}
}

bool CPythonNetworkStream::SendWhisperPacket(const char* c_szName, const char* c_szText)
{
	// A null text counts as an empty one and still makes a record, of 29 bytes.
	const std::string_view c_kText = c_szText ? c_szText : "";
	// The limit counts bytes, not characters, and a long text is refused rather than cut. 254
	// bytes pass and make a record of 28 + 254 + 1 = 283 bytes; 255 don't.
	if (c_kText.size() >= size_t(WHISPER_TEXT_LIMIT))
		return false;
	std::vector<uint8_t> kRecord;
	return BuildTextRecord(HEADER_CG_WHISPER, c_szName, c_kText, kRecord) && Send(int(kRecord.size()), kRecord.data());
}

// Has no text limit of its own, unlike the whisper; the only bound is the 16-bit total that
// BuildTextRecord checks.
bool CPythonNetworkStream::SendMobileMessagePacket(const char* c_szName, const char* c_szText)
{
	std::vector<uint8_t> kRecord;
	return BuildTextRecord(HEADER_CG_MOBILE_MESSAGE, c_szName, c_szText ? c_szText : "", kRecord) &&
	       Send(int(kRecord.size()), kRecord.data());
}

// ---------------------------------------------------------------------------------------------
// Header 67: the messenger

namespace
{
	// Expects a fresh writer: the position is compared with the full record size, so bytes written
	// beforehand would make it answer false.
	bool WriteMessengerVID(CByteWriter& rkWriter, uint8_t bySub, uint32_t dwVID)
	{
		rkWriter.WriteU8(HEADER_CG_MESSENGER);
		rkWriter.WriteU8(bySub);
		rkWriter.WriteU32(dwVID);
		return rkWriter.IsOk() && rkWriter.Position() == MESSENGER_VID_SIZE;
	}

	// The name form of the record above, under the same demand for a fresh writer. A null name is
	// sent as an empty field.
	bool WriteMessengerName(CByteWriter& rkWriter, uint8_t bySub, const char* c_szName)
	{
		rkWriter.WriteU8(HEADER_CG_MESSENGER);
		rkWriter.WriteU8(bySub);
		WritePacketText(rkWriter, c_szName ? c_szName : "", MESSENGER_NAME_FIELD);
		return rkWriter.IsOk() && rkWriter.Position() == MESSENGER_NAME_SIZE;
	}
}

bool CPythonNetworkStream::SendMessengerAddBlockByVIDPacket(uint32_t dwVID)
{
	uint8_t     abyPacket[MESSENGER_VID_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	return WriteMessengerVID(kWriter, MESSENGER_SUB_ADD_BLOCK_BY_VID, dwVID) && Send(MESSENGER_VID_SIZE, abyPacket);
}

// True means that the record was appended, not that the server agreed. The script's refresh and
// the trace line follow only then.
bool CPythonNetworkStream::SendMessengerAddBlockByNamePacket(const char* c_szName)
{
	uint8_t     abyPacket[MESSENGER_NAME_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	// The build is tested first, so an incomplete record never reaches Send.
	if (!WriteMessengerName(kWriter, MESSENGER_SUB_ADD_BLOCK_BY_NAME, c_szName) || !Send(MESSENGER_NAME_SIZE, abyPacket))
		return false;
	__CallHandler("RefreshTargetBoard", "()");
	Tracef(" SendMessengerAddBlockByNamePacket : %s\n", c_szName ? c_szName : "");
	return true;
}

// Only c_szName goes into the record. c_szBoardName stays on the client and tells the script which
// target board to refresh.
bool CPythonNetworkStream::SendMessengerRemoveBlockPacket(const char* c_szName, const char* c_szBoardName)
{
	uint8_t     abyPacket[MESSENGER_NAME_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	if (!WriteMessengerName(kWriter, MESSENGER_SUB_REMOVE_BLOCK, c_szName) || !Send(MESSENGER_NAME_SIZE, abyPacket))
		return false;
	// The "(s)" format makes None of a null pointer in Python, so an empty string stands in and
	// the handler gets a string in either case.
	__CallHandler("RefreshTargetBoardByName", "(s)", c_szBoardName ? c_szBoardName : "");
	return true;
}

bool CPythonNetworkStream::SendMessengerAddByVIDPacket(uint32_t dwVID)
{
	uint8_t     abyPacket[MESSENGER_VID_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	return WriteMessengerVID(kWriter, MESSENGER_SUB_ADD_BY_VID, dwVID) && Send(MESSENGER_VID_SIZE, abyPacket);
}

// Unlike the block by name, this one calls no script handler; success only leaves a trace line.
bool CPythonNetworkStream::SendMessengerAddByNamePacket(const char* c_szName)
{
	uint8_t     abyPacket[MESSENGER_NAME_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	if (!WriteMessengerName(kWriter, MESSENGER_SUB_ADD_BY_NAME, c_szName) || !Send(MESSENGER_NAME_SIZE, abyPacket))
		return false;
	Tracef(" SendMessengerAddByNamePacket : %s\n", c_szName ? c_szName : "");
	return true;
}

// Works as the removal of a block does, with another subheader: the board name is for the local
// refresh alone.
bool CPythonNetworkStream::SendMessengerRemovePacket(const char* c_szName, const char* c_szBoardName)
{
	uint8_t     abyPacket[MESSENGER_NAME_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	if (!WriteMessengerName(kWriter, MESSENGER_SUB_REMOVE, c_szName) || !Send(MESSENGER_NAME_SIZE, abyPacket))
		return false;
	__CallHandler("RefreshTargetBoardByName", "(s)", c_szBoardName ? c_szBoardName : "");
	return true;
}

// ---------------------------------------------------------------------------------------------
// Headers 72 to 76 and 78: the party

bool CPythonNetworkStream::SendPartyInvitePacket(uint32_t dwVID)
{
	// One header byte and the four bytes of the VID.
	uint8_t     abyPacket[5];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_PARTY_INVITE);
	kWriter.WriteU32(dwVID);
	// An incomplete record and a refused Send end alike, with the error line and false. The other
	// party senders that use a writer follow the same pattern.
	if (!kWriter.IsOk() || !Send(int(sizeof(abyPacket)), abyPacket))
	{
		Tracenf("CPythonNetworkStream::SendPartyInvitePacket [%ud] - PACKET SEND ERROR", dwVID);
		return false;
	}
	Tracef(" << SendPartyInvitePacket : %d\n", int(dwVID));
	return true;
}

bool CPythonNetworkStream::SendPartyInviteAnswerPacket(uint32_t dwLeaderVID, uint8_t byAccept)
{
	uint8_t     abyPacket[6];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_PARTY_INVITE_ANSWER);
	kWriter.WriteU32(dwLeaderVID);
	kWriter.WriteU8(byAccept);
	if (!kWriter.IsOk() || !Send(int(sizeof(abyPacket)), abyPacket))
	{
		Tracenf("CPythonNetworkStream::SendPartyInviteAnswerPacket [%ud %ud] - PACKET SEND ERROR", dwLeaderVID, unsigned(byAccept));
		return false;
	}
	Tracef(" << SendPartyInviteAnswerPacket : %d, %d\n", int(dwLeaderVID), int(byAccept));
	return true;
}

bool CPythonNetworkStream::SendPartyRemovePacket(uint32_t dwPID)
{
	uint8_t     abyPacket[5];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_PARTY_REMOVE);
	kWriter.WriteU32(dwPID);
	if (!kWriter.IsOk() || !Send(int(sizeof(abyPacket)), abyPacket))
	{
		Tracenf("CPythonNetworkStream::SendPartyRemovePacket [%ud] - PACKET SEND ERROR", dwPID);
		return false;
	}
	Tracef(" << SendPartyRemovePacket : %d\n", int(dwPID));
	return true;
}

// The record is 1 + 4 + 1 + 1 = 7 bytes, with the state at offset 5 and the flag at offset 6.
bool CPythonNetworkStream::SendPartySetStatePacket(uint32_t dwPID, uint8_t byState, uint8_t byFlag)
{
	uint8_t     abyPacket[7];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_PARTY_SET_STATE);
	kWriter.WriteU32(dwPID);
	kWriter.WriteU8(byState);
	kWriter.WriteU8(byFlag);
	if (!kWriter.IsOk() || !Send(int(sizeof(abyPacket)), abyPacket))
	{
		Tracenf("CPythonNetworkStream::SendPartySetStatePacket(%ud, %ud) - PACKET SEND ERROR", dwPID, unsigned(byState));
		return false;
	}
	Tracef(" << SendPartySetStatePacket : %d, %d, %d\n", int(dwPID), int(byState), int(byFlag));
	return true;
}

// Here the single byte comes before the 32-bit value, the reverse of the invitation's answer: the
// skill is at offset 1 and the VID at 2 to 5. Both records have 6 bytes, so their size wouldn't
// reveal a swap.
bool CPythonNetworkStream::SendPartyUseSkillPacket(uint8_t bySkill, uint32_t dwVID)
{
	uint8_t     abyPacket[6];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_PARTY_USE_SKILL);
	kWriter.WriteU8(bySkill);
	kWriter.WriteU32(dwVID);
	if (!kWriter.IsOk() || !Send(int(sizeof(abyPacket)), abyPacket))
	{
		Tracenf("CPythonNetworkStream::SendPartyUseSkillPacket(%ud, %ud) - PACKET SEND ERROR", unsigned(bySkill), dwVID);
		return false;
	}
	Tracef(" << SendPartyUseSkillPacket : %d, %d\n", int(bySkill), int(dwVID));
	return true;
}

bool CPythonNetworkStream::SendPartyParameterPacket(uint8_t byDistributeMode)
{
	// Two single bytes need no writer, as no value wider than a byte has to be laid out.
	const uint8_t c_abyPacket[2] = {HEADER_CG_PARTY_PARAMETER, byDistributeMode};
	if (!Send(int(sizeof(c_abyPacket)), c_abyPacket))
	{
		Tracenf("CPythonNetworkStream::SendPartyParameterPacket(%d) - PACKET SEND ERROR", int(byDistributeMode));
		return false;
	}
	Tracef(" << SendPartyParameterPacket : %d\n", int(byDistributeMode));
	return true;
}

// Leaving has no record of its own: the player is removed from the party through the same request
// that removes another member.
bool CPythonNetworkStream::SendPartyExitPacket()
{
	CPythonPlayer* pkPlayer = CPythonPlayer::InstancePtr();
	if (!pkPlayer)
		return false;
	uint32_t dwPID = 0;
	// The removal names a member by PID, while the main character is known here by VID. If the
	// lookup fails, nothing is sent and no line is written.
	if (!pkPlayer->PartyMemberVIDToPID(pkPlayer->GetMainCharacterIndex(), &dwPID))
		return false;
	return SendPartyRemovePacket(dwPID);
}
