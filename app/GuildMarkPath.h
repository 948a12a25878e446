#pragma once
// The guild-mark path the scripts set.
#include <string>

enum
{
	GUILD_MARK_PATH_MAX_LENGTH = 255,
};

// The text before the first ".tga" (the whole path when it has none), cut to
// GUILD_MARK_PATH_MAX_LENGTH characters.
std::string TrimGuildMarkPath(const char* c_szPath);
