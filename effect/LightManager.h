#pragma once
// The light manager: the dynamic lights of the scene. It holds none: its set-up and destruction
// keep nothing.
#include "base/Singleton.h"

class CLightManager : public CSingleton<CLightManager>
{
public:
	CLightManager();
	~CLightManager() override;

	void Initialize();
	void Destroy();
};
