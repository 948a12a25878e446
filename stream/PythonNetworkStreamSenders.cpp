// The game stream's login, selection and loading-report senders. Each builds its whole record in
// a buffer of its own and appends it in one Send, so a full output buffer leaves nothing of it.
#include "stream/PythonNetworkStream.h"
#include "net/PacketHeaders.h"
#include "stream/NetworkSettings.h"

#include "base/Locale.h"
#include "base/Debug.h"
#include "base/PathStrings.h"
#include "game/InstanceBase.h"
#include "net/AccountConnector.h"
#include "net/DeviceInfo.h"
#include "net/PacketText.h"

#include <sodium.h>

#include <cstdio>
#include <string_view>

namespace
{
	// The record sizes are sums of their fields: LOGIN_SIZE is 1 + 31 + 17 + 256 = 305,
	// LOGIN_BY_KEY_SIZE is 1 + 31 + 4 + 46 + 16 = 98 and MOTION_REPORT_SIZE is 1 + 25 + 31 = 57. A
	// changed field must change its sum too.
	enum
	{
		CHAT_HEAD_SIZE                = 4,
		CHAT_TEXT_LIMIT               = 512,	// texts of this length and longer are not sent
		LOGIN_SIZE                    = 305,
		LOGIN_BY_KEY_SIZE             = 98,
		ID_FIELD                      = 31,
		PASSWORD_FIELD                = 17,
		NAME_FIELD                    = 25,
		PRIVATE_CODE_FIELD            = 8,
		REPORT_TEXT_FIELD             = 33,
		MOTION_REPORT_SIZE            = 57,
		MOTION_REPORT_NAME_FIELD      = 25,	// the whole field may hold name characters
		MOTION_REPORT_TEXT_FIELD      = 31,	// at most 30 characters and a zero
		DEVICE_TEXT_FIELD             = 512,
		OPAQUE_LOGIN_BY_KEY_BYTES     = 46,
	};
}

bool CPythonNetworkStream::SendLoginPacket(const char* c_szID, const char* c_szPassword)
{
	uint8_t     abyPacket[LOGIN_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_LOGIN);
	WritePacketText(kWriter, c_szID ? c_szID : "", ID_FIELD);
	WritePacketText(kWriter, c_szPassword ? c_szPassword : "", PASSWORD_FIELD);
	kWriter.WriteZeros(256);
	const bool bSent = __SendRecord(kWriter, abyPacket, "SendLogin Error");
	// The buffer still holds the password. sodium_memzero is used because a plain memset of a
	// buffer that is not read again may be optimised away. The result is kept in bSent so that the
	// wipe runs on failure too.
	sodium_memzero(abyPacket, sizeof(abyPacket));
	return bSent;
}

// Expects m_dwLoginKey to be set; EnterPhaseLogin calls it only for a nonzero key. The ID
// identifies the account and no password is written.
bool CPythonNetworkStream::SendLoginByKeyPacket(const char* c_szID)
{
	uint8_t     abyPacket[LOGIN_BY_KEY_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_LOGIN2);
	WritePacketText(kWriter, c_szID ? c_szID : "", ID_FIELD);
	kWriter.WriteU32(m_dwLoginKey);
	kWriter.WriteZeros(OPAQUE_LOGIN_BY_KEY_BYTES);	// no server defines these bytes yet
	// GetLoginRandomValue has to supply at least 16 bytes, which close the record.
	kWriter.Write(GetLoginRandomValue(), 16);
	const bool bSent = __SendRecord(kWriter, abyPacket, "SendLogin Error");
	sodium_memzero(abyPacket, sizeof(abyPacket));
	// Only a record that was accepted is followed by __SendInternal.
	if (bSent)
		__SendInternal();
	return bSent;
}

bool CPythonNetworkStream::SendCreateCharacterPacket(uint8_t bySlot, const char* c_szName, uint8_t byRace, uint8_t byShape,
                                                     uint8_t byStat1, uint8_t byStat2, uint8_t byStat3, uint8_t byStat4)
{
	// 1 + 1 + 25 + 2 + 5 = 34 bytes: the race is widened to 16 bits, shape and the four stats take
	// a byte each.
	uint8_t     abyPacket[34];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_CHARACTER_CREATE);
	kWriter.WriteU8(bySlot);
	WritePacketText(kWriter, c_szName ? c_szName : "", NAME_FIELD);
	kWriter.WriteU16(byRace);
	kWriter.WriteU8(byShape);
	kWriter.WriteU8(byStat1);
	kWriter.WriteU8(byStat2);
	kWriter.WriteU8(byStat3);
	kWriter.WriteU8(byStat4);
	return __SendRecord(kWriter, abyPacket, "Failed to SendCreateCharacterPacket");
}

