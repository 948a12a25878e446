/*
 * Writes each message to standard error before IsHeadless decides whether an SDL box may follow,
 * so the text is out before a box can hold up the caller.
 */
#include "platform/MessageBox.h"
#include "platform/Env.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

namespace platform
{
	bool IsHeadless()
	{
		if (GetEnvFlag("K4_HEADLESS"))
			return true;
		const char* x = std::getenv("DISPLAY");
		const char* w = std::getenv("WAYLAND_DISPLAY");
		// A variable that is set but empty counts as no display; either X11 or Wayland is enough.
		return !(x && *x) && !(w && *w);
	}

	void ShowMessageBox(const char* c_szCaption, const char* c_szText, uint32_t dwFlags, void* pvOwner)
	{
		if (!c_szCaption)
			c_szCaption = "";
		if (!c_szText)
			c_szText = "";
		std::fprintf(stderr, "[%s] %s\n", c_szCaption, c_szText);
		std::fflush(stderr);
		if (IsHeadless())
			return;

		// SDL shows a box without its video subsystem; it answers -1 at once when it cannot.
		Uint32 sdlFlags = (dwFlags & MESSAGEBOX_ERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
		SDL_ShowSimpleMessageBox(sdlFlags, c_szCaption, c_szText, static_cast<SDL_Window*>(pvOwner));
	}
}
