/*
 * Describes the quest, poll and campaign packets as rows of named fields, and turns one line of
 * text into packet bytes with them. TypedPacket splits a line into a type and its fields and
 * leaves the byte layout to the scenario encoder. Script goes without the table and writes the
 * dialog packet by hand, so its layout must agree with the "script" row.
 */
#include "tools/testserver/QuestPackets.h"
#include "tools/testserver/ScenarioPackets.h"

namespace
{
	constexpr EScenarioFieldKind U8 = SCENARIO_U8, U16 = SCENARIO_U16, U32 = SCENARIO_U32, I32 = SCENARIO_I32;
	// SCRIPT is the tail kind under another name, for text that runs to the packet's end.
	constexpr EScenarioFieldKind TEXT = SCENARIO_TEXT, ZEROS = SCENARIO_ZEROS, LIST = SCENARIO_LIST, SCRIPT = SCENARIO_TAIL;
	constexpr EScenarioFieldKind TEXTS = SCENARIO_TEXTS, BYTES = SCENARIO_BYTES, FLAGS = SCENARIO_FLAGS;

	// Rows that share header 222 or 223 are told apart by the default of their first field, sub,
	// so "poll_end" starts with 1 without the line saying so. In quest_info the last number of a
	// field is its bit in the flags: a line naming title and counter_value gives 0x02 | 0x20 =
	// 0x22.
	const SScenarioPacketType c_akQuestTypes[] = {
		// The dialog script: the skin, two unused bytes, the text to the packet's end.
		{"script", 45, true, {{"skin", U8}, {"", ZEROS, 2}, {"text", SCRIPT}}},
		{"quest_confirm", 46, false, {{"text", TEXT, 65}, {"value_a", I32}, {"value_b", I32}}},
		{"bind_sms", 47, false, {{"value", I32}, {"window1", U8}, {"cell1", U16}, {"window2", U8}, {"cell2", U16}}},
		{"dice", 48, false, {{"name", TEXT, 25}, {"value", I32}, {"first", U8}, {"second", U8}}},
		{"sanal_open", 49, false,
		 {{"v1", I32}, {"v2", I32}, {"v3", I32}, {"v4", I32}, {"v5", I32}, {"v6", I32}, {"v7", I32}, {"v8", I32}, {"v9", I32},
		  {"v10", I32}}},
		{"sanal_open_list", 50, false,
		 {{"t1", TEXT, 25}, {"t2", TEXT, 25}, {"t3", TEXT, 25}, {"t4", TEXT, 25}, {"t5", TEXT, 25}, {"t6", TEXT, 25},
		  {"t7", TEXT, 25}, {"t8", TEXT, 25}, {"t9", TEXT, 25}, {"t10", TEXT, 25}, {"t11", TEXT, 25}, {"t12", TEXT, 25},
		  {"v1", I32}, {"v2", I32}, {"v3", I32}, {"v4", I32}, {"v5", I32}, {"v6", I32}, {"v7", I32}, {"v8", I32}, {"v9", I32},
		  {"v10", I32}, {"v11", I32}, {"v12", I32}}},
		{"point_sms", 51, false, {}},
		// The quest list: the fields the line names, their bits in the flags (begin=0 ends the quest).
		{"quest_info", 81, true,
		 {{"index", U16}, {"flags", FLAGS}, {"begin", U8, 0, nullptr, 0x01}, {"title", TEXT, 31, nullptr, 0x02},
		  {"clock_name", TEXT, 17, nullptr, 0x04}, {"clock_value", I32, 0, nullptr, 0x08}, {"counter_name", TEXT, 17, nullptr, 0x10},
		  {"counter_value", I32, 0, nullptr, 0x20}, {"icon", TEXT, 25, nullptr, 0x40}, {"extra", BYTES}}},
		{"poll_start", 222, true, {{"sub", U8, 0, "0"}, {"poll_id", U32}, {"count", U8}, {"texts", TEXTS}, {"extra", BYTES}}},
		{"poll_end", 222, true, {{"sub", U8, 0, "1"}, {"count", U8}, {"results", LIST}}},
		{"poll_admin", 222, true, {{"sub", U8, 0, "2"}, {"body", BYTES}}},
		{"campaign_admin", 223, true, {{"sub", U8, 0, "0"}, {"body", BYTES}}},
		{"campaign_show", 223, true, {{"sub", U8, 0, "1"}, {"texts", TEXTS}, {"pair_count", U8}, {"pairs", TEXTS}, {"extra", BYTES}}},
		{"campaign_level", 223, true, {{"sub", U8, 0, "2"}, {"level", U8}}},
	};
}

const SScenarioPacketTable g_kQuestScenarioPackets = {c_akQuestTypes, sizeof(c_akQuestTypes) / sizeof(c_akQuestTypes[0])};

namespace fake
{
	// The type is the text before the first space and the fields are what follows. A line without
	// a space is all type and has no fields, as with "point_sms". A line that cannot be split or
	// encoded gives an empty packet, and the error text is dropped, so callers have to check for
	// empty.
	std::vector<uint8_t> TypedPacket(const std::string& c_rstrLine)
	{
		const size_t c_uSpace = c_rstrLine.find(' ');
		std::vector<std::pair<std::string, std::string>> kFields;
		std::vector<uint8_t> kOut;
		std::string strError;
		if (!SplitScenarioFields(c_uSpace == std::string::npos ? "" : c_rstrLine.substr(c_uSpace + 1), kFields, strError) ||
		    !EncodeScenarioPacket(c_rstrLine.substr(0, c_uSpace), kFields, kOut, strError))
			return {};
		return kOut;
	}

	// The length in bytes 1 and 2 is little-endian and counts the whole packet, header included:
	// 300 characters make 306 bytes, written 32 01. It has 16 bits, so the text may be up to 65529
	// bytes long. Bytes 4 and 5 stay zero, and no closing zero follows the text.
	std::vector<uint8_t> Script(uint8_t bySkin, const std::string& c_rstrText)
	{
		// Sized once and filled in place (g++ 12 misreads an insert after push_back here).
		std::vector<uint8_t> r(6 + c_rstrText.size(), 0);
		r[0] = 45;
		r[1] = uint8_t(r.size());
		r[2] = uint8_t(r.size() >> 8);
		r[3] = bySkin;
		for (size_t i = 0; i < c_rstrText.size(); ++i)
			r[6 + i] = uint8_t(c_rstrText[i]);
		return r;
	}
}
