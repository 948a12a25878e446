#pragma once
// Message boxes. The caption and the text always also go to standard error; the box itself shows
// only when a display exists and K4_HEADLESS is not "1", and never blocks a headless run.
#include <cstdint>

namespace platform
{
	enum EMessageBoxFlag : uint32_t
	{
		MESSAGEBOX_TOPMOST = 1u << 0,
		MESSAGEBOX_ERROR   = 1u << 1,
	};

	// Texts are UTF-8. pvOwner is the owning window (an SDL window) or null.
	void ShowMessageBox(const char* c_szCaption, const char* c_szText, uint32_t dwFlags, void* pvOwner);
	bool IsHeadless();	// K4_HEADLESS=1, or no display to show anything on
}
