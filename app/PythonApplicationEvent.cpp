// The application's handling of the window and input events, each record routed by its type in
// the input router: activation, size, close and the input language here, touches to the touch
// controls, mouse buttons, wheel, keys and characters to the window manager and the camera.
#include "app/PythonApplication.h"
#include "base/Locale.h"
#include "app/PythonIME.h"
#include "graphics/Camera.h"
#include "sound/SoundManager.h"
#include "ui/TouchControls.h"
#include "ui/WindowManager.h"
#include "world/PythonBackground.h"
#include "app/TaskbarAttention.h"
#include "app/WebBrowser.h"
#include "app/PythonSystemDpi.h"

#include "base/Debug.h"
#include "graphics/GraphicDevice.h"

void CPythonApplication::OnInputEvent(const platform::SWindowEvent& c_rkEvent)
{
	m_kInput.DispatchInputEvent(c_rkEvent, ElapsedMSec());
}

bool CPythonApplication::CInputRouter::OnCloseRequest()
{
	UI::CWindowManager::Instance().HandleExitKey();	// the scripts decide whether to quit
	return true;
}

bool CPythonApplication::CInputRouter::OnFocusChange(bool bGained)
{
	if (bGained)
		m_rkApplication.__OnActivate();
	else if (!WebBrowser_IsShown())	// the page over the client area takes the keyboard: that is no deactivation
		m_rkApplication.__OnDeactivate();
	return true;
}

bool CPythonApplication::CInputRouter::OnSizeChange(const platform::SWindowEvent& c_rkEvent)
{
	const bool c_bMinimized = c_rkEvent.eType == platform::WINDOW_EVENT_MINIMIZED;
	if (!c_bMinimized)
	{
		int iWidth = 0, iHeight = 0;
		if (m_rkApplication.GetPlatformWindow().GetClientSize(&iWidth, &iHeight))
		{
			CGraphicDevice::SetDisplayScale(GetScreenScale(), iWidth, iHeight);
			CGraphicDevice::ResizeBackBuffer(iWidth, iHeight);
		}
	}
	m_rkApplication.m_bMinimized = c_bMinimized;
	return true;
}

bool CPythonApplication::CInputRouter::OnInputLanguageChange()
{
	// The layout's code page is read again, then the focused field hears of the change.
	GetKeyboardCodePage();
	CPythonIME::Instance().OnImeChangeCodePage();
	return true;
}

bool CPythonApplication::CInputRouter::OnTouch(const platform::SWindowEvent& c_rkEvent)
{
	CTouchControls::Instance().OnTouchEvent(c_rkEvent);
	return true;
}

void CPythonApplication::__OnActivate()
{
	GetTaskbarAttention().OnActivate(m_kWindow);
	CSoundManager::Instance().Unmute();
	m_kInput.ReleaseStaleKeys();
	if (m_bDisplayModeChanged && !m_kWindow.SetFullscreen(true))
		TraceError("CPythonApplication - the display mode cannot be set again: %s", platform::GetWindowError());
}

void CPythonApplication::__OnDeactivate()
{
	CSoundManager::Instance().Mute();
	SetWindowDrag(false);
	CTouchControls::Instance().__ReleaseAllFingers();	// their lifts go to another window
	if (m_bDisplayModeChanged)
	{
		m_kWindow.SetFullscreen(false);
		SetPosition(0, 0);
		Show();
		m_kWindow.Minimize();
	}
}

void CPythonApplication::CInputRouter::OnKeyDown(uint8_t byScanCode)
{
	const uint8_t c_byEscape = 0x01;
	if (byScanCode == c_byEscape)
	{
		if (CTouchControls::Instance().IsEditorOpen())
		{
			CTouchControls::Instance().CloseEditor(false);
			return;
		}
		UI::CWindowManager::Instance().HandleEscapeKey();
	}
	UI::CWindowManager::Instance().HandleKeyDown(byScanCode);
}

void CPythonApplication::CInputRouter::OnKeyUp(uint8_t byScanCode)
{
	UI::CWindowManager::Instance().HandleKeyUp(byScanCode);
}

