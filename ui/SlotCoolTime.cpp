#include "ui/SlotCoolTime.h"

CResource* GetCoolTimeFontFromProvider()
{
	return ICoolTimeFontProvider::IsInstance() ? ICoolTimeFontProvider::Instance().GetCoolTimeFont() : nullptr;
}

// No slot window caches a cool-time text or remembers a font: there is nothing to forget.
void ClearCoolTimeTextCache() {}
