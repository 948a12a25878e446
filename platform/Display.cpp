/*
 * Answers questions about the primary display, either from an installed override or from SDL. Each
 * query looks at s_pkOverride first, so with an override in place SDL is not touched. Otherwise
 * the mode, DPI and size queries hold a CVideoScope, which starts the video subsystem if needed
 * and ends it again on every return path.
 */
#include "platform/Display.h"

#include <SDL.h>

#include <memory>

namespace platform
{
	namespace
	{
		std::unique_ptr<SDisplayOverride> s_pkOverride;

		// Keeps the video subsystem up for one query when nobody else has started it.
		class CVideoScope
		{
		public:
			// Only a scope that started the subsystem itself sets m_bOwned, so the destructor
			// leaves one started elsewhere running.
			CVideoScope()
			{
				if (SDL_WasInit(SDL_INIT_VIDEO))
					m_bReady = true;
				else if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
					m_bReady = m_bOwned = true;
			}
			~CVideoScope()
			{
				if (m_bOwned)
					SDL_QuitSubSystem(SDL_INIT_VIDEO);
			}
			bool IsReady() const { return m_bReady; }

		private:
			bool m_bReady = false;
			bool m_bOwned = false;
		};

		// Desktops report 24 bits for their 4-byte formats; the mode table wants 32.
		uint32_t BitsOfFormat(uint32_t dwFormat)
		{
			// A format with 24 colour bits in 4 bytes gives 32, and a 15-bit one in 2 bytes gives
			// 16; a packed 3-byte format keeps its 24.
			switch (SDL_BYTESPERPIXEL(dwFormat))
			{
				case 4: return 32;
				case 2: return 16;
				default: return SDL_BITSPERPIXEL(dwFormat);
			}
		}

		// One unknown dimension voids the whole answer, and the outputs are then left untouched.
		bool AnswerSize(int iWidth, int iHeight, int* piWidth, int* piHeight)
		{
			if (iWidth <= 0 || iHeight <= 0)
				return false;
			*piWidth  = iWidth;
			*piHeight = iHeight;
			return true;
		}
	}

	bool ListDisplayModes(std::vector<SDisplayModeInfo>& rkOut)
	{
		rkOut.clear();
		if (s_pkOverride)
		{
			rkOut = s_pkOverride->kModes;
			return true;
		}
		CVideoScope video;
		if (!video.IsReady())
			return false;
		int count = SDL_GetNumDisplayModes(0);
		if (count < 0)
			return false;
		for (int i = 0; i < count; ++i)
		{
			SDL_DisplayMode mode;
			// A mode that cannot be read is left out, so the list may be shorter than count.
			if (SDL_GetDisplayMode(0, i, &mode) != 0)
				continue;
			// Negative values become 0 before the cast, which would turn -1 into 4294967295.
			rkOut.push_back({static_cast<uint32_t>(mode.w > 0 ? mode.w : 0), static_cast<uint32_t>(mode.h > 0 ? mode.h : 0),
				BitsOfFormat(mode.format), static_cast<uint32_t>(mode.refresh_rate > 0 ? mode.refresh_rate : 0)});
		}
		return true;
	}

	float GetDesktopDpi()
	{
		if (s_pkOverride)
			return s_pkOverride->fDpi > 0.0f ? s_pkOverride->fDpi : 0.0f;
		CVideoScope video;
		if (!video.IsReady())
			return 0.0f;
		float ddpi = 0.0f, hdpi = 0.0f, vdpi = 0.0f;
		if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) != 0)
			return 0.0f;
		if (ddpi > 0.0f)
			return ddpi;
		return vdpi > 0.0f ? vdpi : 0.0f;
	}

	bool GetDesktopSize(int* piWidth, int* piHeight)
	{
		if (s_pkOverride)
			return AnswerSize(s_pkOverride->iScreenWidth, s_pkOverride->iScreenHeight, piWidth, piHeight);
		CVideoScope video;
		SDL_Rect rect;
		// The order matters: SDL is asked only when video is up, and rect is read only after it
		// has been filled.
		if (!video.IsReady() || SDL_GetDisplayBounds(0, &rect) != 0)
			return false;
		return AnswerSize(rect.w, rect.h, piWidth, piHeight);
	}

	bool GetUsableDesktopSize(int* piWidth, int* piHeight)
	{
		if (s_pkOverride)
			return AnswerSize(s_pkOverride->iUsableWidth, s_pkOverride->iUsableHeight, piWidth, piHeight);
		CVideoScope video;
		SDL_Rect rect;
		if (!video.IsReady() || SDL_GetDisplayUsableBounds(0, &rect) != 0)
			return false;
		return AnswerSize(rect.w, rect.h, piWidth, piHeight);
	}

	bool GetGlobalCursorPos(int* piX, int* piY)
	{
		if (s_pkOverride)
		{
			if (!s_pkOverride->bHasCursor)
				return false;
			*piX = s_pkOverride->iCursorX;
			*piY = s_pkOverride->iCursorY;
			return true;
		}
		// No CVideoScope here: the position is given only while the video subsystem is already
		// running.
		if (!SDL_WasInit(SDL_INIT_VIDEO))
			return false;
		SDL_GetGlobalMouseState(piX, piY);
		return true;
	}

	void SetDisplayOverride(const SDisplayOverride* c_pkOverride)
	{
		// The copy lets the caller's structure go out of scope while the override is installed.
		s_pkOverride = c_pkOverride ? std::make_unique<SDisplayOverride>(*c_pkOverride) : nullptr;
	}
}
