// The main window and its message pump on the headless video driver: logical sizes under a DPI
// scale, the active and visible flags, and the records each window event becomes.
#include "app/MSApplication.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
	class CRecordingApplication : public CMSApplication
	{
	public:
		void OnInputEvent(const SInputEvent& c_rkEvent) override
		{
			m_kEvents.push_back(c_rkEvent);
			if (m_bPassToBase)
				CMSApplication::OnInputEvent(c_rkEvent);
		}

		std::vector<SInputEvent> m_kEvents;
		bool                     m_bPassToBase = false;
	};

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

		void Drain()
		{
			while (CMSApplication::PeekAnyMessage())
				m_kApp.PumpOneMessage();
			m_kApp.m_kEvents.clear();
		}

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
		m_kApp.Destroy();
		SetScreenScale(2.0f);
		ASSERT_TRUE(m_kApp.Create("k4 test", 320, 240, platform::CWindow::STYLE_HIDDEN));
		int iWidth = 0, iHeight = 0;
		ASSERT_TRUE(m_kApp.GetPlatformWindow().GetClientSize(&iWidth, &iHeight));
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

	TEST_F(MSWindowTest, OneEventIsTakenPerTurn)
	{
		Push(platform::WINDOW_EVENT_FOCUS_GAINED);
		Push(platform::WINDOW_EVENT_FOCUS_LOST);
		EXPECT_TRUE(m_kApp.PumpOneMessage());
		ASSERT_EQ(m_kApp.m_kEvents.size(), 1u);
		EXPECT_EQ(m_kApp.m_kEvents[0].dwType, static_cast<uint32_t>(INPUT_EVENT_ACTIVATE));
		EXPECT_TRUE(CMSApplication::PeekAnyMessage());
		EXPECT_TRUE(m_kApp.PumpOneMessage());
		ASSERT_EQ(m_kApp.m_kEvents.size(), 2u);
		EXPECT_EQ(m_kApp.m_kEvents[1].dwType, static_cast<uint32_t>(INPUT_EVENT_DEACTIVATE));
		EXPECT_FALSE(CMSApplication::PeekAnyMessage());
		EXPECT_TRUE(m_kApp.PumpOneMessage());		// nothing waiting is not the end
	}

	TEST_F(MSWindowTest, TheBaseEndsTheLoopOnCloseTheApplicationDecides)
	{
		Push(platform::WINDOW_EVENT_CLOSE_REQUESTED);
		EXPECT_TRUE(m_kApp.PumpOneMessage());
		EXPECT_FALSE(CMSApplication::PeekAnyMessage());	// the application kept the close to itself

		m_kApp.m_bPassToBase = true;
		Push(platform::WINDOW_EVENT_CLOSE_REQUESTED);
		EXPECT_TRUE(m_kApp.PumpOneMessage());
		EXPECT_FALSE(m_kApp.PumpOneMessage());		// the quit event the base posted
	}

	TEST(MSApplicationTranslateTest, EachWindowEventBecomesItsRecords)
	{
		using namespace platform;
		SetScreenScale(2.0f);
		struct SCase
		{
			const char*              c_szName;
			SWindowEvent             kEvent;
			std::vector<SInputEvent> kExpected;
		};
		auto event = [](EWindowEventType eType) { SWindowEvent k; k.eType = eType; return k; };
		auto record = [](uint32_t dwType) { SInputEvent k; k.dwType = dwType; return k; };
		std::vector<SCase> kCases;
		{
			SWindowEvent k = event(WINDOW_EVENT_KEY_DOWN); k.byScanCode = 0xCB; k.iSystemKey = 80; k.bRepeat = true;
			SInputEvent r1 = record(INPUT_EVENT_RAW_KEY_DOWN); r1.dwScanCode = 0xCB; r1.dwKey = 80;
			SInputEvent r2 = record(INPUT_EVENT_KEY_DOWN); r2.dwScanCode = 0xCB; r2.dwKey = 0x25; r2.byRepeat = 1;
			kCases.push_back({"left arrow down: the raw key and the editing key", k, {r1, r2}});

			// Backspace, Tab, Enter (both) and Escape also give their characters, repeats too.
			const std::pair<uint8_t, uint32_t> c_akTextKeys[] = { { 0x0E, 8 }, { 0x0F, 9 }, { 0x1C, 13 }, { 0x9C, 13 }, { 0x01, 27 } };
			for (const auto& c_rkKey : c_akTextKeys)
			{
				k = event(WINDOW_EVENT_KEY_DOWN); k.byScanCode = c_rkKey.first; k.iSystemKey = 7; k.bRepeat = c_rkKey.first == 0x0E;
				r1 = record(INPUT_EVENT_RAW_KEY_DOWN); r1.dwScanCode = c_rkKey.first; r1.dwKey = 7;
				r2 = record(INPUT_EVENT_KEY_DOWN); r2.dwScanCode = c_rkKey.first; r2.dwKey = c_rkKey.second; r2.byRepeat = k.bRepeat ? 1 : 0;
				SInputEvent r3 = record(INPUT_EVENT_CHAR); r3.dwKey = c_rkKey.second;
				kCases.push_back({"a text key gives its character after the key", k, {r1, r2, r3}});
			}
			k = event(WINDOW_EVENT_KEY_UP); k.byScanCode = 0x0E; k.iSystemKey = 7;
			r1 = record(INPUT_EVENT_RAW_KEY_UP); r1.dwScanCode = 0x0E; r1.dwKey = 7;
			kCases.push_back({"a text key's release gives no character", k, {r1}});

			k = event(WINDOW_EVENT_KEY_UP); k.byScanCode = 0xC5; k.iSystemKey = 72;
			r1 = record(INPUT_EVENT_RAW_KEY_UP); r1.dwScanCode = 0xC5; r1.dwKey = 72;
			kCases.push_back({"pause up", k, {r1}});

			k = event(WINDOW_EVENT_KEY_DOWN); k.byScanCode = 0; k.iSystemKey = 0x7FF;
			kCases.push_back({"a key without a code", k, {}});

			k = event(WINDOW_EVENT_TEXT_INPUT); std::strcpy(k.szText, "a\xC4\x9F\xF0\x9F\x98\x80");
			r1 = record(INPUT_EVENT_CHAR); r1.dwKey = 'a';
			r2 = record(INPUT_EVENT_CHAR); r2.dwKey = 0x011F;
			SInputEvent r3 = record(INPUT_EVENT_CHAR); r3.dwKey = 0xD83D;
			SInputEvent r4 = record(INPUT_EVENT_CHAR); r4.dwKey = 0xDE00;
			kCases.push_back({"text: one record per UTF-16 code unit", k, {r1, r2, r3, r4}});

			k = event(WINDOW_EVENT_TEXT_INPUT); std::strcpy(k.szText, "\xFF\xC4");
			r1 = record(INPUT_EVENT_CHAR); r1.dwKey = 0xFFFD;
			kCases.push_back({"broken text", k, {r1, r1}});

			k = event(WINDOW_EVENT_MOUSE_BUTTON_DOWN); k.dwButton = MOUSE_BUTTON_LEFT; k.iX = 200; k.iY = 101;
			r1 = record(INPUT_EVENT_BUTTON_DOWN); r1.dwButton = INPUT_BUTTON_LEFT; r1.iX = 100; r1.iY = 51;
			kCases.push_back({"left down in logical pixels", k, {r1}});

			k = event(WINDOW_EVENT_MOUSE_BUTTON_UP); k.dwButton = MOUSE_BUTTON_RIGHT; k.iX = 2; k.iY = 4;
			r1 = record(INPUT_EVENT_BUTTON_UP); r1.dwButton = INPUT_BUTTON_RIGHT; r1.iX = 1; r1.iY = 2;
			kCases.push_back({"right up", k, {r1}});

			k = event(WINDOW_EVENT_TOUCH_DOWN); k.iFinger = 0; k.iX = 200; k.iY = 101;
			r1 = record(INPUT_EVENT_TOUCH_DOWN); r1.dwFinger = 0; r1.iX = 100; r1.iY = 51;
			kCases.push_back({"a finger down in logical pixels", k, {r1}});
			k = event(WINDOW_EVENT_TOUCH_MOVE); k.iFinger = 9; k.iX = 4; k.iY = 6;
			r1 = record(INPUT_EVENT_TOUCH_MOVE); r1.dwFinger = 9; r1.iX = 2; r1.iY = 3;
			kCases.push_back({"a finger moves", k, {r1}});
			k = event(WINDOW_EVENT_TOUCH_UP); k.iFinger = 3; k.iX = 8; k.iY = 2; k.bCancelled = true;
			r1 = record(INPUT_EVENT_TOUCH_UP); r1.dwFinger = 3; r1.iX = 4; r1.iY = 1; r1.bCancelled = true;
			kCases.push_back({"a cancelled finger up", k, {r1}});

			k = event(WINDOW_EVENT_MOUSE_WHEEL); k.iWheel = -2;
			r1 = record(INPUT_EVENT_WHEEL); r1.iWheelDelta = -240;
			kCases.push_back({"wheel two notches towards the user", k, {r1}});

			k = event(WINDOW_EVENT_MINIMIZED);
			r1 = record(INPUT_EVENT_SIZE); r1.dwSizeKind = SIZE_KIND_MINIMIZED;
			kCases.push_back({"minimised", k, {r1}});
			k = event(WINDOW_EVENT_RESIZED); k.iWidth = 800; k.iHeight = 600;
			r1 = record(INPUT_EVENT_SIZE); r1.dwSizeKind = SIZE_KIND_RESTORED;
			kCases.push_back({"resized", k, {r1}});
			kCases.push_back({"close", event(WINDOW_EVENT_CLOSE_REQUESTED), {record(INPUT_EVENT_CLOSE)}});
			kCases.push_back({"focus gained", event(WINDOW_EVENT_FOCUS_GAINED), {record(INPUT_EVENT_ACTIVATE)}});
			kCases.push_back({"focus lost", event(WINDOW_EVENT_FOCUS_LOST), {record(INPUT_EVENT_DEACTIVATE)}});
			k = event(WINDOW_EVENT_MOUSE_MOVE); k.iX = 5;
			kCases.push_back({"mouse movement is polled, not dispatched", k, {}});
			kCases.push_back({"quit is the pump's", event(WINDOW_EVENT_QUIT), {}});
		}
		for (const SCase& c_rkCase : kCases)
		{
			SCOPED_TRACE(c_rkCase.c_szName);
			SInputEvent akOut[CMSApplication::TRANSLATED_EVENT_MAX];
			const int c_iCount = CMSApplication::TranslateInputMessage(c_rkCase.kEvent, akOut, CMSApplication::TRANSLATED_EVENT_MAX);
			ASSERT_EQ(c_iCount, static_cast<int>(c_rkCase.kExpected.size()));
			for (int i = 0; i < c_iCount; ++i)
			{
				const SInputEvent& c_rkWant = c_rkCase.kExpected[i];
				EXPECT_EQ(akOut[i].dwType, c_rkWant.dwType) << i;
				EXPECT_EQ(akOut[i].dwScanCode, c_rkWant.dwScanCode) << i;
				EXPECT_EQ(akOut[i].dwKey, c_rkWant.dwKey) << i;
				EXPECT_EQ(akOut[i].byRepeat, c_rkWant.byRepeat) << i;
				EXPECT_EQ(akOut[i].dwButton, c_rkWant.dwButton) << i;
				EXPECT_EQ(akOut[i].iWheelDelta, c_rkWant.iWheelDelta) << i;
				EXPECT_EQ(akOut[i].dwSizeKind, c_rkWant.dwSizeKind) << i;
				EXPECT_EQ(akOut[i].dwFinger, c_rkWant.dwFinger) << i;
				EXPECT_EQ(akOut[i].bCancelled, c_rkWant.bCancelled) << i;
				if (c_rkWant.dwType == INPUT_EVENT_BUTTON_DOWN || c_rkWant.dwType == INPUT_EVENT_BUTTON_UP
					|| (c_rkWant.dwType >= INPUT_EVENT_TOUCH_DOWN && c_rkWant.dwType <= INPUT_EVENT_TOUCH_UP))
				{
					EXPECT_EQ(akOut[i].iX, c_rkWant.iX) << i;
					EXPECT_EQ(akOut[i].iY, c_rkWant.iY) << i;
				}
			}
		}
		// A text longer than the room left is cut, never overrun.
		SWindowEvent kText = event(WINDOW_EVENT_TEXT_INPUT);
		std::strcpy(kText.szText, "abcdef");
		SInputEvent akSmall[3];
		EXPECT_EQ(CMSApplication::TranslateInputMessage(kText, akSmall, 3), 3);
		EXPECT_EQ(CMSApplication::TranslateInputMessage(kText, nullptr, 3), 0);
		SetScreenScale(1.0f);
	}
}
