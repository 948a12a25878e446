// The keyboard table and queue, the text-editing keys and the typed text, the stale-key release,
// and the mouse buttons with double clicks and the counted capture, through the event records the
// window produces.
#include "app/InputKeyboard.h"

#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
	// Writes every handler call into a transcript.
	class CRecordingKeyboard : public CInputKeyboard
	{
	public:
		// Key codes go into the transcript in decimal, so 0x1E reads "down 30" in the expected
		// logs.
		void OnKeyDown(uint8_t byCode) override { Log("down " + std::to_string(byCode)); }
		void OnKeyUp(uint8_t byCode) override   { Log("up " + std::to_string(byCode)); }

		// Entries stand in call order, and the tests compare the whole vector, so an extra,
		// missing or reordered handler call fails them. Tests that look at one phase clear it
		// first.
		std::vector<std::string> m_kLog;
		// Stands in for the real keyboard. A code missing here counts as physically up even while
		// the key table still has it pressed.
		std::set<uint8_t>        m_kPhysicallyDown;

	protected:
		// ReleaseStaleKeys gets its answer from the set above, which lets a test change the state
		// of a key without sending an event for it.
		bool IsKeyPhysicallyDown(uint8_t byCode) const override { return m_kPhysicallyDown.count(byCode) != 0; }

		// The position is part of the entry, as in "left down 100,100", so a handler given the
		// wrong coordinates fails the comparison too.
		void OnMouseLeftButtonDown(int32_t iX, int32_t iY) override        { Log("left down", iX, iY); }
		void OnMouseLeftButtonDoubleClick(int32_t iX, int32_t iY) override { Log("left double", iX, iY); }
		void OnMouseLeftButtonUp(int32_t iX, int32_t iY) override          { Log("left up", iX, iY); }
		void OnMouseMiddleButtonDown(int32_t iX, int32_t iY) override      { Log("middle down", iX, iY); }
		void OnMouseMiddleButtonUp(int32_t iX, int32_t iY) override        { Log("middle up", iX, iY); }
		void OnMouseRightButtonDown(int32_t iX, int32_t iY) override       { Log("right down", iX, iY); }
		void OnMouseRightButtonUp(int32_t iX, int32_t iY) override         { Log("right up", iX, iY); }
		// The delta is logged as the handler receives it, after the scaling from wheel steps: an
		// event with iWheel -2 arrives here as -240.
		void OnMouseWheel(int32_t iDelta) override                         { Log("wheel " + std::to_string(iDelta)); }
		void OnWindowDragEnd() override                                    { Log("drag end"); }
		void OnVirtualKeyDown(uint32_t dwKey) override                     { Log("vkey " + std::to_string(dwKey)); }
		void OnCharacter(uint32_t dwUnit) override                         { Log("char " + std::to_string(dwUnit)); }

	private:
		// Inside the class the name Log means these two functions. The alias Log for the vector
		// type is declared after the class and serves the tests.
		void Log(const std::string& c_rstr) { m_kLog.push_back(c_rstr); }
		void Log(const char* c_szWhat, int32_t iX, int32_t iY) { Log(std::string(c_szWhat) + " " + std::to_string(iX) + "," + std::to_string(iY)); }
	};

	using namespace platform;

	// A key as the window reports it: its scan code with its virtual key from the key table.
	SWindowEvent Key(EWindowEventType eType, uint8_t byCode, bool bRepeat = false)
	{
		// Because the virtual key comes from the key table, an expectation such as "vkey 37" for
		// scan code 0xCB also depends on ScanCodeToVirtualKey.
		SWindowEvent kEvent;
		kEvent.eType        = eType;
		kEvent.byScanCode   = byCode;
		kEvent.byVirtualKey = ScanCodeToVirtualKey(byCode);
		kEvent.bRepeat      = bRepeat;
		return kEvent;
	}

	// A key by its scan code only, as the touch controls send the game's keys.
	SWindowEvent GameKey(EWindowEventType eType, uint8_t byCode)
	{
		// byVirtualKey keeps its initial value here. Such an event reaches the key queue but no
		// text-editing handler, so tests that use it see only "down" and "up" entries.
		SWindowEvent kEvent;
		kEvent.eType      = eType;
		kEvent.byScanCode = byCode;
		return kEvent;
	}

	// A text longer than the record is cut, since strncpy gets one byte less than the size of
	// szText. It fills the space after a shorter text with zeros and leaves the last byte as the
	// record was created.
	SWindowEvent Text(const char* c_szText)
	{
		SWindowEvent kEvent;
		kEvent.eType = WINDOW_EVENT_TEXT_INPUT;
		std::strncpy(kEvent.szText, c_szText, sizeof(kEvent.szText) - 1);
		return kEvent;
	}

	// One builder for presses and releases: eType tells them apart, and dwButton takes one of the
	// MOUSE_BUTTON constants.
	SWindowEvent Button(EWindowEventType eType, uint32_t dwButton, int32_t iX, int32_t iY)
	{
		SWindowEvent kEvent;
		kEvent.eType    = eType;
		kEvent.dwButton = dwButton;
		kEvent.iX       = iX;
		kEvent.iY       = iY;
		return kEvent;
	}

	using Log = std::vector<std::string>;

	// Dispatching only queues a key; ProcessQueuedKeys updates the table and calls the handlers. A
	// handler runs only when the state of the key changes, so five presses give one "down 30".
	TEST(InputKeyboardTest, AHeldKeyIsReportedOnceDownAndOnceUp)
	{
		CRecordingKeyboard kKeyboard;
		for (int i = 0; i < 5; ++i)	// the press and four automatic repeats
			kKeyboard.DispatchInputEvent(GameKey(WINDOW_EVENT_KEY_DOWN, 0x1E), 0);
		EXPECT_TRUE(kKeyboard.m_kLog.empty());		// nothing before the frame drains the queue
		// IsPressed reads the table, not the queue, so it stays false until the queue is
		// processed.
		EXPECT_FALSE(kKeyboard.IsPressed(0x1E));
		kKeyboard.ProcessQueuedKeys();
		EXPECT_TRUE(kKeyboard.IsPressed(0x1E));
		// The key is already down in the table, so this repeat must add no entry. Of the two
		// releases after it only the first changes the state.
		kKeyboard.DispatchInputEvent(GameKey(WINDOW_EVENT_KEY_DOWN, 0x1E), 0);
		kKeyboard.DispatchInputEvent(GameKey(WINDOW_EVENT_KEY_UP, 0x1E), 0);
		kKeyboard.DispatchInputEvent(GameKey(WINDOW_EVENT_KEY_UP, 0x1E), 0);
		kKeyboard.ProcessQueuedKeys();
		// A second drain finds nothing left; if the queue were not emptied, its keys could be
		// reported again.
		kKeyboard.ProcessQueuedKeys();
		EXPECT_EQ(kKeyboard.m_kLog, (Log{ "down 30", "up 30" }));
		EXPECT_FALSE(kKeyboard.IsPressed(0x1E));
	}

	// These codes lie above 0x7F and must pass through whole: 0xC5 is 197, 0xC8 is 200 and 0x9D is
	// 157. Cut to seven bits, 0xC5 would turn into 0x45, which is 69, another key.
	TEST(InputKeyboardTest, PauseAndExtendedKeysKeepTheirCodes)
	{
		CRecordingKeyboard kKeyboard;
		for (uint32_t dwCode : { 0xC5u, 0xC8u, 0x9Du })
		{
			// Press and release are queued before one drain. Both must still be reported, in that
			// order, so a quick tap within a frame is not lost.
			kKeyboard.QueueKey(dwCode, true);
			kKeyboard.QueueKey(dwCode, false);
		}
		kKeyboard.ProcessQueuedKeys();
		EXPECT_EQ(kKeyboard.m_kLog, (Log{ "down 197", "up 197", "down 200", "up 200", "down 157", "up 157" }));
	}

	// The handlers take a uint8_t, so an unchecked 256 would turn into key 0 and 0x1FF into key
	// 255. QueueKey has to drop both.
	TEST(InputKeyboardTest, CodesOutsideTheTableAreRefused)
	{
		CRecordingKeyboard kKeyboard;
		kKeyboard.QueueKey(256, true);
		kKeyboard.QueueKey(0x1FF, true);
		kKeyboard.ProcessQueuedKeys();
		EXPECT_TRUE(kKeyboard.m_kLog.empty());
		// IsPressed takes a signed int and must answer false below and above the table instead of
		// indexing with the value.
		for (int iCode : { -1, 256, 100000, -100000 })
			EXPECT_FALSE(kKeyboard.IsPressed(iCode)) << iCode;
	}

	// Covers a release that the window never saw. ReleaseStaleKeys compares the pressed keys with
	// the physical state and queues a release for those no longer held.
	TEST(InputKeyboardTest, KeysReleasedElsewhereAreReleasedOnTheNextFrame)
	{
		CRecordingKeyboard kKeyboard;
		kKeyboard.QueueKey(0x11, true);	// W
		kKeyboard.QueueKey(0x2A, true);	// left shift
		kKeyboard.ProcessQueuedKeys();
		// Drops the two "down" entries, so that the later comparison sees only what the stale-key
		// release causes.
		kKeyboard.m_kLog.clear();

		// Focus lost; W released in another program, shift still held on return.
		kKeyboard.m_kPhysicallyDown = { 0x2A };
		// 0x11 is pressed in the table but absent from the physical set, so it gets a queued
		// release, logged later as "up 17". 0x2A is in both and stays pressed.
		kKeyboard.ReleaseStaleKeys();
		EXPECT_TRUE(kKeyboard.IsPressed(0x11));		// released by the frame, not at once
		kKeyboard.ProcessQueuedKeys();
		EXPECT_EQ(kKeyboard.m_kLog, (Log{ "up 17" }));
		EXPECT_FALSE(kKeyboard.IsPressed(0x11));
		EXPECT_TRUE(kKeyboard.IsPressed(0x2A));
	}

	// Both limits are strict and each axis is held to the distance on its own: 299 ms and 4 pixels
	// still make a double click, 300 ms or 5 pixels do not.
	TEST(InputKeyboardTest, DoubleClicksNeedLessThan300MsAnd5Pixels)
	{
		// dwTime is the time of the press; the loop sends the release 20 ms later. c_szExpected
		// names the entry for the press only, as the entries for the release follow from the
		// position.
		struct SClick { uint32_t dwTime; int32_t iX, iY; const char* c_szExpected; };
		struct SCase { const char* c_szName; std::vector<SClick> kClicks; };
		// In the first case the third press comes 100 ms after a double click and is a plain press
		// again, so a double click does not start another one. The single click at 10 ms and 0,0
		// must not pair with an empty click history. Across the wrap the unsigned difference 0x20
		// - 0xFFFFFF00 is 0x120, or 288 ms, which is under the limit. In the last case the press
		// at 110,110 pairs with the one at 107,107, the latest press before it.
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
			// A fresh keyboard for each case, or the last click of one case could pair with the
			// first click of the next.
			CRecordingKeyboard kKeyboard;
			Log kExpected;
			for (const SClick& c_rkClick : c_rkCase.kClicks)
			{
				// The time is an argument of the dispatch, so the limits are tested to the
				// millisecond without waiting.
				kKeyboard.DispatchInputEvent(Button(WINDOW_EVENT_MOUSE_BUTTON_DOWN, MOUSE_BUTTON_LEFT, c_rkClick.iX, c_rkClick.iY), c_rkClick.dwTime);
				kKeyboard.DispatchInputEvent(Button(WINDOW_EVENT_MOUSE_BUTTON_UP, MOUSE_BUTTON_LEFT, c_rkClick.iX, c_rkClick.iY), c_rkClick.dwTime + 20);
				kExpected.push_back(c_rkClick.c_szExpected);
				// Each left release reports the end of a window drag before the release itself,
				// even when nothing was dragged.
				kExpected.push_back("drag end");
				kExpected.push_back("left up " + std::to_string(c_rkClick.iX) + "," + std::to_string(c_rkClick.iY));
			}
			EXPECT_EQ(kKeyboard.m_kLog, kExpected) << c_rkCase.c_szName;
		}
	}

	// Each pressed button adds one hold on the capture and its release takes one away. Two presses
	// and one release therefore leave the capture in place, while losing the focus drops it
	// whatever the count.
	TEST(InputKeyboardTest, TheCaptureIsCountedAndALostCaptureSwallowsTheRelease)
	{
		CRecordingKeyboard kKeyboard;
		kKeyboard.DispatchInputEvent(Button(WINDOW_EVENT_MOUSE_BUTTON_DOWN, MOUSE_BUTTON_RIGHT, 1, 2), 0);
		kKeyboard.DispatchInputEvent(Button(WINDOW_EVENT_MOUSE_BUTTON_DOWN, MOUSE_BUTTON_MIDDLE, 1, 2), 0);
		EXPECT_TRUE(kKeyboard.HasCapture());
		kKeyboard.DispatchInputEvent(Button(WINDOW_EVENT_MOUSE_BUTTON_UP, MOUSE_BUTTON_MIDDLE, 1, 2), 0);
		EXPECT_TRUE(kKeyboard.HasCapture());		// the right button still holds it

		// Another window takes the focus while the right button is held: the capture is lost and
		// the release that follows reaches nothing.
		SWindowEvent kFocusLost;
		kFocusLost.eType = WINDOW_EVENT_FOCUS_LOST;
		kKeyboard.DispatchInputEvent(kFocusLost, 0);
		EXPECT_FALSE(kKeyboard.HasCapture());
		// The right button went down before the focus was lost, yet its release must add nothing:
		// the expected log ends at "drag end" and has no "right up".
		kKeyboard.DispatchInputEvent(Button(WINDOW_EVENT_MOUSE_BUTTON_UP, MOUSE_BUTTON_RIGHT, 3, 4), 0);
		EXPECT_EQ(kKeyboard.m_kLog, (Log{ "right down 1,2", "middle down 1,2", "middle up 1,2", "drag end" }));
		kKeyboard.DispatchInputEvent(kFocusLost, 0);	// no button held: no capture to lose
		EXPECT_EQ(kKeyboard.m_kLog.size(), 4u);

		kKeyboard.ReleaseCapture();		// more releases than holds do no harm
		EXPECT_FALSE(kKeyboard.HasCapture());
	}

	// A key down gives the queued key and its text-editing key at once; Backspace, Tab, Enter (both)
	// and Escape also give their characters after it, repeats too; releases give no character.
	TEST(InputKeyboardTest, KeysReachTheTextEditingAtOnceAndTheKeyTableAtTheFrame)
	{
		// kAtOnce is what the dispatch itself logs, kAtTheFrame what ProcessQueuedKeys adds.
		// Mixing the two would hide a handler called in the wrong phase.
		struct SCase { const char* c_szName; SWindowEvent kEvent; Log kAtOnce; Log kAtTheFrame; };
		// Both Enter keys share virtual key 13 but keep their own scan codes, 28 and 156. "A"
		// gives no character here because typed letters arrive as text input events. The release
		// of a key that was never down is queued but changes nothing. Pause reaches the queue
		// without a virtual key.
		const SCase c_akCases[] =
		{
			{ "left arrow, repeated",  Key(WINDOW_EVENT_KEY_DOWN, 0xCB, true), { "vkey 37" },             { "down 203" } },
			{ "A",                     Key(WINDOW_EVENT_KEY_DOWN, 0x1E),       { "vkey 65" },             { "down 30" } },
			{ "backspace, repeated",   Key(WINDOW_EVENT_KEY_DOWN, 0x0E, true), { "vkey 8", "char 8" },    { "down 14" } },
			{ "tab",                   Key(WINDOW_EVENT_KEY_DOWN, 0x0F),       { "vkey 9", "char 9" },    { "down 15" } },
			{ "enter",                 Key(WINDOW_EVENT_KEY_DOWN, 0x1C),       { "vkey 13", "char 13" },  { "down 28" } },
			{ "keypad enter",          Key(WINDOW_EVENT_KEY_DOWN, 0x9C),       { "vkey 13", "char 13" },  { "down 156" } },
			{ "escape",                Key(WINDOW_EVENT_KEY_DOWN, 0x01),       { "vkey 27", "char 27" },  { "down 1" } },
			{ "a text key's release",  Key(WINDOW_EVENT_KEY_UP, 0x0E),         {},                        {} },
			{ "pause",                 Key(WINDOW_EVENT_KEY_DOWN, KEY_SCAN_PAUSE), {},                    { "down 197" } },
			{ "a key without a code",  Key(WINDOW_EVENT_KEY_DOWN, KEY_SCAN_NONE),  {},                    {} },
		};
		for (const SCase& c_rkCase : c_akCases)
		{
			SCOPED_TRACE(c_rkCase.c_szName);
			CRecordingKeyboard kKeyboard;
			// The dispatch returns true for each key event in the table, even for the key without
			// a code, which reaches no handler at all.
			EXPECT_TRUE(kKeyboard.DispatchInputEvent(c_rkCase.kEvent, 0));
			EXPECT_EQ(kKeyboard.m_kLog, c_rkCase.kAtOnce);
			kKeyboard.m_kLog.clear();
			kKeyboard.ProcessQueuedKeys();
			EXPECT_EQ(kKeyboard.m_kLog, c_rkCase.kAtTheFrame);
		}
	}

	// Text reaches OnCharacter during the dispatch, decoded from UTF-8 and passed on as UTF-16.
	// Bytes that form no valid character give 65533, the replacement character U+FFFD.
	TEST(InputKeyboardTest, TextGivesOneCharacterPerUtf16CodeUnit)
	{
		struct SCase { const char* c_szName; SWindowEvent kEvent; Log kExpected; };
		SWindowEvent kFull = Text("");
		// With no zero byte in the record, the decoder has to stop at the size of szText. The
		// final 0xF0 announces a four-byte sequence, so a decoder that trusted it would read past
		// the end.
		std::memset(kFull.szText, 'x', sizeof(kFull.szText));	// no terminator, a lead byte last
		kFull.szText[sizeof(kFull.szText) - 1] = '\xF0';
		// One entry of 120, the code of 'x', for each byte but the last; the cut-off lead byte
		// then gives a single 65533.
		Log kFullLog(sizeof(kFull.szText) - 1, "char 120");
		kFullLog.push_back("char 65533");
		// The face is U+1F600, above 0xFFFF, so it needs two units: 0x1F600 - 0x10000 is 0xF600,
		// giving 0xD800 + 0x3D = 55357 and 0xDC00 + 0x200 = 56832. The two broken bytes are
		// replaced one by one, but the overlong pair C0 80 gives one replacement for both.
		const SCase c_akCases[] =
		{
			{ "a, g-breve and a face", Text("a\xC4\x9F\xF0\x9F\x98\x80"), { "char 97", "char 287", "char 55357", "char 56832" } },
			{ "broken text",           Text("\xFF\xC4"),                      { "char 65533", "char 65533" } },
			{ "an overlong sequence",  Text("\xC0\x80"),                      { "char 65533" } },
			{ "a full record",         kFull,                                 kFullLog },
			{ "no text",               Text(""),                              {} },
		};
		for (const SCase& c_rkCase : c_akCases)
		{
			CRecordingKeyboard kKeyboard;
			EXPECT_TRUE(kKeyboard.DispatchInputEvent(c_rkCase.kEvent, 0));
			// Text must leave nothing in the key queue, so this drain may not add entries to the
			// log.
			kKeyboard.ProcessQueuedKeys();
			EXPECT_EQ(kKeyboard.m_kLog, c_rkCase.kExpected) << c_rkCase.c_szName;
		}
	}

	// The return value tells the caller whether the keyboard handled the event. Wheel events are
	// handled, and each step counts 120: -2 steps give -240.
	TEST(InputKeyboardTest, TheWheelAndTheOtherRecords)
	{
		CRecordingKeyboard kKeyboard;
		SWindowEvent kWheel;
		kWheel.eType  = WINDOW_EVENT_MOUSE_WHEEL;
		kWheel.iWheel = -2;
		EXPECT_TRUE(kKeyboard.DispatchInputEvent(kWheel, 0));
		kWheel.iWheel = 1;
		EXPECT_TRUE(kKeyboard.DispatchInputEvent(kWheel, 0));
		// These events return false. A lost focus does too, although it drops a held capture; no
		// button is held here, so it logs nothing.
		for (EWindowEventType eType : { WINDOW_EVENT_NONE, WINDOW_EVENT_CLOSE_REQUESTED, WINDOW_EVENT_FOCUS_GAINED,
		                                WINDOW_EVENT_FOCUS_LOST, WINDOW_EVENT_MINIMIZED, WINDOW_EVENT_RESTORED,
		                                WINDOW_EVENT_RESIZED, WINDOW_EVENT_MOUSE_MOVE, WINDOW_EVENT_TOUCH_DOWN,
		                                WINDOW_EVENT_TOUCH_MOVE, WINDOW_EVENT_TOUCH_UP, WINDOW_EVENT_QUIT })
		{
			SWindowEvent kOther;
			kOther.eType = eType;
			EXPECT_FALSE(kKeyboard.DispatchInputEvent(kOther, 0)) << eType;
		}
		// Compared after the loop, so it also proves that none of the other events called a
		// handler.
		EXPECT_EQ(kKeyboard.m_kLog, (Log{ "wheel -240", "wheel 120" }));
	}
}
