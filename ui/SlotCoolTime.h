#pragma once
// The slot windows' cool-time countdown: its text, its font and the two caches of laid-out texts
// (the white or yellow text and its black shadow, one instance each per distinct text). The font
// is chosen above the interface (the COOLTIME_TEXT setting and the locale's default face at size
// 13): the one provider registers itself through TAbstractSingleton and answers a graphics font
// resource, or none while the countdown is off. Main thread only.
#include "base/Resource.h"
#include "base/Singleton.h"

#include <cstddef>
#include <string>

class CGraphicText;

class ICoolTimeFontProvider : public TAbstractSingleton<ICoolTimeFontProvider>
{
public:
	ICoolTimeFontProvider()           = default;
	~ICoolTimeFontProvider() override = default;

	virtual CResource* GetCoolTimeFont() = 0;	// none: the slot windows draw no cool-time number
};

// The provider's font when it is a font resource; null without a provider or a font.
CGraphicText* GetCoolTimeFontFromProvider();

enum { COOLTIME_TEXT_MAX = 15, COOLTIME_TEXT_CACHE_MAX = 256 };
// The countdown of r seconds left (r > 0): "%dd" minutes from 100 s, whole seconds from 3 s
// (a warning under 10), tenths below (a warning). Huge and non-finite values are clamped.
std::string FormatCoolTimeText(float fRemaining, bool* pbWarning);
// Draws the countdown centred on (x, y): four black shadows, then the text; nothing without a
// font. A font other than last time empties both caches first; a cache past
// COOLTIME_TEXT_CACHE_MAX texts is emptied too.
void RenderCoolTimeText(float fCenterX, float fCenterY, float fRemaining);
size_t GetCoolTimeTextCacheSize();	// texts cached (each has its shadow)
void   ClearCoolTimeTextCache();	// forgets the cached texts and the remembered font
