/*
 * Translates keys between SDL's scan codes, the game's one-byte scan codes and virtual keys, all
 * from one table. The two lookups used from SDL code to game code and from game code to virtual
 * key build a direct index on their first call, while the way back to an SDL code searches the
 * table in order. The last two functions ask SDL for the live keyboard state and answer false
 * while its video system is not running. The table is constant, so a new key needs only a new row.
 */
#include "platform/KeyCodes.h"

#include <SDL2/SDL.h>

namespace platform
{
	namespace
	{
		// Each row holds SDL's scan code, the game's scan code, the virtual key (0 when the key
		// has none here) and a name. Extended keys carry bit 7 on top of a plain key's code: Enter
		// is 0x1C and the keypad's Enter 0x9C, right Ctrl is 0x1D + 0x80 = 0x9D. Two rows may
		// share a game code, as both backslash keys do with 0x2B; they must then have the same
		// virtual key, and the first of them is the one ScanCodeToSystemKey returns. An SDL code
		// appears once, as a later row would overwrite it in the index.
		const SKeyCodeEntry s_akKeyCodes[] =
		{
			{ SDL_SCANCODE_ESCAPE,         0x01,           0x1B, "ESCAPE" },
			{ SDL_SCANCODE_1,              0x02,           '1',  "1" },
			{ SDL_SCANCODE_2,              0x03,           '2',  "2" },
			{ SDL_SCANCODE_3,              0x04,           '3',  "3" },
			{ SDL_SCANCODE_4,              0x05,           '4',  "4" },
			{ SDL_SCANCODE_5,              0x06,           '5',  "5" },
			{ SDL_SCANCODE_6,              0x07,           '6',  "6" },
			{ SDL_SCANCODE_7,              0x08,           '7',  "7" },
			{ SDL_SCANCODE_8,              0x09,           '8',  "8" },
			{ SDL_SCANCODE_9,              0x0A,           '9',  "9" },
			{ SDL_SCANCODE_0,              0x0B,           '0',  "0" },
			{ SDL_SCANCODE_MINUS,          0x0C,           0,    "MINUS" },
			{ SDL_SCANCODE_EQUALS,         0x0D,           0,    "EQUALS" },
			{ SDL_SCANCODE_BACKSPACE,      0x0E,           0x08, "BACK" },
			{ SDL_SCANCODE_TAB,            0x0F,           0x09, "TAB" },
			{ SDL_SCANCODE_Q,              0x10,           'Q',  "Q" },
			{ SDL_SCANCODE_W,              0x11,           'W',  "W" },
			{ SDL_SCANCODE_E,              0x12,           'E',  "E" },
			{ SDL_SCANCODE_R,              0x13,           'R',  "R" },
			{ SDL_SCANCODE_T,              0x14,           'T',  "T" },
			{ SDL_SCANCODE_Y,              0x15,           'Y',  "Y" },
			{ SDL_SCANCODE_U,              0x16,           'U',  "U" },
			{ SDL_SCANCODE_I,              0x17,           'I',  "I" },
			{ SDL_SCANCODE_O,              0x18,           'O',  "O" },
			{ SDL_SCANCODE_P,              0x19,           'P',  "P" },
			{ SDL_SCANCODE_LEFTBRACKET,    0x1A,           0,    "LBRACKET" },
			{ SDL_SCANCODE_RIGHTBRACKET,   0x1B,           0,    "RBRACKET" },
			{ SDL_SCANCODE_RETURN,         0x1C,           0x0D, "RETURN" },
			{ SDL_SCANCODE_LCTRL,          0x1D,           0x11, "LCONTROL" },
			{ SDL_SCANCODE_A,              0x1E,           'A',  "A" },
			{ SDL_SCANCODE_S,              0x1F,           'S',  "S" },
			{ SDL_SCANCODE_D,              0x20,           'D',  "D" },
			{ SDL_SCANCODE_F,              0x21,           'F',  "F" },
			{ SDL_SCANCODE_G,              0x22,           'G',  "G" },
			{ SDL_SCANCODE_H,              0x23,           'H',  "H" },
			{ SDL_SCANCODE_J,              0x24,           'J',  "J" },
			{ SDL_SCANCODE_K,              0x25,           'K',  "K" },
			{ SDL_SCANCODE_L,              0x26,           'L',  "L" },
			{ SDL_SCANCODE_SEMICOLON,      0x27,           0,    "SEMICOLON" },
			{ SDL_SCANCODE_APOSTROPHE,     0x28,           0,    "APOSTROPHE" },
			{ SDL_SCANCODE_GRAVE,          0x29,           0,    "GRAVE" },
			{ SDL_SCANCODE_LSHIFT,         0x2A,           0x10, "LSHIFT" },
			{ SDL_SCANCODE_BACKSLASH,      0x2B,           0,    "BACKSLASH" },
			{ SDL_SCANCODE_NONUSHASH,      0x2B,           0,    "BACKSLASH" },	// the same key on ISO keyboards
			{ SDL_SCANCODE_Z,              0x2C,           'Z',  "Z" },
			{ SDL_SCANCODE_X,              0x2D,           'X',  "X" },
			{ SDL_SCANCODE_C,              0x2E,           'C',  "C" },
			{ SDL_SCANCODE_V,              0x2F,           'V',  "V" },
			{ SDL_SCANCODE_B,              0x30,           'B',  "B" },
			{ SDL_SCANCODE_N,              0x31,           'N',  "N" },
			{ SDL_SCANCODE_M,              0x32,           'M',  "M" },
			{ SDL_SCANCODE_COMMA,          0x33,           0,    "COMMA" },
			{ SDL_SCANCODE_PERIOD,         0x34,           0,    "PERIOD" },
			{ SDL_SCANCODE_SLASH,          0x35,           0,    "SLASH" },
			{ SDL_SCANCODE_RSHIFT,         0x36,           0x10, "RSHIFT" },
			{ SDL_SCANCODE_KP_MULTIPLY,    0x37,           0,    "MULTIPLY" },
			{ SDL_SCANCODE_LALT,           0x38,           0x12, "LALT" },
			{ SDL_SCANCODE_SPACE,          0x39,           0x20, "SPACE" },
			{ SDL_SCANCODE_CAPSLOCK,       0x3A,           0,    "CAPITAL" },
			{ SDL_SCANCODE_F1,             0x3B,           0x70, "F1" },
			{ SDL_SCANCODE_F2,             0x3C,           0x71, "F2" },
			{ SDL_SCANCODE_F3,             0x3D,           0x72, "F3" },
			{ SDL_SCANCODE_F4,             0x3E,           0x73, "F4" },
			{ SDL_SCANCODE_F5,             0x3F,           0x74, "F5" },
			{ SDL_SCANCODE_F6,             0x40,           0x75, "F6" },
			{ SDL_SCANCODE_F7,             0x41,           0x76, "F7" },
			{ SDL_SCANCODE_F8,             0x42,           0x77, "F8" },
			{ SDL_SCANCODE_F9,             0x43,           0x78, "F9" },
			{ SDL_SCANCODE_F10,            0x44,           0x79, "F10" },
			{ SDL_SCANCODE_NUMLOCKCLEAR,   0x45,           0,    "NUMLOCK" },
			{ SDL_SCANCODE_SCROLLLOCK,     0x46,           0,    "SCROLL" },
			{ SDL_SCANCODE_KP_7,           0x47,           0,    "NUMPAD7" },
			{ SDL_SCANCODE_KP_8,           0x48,           0,    "NUMPAD8" },
			{ SDL_SCANCODE_KP_9,           0x49,           0,    "NUMPAD9" },
			{ SDL_SCANCODE_KP_MINUS,       0x4A,           0,    "SUBTRACT" },
			{ SDL_SCANCODE_KP_4,           0x4B,           0,    "NUMPAD4" },
			{ SDL_SCANCODE_KP_5,           0x4C,           0,    "NUMPAD5" },
			{ SDL_SCANCODE_KP_6,           0x4D,           0,    "NUMPAD6" },
			{ SDL_SCANCODE_KP_PLUS,        0x4E,           0,    "ADD" },
			{ SDL_SCANCODE_KP_1,           0x4F,           0,    "NUMPAD1" },
			{ SDL_SCANCODE_KP_2,           0x50,           0,    "NUMPAD2" },
			{ SDL_SCANCODE_KP_3,           0x51,           0,    "NUMPAD3" },
			{ SDL_SCANCODE_KP_0,           0x52,           0,    "NUMPAD0" },
			{ SDL_SCANCODE_KP_PERIOD,      0x53,           0,    "DECIMAL" },
			{ SDL_SCANCODE_NONUSBACKSLASH, 0x56,           0,    "OEM" },
			{ SDL_SCANCODE_F11,            0x57,           0x7A, "F11" },
			{ SDL_SCANCODE_F12,            0x58,           0x7B, "F12" },
			{ SDL_SCANCODE_AUDIONEXT,      0x99,           0,    "NEXTTRACK" },
			{ SDL_SCANCODE_KP_ENTER,       0x9C,           0x0D, "NUMPADENTER" },
			{ SDL_SCANCODE_RCTRL,          0x9D,           0x11, "RCONTROL" },
			{ SDL_SCANCODE_MUTE,           0xA0,           0,    "MUTE" },
			{ SDL_SCANCODE_AUDIOMUTE,      0xA0,           0,    "MUTE" },		// keyboards report either
			{ SDL_SCANCODE_CALCULATOR,     0xA1,           0,    "CALCULATOR" },
			{ SDL_SCANCODE_AUDIOPLAY,      0xA2,           0,    "PLAYPAUSE" },
			{ SDL_SCANCODE_AUDIOSTOP,      0xA4,           0,    "MEDIASTOP" },
			{ SDL_SCANCODE_VOLUMEDOWN,     0xAE,           0,    "VOLUMEDOWN" },
			{ SDL_SCANCODE_VOLUMEUP,       0xB0,           0,    "VOLUMEUP" },
			{ SDL_SCANCODE_AC_HOME,        0xB2,           0,    "WEBHOME" },
			{ SDL_SCANCODE_KP_COMMA,       0xB3,           0,    "NUMPADCOMMA" },
			{ SDL_SCANCODE_KP_DIVIDE,      0xB5,           0,    "DIVIDE" },
			{ SDL_SCANCODE_PRINTSCREEN,    0xB7,           0,    "SYSRQ" },
			{ SDL_SCANCODE_RALT,           0xB8,           0x12, "RALT" },
			{ SDL_SCANCODE_PAUSE,          KEY_SCAN_PAUSE, 0,    "PAUSE" },
			{ SDL_SCANCODE_HOME,           0xC7,           0x24, "HOME" },
			{ SDL_SCANCODE_UP,             0xC8,           0x26, "UP" },
			{ SDL_SCANCODE_PAGEUP,         0xC9,           0x21, "PGUP" },
			{ SDL_SCANCODE_LEFT,           0xCB,           0x25, "LEFT" },
			{ SDL_SCANCODE_RIGHT,          0xCD,           0x27, "RIGHT" },
			{ SDL_SCANCODE_END,            0xCF,           0x23, "END" },
			{ SDL_SCANCODE_DOWN,           0xD0,           0x28, "DOWN" },
			{ SDL_SCANCODE_PAGEDOWN,       0xD1,           0x22, "PGDN" },
			{ SDL_SCANCODE_INSERT,         0xD2,           0x2D, "INSERT" },
			{ SDL_SCANCODE_DELETE,         0xD3,           0x2E, "DELETE" },
			{ SDL_SCANCODE_LGUI,           0xDB,           0,    "LWIN" },
			{ SDL_SCANCODE_RGUI,           0xDC,           0,    "RWIN" },
			{ SDL_SCANCODE_APPLICATION,    0xDD,           0,    "APPS" },
		};

