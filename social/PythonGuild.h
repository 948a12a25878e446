#pragma once
// The player's guild: members, grades, skills. Guilds are not built yet.
#include "base/Singleton.h"

class CPythonGuild : public CSingleton<CPythonGuild>
{
public:
	CPythonGuild();
	~CPythonGuild() override;
};
