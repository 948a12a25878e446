#pragma once
// The shops of NPCs and players. Shops are not built yet.
#include "base/Singleton.h"

class CPythonShop : public CSingleton<CPythonShop>
{
public:
	CPythonShop();
	~CPythonShop() override;
};
