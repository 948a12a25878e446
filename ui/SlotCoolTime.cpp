#include "ui/SlotCoolTime.h"

namespace
{
	FCoolTimeFontProvider s_fnCoolTimeFontProvider = nullptr;
}

void SetCoolTimeFontProvider(FCoolTimeFontProvider fn) { s_fnCoolTimeFontProvider = fn; }

CResource* GetCoolTimeFontFromProvider() { return s_fnCoolTimeFontProvider ? s_fnCoolTimeFontProvider() : nullptr; }

// No slot window caches a cool-time text or remembers a font: there is nothing to forget.
void ClearCoolTimeTextCache() {}
