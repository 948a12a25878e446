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
//   pick_up 15: vid                    item_use 11: window cell
//   item_move 13: window cell to_window to_cell count
//   script_answer 29: answer           script_button 66: button
//   quest_confirm 31: answer pid       exchange 27: sub value slot window cell
//   select 6: slot                     enter_game 10
//   request_level 130: name (a text of up to 25 bytes, zero-filled) value
//   shop_end, shop_buy (count slot), shop_sell (cell), shop_sell_count (cell count): 50, subheaders 0 to 3
// Numbers are decimal, with a minus sign for x and y.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The packet's bytes and a mask of the same size (1: checked, 0: any); false with the reason.
bool EncodeClientScenarioPacket(const std::string& c_rstrName, const std::vector<std::pair<std::string, std::string>>& c_rkFields,
                                std::vector<uint8_t>& rkBytes, std::vector<uint8_t>& rkMask, std::string& rstrError);

// The size of the client packet of that header in the table, 0 for one it does not hold (or
// whose size depends on its subheader).
size_t ClientScenarioPacketSize(uint8_t byHeader);

// The size of the client packet at the front of the bytes, by the table (subheaders too) and the
// total size of the chat (3), whisper (19) and position sync (190); 0 for one of no known size,
// CLIENT_PACKET_INCOMPLETE when more bytes are needed to tell.
enum : size_t { CLIENT_PACKET_INCOMPLETE = ~size_t(0) };
size_t ClientScenarioPacketSizeAt(const uint8_t* c_pbData, size_t uSize);
