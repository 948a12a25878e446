/*
 * Sets up how SDL and the input method share text entry: who draws the composing text, where the
 * input method's window opens, and committed text queued as an event. The state kept here is
 * whether video was already running at the last hint and the last text box sent.
 */
#include "platform/InputMethodHints.h"

#include "platform/Window.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace platform
{
	namespace
	{
		bool s_bHintBeforeVideo = false;
	}

	void SetInputMethodHints()
	{
		s_bHintBeforeVideo = SDL_WasInit(SDL_INIT_VIDEO) == 0;
		SDL_SetHint(SDL_HINT_IME_INTERNAL_EDITING, "1");
	}

	bool WasInputMethodHintSetBeforeVideo() { return s_bHintBeforeVideo; }

	bool PushCommittedText(const CWindow& c_rkWindow, const char* c_szUtf8)
	{
		SDL_Window* pkWindow = static_cast<SDL_Window*>(c_rkWindow.GetSystemHandle());
		if (!pkWindow || !c_szUtf8)
			return false;
		SDL_Event kEvent = {};
		kEvent.text.type     = SDL_TEXTINPUT;
		kEvent.text.windowID = SDL_GetWindowID(pkWindow);
		// The event holds its text in a fixed array, so the copy is limited to that size, with the
		// ending zero included.
		SDL_strlcpy(kEvent.text.text, c_szUtf8, sizeof(kEvent.text.text));
		return SDL_PushEvent(&kEvent) == 1;
	}

	bool IsInputMethodDrawingPreedit()
	{
		const char* c_szValue = SDL_GetHint(SDL_HINT_IME_INTERNAL_EDITING);
		return c_szValue && std::strcmp(c_szValue, "1") == 0;
	}

	namespace
	{
		bool     s_bTextInputRectSet = false;
		SDL_Rect s_kTextInputRect    = {0, 0, 0, 0};
	}

	void SetTextInputRect(int iX, int iY, int iWidth, int iHeight)
	{
		// Nothing is remembered without video, so the first box after its start still reaches SDL.
		if (!SDL_WasInit(SDL_INIT_VIDEO))
			return;
		// A width or height of 0 or less becomes 1; this adjusted box is the one compared and
		// returned later.
		SDL_Rect kRect = {iX, iY, iWidth > 0 ? iWidth : 1, iHeight > 0 ? iHeight : 1};
		if (s_bTextInputRectSet && SDL_RectEquals(&kRect, &s_kTextInputRect))
			return;
		s_bTextInputRectSet = true;
		s_kTextInputRect    = kRect;
		SDL_SetTextInputRect(&kRect);
	}

	bool GetTextInputRect(int* piX, int* piY, int* piWidth, int* piHeight)
	{
		if (!s_bTextInputRectSet)
			return false;
		*piX      = s_kTextInputRect.x;
		*piY      = s_kTextInputRect.y;
		*piWidth  = s_kTextInputRect.w;
		*piHeight = s_kTextInputRect.h;
		return true;
	}
}
