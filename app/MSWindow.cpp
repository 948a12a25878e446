/*
 * Wraps a platform window so that callers work in logical units: sizes and positions are scaled on
 * the way in and unscaled on the way out. The active and visible flags are written both by direct
 * calls such as Show and Destroy and by the events in WindowProcedure, so they hold whatever came
 * last. The stored client rectangle is the last logical size requested with success, and serves
 * when the window cannot be asked for its size.
 */
#include "app/MSWindow.h"
#include "app/WebBrowser.h"

#include "base/Debug.h"

CMSWindow::CMSWindow()
	: m_kClientRect{0, 0, 0, 0}
{
}

CMSWindow::~CMSWindow()
{
	Destroy();
}

bool CMSWindow::Create(const char* c_szTitle, int32_t iWidth, int32_t iHeight, uint32_t dwStyle)
{
	Destroy();
	if (!m_kWindow.Create(c_szTitle, ScaleByDpi(iWidth), ScaleByDpi(iHeight), dwStyle))
	{
		TraceError("CMSWindow::Create - cannot create the window: %s", platform::GetWindowError());
		return false;
	}
	m_kClientRect = SScreenRect{0, 0, iWidth, iHeight};
	// Read back from the window, as the style may create it hidden. The active flag stays false
	// until an event sets it.
	m_bVisible    = !m_kWindow.IsHidden();
	return true;
}

void CMSWindow::Destroy()
{
	// The flags below are cleared even when the window is already gone.
	if (m_kWindow.IsCreated())
		m_kWindow.Destroy();
	m_bActive  = false;
	m_bVisible = false;
}

void CMSWindow::Show()
{
	m_kWindow.Show();
	m_bVisible = !m_kWindow.IsHidden();
}

void CMSWindow::Hide()
{
	m_kWindow.Hide();
	m_bVisible = false;
}

void CMSWindow::SetClientSize(int32_t iWidth, int32_t iHeight)
{
	// A refused size leaves both the position and the stored rectangle as they were.
	if (!m_kWindow.SetClientSize(ScaleByDpi(iWidth), ScaleByDpi(iHeight)))
		return;
	m_kWindow.SetPosition(0, 0);
	m_kClientRect = SScreenRect{0, 0, iWidth, iHeight};
}

void CMSWindow::SetPosition(int32_t iX, int32_t iY)
{
	m_kWindow.SetPosition(ScaleByDpi(iX), ScaleByDpi(iY));
}

void CMSWindow::GetClientRect(SScreenRect* pkRect) const
{
	if (!pkRect)
		return;
	int iWidth = 0, iHeight = 0;
	if (!m_kWindow.GetClientSize(&iWidth, &iHeight))
	{
		*pkRect = m_kClientRect;
		return;
	}
	*pkRect = SScreenRect{0, 0, iWidth, iHeight};
	UnscaleRectByDpi(pkRect);
}

void CMSWindow::GetWindowRect(SScreenRect* pkRect) const
{
	if (!pkRect)
		return;
	int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
	m_kWindow.GetPosition(&iX, &iY);
	// The client size is added to the position before unscaling: position (100, 50) with 800 x 600
	// gives the corners (100, 50) and (900, 650), which are then unscaled together.
	m_kWindow.GetClientSize(&iWidth, &iHeight);
	*pkRect = SScreenRect{iX, iY, iX + iWidth, iY + iHeight};
	UnscaleRectByDpi(pkRect);
}

void CMSWindow::BringToFront()
{
	m_kWindow.BringToFront();
}

void CMSWindow::WindowProcedure(const platform::SWindowEvent& c_rkEvent)
{
	switch (c_rkEvent.eType)
	{
		case platform::WINDOW_EVENT_MINIMIZED: OnSize(SIZE_KIND_MINIMIZED); break;
		case platform::WINDOW_EVENT_RESTORED:
		// Each resize also marks the window active and visible, without waiting for a focus event.
		case platform::WINDOW_EVENT_RESIZED:   OnSize(SIZE_KIND_RESTORED); break;
		case platform::WINDOW_EVENT_FOCUS_GAINED: m_bActive = true; break;
		// While the web page is shown the window still counts as active, although the focus has
		// left it.
		case platform::WINDOW_EVENT_FOCUS_LOST:   m_bActive = WebBrowser_IsShown(); break;	// the page took it
		case platform::WINDOW_EVENT_SHOWN:        m_bVisible = true; break;
		case platform::WINDOW_EVENT_HIDDEN:       m_bVisible = false; break;
		case platform::WINDOW_EVENT_BRING_TO_FRONT: BringToFront(); break;
		default: break;
	}
}

void CMSWindow::OnSize(uint32_t dwSizeKind)
{
	const bool c_bShown = dwSizeKind != SIZE_KIND_MINIMIZED;
	m_bActive  = c_bShown;
	m_bVisible = c_bShown;
}
