/*
 * Wraps SDL's window, cursor and event queue. PollWindowEvent takes one SDL event and has
 * Translate turn it into an SWindowEvent; PushWindowEvent goes the other way, so a pushed event
 * returns through the same translation as a real one. g_pkMainWindow, set by CWindow::Create and
 * cleared when that window is destroyed, decides which window events count and scales the touches.
 * The finger table is emptied when a window is created, when the main one is destroyed and when
 * focus is lost. A CWindow holds one reference to SDL's video subsystem from Create to Destroy.
 */
#include "platform/Window.h"

#include "platform/Display.h"
#include "platform/Env.h"
#include "platform/InputMethodHints.h"
#include "platform/KeyCodes.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform
{
	namespace
	{
		SDL_Window* Handle(void* pvWindow) { return static_cast<SDL_Window*>(pvWindow); }

		// The program's window: touch positions are its client pixels.
		SDL_Window* g_pkMainWindow = nullptr;

		// The code of our own event in SDL's user event (another thread asks for the window).
		constexpr Sint32 USER_EVENT_BRING_TO_FRONT = 0x4B42;

		// The fingers down now, by the number they were given: the video system's ids are 64-bit
		// and arbitrary, the program counts fingers 0 to 9.
		struct SFingerSlot
		{
			// This flag, not the id, marks a slot as taken, so an id of 0 is a finger like any
			// other.
			bool         bUsed = false;
			SDL_FingerID llId  = 0;
		};
		SFingerSlot g_akFingers[WINDOW_TOUCH_FINGERS];

		// A move or lift that still arrives for a forgotten finger finds no slot, and
		// TranslateFinger drops it.
		void ForgetFingers()
		{
			for (SFingerSlot& rkSlot : g_akFingers)
				rkSlot = SFingerSlot();
		}

		int FindFinger(SDL_FingerID llId)
		{
			for (int i = 0; i < WINDOW_TOUCH_FINGERS; ++i)
				if (g_akFingers[i].bUsed && g_akFingers[i].llId == llId)
					return i;
			return -1;
		}

		// The lowest free number for a new finger; -1 while ten are down.
		int TakeFinger(SDL_FingerID llId)
		{
			// A repeated down for a finger already known keeps its number instead of taking a
			// second slot.
			const int c_iKnown = FindFinger(llId);
			if (c_iKnown >= 0)
				return c_iKnown;
			// With 0, 1 and 2 down, lifting 1 frees that number and the next new finger gets 1.
			for (int i = 0; i < WINDOW_TOUCH_FINGERS; ++i)
				if (!g_akFingers[i].bUsed)
				{
					g_akFingers[i].bUsed = true;
					g_akFingers[i].llId  = llId;
					return i;
				}
			return -1;
		}

		// The window a touch is reported for, and its client size; false when it has none.
		bool TouchWindowSize(Uint32 dwWindowId, int* piWidth, int* piHeight)
		{
			// An id of 0, which PushWindowEvent passes, or one SDL does not know falls back to the
			// main window.
			SDL_Window* pkWindow = dwWindowId != 0 ? SDL_GetWindowFromID(dwWindowId) : nullptr;
			if (!pkWindow)
				pkWindow = g_pkMainWindow;
			if (!pkWindow)
				return false;
			SDL_GetWindowSize(pkWindow, piWidth, piHeight);
			// Sizes of zero are refused, which also guards the division in PushWindowEvent.
			return *piWidth > 0 && *piHeight > 0;
		}

		// On an early return rkOut stays as Translate reset it, so the caller sees an event
		// without content.
		void TranslateFinger(const SDL_TouchFingerEvent& c_rkIn, Uint32 dwType, SWindowEvent& rkOut)
		{
			int iWidth = 0, iHeight = 0;
			int iFinger = -1;
			if (dwType == SDL_FINGERDOWN)
				iFinger = TakeFinger(c_rkIn.fingerId);
			else
				iFinger = FindFinger(c_rkIn.fingerId);
			if (iFinger < 0)
				return;					// an eleventh finger, or one whose down was not seen
			// The slot is freed before the window is looked up; otherwise a lift without a usable
			// window would hold its number. iFinger keeps the number for the event.
			if (dwType == SDL_FINGERUP)
				g_akFingers[iFinger] = SFingerSlot();
			if (!TouchWindowSize(c_rkIn.windowID, &iWidth, &iHeight))
				return;
			rkOut.eType   = dwType == SDL_FINGERDOWN ? WINDOW_EVENT_TOUCH_DOWN
			              : dwType == SDL_FINGERUP   ? WINDOW_EVENT_TOUCH_UP : WINDOW_EVENT_TOUCH_MOVE;
			rkOut.iFinger = iFinger;
			// SDL gives touch positions as fractions of the window: 0.25 in a window 800 wide is
			// pixel 200.
			rkOut.iX      = static_cast<int32_t>(std::lround(double(c_rkIn.x) * iWidth));
			rkOut.iY      = static_cast<int32_t>(std::lround(double(c_rkIn.y) * iHeight));
			rkOut.llSystemFinger = c_rkIn.fingerId;
		}

		// One event per call means no end-of-poll marker in the queue: with it, a poll after a
		// peek would report an empty queue while an event waits.
		void SetQueueHints()
		{
			SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
		}

		// Touches reach the program as touches only: a tap made into a click as well would be
		// clicked twice (the touch controls send their own), and the mouse makes no touches.
		void SetTouchHints()
		{
			SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
			SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
		}

		// The event queue lives in the events subsystem; the first use starts it for the process.
		bool EnsureEvents()
		{
			SetQueueHints();
			if (SDL_WasInit(SDL_INIT_EVENTS))
				return true;
			return SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
		}

		// The headless drivers have no pointer to draw.
		bool HasCursorSupport()
		{
			// SDL gives null while no video driver runs, which counts as no cursor support.
			const char* c_szDriver = SDL_GetCurrentVideoDriver();
			return c_szDriver && std::strcmp(c_szDriver, "offscreen") != 0 && std::strcmp(c_szDriver, "dummy") != 0;
		}

		// Not the opposite of HasCursorSupport: without a driver both answer false.
		bool IsHeadlessDriver(const char* c_szDriver)
		{
			return c_szDriver && (std::strcmp(c_szDriver, "offscreen") == 0 || std::strcmp(c_szDriver, "dummy") == 0);
		}

		// Success adds one to SDL's count of video users, which the caller must give back with
		// SDL_QuitSubSystem. The hints come first because the driver is chosen when the subsystem
		// starts.
		bool EnsureVideo()
		{
			// Closing the last window must not end the program: the scripts decide (the close
			// request reaches them as an event).
			SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
			SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
			SetInputMethodHints();
			SetTouchHints();
			SetQueueHints();
			// A driver named in SDL_VIDEODRIVER wins over K4_HEADLESS, and it may be one without a
			// screen: the check after the start then lets it through.
			const char* c_szAsked  = std::getenv("SDL_VIDEODRIVER");
			const bool  c_bAsked   = c_szAsked && *c_szAsked;
			const bool  c_bHeadless = GetEnvFlag("K4_HEADLESS");
			if (!c_bAsked && c_bHeadless && !SDL_WasInit(SDL_INIT_VIDEO))
				SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
			if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
				return false;
			// The video system falls back to a driver without a screen when the display cannot be
			// opened; a client nobody can see is only wanted when asked for.
			if (!c_bAsked && !c_bHeadless && IsHeadlessDriver(SDL_GetCurrentVideoDriver()))
			{
				const char* c_szDisplay = std::getenv("DISPLAY");
				// Gives back the reference just taken. The error text is set afterwards so that it
				// is the last one, the one GetWindowError returns.
				SDL_QuitSubSystem(SDL_INIT_VIDEO);
				SDL_SetError("the display cannot be opened (DISPLAY=%s)", c_szDisplay ? c_szDisplay : "");
				return false;
			}
			return true;
		}

		void CopyText(char* szOut, const char* c_szIn)
		{
			// szOut must have room for WINDOW_EVENT_TEXT_MAX bytes; longer text is cut and still
			// ends with a zero.
			std::snprintf(szOut, WINDOW_EVENT_TEXT_MAX, "%s", c_szIn);
		}

		void TranslateWindowEvent(const SDL_WindowEvent& c_rkIn, SWindowEvent& rkOut)
		{
			switch (c_rkIn.event)
			{
				case SDL_WINDOWEVENT_FOCUS_GAINED: rkOut.eType = WINDOW_EVENT_FOCUS_GAINED; break;
				case SDL_WINDOWEVENT_FOCUS_LOST:
					// The lifts of fingers down now may never come: their numbers are free again.
					ForgetFingers();
					rkOut.eType = WINDOW_EVENT_FOCUS_LOST;
					break;
				case SDL_WINDOWEVENT_MINIMIZED:    rkOut.eType = WINDOW_EVENT_MINIMIZED; break;
				// Both share one event, so the program cannot tell a maximized window from a
				// restored one by it.
				case SDL_WINDOWEVENT_MAXIMIZED:
				case SDL_WINDOWEVENT_RESTORED:     rkOut.eType = WINDOW_EVENT_RESTORED; break;
				case SDL_WINDOWEVENT_SHOWN:        rkOut.eType = WINDOW_EVENT_SHOWN; break;
				case SDL_WINDOWEVENT_HIDDEN:       rkOut.eType = WINDOW_EVENT_HIDDEN; break;
				case SDL_WINDOWEVENT_CLOSE:        rkOut.eType = WINDOW_EVENT_CLOSE_REQUESTED; break;
				// SDL sends this for every change of size, whether from the user, the system or a
				// call such as SetClientSize. SDL_WINDOWEVENT_RESIZED is left to the default case,
				// or one change could be reported twice.
				case SDL_WINDOWEVENT_SIZE_CHANGED:
					rkOut.eType   = WINDOW_EVENT_RESIZED;
					rkOut.iWidth  = c_rkIn.data1;
					rkOut.iHeight = c_rkIn.data2;
					break;
				default: break;
			}
		}

		// Event types and cases not handled here leave rkOut in its reset state; nothing signals
		// that separately.
		void Translate(const SDL_Event& c_rkIn, SWindowEvent& rkOut)
		{
			rkOut = SWindowEvent();
			switch (c_rkIn.type)
			{
				case SDL_KEYDOWN:
				case SDL_KEYUP:
					rkOut.eType       = c_rkIn.type == SDL_KEYDOWN ? WINDOW_EVENT_KEY_DOWN : WINDOW_EVENT_KEY_UP;
					rkOut.byScanCode   = SystemKeyToScanCode(c_rkIn.key.keysym.scancode);
					// Derived from the converted scan code; SDL's own layout-dependent key symbol
					// is not consulted.
					rkOut.byVirtualKey = ScanCodeToVirtualKey(rkOut.byScanCode);
					rkOut.bRepeat      = c_rkIn.key.repeat != 0;
					break;
				case SDL_TEXTINPUT:
					rkOut.eType = WINDOW_EVENT_TEXT_INPUT;
					CopyText(rkOut.szText, c_rkIn.text.text);
					break;
				case SDL_MOUSEMOTION:
					// Moves that SDL makes out of touches are dropped here as well, as are such
					// clicks and wheel turns below, so a touch is not seen twice even if the hint
					// is not in force.
					if (c_rkIn.motion.which == SDL_TOUCH_MOUSEID)
						break;
					rkOut.eType = WINDOW_EVENT_MOUSE_MOVE;
					rkOut.iX    = c_rkIn.motion.x;
					rkOut.iY    = c_rkIn.motion.y;
					break;
				case SDL_MOUSEBUTTONDOWN:
				case SDL_MOUSEBUTTONUP:
					// The side buttons have no use in the game.
					if (c_rkIn.button.which == SDL_TOUCH_MOUSEID)
						break;
					if (c_rkIn.button.button != SDL_BUTTON_LEFT && c_rkIn.button.button != SDL_BUTTON_MIDDLE
						&& c_rkIn.button.button != SDL_BUTTON_RIGHT)
						break;
					rkOut.eType    = c_rkIn.type == SDL_MOUSEBUTTONDOWN ? WINDOW_EVENT_MOUSE_BUTTON_DOWN : WINDOW_EVENT_MOUSE_BUTTON_UP;
					rkOut.dwButton = c_rkIn.button.button == SDL_BUTTON_LEFT ? MOUSE_BUTTON_LEFT
					               : c_rkIn.button.button == SDL_BUTTON_MIDDLE ? MOUSE_BUTTON_MIDDLE : MOUSE_BUTTON_RIGHT;
					rkOut.iX       = c_rkIn.button.x;
					rkOut.iY       = c_rkIn.button.y;
					break;
				case SDL_MOUSEWHEEL:
					if (c_rkIn.wheel.which == SDL_TOUCH_MOUSEID)
						break;
					rkOut.eType  = WINDOW_EVENT_MOUSE_WHEEL;
					// With reversed ("natural") scrolling SDL flips the sign and says so; undoing
					// it makes a y of 1 marked as flipped come out as -1.
					rkOut.iWheel = c_rkIn.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -c_rkIn.wheel.y : c_rkIn.wheel.y;
					break;
				case SDL_WINDOWEVENT:
					// What a window already destroyed still queued says nothing about the current one
					// (pushed events carry no window).
					if (c_rkIn.window.windowID != 0
					    && (!g_pkMainWindow || c_rkIn.window.windowID != SDL_GetWindowID(g_pkMainWindow)))
						break;
					TranslateWindowEvent(c_rkIn.window, rkOut);
					break;
				case SDL_FINGERDOWN:
				case SDL_FINGERMOTION:
				case SDL_FINGERUP:
					TranslateFinger(c_rkIn.tfinger, c_rkIn.type, rkOut);
					break;
				case SDL_QUIT:
					rkOut.eType = WINDOW_EVENT_QUIT;
					break;
				case SDL_KEYMAPCHANGED:
					rkOut.eType = WINDOW_EVENT_INPUT_LANGUAGE_CHANGED;
					break;
				case SDL_USEREVENT:
					// User events with another code come out without content.
					if (c_rkIn.user.code == USER_EVENT_BRING_TO_FRONT)
						rkOut.eType = WINDOW_EVENT_BRING_TO_FRONT;
					break;
				default:
					break;
			}
		}
	}

	// True means that an event was taken from the queue, not that it means something: it may have
	// been translated to nothing. A caller that empties the queue must go on until false.
	bool PollWindowEvent(SWindowEvent& rkOut)
	{
		rkOut = SWindowEvent();
		if (!SDL_WasInit(SDL_INIT_EVENTS))
			return false;
		SDL_Event kEvent;
		if (SDL_PollEvent(&kEvent) != 1)
			return false;
		Translate(kEvent, rkOut);
		return true;
	}

	bool HasWindowEvent()
	{
		if (!SDL_WasInit(SDL_INIT_EVENTS))
			return false;
		// SDL_PeepEvents does not collect new input itself, so it is pumped first. With a null
		// buffer it only counts and removes nothing. An event counted here may still translate to
		// nothing.
		SDL_PumpEvents();
		return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
	}

	// Queues an event as if the system had sent it; the window itself is not changed, so a pushed
	// resize only reports a size. False when the event has no SDL form, when a touch finds no
	// usable main window, or when SDL does not take it.
	bool PushWindowEvent(const SWindowEvent& c_rkEvent)
	{
		if (!EnsureEvents())
			return false;
		SDL_Event kEvent;
		// The zeros matter: a window id of 0 passes the main window check in Translate, and a
		// mouse id of 0 is not SDL_TOUCH_MOUSEID, so pushed mouse events are not dropped as
		// touches.
		std::memset(&kEvent, 0, sizeof(kEvent));
		const Uint32 c_dwTime = SDL_GetTicks();
		auto window = [&](Uint8 byWhat, Sint32 iData1 = 0, Sint32 iData2 = 0)
		{
			kEvent.type           = SDL_WINDOWEVENT;
			kEvent.window.event   = byWhat;
			kEvent.window.data1   = iData1;
			kEvent.window.data2   = iData2;
		};
		switch (c_rkEvent.eType)
		{
			case WINDOW_EVENT_KEY_DOWN:
			case WINDOW_EVENT_KEY_UP:
			{
				kEvent.type                = c_rkEvent.eType == WINDOW_EVENT_KEY_DOWN ? SDL_KEYDOWN : SDL_KEYUP;
				kEvent.key.state           = c_rkEvent.eType == WINDOW_EVENT_KEY_DOWN ? SDL_PRESSED : SDL_RELEASED;
				kEvent.key.repeat          = c_rkEvent.bRepeat ? 1 : 0;
				const int c_iSystemKey     = c_rkEvent.byScanCode != KEY_SCAN_NONE ? ScanCodeToSystemKey(c_rkEvent.byScanCode)
				                                                                   : SDL_SCANCODE_UNKNOWN;
				// Checked before the cast to SDL's enum. An event without a scan code is still
				// sent, as SDL_SCANCODE_UNKNOWN.
				if (c_iSystemKey < 0 || c_iSystemKey >= SDL_NUM_SCANCODES)
					return false;
				kEvent.key.keysym.scancode = static_cast<SDL_Scancode>(c_iSystemKey);
				kEvent.key.keysym.sym      = SDL_GetKeyFromScancode(kEvent.key.keysym.scancode);
				break;
			}
			case WINDOW_EVENT_TEXT_INPUT:
				kEvent.type = SDL_TEXTINPUT;
				// Text longer than SDL's own field is cut to fit it.
				std::snprintf(kEvent.text.text, sizeof(kEvent.text.text), "%s", c_rkEvent.szText);
				break;
			case WINDOW_EVENT_MOUSE_MOVE:
				kEvent.type     = SDL_MOUSEMOTION;
				kEvent.motion.x = c_rkEvent.iX;
				kEvent.motion.y = c_rkEvent.iY;
				break;
			case WINDOW_EVENT_MOUSE_BUTTON_DOWN:
			case WINDOW_EVENT_MOUSE_BUTTON_UP:
				// The range check is needed because the mapping below turns whatever is neither
				// left nor middle into right.
				if (c_rkEvent.dwButton < MOUSE_BUTTON_LEFT || c_rkEvent.dwButton > MOUSE_BUTTON_RIGHT)
					return false;
				kEvent.type          = c_rkEvent.eType == WINDOW_EVENT_MOUSE_BUTTON_DOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
				kEvent.button.state  = c_rkEvent.eType == WINDOW_EVENT_MOUSE_BUTTON_DOWN ? SDL_PRESSED : SDL_RELEASED;
				kEvent.button.button = c_rkEvent.dwButton == MOUSE_BUTTON_LEFT ? SDL_BUTTON_LEFT
				                     : c_rkEvent.dwButton == MOUSE_BUTTON_MIDDLE ? SDL_BUTTON_MIDDLE : SDL_BUTTON_RIGHT;
				kEvent.button.clicks = 1;
				kEvent.button.x      = c_rkEvent.iX;
				kEvent.button.y      = c_rkEvent.iY;
				break;
			case WINDOW_EVENT_MOUSE_WHEEL:
				kEvent.type            = SDL_MOUSEWHEEL;
				kEvent.wheel.y         = c_rkEvent.iWheel;
				// With the normal direction, Translate hands iWheel back with its sign unchanged.
				kEvent.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
				break;
			case WINDOW_EVENT_FOCUS_GAINED:    window(SDL_WINDOWEVENT_FOCUS_GAINED); break;
			case WINDOW_EVENT_FOCUS_LOST:      window(SDL_WINDOWEVENT_FOCUS_LOST); break;
			case WINDOW_EVENT_MINIMIZED:       window(SDL_WINDOWEVENT_MINIMIZED); break;
			case WINDOW_EVENT_RESTORED:        window(SDL_WINDOWEVENT_RESTORED); break;
			case WINDOW_EVENT_SHOWN:           window(SDL_WINDOWEVENT_SHOWN); break;
			case WINDOW_EVENT_HIDDEN:          window(SDL_WINDOWEVENT_HIDDEN); break;
			case WINDOW_EVENT_CLOSE_REQUESTED: window(SDL_WINDOWEVENT_CLOSE); break;
			case WINDOW_EVENT_RESIZED:         window(SDL_WINDOWEVENT_SIZE_CHANGED, c_rkEvent.iWidth, c_rkEvent.iHeight); break;
			case WINDOW_EVENT_QUIT:            kEvent.type = SDL_QUIT; break;
			case WINDOW_EVENT_INPUT_LANGUAGE_CHANGED: kEvent.type = SDL_KEYMAPCHANGED; break;
			case WINDOW_EVENT_TOUCH_DOWN:
			case WINDOW_EVENT_TOUCH_MOVE:
			case WINDOW_EVENT_TOUCH_UP:
			{
				int iWidth = 0, iHeight = 0;
				// The main window is needed for its id as well as its size, so touches cannot be
				// pushed before a window exists.
				if (!g_pkMainWindow || !TouchWindowSize(0, &iWidth, &iHeight))
					return false;
				kEvent.type = c_rkEvent.eType == WINDOW_EVENT_TOUCH_DOWN ? SDL_FINGERDOWN
				            : c_rkEvent.eType == WINDOW_EVENT_TOUCH_UP   ? SDL_FINGERUP : SDL_FINGERMOTION;
				kEvent.tfinger.touchId  = 1;
				// The system id travels, not iFinger: the number is given anew when the event is
				// translated. The down, moves and lift of one finger must therefore carry the same
				// llSystemFinger.
				kEvent.tfinger.fingerId = c_rkEvent.llSystemFinger;
				// The reverse of TranslateFinger: pixel 200 of 800 becomes 0.25. The rounding
				// there absorbs the small float error that could otherwise land one pixel lower.
				kEvent.tfinger.x        = float(c_rkEvent.iX) / float(iWidth);
				kEvent.tfinger.y        = float(c_rkEvent.iY) / float(iHeight);
				kEvent.tfinger.pressure = c_rkEvent.eType == WINDOW_EVENT_TOUCH_UP ? 0.0f : 1.0f;
				kEvent.tfinger.windowID = SDL_GetWindowID(g_pkMainWindow);
				break;
			}
			case WINDOW_EVENT_BRING_TO_FRONT:
				kEvent.type      = SDL_USEREVENT;
				kEvent.user.code = USER_EVENT_BRING_TO_FRONT;
				break;
			case WINDOW_EVENT_NONE:            return false;
		}
		kEvent.common.timestamp = c_dwTime;
		// SDL copies the event. It answers 0 when a filter drops it and a negative value on
		// failure; both give false here.
		return SDL_PushEvent(&kEvent) == 1;
	}

	// Goes through PushWindowEvent, so it may start the events subsystem, which the variants for
	// other threads below do not.
	void PostQuitEvent()
	{
		SWindowEvent kQuit;
		kQuit.eType = WINDOW_EVENT_QUIT;
		PushWindowEvent(kQuit);
	}

	void PostQuitEventFromAnyThread()
	{
		// Starting a subsystem is not for an arbitrary thread, so without a running queue the
		// request is dropped. SDL_PushEvent itself may be called from other threads.
		if (!SDL_WasInit(SDL_INIT_EVENTS))
			return;
		SDL_Event kEvent = {};
		kEvent.type = SDL_QUIT;
		SDL_PushEvent(&kEvent);
	}

	// Only queues the wish. SDL's window calls belong to the main thread, so whoever polls
	// WINDOW_EVENT_BRING_TO_FRONT has to raise the window.
	void PostBringToFrontEventFromAnyThread()
	{
		if (!SDL_WasInit(SDL_INIT_EVENTS))
			return;
		SDL_Event kEvent = {};
		kEvent.type      = SDL_USEREVENT;
		kEvent.user.code = USER_EVENT_BRING_TO_FRONT;
		SDL_PushEvent(&kEvent);
	}

	bool GetMouseButtonDown(uint32_t dwButton)
	{
		// While none of the program's windows has the mouse, every button reads as up.
		if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_GetMouseFocus())
			return false;
		// The state as of the last event pump, so it does not change while no events are
		// collected.
		const Uint32 c_dwState = SDL_GetMouseState(nullptr, nullptr);
		switch (dwButton)
		{
			case MOUSE_BUTTON_LEFT:   return (c_dwState & SDL_BUTTON_LMASK) != 0;
			case MOUSE_BUTTON_MIDDLE: return (c_dwState & SDL_BUTTON_MMASK) != 0;
			case MOUSE_BUTTON_RIGHT:  return (c_dwState & SDL_BUTTON_RMASK) != 0;
			default:                  return false;
		}
	}

	// This and the two text input calls do nothing until the video subsystem runs.
	void SetMouseCapture(bool bCapture) { if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(bCapture ? SDL_TRUE : SDL_FALSE); }
	void StartTextInput() { if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput(); }
	void StopTextInput()  { if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput(); }

	// The text belongs to SDL and a later error can overwrite it; copy it to keep it.
	const char* GetWindowError() { return SDL_GetError(); }

	const char* GetVideoDriverName()
	{
		// Gives an empty string rather than null when no driver runs, so the result can be printed
		// directly.
		const char* c_szDriver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
		return c_szDriver ? c_szDriver : "";
	}

	// ---- cursors

	CCursor::~CCursor() { Destroy(); }

	// Takes rows of 0xAARRGGBB pixels without padding, iWidth * 4 bytes each. The old cursor goes
	// first, so a refused call leaves the object empty rather than with its former picture.
	bool CCursor::Create(const uint32_t* c_pdwPixels, int iWidth, int iHeight, int iHotX, int iHotY)
	{
		Destroy();
		// The hot spot must lie inside the picture: a 32 by 32 cursor takes 0 to 31 on both axes.
		if (!c_pdwPixels || iWidth <= 0 || iHeight <= 0 || iWidth > 256 || iHeight > 256
			|| iHotX < 0 || iHotY < 0 || iHotX >= iWidth || iHotY >= iHeight)
			return false;
		if (!SDL_WasInit(SDL_INIT_VIDEO))
			return false;
		if (!HasCursorSupport())
		{
			// Without a pointer to draw, creation still succeeds, so headless runs behave alike;
			// m_pvCursor stays null and SetSystemCursor returns before it would use it.
			m_bCreated = true;
			return true;
		}
		// The surface only borrows the pixels; the cursor keeps a copy of its own.
		SDL_Surface* pkSurface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(c_pdwPixels), iWidth, iHeight, 32,
		                                                            iWidth * 4, SDL_PIXELFORMAT_ARGB8888);
		if (!pkSurface)
			return false;
		m_pvCursor = SDL_CreateColorCursor(pkSurface, iHotX, iHotY);
		SDL_FreeSurface(pkSurface);
		m_bCreated = m_pvCursor != nullptr;
		return m_bCreated;
	}

	void CCursor::Destroy()
	{
		m_bCreated = false;
		if (!m_pvCursor)
			return;
		// Freeing the active cursor makes SDL fall back to its default one; hiding the pointer
		// first keeps that from appearing.
		if (SDL_GetCursor() == static_cast<SDL_Cursor*>(m_pvCursor))
			SDL_ShowCursor(SDL_DISABLE);
		SDL_FreeCursor(static_cast<SDL_Cursor*>(m_pvCursor));
		m_pvCursor = nullptr;
	}

	void SetSystemCursor(const CCursor* c_pkCursor)
	{
		if (!SDL_WasInit(SDL_INIT_VIDEO))
			return;
		if (!HasCursorSupport())
			return;
		// Null, or a cursor that holds no SDL handle, hides the pointer.
		if (!c_pkCursor || !c_pkCursor->m_pvCursor)
		{
			SDL_ShowCursor(SDL_DISABLE);
			return;
		}
		SDL_SetCursor(static_cast<SDL_Cursor*>(c_pkCursor->m_pvCursor));
		SDL_ShowCursor(SDL_ENABLE);
	}

	// ---- the window

	CWindow::~CWindow() { Destroy(); }

	bool CWindow::Create(const char* c_szTitle, int iWidth, int iHeight, uint32_t dwStyle)
	{
		// Any former window goes first, so a failed Create leaves the object without a window.
		Destroy();
		if (iWidth <= 0 || iHeight <= 0)
		{
			// No SDL call has failed here, so the error is set by hand for GetWindowError to have
			// a text.
			SDL_SetError("window size %dx%d", iWidth, iHeight);
			return false;
		}
		if (!EnsureVideo())
			return false;
		// With high DPI allowed, the drawable surface may have more pixels than the client size
		// GetClientSize reports.
		Uint32 dwFlags = SDL_WINDOW_ALLOW_HIGHDPI;
		// The desktop kind of fullscreen covers the screen without switching the display mode, so
		// the window may not get the size asked for.
		if (dwStyle & STYLE_FULLSCREEN) dwFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
		if (dwStyle & STYLE_HIDDEN)     dwFlags |= SDL_WINDOW_HIDDEN;
		if (dwStyle & STYLE_OPENGL)     dwFlags |= SDL_WINDOW_OPENGL;
		SDL_Window* pkWindow = SDL_CreateWindow(c_szTitle ? c_szTitle : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
		                                        iWidth, iHeight, dwFlags);
		if (!pkWindow)
		{
			// Gives back the reference EnsureVideo took; Destroy will not, as m_pvWindow is still
			// null.
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
			return false;
		}
		m_pvWindow = pkWindow;
		// The newest window becomes the main one. Events that carry an older window's id are
		// ignored from here on.
		g_pkMainWindow = pkWindow;
		ForgetFingers();
		SetTouchHints();
		return true;
	}

	void CWindow::Destroy()
	{
		if (!m_pvWindow)
			return;
		// Destroying an older window leaves the newer main window and its fingers alone. For the
		// main one the pointer is cleared first, so it does not outlive the window.
		if (g_pkMainWindow == Handle(m_pvWindow))
		{
			g_pkMainWindow = nullptr;
			ForgetFingers();
		}
		SDL_DestroyWindow(Handle(m_pvWindow));
		m_pvWindow = nullptr;
		// Pairs with EnsureVideo in Create and comes after the window is gone. The early return
		// above keeps a second Destroy from giving back a reference twice.
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}

	void CWindow::SetTitle(const char* c_szTitle) { if (m_pvWindow) SDL_SetWindowTitle(Handle(m_pvWindow), c_szTitle ? c_szTitle : ""); }
	void CWindow::Show()     { if (m_pvWindow) SDL_ShowWindow(Handle(m_pvWindow)); }
	void CWindow::Hide()     { if (m_pvWindow) SDL_HideWindow(Handle(m_pvWindow)); }
	void CWindow::Minimize() { if (m_pvWindow) SDL_MinimizeWindow(Handle(m_pvWindow)); }
	void CWindow::Restore()  { if (m_pvWindow) SDL_RestoreWindow(Handle(m_pvWindow)); }

	bool CWindow::SetFullscreen(bool bFullscreen)
	{
		if (!m_pvWindow)
			return false;
		// A flag of 0 returns to a normal window.
		return SDL_SetWindowFullscreen(Handle(m_pvWindow), bFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
	}

	void CWindow::BringToFront()
	{
		if (!m_pvWindow)
			return;
		// The order matters: showing a window does not undo minimizing, and SDL does not raise a
		// window that is still hidden.
		if (IsMinimized())
			SDL_RestoreWindow(Handle(m_pvWindow));
		SDL_ShowWindow(Handle(m_pvWindow));
		SDL_RaiseWindow(Handle(m_pvWindow));
	}

	bool CWindow::SetClientSize(int iWidth, int iHeight)
	{
		if (!m_pvWindow || iWidth <= 0 || iHeight <= 0)
			return false;
		// SDL reports no result here, so true only means the request was made; the size really
		// given comes from GetClientSize or a resize event.
		SDL_SetWindowSize(Handle(m_pvWindow), iWidth, iHeight);
		return true;
	}

	bool CWindow::GetClientSize(int* piWidth, int* piHeight) const
	{
		if (!m_pvWindow)
			return false;
		int iWidth = 0, iHeight = 0;
		SDL_GetWindowSize(Handle(m_pvWindow), &iWidth, &iHeight);
		// Either pointer may be null when just one value is wanted; without a window neither is
		// written.
		if (piWidth)  *piWidth  = iWidth;
		if (piHeight) *piHeight = iHeight;
		return true;
	}

	bool CWindow::SetPosition(int iX, int iY)
	{
		if (!m_pvWindow)
			return false;
		SDL_SetWindowPosition(Handle(m_pvWindow), iX, iY);
		return true;
	}

	bool CWindow::GetPosition(int* piX, int* piY) const
	{
		if (!m_pvWindow)
			return false;
		int iX = 0, iY = 0;
		SDL_GetWindowPosition(Handle(m_pvWindow), &iX, &iY);
		if (piX) *piX = iX;
		if (piY) *piY = iY;
		return true;
	}

	bool CWindow::GetCursorPosition(int* piX, int* piY) const
	{
		// SDL_GetMouseState is relative to the window that has the mouse, so its position has
		// meaning here only while that is this window.
		if (!m_pvWindow || SDL_GetMouseFocus() != Handle(m_pvWindow))
			return false;
		int iX = 0, iY = 0;
		SDL_GetMouseState(&iX, &iY);
		if (piX) *piX = iX;
		if (piY) *piY = iY;
		return true;
	}

	void CWindow::SetCursorPosition(int iX, int iY)
	{
		if (m_pvWindow)
			SDL_WarpMouseInWindow(Handle(m_pvWindow), iX, iY);
	}

	bool CWindow::IsMinimized() const   { return m_pvWindow && (SDL_GetWindowFlags(Handle(m_pvWindow)) & SDL_WINDOW_MINIMIZED) != 0; }
	// Without a window this answers true, while IsMinimized and HasInputFocus answer false.
	bool CWindow::IsHidden() const      { return !m_pvWindow || (SDL_GetWindowFlags(Handle(m_pvWindow)) & SDL_WINDOW_HIDDEN) != 0; }
	bool CWindow::HasInputFocus() const { return m_pvWindow && (SDL_GetWindowFlags(Handle(m_pvWindow)) & SDL_WINDOW_INPUT_FOCUS) != 0; }

	float CWindow::GetDpi() const
	{
		const float c_fDpi = GetDesktopDpi();
		// A value of zero or below is replaced by 96, the customary unscaled density, so callers
		// can divide by the result.
		return c_fDpi > 0.0f ? c_fDpi : 96.0f;
	}
}
