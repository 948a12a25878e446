#pragma once
// The dialog event scripts of quests and NPCs: none are held or run.
#include "base/Singleton.h"

class CPythonEventManager : public CSingleton<CPythonEventManager>
{
public:
	CPythonEventManager();
	~CPythonEventManager() override;

	void Destroy();
};
