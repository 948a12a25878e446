// Input through the platform event queue into the application object and on to the window tree:
// presses and releases from pushed mouse events, keys from pushed key events after the frame's
// key step, the close request taken by a window, the release dropped within half a second and
// the game focus restored after a press unless the chat line has it, and typed keys reaching the
// lock window as keys and the focus as the IME's, the wheel after the pointer left, and the
// Escape and close walks over a hidden parent, two keys and a repeated key, and an attached child
// moving its limited parent, a declined right release dropping the attached icon, and a window
// destroying itself in its own update during the application's frames, and a change of the
// keyboard's input language reaching the focused window.
#include "ClientTestSupport.h"

#include "app/PythonApplication.h"
#include "app/PythonIME.h"
#include "ui/TextWidgets.h"
#include "ui/WindowManager.h"
#include "base/UldaPackManager.h"
#include "graphics/StateManager.h"
#include "platform/InputMethodHints.h"
#include "platform/KeyCodes.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
	std::string TakeLog()
	{
		client_test::Interpreter().RunLine("_out = '|'.join(ui_log)\ndel ui_log[:]");
		PyObject* poOut = PyDict_GetItemString(client_test::Interpreter().GetMainDict(), "_out");
		return poOut ? PyUnicode_AsUTF8(poOut) : "<missing>";
	}

	class UiInput : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_TRUE(client_test::Interpreter().RunLine(
				"ui_log = []\n"
				"class UiHandler(object):\n"
				"    def __init__(self, name, answers): self.name = name; self.answers = answers\n"
				"def _ui_event(event):\n"
				"    def method(self, *args):\n"
				"        ui_log.append(self.name + '.' + event + (str(args) if args else ''))\n"
				"        return self.answers.get(event)\n"
				"    return method\n"
				"for _n in 'OnMouseOverIn OnMouseOverOut OnMouseLeftButtonDown OnMouseLeftButtonUp OnMouseRightButtonDown "
				"OnMouseRightButtonUp OnKeyDown OnKeyUp OnPressEscapeKey OnPressExitKey OnMouseWheelButtonUp "
				"OnMouseWheelButtonDown OnIMEKeyDown OnIMEChangeCodePage DeattachObject OnUpdate'.split():\n"
				"    setattr(UiHandler, _n, _ui_event(_n))\n"
				"left = UiHandler('left', {'OnKeyDown': 1})\n"
				"right = UiHandler('right', {'OnPressExitKey': 1, 'OnMouseWheelButtonDown': 1})\n"));
			m_pkApp = std::make_unique<CPythonApplication>();
			ASSERT_TRUE(static_cast<CMSWindow&>(*m_pkApp).Create("k4 test", 640, 480, platform::CWindow::STYLE_HIDDEN));
			while (CMSApplication::PeekAnyMessage())
				m_pkApp->PumpOneMessage();
			UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
			Add(rkManager, "left", 0, 0);
			Add(rkManager, "right", 320, 0);
			TakeLog();
		}

		void TearDown() override
		{
			UI::CWindowManager::Instance().ReleaseScriptObjects();
			m_pkApp.reset();
		}

		UI::CWindow* Add(UI::CWindowManager& rkManager, const char* c_szName, int x, int y, const char* c_szLayer = "UI")
		{
			UI::CWindow* pkWindow = rkManager.Register(PyDict_GetItemString(client_test::Interpreter().GetMainDict(), c_szName), c_szLayer);
			EXPECT_NE(pkWindow, nullptr);
			if (!pkWindow)
				return nullptr;
			pkWindow->SetSize(300, 300);
			pkWindow->SetPosition(x, y);
			pkWindow->Show();
			return pkWindow;
		}

		void Push(platform::EWindowEventType eType, int x = 0, int y = 0, uint32_t dwButton = 0, uint8_t byScanCode = 0, int iWheel = 0, bool bRepeat = false)
		{
			platform::SWindowEvent kEvent;
			kEvent.eType      = eType;
			kEvent.iX         = x;
			kEvent.iY         = y;
			kEvent.dwButton   = dwButton;
			kEvent.byScanCode = byScanCode;
			kEvent.iWheel     = iWheel;
			kEvent.bRepeat    = bRepeat;
			ASSERT_TRUE(platform::PushWindowEvent(kEvent));
			while (CMSApplication::PeekAnyMessage())
				m_pkApp->PumpOneMessage();
		}

		// The frame reads the pointer from the window layer; the tests place it there.
		void PointerAt(int x, int y) { m_pkApp->ProcessMouseMove(x, y); }

		CUldaPackManager                    m_kPacks;
		CStateManager                       m_kStates;
		std::unique_ptr<CPythonApplication> m_pkApp;
	};

	TEST_F(UiInput, PressesAndReleasesReachTheWindowsUnderThePointer)
	{
		PointerAt(10, 10);
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN, 10, 10, platform::MOUSE_BUTTON_LEFT);
		PointerAt(400, 10);
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_UP, 400, 10, platform::MOUSE_BUTTON_LEFT);	// the capture keeps it
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN, 400, 10, platform::MOUSE_BUTTON_RIGHT);
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_UP, 400, 10, platform::MOUSE_BUTTON_RIGHT);
		EXPECT_EQ(TakeLog(), "left.OnMouseOverIn|left.OnMouseLeftButtonDown|left.OnMouseOverOut|right.OnMouseOverIn|"
		                     "left.OnMouseLeftButtonUp|right.OnMouseRightButtonDown|right.OnMouseRightButtonUp|"
		                     "right.OnMouseRightButtonUp");
		Push(platform::WINDOW_EVENT_MOUSE_WHEEL, 0, 0, 0, 0, -1);	// the last pressed top window takes the wheel
		EXPECT_EQ(TakeLog(), "right.OnMouseWheelButtonDown");
	}

	TEST_F(UiInput, KeysGoThroughTheFramesKeyStep)
	{
		const uint8_t c_byKey = 0x1E;	// A
		Push(platform::WINDOW_EVENT_KEY_DOWN, 0, 0, 0, c_byKey);
		m_pkApp->ProcessQueuedKeys();
		Push(platform::WINDOW_EVENT_KEY_UP, 0, 0, 0, c_byKey);
		m_pkApp->ProcessQueuedKeys();
		const std::string c_strKey = std::to_string(c_byKey);
		EXPECT_EQ(TakeLog(), "right.OnKeyDown(" + c_strKey + ",)|left.OnKeyDown(" + c_strKey + ",)|left.OnKeyUp(" + c_strKey + ",)");
	}

	TEST_F(UiInput, TheCloseRequestIsAWindowsExitKey)
	{
		Push(platform::WINDOW_EVENT_CLOSE_REQUESTED);
		EXPECT_EQ(TakeLog(), "right.OnPressExitKey");
	}

	uint32_t g_dwNow = 0;
	uint32_t FakeClock() { return g_dwNow; }

	// Presses far apart, so that the second is no double click.
	TEST_F(UiInput, OneReleaseIsDroppedWithinHalfASecondOfTheRequest)
	{
		UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
		UI::CWindowManager::SetClock(FakeClock);
		const struct { uint32_t dwRelease; int iAt; const char* c_szLog; } c_akCases[] = {
			{1499, 10, "left.OnMouseLeftButtonDown"}, {1500, 200, "left.OnMouseLeftButtonDown|left.OnMouseLeftButtonUp"}};
		for (const auto& c : c_akCases)
		{
			PointerAt(c.iAt, c.iAt);
			TakeLog();
			g_dwNow = 1000;
			rkManager.OnceIgnoreMouseLeftButtonUpEvent();
			Push(platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN, c.iAt, c.iAt, platform::MOUSE_BUTTON_LEFT);
			g_dwNow = c.dwRelease;
			Push(platform::WINDOW_EVENT_MOUSE_BUTTON_UP, c.iAt, c.iAt, platform::MOUSE_BUTTON_LEFT);
			EXPECT_EQ(TakeLog(), c.c_szLog) << c.dwRelease;
		}
		UI::CWindowManager::SetClock(nullptr);
	}

	TEST_F(UiInput, PressesGiveTheFocusToTheGameUnlessTheChatLineHasIt)
	{
		ASSERT_TRUE(client_test::Interpreter().RunLine("game = UiHandler('game', {})\nchat = UiHandler('chat', {})\n"));
		UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
		UI::CWindow* pkGame = Add(rkManager, "game", 0, 0, "GAME");
		UI::CWindow* pkChat = Add(rkManager, "chat", 0, 400);
		ASSERT_TRUE(pkGame && pkChat);
		pkGame->SetSize(640, 480);
		pkGame->SetName("game");
		pkChat->SetName("Chat Line");
		rkManager.SetFocus(pkChat);
		PointerAt(400, 10);
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN, 400, 10, platform::MOUSE_BUTTON_LEFT);
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_UP, 400, 10, platform::MOUSE_BUTTON_LEFT);
		EXPECT_EQ(rkManager.GetFocus(), pkChat);
		pkChat->SetName("Other Line");
		PointerAt(500, 200);	// far from the first press: no double click
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN, 500, 200, platform::MOUSE_BUTTON_LEFT);
		EXPECT_EQ(rkManager.GetFocus(), pkGame);
		EXPECT_FALSE(rkManager.IsFocusRestorePending());
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_UP, 500, 200, platform::MOUSE_BUTTON_LEFT);
	}

	TEST_F(UiInput, TypedKeysReachTheLockAsKeysAndTheFocusThroughTheIme)
	{
		UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
		const uint8_t c_byKey = 0x1E;	// A
		rkManager.SetFocus(rkManager.GetLayer("UI")->GetChildren().front());	// left
		Push(platform::WINDOW_EVENT_KEY_DOWN, 0, 0, 0, c_byKey);
		Push(platform::WINDOW_EVENT_KEY_UP, 0, 0, 0, c_byKey);
		rkManager.LockWindow(rkManager.GetLayer("UI")->GetChildren().back());	// right
		Push(platform::WINDOW_EVENT_KEY_DOWN, 0, 0, 0, c_byKey);
		Push(platform::WINDOW_EVENT_KEY_UP, 0, 0, 0, c_byKey);
		rkManager.UnlockWindow();
		EXPECT_EQ(TakeLog(), "left.OnIMEKeyDown(65,)|right.OnKeyDown(65,)");
	}

	// A change of the keyboard's input language reaches the focused window (and only it), each time.
	TEST_F(UiInput, AnInputLanguageChangeReachesTheFocusedWindow)
	{
		UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
		rkManager.SetFocus(rkManager.GetLayer("UI")->GetChildren().back());	// right
		Push(platform::WINDOW_EVENT_INPUT_LANGUAGE_CHANGED);
		Push(platform::WINDOW_EVENT_INPUT_LANGUAGE_CHANGED);
		EXPECT_EQ(TakeLog(), "right.OnIMEChangeCodePage|right.OnIMEChangeCodePage");
	}

	TEST_F(UiInput, TheWheelStaysWithThePressedWindowAfterThePointerLeft)
	{
		PointerAt(400, 10);
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN, 400, 10, platform::MOUSE_BUTTON_LEFT);
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_UP, 400, 10, platform::MOUSE_BUTTON_LEFT);
		PointerAt(630, 470);	// over no window
		TakeLog();
		Push(platform::WINDOW_EVENT_MOUSE_WHEEL, 630, 470, 0, 0, -1);
		EXPECT_EQ(TakeLog(), "right.OnMouseWheelButtonDown");
	}

	// Escape skips the hidden "right" and its shown child; the close request goes into them.
	TEST_F(UiInput, EscapeSkipsAHiddenParentTheCloseRequestVisitsIt)
	{
		ASSERT_TRUE(client_test::Interpreter().RunLine("inner = UiHandler('inner', {'OnPressEscapeKey': 1, 'OnPressExitKey': 1})\n"
		                                               "right.answers['OnPressExitKey'] = 0\n"));
		UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
		UI::CWindow* pkRight = rkManager.GetLayer("UI")->GetChildren().back();
		UI::CWindow* pkInner = Add(rkManager, "inner", 0, 0);
		ASSERT_NE(pkInner, nullptr);
		rkManager.SetParent(pkInner, pkRight);
		pkRight->Hide();
		TakeLog();
		const uint8_t c_byEscape = 0x01;
		Push(platform::WINDOW_EVENT_KEY_DOWN, 0, 0, 0, c_byEscape);
		m_pkApp->ProcessQueuedKeys();
		Push(platform::WINDOW_EVENT_KEY_UP, 0, 0, 0, c_byEscape);
		m_pkApp->ProcessQueuedKeys();
		Push(platform::WINDOW_EVENT_CLOSE_REQUESTED);
		EXPECT_EQ(TakeLog(), "left.OnPressEscapeKey|left.OnKeyDown(1,)|left.OnKeyUp(1,)|inner.OnPressExitKey");
	}

	// Each release goes where its key's press went; a repeat is no new press for the key step.
	TEST_F(UiInput, TwoKeysAndARepeatedKey)
	{
		const uint8_t c_byA = 0x1E, c_byS = 0x1F;
		const auto c_fnKey = [this](platform::EWindowEventType eType, uint8_t byKey, bool bRepeat) {
			Push(eType, 0, 0, 0, byKey, 0, bRepeat);
			m_pkApp->ProcessQueuedKeys();
		};
		c_fnKey(platform::WINDOW_EVENT_KEY_DOWN, c_byA, false);	// right declines, left takes it
		ASSERT_TRUE(client_test::Interpreter().RunLine("right.answers['OnKeyDown'] = 1\n"));
		c_fnKey(platform::WINDOW_EVENT_KEY_DOWN, c_byS, false);
		c_fnKey(platform::WINDOW_EVENT_KEY_DOWN, c_byA, true);
		c_fnKey(platform::WINDOW_EVENT_KEY_UP, c_byA, false);
		c_fnKey(platform::WINDOW_EVENT_KEY_UP, c_byS, false);
		EXPECT_EQ(TakeLog(), "right.OnKeyDown(30,)|left.OnKeyDown(30,)|right.OnKeyDown(31,)|left.OnKeyUp(30,)|right.OnKeyUp(31,)");
	}

	// A press on an attached child goes to its movable parent, which follows the pointer and,
	// limited, keeps its right edge on the screen's.
	TEST_F(UiInput, AnAttachedChildMovesItsLimitedParent)
	{
		ASSERT_TRUE(client_test::Interpreter().RunLine("inner = UiHandler('inner', {})\n"));
		UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
		UI::CWindow* pkRight = rkManager.GetLayer("UI")->GetChildren().back();
		pkRight->AddFlag(UI::CWindow::FLAG_MOVABLE | UI::CWindow::FLAG_LIMIT);
		UI::CWindow* pkInner = Add(rkManager, "inner", 10, 10);
		ASSERT_NE(pkInner, nullptr);
		rkManager.SetParent(pkInner, pkRight);
		pkInner->SetSize(20, 20);
		pkInner->AddFlag(UI::CWindow::FLAG_ATTACH);
		pkInner->SetPosition(10, 10);
		PointerAt(335, 15);
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN, 335, 15, platform::MOUSE_BUTTON_LEFT);
		PointerAt(345, 25);
		EXPECT_EQ(pkRight->GetRect().left, 330);
		EXPECT_EQ(pkRight->GetRect().top, 10);
		PointerAt(5000, 25);
		EXPECT_EQ(pkRight->GetRect().right, 640);
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_UP, 5000, 25, platform::MOUSE_BUTTON_LEFT);
		EXPECT_EQ(TakeLog(), "inner.OnMouseOverIn|right.OnMouseLeftButtonDown|inner.OnMouseOverOut|right.OnMouseLeftButtonUp");
	}

	TEST_F(UiInput, ADeclinedRightReleaseDropsTheAttachedIcon)
	{
		ASSERT_TRUE(client_test::Interpreter().RunLine("mouse = UiHandler('mouse', {})\n"));
		UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
		rkManager.SetMouseHandler(PyDict_GetItemString(client_test::Interpreter().GetMainDict(), "mouse"));
		PointerAt(10, 10);
		rkManager.AttachIcon(1, 2, 3, 1, 1);
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN, 10, 10, platform::MOUSE_BUTTON_RIGHT);
		Push(platform::WINDOW_EVENT_MOUSE_BUTTON_UP, 10, 10, platform::MOUSE_BUTTON_RIGHT);
		EXPECT_EQ(TakeLog(), "left.OnMouseOverIn|left.OnMouseRightButtonDown|left.OnMouseRightButtonUp|left.OnMouseRightButtonUp|"
		                     "mouse.DeattachObject");
		EXPECT_EQ(rkManager.IsAttaching(), 0);
		rkManager.SetMouseHandler(nullptr);
	}

	class CSelfDestroying : public UI::CWindow
	{
	public:
		using UI::CWindow::CWindow;
		void OnUpdate() override
		{
			++m_iUpdates;
			UI::CWindowManager::Instance().DestroyWindow(this);
		}
		int m_iUpdates = 0;
	};

	TEST_F(UiInput, AWindowDestroyedInItsOwnUpdateLeavesTheWalkWhole)
	{
		ASSERT_TRUE(client_test::Interpreter().RunLine("after = UiHandler('after', {})\n"));
		UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
		UI::CWindow* pkSelf = rkManager.RegisterWindow(std::make_unique<CSelfDestroying>(nullptr), "UI");
		pkSelf->Show();
		ASSERT_NE(Add(rkManager, "after", 0, 0), nullptr);
		const int& c_riUpdates = static_cast<CSelfDestroying*>(pkSelf)->m_iUpdates;
		ASSERT_EQ(rkManager.GetLayer("UI")->GetChildren().size(), 4u);
		m_pkApp->Process();
		EXPECT_EQ(c_riUpdates, 1);
		m_pkApp->Process();	// deleted by the next frame's update
		EXPECT_EQ(rkManager.GetLayer("UI")->GetChildren().size(), 3u);
		EXPECT_EQ(TakeLog(), "left.OnUpdate|right.OnUpdate|after.OnUpdate|left.OnUpdate|right.OnUpdate|after.OnUpdate");
	}
}

