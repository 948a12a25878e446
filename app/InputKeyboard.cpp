#include "app/InputKeyboard.h"

#include "platform/KeyCodes.h"
#include "platform/Window.h"

#include <cstdlib>
#include <cstring>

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
	m_kKeyQueue.push_back(static_cast<uint16_t>((bDown ? 0x100u : 0u) | dwScanCode));
}

void CInputKeyboard::ProcessQueuedKeys()
{
	// A handler may queue keys of its own: those wait for the next frame.
	std::vector<uint16_t> kQueue;
	kQueue.swap(m_kKeyQueue);
	for (uint16_t wEntry : kQueue)
	{
		const uint8_t c_byCode = static_cast<uint8_t>(wEntry & 0xFF);
		const bool    c_bDown  = (wEntry >> 8) != 0;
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
	m_iCaptureCount = 0;
}

bool CInputKeyboard::DispatchInputEvent(const SInputEvent& c_rkEvent, uint32_t dwNow)
{
	switch (c_rkEvent.dwType)
	{
		case INPUT_EVENT_RAW_KEY_DOWN:
		case INPUT_EVENT_RAW_KEY_UP:
			QueueKey(c_rkEvent.dwScanCode, c_rkEvent.dwType == INPUT_EVENT_RAW_KEY_DOWN);
			return true;
		case INPUT_EVENT_KEY_DOWN:
			OnVirtualKeyDown(c_rkEvent.dwKey);
			return true;
		case INPUT_EVENT_CHAR:
			OnCharacter(c_rkEvent.dwKey);
			return true;
		case INPUT_EVENT_LANGUAGE_CHANGED:
			OnInputLanguageChanged();
			return true;
		case INPUT_EVENT_BUTTON_DOWN:
			__OnButtonDown(c_rkEvent, dwNow);
			return true;
		case INPUT_EVENT_BUTTON_UP:
			__OnButtonUp(c_rkEvent);
			return true;
		case INPUT_EVENT_WHEEL:
			OnMouseWheel(c_rkEvent.iWheelDelta);
			return true;
		case INPUT_EVENT_CAPTURE_LOST:
			LoseCapture();
			OnWindowDragEnd();
			return true;
		default:
			return false;
	}
}

void CInputKeyboard::__OnButtonDown(const SInputEvent& c_rkEvent, uint32_t dwNow)
{
	switch (c_rkEvent.dwButton)
	{
		case INPUT_BUTTON_LEFT:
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
		case INPUT_BUTTON_MIDDLE:
			SetCapture();
			OnMouseMiddleButtonDown(c_rkEvent.iX, c_rkEvent.iY);
			break;
		case INPUT_BUTTON_RIGHT:
			SetCapture();
			OnMouseRightButtonDown(c_rkEvent.iX, c_rkEvent.iY);
			break;
		default:
			break;	// no such button: no capture either
	}
}

void CInputKeyboard::__OnButtonUp(const SInputEvent& c_rkEvent)
{
	if (c_rkEvent.dwButton == INPUT_BUTTON_LEFT)
		OnWindowDragEnd();
	// A release after the capture went to another window belongs to nobody.
	if (!HasCapture())
		return;
	switch (c_rkEvent.dwButton)
	{
		case INPUT_BUTTON_LEFT:
			ReleaseCapture();
			OnMouseLeftButtonUp(c_rkEvent.iX, c_rkEvent.iY);
			break;
		case INPUT_BUTTON_MIDDLE:
			ReleaseCapture();
			OnMouseMiddleButtonUp(c_rkEvent.iX, c_rkEvent.iY);
			break;
		case INPUT_BUTTON_RIGHT:
			ReleaseCapture();
			OnMouseRightButtonUp(c_rkEvent.iX, c_rkEvent.iY);
			break;
		default:
			break;
	}
}
