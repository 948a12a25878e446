#include "social/PythonGuild.h"

CPythonGuild::CPythonGuild() = default;
CPythonGuild::~CPythonGuild() = default;

bool CPythonGuild::GetGuildName(uint32_t dwGuildID, std::string* pstrName) const
{
	const auto it = m_kMapGuildName.find(dwGuildID);
	if (it == m_kMapGuildName.end())
		return false;
	*pstrName = it->second;
	return true;
}