namespace
{
	// The interface drawn at half the client's size (320 x 240 in a 640 x 480 client, as a
	// full-screen window larger than the settings' size gives): every cursor read from the window
	// becomes UI pixels once, and a rectangle handed to the window system becomes client pixels.
	TEST_F(UiInput, AScaledInterfaceTakesTheCursorInItsOwnPixels)
	{
		UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
		PointerAt(0, 0);
		rkManager.SetScreenSize(320, 240);

		// An item on the pointer reaches the right and bottom edges of the UI, not half-way.
		rkManager.AttachIcon(1, 2, 3, 1, 1);
		struct SCase { int iClientX, iClientY, iX, iY; };
		for (const SCase& c_rk : {SCase{600, 400, 300, 200}, SCase{639, 479, 319, 239}, SCase{900, 700, 320, 240}})
		{
			PointerAt(c_rk.iClientX, c_rk.iClientY);
			int32_t iX = 0, iY = 0;
			rkManager.GetMousePosition(iX, iY);
			EXPECT_EQ(iX, c_rk.iX) << c_rk.iClientX;
			EXPECT_EQ(iY, c_rk.iY) << c_rk.iClientY;
		}
		rkManager.DeattachIcon();

		// The input method's caret rectangle, laid out in UI pixels, reaches the window system in
		// client pixels: twice the place and twice the width.
		UI::CTextLine* pkLine = rkManager.RegisterTextLine(nullptr, "UI");
		ASSERT_NE(pkLine, nullptr);
		pkLine->SetPosition(100, 50);
		pkLine->SetSize(100, 20);
		pkLine->Show();
		pkLine->ShowCursor();
		pkLine->UpdateRect();
		rkManager.SetFocus(pkLine);
		int iCaretX = 0, iCaretY = 0, iHeight = 0;
		ASSERT_TRUE(pkLine->GetCaretRect(&iCaretX, &iCaretY, &iHeight));
		CPythonIME::Instance().UpdateTextInputRect();
		int iX = 0, iY = 0, iW = 0, iH = 0;
		ASSERT_TRUE(platform::GetTextInputRect(&iX, &iY, &iW, &iH));
		EXPECT_EQ(iX, iCaretX * 2);
		EXPECT_EQ(iY, iCaretY * 2);
		EXPECT_EQ(iW, 4) << "the caret's two UI pixels";
		EXPECT_EQ(iCaretX, 100);
		(void)iH;	// without a font the text has no height to scale
		rkManager.KillFocus();
		rkManager.DestroyWindow(pkLine);
	}
}
