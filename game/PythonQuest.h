#pragma once
// The quest list of the player: it holds no quest.
#include "base/Singleton.h"

class CPythonQuest : public CSingleton<CPythonQuest>
{
public:
	CPythonQuest();
	~CPythonQuest() override;
};
