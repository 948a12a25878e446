#pragma once
// The slot windows' cool-time numbers. Their font is chosen above the interface (by a setting
// and the locale's default font): the one provider registers itself through TAbstractSingleton.
// No slot window exists: the text caches are empty.
#include "base/Resource.h"
#include "base/Singleton.h"

class ICoolTimeFontProvider : public TAbstractSingleton<ICoolTimeFontProvider>
{
public:
	ICoolTimeFontProvider()           = default;
	~ICoolTimeFontProvider() override = default;

	virtual CResource* GetCoolTimeFont() = 0;	// none: the slot windows draw no cool-time number
};

CResource* GetCoolTimeFontFromProvider();      // null without a provider
void       ClearCoolTimeTextCache();           // forgets the cached texts and the remembered font
