/*
 * Raises and withdraws a window's call for attention and sets its icon, working on the SDL window
 * behind a CWindow. Both flash calls go to SDL first and then switch the X11 urgency bit, a step
 * that does nothing on other video drivers. No state is kept here.
 */
#include "platform/WindowAttention.h"

#include "platform/Window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>

namespace platform
{
	namespace
	{
		// The urgency hint of the window's WM_HINTS: what an X11 taskbar flashes on, with or
		// without a window manager that takes SDL's _NET_WM_STATE request.
		void SetUrgencyHint(SDL_Window* pkWindow, bool bUrgent)
		{
			SDL_SysWMinfo kInfo;
			// SDL reads the version to know the struct's layout, so it must be filled in before
			// the query.
			SDL_VERSION(&kInfo.version);
			if (!SDL_GetWindowWMInfo(pkWindow, &kInfo) || kInfo.subsystem != SDL_SYSWM_X11)
				return;
			Display* pkDisplay = kInfo.info.x11.display;
			// XSetWMHints replaces the whole property, so the present hints are read first and
			// only the urgency bit changes.
			XWMHints* pkHints = XGetWMHints(pkDisplay, kInfo.info.x11.window);
			if (!pkHints)
				pkHints = XAllocWMHints();
			if (!pkHints)
				return;
			if (bUrgent)
				pkHints->flags |= XUrgencyHint;
			else
				pkHints->flags &= ~XUrgencyHint;
			XSetWMHints(pkDisplay, kInfo.info.x11.window, pkHints);
			XFree(pkHints);
			// Xlib buffers requests; the flush sends this one now.
			XFlush(pkDisplay);
		}
	}

	bool FlashWindowUntilFocused(const CWindow& c_rkWindow)
	{
		SDL_Window* pkWindow = static_cast<SDL_Window*>(c_rkWindow.GetSystemHandle());
		if (!pkWindow || SDL_FlashWindow(pkWindow, SDL_FLASH_UNTIL_FOCUSED) != 0)
			return false;
		SetUrgencyHint(pkWindow, true);
		return true;
	}

	void StopWindowFlash(const CWindow& c_rkWindow)
	{
		SDL_Window* pkWindow = static_cast<SDL_Window*>(c_rkWindow.GetSystemHandle());
		if (!pkWindow)
			return;
		// The result is ignored, so the urgency bit is cleared even if SDL refuses.
		SDL_FlashWindow(pkWindow, SDL_FLASH_CANCEL);
		SetUrgencyHint(pkWindow, false);
	}

	bool SetWindowIconPixels(const CWindow& c_rkWindow, const uint32_t* c_pdwPixels, int iSize)
	{
		SDL_Window* pkWindow = static_cast<SDL_Window*>(c_rkWindow.GetSystemHandle());
		if (!pkWindow || !c_pdwPixels || iSize < 1)
			return false;
		// The surface borrows the caller's pixels; a row is iSize * 4 bytes, 128 for a 32-pixel
		// icon.
		SDL_Surface* pkSurface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(c_pdwPixels), iSize, iSize, 32, iSize * 4,
		                                                           SDL_PIXELFORMAT_ARGB8888);
		if (!pkSurface)
			return false;
		SDL_SetWindowIcon(pkWindow, pkSurface);
		SDL_FreeSurface(pkSurface);
		return true;
	}
}
