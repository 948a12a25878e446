// The web view in the test's own virtual display against the loopback HTTP server: the page
// shows at its rectangle and follows MoveWebPage's, a same-site link loads, an off-site link, an
// off-site redirect and a download are refused, hide and show reuse the view, and no web process
// outlives the shutdown. Without an X11 game window, or without the engine module, the show
// fails with its cause.
#include "platform/Window.h"
#include "platform/webview/WebView.h"
#include "tests/platform/DesktopTestSupport.h"
#include "tools/testserver/HttpTestServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
	class CRecordingSink : public platform::IWebViewSink
	{
	public:
		std::string              strAllowedPrefix;
		std::vector<std::string> kLoaded, kRefused;
		int                      iDownloads = 0;

		bool IsNavigationAllowed(const std::string& c_strUri) override
		{
			return c_strUri == "about:blank" || c_strUri.compare(0, strAllowedPrefix.size(), strAllowedPrefix) == 0;
		}
		void OnNavigationRefused(const std::string& c_strUri) override { kRefused.push_back(c_strUri); }
		void OnDownloadRefused() override { ++iDownloads; }
		void OnPageLoaded(const std::string& c_strUri) override { kLoaded.push_back(c_strUri); }
	};

	// Pumps the toolkit and the window until the condition holds (a bound for a stuck engine,
	// not a measurement).
	bool PumpUntil(const platform::CWindow& c_rkWindow, const std::function<bool()>& c_rkDone)
	{
		for (int i = 0; i < 3000; ++i)
		{
			platform::SWindowEvent kEvent;
			while (platform::PollWindowEvent(kEvent))
			{
			}
			platform::WebView_Pump(c_rkWindow);
			if (c_rkDone())
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return false;
	}

	// The children of this process whose program name starts with "WebKit".
	int CountWebProcesses()
	{
		int iCount = 0;
		DIR* pkProc = opendir("/proc");
		if (!pkProc)
			return -1;
		const std::string c_strSelf = std::to_string(getpid());
		while (dirent* pkEntry = readdir(pkProc))
		{
			std::ifstream kStat(std::string("/proc/") + pkEntry->d_name + "/stat");
			std::string strPid, strName, strState, strParent;
			if (kStat >> strPid >> strName >> strState >> strParent && strParent == c_strSelf && strName.compare(0, 7, "(WebKit") == 0)
				++iCount;
		}
		closedir(pkProc);
		return iCount;
	}

	// "X,Y WxH" of the page's window as the X server has it.
	std::string PageGeometry()
	{
		std::string strIds;
		if (!desktop_test::RunForOutput({"/usr/bin/xdotool", "search", "--name", "^k4WebBrowser$"}, strIds) || strIds.empty())
			return "";
		const std::string c_strId = strIds.substr(0, strIds.find('\n'));
		std::string strOut;
		desktop_test::RunForOutput({"/usr/bin/xdotool", "getwindowgeometry", "--shell", c_strId}, strOut);
		auto value = [&strOut](const char* c_szKey)
		{
			const size_t c_uAt = strOut.find(std::string(c_szKey) + "=");
			return c_uAt == std::string::npos ? std::string("?") : strOut.substr(c_uAt + std::strlen(c_szKey) + 1, strOut.find('\n', c_uAt) - c_uAt - std::strlen(c_szKey) - 1);
		};
		return value("X") + "," + value("Y") + " " + value("WIDTH") + "x" + value("HEIGHT");
	}

	TEST(WebViewTest, WithoutAnX11GameWindowTheShowFailsWithItsCause)
	{
		platform::CWindow kWindow;
		ASSERT_TRUE(kWindow.Create("offscreen", 64, 64, platform::CWindow::STYLE_HIDDEN));
		CRecordingSink kSink;
		std::string strWhy;
		EXPECT_FALSE(platform::WebView_Show(kWindow, "http://127.0.0.1/", 0, 0, 10, 10, &kSink, &strWhy));
		EXPECT_NE(strWhy.find("not an X11 window"), std::string::npos) << strWhy;
		EXPECT_FALSE(platform::WebView_IsShown());
		EXPECT_FALSE(platform::WebView_Exists());
	}

	// The web engine is a module loaded with the first page: a missing module, or a library
	// that is not one, fails the show with one line naming the cause, and the other calls do
	// nothing; once the module is found the next show loads it and the page opens.
	void RunWithoutTheEngineModuleTheShowSaysSoInOneLine()
	{
		if (!desktop_test::ProgramExists("/usr/bin/Xvfb"))
			GTEST_SKIP() << "Xvfb is not installed";
		desktop_test::CVirtualDisplay kDisplay;
		ASSERT_TRUE(kDisplay.Start());
		setenv("SDL_VIDEODRIVER", "x11", 1);
		unsetenv("K4_HEADLESS");
		platform::CWindow kWindow;
		ASSERT_TRUE(kWindow.Create("web", 320, 240, 0)) << platform::GetWindowError();
		CRecordingSink kSink;
		struct SCase
		{
			const char* c_szName;
			std::string strFile;
			const char* c_szCause;
		} const c_akCases[] = {
			{"no such file", "/nonexistent/libk4webengine.so", "/nonexistent/libk4webengine.so"},
			{"a library without the engine's table", "libz.so.1", "k4WebEngineTable"},
		};
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			platform::WebView_UseEngineFile(c.strFile);
			std::string strWhy;
			EXPECT_FALSE(platform::WebView_Show(kWindow, "about:blank", 0, 0, 100, 100, &kSink, &strWhy));
			EXPECT_EQ(strWhy.rfind("the web engine module cannot be loaded: ", 0), 0u) << strWhy;
			EXPECT_NE(strWhy.find(c.c_szCause), std::string::npos) << strWhy;
			EXPECT_EQ(strWhy.find('\n'), std::string::npos) << strWhy;
			platform::WebView_Move(1, 2, 3, 4);
			platform::WebView_Hide();
			platform::WebView_Pump(kWindow);
			EXPECT_FALSE(platform::WebView_IsShown());
			EXPECT_FALSE(platform::WebView_Exists());
			EXPECT_FALSE(platform::WebView_HasFocus());
			EXPECT_FALSE(platform::WebView_SaveSnapshot("none.png"));
			platform::WebView_Shutdown();
		}
		platform::WebView_UseEngineFile("");
		std::string strWhy;
		ASSERT_TRUE(platform::WebView_Show(kWindow, "about:blank", 0, 0, 100, 100, &kSink, &strWhy)) << strWhy;
		EXPECT_TRUE(platform::WebView_Exists());
		EXPECT_TRUE(PumpUntil(kWindow, [&] { return !kSink.kLoaded.empty(); }));
		platform::WebView_Shutdown();
		EXPECT_FALSE(platform::WebView_Exists());
	}

	// The web engine stays loaded and tied to its first display for the life of a process, and
	// the case changes the environment: it runs in a fresh copy of the program that runs it alone.
	TEST(WebViewTest, WithoutTheEngineModuleTheShowSaysSoInOneLine)
	{
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		EXPECT_EXIT(
			{
				RunWithoutTheEngineModuleTheShowSaysSoInOneLine();
				std::fflush(stdout);
				std::fflush(stderr);
				std::_Exit(testing::Test::HasFailure() ? 1 : 0);
			},
			testing::ExitedWithCode(0), "");
	}

	void RunThePageStaysOnItsSiteInTheTestsOwnDisplay()
	{
		if (!desktop_test::ProgramExists("/usr/bin/Xvfb") || !desktop_test::ProgramExists("/usr/bin/xdotool"))
			GTEST_SKIP() << "Xvfb or xdotool is not installed";
		desktop_test::CVirtualDisplay kDisplay;
		ASSERT_TRUE(kDisplay.Start());
		setenv("SDL_VIDEODRIVER", "x11", 1);
		unsetenv("K4_HEADLESS");

		CHttpTestServer kServer;
		const std::string c_strBase = kServer.GetBase();
		// The other site: the same server on 127.0.0.2, which answers every path of the table too.
		ASSERT_TRUE(kServer.HasOtherSite()) << "127.0.0.2 cannot be taken";
		const std::string c_strOffsite = kServer.GetOtherSiteBase();
		auto html = [](const std::string& c_strBody)
		{
			CHttpTestServer::SAnswer kAnswer;
			kAnswer.strBody = "<html><body style='background:#2a6'>" + c_strBody + "</body></html>";
			kAnswer.strContentType = "text/html";
			return kAnswer;
		};
		kServer.SetAnswer("/news", html("news <script>setTimeout(function(){location.href='/same';},50);</script>"));
		kServer.SetAnswer("/same", html("same site"));
		kServer.SetAnswer("/away", html("<script>location.href='" + c_strOffsite + "/elsewhere?token=1';</script>"));
		CHttpTestServer::SAnswer kRedirect;
		kRedirect.iStatus = 302;
		kRedirect.strHeaders = "Location: " + c_strOffsite + "/redirected\r\n";
		kServer.SetAnswer("/redirect", kRedirect);
		kServer.SetAnswer("/elsewhere?token=1", html("elsewhere"));
		kServer.SetAnswer("/redirected", html("redirected"));
		CHttpTestServer::SAnswer kFile;
		kFile.strBody = std::string(100, 'x');
		kFile.strContentType = "application/octet-stream";
		kFile.strHeaders = "Content-Disposition: attachment; filename=\"patch.bin\"\r\n";
		kServer.SetAnswer("/file", kFile);

		{
			platform::CWindow kWindow;
			ASSERT_TRUE(kWindow.Create("web", 640, 480, 0)) << platform::GetWindowError();
			kWindow.SetPosition(0, 0);
			CRecordingSink kSink;
			kSink.strAllowedPrefix = c_strBase + "/";
			std::string strWhy;
			ASSERT_TRUE(platform::WebView_Show(kWindow, c_strBase + "/news", 40, 30, 300, 200, &kSink, &strWhy)) << strWhy;
			EXPECT_TRUE(platform::WebView_IsShown());
			// The page, then the same-site page it leads to.
			ASSERT_TRUE(PumpUntil(kWindow, [&] { return kSink.kLoaded.size() >= 2; }));
			EXPECT_EQ(kSink.kLoaded[0], c_strBase + "/news");
			EXPECT_EQ(kSink.kLoaded[1], c_strBase + "/same");
			int iX = 0, iY = 0;
			kWindow.GetPosition(&iX, &iY);
			ASSERT_TRUE(PumpUntil(kWindow, [&] { return PageGeometry() == std::to_string(iX + 40) + "," + std::to_string(iY + 30) + " 300x200"; }))
				<< PageGeometry() << " for a window at " << iX << "," << iY;
			// Shown, the page leaves the keyboard where it was (the login screen's lines); a press on
			// it gives it the keyboard.
			EXPECT_FALSE(platform::WebView_HasFocus());
			std::string strClick;
			ASSERT_TRUE(desktop_test::RunForOutput({"/usr/bin/xdotool", "mousemove", std::to_string(iX + 190), std::to_string(iY + 130), "click", "1"}, strClick));
			EXPECT_TRUE(PumpUntil(kWindow, [] { return platform::WebView_HasFocus(); })) << "a press on the page did not give it the keyboard";

			platform::WebView_Move(100, 50, 200, 150);
			ASSERT_TRUE(PumpUntil(kWindow, [&] { return PageGeometry() == std::to_string(iX + 100) + "," + std::to_string(iY + 50) + " 200x150"; }))
				<< PageGeometry();
			EXPECT_TRUE(platform::WebView_SaveSnapshot("web-1.png"));
			EXPECT_EQ(access("web-1.png", R_OK), 0);

			// An off-site link and an off-site redirect are refused; a download is cancelled.
			ASSERT_TRUE(platform::WebView_Show(kWindow, c_strBase + "/away", 100, 50, 200, 150, &kSink, &strWhy));
			ASSERT_TRUE(PumpUntil(kWindow, [&] { return !kSink.kRefused.empty(); }));
			EXPECT_EQ(kSink.kRefused.back(), c_strOffsite + "/elsewhere?token=1");
			ASSERT_TRUE(platform::WebView_Show(kWindow, c_strBase + "/redirect", 100, 50, 200, 150, &kSink, &strWhy));
			ASSERT_TRUE(PumpUntil(kWindow, [&] { return kSink.kRefused.size() >= 2; }));
			EXPECT_EQ(kSink.kRefused.back(), c_strOffsite + "/redirected");
			ASSERT_TRUE(platform::WebView_Show(kWindow, c_strBase + "/file", 100, 50, 200, 150, &kSink, &strWhy));
			ASSERT_TRUE(PumpUntil(kWindow, [&] { return kSink.iDownloads > 0; }));

			// Hide and show again: the same view, no second one.
			platform::WebView_Hide();
			EXPECT_FALSE(platform::WebView_IsShown());
			EXPECT_TRUE(platform::WebView_Exists());
			const size_t c_uLoaded = kSink.kLoaded.size();
			ASSERT_TRUE(platform::WebView_Show(kWindow, c_strBase + "/same", 40, 30, 300, 200, &kSink, &strWhy));
			ASSERT_TRUE(PumpUntil(kWindow, [&] { return kSink.kLoaded.size() > c_uLoaded; }));
			EXPECT_EQ(kSink.kLoaded.back(), c_strBase + "/same");

			platform::WebView_Shutdown();
			EXPECT_FALSE(platform::WebView_Exists());
			EXPECT_TRUE(PumpUntil(kWindow, [] { return CountWebProcesses() == 0; })) << CountWebProcesses() << " web processes left";
		}
		// The server saw only the site's own addresses: nothing refused was fetched, though the
		// other site would have answered.
		for (const std::string& c_strPath : kServer.GetRequests())
			EXPECT_TRUE(c_strPath != "/elsewhere?token=1" && c_strPath != "/redirected") << c_strPath;
		EXPECT_TRUE(kServer.GetOtherSiteRequests().empty()) << kServer.GetOtherSiteRequests().front();
	}

	// The web engine stays loaded and tied to its first display for the life of a process, and
	// the case changes the environment: it runs in a fresh copy of the program that runs it alone.
	TEST(WebViewTest, ThePageStaysOnItsSiteInTheTestsOwnDisplay)
	{
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		EXPECT_EXIT(
			{
				RunThePageStaysOnItsSiteInTheTestsOwnDisplay();
				std::fflush(stdout);
				std::fflush(stderr);
				std::_Exit(testing::Test::HasFailure() ? 1 : 0);
			},
			testing::ExitedWithCode(0), "");
	}
}
