#include "app/InputKeyboard.h"

#include "platform/KeyCodes.h"

#include <cstdlib>
#include <cstring>

namespace
{
	// Decodes one UTF-8 sequence of the nLeft bytes at c_pbyText; returns its length (1 for a
	// broken or cut byte, which then gives U+FFFD) and the code point.
	size_t DecodeUtf8(const unsigned char* c_pbyText, size_t nLeft, uint32_t* pdwCodePoint)
	{
		const unsigned char c_byLead = c_pbyText[0];
		size_t   nLength = 0;
		uint32_t dwValue = 0;
		if (c_byLead < 0x80)               { *pdwCodePoint = c_byLead; return 1; }
		else if ((c_byLead & 0xE0) == 0xC0) { nLength = 2; dwValue = c_byLead & 0x1F; }
		else if ((c_byLead & 0xF0) == 0xE0) { nLength = 3; dwValue = c_byLead & 0x0F; }
		else if ((c_byLead & 0xF8) == 0xF0) { nLength = 4; dwValue = c_byLead & 0x07; }
		else                                { *pdwCodePoint = 0xFFFD; return 1; }
		for (size_t i = 1; i < nLength; ++i)
		{
			if (i >= nLeft || (c_pbyText[i] & 0xC0) != 0x80)
			{
				*pdwCodePoint = 0xFFFD;
				return 1;
			}
			dwValue = (dwValue << 6) | (c_pbyText[i] & 0x3F);
		}
		static const uint32_t c_adwMin[5] = { 0, 0, 0x80, 0x800, 0x10000 };
		if (dwValue < c_adwMin[nLength] || dwValue > 0x10FFFF || (dwValue >= 0xD800 && dwValue <= 0xDFFF))
			dwValue = 0xFFFD;
		*pdwCodePoint = dwValue;
		return nLength;
	}

	// The keys the video system sends no text for, whose key-downs give the characters the
	// editor expects: Backspace, Tab, Enter and Escape (their virtual keys are their characters).
	bool IsCharacterKey(uint8_t byVirtualKey)
	{
		return byVirtualKey == 8 || byVirtualKey == 9 || byVirtualKey == 13 || byVirtualKey == 27;
	}
}

CInputKeyboard::CInputKeyboard()
{
	std::memset(m_abyKeyState, 0, sizeof(m_abyKeyState));
}

CInputKeyboard::~CInputKeyboard()
{
	if (m_iCaptureCount > 0)
		platform::SetMouseCapture(false);
}

void CInputKeyboard::QueueKey(uint32_t dwScanCode, bool bDown)
{
	if (dwScanCode >= KEY_COUNT)
		return;
	platform::SWindowEvent kKey;
	kKey.eType      = bDown ? platform::WINDOW_EVENT_KEY_DOWN : platform::WINDOW_EVENT_KEY_UP;
	kKey.byScanCode = static_cast<uint8_t>(dwScanCode);
	m_kKeyQueue.push_back(kKey);
}

void CInputKeyboard::ProcessQueuedKeys()
{
	// A handler may queue keys of its own: those wait for the next frame.
	std::vector<platform::SWindowEvent> kQueue;
	kQueue.swap(m_kKeyQueue);
	for (const platform::SWindowEvent& c_rkKey : kQueue)
	{
		const uint8_t c_byCode = c_rkKey.byScanCode;
		const bool    c_bDown  = c_rkKey.eType == platform::WINDOW_EVENT_KEY_DOWN;
		if (c_bDown && !m_abyKeyState[c_byCode])
		{
			m_abyKeyState[c_byCode] = 1;
			OnKeyDown(c_byCode);
		}
		else if (!c_bDown && m_abyKeyState[c_byCode])
		{
			m_abyKeyState[c_byCode] = 0;
			OnKeyUp(c_byCode);
		}
	}
}

bool CInputKeyboard::IsPressed(int iScanCode) const
{
	if (iScanCode < 0 || iScanCode >= KEY_COUNT)
		return false;
	return m_abyKeyState[iScanCode] != 0;
}

void CInputKeyboard::ReleaseStaleKeys()
{
	for (int i = 0; i < KEY_COUNT; ++i)
		if (m_abyKeyState[i] && !IsKeyPhysicallyDown(static_cast<uint8_t>(i)))
			QueueKey(static_cast<uint32_t>(i), false);
}

bool CInputKeyboard::IsKeyPhysicallyDown(uint8_t byScanCode) const
{
	return platform::IsKeyPhysicallyDown(byScanCode);
}

void CInputKeyboard::SetCapture()
{
	if (m_iCaptureCount++ == 0)
		platform::SetMouseCapture(true);
}

void CInputKeyboard::ReleaseCapture()
{
	if (m_iCaptureCount <= 0)
		return;
	if (--m_iCaptureCount == 0)
		platform::SetMouseCapture(false);
}

void CInputKeyboard::LoseCapture()
{
	if (m_iCaptureCount > 0)
		platform::SetMouseCapture(false);
	m_iCaptureCount = 0;
	OnWindowDragEnd();
}