bool CPythonNetworkStream::SendDestroyCharacterPacket(uint8_t bySlot, const char* c_szPrivateCode)
{
	uint8_t     abyPacket[10];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_CHARACTER_DELETE);
	kWriter.WriteU8(bySlot);
	WritePacketText(kWriter, c_szPrivateCode ? c_szPrivateCode : "", PRIVATE_CODE_FIELD);
	const bool bSent = __SendRecord(kWriter, abyPacket, "SendDestroyCharacterPacket");
	// The private code is wiped from the stack like the password in SendLoginPacket, after the
	// send has taken its copy.
	sodium_memzero(abyPacket, sizeof(abyPacket));
	return bSent;
}

bool CPythonNetworkStream::SendSelectCharacterPacket(uint8_t bySlot)
{
	uint8_t     abyPacket[2];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_CHARACTER_SELECT);
	kWriter.WriteU8(bySlot);
	return __SendRecord(kWriter, abyPacket, "SendSelectCharacterPacket - Error");
}

// A bare header byte, so Send is called directly without a writer, and __SendInternal follows at
// once.
bool CPythonNetworkStream::SendEnterGamePacket()
{
	const uint8_t c_byHeader = HEADER_CG_ENTERGAME;
	if (!Send(1, &c_byHeader))
	{
		Tracen("Send EnterFrontGamePacket");
		return false;
	}
	__SendInternal();
	return true;
}

bool CPythonNetworkStream::SendSelectEmpirePacket(uint8_t byEmpire)
{
	uint8_t     abyPacket[2];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_EMPIRE);
	kWriter.WriteU8(byEmpire);
	if (!__SendRecord(kWriter, abyPacket, "SendSelectEmpirePacket - Error"))
		return false;
	// Stored only after the record was accepted. EnterPhaseSelect reads this value to choose
	// between the empire screen and the character list.
	m_dwEmpireID = byEmpire;
	return true;
}

// The slot goes out here, but the answer names the character by ID; __RecvChangeNamePacket finds
// the slot again.
bool CPythonNetworkStream::SendChangeNamePacket(uint8_t bySlot, const char* c_szName)
{
	uint8_t     abyPacket[27];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_CHANGE_NAME);
	kWriter.WriteU8(bySlot);
	WritePacketText(kWriter, c_szName ? c_szName : "", NAME_FIELD);
	return __SendRecord(kWriter, abyPacket, "Failed to SendChangeNamePacket");
}

// Sends up to three separate records after the main character packet. Each failure is only traced
// and the next record is still tried, so the answer is true in every case.
bool CPythonNetworkStream::SendClientReportPacket()
{
	// The program file's own name, in the server's backslash form.
	std::string       strProgram = GetExecutablePath();
	const size_t      uSlash     = strProgram.find_last_of("/\\");
	// Without a separator the whole text is already the file name.
	if (uSlash != std::string::npos)
		strProgram = strProgram.substr(uSlash + 1);
	for (char& rc : strProgram)
		if (rc == '/')
			rc = '\\';

	// One flag picks both the header and the second text, so the two always match: release text
	// under the EU header, build time under the other.
	const bool c_bEurope = IsLocaleEurope() && !IsVeskLocale();
	uint8_t     abyReport[1 + 2 * REPORT_TEXT_FIELD];
	CByteWriter kReport(abyReport, sizeof(abyReport));
	kReport.WriteU8(c_bEurope ? HEADER_CG_CLIENT_REPORT_EU : HEADER_CG_CLIENT_REPORT);
	WritePacketText(kReport, strProgram, REPORT_TEXT_FIELD);
	WritePacketText(kReport, c_bEurope ? GetClientReleaseText() : GetClientBuildTimeText(), REPORT_TEXT_FIELD);
	if (!kReport.IsOk() || !Send(int(sizeof(abyReport)), abyReport))
		Tracef("SendClientReportPacket Error");

	// Zero means there is no value to report, and the record is left out.
	if (m_byKvkk != 0)
	{
		const uint8_t c_abyKvkk[2] = {HEADER_CG_KVKK, m_byKvkk};
		if (!Send(2, c_abyKvkk))
			Tracef("SendKvkk Error");
	}

	uint8_t     abyDevice[1 + DEVICE_TEXT_FIELD];
	CByteWriter kDevice(abyDevice, sizeof(abyDevice));
	kDevice.WriteU8(HEADER_CG_DEVICE_INFO);
	WritePacketText(kDevice, GetDeviceInfoText(), DEVICE_TEXT_FIELD);
	if (!kDevice.IsOk() || !Send(int(sizeof(abyDevice)), abyDevice))
		Tracef("SendCihazBilgi Error");
	return true;
}

