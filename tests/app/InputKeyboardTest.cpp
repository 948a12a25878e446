// The keyboard table and queue, the stale-key release, and the mouse buttons with double clicks
// and the counted capture, through the event records the window produces.
#include "app/InputKeyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
	// Writes every handler call into a transcript.
	class CRecordingKeyboard : public CInputKeyboard
	{
	public:
		void OnKeyDown(uint8_t byCode) override { Log("down " + std::to_string(byCode)); }
		void OnKeyUp(uint8_t byCode) override   { Log("up " + std::to_string(byCode)); }

		std::vector<std::string> m_kLog;
		std::set<uint8_t>        m_kPhysicallyDown;

	protected:
		bool IsKeyPhysicallyDown(uint8_t byCode) const override { return m_kPhysicallyDown.count(byCode) != 0; }

		void OnMouseLeftButtonDown(int32_t iX, int32_t iY) override        { Log("left down", iX, iY); }
		void OnMouseLeftButtonDoubleClick(int32_t iX, int32_t iY) override { Log("left double", iX, iY); }
		void OnMouseLeftButtonUp(int32_t iX, int32_t iY) override          { Log("left up", iX, iY); }
		void OnMouseMiddleButtonDown(int32_t iX, int32_t iY) override      { Log("middle down", iX, iY); }
		void OnMouseMiddleButtonUp(int32_t iX, int32_t iY) override        { Log("middle up", iX, iY); }
		void OnMouseRightButtonDown(int32_t iX, int32_t iY) override       { Log("right down", iX, iY); }
		void OnMouseRightButtonUp(int32_t iX, int32_t iY) override         { Log("right up", iX, iY); }
		void OnMouseWheel(int32_t iDelta) override                         { Log("wheel " + std::to_string(iDelta)); }
		void OnWindowDragEnd() override                                    { Log("drag end"); }
		void OnVirtualKeyDown(uint32_t dwKey) override                     { Log("vkey " + std::to_string(dwKey)); }
		void OnCharacter(uint32_t dwUnit) override                         { Log("char " + std::to_string(dwUnit)); }

	private:
		void Log(const std::string& c_rstr) { m_kLog.push_back(c_rstr); }
		void Log(const char* c_szWhat, int32_t iX, int32_t iY) { Log(std::string(c_szWhat) + " " + std::to_string(iX) + "," + std::to_string(iY)); }
	};

	SInputEvent Key(uint32_t dwType, uint32_t dwCode)
	{
		SInputEvent kEvent;
		kEvent.dwType     = dwType;
		kEvent.dwScanCode = dwCode;
		return kEvent;
	}

	SInputEvent Button(uint32_t dwType, uint32_t dwButton, int32_t iX, int32_t iY)
	{
		SInputEvent kEvent;
		kEvent.dwType   = dwType;
		kEvent.dwButton = dwButton;
		kEvent.iX       = iX;
		kEvent.iY       = iY;
		return kEvent;
	}

	using Log = std::vector<std::string>;

	TEST(InputKeyboardTest, AHeldKeyIsReportedOnceDownAndOnceUp)
	{
		CRecordingKeyboard kKeyboard;
		for (int i = 0; i < 5; ++i)	// the press and four automatic repeats
			kKeyboard.DispatchInputEvent(Key(INPUT_EVENT_RAW_KEY_DOWN, 0x1E), 0);
		EXPECT_TRUE(kKeyboard.m_kLog.empty());		// nothing before the frame drains the queue
		EXPECT_FALSE(kKeyboard.IsPressed(0x1E));
		kKeyboard.ProcessQueuedKeys();
		EXPECT_TRUE(kKeyboard.IsPressed(0x1E));
		kKeyboard.DispatchInputEvent(Key(INPUT_EVENT_RAW_KEY_DOWN, 0x1E), 0);
		kKeyboard.DispatchInputEvent(Key(INPUT_EVENT_RAW_KEY_UP, 0x1E), 0);
		kKeyboard.DispatchInputEvent(Key(INPUT_EVENT_RAW_KEY_UP, 0x1E), 0);
		kKeyboard.ProcessQueuedKeys();
		kKeyboard.ProcessQueuedKeys();
		EXPECT_EQ(kKeyboard.m_kLog, (Log{ "down 30", "up 30" }));
		EXPECT_FALSE(kKeyboard.IsPressed(0x1E));
	}

	TEST(InputKeyboardTest, PauseAndExtendedKeysKeepTheirCodes)
	{
		CRecordingKeyboard kKeyboard;
		for (uint32_t dwCode : { 0xC5u, 0xC8u, 0x9Du })
		{
			kKeyboard.QueueKey(dwCode, true);
			kKeyboard.QueueKey(dwCode, false);
		}
		kKeyboard.ProcessQueuedKeys();
		EXPECT_EQ(kKeyboard.m_kLog, (Log{ "down 197", "up 197", "down 200", "up 200", "down 157", "up 157" }));
	}

	TEST(InputKeyboardTest, CodesOutsideTheTableAreRefused)
	{
		CRecordingKeyboard kKeyboard;
		kKeyboard.QueueKey(256, true);
		kKeyboard.QueueKey(0x1FF, true);
		kKeyboard.ProcessQueuedKeys();
		EXPECT_TRUE(kKeyboard.m_kLog.empty());
		for (int iCode : { -1, 256, 100000, -100000 })
			EXPECT_FALSE(kKeyboard.IsPressed(iCode)) << iCode;
	}

	TEST(InputKeyboardTest, KeysReleasedElsewhereAreReleasedOnTheNextFrame)
	{
		CRecordingKeyboard kKeyboard;
		kKeyboard.QueueKey(0x11, true);	// W
		kKeyboard.QueueKey(0x2A, true);	// left shift
		kKeyboard.ProcessQueuedKeys();
		kKeyboard.m_kLog.clear();

		// Focus lost; W released in another program, shift still held on return.
		kKeyboard.m_kPhysicallyDown = { 0x2A };
		kKeyboard.ReleaseStaleKeys();
		EXPECT_TRUE(kKeyboard.IsPressed(0x11));		// released by the frame, not at once
		kKeyboard.ProcessQueuedKeys();
		EXPECT_EQ(kKeyboard.m_kLog, (Log{ "up 17" }));
		EXPECT_FALSE(kKeyboard.IsPressed(0x11));
		EXPECT_TRUE(kKeyboard.IsPressed(0x2A));
	}

	TEST(InputKeyboardTest, DoubleClicksNeedLessThan300MsAnd5Pixels)
	{
		struct SClick { uint32_t dwTime; int32_t iX, iY; const char* c_szExpected; };
		struct SCase { const char* c_szName; std::vector<SClick> kClicks; };
		const SCase c_akCases[] =
		{
			{ "250 ms and 3 px, then 100 ms later", { {1000, 100, 100, "left down 100,100"}, {1250, 103, 103, "left double 103,103"},
			                                          {1350, 103, 103, "left down 103,103"} } },
			{ "250 ms and 5 px",                    { {1000, 100, 100, "left down 100,100"}, {1250, 105, 100, "left down 105,100"} } },
			{ "5 px vertically",                    { {1000, 100, 100, "left down 100,100"}, {1250, 100, 95, "left down 100,95"} } },
			{ "300 ms",                             { {1000, 100, 100, "left down 100,100"}, {1300, 100, 100, "left down 100,100"} } },
			{ "299 ms",                             { {1000, 100, 100, "left down 100,100"}, {1299, 100, 100, "left double 100,100"} } },
			{ "the first click of the run",         { {10, 0, 0, "left down 0,0"} } },
			{ "across the clock wrap",              { {0xFFFFFF00u, 7, 7, "left down 7,7"}, {0x20, 7, 7, "left double 7,7"} } },
			{ "the position of a double click counts", { {1000, 100, 100, "left down 100,100"}, {1100, 104, 104, "left double 104,104"},
			                                          {1500, 107, 107, "left down 107,107"}, {1600, 110, 110, "left double 110,110"} } },
		};
		for (const SCase& c_rkCase : c_akCases)
		{
			CRecordingKeyboard kKeyboard;
			Log kExpected;
			for (const SClick& c_rkClick : c_rkCase.kClicks)
			{
				kKeyboard.DispatchInputEvent(Button(INPUT_EVENT_BUTTON_DOWN, INPUT_BUTTON_LEFT, c_rkClick.iX, c_rkClick.iY), c_rkClick.dwTime);
				kKeyboard.DispatchInputEvent(Button(INPUT_EVENT_BUTTON_UP, INPUT_BUTTON_LEFT, c_rkClick.iX, c_rkClick.iY), c_rkClick.dwTime + 20);
				kExpected.push_back(c_rkClick.c_szExpected);
				kExpected.push_back("drag end");
				kExpected.push_back("left up " + std::to_string(c_rkClick.iX) + "," + std::to_string(c_rkClick.iY));
			}
			EXPECT_EQ(kKeyboard.m_kLog, kExpected) << c_rkCase.c_szName;
		}
	}

	TEST(InputKeyboardTest, TheCaptureIsCountedAndALostCaptureSwallowsTheRelease)
	{
		CRecordingKeyboard kKeyboard;
		kKeyboard.DispatchInputEvent(Button(INPUT_EVENT_BUTTON_DOWN, INPUT_BUTTON_RIGHT, 1, 2), 0);
		kKeyboard.DispatchInputEvent(Button(INPUT_EVENT_BUTTON_DOWN, INPUT_BUTTON_MIDDLE, 1, 2), 0);
		EXPECT_TRUE(kKeyboard.HasCapture());
		kKeyboard.DispatchInputEvent(Button(INPUT_EVENT_BUTTON_UP, INPUT_BUTTON_MIDDLE, 1, 2), 0);
		EXPECT_TRUE(kKeyboard.HasCapture());		// the right button still holds it

		SInputEvent kLost;
		kLost.dwType = INPUT_EVENT_CAPTURE_LOST;
		kKeyboard.DispatchInputEvent(kLost, 0);
		EXPECT_FALSE(kKeyboard.HasCapture());
		kKeyboard.DispatchInputEvent(Button(INPUT_EVENT_BUTTON_UP, INPUT_BUTTON_RIGHT, 3, 4), 0);
		EXPECT_EQ(kKeyboard.m_kLog, (Log{ "right down 1,2", "middle down 1,2", "middle up 1,2", "drag end" }));

		kKeyboard.ReleaseCapture();		// more releases than holds do no harm
		EXPECT_FALSE(kKeyboard.HasCapture());
	}

	TEST(InputKeyboardTest, TheOtherInputRecordsReachTheirHandlers)
	{
		CRecordingKeyboard kKeyboard;
		SInputEvent kWheel;
		kWheel.dwType      = INPUT_EVENT_WHEEL;
		kWheel.iWheelDelta = -120;
		SInputEvent kVirtual;
		kVirtual.dwType = INPUT_EVENT_KEY_DOWN;
		kVirtual.dwKey  = 0x25;
		SInputEvent kChar;
		kChar.dwType = INPUT_EVENT_CHAR;
		kChar.dwKey  = 0x011F;
		for (const SInputEvent& c_rkEvent : { kWheel, kVirtual, kChar })
			EXPECT_TRUE(kKeyboard.DispatchInputEvent(c_rkEvent, 0));
		for (uint32_t dwType : { 1u, 2u, 3u, 4u, 5u, 15u, 16u, 17u, 99u })
		{
			SInputEvent kOther;
			kOther.dwType = dwType;
			EXPECT_FALSE(kKeyboard.DispatchInputEvent(kOther, 0)) << dwType;
		}
		EXPECT_EQ(kKeyboard.m_kLog, (Log{ "wheel -120", "vkey 37", "char 287" }));
	}
}
