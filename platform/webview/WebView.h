#pragma once
// The embedded web page over WebKitGTK (X11 only): an undecorated GTK window that skips the
// taskbar, transient for the game's X11 window, kept over a rectangle of its client area. One
// web context and one view, made on the first show and reused across hide and show. GTK runs on
// the main thread: the caller pumps its main context once a frame (WebView_Pump).
//
// The web engine is a module of its own ("libk4webengine.so", next to the program or in its run
// path), loaded with the first show: the client starts without WebKitGTK and GTK. Without the
// module or its libraries a show fails with the reason, and the other calls do nothing.
//
// Every navigation (redirects and new-window requests too) is judged by the sink on the
// engine's canonical address; a new-window request loads in the same view, downloads are
// cancelled, there is no context menu and no developer tools.
#include <string>

namespace platform
{
	class CWindow;

	class IWebViewSink
	{
	public:
		virtual ~IWebViewSink() = default;
		virtual bool IsNavigationAllowed(const std::string& c_strUri) = 0;	// UTF-8, as the engine canonicalised it
		virtual void OnNavigationRefused(const std::string& c_strUri) = 0;
		virtual void OnDownloadRefused() = 0;
		virtual void OnPageLoaded(const std::string& c_strUri) = 0;	// a load finished
		// A load failed (refused, unreachable, a bad answer): the address and the engine's reason.
		virtual void OnPageFailed(const std::string& /*c_strUri*/, const std::string& /*c_strWhy*/) {}
	};

	// Shows the page at the rectangle (client pixels of the window, physical) and loads the
	// address (UTF-8). False with the cause in *pstrWhy (one line) when there is no X11 game
	// window (another video driver, no display), the engine module cannot be loaded or the
	// toolkit cannot start.
	bool WebView_Show(const CWindow& c_rkParent, const std::string& c_strUri, int iX, int iY, int iWidth, int iHeight,
	                  IWebViewSink* pkSink, std::string* pstrWhy);
	void WebView_Move(int iX, int iY, int iWidth, int iHeight);
	void WebView_Hide();
	bool WebView_IsShown();
	bool WebView_Exists();				// a view was made (shown or hidden)
	// Runs what waits in the toolkit's main context (bounded), and keeps the page over the game
	// window as that moves, minimises and restores. Only while a view exists.
	void WebView_Pump(const CWindow& c_rkParent);
	bool WebView_HasFocus();			// the page's window has the keyboard focus
	// Writes the page's current look as a PNG (a test switch); false when nothing is shown.
	bool WebView_SaveSnapshot(const std::string& c_strPath);
	void WebView_Destroy();				// the view, its window and the context go; a later show starts again
	void WebView_Shutdown();			// after the client: no web process outlives it

	// The engine module to load instead of the one the program finds (a test switch); used by
	// the next show while no module is loaded.
	void WebView_UseEngineFile(const std::string& c_strPath);

	// The folder of the web view's own data: per user under the cache folder, made 0700; false
	// when it is a link or belongs to another user.
	bool GetWebViewDataFolder(std::string& rstrFolder, std::string* pstrWhy);
}
