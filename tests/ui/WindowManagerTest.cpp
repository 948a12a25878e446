// The window manager's screen size and exit key, which the application reads before the window
// tree exists.
#include "ui/WindowManager.h"

#include <gtest/gtest.h>

TEST(WindowManager, ScreenSizeNeedsBothSidesPositive)
{
	UI::CWindowManager kManager;
	EXPECT_FLOAT_EQ(kManager.GetAspect(), 800.0f / 600.0f);
	kManager.SetScreenSize(1280, 0);
	kManager.SetScreenSize(0, 720);
	kManager.SetScreenSize(-1280, -720);
	EXPECT_FLOAT_EQ(kManager.GetAspect(), 800.0f / 600.0f);
	kManager.SetScreenSize(1280, 720);
	EXPECT_FLOAT_EQ(kManager.GetAspect(), 1280.0f / 720.0f);
}

TEST(WindowManager, ExitKeyCallsTheHookWhenSet)
{
	UI::CWindowManager kManager;
	kManager.HandleExitKey();	// no hook: nothing
	int iCalls = 0;
	kManager.SetExitKeyHook([&iCalls] { ++iCalls; });
	kManager.HandleExitKey();
	EXPECT_EQ(iCalls, 1);
}
