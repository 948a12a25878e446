#pragma once
// The cube crafting recipes: none are held.
#include "base/Singleton.h"

class CPythonCubeRenewal : public CSingleton<CPythonCubeRenewal>
{
public:
	CPythonCubeRenewal();
	~CPythonCubeRenewal() override;
};
