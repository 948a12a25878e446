#pragma once
// The flying manager: projectiles between actors. It holds none: its update, drawing and
// clearing do nothing.
#include "base/Singleton.h"

class CFlyingManager : public CSingleton<CFlyingManager>
{
public:
	CFlyingManager();
	~CFlyingManager() override;

	void Update();
	void Render();
	void DeleteAllInstances();
};
