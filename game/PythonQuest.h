#pragma once
// The quest list of the player. Quests are not built yet.
#include "base/Singleton.h"

class CPythonQuest : public CSingleton<CPythonQuest>
{
public:
	CPythonQuest();
	~CPythonQuest() override;
};
