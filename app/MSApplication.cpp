#include "app/MSApplication.h"

#include "platform/KeyCodes.h"

#include <cstring>

namespace
{
	// Decodes one UTF-8 sequence at c_szText; returns its length (1 for a broken byte, which
	// then gives U+FFFD) and the code point.
	int DecodeUtf8(const unsigned char* c_pbyText, uint32_t* pdwCodePoint)
	{
		const unsigned char c_byLead = c_pbyText[0];
		int      iLength = 0;
		uint32_t dwValue = 0;
		if (c_byLead < 0x80)               { *pdwCodePoint = c_byLead; return 1; }
		else if ((c_byLead & 0xE0) == 0xC0) { iLength = 2; dwValue = c_byLead & 0x1F; }
		else if ((c_byLead & 0xF0) == 0xE0) { iLength = 3; dwValue = c_byLead & 0x0F; }
		else if ((c_byLead & 0xF8) == 0xF0) { iLength = 4; dwValue = c_byLead & 0x07; }
		else                                { *pdwCodePoint = 0xFFFD; return 1; }
		for (int i = 1; i < iLength; ++i)
		{
			if ((c_pbyText[i] & 0xC0) != 0x80)
			{
				*pdwCodePoint = 0xFFFD;
				return 1;
			}
			dwValue = (dwValue << 6) | (c_pbyText[i] & 0x3F);
		}
		static const uint32_t c_adwMin[5] = { 0, 0, 0x80, 0x800, 0x10000 };
		if (dwValue < c_adwMin[iLength] || dwValue > 0x10FFFF || (dwValue >= 0xD800 && dwValue <= 0xDFFF))
			dwValue = 0xFFFD;
		*pdwCodePoint = dwValue;
		return iLength;
	}
}

bool CMSApplication::PeekAnyMessage()
{
	return platform::HasWindowEvent();
}

bool CMSApplication::PumpOneMessage()
{
	platform::SWindowEvent kEvent;
	if (!platform::PollWindowEvent(kEvent))
		return true;
	if (kEvent.eType == platform::WINDOW_EVENT_QUIT)
		return false;
	WindowProcedure(kEvent);
	SInputEvent akInput[TRANSLATED_EVENT_MAX];
	const int c_iCount = TranslateInputMessage(kEvent, akInput, TRANSLATED_EVENT_MAX);
	for (int i = 0; i < c_iCount; ++i)
		OnInputEvent(akInput[i]);
	return true;
}

uint32_t CMSApplication::ScanCodeToVirtualKey(uint8_t byScanCode)
{
	struct SVirtualKey { uint8_t byScanCode; uint8_t byVirtualKey; };
	static const SVirtualKey c_akKeys[] =
	{
		{ 0x0E, 0x08 }, { 0x0F, 0x09 }, { 0x1C, 0x0D }, { 0x9C, 0x0D }, { 0x2A, 0x10 }, { 0x36, 0x10 },
		{ 0x1D, 0x11 }, { 0x9D, 0x11 }, { 0x38, 0x12 }, { 0xB8, 0x12 }, { 0x01, 0x1B }, { 0x39, 0x20 },
		{ 0xC9, 0x21 }, { 0xD1, 0x22 }, { 0xCF, 0x23 }, { 0xC7, 0x24 }, { 0xCB, 0x25 }, { 0xC8, 0x26 },
		{ 0xCD, 0x27 }, { 0xD0, 0x28 }, { 0xD2, 0x2D }, { 0xD3, 0x2E },
		// the letters and digits
		{ 0x0B, '0' }, { 0x02, '1' }, { 0x03, '2' }, { 0x04, '3' }, { 0x05, '4' }, { 0x06, '5' },
		{ 0x07, '6' }, { 0x08, '7' }, { 0x09, '8' }, { 0x0A, '9' },
		{ 0x1E, 'A' }, { 0x30, 'B' }, { 0x2E, 'C' }, { 0x20, 'D' }, { 0x12, 'E' }, { 0x21, 'F' }, { 0x22, 'G' },
		{ 0x23, 'H' }, { 0x17, 'I' }, { 0x24, 'J' }, { 0x25, 'K' }, { 0x26, 'L' }, { 0x32, 'M' }, { 0x31, 'N' },
		{ 0x18, 'O' }, { 0x19, 'P' }, { 0x10, 'Q' }, { 0x13, 'R' }, { 0x1F, 'S' }, { 0x14, 'T' }, { 0x16, 'U' },
		{ 0x2F, 'V' }, { 0x11, 'W' }, { 0x2D, 'X' }, { 0x15, 'Y' }, { 0x2C, 'Z' },
		// F1 to F12
		{ 0x3B, 0x70 }, { 0x3C, 0x71 }, { 0x3D, 0x72 }, { 0x3E, 0x73 }, { 0x3F, 0x74 }, { 0x40, 0x75 },
		{ 0x41, 0x76 }, { 0x42, 0x77 }, { 0x43, 0x78 }, { 0x44, 0x79 }, { 0x57, 0x7A }, { 0x58, 0x7B },
	};
	for (const SVirtualKey& c_rkKey : c_akKeys)
		if (c_rkKey.byScanCode == byScanCode)
			return c_rkKey.byVirtualKey;
	return 0;
}

