#include "ui/SlotCoolTime.h"

CResource* GetCoolTimeFontFromProvider()
{
	return ICoolTimeFontProvider::IsInstance() ? ICoolTimeFontProvider::Instance().GetCoolTimeFont() : nullptr;
}

// No slot window caches a cool-time text yet, and none remembers a font.
void ClearCoolTimeTextCache() {}
