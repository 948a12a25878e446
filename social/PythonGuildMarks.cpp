// The guild's answers about marks and symbols to the floors below: the name tags and the guild
// module read them here. No mark is known on this side yet: every guild answers as in the empty
// world (no mark, the symbol file in the initial mark folder).
#include "social/PythonGuild.h"

namespace
{
	CEmptyWorldGuild& NoMarks()
	{
		static CEmptyWorldGuild s_kGuild{IAbstractGuild::SStandIn()};
		return s_kGuild;
	}
}

int32_t CPythonGuild::GetMarkID(uint32_t dwGuildID) { return NoMarks().GetMarkID(dwGuildID); }

bool CPythonGuild::GetMarkImageFileName(uint32_t dwImageIndex, std::string* pstrFileName)
{
	return NoMarks().GetMarkImageFileName(dwImageIndex, pstrFileName);
}

std::string CPythonGuild::GetGuildSymbolFileName(uint32_t dwGuildID) { return NoMarks().GetGuildSymbolFileName(dwGuildID); }
