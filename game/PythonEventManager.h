#pragma once
// The dialog event scripts of quests and NPCs. The event script runner is not built yet.
#include "base/Singleton.h"

class CPythonEventManager : public CSingleton<CPythonEventManager>
{
public:
	CPythonEventManager();
	~CPythonEventManager() override;

	void Destroy();
};
