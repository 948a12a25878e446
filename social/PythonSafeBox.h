#pragma once
// The storage box and the item mall box. Storage is not built yet.
#include "base/Singleton.h"

class CPythonSafeBox : public CSingleton<CPythonSafeBox>
{
public:
	CPythonSafeBox();
	~CPythonSafeBox() override;
};
