// The web page in the real client, in the test's own virtual display against the loopback HTTP
// server (the site on 127.0.0.1, another site on 127.0.0.2), one client run for every case: the
// web suite calls the four app methods with bad arguments (no page), then this test drives it.
// The page shows at its rectangle (the X screen and the snapshot of the test switch), then where
// MoveWebPage put it; a clicked same-site link loads; a clicked new-window link loads in the same
// view; an off-site link, an off-site redirect and an address without "://" are refused with
// their lines and never fetched; a download is cancelled with its line; a page whose server
// refuses or never answers gets its line; hide and show reuse the
// view's window; while the page shows the wheel never reaches the game (before and after it does); the page
// takes the focus only at a press on it; the game stays active while the page has the focus (a
// flash of the taskbar then does not happen, while with another program's window in front it
// does), and gets the focus back when the page hides; no web process outlives the client.
#include "ClientTestSupport.h"
#include "tests/platform/DesktopTestSupport.h"
#include "tools/testserver/HttpTestServer.h"

#include "platform/File.h"
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	const int c_aiRect[4]  = {40, 30, 340, 230};	// left, top, right, bottom
	const int c_aiMoved[4] = {100, 50, 300, 200};

	std::string RectWords(const int (&c_raiRect)[4])
	{
		return std::to_string(c_raiRect[0]) + " " + std::to_string(c_raiRect[1]) + " " + std::to_string(c_raiRect[2]) + " " +
		       std::to_string(c_raiRect[3]);
	}

	// Polls until the condition holds (a bound for a stuck client, not a measurement).
	bool WaitUntil(const std::function<bool()>& c_rkDone, int iTries = 400)
	{
		for (int i = 0; i < iTries; ++i)
		{
			if (c_rkDone())
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		return false;
	}

	std::string Xdo(const std::vector<std::string>& c_rkArgs)
	{
		std::vector<std::string> kArgs = {"/usr/bin/xdotool"};
		kArgs.insert(kArgs.end(), c_rkArgs.begin(), c_rkArgs.end());
		std::string strOut;
		desktop_test::RunForOutput(kArgs, strOut);
		while (!strOut.empty() && (strOut.back() == '\n' || strOut.back() == ' '))
			strOut.pop_back();
		return strOut;
	}

	// The X windows of that exact name (mapped ones only when bVisible).
	std::vector<std::string> WindowsNamed(const std::string& c_strName, bool bVisible)
	{
		std::vector<std::string> kArgs = {"search"};
		if (bVisible)
			kArgs.push_back("--onlyvisible");
		kArgs.insert(kArgs.end(), {"--name", "^" + c_strName + "$"});
		std::vector<std::string> kIds;
		std::string strOut = Xdo(kArgs) + "\n";
		for (size_t uAt = 0, uEnd; (uEnd = strOut.find('\n', uAt)) != std::string::npos; uAt = uEnd + 1)
			if (uEnd > uAt)
				kIds.push_back(strOut.substr(uAt, uEnd - uAt));
		return kIds;
	}

	// The window's WM_HINTS as xprop prints them ("urgency" among them while it flashes).
	std::string Hints(const std::string& c_strId)
	{
		std::string strOut;
		desktop_test::RunForOutput({"/usr/bin/xprop", "-id", c_strId, "WM_HINTS"}, strOut);
		return strOut;
	}

	struct SGeometry
	{
		int iX = -1, iY = -1, iWidth = -1, iHeight = -1;
		std::string Text() const { return std::to_string(iX) + "," + std::to_string(iY) + " " + std::to_string(iWidth) + "x" + std::to_string(iHeight); }
	};

	SGeometry GeometryOf(const std::string& c_strId)
	{
		SGeometry kOut;
		const std::string c_strOut = Xdo({"getwindowgeometry", "--shell", c_strId});
		auto value = [&c_strOut](const char* c_szKey)
		{
			const std::string c_strKey = std::string("\n") + c_szKey + "=";
			const size_t c_uAt = ("\n" + c_strOut).find(c_strKey);
			return c_uAt == std::string::npos ? -1 : std::atoi(c_strOut.c_str() + c_uAt + c_strKey.size() - 1);
		};
		kOut.iX = value("X");
		kOut.iY = value("Y");
		kOut.iWidth = value("WIDTH");
		kOut.iHeight = value("HEIGHT");
		return kOut;
	}

	// Where a rectangle of the game's client area is on the X screen (the scale is 1).
	std::string ScreenRect(const SGeometry& c_rkGame, const int (&c_raiRect)[4])
	{
		SGeometry kOut;
		kOut.iX = c_rkGame.iX + c_raiRect[0];
		kOut.iY = c_rkGame.iY + c_raiRect[1];
		kOut.iWidth = c_raiRect[2] - c_raiRect[0];
		kOut.iHeight = c_raiRect[3] - c_raiRect[1];
		return kOut.Text();
	}

	// The snapshots the test switch saved ("web-<n>.png").
	int CountSnapshots()
	{
		int iCount = 0;
		while (Exists("shots/web-" + std::to_string(iCount + 1) + ".png"))
			++iCount;
		return iCount;
	}

	// "WxH" of a PNG file from its header, "" when it is no PNG.
	std::string PngSize(const std::string& c_strPath)
	{
		const std::string c_strData = ReadText(c_strPath);
		if (c_strData.size() < 24 || c_strData.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || c_strData.compare(12, 4, "IHDR") != 0)
			return "";
		auto be32 = [&c_strData](size_t uAt)
		{
			uint32_t dw = 0;
			for (size_t i = 0; i < 4; ++i)
				dw = (dw << 8) | uint8_t(c_strData[uAt + i]);
			return dw;
		};
		return std::to_string(be32(16)) + "x" + std::to_string(be32(20));
	}

	// Every process below this one (children, theirs, and so on): the web processes of the view
	// and what starts them.
	std::vector<int> DescendantsOf(int iRoot)
	{
		std::vector<std::pair<int, int>> kParents;	// pid, parent
		DIR* pkProc = opendir("/proc");
		if (!pkProc)
			return {};
		while (const dirent* c_pkEntry = readdir(pkProc))
		{
			std::ifstream kStat(std::string("/proc/") + c_pkEntry->d_name + "/stat");
			std::string strLine;
			if (!std::getline(kStat, strLine))
				continue;
			// "pid (name) state parent ...": the name may hold blanks, so read after its ')'.
			const size_t c_uClose = strLine.rfind(')');
			int iParent = 0;
			char chState = 0;
			if (c_uClose != std::string::npos && std::sscanf(strLine.c_str() + c_uClose + 1, " %c %d", &chState, &iParent) == 2)
				kParents.emplace_back(std::atoi(strLine.c_str()), iParent);
		}
		closedir(pkProc);
		std::vector<int> kOut = {iRoot};
		for (size_t i = 0; i < kOut.size(); ++i)
			for (const auto& c_rkPair : kParents)
				if (c_rkPair.second == kOut[i])
					kOut.push_back(c_rkPair.first);
		kOut.erase(kOut.begin());
		return kOut;
	}

	bool IsAlive(int iPid)
	{
		std::ifstream kStat("/proc/" + std::to_string(iPid) + "/stat");
		std::string strPid, strName, strState;
		return kStat >> strPid >> strName >> strState && strState != "Z";
	}

	int Occurrences(const std::string& c_strText, const std::string& c_strWhat)
	{
		int iCount = 0;
		for (size_t uAt = c_strText.find(c_strWhat); uAt != std::string::npos; uAt = c_strText.find(c_strWhat, uAt + 1))
			++iCount;
		return iCount;
	}

	// A page whose whole area is one link (a click anywhere in it follows the link).
	CHttpTestServer::SAnswer LinkPage(const std::string& c_strColour, const std::string& c_strLink, const std::string& c_strTarget = "")
	{
		CHttpTestServer::SAnswer kAnswer;
		kAnswer.strContentType = "text/html";
		kAnswer.strBody = "<html><body style='margin:0;background:" + c_strColour + "'><a href='" + c_strLink + "'" +
			(c_strTarget.empty() ? "" : " target='" + c_strTarget + "'") +
			" style='display:block;width:100vw;height:100vh'>link</a></body></html>";
		return kAnswer;
	}

	class CWebSuiteRun
	{
	public:
		desktop_test::CChild kClient;
		int                  iSerial = 0;

		// Sends one command and waits for its answer: the state line "page=P active=A wheel=W".
		std::string Command(const std::string& c_strCommand)
		{
			const std::string c_strText = std::to_string(++iSerial) + " " + c_strCommand + "\n";
			if (!platform::WriteFileAtomic("web-command.txt", c_strText.data(), c_strText.size()))
				return "cannot write the command";
			std::string strLine;
			const std::string c_strPrefix = "WEB done " + std::to_string(iSerial) + " ";
			if (!kClient.WaitForLine(c_strPrefix, &strLine))
				return "no answer to " + c_strCommand;
			const size_t c_uState = strLine.find("page=");
			return c_uState == std::string::npos ? strLine : strLine.substr(c_uState);
		}

		// Asks for the state until it is the one expected (the client takes events in its frames).
		bool StateBecomes(const std::string& c_strState, std::string* pstrLast)
		{
			return WaitUntil([&] { *pstrLast = Command("state"); return *pstrLast == c_strState; });
		}
	};
}

