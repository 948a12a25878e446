// The input method draws its own pre-edit: the hint is set by the time a window exists (SDL
// reads it when video starts), and committed text still arrives as text events.
#include "platform/InputMethodHints.h"
#include "platform/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

namespace
{
	TEST(InputMethodHintsTest, TheInputMethodDrawsItsPreeditFromTheFirstWindowOn)
	{
		SDL_ResetHint(SDL_HINT_IME_INTERNAL_EDITING);
		ASSERT_FALSE(platform::IsInputMethodDrawingPreedit());
		platform::CWindow kWindow;
		ASSERT_TRUE(kWindow.Create("ime", 64, 64, platform::CWindow::STYLE_HIDDEN)) << platform::GetWindowError();
		EXPECT_TRUE(platform::IsInputMethodDrawingPreedit());
		EXPECT_STREQ(SDL_GetHint(SDL_HINT_IME_INTERNAL_EDITING), "1");

		// Committed text: a pushed text event comes out as it went in, and the caret box is taken.
		platform::StartTextInput();
		platform::SetTextInputRect(10, 20, 0, 16);
		platform::SWindowEvent kEvent;
		while (platform::PollWindowEvent(kEvent))
		{
		}
		kEvent = platform::SWindowEvent();
		kEvent.eType = platform::WINDOW_EVENT_TEXT_INPUT;
		std::snprintf(kEvent.szText, sizeof(kEvent.szText), "%s", "\xC4\x9F\xC3\xBC");
		ASSERT_TRUE(platform::PushWindowEvent(kEvent));
		bool bSeen = false;
		while (platform::PollWindowEvent(kEvent))
			if (kEvent.eType == platform::WINDOW_EVENT_TEXT_INPUT)
			{
				EXPECT_EQ(std::string(kEvent.szText), "\xC4\x9F\xC3\xBC");
				bSeen = true;
			}
		EXPECT_TRUE(bSeen);
		platform::StopTextInput();
	}

	TEST(InputMethodHintsTest, ABringToFrontRequestFromAnotherThreadComesOutAsItsEvent)
	{
		platform::CWindow kWindow;
		ASSERT_TRUE(kWindow.Create("front", 64, 64, platform::CWindow::STYLE_HIDDEN));
		platform::SWindowEvent kEvent;
		while (platform::PollWindowEvent(kEvent))
		{
		}
		std::thread kOther([] { platform::PostBringToFrontEventFromAnyThread(); });
		kOther.join();
		bool bSeen = false;
		while (platform::PollWindowEvent(kEvent))
			bSeen = bSeen || kEvent.eType == platform::WINDOW_EVENT_BRING_TO_FRONT;
		EXPECT_TRUE(bSeen);
	}
}
