// The typed scenario packets of the trade windows: the shop (38: the plain start, the start with
// its three tabs, an item and a price update, the bare subheaders of the end, the errors and the
// bodies that are too short), the shop sign (39), the exchange (42), the storage box and the mall
// (84 to 88, 122, 128, 129), the switchbot (171), the private-shop search with one filled result
// or with any (216, 217), its shop list (232), the favourites (218, 219, 235) and the change-look
// cells (228 to 231). The 32-bit totals of 171 and 232 are fields of their lines, so the failure
// runs can give one that differs from the packet's length.
#include "tools/testserver/ScenarioPackets.h"

namespace
{
	constexpr EScenarioFieldKind T_U8 = SCENARIO_U8, T_U16 = SCENARIO_U16, T_U32 = SCENARIO_U32, T_I32 = SCENARIO_I32;
	constexpr EScenarioFieldKind T_ZEROS = SCENARIO_ZEROS, T_TEXT = SCENARIO_TEXT, T_BYTES = SCENARIO_BYTES;
	constexpr EScenarioFieldKind T_ITEMS = SCENARIO_SHOP_ITEMS, T_RESULTS = SCENARIO_SEARCH_RESULTS;

	enum
	{
		SEARCH_RESULT_SIZE   = 137,
		SEARCH_RESULT_COUNT  = 99,
	};

	const SScenarioPacketType c_akTradeTypes[] = {
		// The shop's start: the owner, the two texts and values, the displayed count, 40 items.
		{"shop_start", 38, true,
		 {{"sub", T_U8, 0, "0"}, {"vid", T_U32}, {"first", T_TEXT, 25}, {"second", T_TEXT, 25}, {"value", T_U8}, {"displayed", T_U32},
		  {"value2", T_U32}, {"items", T_ITEMS, 40}}},
		// The start with tabs: the tab count (3 unless given) and always three tab blocks.
		{"shop_tabs", 38, true,
		 {{"sub", T_U8, 0, "10"}, {"vid", T_U32}, {"tabs", T_U8, 0, "3"}, {"name0", T_TEXT, 32}, {"coin0", T_U8}, {"items0", T_ITEMS, 40},
		  {"name1", T_TEXT, 32}, {"coin1", T_U8}, {"items1", T_ITEMS, 40}, {"name2", T_TEXT, 32}, {"coin2", T_U8}, {"items2", T_ITEMS, 40}}},
		{"shop_item", 38, true,
		 {{"sub", T_U8, 0, "2"}, {"pos", T_U8}, {"vnum", T_U32}, {"price", T_U32}, {"cheque", T_U32}, {"count", T_U8}, {"", T_ZEROS, 91}}},
		{"shop_price", 38, true, {{"sub", T_U8, 0, "3"}, {"price", T_I32}}},
		// A subheader alone: the end, the errors, an unknown one, or a start whose body is missing.
		{"shop_head", 38, true, {{"sub", T_U8}}},
		{"shop_sign", 39, false, {{"vid", T_U32}, {"text", T_TEXT, 33}, {"value", T_U8}, {"value2", T_U32}}},
		{"exchange", 42, false,
		 {{"sub", T_U8}, {"self", T_U8}, {"arg", T_U32}, {"window", T_U8, 0, "1"}, {"pos", T_U16}, {"count", T_U8}, {"", T_ZEROS, 62}}},
		{"safebox_money", 84, false, {{"money", T_U32}}},
		// The stored item: the window byte, the slot, the first fields, byte 21 (zero), the sockets.
		{"safebox_set", 85, false,
		 {{"window", T_U8}, {"slot", T_U16}, {"vnum", T_U32}, {"count", T_U8}, {"bind", T_U32}, {"flags", T_U32}, {"value", T_U32},
		  {"", T_ZEROS, 1}, {"socket0", T_I32}, {"socket1", T_I32}, {"socket2", T_I32}, {"", T_ZEROS, 47}}},
		{"safebox_del", 86, false, {{"slot", T_U16}}},
		{"safebox_error", 87, false, {}},
		{"safebox_open", 88, false, {{"rows", T_U8}}},
		{"mall_open", 122, false, {{"rows", T_U8}}},
		{"mall_set", 128, false,
		 {{"window", T_U8}, {"slot", T_U16}, {"vnum", T_U32}, {"count", T_U8}, {"bind", T_U32}, {"flags", T_U32}, {"value", T_U32},
		  {"", T_ZEROS, 1}, {"socket0", T_I32}, {"socket1", T_I32}, {"socket2", T_I32}, {"", T_ZEROS, 47}}},
		{"mall_del", 129, false, {{"slot", T_U16}}},
		// The 32-bit total, the subheader, a byte not used and the body as hex.
		{"switchbot", 171, false, {{"total", T_U32}, {"sub", T_U8}, {"", T_ZEROS, 1}, {"body", T_BYTES}}},
		// The result count, the two page values and the first result (vnum, byte 13, the seller,
		// R1 and R2); the other 98 entries zero.
		{"pshop_search", 216, false,
		 {{"count", T_U32}, {"p1", T_I32}, {"p2", T_I32}, {"vnum", T_U32}, {"", T_ZEROS, 9}, {"b13", T_U8}, {"", T_ZEROS, 90},
		  {"seller", T_TEXT, 25}, {"r1", T_U32}, {"r2", T_U32}, {"", T_ZEROS, SEARCH_RESULT_SIZE * (SEARCH_RESULT_COUNT - 1)}}},
		// The same with any results filled: "pos/vnum/price/count/seller".
		{"pshop_results", 216, false, {{"count", T_U32}, {"p1", T_I32}, {"p2", T_I32}, {"results", T_RESULTS, SEARCH_RESULT_COUNT}}},
		{"pshop_search_cash", 217, false, {}},
		{"favorite_list", 218, true, {{"count", T_U8}, {"entries", T_BYTES}}},
		{"favorite_summary", 219, true, {{"count", T_U8}, {"entries", T_BYTES}}},
		{"change_look_set", 228, false, {{"cell", T_U16}, {"slot", T_U8}}},
		{"change_look_del", 229, false, {{"", T_ZEROS, 2}, {"slot", T_U8}}},
		{"change_look_free_set", 230, false, {{"cell", T_U16}, {"", T_ZEROS, 1}}},
		{"change_look_free_del", 231, false, {{"", T_ZEROS, 3}}},
		// The 32-bit total and the 67-byte shops as hex.
		{"shop_list", 232, false, {{"total", T_U32}, {"entries", T_BYTES}}},
		{"favorite_notify", 235, false,
		 {{"value1", T_U32}, {"value2", T_U32}, {"value3", T_U32}, {"value4", T_U32}, {"value5", T_U32}, {"text", T_TEXT, 25}}},
	};
}

const SScenarioPacketTable g_kTradeScenarioPackets = {c_akTradeTypes, sizeof(c_akTradeTypes) / sizeof(c_akTradeTypes[0])};