void CPythonApplication::CInputRouter::OnMouseLeftButtonDown(int32_t iX, int32_t iY)
{
	UI::CWindowManager::Instance().HandleLeftButtonDown(iX, iY);
	if (UI::CWindowManager::Instance().IsFocusRestorePending())
		UI::CWindowManager::Instance().__RestoreGameFocus();
}

void CPythonApplication::CInputRouter::OnMouseLeftButtonDoubleClick(int32_t iX, int32_t iY)
{
	UI::CWindowManager::Instance().HandleLeftButtonDoubleClick(iX, iY);
}

void CPythonApplication::CInputRouter::OnMouseLeftButtonUp(int32_t iX, int32_t iY)
{
	UI::CWindowManager::Instance().HandleLeftButtonUp(iX, iY);
}

void CPythonApplication::CInputRouter::OnMouseMiddleButtonDown(int32_t iX, int32_t iY)
{
	UI::CWindowManager::Instance().HandleMiddleButtonDown(iX, iY);
}

void CPythonApplication::CInputRouter::OnMouseMiddleButtonUp(int32_t iX, int32_t iY)
{
	UI::CWindowManager::Instance().HandleMiddleButtonUp(iX, iY);
}

void CPythonApplication::CInputRouter::OnMouseRightButtonDown(int32_t iX, int32_t iY)
{
	UI::CWindowManager::Instance().HandleRightButtonDown(iX, iY);
	if (UI::CWindowManager::Instance().IsFocusRestorePending())
		UI::CWindowManager::Instance().__RestoreGameFocus();
}

void CPythonApplication::CInputRouter::OnMouseRightButtonUp(int32_t iX, int32_t iY)
{
	UI::CWindowManager::Instance().HandleRightButtonUp(iX, iY);
}

void CPythonApplication::CInputRouter::OnMouseWheel(int32_t iDelta)
{
	// While the web page shows the wheel belongs to it, wherever the pointer is.
	if (WebBrowser_IsShown())
		return;
	const bool c_bTaken = iDelta <= 0 ? UI::CWindowManager::Instance().HandleWheelDown(iDelta) : UI::CWindowManager::Instance().HandleWheelUp(iDelta);
	if (c_bTaken)
		return;
	if (CCamera* pkCamera = CCameraManager::Instance().GetCurrentCamera())
		pkCamera->ZoomByWheel(iDelta);
}

void CPythonApplication::CInputRouter::OnVirtualKeyDown(uint32_t dwVirtualKey)
{
	UI::CWindowManager::Instance().HandleImeKeyDown(dwVirtualKey);
}

void CPythonApplication::CInputRouter::OnCharacter(uint32_t dwCodeUnit)
{
	CPythonIME::Instance().OnChar(static_cast<char16_t>(dwCodeUnit));
}

void CPythonApplication::ProcessMouseMove(int32_t iX, int32_t iY)
{
	CCamera* pkCamera = CCameraManager::Instance().GetCurrentCamera();
	int iAnchorX = 0, iAnchorY = 0;
	if (pkCamera && CPythonBackground::Instance().IsMapReady() && pkCamera->ProcessDragInput(iX, iY, &iAnchorX, &iAnchorY))
	{
		// The drag turns the camera by the pointer's movement; the pointer goes back to the
		// anchor, so the drag never runs into the window's edge.
		m_kWindow.SetCursorPosition(ScaleByDpi(iAnchorX), ScaleByDpi(iAnchorY));
		iX = iAnchorX;
		iY = iAnchorY;
	}
	SScreenRect kClient;
	GetClientRect(&kClient);
	const int32_t c_iWidth  = kClient.iRight - kClient.iLeft;
	const int32_t c_iHeight = kClient.iBottom - kClient.iTop;
	if (c_iWidth > 0 && c_iHeight > 0)
		UI::CWindowManager::Instance().SetClientSize(c_iWidth, c_iHeight);
	UI::CWindowManager::Instance().HandleMouseMove(iX, iY);
}
