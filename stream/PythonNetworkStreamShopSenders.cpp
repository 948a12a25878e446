// The game stream's requests of the trade windows: the built private shop and the switchbot's
// start and stop of a slot. Each record is built whole and appended in one Send; on a full output
// buffer the sender writes its line and answers false.
#include "stream/PythonNetworkStream.h"
#include "net/PacketHeaders.h"

#include "base/Debug.h"
#include "net/PacketText.h"

#include <vector>

namespace
{
	enum
	{
		MYSHOP_TITLE_FIELD          = 33,	// 32 characters and a zero
		MYSHOP_SECOND_TEXT_FIELD    = 25,	// 24 characters and a zero
		MYSHOP_HEAD_SIZE            = 60,
		MYSHOP_ENTRY_SIZE           = 18,
		MYSHOP_ENTRY_MAX            = 255,
		SWITCHBOT_HEAD_SIZE         = 7,
		SWITCHBOT_RECORD_SIZE       = 15,
		SWITCHBOT_RECORD_MAX        = 2,
		SWITCHBOT_SUBHEADER_START   = 0,
		SWITCHBOT_SUBHEADER_STOP    = 1,
	};
}

bool CPythonNetworkStream::SendBuildPrivateShopPacket(const char* c_szTitle, const char* c_szSecondText, const uint8_t* c_pbyEntries,
                                                      size_t uCount)
{
	if (uCount > MYSHOP_ENTRY_MAX || (uCount && !c_pbyEntries))
	{
		TraceError("SendBuildPrivateShopPacket - %d entries refused (at most %d)", int(uCount), int(MYSHOP_ENTRY_MAX));
		return false;
	}
	std::vector<uint8_t> kPacket(MYSHOP_HEAD_SIZE + uCount * MYSHOP_ENTRY_SIZE);
	CByteWriter          kWriter(kPacket.data(), kPacket.size());
	kWriter.WriteU8(HEADER_CG_MYSHOP);
	WritePacketText(kWriter, c_szTitle ? c_szTitle : "", MYSHOP_TITLE_FIELD);
	WritePacketText(kWriter, c_szSecondText ? c_szSecondText : "", MYSHOP_SECOND_TEXT_FIELD);
	kWriter.WriteU8(uint8_t(uCount));
	kWriter.Write(c_pbyEntries, uCount * MYSHOP_ENTRY_SIZE);
	return __SendRecord(kWriter, kPacket.data(), "SendBuildPrivateShopPacket Error");
}

bool CPythonNetworkStream::SendSwitchbotStartPacket(uint8_t bySlot, const uint8_t* c_pbyRecords, size_t uCount)
{
	if (uCount > SWITCHBOT_RECORD_MAX || (uCount && !c_pbyRecords))
		return false;
	uint8_t     abyPacket[SWITCHBOT_HEAD_SIZE + SWITCHBOT_RECORD_MAX * SWITCHBOT_RECORD_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_SWITCHBOT);
	kWriter.WriteU32(uint32_t(SWITCHBOT_HEAD_SIZE + SWITCHBOT_RECORD_SIZE * uCount));
	kWriter.WriteU8(SWITCHBOT_SUBHEADER_START);
	kWriter.WriteU8(bySlot);
	kWriter.Write(c_pbyRecords, uCount * SWITCHBOT_RECORD_SIZE);
	return __SendRecord(kWriter, abyPacket, "SendSwitchbotStartPacket Error");
}

bool CPythonNetworkStream::SendSwitchbotStopPacket(uint8_t bySlot)
{
	uint8_t     abyPacket[SWITCHBOT_HEAD_SIZE];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_SWITCHBOT);
	kWriter.WriteU32(SWITCHBOT_HEAD_SIZE);
	kWriter.WriteU8(SWITCHBOT_SUBHEADER_STOP);
	kWriter.WriteU8(bySlot);
	return __SendRecord(kWriter, abyPacket, "SendSwitchbotStopPacket Error");
}
