// The window manager's screen size and exit key, which the application reads before the window
// tree exists, and the slot windows' cool-time font.
#include "ui/SlotCoolTime.h"
#include "ui/WindowManager.h"
#include "tests/script/ApplicationStub.h"
#include "tests/base/LoadedResource.h"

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

TEST(WindowManager, ExitKeyGoesToTheApplicationWhenThereIsOne)
{
	UI::CWindowManager kManager;
	kManager.HandleExitKey();	// no application: nothing
	class CExitKeys : public k4test::CApplicationStub
	{
	public:
		void RunPressExitKey() override { ++m_iCalls; }
		int  m_iCalls = 0;
	} kApplication;
	kManager.HandleExitKey();
	EXPECT_EQ(kApplication.m_iCalls, 1);
}

TEST(SlotCoolTime, TheFontComesFromTheOneProvider)
{
	using CFont = k4test::CLoadedResource;
	class CFontProvider : public ICoolTimeFontProvider
	{
	public:
		CResource* GetCoolTimeFont() override { return m_pkFont; }
		CResource* m_pkFont = nullptr;
	};

	EXPECT_EQ(GetCoolTimeFontFromProvider(), nullptr);	// no provider
	CFont kFont("arial:13.fnt");
	{
		CFontProvider kProvider;
		EXPECT_EQ(GetCoolTimeFontFromProvider(), nullptr);	// a provider without a font
		kProvider.m_pkFont = &kFont;
		EXPECT_EQ(GetCoolTimeFontFromProvider(), &kFont);
	}
	EXPECT_EQ(GetCoolTimeFontFromProvider(), nullptr);	// the provider's end clears it
}
