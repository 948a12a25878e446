#pragma once
// Typed client packets of the scenario files: "client NAME field=value ..." (or "await-client")
// expects one packet of the client by name. Its header and the fields the line names are checked,
// and so are the bytes no field covers (they are zero); the fields it leaves out (a time stamp, a
// position real input makes) may hold anything.
//   state 7: func arg dir x y time     attack 2: type vid          target 61: vid
//   use_skill 52: skill vid            quick_slot_add 16: slot type position
//   quick_slot_del 17: slot            quick_slot_swap 18: slot other
//   on_click 26: vid type              fly_target 51, add_fly_target 53: vid x y
//   shoot 54: type                     pong 254
// Numbers are decimal, with a minus sign for x and y.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The packet's bytes and a mask of the same size (1: checked, 0: any); false with the reason.
bool EncodeClientScenarioPacket(const std::string& c_rstrName, const std::vector<std::pair<std::string, std::string>>& c_rkFields,
                                std::vector<uint8_t>& rkBytes, std::vector<uint8_t>& rkMask, std::string& rstrError);

// The size of the client packet of that header in the table, 0 for one it does not hold.
size_t ClientScenarioPacketSize(uint8_t byHeader);
