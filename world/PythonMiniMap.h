#pragma once
// The mini map and the atlas. Map images are not built yet.
#include "base/Singleton.h"

class CPythonMiniMap : public CSingleton<CPythonMiniMap>
{
public:
	CPythonMiniMap();
	~CPythonMiniMap() override;

	void Destroy();
};
