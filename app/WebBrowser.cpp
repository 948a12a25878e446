/*
 * Shows a web page inside the game window and keeps its navigation on the site it was opened for.
 * WebBrowser_Show records the address and its site, opens the view at DPI-scaled coordinates and
 * starts the wait for an answer. The view reports back through the sink, which judges each address
 * and ends the wait on a load or a failure. WebBrowser_Pump must be called regularly, since it
 * drives the view and notices a page that stays silent.
 */
#include "app/WebBrowser.h"

#include "app/PythonSystemDpi.h"
#include "app/ToastNotification.h"
#include "app/WebBrowserAddress.h"
#include "base/Debug.h"
#include "base/Timer.h"
#include "platform/Env.h"
#include "platform/webview/WebView.h"

namespace
{
	std::u16string s_strCurrentAddress;
	std::u16string s_strAllowedSite;
	std::string    s_strSnapshotFolder;
	int            s_iSnapshot = 0;
	// The shown page's first load: a page that neither loads nor fails within the bound (a
	// server that takes the connection and never answers) gets one line.
	constexpr uint32_t WEB_PAGE_ANSWER_MS = 10000;
	// Set by a successful show; a load, a failure, hiding or the time limit clears it.
	bool           s_bAwaitingPage = false;
	uint32_t       s_dwPageAskedAt = 0;

	class CWebSink : public platform::IWebViewSink
	{
	public:
		bool IsNavigationAllowed(const std::string& c_strUri) override
		{
			// The site comes from the latest WebBrowser_Show, so opening another address also
			// changes where the page may go.
			return WebBrowser_IsAllowedUri(ToWideFromUtf8(c_strUri), s_strAllowedSite);
		}

		void OnNavigationRefused(const std::string& c_strUri) override
		{
			// Scheme and host only: paths and queries can hold tokens.
			TraceError("WebBrowser: izinsiz adres engellendi: %s", WebBrowser_DescribeAddress(ToWideFromUtf8(c_strUri)).c_str());
		}

		void OnDownloadRefused() override
		{
			TraceError("WebBrowser: indirme engellendi");
		}

		// The test switch K4_WEB_SNAPSHOT_DIR: each loaded page's picture, and its address in the log.
		void OnPageFailed(const std::string& c_strUri, const std::string& c_strWhy) override
		{
			s_bAwaitingPage = false;
			TraceError("WebBrowser: the web page cannot be loaded: %s: %s", WebBrowser_DescribeAddress(ToWideFromUtf8(c_strUri)).c_str(),
			           c_strWhy.substr(0, 200).c_str());
		}

		void OnPageLoaded(const std::string& c_strUri) override
		{
			s_bAwaitingPage = false;
			// Without a snapshot folder a loaded page leaves neither a log line nor a picture.
			if (s_strSnapshotFolder.empty())
				return;
			Tracenf("WebBrowser: page loaded: %s", WebBrowser_DescribeAddress(ToWideFromUtf8(c_strUri)).c_str());
			WebBrowser_SaveSnapshot();
		}
	};

	CWebSink s_kSink;
}

bool WebBrowser_Show(const platform::CWindow& c_rkParent, const char* c_szAddress, int iLeft, int iTop, int iRight, int iBottom)
{
	s_strCurrentAddress = WebBrowser_ToWide(c_szAddress);
	std::u16string strScheme, strHost;
	WebBrowser_SplitUri(s_strCurrentAddress, strScheme, strHost);
	// Set before the view opens, because the sink compares against it as soon as navigation
	// begins.
	s_strAllowedSite = WebBrowser_GetSiteHost(strHost);

	std::string strFolder;
	// The environment is asked until it yields a folder; after that the first answer stays.
	if (s_strSnapshotFolder.empty() && platform::GetEnv("K4_WEB_SNAPSHOT_DIR", strFolder))
		s_strSnapshotFolder = strFolder;
	std::string strWhy;
	// The view takes a position and a size while callers pass edges, so the differences are
	// scaled: edges 100 and 500 give a width of 400 before scaling.
	if (!platform::WebView_Show(c_rkParent, ToUtf8FromWide(s_strCurrentAddress), ScaleByDpi(iLeft), ScaleByDpi(iTop),
	                            ScaleByDpi(iRight - iLeft), ScaleByDpi(iBottom - iTop), &s_kSink, &strWhy))
	{
		TraceError("WebBrowser: the web page cannot be shown: %s", strWhy.c_str());
		return false;
	}
	s_bAwaitingPage = true;
	s_dwPageAskedAt = GetFrameMillisecond();
	return true;
}

void WebBrowser_Move(int iLeft, int iTop, int iRight, int iBottom)
{
	platform::WebView_Move(ScaleByDpi(iLeft), ScaleByDpi(iTop), ScaleByDpi(iRight - iLeft), ScaleByDpi(iBottom - iTop));
}

void WebBrowser_Hide()
{
	// A page hidden while loading must not be reported later as unanswered.
	s_bAwaitingPage = false;
	platform::WebView_Hide();
}

bool WebBrowser_IsShown()                               { return platform::WebView_IsShown(); }
bool WebBrowser_HasFocus()                              { return platform::WebView_IsShown() && platform::WebView_HasFocus(); }

void WebBrowser_Pump(const platform::CWindow& c_rkParent)
{
	platform::WebView_Pump(c_rkParent);
	// The unsigned difference stays right when the millisecond counter wraps: asked at 0xFFFFFFF0
	// and read at 0x10, it gives 32.
	if (s_bAwaitingPage && GetFrameMillisecond() - s_dwPageAskedAt >= WEB_PAGE_ANSWER_MS)
	{
		// Cleared first, so one show yields at most one such line.
		s_bAwaitingPage = false;
		TraceError("WebBrowser: the web page has not answered within %u ms: %s", static_cast<unsigned>(WEB_PAGE_ANSWER_MS),
		           WebBrowser_DescribeAddress(s_strCurrentAddress).c_str());
	}
}

void WebBrowser_Destroy()
{
	platform::WebView_Destroy();
}

void WebBrowser_Shutdown()
{
	platform::WebView_Shutdown();
	s_strCurrentAddress.clear();
	s_strAllowedSite.clear();
}

bool WebBrowser_SaveSnapshot()
{
	if (s_strSnapshotFolder.empty())
		return false;
	// The number rises before each attempt, starting with web-1.png, so a failed save leaves a gap
	// rather than reusing a name.
	return platform::WebView_SaveSnapshot(s_strSnapshotFolder + "/web-" + std::to_string(++s_iSnapshot) + ".png");
}
