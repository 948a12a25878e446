#pragma once
// The friend list. The messenger is not built yet.
#include "base/Singleton.h"

class CPythonMessenger : public CSingleton<CPythonMessenger>
{
public:
	CPythonMessenger();
	~CPythonMessenger() override;
};
