#pragma once
// The slot windows' cool-time numbers: the font comes from a provider the application registers.
// No slot window exists: the provider is kept, and the text caches are empty.
#include "base/Resource.h"

using FCoolTimeFontProvider = CResource* (*)();

void       SetCoolTimeFontProvider(FCoolTimeFontProvider fn);
CResource* GetCoolTimeFontFromProvider();      // null without a provider
void       ClearCoolTimeTextCache();           // forgets the cached texts and the remembered font
