#pragma once
// The messenger, guild, party, lover, guild creation, guild war and imperial war packets of the
// test server, as scenario lines name them (tools/testserver/ScenarioPackets.h): "party_invite" (77),
// "party_add" (78), "party_update" (79), "party_remove" (80), "guild_name_request" (82),
// "party_parameter" (83), "party_link" (91), "party_unlink" (92), "lover_info" (131),
// "love_point" (132), "guild_war_ranking" (233, one record; "guild_war_ranking_empty" none),
// "guild_war_target" (236), "guild_war_marker" (237), "imp_war_self" (238) and "imp_war_page"
// (239, one entry; "imp_war_page_empty" none); the messenger's "messenger_list", "messenger_entries",
// "messenger_name" and "messenger_mobile" (74) and the guild's subheaders (75, "guild_pid",
// "guild_member", "guild_info" ... "guild_money": SocialPackets.cpp lists them).
