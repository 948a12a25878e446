#pragma once
// Asking for the user's attention from a window in the background: the taskbar flash (the
// window manager's urgency hint on X11) and the window's icon (_NET_WM_ICON on X11), which
// carries the badge where the desktop has no badges of its own.
#include <cstdint>

namespace platform
{
	class CWindow;

	// Flashes the taskbar button until the window has the focus; false without a window or
	// where the video driver cannot.
	bool FlashWindowUntilFocused(const CWindow& c_rkWindow);
	void StopWindowFlash(const CWindow& c_rkWindow);		// the window was activated
	// c_pdwPixels: iSize x iSize ARGB, rows from the top. False for no window or no image.
	bool SetWindowIconPixels(const CWindow& c_rkWindow, const uint32_t* c_pdwPixels, int iSize);
}
