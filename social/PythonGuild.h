#pragma once
// The player's guild: members, grades, skills. It holds no guild.
#include "base/Singleton.h"

class CPythonGuild : public CSingleton<CPythonGuild>
{
public:
	CPythonGuild();
	~CPythonGuild() override;
};
