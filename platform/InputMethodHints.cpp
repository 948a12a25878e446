#include "platform/InputMethodHints.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace platform
{
	void SetInputMethodHints()
	{
		SDL_SetHint(SDL_HINT_IME_INTERNAL_EDITING, "1");
	}

	bool IsInputMethodDrawingPreedit()
	{
		const char* c_szValue = SDL_GetHint(SDL_HINT_IME_INTERNAL_EDITING);
		return c_szValue && std::strcmp(c_szValue, "1") == 0;
	}

	void SetTextInputRect(int iX, int iY, int iWidth, int iHeight)
	{
		if (!SDL_WasInit(SDL_INIT_VIDEO))
			return;
		SDL_Rect kRect = {iX, iY, iWidth > 0 ? iWidth : 1, iHeight > 0 ? iHeight : 1};
		SDL_SetTextInputRect(&kRect);
	}
}
