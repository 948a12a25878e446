#pragma once
// The mini map and the atlas: no map image is loaded.
#include "base/Singleton.h"

class CPythonMiniMap : public CSingleton<CPythonMiniMap>
{
public:
	CPythonMiniMap();
	~CPythonMiniMap() override;

	void Destroy();
};
