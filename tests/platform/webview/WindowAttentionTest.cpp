// Taskbar attention as the X server sees it, in the test's own virtual display: the flash sets
// the window's urgency hint, and the icon pixels go into _NET_WM_ICON as given.
#include "platform/Window.h"
#include "platform/WindowAttention.h"
#include "tests/platform/DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

namespace
{
	std::string WindowId(const char* c_szName)
	{
		std::string strIds;
		if (!desktop_test::RunForOutput({"/usr/bin/xdotool", "search", "--name", c_szName}, strIds) || strIds.empty())
			return "";
		return strIds.substr(0, strIds.find('\n'));
	}

	void RunTheFlashIsTheUrgencyHintAndTheIconIsTheWindowsOwn()
	{
		if (!desktop_test::ProgramExists("/usr/bin/Xvfb") || !desktop_test::ProgramExists("/usr/bin/xprop") ||
		    !desktop_test::ProgramExists("/usr/bin/xdotool"))
			GTEST_SKIP() << "Xvfb, xprop or xdotool is not installed";
		desktop_test::CVirtualDisplay kDisplay;
		ASSERT_TRUE(kDisplay.Start());
		setenv("SDL_VIDEODRIVER", "x11", 1);
		unsetenv("K4_HEADLESS");
		platform::CWindow kWindow;
		ASSERT_TRUE(kWindow.Create("k4attention", 200, 100, 0)) << platform::GetWindowError();
		platform::SWindowEvent kEvent;
		while (platform::PollWindowEvent(kEvent))
		{
		}
		const std::string c_strId = WindowId("^k4attention$");
		ASSERT_FALSE(c_strId.empty());

		// Another window takes the focus (there is no window manager): the game's is in the background.
		desktop_test::CChild kOther;
		ASSERT_TRUE(kOther.Start({"/usr/bin/xev", "-name", "k4other", "-geometry", "50x50+300+300"}));
		std::string strOther;
		for (int i = 0; i < 200 && strOther.empty(); ++i)
		{
			strOther = WindowId("^k4other$");
			if (strOther.empty())
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		ASSERT_FALSE(strOther.empty());
		std::string strIgnored;
		desktop_test::RunForOutput({"/usr/bin/xdotool", "windowfocus", "--sync", strOther}, strIgnored);
		for (int i = 0; i < 200 && kWindow.HasInputFocus(); ++i)
		{
			while (platform::PollWindowEvent(kEvent))
			{
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		ASSERT_FALSE(kWindow.HasInputFocus());

		std::string strHints;
		ASSERT_TRUE(desktop_test::RunForOutput({"/usr/bin/xprop", "-id", c_strId, "WM_HINTS"}, strHints));
		EXPECT_EQ(strHints.find("urgency"), std::string::npos) << strHints;
		EXPECT_TRUE(platform::FlashWindowUntilFocused(kWindow));
		ASSERT_TRUE(desktop_test::RunForOutput({"/usr/bin/xprop", "-id", c_strId, "WM_HINTS"}, strHints));
		EXPECT_NE(strHints.find("urgency"), std::string::npos) << strHints;

		// Two by two: red, green, blue and half-transparent white.
		const uint32_t c_adwIcon[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};
		ASSERT_TRUE(platform::SetWindowIconPixels(kWindow, c_adwIcon, 2));
		std::string strIcon;
		ASSERT_TRUE(desktop_test::RunForOutput({"/usr/bin/xprop", "-id", c_strId, "-notype", "32c", "_NET_WM_ICON"}, strIcon));
		EXPECT_NE(strIcon.find("2, 2, 4294901760, 4278255360, 4278190335, 2164260863"), std::string::npos) << strIcon;
		EXPECT_FALSE(platform::SetWindowIconPixels(kWindow, nullptr, 2));
		// Activation takes the hint away.
		platform::StopWindowFlash(kWindow);
		ASSERT_TRUE(desktop_test::RunForOutput({"/usr/bin/xprop", "-id", c_strId, "WM_HINTS"}, strHints));
		EXPECT_EQ(strHints.find("urgency"), std::string::npos) << strHints;
		platform::CWindow kNone;
		EXPECT_FALSE(platform::FlashWindowUntilFocused(kNone));
	}

	// The case changes the environment and the video driver for its own display: it runs in a
	// fresh copy of the program that runs it alone.
	TEST(WindowAttentionTest, TheFlashIsTheUrgencyHintAndTheIconIsTheWindowsOwn)
	{
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		EXPECT_EXIT(
			{
				RunTheFlashIsTheUrgencyHintAndTheIconIsTheWindowsOwn();
				std::fflush(stdout);
				std::fflush(stderr);
				std::_Exit(testing::Test::HasFailure() ? 1 : 0);
			},
			testing::ExitedWithCode(0), "");
	}
}
