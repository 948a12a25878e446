#pragma once
// The input event record the window's events become, and the numbers of its types. The
// application handles every record the same way, whatever produced it (the window's event queue,
// the touch layout, the web view).
#include <cstdint>

enum EInputEventType : uint32_t
{
	INPUT_EVENT_NONE             = 0,
	INPUT_EVENT_CLOSE            = 1,
	INPUT_EVENT_ACTIVATE         = 2,
	INPUT_EVENT_DEACTIVATE       = 3,
	INPUT_EVENT_SIZE             = 4,	// dwSizeKind
	INPUT_EVENT_SIZE_END         = 5,	// the end of a size or move loop
	INPUT_EVENT_BUTTON_DOWN      = 6,	// dwButton, iX, iY
	INPUT_EVENT_BUTTON_UP        = 7,	// dwButton, iX, iY
	INPUT_EVENT_WHEEL            = 8,	// iWheelDelta: 120 a notch, positive away from the user
	INPUT_EVENT_CAPTURE_LOST     = 9,
	INPUT_EVENT_RAW_KEY_DOWN     = 10,	// dwScanCode, dwKey: the system key
	INPUT_EVENT_RAW_KEY_UP       = 11,	// dwScanCode, dwKey
	INPUT_EVENT_KEY_DOWN         = 12,	// dwKey: virtual key, dwScanCode, byRepeat
	INPUT_EVENT_CHAR             = 13,	// dwKey: one UTF-16 code unit
	INPUT_EVENT_LANGUAGE_CHANGED = 14,
	INPUT_EVENT_TOUCH_DOWN       = 17,	// dwFinger, iX, iY
	INPUT_EVENT_TOUCH_MOVE       = 18,	// dwFinger, iX, iY
	INPUT_EVENT_TOUCH_UP         = 19,	// dwFinger, iX, iY, bCancelled
};

enum ESizeKind : uint32_t
{
	SIZE_KIND_RESTORED  = 0,	// restored or maximised
	SIZE_KIND_MINIMIZED = 1,
	SIZE_KIND_OTHER     = 2,
};

enum EInputButton : uint32_t
{
	INPUT_BUTTON_LEFT   = 1,
	INPUT_BUTTON_MIDDLE = 2,
	INPUT_BUTTON_RIGHT  = 3,
};

enum
{
	INPUT_WHEEL_NOTCH = 120,
};

struct SInputEvent
{
	uint32_t dwType      = INPUT_EVENT_NONE;
	int32_t  iX          = 0;		// logical client pixels
	int32_t  iY          = 0;
	uint32_t dwButton    = 0;
	int32_t  iWheelDelta = 0;
	uint32_t dwKey       = 0;
	uint32_t dwScanCode  = 0;		// the keyboard's scan code (make code, bit 7 for extended keys)
	uint8_t  byRepeat    = 0;		// the key was already down
	uint32_t dwSizeKind  = SIZE_KIND_RESTORED;
	uint32_t dwFinger    = 0;		// touches: the finger's number, 0 to 9 from the window
	bool     bCancelled  = false;	// a touch up the system cancelled
};
