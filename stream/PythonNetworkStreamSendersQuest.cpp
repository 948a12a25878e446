// The game stream's answers to quests, dialogs and prompts, and the minor requests the scripts
// send (dice, the bet of a PvP war, the level request, the imperial war, the poll's answer). Each
// record is built whole in a buffer of its own and appended in one Send; on a full output buffer
// the sender writes its line and answers false. None of them waits for the main character.
#include "stream/PythonNetworkStream.h"
#include "net/PacketHeaders.h"

#include "base/Debug.h"
#include "net/PacketText.h"

#include <cstring>

namespace
{
	// BIND_SMS_SIZE is the sum 1 + 1 + 4 + 1 + 2 + 1 + 2 = 12 of the fields that
	// __SendBindSmsRecord writes.
	enum
	{
		QUEST_INPUT_FIELD             = 100,
		DICE_NAME_FIELD               = 25,	// the whole field may hold name characters
		BIND_SMS_SIZE                 = 12,
		BIND_SMS_SUB_CELLS            = 0,
		BIND_SMS_SUB_VALUE            = 1,
	};
}

bool CPythonNetworkStream::SendScriptAnswerPacket(int iAnswer)
{
	uint8_t     abyPacket[2];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_SCRIPT_ANSWER);
	// Only the low byte of the answer is sent: 257 goes out as 1 and -1 as 255.
	kWriter.WriteU8(uint8_t(iAnswer));
	return __SendRecord(kWriter, abyPacket, "Send Script Answer Packet Error");
}

bool CPythonNetworkStream::SendQuestInputStringPacket(const char* c_szText)
{
	// The record always has 101 bytes, however short the input is; a null text is sent as an empty
	// field.
	uint8_t     abyPacket[1 + QUEST_INPUT_FIELD];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_QUEST_INPUT_STRING);
	WritePacketText(kWriter, c_szText ? c_szText : "", QUEST_INPUT_FIELD);
	return __SendRecord(kWriter, abyPacket, "SendQuestInputStringPacket Error");
}

// Headers 31 and 32 share their layout and their lines.
bool CPythonNetworkStream::__SendConfirmRecord(uint8_t byHeader, uint8_t byAnswer, uint32_t dwPID)
{
	// The answer stands before the PID: offset 1 for the answer, offsets 2 to 5 for the PID.
	uint8_t     abyPacket[6];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(byHeader);
	kWriter.WriteU8(byAnswer);
	kWriter.WriteU32(dwPID);
	if (!__SendRecord(kWriter, abyPacket, "SendQuestConfirmPacket Error"))
		return false;
	// Reached only after a successful send. The header isn't printed, so the log doesn't tell a
	// dice confirmation from a quest's.
	Tracef(" SendQuestConfirmPacket : %d, %d", int(byAnswer), int(dwPID));
	return true;
}

bool CPythonNetworkStream::SendQuestConfirmPacket(uint8_t byAnswer, uint32_t dwPID)
{
	return __SendConfirmRecord(HEADER_CG_QUEST_CONFIRM, byAnswer, dwPID);
}

bool CPythonNetworkStream::SendDiceConfirmPacket(uint8_t byAnswer, uint32_t dwPID)
{
	return __SendConfirmRecord(HEADER_CG_DICE_CONFIRM, byAnswer, dwPID);
}

bool CPythonNetworkStream::SendSanalOpenPacket(uint8_t byValue)
{
	uint8_t     abyPacket[2];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_SANAL_OPEN);
	kWriter.WriteU8(byValue);
	// Shares its error text with the confirmations and with SendDagOpenPacket, so that line in a
	// log doesn't name the sender.
	return __SendRecord(kWriter, abyPacket, "SendQuestConfirmPacket Error");
}

bool CPythonNetworkStream::SendDagOpenPacket(uint8_t byFirst, uint8_t bySecond)
{
	uint8_t     abyPacket[3];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_DAG_OPEN);
	kWriter.WriteU8(byFirst);
	kWriter.WriteU8(bySecond);
	return __SendRecord(kWriter, abyPacket, "SendQuestConfirmPacket Error");
}

// Header 47: the subheader, four bytes (zero, or the value), then the two item positions.
bool CPythonNetworkStream::__SendBindSmsRecord(uint8_t bySub, uint32_t dwValue, uint8_t byFirstWindow, uint16_t wFirstCell,
                                               uint8_t bySecondWindow, uint16_t wSecondCell)
{
	// The offsets are 1 for the subheader, 2 to 5 for the value, 6 for the first window, 7 and 8
	// for its cell, 9 for the second window, 10 and 11 for its cell.
	uint8_t     abyPacket[BIND_SMS_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_ANSWER_BIND_SMS);
	kWriter.WriteU8(bySub);
	kWriter.WriteU32(dwValue);
	kWriter.WriteU8(byFirstWindow);
	kWriter.WriteU16(wFirstCell);
	kWriter.WriteU8(bySecondWindow);
	kWriter.WriteU16(wSecondCell);
	return __SendRecord(kWriter, abyPacket, "SendAnswerBindSms Packet Error");
}

