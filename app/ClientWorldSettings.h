#pragma once
// The client's answer to what the world asks of its settings (IWorldSettings): the user's
// shadow level while the application object runs, the software-tiling switch stored in the
// user settings, and the locale folder. Published from the first registration of the built-in
// modules on, for the rest of the process.
#include "world/WorldSettings.h"

class CClientWorldSettings : public IWorldSettings
{
public:
	bool        GetUserShadowLevel(int* piLevel) override;	// false outside the application's lifetime; 0 without settings
	void        StoreSoftwareTiling(bool bEnable) override;	// into the user settings, when they exist
	const char* GetLocalePath() override;					// the locale's folder
};
