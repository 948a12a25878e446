#include "tools/testserver/SocialPackets.h"
#include "tools/testserver/ScenarioPackets.h"

namespace
{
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
	};
}

const SScenarioPacketTable g_kSocialScenarioPackets = {c_akSocialScenarioTypes,
                                                       sizeof(c_akSocialScenarioTypes) / sizeof(c_akSocialScenarioTypes[0])};
