// The guild's answers about marks and symbols to the floors below: the name tags and the guild
// module read them here, from the mark manager when there is one (the empty world's answers
// otherwise: no mark, the symbol file in the initial mark folder).
#include "social/GuildMarkManager.h"
#include "social/PythonGuild.h"

namespace
{
	CEmptyWorldGuild& NoMarks()
	{
		static CEmptyWorldGuild s_kGuild{IAbstractGuild::SStandIn()};
		return s_kGuild;
	}
}

int32_t CPythonGuild::GetMarkID(uint32_t dwGuildID)
{
	if (!CGuildMarkManager::IsInstance())
		return NoMarks().GetMarkID(dwGuildID);
	const uint32_t c_dwMarkID = CGuildMarkManager::Instance().GetMarkID(dwGuildID);
	return c_dwMarkID == GUILD_MARK_NONE ? -1 : int32_t(c_dwMarkID);
}

bool CPythonGuild::GetMarkImageFileName(uint32_t dwImageIndex, std::string* pstrFileName)
{
	if (!CGuildMarkManager::IsInstance())
		return NoMarks().GetMarkImageFileName(dwImageIndex, pstrFileName);
	return pstrFileName && CGuildMarkManager::Instance().GetImageFileName(dwImageIndex, *pstrFileName);
}

std::string CPythonGuild::GetGuildSymbolFileName(uint32_t dwGuildID) { return ::GetGuildSymbolFileName(dwGuildID); }
