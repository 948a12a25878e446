#pragma once
// The flying manager: projectiles between actors. Projectiles are not built yet: there are none.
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
