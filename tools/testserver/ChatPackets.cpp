/*
 * Builds the whisper packet and lists the fields of the chat packets that scenario files can name;
 * the exported table at the end hands that list out.
 */
#include "tools/testserver/ChatPackets.h"
#include "tools/testserver/PacketBytes.h"
#include "tools/testserver/ScenarioPackets.h"

namespace fake
{
	using namespace bytes;

	std::vector<uint8_t> Whisper(uint8_t byType, const std::string& c_rstrName, const std::string& c_rstrText)
	{
		// The two zeros hold the place of the total size, known once the text is in: "hello" gives
		// 4 + 25 + 5 = 34.
		std::vector<uint8_t> r{34, 0, 0, byType};
		Text(r, c_rstrName, 25);
		r.insert(r.end(), c_rstrText.begin(), c_rstrText.end());
		return WithTotalSize(r, uint16_t(r.size()));
	}

	std::vector<uint8_t> WithTotalSize(std::vector<uint8_t> kPacket, uint16_t wTotal)
	{
		// Low byte first, so 300 becomes 44, 1; a packet too short for the field comes back
		// unchanged.
		if (kPacket.size() >= 3)
		{
			kPacket[1] = uint8_t(wTotal);
			kPacket[2] = uint8_t(wTotal >> 8);
		}
		return kPacket;
	}
}

namespace
{
	constexpr EScenarioFieldKind U8 = SCENARIO_U8, U32 = SCENARIO_U32, TEXT = SCENARIO_TEXT;
	constexpr EScenarioFieldKind TAIL = SCENARIO_TAIL, FILL = SCENARIO_FILL;

	const SScenarioPacketType c_akChatTypes[] = {
		// Header 4: the text runs to the packet's end; fill adds that many 'x' after it.
		{"chat", 4, true, {{"type", U8}, {"vid", U32}, {"empire", U8}, {"text", TAIL}, {"fill", FILL}}},
		{"whisper", 34, true, {{"type", U8}, {"name", TEXT, 25}, {"text", TAIL}, {"fill", FILL}}},
		// "character_details" (header 136) is the world's (tools/testserver/GameWorldPackets.cpp).
	};
}

const SScenarioPacketTable g_kChatScenarioPackets = {c_akChatTypes, sizeof(c_akChatTypes) / sizeof(c_akChatTypes[0])};
