#pragma once
// The trade window between two players: it holds no trade.
#include "base/Singleton.h"

class CPythonExchange : public CSingleton<CPythonExchange>
{
public:
	CPythonExchange();
	~CPythonExchange() override;

	bool IsTrading() const { return false; }	// no trade is held yet: never trading
};
