// The main window on the headless video driver: creation, sizes and visibility, the event queue
// read one event at a time, and the cursors.
#include "platform/KeyCodes.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
	using namespace platform;

	// googletest builds a new fixture object for each test, so each one starts with its own hidden
	// 640 x 480 window and an emptied queue. The first event a test polls is then one it pushed
	// itself.
	class WindowTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
			// window that was not created.
			ASSERT_TRUE(m_kWindow.Create("k4 test", 640, 480, CWindow::STYLE_HIDDEN)) << GetWindowError();
			SWindowEvent kEvent;
			while (PollWindowEvent(kEvent)) {}		// whatever the creation queued
		}

		CWindow m_kWindow;
	};

	TEST_F(WindowTest, CreatesWithTheClientSizeAndResizes)
	{
		int iWidth = 0, iHeight = 0;
		ASSERT_TRUE(m_kWindow.GetClientSize(&iWidth, &iHeight));
		EXPECT_EQ(iWidth, 640);
		EXPECT_EQ(iHeight, 480);
		ASSERT_TRUE(m_kWindow.SetClientSize(800, 600));
		ASSERT_TRUE(m_kWindow.GetClientSize(&iWidth, &iHeight));
		EXPECT_EQ(iWidth, 800);
		EXPECT_EQ(iHeight, 600);
		// One zero dimension is enough for a refusal, although the height of 600 is valid.
		EXPECT_FALSE(m_kWindow.SetClientSize(0, 600));
		EXPECT_NE(m_kWindow.GetSystemHandle(), nullptr);
		EXPECT_GT(m_kWindow.GetDpi(), 0.0f);
	}

	TEST_F(WindowTest, ShowsAndHides)
	{
		EXPECT_TRUE(m_kWindow.IsHidden());
		m_kWindow.Show();
		EXPECT_FALSE(m_kWindow.IsHidden());
		// Raising a window that is already shown must not change its visibility, hence the same
		// check again.
		m_kWindow.BringToFront();
		EXPECT_FALSE(m_kWindow.IsHidden());
		m_kWindow.Hide();
		EXPECT_TRUE(m_kWindow.IsHidden());
	}

	TEST_F(WindowTest, DestroyLeavesNoWindow)
	{
		m_kWindow.Destroy();
		EXPECT_FALSE(m_kWindow.IsCreated());
		// A destroyed window also counts as hidden, so IsHidden alone cannot tell the two states
		// apart; IsCreated does.
		EXPECT_TRUE(m_kWindow.IsHidden());
		// With null out pointers the call has to notice that no window exists and return false
		// without writing through them.
		EXPECT_FALSE(m_kWindow.GetClientSize(nullptr, nullptr));
		m_kWindow.Destroy();	// twice is harmless
	}

	// A plain TEST, because the fixture would already have created a window before the body runs.
	TEST(WindowCreateTest, RefusesAnEmptySize)
	{
		CWindow kWindow;
		EXPECT_FALSE(kWindow.Create("k4 test", 0, 480, CWindow::STYLE_HIDDEN));
		EXPECT_FALSE(kWindow.IsCreated());
	}

	// Sets the type alone. The other fields keep what SWindowEvent gives them on construction, and
	// the round-trip test compares those fields as well.
	SWindowEvent MakeEvent(EWindowEventType eType)
	{
		SWindowEvent kEvent;
		kEvent.eType = eType;
		return kEvent;
	}

	// Each pushed record is also the expected result, so a case must hold values that survive the
	// trip through the system's queue. The whole list is pushed before the first poll, which
	// checks the order of delivery as well as the contents.
	TEST_F(WindowTest, EventsComeBackAsOurRecordsOneAtATime)
	{
		struct SCase { const char* c_szName; SWindowEvent kEvent; };
		std::vector<SCase> kCases;
		{
			// A key's virtual key comes back from the key table, whatever was pushed.
			SWindowEvent k = MakeEvent(WINDOW_EVENT_KEY_DOWN); k.byScanCode = 0x1E; k.byVirtualKey = 'A'; k.bRepeat = true;
			// The scan code and virtual key have to be a matching pair: another value beside 0x1E
			// would be replaced on the way and fail the comparison.
			kCases.push_back({"key down A, repeated", k});
			// No virtual key is set for Pause, so the untouched default is what must come back.
			k = MakeEvent(WINDOW_EVENT_KEY_UP); k.byScanCode = KEY_SCAN_PAUSE;
			kCases.push_back({"pause up", k});
			// 0xC8 has its top bit set, unlike 0x1E and 0x1C, so this case covers the codes from
			// 0x80 up.
			k = MakeEvent(WINDOW_EVENT_KEY_DOWN); k.byScanCode = 0xC8; k.byVirtualKey = 0x26;
			kCases.push_back({"extended key up arrow", k});
			k = MakeEvent(WINDOW_EVENT_KEY_UP); k.byScanCode = 0x1C; k.byVirtualKey = 0x0D;
			kCases.push_back({"enter up", k});
			k = MakeEvent(WINDOW_EVENT_KEY_DOWN);
			kCases.push_back({"a key without a code", k});
			// Two bytes that form one character: 0xC4 0x9F is U+011F. The comparison is by bytes,
			// so a conversion to another encoding on the way would show.
			k = MakeEvent(WINDOW_EVENT_TEXT_INPUT); std::strcpy(k.szText, "\xC4\x9F");
			kCases.push_back({"text in UTF-8", k});
			k = MakeEvent(WINDOW_EVENT_MOUSE_MOVE); k.iX = 10; k.iY = 20;
			kCases.push_back({"mouse move", k});
			k = MakeEvent(WINDOW_EVENT_MOUSE_BUTTON_DOWN); k.dwButton = MOUSE_BUTTON_RIGHT; k.iX = 3; k.iY = 4;
			kCases.push_back({"right down", k});
			k = MakeEvent(WINDOW_EVENT_MOUSE_BUTTON_UP); k.dwButton = MOUSE_BUTTON_MIDDLE; k.iX = 5; k.iY = 6;
			kCases.push_back({"middle up", k});
			// The negative count checks that the sign of the wheel survives.
			k = MakeEvent(WINDOW_EVENT_MOUSE_WHEEL); k.iWheel = -2;
			kCases.push_back({"wheel towards the user", k});
			k = MakeEvent(WINDOW_EVENT_RESIZED); k.iWidth = 1024; k.iHeight = 768;
			kCases.push_back({"resized", k});
			for (EWindowEventType e : { WINDOW_EVENT_FOCUS_GAINED, WINDOW_EVENT_FOCUS_LOST, WINDOW_EVENT_MINIMIZED,
			                            WINDOW_EVENT_RESTORED, WINDOW_EVENT_CLOSE_REQUESTED, WINDOW_EVENT_QUIT })
				kCases.push_back({"window state", MakeEvent(e)});
		}

		// A failed push stops the test here, since one absent event would shift each later
		// comparison by one.
		for (const SCase& c_rkCase : kCases)
			ASSERT_TRUE(PushWindowEvent(c_rkCase.kEvent)) << c_rkCase.c_szName << ": " << GetWindowError();

		for (const SCase& c_rkCase : kCases)
		{
			SCOPED_TRACE(c_rkCase.c_szName);
			SWindowEvent kOut;
			// The peek comes before the poll in each round, so a peek that consumed an event would
			// make the types below disagree.
			ASSERT_TRUE(HasWindowEvent());
			ASSERT_TRUE(PollWindowEvent(kOut));
			const SWindowEvent& c_rkIn = c_rkCase.kEvent;
			EXPECT_EQ(kOut.eType, c_rkIn.eType);
			EXPECT_EQ(kOut.byScanCode, c_rkIn.byScanCode);
			EXPECT_EQ(kOut.byVirtualKey, c_rkIn.byVirtualKey);
			EXPECT_EQ(kOut.bRepeat, c_rkIn.bRepeat);
			EXPECT_STREQ(kOut.szText, c_rkIn.szText);
			EXPECT_EQ(kOut.dwButton, c_rkIn.dwButton);
			EXPECT_EQ(kOut.iWheel, c_rkIn.iWheel);
			EXPECT_EQ(kOut.iWidth, c_rkIn.iWidth);
			EXPECT_EQ(kOut.iHeight, c_rkIn.iHeight);
			// The pushed wheel and resize records set no position, so iX and iY are left out for
			// those two. For the other types the position must match, even where it is just the
			// default.
			if (c_rkIn.eType != WINDOW_EVENT_MOUSE_WHEEL && c_rkIn.eType != WINDOW_EVENT_RESIZED)
			{
				EXPECT_EQ(kOut.iX, c_rkIn.iX);
				EXPECT_EQ(kOut.iY, c_rkIn.iY);
			}
		}
		SWindowEvent kOut;
		// On the empty queue the poll returns false and the record reads NONE.
		EXPECT_FALSE(PollWindowEvent(kOut));
		EXPECT_EQ(kOut.eType, WINDOW_EVENT_NONE);
	}

	TEST_F(WindowTest, ACloseRequestDoesNotQuit)
	{
		ASSERT_TRUE(PushWindowEvent(MakeEvent(WINDOW_EVENT_CLOSE_REQUESTED)));
		SWindowEvent kOut;
		std::vector<EWindowEventType> kTypes;
		// Draining the whole queue means that a quit generated by the close request would appear
		// as a second entry in kTypes.
		while (PollWindowEvent(kOut))
			kTypes.push_back(kOut.eType);
		EXPECT_EQ(kTypes, std::vector<EWindowEventType>{ WINDOW_EVENT_CLOSE_REQUESTED });

		// Quitting takes this separate call; the close request merely reports what the user asked
		// for.
		PostQuitEvent();
		ASSERT_TRUE(PollWindowEvent(kOut));
		EXPECT_EQ(kOut.eType, WINDOW_EVENT_QUIT);
	}

	// Each round peeks at an empty queue and then pushes. An implementation that remembered the
	// "nothing there" answer would lose the event pushed right after it.
	TEST_F(WindowTest, APeekNeverHidesTheNextEvent)
	{
		for (EWindowEventType e : { WINDOW_EVENT_FOCUS_GAINED, WINDOW_EVENT_FOCUS_LOST })
		{
			EXPECT_FALSE(HasWindowEvent());
			ASSERT_TRUE(PushWindowEvent(MakeEvent(e)));
			SWindowEvent kOut;
			ASSERT_TRUE(PollWindowEvent(kOut));
			EXPECT_EQ(kOut.eType, e);
		}
	}

	TEST_F(WindowTest, RefusesEventsItCannotSend)
	{
		SWindowEvent k = MakeEvent(WINDOW_EVENT_MOUSE_BUTTON_DOWN);
		k.dwButton = 4;
		EXPECT_FALSE(PushWindowEvent(k));
		EXPECT_FALSE(PushWindowEvent(MakeEvent(WINDOW_EVENT_NONE)));
		k = MakeEvent(WINDOW_EVENT_KEY_DOWN);
		k.byScanCode = 0x54;	// no key gives it
		EXPECT_FALSE(PushWindowEvent(k));
	}

	TEST_F(WindowTest, CursorsComeFromPixelTables)
	{
		std::vector<uint32_t> kPixels(32 * 32, 0xFF000000u);
		CCursor kCursor;
		ASSERT_TRUE(kCursor.Create(kPixels.data(), 32, 32, 0, 0)) << GetWindowError();
		// The cursor is put in use and then replaced by null before Destroy, so the destroyed
		// cursor is not the one last set.
		SetSystemCursor(&kCursor);
		SetSystemCursor(nullptr);
		kCursor.Destroy();
		EXPECT_FALSE(kCursor.IsCreated());

		struct SCase { const char* c_szName; const uint32_t* c_pdwPixels; int iWidth, iHeight, iHotX, iHotY; };
		// Each row breaks one argument. For a width of 32 the valid hot spots are 0 to 31, so 32
		// is the first one outside. The rows reuse kCursor after its Destroy.
		const SCase c_akBad[] =
		{
			{ "no pixels",            nullptr,        32, 32,  0,  0 },
			{ "empty",                kPixels.data(),  0, 32,  0,  0 },
			{ "hot spot outside",     kPixels.data(), 32, 32, 32,  0 },
			{ "negative hot spot",    kPixels.data(), 32, 32,  0, -1 },
		};
		for (const SCase& c_rkCase : c_akBad)
			EXPECT_FALSE(kCursor.Create(c_rkCase.c_pdwPixels, c_rkCase.iWidth, c_rkCase.iHeight, c_rkCase.iHotX, c_rkCase.iHotY))
				<< c_rkCase.c_szName;
	}
}
