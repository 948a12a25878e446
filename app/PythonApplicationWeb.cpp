// The web page behind app.ShowWebPage, app.MoveWebPage, app.HideWebPage and app.IsWebPageMode:
// the system cursor while it shows, the setting's cursor after.
#include "app/PythonApplication.h"
#include "app/PythonSystem.h"

#include "app/WebBrowser.h"
#include "base/Debug.h"
#include "ui/WindowManager.h"

#include <cerrno>

namespace
{
	// The scripts give the page's rectangle in UI pixels (a window's rectangle); the page is a
	// child window of the client area, which may be larger than the UI.
	void WebPageRectToClient(int* piLeft, int* piTop, int* piRight, int* piBottom)
	{
		UI::CWindowManager* pkManager = UI::CWindowManager::InstancePtr();
		if (!pkManager)
			return;
		int32_t iLeft = *piLeft, iTop = *piTop, iRight = *piRight, iBottom = *piBottom;
		pkManager->ScreenToClient(&iLeft, &iTop);
		pkManager->ScreenToClient(&iRight, &iBottom);
		*piLeft   = iLeft;
		*piTop    = iTop;
		*piRight  = iRight;
		*piBottom = iBottom;
	}
}

void CPythonApplication::ShowWebPage(const char* c_szAddress, int iLeft, int iTop, int iRight, int iBottom)
{
	if (WebBrowser_IsShown())
		return;
	WebPageRectToClient(&iLeft, &iTop, &iRight, &iBottom);
	if (!WebBrowser_Show(m_kWindow, c_szAddress, iLeft, iTop, iRight, iBottom))
	{
		TraceError("CREATE_WEBBROWSER_ERROR:%d", errno);
		return;
	}
	SetCursorMode(0);
}

void CPythonApplication::MoveWebPage(int iLeft, int iTop, int iRight, int iBottom)
{
	if (!WebBrowser_IsShown())
		return;
	WebPageRectToClient(&iLeft, &iTop, &iRight, &iBottom);
	WebBrowser_Move(iLeft, iTop, iRight, iBottom);
}

void CPythonApplication::HideWebPage()
{
	if (!WebBrowser_IsShown())
		return;
	WebBrowser_Hide();
	SetCursorMode(CPythonSystem::Instance().GetConfig().bSoftwareCursor ? 1 : 0);
}

bool CPythonApplication::IsWebPageMode() const
{
	return WebBrowser_IsShown();
}
