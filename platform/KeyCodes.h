#pragma once
// The keyboard's scan codes in the DirectInput set the game uses: the make code in bits 0 to 6,
// bit 7 for the extended (E0-prefixed) keys, and the Pause key as 0xC5. The video system reports
// its own key numbers; one table turns them into these codes and gives each key's text-editing
// virtual key (the Windows numbering the editor and the script's VK_ constants use).
#include <cstddef>
#include <cstdint>

namespace platform
{
	enum : uint8_t
	{
		KEY_SCAN_NONE  = 0,		// a key the game has no code for
		KEY_SCAN_PAUSE = 0xC5,
	};

	struct SKeyCodeEntry
	{
		int         iSystemCode;	// the video system's scan code
		uint8_t     byScanCode;		// the game's scan code
		uint8_t     byVirtualKey;	// the key's virtual key for text editing; 0 for a key the editor does not take
		const char* c_szName;		// the game's name of the key, without its "DIK_" prefix
	};

	// The whole table, in the game's order of codes; several system codes may share one game
	// code (the two mute keys, the two keys at the backslash position).
	const SKeyCodeEntry* GetKeyCodeTable(size_t* pnCount);

	uint8_t  SystemKeyToScanCode(int iSystemCode);	// KEY_SCAN_NONE when the key has no game code
	int      ScanCodeToSystemKey(uint8_t byScanCode);	// the first system code of the game code; -1 when none
	uint8_t  ScanCodeToVirtualKey(uint8_t byScanCode);	// the game code's text-editing virtual key; 0 when none
	bool     IsKeyPhysicallyDown(uint8_t byScanCode);	// the keyboard state as of the last event read; false when unmapped
	bool     IsScrollLockOn();							// the Scroll Lock toggle as of the last event read
}
