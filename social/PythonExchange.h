#pragma once
// The trade window between two players. Trading is not built yet.
#include "base/Singleton.h"

class CPythonExchange : public CSingleton<CPythonExchange>
{
public:
	CPythonExchange();
	~CPythonExchange() override;
};
