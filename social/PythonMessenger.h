#pragma once
// The friend list: it holds no friend.
#include "base/Singleton.h"

class CPythonMessenger : public CSingleton<CPythonMessenger>
{
public:
	CPythonMessenger();
	~CPythonMessenger() override;
};
