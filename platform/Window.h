#pragma once
// The program's top-level window over the video system, its event queue and the mouse cursors.
// Sizes and positions here are the window system's (physical) pixels. The event queue is read one
// event per call and each event comes out as a plain record of ours, SWindowEvent: the one input
// record of the program. The application takes it as it is (only its positions turned into
// logical pixels), and whatever else makes input (the touch controls) hands it the same record.
#include <cstdint>

namespace platform
{
	enum EWindowEventType : uint32_t
	{
		WINDOW_EVENT_NONE,				// a system event the program has no use for
		WINDOW_EVENT_KEY_DOWN,			// byScanCode, byVirtualKey, bRepeat
		WINDOW_EVENT_KEY_UP,			// byScanCode, byVirtualKey
		WINDOW_EVENT_TEXT_INPUT,		// szText: UTF-8
		WINDOW_EVENT_MOUSE_MOVE,		// iX, iY
		WINDOW_EVENT_MOUSE_BUTTON_DOWN,	// dwButton, iX, iY
		WINDOW_EVENT_MOUSE_BUTTON_UP,	// dwButton, iX, iY
		WINDOW_EVENT_MOUSE_WHEEL,		// iWheel: steps, positive away from the user
		WINDOW_EVENT_FOCUS_GAINED,
		WINDOW_EVENT_FOCUS_LOST,
		WINDOW_EVENT_MINIMIZED,
		WINDOW_EVENT_RESTORED,			// from minimised or maximised
		WINDOW_EVENT_RESIZED,			// iWidth, iHeight: the new client size
		WINDOW_EVENT_SHOWN,
		WINDOW_EVENT_HIDDEN,
		WINDOW_EVENT_CLOSE_REQUESTED,	// the close box or the system's close key; never quits by itself
		WINDOW_EVENT_QUIT,				// PostQuitEvent: the end of the frame loop
		WINDOW_EVENT_TOUCH_DOWN,		// iFinger, iX, iY: a finger touched the window
		WINDOW_EVENT_TOUCH_MOVE,		// iFinger, iX, iY
		WINDOW_EVENT_TOUCH_UP,			// iFinger, iX, iY, bCancelled
		WINDOW_EVENT_BRING_TO_FRONT,	// PostBringToFrontEventFromAnyThread: a desktop notification was clicked
		WINDOW_EVENT_INPUT_LANGUAGE_CHANGED,	// the keyboard layout or input language changed
	};

	enum EMouseButton : uint32_t
	{
		MOUSE_BUTTON_LEFT   = 1,
		MOUSE_BUTTON_MIDDLE = 2,
		MOUSE_BUTTON_RIGHT  = 3,
	};

	enum
	{
		WINDOW_EVENT_TEXT_MAX = 32,		// bytes of one text event, terminator included
		WINDOW_TOUCH_FINGERS  = 10,		// fingers numbered at once; a further one is not reported
	};

	// The largest client width or height a window is made with: the largest drawing surface
	// the rendering layer's drivers offer.
	constexpr uint32_t WINDOW_SIZE_MAX = 8192;

	struct SWindowEvent
	{
		EWindowEventType eType          = WINDOW_EVENT_NONE;
		int32_t          iX             = 0;		// client pixels (the application's are logical, see CMSApplication)
		int32_t          iY             = 0;
		uint32_t         dwButton       = 0;		// EMouseButton
		int32_t          iWheel         = 0;		// steps, positive away from the user
		uint8_t          byScanCode     = 0;		// the game's scan code (KeyCodes.h); 0 for a key it does not know
		uint8_t          byVirtualKey   = 0;		// the key's text-editing virtual key (KeyCodes.h); 0 for none
		bool             bRepeat        = false;	// an automatic repeat of a key already down
		int32_t          iWidth         = 0;
		int32_t          iHeight        = 0;
		char             szText[WINDOW_EVENT_TEXT_MAX] = {};
		// Touches: the lowest number 0 to 9 free when the finger went down, kept until it is lifted.
		int32_t          iFinger        = 0;
		bool             bCancelled     = false;	// the system took the touch away (an up only)
		int64_t          llSystemFinger = 0;		// the video system's id of the finger (read when pushing)
	};

