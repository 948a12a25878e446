#include "platform/WindowAttention.h"

#include "platform/Window.h"

#include <SDL2/SDL.h>

namespace platform
{
	bool FlashWindowUntilFocused(const CWindow& c_rkWindow)
	{
		SDL_Window* pkWindow = static_cast<SDL_Window*>(c_rkWindow.GetSystemHandle());
		return pkWindow && SDL_FlashWindow(pkWindow, SDL_FLASH_UNTIL_FOCUSED) == 0;
	}

	bool SetWindowIconPixels(const CWindow& c_rkWindow, const uint32_t* c_pdwPixels, int iSize)
	{
		SDL_Window* pkWindow = static_cast<SDL_Window*>(c_rkWindow.GetSystemHandle());
		if (!pkWindow || !c_pdwPixels || iSize < 1)
			return false;
		SDL_Surface* pkSurface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(c_pdwPixels), iSize, iSize, 32, iSize * 4,
		                                                           SDL_PIXELFORMAT_ARGB8888);
		if (!pkSurface)
			return false;
		SDL_SetWindowIcon(pkWindow, pkSurface);
		SDL_FreeSurface(pkSurface);
		return true;
	}
}