TEST(WebPageSuite, TheClientsPageStaysOnItsSiteInTheTestsOwnDisplay)
{
	if (!desktop_test::ProgramExists("/usr/bin/Xvfb") || !desktop_test::ProgramExists("/usr/bin/xdotool") ||
	    !desktop_test::ProgramExists("/usr/bin/xprop") || !desktop_test::ProgramExists("/usr/bin/xev"))
		GTEST_SKIP() << "Xvfb, xdotool, xprop or xev is not installed";
	desktop_test::CVirtualDisplay kDisplay;
	ASSERT_TRUE(kDisplay.Start());

	CHttpTestServer kServer;
	ASSERT_TRUE(kServer.HasOtherSite()) << "127.0.0.2 cannot be taken";
	const std::string c_strSite = kServer.GetBase(), c_strOther = kServer.GetOtherSiteBase();
	kServer.SetAnswer("/news", LinkPage("#2a6", "/same"));
	kServer.SetAnswer("/same", LinkPage("#26a", "/popup", "_blank"));
	kServer.SetAnswer("/popup", LinkPage("#a62", c_strOther + "/elsewhere?token=secret"));
	kServer.SetAnswer("/elsewhere?token=secret", LinkPage("#000", "/"));
	CHttpTestServer::SAnswer kRedirect;
	kRedirect.iStatus = 302;
	kRedirect.strHeaders = "Location: " + c_strOther + "/redirected\r\n";
	kServer.SetAnswer("/redirect", kRedirect);
	kServer.SetAnswer("/redirected", LinkPage("#000", "/"));
	CHttpTestServer::SAnswer kFile;
	kFile.strBody = std::string(100, 'x');
	kFile.strContentType = "application/octet-stream";
	kFile.strHeaders = "Content-Disposition: attachment; filename=\"patch.bin\"\r\n";
	kServer.SetAnswer("/file", kFile);
	auto fetched = [&kServer](const std::string& c_strPath)
	{
		int iCount = 0;
		for (const std::string& c_strRequest : kServer.GetRequests())
			iCount += c_strRequest == c_strPath ? 1 : 0;
		return iCount;
	};

	fs::create_directories("run/shots");
	fs::create_directories("run/cache");
	fs::current_path("run");
	ASSERT_TRUE(BuildPacks(ReadSuiteScript("web_suite.py"))) << ReadText("run.out");
	WriteText("web-sites.txt", c_strSite + "\n" + c_strOther + "\n");
	// The client of the virtual display; the engine keeps its data in the test's folder.
	const std::string c_strFolder = fs::current_path().string();
	setenv("SDL_VIDEODRIVER", "x11", 1);
	unsetenv("K4_HEADLESS");
	setenv("K4_WEB_SNAPSHOT_DIR", (c_strFolder + "/shots").c_str(), 1);
	setenv("XDG_CACHE_HOME", (c_strFolder + "/cache").c_str(), 1);

	CWebSuiteRun kRun;
	ASSERT_TRUE(kRun.kClient.Start({K4_CLIENT_PROGRAM}));
	ASSERT_TRUE(kRun.kClient.WaitForLine("WEB ready")) << ReadText("syserr.txt");
	const std::string c_strLogBefore = ReadText("syserr.txt");
	EXPECT_NE(c_strLogBefore.find("WebBrowser: the web page cannot be shown: there is no game window"), std::string::npos) << c_strLogBefore;
	EXPECT_NE(c_strLogBefore.find("CREATE_WEBBROWSER_ERROR:"), std::string::npos);
	EXPECT_TRUE(kServer.GetRequests().empty()) << "a bad call loaded " << kServer.GetRequests().front();

	const std::vector<std::string> c_kGame = WindowsNamed("web suite", true);
	ASSERT_EQ(c_kGame.size(), 1u);
	const std::string& c_strGame = c_kGame[0];
	const SGeometry c_kGameAt = GeometryOf(c_strGame);
	Xdo({"windowfocus", "--sync", c_strGame});
	std::string strState;
	EXPECT_TRUE(kRun.StateBecomes("page=0 active=1 wheel=0", &strState)) << strState;

	// The wheel over the game reaches it.
	Xdo({"mousemove", std::to_string(c_kGameAt.iX + 700), std::to_string(c_kGameAt.iY + 500), "click", "5"});
	EXPECT_TRUE(kRun.StateBecomes("page=0 active=1 wheel=1", &strState)) << strState;

	// The page shows at its rectangle, takes the focus, and the game stays active.
	EXPECT_EQ(kRun.Command("show /news " + RectWords(c_aiRect)), "page=1 active=1 wheel=1");
	ASSERT_TRUE(WaitUntil([&] { return CountSnapshots() >= 1; })) << ReadText("syserr.txt");
	EXPECT_EQ(fetched("/news"), 1);
	std::vector<std::string> kPage = WindowsNamed("k4WebBrowser", true);
	ASSERT_EQ(kPage.size(), 1u);
	const std::string c_strPage = kPage[0];
	EXPECT_TRUE(WaitUntil([&] { return GeometryOf(c_strPage).Text() == ScreenRect(c_kGameAt, c_aiRect); }))
		<< GeometryOf(c_strPage).Text() << " for " << ScreenRect(c_kGameAt, c_aiRect);
	EXPECT_EQ(PngSize("shots/web-1.png"), "300x200");
	// Shown, the page leaves the keyboard with the game (its login lines); a press on it takes it.
	EXPECT_EQ(Xdo({"getwindowfocus", "-f"}), c_strGame) << "the page took the focus by its showing";
	EXPECT_TRUE(kRun.StateBecomes("page=1 active=1 wheel=1", &strState)) << strState;
	// Showing again while shown changes nothing.
	EXPECT_EQ(kRun.Command("again /redirect"), "page=1 active=1 wheel=1");

	// Moved: the X screen has it at the new rectangle.
	EXPECT_EQ(kRun.Command("move " + RectWords(c_aiMoved)), "page=1 active=1 wheel=1");
	EXPECT_TRUE(WaitUntil([&] { return GeometryOf(c_strPage).Text() == ScreenRect(c_kGameAt, c_aiMoved); }))
		<< GeometryOf(c_strPage).Text() << " for " << ScreenRect(c_kGameAt, c_aiMoved);

	// While the page shows the wheel reaches nothing of the game: neither over the page nor over
	// the game beside it (the count stays 1; the wheel after the page hides, below, makes it 2).
	const int c_iPageX = c_kGameAt.iX + c_aiMoved[0] + 50, c_iPageY = c_kGameAt.iY + c_aiMoved[1] + 50;
	Xdo({"mousemove", std::to_string(c_iPageX), std::to_string(c_iPageY), "click", "5"});
	Xdo({"mousemove", std::to_string(c_kGameAt.iX + 700), std::to_string(c_kGameAt.iY + 500), "click", "5"});
	EXPECT_EQ(kRun.Command("state"), "page=1 active=1 wheel=1");

	// A clicked same-site link loads; its page has the moved size.
	Xdo({"mousemove", std::to_string(c_iPageX), std::to_string(c_iPageY), "click", "1"});
	EXPECT_TRUE(WaitUntil([&] { return CountSnapshots() >= 2; })) << ReadText("syserr.txt");
	EXPECT_EQ(fetched("/same"), 1);
	EXPECT_EQ(PngSize("shots/web-2.png"), "200x150");
	EXPECT_TRUE(WaitUntil([&] { return Xdo({"getwindowfocus", "-f"}) == c_strPage; })) << Xdo({"getwindowfocus", "-f"}) << " has the focus";
	EXPECT_EQ(kRun.Command("state"), "page=1 active=1 wheel=1");
	// A flash while the page has the focus does not happen: the page is a window of the game.
	EXPECT_EQ(kRun.Command("flash"), "page=1 active=1 wheel=1");
	EXPECT_EQ(Xdo({"getwindowfocus", "-f"}), c_strPage);
	EXPECT_EQ(Hints(c_strGame).find("urgency"), std::string::npos) << Hints(c_strGame);
	// A clicked new-window link loads in the same view: no second window.
	Xdo({"mousemove", std::to_string(c_iPageX), std::to_string(c_iPageY), "click", "1"});
	EXPECT_TRUE(WaitUntil([&] { return CountSnapshots() >= 3; })) << ReadText("syserr.txt");
	EXPECT_EQ(fetched("/popup"), 1);
	EXPECT_EQ(WindowsNamed("k4WebBrowser", false).size(), 1u);
	// An off-site link is refused with its line, which names no path or query.
	Xdo({"mousemove", std::to_string(c_iPageX), std::to_string(c_iPageY), "click", "1"});
	const std::string c_strRefused = "WebBrowser: izinsiz adres engellendi: http://127.0.0.2\n";
	EXPECT_TRUE(WaitUntil([&] { return Occurrences(ReadText("syserr.txt"), c_strRefused) >= 1; })) << ReadText("syserr.txt");
	EXPECT_EQ(kRun.Command("state"), "page=1 active=1 wheel=1");

	// Hidden, the focus goes back to the game; shown again, the same window is back. A download
	// is cancelled with its line; an off-site redirect is refused (the log folds a line repeated
	// at once, so the download's line comes between the two refusals).
	EXPECT_EQ(kRun.Command("hide").substr(0, 7), "page=0 ");	// the focus comes back a moment later
	EXPECT_TRUE(WaitUntil([] { return WindowsNamed("k4WebBrowser", true).empty(); }));
	EXPECT_TRUE(WaitUntil([&] { return Xdo({"getwindowfocus", "-f"}) == c_strGame; })) << Xdo({"getwindowfocus", "-f"}) << " has the focus";
	EXPECT_TRUE(kRun.StateBecomes("page=0 active=1 wheel=1", &strState)) << strState;
	// The page hidden, the wheel over the game reaches it again (and the two wheels above never
	// did, late or not: the count is 2, not 4).
	Xdo({"mousemove", std::to_string(c_kGameAt.iX + 700), std::to_string(c_kGameAt.iY + 500), "click", "5"});
	EXPECT_TRUE(kRun.StateBecomes("page=0 active=1 wheel=2", &strState)) << strState;
	EXPECT_EQ(kRun.Command("show /file " + RectWords(c_aiRect)).substr(0, 7), "page=1 ");
	EXPECT_TRUE(kRun.StateBecomes("page=1 active=1 wheel=2", &strState)) << strState;
	EXPECT_TRUE(WaitUntil([] { return ReadText("syserr.txt").find("WebBrowser: indirme engellendi\n") != std::string::npos; })) << ReadText("syserr.txt");
	EXPECT_EQ(WindowsNamed("k4WebBrowser", true), std::vector<std::string>{c_strPage}) << "the view is reused";
	EXPECT_EQ(kRun.Command("hide").substr(0, 7), "page=0 ");	// the focus comes back a moment later
	EXPECT_EQ(kRun.Command("show /redirect " + RectWords(c_aiRect)).substr(0, 7), "page=1 ");
	EXPECT_TRUE(kRun.StateBecomes("page=1 active=1 wheel=2", &strState)) << strState;
	EXPECT_TRUE(WaitUntil([&] { return Occurrences(ReadText("syserr.txt"), c_strRefused) >= 2; })) << ReadText("syserr.txt");
	EXPECT_EQ(fetched("/redirect"), 1);

	// An address without "://" names no site: even its own page is refused.
	EXPECT_EQ(kRun.Command("hide").substr(0, 7), "page=0 ");	// the focus comes back a moment later
	EXPECT_EQ(kRun.Command("raw /news " + RectWords(c_aiRect)).substr(0, 7), "page=1 ");
	EXPECT_TRUE(kRun.StateBecomes("page=1 active=1 wheel=2", &strState)) << strState;
	EXPECT_TRUE(WaitUntil([&] { return Occurrences(ReadText("syserr.txt"), "WebBrowser: izinsiz adres engellendi: http://127.0.0.1\n") >= 1; }))
		<< ReadText("syserr.txt");
	EXPECT_EQ(fetched("/news"), 1) << "the page of an address without \"://\" was fetched";

	// A page whose server refuses the connection, and one whose server takes it and never
	// answers: each says so in a line.
	// The refusing port was taken and given back: nobody listens there now. The silent one
	// listens and never accepts.
	const platform::TSocket c_hRefusing = platform::ListenLoopback(0), c_hSilent = platform::ListenLoopback(0);
	ASSERT_NE(c_hRefusing, platform::INVALID_SOCKET_HANDLE);
	ASSERT_NE(c_hSilent, platform::INVALID_SOCKET_HANDLE);
	const int c_iRefusingPort = platform::GetSocketPort(c_hRefusing), c_iSilentPort = platform::GetSocketPort(c_hSilent);
	platform::CloseSocket(c_hRefusing);
	ASSERT_NE(c_iRefusingPort, 0);
	ASSERT_NE(c_iSilentPort, 0);
	EXPECT_EQ(kRun.Command("hide").substr(0, 7), "page=0 ");
	EXPECT_EQ(kRun.Command("address http://127.0.0.1:" + std::to_string(c_iRefusingPort) + "/news " + RectWords(c_aiRect)).substr(0, 7), "page=1 ");
	EXPECT_TRUE(WaitUntil([] { return ReadText("syserr.txt").find("WebBrowser: the web page cannot be loaded: http://127.0.0.1") != std::string::npos; }))
		<< ReadText("syserr.txt");
	EXPECT_EQ(kRun.Command("hide").substr(0, 7), "page=0 ");
	EXPECT_EQ(kRun.Command("address http://127.0.0.1:" + std::to_string(c_iSilentPort) + "/news " + RectWords(c_aiRect)).substr(0, 7), "page=1 ");
	// The client counts its 10 s in frames of its own clock; a sanitized build draws them slowly.
	EXPECT_TRUE(WaitUntil([] { return ReadText("syserr.txt").find("WebBrowser: the web page has not answered within 10000 ms: http://127.0.0.1\n") != std::string::npos; }, 3600))
		<< ReadText("syserr.txt");
	platform::CloseSocket(c_hSilent);

	// Another program's window takes the focus: now the flash happens.
	EXPECT_EQ(kRun.Command("hide").substr(0, 7), "page=0 ");
	EXPECT_TRUE(WaitUntil([&] { return Xdo({"getwindowfocus", "-f"}) == c_strGame; })) << Xdo({"getwindowfocus", "-f"}) << " has the focus";
	EXPECT_EQ(Hints(c_strGame).find("urgency"), std::string::npos) << Hints(c_strGame);
	desktop_test::CChild kOther;
	ASSERT_TRUE(kOther.Start({"/usr/bin/xev", "-name", "k4other", "-geometry", "50x50+600+600"}));
	ASSERT_TRUE(WaitUntil([] { return WindowsNamed("k4other", true).size() == 1; }));
	const std::string c_strOtherWindow = WindowsNamed("k4other", true).front();
	Xdo({"windowfocus", "--sync", c_strOtherWindow});
	EXPECT_TRUE(kRun.StateBecomes("page=0 active=0 wheel=2", &strState)) << strState;
	EXPECT_EQ(kRun.Command("flash"), "page=0 active=0 wheel=2");
	EXPECT_NE(Hints(c_strGame).find("urgency"), std::string::npos) << Hints(c_strGame);
	kOther.Stop();

	// The client ends, and its web processes with it.
	const std::vector<int> c_kWebProcesses = DescendantsOf(kRun.kClient.GetPid());
	EXPECT_FALSE(c_kWebProcesses.empty()) << "the view runs its page in processes of the client";
	kRun.Command("exit");
	EXPECT_EQ(kRun.kClient.WaitForExit(), 0) << ReadText("syserr.txt") << ReadText("web-suite.txt");
	kRun.kClient.Stop();
	for (int iPid : c_kWebProcesses)
		EXPECT_TRUE(WaitUntil([iPid] { return !IsAlive(iPid); })) << "web process " << iPid << " outlived the client";

	const std::string c_strLog = ReadText("syserr.txt");
	EXPECT_TRUE(std::regex_match(ReadText("web-suite.txt"), std::regex("[1-9][0-9]* passed, 0 failed\n"))) << ReadText("web-suite.txt") << c_strLog;
	EXPECT_EQ(c_strLog.find("web suite:"), std::string::npos) << c_strLog;
	EXPECT_EQ(c_strLog.find("token"), std::string::npos) << "a refusal line named the query";
	EXPECT_TRUE(kServer.GetOtherSiteRequests().empty()) << "the other site was asked for " << kServer.GetOtherSiteRequests().front();
	EXPECT_EQ(fetched("/elsewhere?token=secret") + fetched("/redirected"), 0);
}
