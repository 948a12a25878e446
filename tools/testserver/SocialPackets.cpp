/*
 * Describes the party, lover, guild, war and messenger packets as constant data; the encoding
 * itself is done in ScenarioPackets.cpp. FindScenarioPacketType reaches these rows through
 * g_kSocialScenarioPackets, and EncodeScenarioPacket then writes the header, a size for dynamic
 * rows, and the fields in row order, so moving a field here moves its bytes on the wire. Several
 * names share a header: the messenger and guild packets are told apart by their first body byte,
 * "sub", which the row's default usually sets. The guild_pid row has no such default, so its sub
 * is 0 unless the line names it.
 */
#include "tools/testserver/SocialPackets.h"
#include "tools/testserver/ScenarioPackets.h"

namespace
{
	// Counts and lengths here are plain numbers, not SCENARIO_COUNT, so they do not follow the
	// other fields. A messenger line must give the length itself: messenger_name with length=4
	// name=Ayse is 4A 09 00 08 04 41 79 73 65, where 9 is the total size and 8 the sub.
	// guild_money with money=1000 is 4B 08 00 15 E8 03 00 00. In guild_skills the levels take an
	// even number of hex digits; a value of another length than the default shifts gp and max_gp.
	// Text sizes include the closing zero, so a grade's name of 9 bytes holds 8 letters.
	const SScenarioPacketType c_akSocialScenarioTypes[] = {
		{"party_invite", 77, false, {{"leader", SCENARIO_U32}}},
		{"party_add", 78, false, {{"pid", SCENARIO_U32}, {"name", SCENARIO_TEXT, 25}}},
		{"party_update", 79, false,
		 {{"pid", SCENARIO_U32}, {"state", SCENARIO_U8}, {"hp", SCENARIO_U8}, {"affect1", SCENARIO_U16}, {"affect2", SCENARIO_U16},
		  {"affect3", SCENARIO_U16}, {"affect4", SCENARIO_U16}, {"affect5", SCENARIO_U16}, {"affect6", SCENARIO_U16},
		  {"affect7", SCENARIO_U16}}},
		{"party_remove", 80, false, {{"pid", SCENARIO_U32}}},
		{"guild_name_request", 82, false, {}},
		{"party_parameter", 83, false, {{"parameter", SCENARIO_U8}}},
		{"party_link", 91, false, {{"pid", SCENARIO_U32}, {"vid", SCENARIO_U32}}},
		{"party_unlink", 92, false, {{"pid", SCENARIO_U32}, {"vid", SCENARIO_U32}}},
		{"lover_info", 131, false, {{"name", SCENARIO_TEXT, 25}, {"points", SCENARIO_U8}}},
		{"love_point", 132, false, {{"points", SCENARIO_U8}}},
		// The ranking's count and 32-bit total, then its 44-byte records.
		{"guild_war_ranking", 233, false,
		 {{"count", SCENARIO_U16, 0, "1"}, {"total", SCENARIO_U32, 0, "51"}, {"name", SCENARIO_TEXT, 25}, {"a", SCENARIO_U32},
		  {"b", SCENARIO_U32}, {"c", SCENARIO_U32}, {"d", SCENARIO_U16}, {"e", SCENARIO_U16}, {"f", SCENARIO_U16}, {"g", SCENARIO_U8}}},
		{"guild_war_ranking_empty", 233, false, {{"count", SCENARIO_U16, 0, "0"}, {"total", SCENARIO_U32, 0, "7"}}},
		{"guild_war_target", 236, false,
		 {{"a", SCENARIO_U32}, {"b", SCENARIO_U16}, {"c", SCENARIO_U16}, {"d", SCENARIO_U16}, {"e", SCENARIO_U32}}},
		{"guild_war_marker", 237, false, {{"kind", SCENARIO_U8}, {"a", SCENARIO_U32}, {"b", SCENARIO_U32}, {"name", SCENARIO_TEXT, 25}}},
		{"imp_war_self", 238, false,
		 {{"a", SCENARIO_U8}, {"b", SCENARIO_U32}, {"c", SCENARIO_U8}, {"d", SCENARIO_U8}, {"e", SCENARIO_U8}, {"f", SCENARIO_U16}}},
		{"imp_war_page", 239, true,
		 {{"page", SCENARIO_U8}, {"count", SCENARIO_U8, 0, "1"}, {"name", SCENARIO_TEXT, 25}, {"value", SCENARIO_U32},
		  {"v1", SCENARIO_U8}, {"v2", SCENARIO_U8}, {"v3", SCENARIO_U8}}},
		{"imp_war_page_empty", 239, true, {{"page", SCENARIO_U8}, {"count", SCENARIO_U8, 0, "0"}}},
		// The messenger (74): a list entry (its flags, the name's length given on the line, the
		// name), several entries as bytes, a login, logout or removal of one name, the mobile flag.
		{"messenger_list", 74, true,
		 {{"sub", SCENARIO_U8, 0, "7"}, {"flags", SCENARIO_U8}, {"length", SCENARIO_U8}, {"name", SCENARIO_TAIL}}},
		{"messenger_entries", 74, true, {{"sub", SCENARIO_U8, 0, "7"}, {"entries", SCENARIO_BYTES}}},
		{"messenger_name", 74, true, {{"sub", SCENARIO_U8, 0, "8"}, {"length", SCENARIO_U8}, {"name", SCENARIO_TAIL}}},
		{"messenger_mobile", 74, true,
		 {{"sub", SCENARIO_U8, 0, "11"}, {"flag", SCENARIO_U8}, {"length", SCENARIO_U8}, {"name", SCENARIO_TAIL}}},
		// The guild (75), one packet a subheader: a member's login (0), logout (1) or removal (5)
		// by PID; one member of the list (2); one grade (3); a grade's name (6) and authority (7);
		// the guild's record (8); one comment (9); the experience (10); a member's grade, general
		// or tournament flag (11, 13, 14); the skills (12); an invitation (15); a war state (16); a
		// guild's name (17); a war pair begun or ended (18, 19); the war's points (20); the money (21).
		{"guild_pid", 75, true, {{"sub", SCENARIO_U8}, {"pid", SCENARIO_U32}}},
		{"guild_member", 75, true,
		 {{"sub", SCENARIO_U8, 0, "2"}, {"pid", SCENARIO_U32}, {"grade", SCENARIO_U8}, {"general", SCENARIO_U8},
		  {"tournament", SCENARIO_U8}, {"job", SCENARIO_U8}, {"level", SCENARIO_U8}, {"offer", SCENARIO_U32}, {"", SCENARIO_ZEROS, 1},
		  {"name", SCENARIO_TEXT, 25}}},
		{"guild_grade", 75, true,
		 {{"sub", SCENARIO_U8, 0, "3"}, {"count", SCENARIO_U8, 0, "1"}, {"grade", SCENARIO_U8}, {"name", SCENARIO_TEXT, 9},
		  {"auth", SCENARIO_U8}}},
		{"guild_grade_name", 75, true, {{"sub", SCENARIO_U8, 0, "6"}, {"grade", SCENARIO_U8}, {"name", SCENARIO_TEXT, 9}}},
		{"guild_grade_auth", 75, true, {{"sub", SCENARIO_U8, 0, "7"}, {"grade", SCENARIO_U8}, {"auth", SCENARIO_U8}}},
		{"guild_info", 75, true,
		 {{"sub", SCENARIO_U8, 0, "8"}, {"members", SCENARIO_U16}, {"max", SCENARIO_U16}, {"guild", SCENARIO_U32},
		  {"master", SCENARIO_U32}, {"exp", SCENARIO_U32}, {"level", SCENARIO_U8}, {"name", SCENARIO_TEXT, 20},
		  {"", SCENARIO_ZEROS, 1}, {"money", SCENARIO_U32}, {"land", SCENARIO_U8}}},
		{"guild_comment", 75, true,
		 {{"sub", SCENARIO_U8, 0, "9"}, {"count", SCENARIO_U8, 0, "1"}, {"id", SCENARIO_U32}, {"writer", SCENARIO_TEXT, 25},
		  {"text", SCENARIO_TEXT, 51}}},
		{"guild_exp", 75, true, {{"sub", SCENARIO_U8, 0, "10"}, {"level", SCENARIO_U8}, {"exp", SCENARIO_U32}}},
		{"guild_member_change", 75, true, {{"sub", SCENARIO_U8, 0, "11"}, {"pid", SCENARIO_U32}, {"value", SCENARIO_U8}}},
		{"guild_skills", 75, true,
		 {{"sub", SCENARIO_U8, 0, "12"}, {"points", SCENARIO_U8}, {"levels", SCENARIO_BYTES, 0, "000000000000000000000000"}, {"gp", SCENARIO_U16},
		  {"max_gp", SCENARIO_U16}}},
		{"guild_invite", 75, true, {{"sub", SCENARIO_U8, 0, "15"}, {"guild", SCENARIO_U32}, {"name", SCENARIO_TEXT, 20}}},
		{"guild_war", 75, true,
		 {{"sub", SCENARIO_U8, 0, "16"}, {"a", SCENARIO_U32}, {"b", SCENARIO_U32}, {"type", SCENARIO_U8}, {"v1", SCENARIO_U32},
		  {"v2", SCENARIO_U32}, {"v3", SCENARIO_U32}, {"v4", SCENARIO_U32}, {"v5", SCENARIO_U32}, {"v6", SCENARIO_U32},
		  {"state", SCENARIO_U8}}},
		{"guild_name", 75, true, {{"sub", SCENARIO_U8, 0, "17"}, {"guild", SCENARIO_U32}, {"name", SCENARIO_TEXT, 20}}},
		{"guild_war_pair", 75, true, {{"sub", SCENARIO_U8, 0, "18"}, {"a", SCENARIO_U32}, {"b", SCENARIO_U32}}},
		{"guild_war_point", 75, true,
		 {{"sub", SCENARIO_U8, 0, "20"}, {"p1", SCENARIO_U32}, {"p2", SCENARIO_U32}, {"p3", SCENARIO_U32}}},
		{"guild_money", 75, true, {{"sub", SCENARIO_U8, 0, "21"}, {"money", SCENARIO_U32}}},
	};
}

// The entry in c_apkTables points at this object, so it needs external linkage, which a const at
// namespace scope gets only from the extern declaration in ScenarioPackets.h; without that include
// the link would fail. The row count is taken here because the array and its size are visible in
// this file alone. A new row is found without further changes, provided its name is not used by
// another table: the lookup stops at the first match. Sharing a header byte with another row is
// fine, since headers play no part in the lookup.
const SScenarioPacketTable g_kSocialScenarioPackets = {c_akSocialScenarioTypes,
                                                       sizeof(c_akSocialScenarioTypes) / sizeof(c_akSocialScenarioTypes[0])};
