/*
 * Reads and writes clipboard text through SDL, whose clipboard calls depend on its video part
 * running.
 */
#include "platform/Clipboard.h"

#include <SDL.h>

namespace platform
{
	bool GetClipboardText(std::string& rstrOut)
	{
		rstrOut.clear();
		if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText())
			return false;
		char* pszText = SDL_GetClipboardText();
		if (!pszText)
			return false;
		rstrOut = pszText;
		// SDL hands over the buffer, so it is freed once the text is copied.
		SDL_free(pszText);
		return !rstrOut.empty();
	}

	bool SetClipboardText(const char* c_szText)
	{
		if (!c_szText || !SDL_WasInit(SDL_INIT_VIDEO))
			return false;
		return SDL_SetClipboardText(c_szText) == 0;
	}
}
