#pragma once
// The bonus switch bot. The bot is not built yet.
#include "base/Singleton.h"

class CPythonSwitchbot : public CSingleton<CPythonSwitchbot>
{
public:
	CPythonSwitchbot();
	~CPythonSwitchbot() override;
};
