// Touches on the main window: the system's finger ids become the numbers 0 to 9, positions
// come out in client pixels, and the mouse events the system makes up from touches are dropped.
#include "platform/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
	using namespace platform;

	// Each test pushes touches or raw SDL events and reads them back through the window layer's
	// poll. Finger numbers are handed out while events pass through, so the order of the pushes
	// decides the result.
	class WindowTouchTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_TRUE(m_kWindow.Create("k4 touch test", 640, 480, CWindow::STYLE_HIDDEN)) << GetWindowError();
			Drain();
		}

		static void Drain()
		{
			SWindowEvent kEvent;
			while (PollWindowEvent(kEvent)) {}
		}

		// The system's id goes in through llSystemFinger, while the small number comes out in
		// iFinger. iX and iY are given in client pixels.
		static bool Touch(EWindowEventType eType, int64_t llFinger, int iX, int iY)
		{
			SWindowEvent kEvent;
			kEvent.eType          = eType;
			kEvent.llSystemFinger = llFinger;
			kEvent.iX             = iX;
			kEvent.iY             = iY;
			return PushWindowEvent(kEvent);
		}

		// Every event waiting, those of no use to the program (NONE) left out.
		static std::vector<SWindowEvent> Read()
		{
			std::vector<SWindowEvent> kEvents;
			SWindowEvent kEvent;
			// The poll can return true with type NONE for an event it took off the queue but does
			// not report. Stopping at NONE would leave the later events unread, so the loop ends
			// on false alone.
			while (PollWindowEvent(kEvent))
				if (kEvent.eType != WINDOW_EVENT_NONE)
					kEvents.push_back(kEvent);
			return kEvents;
		}

		CWindow m_kWindow;
	};

	TEST_F(WindowTouchTest, TheSystemMakesNoMouseEventsFromTouches)
	{
		// SDL returns null for a hint that was never set, so the pointer is checked before the
		// text. The fixture has created the window by now, so the hint must already be in place.
		const char* c_szHint = SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS);
		ASSERT_NE(c_szHint, nullptr);
		EXPECT_STREQ(c_szHint, "0");
	}

	TEST_F(WindowTouchTest, FingersAreNumberedFromTheLowestFreeNumber)
	{
		// Eleven fingers down with large ids: ten get 0 to 9, the eleventh is not reported.
		for (int i = 0; i < 11; ++i)
			ASSERT_TRUE(Touch(WINDOW_EVENT_TOUCH_DOWN, 0x7000000000LL + i * 977, 10 * i, 20));
		// The ids need more than 32 bits, so they also check that the 64-bit value is carried
		// through.
		std::vector<SWindowEvent> kDowns = Read();
		std::vector<int> kNumbers;
		for (const SWindowEvent& c_rkEvent : kDowns)
			if (c_rkEvent.eType == WINDOW_EVENT_TOUCH_DOWN)
				kNumbers.push_back(c_rkEvent.iFinger);
		EXPECT_EQ(kNumbers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

		// Lifting the fourth finger frees 3: the next new finger takes it; the others keep theirs.
		ASSERT_TRUE(Touch(WINDOW_EVENT_TOUCH_UP, 0x7000000000LL + 3 * 977, 30, 20));
		// The new id takes the freed 3 and not 10: numbers come from the gaps first.
		ASSERT_TRUE(Touch(WINDOW_EVENT_TOUCH_DOWN, 0x123456789ALL, 5, 6));
		ASSERT_TRUE(Touch(WINDOW_EVENT_TOUCH_MOVE, 0x7000000000LL + 7 * 977, 70, 40));
		ASSERT_TRUE(Touch(WINDOW_EVENT_TOUCH_MOVE, 0x7000000000LL + 10 * 977, 1, 1));	// the unnumbered one
		std::vector<SWindowEvent> kLater = Read();
		std::vector<std::string> kSeen;
		for (const SWindowEvent& c_rkEvent : kLater)
		{
			// Other event types get null and are skipped, so unrelated window events do not
			// disturb the expected list.
			const char* c_szType = c_rkEvent.eType == WINDOW_EVENT_TOUCH_DOWN ? "down"
			                     : c_rkEvent.eType == WINDOW_EVENT_TOUCH_MOVE ? "move"
			                     : c_rkEvent.eType == WINDOW_EVENT_TOUCH_UP ? "up" : nullptr;
			if (c_szType)
				kSeen.push_back(std::string(c_szType) + " " + std::to_string(c_rkEvent.iFinger) + " "
				                + std::to_string(c_rkEvent.iX) + "," + std::to_string(c_rkEvent.iY));
		}
		// Finger 10 never received a number, and 3 was taken again before it moved, so its move
		// leaves no entry. The positions also show that pixels pushed in come back unchanged, for
		// example 70,40.
		EXPECT_EQ(kSeen, (std::vector<std::string>{"up 3 30,20", "down 3 5,6", "move 7 70,40"}));
	}

	TEST_F(WindowTouchTest, LosingTheFocusFreesTheNumbersOfFingersStillDown)
	{
		// Finger 41 gets 0 and 42 gets 1. The focus loss frees both, so 43 gets 0 again. Had the
		// numbers been kept, 43 would get 2.
		ASSERT_TRUE(Touch(WINDOW_EVENT_TOUCH_DOWN, 41, 1, 1));
		ASSERT_TRUE(Touch(WINDOW_EVENT_TOUCH_DOWN, 42, 2, 2));
		SWindowEvent kFocus;
		kFocus.eType = WINDOW_EVENT_FOCUS_LOST;
		ASSERT_TRUE(PushWindowEvent(kFocus));
		ASSERT_TRUE(Touch(WINDOW_EVENT_TOUCH_DOWN, 43, 3, 3));
		ASSERT_TRUE(Touch(WINDOW_EVENT_TOUCH_UP, 42, 2, 2));		// its number was given up
		// Releases are recorded as 100 plus the number, which keeps them apart from presses. A
		// release reported for 42, or by the focus loss itself, would therefore add an entry of
		// 100 or more.
		std::vector<int> kNumbers;
		for (const SWindowEvent& c_rkEvent : Read())
			if (c_rkEvent.eType == WINDOW_EVENT_TOUCH_DOWN || c_rkEvent.eType == WINDOW_EVENT_TOUCH_UP)
				kNumbers.push_back(c_rkEvent.eType == WINDOW_EVENT_TOUCH_DOWN ? c_rkEvent.iFinger : 100 + c_rkEvent.iFinger);
		EXPECT_EQ(kNumbers, (std::vector<int>{0, 1, 0}));
	}

	TEST_F(WindowTouchTest, PositionsComeOutInClientPixels)
	{
		// The system reports fractions of the window: a raw finger event at (0.25, 0.5).
		SDL_Event kEvent;
		std::memset(&kEvent, 0, sizeof(kEvent));
		kEvent.type             = SDL_FINGERDOWN;
		kEvent.tfinger.touchId  = 1;
		// SDL finger ids are signed 64-bit values, so a negative one must work like any other.
		kEvent.tfinger.fingerId = -5;
		kEvent.tfinger.x        = 0.25f;
		kEvent.tfinger.y        = 0.5f;
		// Names the window that the fractions refer to.
		kEvent.tfinger.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(m_kWindow.GetSystemHandle()));
		// SDL copies the event, so the struct can be changed and pushed again below. A return of 0
		// would mean that a filter dropped it, hence the test for exactly 1.
		ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
		kEvent.type = SDL_FINGERUP;
		kEvent.tfinger.x = 1.0f;
		kEvent.tfinger.y = 1.0f;
		ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
		std::vector<SWindowEvent> kEvents = Read();
		ASSERT_EQ(kEvents.size(), 2u);
		EXPECT_EQ(kEvents[0].eType, WINDOW_EVENT_TOUCH_DOWN);
		// 0.25 x 640 is 160 and 0.5 x 480 is 240. The release at 1.0 gives 640 and 480, one past
		// the last pixel, so callers must not use a touch position as a pixel index unchecked.
		EXPECT_EQ(kEvents[0].iX, 160);
		EXPECT_EQ(kEvents[0].iY, 240);
		EXPECT_EQ(kEvents[1].eType, WINDOW_EVENT_TOUCH_UP);
		EXPECT_EQ(kEvents[1].iX, 640);
		EXPECT_EQ(kEvents[1].iY, 480);
		EXPECT_FALSE(kEvents[1].bCancelled);
	}

	TEST_F(WindowTouchTest, MouseEventsMadeFromTouchesAreDropped)
	{
		// The same click and motion are pushed twice, first marked as made from a touch and then
		// from mouse 0. The order makes dropped events precede wanted ones.
		for (Uint32 dwWhich : {Uint32(SDL_TOUCH_MOUSEID), Uint32(0)})
		{
			SDL_Event kEvent;
			std::memset(&kEvent, 0, sizeof(kEvent));
			kEvent.type          = SDL_MOUSEBUTTONDOWN;
			kEvent.button.which  = dwWhich;
			kEvent.button.button = SDL_BUTTON_LEFT;
			kEvent.button.state  = SDL_PRESSED;
			kEvent.button.x      = 12;
			kEvent.button.y      = 34;
			ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
			// The members of SDL_Event share storage, so the button fields are wiped before the
			// struct is reused as a motion event.
			std::memset(&kEvent, 0, sizeof(kEvent));
			kEvent.type         = SDL_MOUSEMOTION;
			kEvent.motion.which = dwWhich;
			kEvent.motion.x     = 5;
			ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
		}
		std::vector<SWindowEvent> kEvents = Read();
		std::vector<EWindowEventType> kTypes;
		for (const SWindowEvent& c_rkEvent : kEvents)
			kTypes.push_back(c_rkEvent.eType);
		// Four events went in; the two from mouse 0 remain, in their order.
		EXPECT_EQ(kTypes, (std::vector<EWindowEventType>{WINDOW_EVENT_MOUSE_BUTTON_DOWN, WINDOW_EVENT_MOUSE_MOVE}));
	}
}