// The name takes up to all 25 bytes of its field; the text "%u %s" (index, the file name as the
// script gave it) is cut to 30 characters. Both are zero-padded to their fields.
bool CPythonNetworkStream::SendMotionDataReport(const char* c_szPlayerName, const char* c_szFileName, uint32_t dwMotionIndex)
{
	// A null name becomes an empty one, and the length is capped at the field size.
	const std::string_view c_kName = c_szPlayerName ? c_szPlayerName : "";
	const size_t           c_uName = c_kName.size() < size_t(MOTION_REPORT_NAME_FIELD) ? c_kName.size() : size_t(MOTION_REPORT_NAME_FIELD);
	char szText[MOTION_REPORT_TEXT_FIELD];
	// snprintf cuts the text and always ends it with a zero. Index 12 and "walk.msa" give "12
	// walk.msa".
	std::snprintf(szText, sizeof(szText), "%u %s", dwMotionIndex, c_szFileName ? c_szFileName : "");

	uint8_t     abyPacket[MOTION_REPORT_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_MOTION_DATA_REPORT);
	// Written as raw bytes plus padding because a name of the full 25 characters leaves no room
	// for a closing zero.
	kWriter.Write(c_kName.data(), c_uName);
	kWriter.WriteZeros(MOTION_REPORT_NAME_FIELD - c_uName);
	WritePacketText(kWriter, szText, MOTION_REPORT_TEXT_FIELD);
	return __SendRecord(kWriter, abyPacket, "SendMotionDataReport Error");
}

// Null, empty and overlong texts are dropped with true, so only a failed write or Send answers
// false.
bool CPythonNetworkStream::SendChatPacket(const char* c_szText, uint8_t byType)
{
	if (!c_szText)
		return true;
	std::string strText = c_szText;
	if (strText.empty() || strText.size() >= size_t(CHAT_TEXT_LIMIT))
		return true;
	// A lone "/" repeats the last command. The length test keeps "/" itself from being stored. A
	// stored command has already passed the length limit, so the repeated text needs no second
	// check.
	if (strText.size() >= 2 && strText[0] == '/')
		m_strLastChatCommand = strText;
	else if (strText == "/" && !m_strLastChatCommand.empty())
		strText = m_strLastChatCommand;
	// "/ride" and "/unmount" first send the main character's state where it stands.
	if (strText.rfind("/ride", 0) == 0 || strText.rfind("/unmount", 0) == 0)
	{
		// Runs after the repeat above, so a repeated "/ride" sends the state too. The state is
		// queued ahead of the chat record, and its result does not hold the chat back.
		if (CInstanceBase* pkMain = __GetMainInstance())
		{
			SVector3 kPosition;
			pkMain->GetPixelPosition(&kPosition);
			SendCharacterStatePacket(kPosition.x, kPosition.y, kPosition.z, pkMain->GetRotation(), 0, 0);
		}
	}

	// The longest text allowed is 511 bytes, and with the 4-byte head and the closing zero it
	// fills these 516 bytes exactly.
	uint8_t     abyPacket[CHAT_HEAD_SIZE + CHAT_TEXT_LIMIT];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_CHAT);
	// The length covers the whole record, head and closing zero included: "hello" gives 5 + 4 + 1
	// = 10.
	kWriter.WriteU16(uint16_t(strText.size() + CHAT_HEAD_SIZE + 1));
	kWriter.WriteU8(byType);
	kWriter.Write(strText.data(), strText.size());
	kWriter.WriteU8(0);
	return kWriter.IsOk() && Send(int(kWriter.Position()), abyPacket);
}