		// Taken from the array itself, so it follows when rows are added or removed.
		constexpr size_t KEY_CODE_COUNT = sizeof(s_akKeyCodes) / sizeof(s_akKeyCodes[0]);
	}

	// Hands out the table itself, not a copy: it lives as long as the program and must not be
	// freed. The count may be left out with null.
	const SKeyCodeEntry* GetKeyCodeTable(size_t* pnCount)
	{
		if (pnCount)
			*pnCount = KEY_CODE_COUNT;
		return s_akKeyCodes;
	}

	// Gives the game's scan code for an SDL one with a single array read, for example
	// SDL_SCANCODE_RCTRL to 0x9D. Several SDL codes may lead to the same result, so the way back
	// through ScanCodeToSystemKey need not return the code that came in: SDL_SCANCODE_NONUSHASH
	// becomes 0x2B, which leads back to SDL_SCANCODE_BACKSLASH.
	uint8_t SystemKeyToScanCode(int iSystemCode)
	{
		// Built once: a direct index over the video system's codes.
		static const auto s_kIndex = []
		{
			// The slots start at 0, so an SDL code without a row gives 0.
			struct SIndex { uint8_t abyCode[SDL_NUM_SCANCODES] = {}; } kIndex;
			// The row's SDL code is used as the index unchecked, so each row must stay below
			// SDL_NUM_SCANCODES.
			for (const SKeyCodeEntry& c_rkEntry : s_akKeyCodes)
				kIndex.abyCode[c_rkEntry.iSystemCode] = c_rkEntry.byScanCode;
			return kIndex;
		}();
		// Both ends are tested because the code is a signed int from the caller; a negative one
		// would read before the array.
		if (iSystemCode < 0 || iSystemCode >= SDL_NUM_SCANCODES)
			return KEY_SCAN_NONE;
		return s_kIndex.abyCode[iSystemCode];
	}

