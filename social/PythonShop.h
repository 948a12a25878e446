#pragma once
// The shops of NPCs and players: it holds no shop.
#include "base/Singleton.h"

class CPythonShop : public CSingleton<CPythonShop>
{
public:
	CPythonShop();
	~CPythonShop() override;

	bool IsOpen() const { return false; }	// no shop is held yet: never open
};
