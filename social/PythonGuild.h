#pragma once
// The player's guild: members, grades, skills. It holds no guild.
#include "base/Singleton.h"

#include <cstdint>
#include <map>
#include <string>

class CPythonGuild : public CSingleton<CPythonGuild>
{
public:
	CPythonGuild();
	~CPythonGuild() override;

	// Guild names by id, as the guild packets name them; false for an id not known.
	bool GetGuildName(uint32_t dwGuildID, std::string* pstrName) const;
	void SetGuildName(uint32_t dwGuildID, const std::string& c_rstrName) { m_kMapGuildName[dwGuildID] = c_rstrName; }

private:
	std::map<uint32_t, std::string> m_kMapGuildName;
};
