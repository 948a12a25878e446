#pragma once
// The client's settings as the world sees them: the shadow level the user chose (the background
// applies it at each warp and when the setting changes), the store of the background module's
// software-tiling switch and the locale folder of the atlas point files. The client implements
// it; until it does, the defaults answer: no level (the background keeps its own), the switch
// is not stored and the locale folder is "locale/vesk".
#include "base/Singleton.h"

class IWorldSettings : public TAbstractSingleton<IWorldSettings>
{
public:
	IWorldSettings()           = default;
	~IWorldSettings() override = default;

	virtual bool        GetUserShadowLevel(int* piLevel)  = 0;	// false: no level to apply
	virtual void        StoreSoftwareTiling(bool bEnable) = 0;	// background.EnableSoftwareTiling's flag
	virtual const char* GetLocalePath()                   = 0;	// asked at each atlas load

protected:
	explicit IWorldSettings(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};

class CDefaultWorldSettings : public IWorldSettings
{
public:
	explicit CDefaultWorldSettings(SStandIn kStandIn) : IWorldSettings(kStandIn) {}
	bool        GetUserShadowLevel(int*) override { return false; }
	void        StoreSoftwareTiling(bool) override {}
	const char* GetLocalePath() override          { return "locale/vesk"; }
};

// The published settings, else the defaults. Main thread only.
inline IWorldSettings& WorldSettings() { return IWorldSettings::InstanceOr<CDefaultWorldSettings>(); }