int CMSApplication::TranslateInputMessage(const platform::SWindowEvent& c_rkEvent, SInputEvent* pkOut, int iMax)
{
	if (!pkOut || iMax <= 0)
		return 0;
	int iCount = 0;
	auto add = [&](uint32_t dwType) -> SInputEvent*
	{
		if (iCount >= iMax)
			return nullptr;
		SInputEvent* pkEvent = &pkOut[iCount++];
		*pkEvent         = SInputEvent();
		pkEvent->dwType  = dwType;
		pkEvent->iX      = UnscaleByDpi(c_rkEvent.iX);
		pkEvent->iY      = UnscaleByDpi(c_rkEvent.iY);
		return pkEvent;
	};

	switch (c_rkEvent.eType)
	{
		case platform::WINDOW_EVENT_CLOSE_REQUESTED: add(INPUT_EVENT_CLOSE); break;
		case platform::WINDOW_EVENT_FOCUS_GAINED:    add(INPUT_EVENT_ACTIVATE); break;
		case platform::WINDOW_EVENT_FOCUS_LOST:      add(INPUT_EVENT_DEACTIVATE); break;
		case platform::WINDOW_EVENT_MINIMIZED:       add(INPUT_EVENT_SIZE)->dwSizeKind = SIZE_KIND_MINIMIZED; break;
		case platform::WINDOW_EVENT_RESTORED:
		case platform::WINDOW_EVENT_RESIZED:         add(INPUT_EVENT_SIZE)->dwSizeKind = SIZE_KIND_RESTORED; break;
		case platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN:
		case platform::WINDOW_EVENT_MOUSE_BUTTON_UP:
			add(c_rkEvent.eType == platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN ? INPUT_EVENT_BUTTON_DOWN : INPUT_EVENT_BUTTON_UP)
				->dwButton = c_rkEvent.dwButton;
			break;
		case platform::WINDOW_EVENT_TOUCH_DOWN:
		case platform::WINDOW_EVENT_TOUCH_MOVE:
		case platform::WINDOW_EVENT_TOUCH_UP:
		{
			SInputEvent* pkTouch = add(c_rkEvent.eType == platform::WINDOW_EVENT_TOUCH_DOWN ? INPUT_EVENT_TOUCH_DOWN
			                         : c_rkEvent.eType == platform::WINDOW_EVENT_TOUCH_UP   ? INPUT_EVENT_TOUCH_UP
			                                                                                : INPUT_EVENT_TOUCH_MOVE);
			pkTouch->dwFinger   = static_cast<uint32_t>(c_rkEvent.iFinger);
			pkTouch->bCancelled = c_rkEvent.bCancelled;
			break;
		}
		case platform::WINDOW_EVENT_MOUSE_WHEEL:
			add(INPUT_EVENT_WHEEL)->iWheelDelta = c_rkEvent.iWheel * INPUT_WHEEL_NOTCH;
			break;
		case platform::WINDOW_EVENT_KEY_DOWN:
		case platform::WINDOW_EVENT_KEY_UP:
		{
			const bool c_bDown = c_rkEvent.eType == platform::WINDOW_EVENT_KEY_DOWN;
			// A key the game has no code for still reaches the text editing, never the key table.
			if (c_rkEvent.byScanCode != platform::KEY_SCAN_NONE)
			{
				SInputEvent* pkRaw = add(c_bDown ? INPUT_EVENT_RAW_KEY_DOWN : INPUT_EVENT_RAW_KEY_UP);
				pkRaw->dwScanCode  = c_rkEvent.byScanCode;
				pkRaw->dwKey       = static_cast<uint32_t>(c_rkEvent.iSystemKey);
			}
			const uint32_t c_dwVirtualKey = ScanCodeToVirtualKey(c_rkEvent.byScanCode);
			if (c_bDown && c_dwVirtualKey != 0)
			{
				SInputEvent* pkKey = add(INPUT_EVENT_KEY_DOWN);
				if (!pkKey)
					break;
				pkKey->dwKey      = c_dwVirtualKey;
				pkKey->dwScanCode = c_rkEvent.byScanCode;
				pkKey->byRepeat   = c_rkEvent.bRepeat ? 1 : 0;
				// The video system sends no text for Backspace, Tab, Enter and Escape; their
				// key-downs, repeats too, give the characters the editor expects, after the key.
				if (c_dwVirtualKey == 8 || c_dwVirtualKey == 9 || c_dwVirtualKey == 13 || c_dwVirtualKey == 27)
					if (SInputEvent* pkChar = add(INPUT_EVENT_CHAR))
						pkChar->dwKey = c_dwVirtualKey;
			}
			break;
		}
		case platform::WINDOW_EVENT_TEXT_INPUT:
		{
			const unsigned char* c_pbyText = reinterpret_cast<const unsigned char*>(c_rkEvent.szText);
			const size_t c_nLength = strnlen(c_rkEvent.szText, sizeof(c_rkEvent.szText));
			size_t nPos = 0;
			while (nPos < c_nLength)
			{
				uint32_t dwCodePoint = 0;
				nPos += static_cast<size_t>(DecodeUtf8(c_pbyText + nPos, &dwCodePoint));
				if (dwCodePoint >= 0x10000)
				{
					if (iCount + 2 > iMax)
						break;
					dwCodePoint -= 0x10000;
					add(INPUT_EVENT_CHAR)->dwKey = 0xD800 | (dwCodePoint >> 10);
					add(INPUT_EVENT_CHAR)->dwKey = 0xDC00 | (dwCodePoint & 0x3FF);
				}
				else if (SInputEvent* pkChar = add(INPUT_EVENT_CHAR))
					pkChar->dwKey = dwCodePoint;
				else
					break;
			}
			break;
		}
		default:
			break;	// mouse movement is polled by the frame; shown, hidden and quit are the pump's
	}
	return iCount;
}

void CMSApplication::OnInputEvent(const SInputEvent& c_rkEvent)
{
	if (c_rkEvent.dwType == INPUT_EVENT_CLOSE)
		platform::PostQuitEvent();
}
