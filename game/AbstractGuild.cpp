#include "game/AbstractGuild.h"

#include <cstdio>

bool CEmptyWorldGuild::GetGuildName(uint32_t, std::string* pstrName)
{
	if (pstrName)
		*pstrName = "Noname";
	return false;
}

// The symbol file of a guild, in the initial mark folder. An owned string: never cut, never shared.
std::string CEmptyWorldGuild::GetGuildSymbolFileName(uint32_t dwGuildID)
{
	char szName[32];
	std::snprintf(szName, sizeof(szName), "mark/10/%03u.jpg", dwGuildID);
	return szName;
}