	// Gives the virtual key for a game scan code, or 0 when the code has no row or its row has no
	// virtual key. Left and right keys fall together here: 0x2A and 0x36, the two Shift keys, both
	// give 0x10, and 0x1C and 0x9C both give 0x0D. The side can therefore be told only from the
	// scan code.
	uint8_t ScanCodeToVirtualKey(uint8_t byScanCode)
	{
		// Built once: a direct index over the game's codes (keys sharing a code share its key).
		static const auto s_kIndex = []
		{
			// With 256 slots each value of a byte has its own, so the read below needs no range
			// check.
			struct SIndex { uint8_t abyKey[256] = {}; } kIndex;
			for (const SKeyCodeEntry& c_rkEntry : s_akKeyCodes)
				kIndex.abyKey[c_rkEntry.byScanCode] = c_rkEntry.byVirtualKey;
			return kIndex;
		}();
		return s_kIndex.abyKey[byScanCode];
	}

	// Goes from a game scan code back to an SDL one, with -1 for a code that has no row. It walks
	// the table instead of an index, so the order of the rows decides between keys that share a
	// code: 0xA0 gives SDL_SCANCODE_MUTE, not SDL_SCANCODE_AUDIOMUTE.
	int ScanCodeToSystemKey(uint8_t byScanCode)
	{
		// The "no key" code is turned away first, so it can never match a row.
		if (byScanCode == KEY_SCAN_NONE)
			return -1;
		for (const SKeyCodeEntry& c_rkEntry : s_akKeyCodes)
			if (c_rkEntry.byScanCode == byScanCode)
				return c_rkEntry.iSystemCode;
		return -1;
	}

