#pragma once
// The chat's server packets as the fake servers write them: the whisper (header 34; the chat
// line, header 4, is fake::Chat of tools/testserver/GameWorldPackets.h), and the scenario
// packets "chat", "whisper" and "character_details" (tools/testserver/ScenarioPackets.h).
#include <cstdint>
#include <string>
#include <vector>

namespace fake
{
	// Header 34: the type, the other party's name (a 25-byte field) and the text, not terminated.
	std::vector<uint8_t> Whisper(uint8_t byType, const std::string& c_rstrName, const std::string& c_rstrText);
	// Any head with the given total size written as it is (for sizes the packet cannot have).
	std::vector<uint8_t> WithTotalSize(std::vector<uint8_t> kPacket, uint16_t wTotal);
}