bool CPythonNetworkStream::SendAnswerBindSmsPacket(uint8_t byFirstWindow, uint16_t wFirstCell, uint8_t bySecondWindow, uint16_t wSecondCell)
{
	// The zero fills the value's four bytes, so the positions stand at the same offsets in both
	// forms of the record.
	return __SendBindSmsRecord(BIND_SMS_SUB_CELLS, 0, byFirstWindow, wFirstCell, bySecondWindow, wSecondCell);
}

bool CPythonNetworkStream::SendAnswerBindSmsPacket2(uint32_t dwValue, uint8_t byFirstWindow, uint16_t wFirstCell, uint8_t bySecondWindow,
                                                    uint16_t wSecondCell)
{
	// The form that carries a value; its subheader is what tells a reader that the four bytes mean
	// something.
	return __SendBindSmsRecord(BIND_SMS_SUB_VALUE, dwValue, byFirstWindow, wFirstCell, bySecondWindow, wSecondCell);
}

bool CPythonNetworkStream::SendScriptButtonPacket(unsigned int iIndex)
{
	uint8_t     abyPacket[5];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_SCRIPT_BUTTON);
	kWriter.WriteU32(uint32_t(iIndex));
	return __SendRecord(kWriter, abyPacket, "Send Script Button Packet Error");
}

// ---- minor packets: no line unless given ----

bool CPythonNetworkStream::__SendMinorRecord(const CByteWriter& c_rkWriter, const uint8_t* c_pbRecord)
{
	// The length sent is the writer's position, so just the bytes written go out. A failure leaves
	// no line here; the caller has only the result to go by.
	return c_rkWriter.IsOk() && Send(int(c_rkWriter.Position()), c_pbRecord);
}

bool CPythonNetworkStream::SendMChangePacket(uint32_t dwValue)
{
	uint8_t     abyPacket[5];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_MCHANGE);
	kWriter.WriteU32(dwValue);
	return __SendMinorRecord(kWriter, abyPacket);
}

// The name takes up to all 25 bytes of its field, zero-filled after it.
bool CPythonNetworkStream::SendDicePacket(const char* c_szName, uint8_t byValue)
{
	const char*  c_szText = c_szName ? c_szName : "";
	// Looks at 25 bytes at most, so a longer name is cut there and no byte beyond them is read.
	const size_t c_uName  = strnlen(c_szText, DICE_NAME_FIELD);
	// 1 + 25 + 1 = 27 bytes, with the value always at offset 26.
	uint8_t      abyPacket[1 + DICE_NAME_FIELD + 1];
	CByteWriter  kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_DICE);
	kWriter.Write(c_szText, c_uName);
	// Fills the rest of the field so that the value keeps its offset and no unset stack bytes are
	// sent. "Knight" takes 6 bytes and 19 zeros; a name of 25 bytes gets no zero at all, so a
	// reader must go by the field's width.
	kWriter.WriteZeros(DICE_NAME_FIELD - c_uName);
	kWriter.WriteU8(byValue);
	return __SendMinorRecord(kWriter, abyPacket);
}

// The layout is the dice record's, byte for byte; only the header differs. A change to
// DICE_NAME_FIELD therefore alters both.
bool CPythonNetworkStream::SendRequestLevelPacket(const char* c_szName, uint8_t byValue)
{
	const char*  c_szText = c_szName ? c_szName : "";
	const size_t c_uName  = strnlen(c_szText, DICE_NAME_FIELD);
	uint8_t      abyPacket[1 + DICE_NAME_FIELD + 1];
	CByteWriter  kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_REQUEST_LEVEL);
	kWriter.Write(c_szText, c_uName);
	kWriter.WriteZeros(DICE_NAME_FIELD - c_uName);
	kWriter.WriteU8(byValue);
	return __SendMinorRecord(kWriter, abyPacket);
}

bool CPythonNetworkStream::SendPvpWarPacket(uint8_t byValue, uint32_t dwFirst, uint32_t dwSecond)
{
	// 1 + 1 + 4 + 4 bytes: the single byte at offset 1, the two values at 2 and 6.
	uint8_t     abyPacket[10];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_PVP_WAR);
	kWriter.WriteU8(byValue);
	kWriter.WriteU32(dwFirst);
	kWriter.WriteU32(dwSecond);
	return __SendMinorRecord(kWriter, abyPacket);
}

bool CPythonNetworkStream::SendSpcPacket(uint32_t dwValue)
{
	uint8_t     abyPacket[5];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_SPC);
	kWriter.WriteU32(dwValue);
	// Goes through __SendRecord, unlike the senders around it, because it has an error text to
	// hand over.
	return __SendRecord(kWriter, abyPacket, "SendSpc Error");
}

bool CPythonNetworkStream::SendImpWarSubPacket(uint8_t byValue)
{
	const uint8_t c_abyPacket[2] = {HEADER_CG_IMP_WAR_SUB, byValue};
	// The literal 2 must match the array's length; the poll's answer below relies on the same
	// pair.
	return Send(2, c_abyPacket);
}

bool CPythonNetworkStream::SendPollAnswerPacket(uint8_t byAnswer)
{
	const uint8_t c_abyPacket[2] = {HEADER_CG_POLL_ANSWER, byAnswer};
	return Send(2, c_abyPacket);
}