	bool IsScrollLockOn()
	{
		if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
			return false;
		// The lock's state is one bit among SDL's modifier flags, so it is masked out of the
		// others.
		return (SDL_GetModState() & KMOD_SCROLL) != 0;
	}

	// Reads SDL's own key array rather than any event record. SDL updates that array as it pumps
	// events, so the answer is as fresh as the last pump. Unlike ScanCodeToSystemKey, the search
	// does not stop at the first row with the code but goes on until one of its keys is down.
	bool IsKeyPhysicallyDown(uint8_t byScanCode)
	{
		if (byScanCode == KEY_SCAN_NONE || SDL_WasInit(SDL_INIT_VIDEO) == 0)
			return false;
		// SDL reports the length of its array here, and the loop compares each row's code with it
		// before reading.
		int iCount = 0;
		// The array belongs to SDL and must not be freed.
		const Uint8* c_pbyState = SDL_GetKeyboardState(&iCount);
		if (!c_pbyState)
			return false;
		// Any system key that gives this code counts (either mute key, either backslash key).
		for (const SKeyCodeEntry& c_rkEntry : s_akKeyCodes)
			if (c_rkEntry.byScanCode == byScanCode && c_rkEntry.iSystemCode < iCount && c_pbyState[c_rkEntry.iSystemCode])
				return true;
		return false;
	}
}
