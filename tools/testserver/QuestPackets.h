#pragma once
// The quest and dialog server packets as the fake servers write them, from the packet tables
// alone: the dialog script (45), the prompts (46 to 51), the quest list (81), polls (222) and
// campaigns (223). Their scenario names are in the table of QuestPackets.cpp; the tests write
// them through the same table, one scenario line each.
#include <cstdint>
#include <string>
#include <vector>

namespace fake
{
	// The bytes of "NAME field=value ..." as a scenario line names them (ScenarioPackets.h);
	// empty when the line does not encode.
	std::vector<uint8_t> TypedPacket(const std::string& c_rstrLine);
	// Header 45 with the dialog skin and the script text (not terminated).
	std::vector<uint8_t> Script(uint8_t bySkin, const std::string& c_rstrText);
}
