#pragma once
// The storage box and the item mall box: both are empty.
#include "base/Singleton.h"

class CPythonSafeBox : public CSingleton<CPythonSafeBox>
{
public:
	CPythonSafeBox();
	~CPythonSafeBox() override;
};
