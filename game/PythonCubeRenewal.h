#pragma once
// The cube crafting recipes. Crafting is not built yet.
#include "base/Singleton.h"

class CPythonCubeRenewal : public CSingleton<CPythonCubeRenewal>
{
public:
	CPythonCubeRenewal();
	~CPythonCubeRenewal() override;
};
