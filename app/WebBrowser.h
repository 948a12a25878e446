#pragma once
// The web page of the scripts (app.ShowWebPage, app.MoveWebPage, app.HideWebPage) over the web
// view of platform/webview/WebView.h. The page stays on the site of the address it was shown
// with (app/WebBrowserAddress.h); the latest address given wins. Rectangles are the client
// area's logical pixels (scaled by the DPI here).
#include <string>

namespace platform
{
	class CWindow;
}

// False, with the error line naming the cause, when the page cannot show (no X11 game window,
// the toolkit does not start).
bool WebBrowser_Show(const platform::CWindow& c_rkParent, const char* c_szAddress, int iLeft, int iTop, int iRight, int iBottom);
void WebBrowser_Move(int iLeft, int iTop, int iRight, int iBottom);
void WebBrowser_Hide();
bool WebBrowser_IsShown();
bool WebBrowser_HasFocus();		// the page (over the game window) has the keyboard
void WebBrowser_Pump(const platform::CWindow& c_rkParent);	// the frame loop's message step
void WebBrowser_Destroy();		// the application's destroy step
void WebBrowser_Shutdown();		// after the client
bool WebBrowser_SaveSnapshot();
