// The main window and its message pump on the headless video driver: logical sizes under a DPI
// scale, the active and visible flags, and which window events are dispatched, in logical pixels.
#include "app/MSApplication.h"

#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
	// Keeps a copy of each event the pump dispatches, in order, so a test can check what reached
	// the application and when. The base class handles an event only if m_bPassToBase is set.
	class CRecordingApplication : public CMSApplication
	{
	public:
		void OnInputEvent(const platform::SWindowEvent& c_rkEvent) override
		{
			m_kEvents.push_back(c_rkEvent);
			if (m_bPassToBase)
				CMSApplication::OnInputEvent(c_rkEvent);
		}

		std::vector<platform::SWindowEvent> m_kEvents;
		// Off by default, so a close request is recorded but does not end the loop.
		bool                                m_bPassToBase = false;
	};

	// Each test starts with a hidden 640x480 window at scale 1, nothing waiting in the queue and
	// an empty record. The scale is set through a free function and outlives the window, so
	// TearDown puts it back for the next test.
	class MSWindowTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			SetScreenScale(1.0f);
			ASSERT_TRUE(m_kApp.Create("k4 test", 640, 480, platform::CWindow::STYLE_HIDDEN));
			Drain();
		}

		void TearDown() override { SetScreenScale(1.0f); }

		// Pumps until nothing waits, then forgets what was recorded. The active and visible flags
		// stay as the pumped events left them, so draining is not a reset.
		void Drain()
		{
			while (CMSApplication::PeekAnyMessage())
				m_kApp.PumpOneMessage();
			m_kApp.m_kEvents.clear();
		}

		// Queues an event with only its type set. A failed ASSERT here returns from this helper
		// alone; the calling test runs on.
		void Push(platform::EWindowEventType eType)
		{
			platform::SWindowEvent kEvent;
			kEvent.eType = eType;
			ASSERT_TRUE(platform::PushWindowEvent(kEvent));
		}

		CRecordingApplication m_kApp;
	};

	TEST_F(MSWindowTest, SizesAreLogicalUnderTheDpiScale)
	{
		// SetUp made its window at scale 1, so a new one has to be created after the scale
		// changes.
		m_kApp.Destroy();
		SetScreenScale(2.0f);
		ASSERT_TRUE(m_kApp.Create("k4 test", 320, 240, platform::CWindow::STYLE_HIDDEN));
		int iWidth = 0, iHeight = 0;
		ASSERT_TRUE(m_kApp.GetPlatformWindow().GetClientSize(&iWidth, &iHeight));
		// The platform window counts physical pixels: 320 x 2 = 640 and 240 x 2 = 480.
		// GetClientRect gives the logical 320 x 240 again.
		EXPECT_EQ(iWidth, 640);
		EXPECT_EQ(iHeight, 480);
		SScreenRect kRect{};
		m_kApp.GetClientRect(&kRect);
		EXPECT_EQ(kRect.iRight, 320);
		EXPECT_EQ(kRect.iBottom, 240);

		m_kApp.SetClientSize(400, 300);
		m_kApp.GetClientRect(&kRect);
		EXPECT_EQ(kRect.iRight, 400);
		EXPECT_EQ(kRect.iBottom, 300);
		ASSERT_TRUE(m_kApp.GetPlatformWindow().GetClientSize(&iWidth, &iHeight));
		// SetClientSize takes logical sizes too, so 400 becomes 800 physical pixels.
		EXPECT_EQ(iWidth, 800);
	}

	TEST_F(MSWindowTest, FlagsFollowActivationSizeAndVisibility)
	{
		EXPECT_FALSE(m_kApp.IsActive());
		EXPECT_FALSE(m_kApp.IsVisible());
		m_kApp.Show();
		EXPECT_TRUE(m_kApp.IsVisible());
		Drain();		// what showing the window queued

		struct SStep { platform::EWindowEventType eType; bool bActive, bVisible; };
		// The steps run in order on one window, each starting from the flags the last one left.
		// Minimising clears both flags and restoring sets both, even though focus was lost before;
		// hiding clears only the visible flag.
		const SStep c_akSteps[] =
		{
			{ platform::WINDOW_EVENT_FOCUS_GAINED, true,  true  },
			{ platform::WINDOW_EVENT_FOCUS_LOST,   false, true  },
			{ platform::WINDOW_EVENT_MINIMIZED,    false, false },
			{ platform::WINDOW_EVENT_RESTORED,     true,  true  },
			{ platform::WINDOW_EVENT_HIDDEN,       true,  false },
		};
		for (const SStep& c_rkStep : c_akSteps)
		{
			Push(c_rkStep.eType);
			EXPECT_TRUE(m_kApp.PumpOneMessage());
			EXPECT_EQ(m_kApp.IsActive(), c_rkStep.bActive) << c_rkStep.eType;
			EXPECT_EQ(m_kApp.IsVisible(), c_rkStep.bVisible) << c_rkStep.eType;
		}
		m_kApp.Destroy();
		EXPECT_FALSE(m_kApp.IsVisible());
	}

	TEST_F(MSWindowTest, AnEarlierWindowsEventsDoNotReachTheNextOne)
	{
		// The event queue outlives the window, as once anything pushed an event with no window.
		m_kApp.Destroy();
		// Pushed while no window exists, then pumped by Drain, so the pump must cope without one.
		Push(platform::WINDOW_EVENT_FOCUS_LOST);
		Drain();
		ASSERT_TRUE(m_kApp.Create("k4 test", 640, 480, platform::CWindow::STYLE_HIDDEN));
		m_kApp.Show();
		Drain();
		// By the table in the flags test this sequence ends active but not visible. The IsActive
		// check at the end therefore shows that a new window does not inherit the old one's state.
		for (platform::EWindowEventType eType : { platform::WINDOW_EVENT_FOCUS_GAINED, platform::WINDOW_EVENT_MINIMIZED,
		                                          platform::WINDOW_EVENT_RESTORED, platform::WINDOW_EVENT_HIDDEN })
		{
			Push(eType);
			EXPECT_TRUE(m_kApp.PumpOneMessage());
		}
		m_kApp.Destroy();	// what it still queued waits
		ASSERT_TRUE(m_kApp.Create("k4 test", 640, 480, platform::CWindow::STYLE_HIDDEN));
		Drain();
		EXPECT_FALSE(m_kApp.IsVisible());
		EXPECT_FALSE(m_kApp.IsActive());
	}

	TEST_F(MSWindowTest, OneEventIsTakenPerTurn)
	{
		Push(platform::WINDOW_EVENT_FOCUS_GAINED);
		Push(platform::WINDOW_EVENT_FOCUS_LOST);
		EXPECT_TRUE(m_kApp.PumpOneMessage());
		// Two events were queued, but one call dispatched just the first; the second is still
		// waiting.
		ASSERT_EQ(m_kApp.m_kEvents.size(), 1u);
		EXPECT_EQ(m_kApp.m_kEvents[0].eType, platform::WINDOW_EVENT_FOCUS_GAINED);
		EXPECT_TRUE(CMSApplication::PeekAnyMessage());
		EXPECT_TRUE(m_kApp.PumpOneMessage());
		ASSERT_EQ(m_kApp.m_kEvents.size(), 2u);
		EXPECT_EQ(m_kApp.m_kEvents[1].eType, platform::WINDOW_EVENT_FOCUS_LOST);
		EXPECT_FALSE(CMSApplication::PeekAnyMessage());
		EXPECT_TRUE(m_kApp.PumpOneMessage());		// nothing waiting is not the end
	}

	TEST_F(MSWindowTest, TheBaseEndsTheLoopOnCloseTheApplicationDecides)
	{
		// m_bPassToBase is still false here, so the base never sees the close and posts no quit.
		Push(platform::WINDOW_EVENT_CLOSE_REQUESTED);
		EXPECT_TRUE(m_kApp.PumpOneMessage());
		EXPECT_FALSE(CMSApplication::PeekAnyMessage());	// the application kept the close to itself

		m_kApp.m_bPassToBase = true;
		Push(platform::WINDOW_EVENT_CLOSE_REQUESTED);
		// This call dispatches the close and still returns true, while the base queues a quit
		// event. Only the next call, which takes that quit, returns false and ends the loop.
		EXPECT_TRUE(m_kApp.PumpOneMessage());
		EXPECT_FALSE(m_kApp.PumpOneMessage());		// the quit event the base posted
	}

	// The pump hands the record it read on, its positions in logical pixels.
	TEST_F(MSWindowTest, ThePumpDispatchesTheWindowsRecordInLogicalPixels)
	{
		// The window was created at scale 1; the scale changes only now, so the positions below
		// must be converted with the scale in force when the events are pumped.
		SetScreenScale(2.0f);
		platform::SWindowEvent kDown;
		kDown.eType    = platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN;
		kDown.dwButton = platform::MOUSE_BUTTON_RIGHT;
		kDown.iX       = 200;
		// An odd value pins the rounding: 101 / 2 = 50.5 becomes 51, not 50.
		kDown.iY       = 101;
		ASSERT_TRUE(platform::PushWindowEvent(kDown));
		platform::SWindowEvent kKey;
		kKey.eType      = platform::WINDOW_EVENT_KEY_DOWN;
		// Only the scan code is set; the virtual key expected below has to be filled in before the
		// event is dispatched.
		kKey.byScanCode = 0xCB;
		ASSERT_TRUE(platform::PushWindowEvent(kKey));
		EXPECT_TRUE(m_kApp.PumpOneMessage());
		EXPECT_TRUE(m_kApp.PumpOneMessage());
		ASSERT_EQ(m_kApp.m_kEvents.size(), 2u);
		EXPECT_EQ(m_kApp.m_kEvents[0].eType, platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN);
		EXPECT_EQ(m_kApp.m_kEvents[0].dwButton, static_cast<uint32_t>(platform::MOUSE_BUTTON_RIGHT));
		EXPECT_EQ(m_kApp.m_kEvents[0].iX, 100);
		EXPECT_EQ(m_kApp.m_kEvents[0].iY, 51);
		EXPECT_EQ(m_kApp.m_kEvents[1].eType, platform::WINDOW_EVENT_KEY_DOWN);
		EXPECT_EQ(m_kApp.m_kEvents[1].byScanCode, 0xCB);
		EXPECT_EQ(m_kApp.m_kEvents[1].byVirtualKey, 0x25);	// left arrow
	}

	// Needs no window: TranslateInputMessage is static, changes the record in place and returns
	// whether it is to be dispatched.
	TEST(MSApplicationTranslateTest, EachWindowEventIsDispatchedOrNotInLogicalPixels)
	{
		using namespace platform;
		SetScreenScale(2.0f);
		struct SCase
		{
			const char*  c_szName;
			SWindowEvent kEvent;
			bool         bDispatched;
			int32_t      iX, iY;		// what the positions become
		};
		auto event = [](EWindowEventType eType, int32_t iX = 0, int32_t iY = 0)
		{
			SWindowEvent k;
			k.eType = eType;
			k.iX    = iX;
			k.iY    = iY;
			return k;
		};
		std::vector<SCase> kCases;
		{
			// The variable k is reused, but each event() call assigns a fresh record, so no field
			// leaks into the next case.
			SWindowEvent k = event(WINDOW_EVENT_KEY_DOWN); k.byScanCode = 0xCB; k.byVirtualKey = 0x25; k.bRepeat = true;
			kCases.push_back({"a key", k, true, 0, 0});
			k = event(WINDOW_EVENT_KEY_UP); k.byScanCode = KEY_SCAN_PAUSE;
			kCases.push_back({"a key without a virtual key", k, true, 0, 0});
			// The scan code decides: without one a key is dropped, while the pause key above
			// passes without a virtual key.
			kCases.push_back({"a key without a code", event(WINDOW_EVENT_KEY_DOWN), false, 0, 0});
			// One ASCII letter and one two-byte UTF-8 letter, which must come through byte for
			// byte.
			k = event(WINDOW_EVENT_TEXT_INPUT); std::strcpy(k.szText, "a\xC4\x9F");
			kCases.push_back({"text", k, true, 0, 0});
			kCases.push_back({"no text", event(WINDOW_EVENT_TEXT_INPUT), false, 0, 0});
			k = event(WINDOW_EVENT_MOUSE_BUTTON_DOWN, 200, 101); k.dwButton = MOUSE_BUTTON_LEFT;
			kCases.push_back({"left down", k, true, 100, 51});
			k = event(WINDOW_EVENT_MOUSE_BUTTON_UP, 2, 4); k.dwButton = MOUSE_BUTTON_RIGHT;
			kCases.push_back({"right up", k, true, 1, 2});
			k = event(WINDOW_EVENT_TOUCH_DOWN, 200, 101); k.iFinger = 0;
			kCases.push_back({"a finger down", k, true, 100, 51});
			k = event(WINDOW_EVENT_TOUCH_MOVE, 4, 6); k.iFinger = 9;
			kCases.push_back({"a finger moves", k, true, 2, 3});
			k = event(WINDOW_EVENT_TOUCH_UP, 8, 2); k.iFinger = 3; k.bCancelled = true;
			kCases.push_back({"a cancelled finger up", k, true, 4, 1});
			k = event(WINDOW_EVENT_MOUSE_WHEEL); k.iWheel = -2;
			kCases.push_back({"wheel two steps towards the user", k, true, 0, 0});
			kCases.push_back({"minimised", event(WINDOW_EVENT_MINIMIZED), true, 0, 0});
			kCases.push_back({"restored", event(WINDOW_EVENT_RESTORED), true, 0, 0});
			k = event(WINDOW_EVENT_RESIZED); k.iWidth = 800; k.iHeight = 600;
			kCases.push_back({"resized", k, true, 0, 0});
			kCases.push_back({"close", event(WINDOW_EVENT_CLOSE_REQUESTED), true, 0, 0});
			kCases.push_back({"focus gained", event(WINDOW_EVENT_FOCUS_GAINED), true, 0, 0});
			kCases.push_back({"focus lost", event(WINDOW_EVENT_FOCUS_LOST), true, 0, 0});
			kCases.push_back({"mouse movement is polled, not dispatched", event(WINDOW_EVENT_MOUSE_MOVE, 5, 5), false, 5, 5});
			kCases.push_back({"shown", event(WINDOW_EVENT_SHOWN), false, 0, 0});
			// Not dispatched, yet the pump still clears the visible flag for it, as the flags test
			// shows.
			kCases.push_back({"hidden", event(WINDOW_EVENT_HIDDEN), false, 0, 0});
			kCases.push_back({"quit is the pump's", event(WINDOW_EVENT_QUIT), false, 0, 0});
			kCases.push_back({"nothing of use", event(WINDOW_EVENT_NONE), false, 0, 0});
		}
		for (const SCase& c_rkCase : kCases)
		{
			SCOPED_TRACE(c_rkCase.c_szName);
			// Translated as a copy, because the untouched original is compared with it below.
			SWindowEvent kEvent = c_rkCase.kEvent;
			EXPECT_EQ(CMSApplication::TranslateInputMessage(kEvent), c_rkCase.bDispatched);
			if (!c_rkCase.bDispatched)
				continue;
			const SWindowEvent& c_rkIn = c_rkCase.kEvent;
			EXPECT_EQ(kEvent.iX, c_rkCase.iX);
			EXPECT_EQ(kEvent.iY, c_rkCase.iY);
			// The rest of the record goes on as the window made it.
			EXPECT_EQ(kEvent.eType, c_rkIn.eType);
			EXPECT_EQ(kEvent.byScanCode, c_rkIn.byScanCode);
			EXPECT_EQ(kEvent.byVirtualKey, c_rkIn.byVirtualKey);
			EXPECT_EQ(kEvent.bRepeat, c_rkIn.bRepeat);
			EXPECT_EQ(kEvent.dwButton, c_rkIn.dwButton);
			EXPECT_EQ(kEvent.iWheel, c_rkIn.iWheel);
			EXPECT_EQ(kEvent.iFinger, c_rkIn.iFinger);
			EXPECT_EQ(kEvent.bCancelled, c_rkIn.bCancelled);
			EXPECT_STREQ(kEvent.szText, c_rkIn.szText);
		}
		// No fixture restores the scale for this test, so it does so itself.
		SetScreenScale(1.0f);
	}
}