	// Reads one event; false when none waits (the record is then NONE). Every call takes at most
	// one event off the queue, so a caller dispatching one event per turn sees each in order.
	// Touch positions are client pixels of the program's window. The mouse events the system
	// makes up from touches come out as NONE: the touch controls send clicks of their own.
	bool PollWindowEvent(SWindowEvent& rkOut);
	bool HasWindowEvent();								// whether an event waits (nothing is taken)
	// Queues the event as if the system had sent it: a key by its byScanCode (0 the system's
	// unknown key; the virtual key comes back from the key table), a touch by llSystemFinger at
	// iX, iY client pixels of the program's window (false without one).
	bool PushWindowEvent(const SWindowEvent& c_rkEvent);
	void PostQuitEvent();								// queues WINDOW_EVENT_QUIT
	void PostQuitEventFromAnyThread();					// the same from any thread, when the queue runs already
	void PostBringToFrontEventFromAnyThread();			// queues WINDOW_EVENT_BRING_TO_FRONT, when the queue runs

	// The mouse and keyboard state, as of the last event read.
	bool GetMouseButtonDown(uint32_t dwButton);			// false while no window of ours has the mouse
	void SetMouseCapture(bool bCapture);					// keeps the mouse events coming while a button is held outside
	void StartTextInput();
	void StopTextInput();

	class CCursor;
	// The system cursor over our windows: null hides it.
	void SetSystemCursor(const CCursor* c_pkCursor);

	class CCursor
	{
	public:
		CCursor() = default;
		~CCursor();
		CCursor(const CCursor&)            = delete;
		CCursor& operator=(const CCursor&) = delete;

		// pdwPixels: iWidth x iHeight 32-bit ARGB values, rows from the top; the hot spot inside the
		// image. False for an empty or missing image, a hot spot outside it, or a system refusal.
		// A video driver that draws no cursors at all (the headless ones) takes every valid image
		// and shows nothing.
		bool Create(const uint32_t* c_pdwPixels, int iWidth, int iHeight, int iHotX, int iHotY);
		void Destroy();
		bool IsCreated() const { return m_bCreated; }

	private:
		friend void SetSystemCursor(const CCursor* c_pkCursor);

		void* m_pvCursor = nullptr;		// the system cursor; null on a driver without cursors
		bool  m_bCreated = false;
	};

	const char* GetWindowError();	// the video system's last complaint, for the caller's log
	const char* GetVideoDriverName();	// the video driver the windows run on ("x11", "offscreen"), "" before video starts

	class CWindow
	{
	public:
		enum EStyle : uint32_t
		{
			STYLE_WINDOWED   = 0,
			STYLE_FULLSCREEN = 1 << 0,	// the desktop size, no frame
			STYLE_HIDDEN     = 1 << 1,	// created hidden; Show makes it visible
			STYLE_OPENGL     = 1 << 2,	// the renderer draws into it with OpenGL
		};

		CWindow() = default;
		~CWindow();
		CWindow(const CWindow&)            = delete;
		CWindow& operator=(const CWindow&) = delete;

		// Any previous window of this object goes first. False when the video system cannot start
		// or refuses the window (the reason goes to the error log).
		bool  Create(const char* c_szTitle, int iWidth, int iHeight, uint32_t dwStyle);
		void  Destroy();
		bool  IsCreated() const { return m_pvWindow != nullptr; }
		void* GetSystemHandle() const { return m_pvWindow; }	// the video system's window, for the renderer

		void  SetTitle(const char* c_szTitle);
		void  Show();
		void  Hide();
		void  Minimize();
		void  Restore();
		bool  SetFullscreen(bool bFullscreen);		// false when the system refuses
		void  BringToFront();						// restores a minimised window, raises it and asks for the focus

		bool  SetClientSize(int iWidth, int iHeight);	// false for a size below 1 or no window
		bool  GetClientSize(int* piWidth, int* piHeight) const;
		bool  SetPosition(int iX, int iY);
		bool  GetPosition(int* piX, int* piY) const;	// the client area's top-left on the desktop
		bool  GetCursorPosition(int* piX, int* piY) const;	// client pixels; false while the mouse is elsewhere
		void  SetCursorPosition(int iX, int iY);			// moves the pointer to client pixels

		bool  IsMinimized() const;
		bool  IsHidden() const;
		bool  HasInputFocus() const;
		float GetDpi() const;							// the display's DPI; 96 when unknown

	private:
		void* m_pvWindow = nullptr;
	};
}