bool CInputKeyboard::DispatchInputEvent(const platform::SWindowEvent& c_rkEvent, uint32_t dwNow)
{
	switch (c_rkEvent.eType)
	{
		case platform::WINDOW_EVENT_KEY_DOWN:
		case platform::WINDOW_EVENT_KEY_UP:
			__OnKey(c_rkEvent);
			return true;
		case platform::WINDOW_EVENT_TEXT_INPUT:
			__OnText(c_rkEvent);
			return true;
		case platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN:
			__OnButtonDown(c_rkEvent, dwNow);
			return true;
		case platform::WINDOW_EVENT_MOUSE_BUTTON_UP:
			__OnButtonUp(c_rkEvent);
			return true;
		case platform::WINDOW_EVENT_MOUSE_WHEEL:
			OnMouseWheel(c_rkEvent.iWheel * WHEEL_DELTA_PER_STEP);
			return true;
		case platform::WINDOW_EVENT_CLOSE_REQUESTED:
			return OnCloseRequest();
		case platform::WINDOW_EVENT_FOCUS_GAINED:
			return OnFocusChange(true);
		case platform::WINDOW_EVENT_FOCUS_LOST:
			// The window system reports no lost capture of its own: a focus lost with a button
			// held is one (the release goes to the other window, or to nobody).
			if (HasCapture())
				LoseCapture();
			return OnFocusChange(false);
		case platform::WINDOW_EVENT_MINIMIZED:
		case platform::WINDOW_EVENT_RESTORED:
		case platform::WINDOW_EVENT_RESIZED:
			return OnSizeChange(c_rkEvent);
		case platform::WINDOW_EVENT_INPUT_LANGUAGE_CHANGED:
			return OnInputLanguageChange();
		case platform::WINDOW_EVENT_TOUCH_DOWN:
		case platform::WINDOW_EVENT_TOUCH_MOVE:
		case platform::WINDOW_EVENT_TOUCH_UP:
			return OnTouch(c_rkEvent);
		default:
			return false;
	}
}

void CInputKeyboard::__OnKey(const platform::SWindowEvent& c_rkEvent)
{
	// A key the game has no code for never reaches the key table.
	if (c_rkEvent.byScanCode != platform::KEY_SCAN_NONE)
		m_kKeyQueue.push_back(c_rkEvent);
	if (c_rkEvent.eType != platform::WINDOW_EVENT_KEY_DOWN || c_rkEvent.byVirtualKey == 0)
		return;
	// Repeats too: a held Backspace keeps deleting.
	OnVirtualKeyDown(c_rkEvent.byVirtualKey);
	if (IsCharacterKey(c_rkEvent.byVirtualKey))
		OnCharacter(c_rkEvent.byVirtualKey);
}

void CInputKeyboard::__OnText(const platform::SWindowEvent& c_rkEvent)
{
	const unsigned char* c_pbyText = reinterpret_cast<const unsigned char*>(c_rkEvent.szText);
	const size_t c_nLength = strnlen(c_rkEvent.szText, sizeof(c_rkEvent.szText));
	size_t nPos = 0;
	while (nPos < c_nLength)
	{
		uint32_t dwCodePoint = 0;
		nPos += DecodeUtf8(c_pbyText + nPos, c_nLength - nPos, &dwCodePoint);
		if (dwCodePoint >= 0x10000)
		{
			dwCodePoint -= 0x10000;
			OnCharacter(0xD800 | (dwCodePoint >> 10));
			OnCharacter(0xDC00 | (dwCodePoint & 0x3FF));
		}
		else
			OnCharacter(dwCodePoint);
	}
}

void CInputKeyboard::__OnButtonDown(const platform::SWindowEvent& c_rkEvent, uint32_t dwNow)
{
	switch (c_rkEvent.dwButton)
	{
		case platform::MOUSE_BUTTON_LEFT:
		{
			SetCapture();
			// Wrapping arithmetic: the clock is 32-bit milliseconds.
			const bool c_bDoubleClick = m_bHasLastLeftDown
				&& dwNow - m_dwLastLeftDownTime < DOUBLE_CLICK_TIME_MS
				&& std::abs(c_rkEvent.iX - m_iLastLeftDownX) < DOUBLE_CLICK_DISTANCE_PX
				&& std::abs(c_rkEvent.iY - m_iLastLeftDownY) < DOUBLE_CLICK_DISTANCE_PX;
			m_iLastLeftDownX = c_rkEvent.iX;
			m_iLastLeftDownY = c_rkEvent.iY;
			if (c_bDoubleClick)
			{
				m_bHasLastLeftDown   = false;
				m_dwLastLeftDownTime = 0;
				OnMouseLeftButtonDoubleClick(c_rkEvent.iX, c_rkEvent.iY);
			}
			else
			{
				m_bHasLastLeftDown   = true;
				m_dwLastLeftDownTime = dwNow;
				OnMouseLeftButtonDown(c_rkEvent.iX, c_rkEvent.iY);
			}
			break;
		}
		case platform::MOUSE_BUTTON_MIDDLE:
			SetCapture();
			OnMouseMiddleButtonDown(c_rkEvent.iX, c_rkEvent.iY);
			break;
		case platform::MOUSE_BUTTON_RIGHT:
			SetCapture();
			OnMouseRightButtonDown(c_rkEvent.iX, c_rkEvent.iY);
			break;
		default:
			break;	// no such button: no capture either
	}
}

void CInputKeyboard::__OnButtonUp(const platform::SWindowEvent& c_rkEvent)
{
	if (c_rkEvent.dwButton == platform::MOUSE_BUTTON_LEFT)
		OnWindowDragEnd();
	// A release after the capture went to another window belongs to nobody.
	if (!HasCapture())
		return;
	switch (c_rkEvent.dwButton)
	{
		case platform::MOUSE_BUTTON_LEFT:
			ReleaseCapture();
			OnMouseLeftButtonUp(c_rkEvent.iX, c_rkEvent.iY);
			break;
		case platform::MOUSE_BUTTON_MIDDLE:
			ReleaseCapture();
			OnMouseMiddleButtonUp(c_rkEvent.iX, c_rkEvent.iY);
			break;
		case platform::MOUSE_BUTTON_RIGHT:
			ReleaseCapture();
			OnMouseRightButtonUp(c_rkEvent.iX, c_rkEvent.iY);
			break;
		default:
			break;
	}
}
