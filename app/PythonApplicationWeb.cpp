// The web page behind app.ShowWebPage, app.MoveWebPage, app.HideWebPage and app.IsWebPageMode:
// the system cursor while it shows, the setting's cursor after.
#include "app/PythonApplication.h"
#include "app/PythonSystem.h"

#include "app/WebBrowser.h"
#include "base/Debug.h"

#include <cerrno>

void CPythonApplication::ShowWebPage(const char* c_szAddress, int iLeft, int iTop, int iRight, int iBottom)
{
	if (WebBrowser_IsShown())
		return;
	if (!WebBrowser_Show(m_kWindow, c_szAddress, iLeft, iTop, iRight, iBottom))
	{
		TraceError("CREATE_WEBBROWSER_ERROR:%d", errno);
		return;
	}
	SetCursorMode(0);
}

void CPythonApplication::MoveWebPage(int iLeft, int iTop, int iRight, int iBottom)
{
	if (WebBrowser_IsShown())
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
