// Touches through the platform event queue into the application object: the system's finger
// events reach the touch controls numbered 0 to 9, the system makes no mouse events of touches
// (and one it makes anyway is dropped), losing the focus lets go of the fingers, and a tap on a
// window's button clicks it once.
#include "ClientTestSupport.h"

#include "app/PythonApplication.h"
#include "ui/TouchControls.h"
#include "ui/WindowManager.h"
#include "base/UldaPackManager.h"
#include "graphics/StateManager.h"
#include "platform/Window.h"
#include "ui/Button.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
	std::string TakeLog()
	{
		client_test::Interpreter().RunLine("_out = '|'.join(touch_log)\ndel touch_log[:]");
		PyObject* poOut = PyDict_GetItemString(client_test::Interpreter().GetMainDict(), "_out");
		return poOut ? PyUnicode_AsUTF8(poOut) : "<missing>";
	}

	class TouchClient : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_TRUE(client_test::Interpreter().RunLine(
				"touch_log = []\n"
				"class TouchHandler(object):\n"
				"    def __init__(self, name): self.name = name\n"
				"    def __getattr__(self, event):\n"
				"        if event.startswith('__'): raise AttributeError(event)\n"
				"        if event in ('OnUpdate', 'OnRender', 'OnMouseOverIn', 'OnMouseOverOut', 'ShowToolTip', 'HideToolTip'):\n"
				"            raise AttributeError(event)\n"
				"        return lambda *args: touch_log.append(self.name + '.' + event)\n"
				"board = TouchHandler('board')\n"
				"button = TouchHandler('button')\n"));
			m_pkApp = std::make_unique<CPythonApplication>();
			ASSERT_TRUE(static_cast<CMSWindow&>(*m_pkApp).Create("k4 test", 640, 480, platform::CWindow::STYLE_HIDDEN));
			Pump();
			m_pkApp->ProcessMouseMove(0, 0);	// the manager learns the client size
			CTouchControls::Instance().SetEnabled(true);
			TakeLog();
		}

		void TearDown() override
		{
			UI::CWindowManager::Instance().ReleaseScriptObjects();
			m_pkApp.reset();
		}

		void Pump()
		{
			while (CMSApplication::PeekAnyMessage())
				m_pkApp->PumpOneMessage();
		}

		static PyObject* Handler(const char* c_szName)
		{
			return PyDict_GetItemString(client_test::Interpreter().GetMainDict(), c_szName);
		}

		// A finger event as the system sends it: positions are fractions of the window.
		static void PushFinger(Uint32 dwType, SDL_FingerID llFinger, float x, float y)
		{
			SDL_Event kEvent;
			std::memset(&kEvent, 0, sizeof(kEvent));
			kEvent.type             = dwType;
			kEvent.tfinger.touchId  = 7;
			kEvent.tfinger.fingerId = llFinger;
			kEvent.tfinger.x        = x;
			kEvent.tfinger.y        = y;
			kEvent.tfinger.pressure = dwType == SDL_FINGERUP ? 0.0f : 1.0f;
			ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
		}

		CUldaPackManager                    m_kPacks;
		CStateManager                       m_kStates;
		std::unique_ptr<CPythonApplication> m_pkApp;
	};

	TEST_F(TouchClient, FingerEventsReachTheControlsNumberedZeroToNine)
	{
		const char* c_szHint = SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS);
		ASSERT_NE(c_szHint, nullptr);
		EXPECT_STREQ(c_szHint, "0");

		for (int i = 0; i < 11; ++i)
			PushFinger(SDL_FINGERDOWN, 0x5151000000000000LL + i * 31, 0.05f * float(i + 1), 0.5f);
		Pump();
		const CTouchControls& c_rkControls = CTouchControls::Instance();
		for (int i = 0; i < CTouchControls::TOUCH_FINGER_COUNT; ++i)
		{
			const CTouchControls::STouchFinger& c_rkFinger = c_rkControls.GetFinger(i);
			EXPECT_TRUE(c_rkFinger.bActive) << "finger " << i;
			EXPECT_FLOAT_EQ(c_rkFinger.fStartX, 32.0f * float(i + 1)) << "finger " << i;
			EXPECT_FLOAT_EQ(c_rkFinger.fStartY, 240.0f) << "finger " << i;
		}
		// The first finger is the one acting on the interface (no world: never in game).
		EXPECT_EQ(c_rkControls.GetCameraFinger(), 0);
		EXPECT_EQ(c_rkControls.GetFinger(0).iMode, CTouchControls::FINGER_INTERFACE);

		for (int i = 0; i < 11; ++i)
			PushFinger(SDL_FINGERUP, 0x5151000000000000LL + i * 31, 0.05f * float(i + 1), 0.5f);
		Pump();
		for (int i = 0; i < CTouchControls::TOUCH_FINGER_COUNT; ++i)
			EXPECT_FALSE(c_rkControls.GetFinger(i).bActive) << "finger " << i;
	}

	TEST_F(TouchClient, LosingTheFocusLetsGoOfTheFingers)
	{
		PushFinger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
		PushFinger(SDL_FINGERDOWN, 6, 0.6f, 0.5f);
		Pump();
		ASSERT_TRUE(CTouchControls::Instance().GetFinger(1).bActive);
		platform::SWindowEvent kFocus;
		kFocus.eType = platform::WINDOW_EVENT_FOCUS_LOST;
		ASSERT_TRUE(platform::PushWindowEvent(kFocus));
		Pump();
		EXPECT_FALSE(CTouchControls::Instance().GetFinger(0).bActive);
		EXPECT_FALSE(CTouchControls::Instance().GetFinger(1).bActive);
		EXPECT_EQ(CTouchControls::Instance().GetCameraFinger(), -1);
		PushFinger(SDL_FINGERDOWN, 7, 0.1f, 0.1f);		// numbered from 0 again
		Pump();
		EXPECT_TRUE(CTouchControls::Instance().GetFinger(0).bActive);
		EXPECT_FLOAT_EQ(CTouchControls::Instance().GetFinger(0).fStartX, 64.0f);
		PushFinger(SDL_FINGERUP, 7, 0.1f, 0.1f);
		Pump();
	}

	TEST_F(TouchClient, ATapOnAButtonClicksItOnceAndTouchMouseEventsAreDropped)
	{
		UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
		UI::CWindow* pkBoard = rkManager.Register(Handler("board"), "UI");
		ASSERT_NE(pkBoard, nullptr);
		pkBoard->SetSize(300, 200);
		pkBoard->SetPosition(100, 100);
		pkBoard->Show();
		UI::CWindow* pkButton = rkManager.RegisterWindow(std::make_unique<UI::CButton>(Handler("button")), "UI");
		ASSERT_NE(pkButton, nullptr);
		rkManager.SetParent(pkButton, pkBoard);
		pkButton->SetSize(80, 30);
		pkButton->SetPosition(20, 10);
		pkButton->Show();
		pkButton->UpdateRect();
		TakeLog();

		// The mouse events a system makes of a touch come with the touch mouse id: dropped.
		SDL_Event kEvent;
		std::memset(&kEvent, 0, sizeof(kEvent));
		kEvent.type          = SDL_MOUSEBUTTONDOWN;
		kEvent.button.which  = SDL_TOUCH_MOUSEID;
		kEvent.button.button = SDL_BUTTON_LEFT;
		kEvent.button.state  = SDL_PRESSED;
		kEvent.button.x      = 160;
		kEvent.button.y      = 120;
		ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
		kEvent.type         = SDL_MOUSEBUTTONUP;
		kEvent.button.state = SDL_RELEASED;
		ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
		Pump();
		EXPECT_EQ(TakeLog(), "");

		// A tap on the button (160, 120 of 640 x 480): one press and one click.
		PushFinger(SDL_FINGERDOWN, 99, 0.25f, 0.25f);
		PushFinger(SDL_FINGERUP, 99, 0.25f, 0.25f);
		Pump();
		EXPECT_EQ(TakeLog(), "button.DownEvent|button.CallEvent");
	}
}
