#pragma once
// The bonus switch bot: it switches nothing.
#include "base/Singleton.h"

class CPythonSwitchbot : public CSingleton<CPythonSwitchbot>
{
public:
	CPythonSwitchbot();
	~CPythonSwitchbot() override;
};
