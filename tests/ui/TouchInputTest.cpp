// Touch gestures as transcripts: fingers go down, move and up on a fake clock (wrapping too), and
// what the controls send to the application (clicks, keys), ask of the player and write to the
// chat is recorded by fakes of those seams; the camera and the window tree are the real ones.
#include "UiTestSupport.h"

#include "graphics/Camera.h"
#include "script/AbstractApplication.h"
#include "ui/AbstractBackground.h"
#include "ui/AbstractCharacterManager.h"
#include "ui/AbstractChat.h"
#include "ui/AbstractPlayer.h"
#include "ui/Button.h"
#include "ui/MobileConfig.h"
#include "ui/TouchControls.h"
#include "ApplicationStub.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
	// The window manager takes a plain function as its clock, so the time lives in a global that
	// tests move by hand; SetUp puts it back to 1000.
	uint32_t g_dwNow = 1000;
	uint32_t FakeClock() { return g_dwNow; }

	// Emptying the list means each check sees only what happened since the one before; asking
	// twice in a row gives "" the second time.
	std::string Join(std::vector<std::string>& rkLines)
	{
		std::string strOut;
		for (const std::string& c_rstrLine : rkLines)
			strOut += (strOut.empty() ? "" : "|") + c_rstrLine;
		rkLines.clear();
		return strOut;
	}

	// What the controls send the application, as text.
	class CRecordingApplication : public k4test::CApplicationStub
	{
	public:
		// Every event becomes one line in a single list, so the order between buttons and keys is
		// checked as well, as in "button 1 down 400,300|button 1 up 400,300".
		void SubmitInputEvent(const platform::SWindowEvent& c_rkEvent) override
		{
			char szLine[64];
			switch (c_rkEvent.eType)
			{
				case platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN:
				case platform::WINDOW_EVENT_MOUSE_BUTTON_UP:
					std::snprintf(szLine, sizeof(szLine), "button %u %s %d,%d", c_rkEvent.dwButton,
					              c_rkEvent.eType == platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN ? "down" : "up", c_rkEvent.iX, c_rkEvent.iY);
					break;
				case platform::WINDOW_EVENT_KEY_DOWN:
				case platform::WINDOW_EVENT_KEY_UP:
					// A virtual key also goes to the text editing (with its character for Enter).
					if (c_rkEvent.byVirtualKey != 0)
						std::snprintf(szLine, sizeof(szLine), "key %u %s vkey %u", c_rkEvent.byScanCode,
						              c_rkEvent.eType == platform::WINDOW_EVENT_KEY_DOWN ? "down" : "up", c_rkEvent.byVirtualKey);
					else
						std::snprintf(szLine, sizeof(szLine), "key %u %s", c_rkEvent.byScanCode,
						              c_rkEvent.eType == platform::WINDOW_EVENT_KEY_DOWN ? "down" : "up");
					break;
				default: std::snprintf(szLine, sizeof(szLine), "event %u", static_cast<uint32_t>(c_rkEvent.eType)); break;
			}
			kLog.push_back(szLine);
		}
		// Pointer moves go to a list of their own, which keeps them out of the expected click
		// texts.
		void WarpCursor(int32_t iX, int32_t iY) override { kWarps.push_back(std::to_string(iX) + "," + std::to_string(iY)); }

		std::vector<std::string> kLog;
		std::vector<std::string> kWarps;
	};

	struct SFakeCharacter
	{
		SCharacterState kState;
		float           fDistance = 0.0f;
		bool            bAttackable = false;
	};

	// A player, a map and characters as a world in play would give them.
	class CFakeWorld : public IAbstractPlayer, public IAbstractCharacterManager, public IAbstractChat, public IBackground
	{
	public:
		// One object answers for four interfaces, so movement, targets and chat lines share one
		// log in the order they happen.
		bool     HasMainCharacter() override                   { return bMainCharacter; }
		uint32_t GetMainCharacterIndex() override              { return 2; }
		uint32_t GetStatus(uint32_t dwType) override           { return dwType == POINT_HP ? dwHP : 0; }
		void     SetTouchMoveDirection(bool bActive, float f) override { Log(bActive ? "direction on " + Degrees(f) : "direction off"); }
		bool     MoveToTouchDirection(float f) override        { Log("move " + Degrees(f)); return true; }
		void     EndKeyWalkingImmediately() override           { Log("end walk"); }
		uint32_t GetTargetVID() override                       { return dwTarget; }
		// The target is stored as well as logged: stepping to the next candidate starts from what
		// GetTargetVID then answers.
		void     SetTarget(uint32_t dwVID, bool) override      { dwTarget = dwVID; Log("target " + std::to_string(dwVID)); }
		void     AttackTarget(uint32_t dwVID, int) override    { Log("attack " + std::to_string(dwVID)); }
		// The count check comes first because operator[] would insert an empty character for an
		// unknown number and change the list the next call returns.
		float    GetCharacterDistance(uint32_t dwVID) override { return kCharacters.count(dwVID) ? kCharacters[dwVID].fDistance : 0.0f; }
		bool     IsAttackableInstance(uint32_t, uint32_t dwVID) override { return kCharacters.count(dwVID) && kCharacters[dwVID].bAttackable; }
		int      GetMouseFunction(int) override                { return 0; }
		void     SetMouseFunction(int iButton, int iFunction) override { Log("mouse function " + std::to_string(iButton) + " " + std::to_string(iFunction)); }
		int      GetQuickPage() override                       { return iPage; }
		void     SetQuickPage(int i) override                  { iPage = i; Log("page " + std::to_string(i)); }
		// Items, skills and slot contents are empty in this world: the tests look at the keys a
		// slot sends, not at what it holds.
		bool     GetLocalQuickSlotData(int, int*, int*) override { return false; }
		int      LocalQuickSlotIndexToGlobalQuickSlotIndex(int i) override { return iPage * 8 + i; }
		void     RequestDeleteGlobalQuickSlot(int i) override  { Log("delete quick slot " + std::to_string(i)); }
		uint32_t GetItemIndex(int, int) override               { return 0; }
		uint32_t GetItemCount(int, int) override               { return 0; }
		int32_t  GetItemRuvakSocket(int, int, int) override    { return 0; }
		bool     IsSkillActive(int) override                   { return false; }
		uint32_t GetSkillIndex(int) override                   { return 0; }
		int      GetSkillGrade(int) override                   { return 0; }
		float    GetSkillRemainingCoolTime(int) override       { return 0.0f; }
		bool     GetSkillSlotIndex(uint32_t, uint32_t*) override { return false; }
		int      GetSkillLevel(int) override                   { return 0; }

		// The map hands the numbers out in ascending order, not by distance, so a list stepped
		// from near to far shows that the controls did the ordering.
		void     GetInstanceVIDs(std::vector<uint32_t>* pkVIDs) override
		{
			pkVIDs->clear();
			for (const auto& c_rkPair : kCharacters)
				pkVIDs->push_back(c_rkPair.first);
		}
		bool     GetInstanceState(uint32_t dwVID, SCharacterState* pkState) override
		{
			if (!kCharacters.count(dwVID))
				return false;
			*pkState = kCharacters[dwVID].kState;
			return true;
		}
		uint32_t GetMainInstanceVID() override                 { return 2; }

		void     AppendChat(int iType, const char* c_szText) override { Log("chat " + std::to_string(iType) + " " + c_szText); }
		bool     IsMapReady() override                         { return bMapReady; }
		bool     IsBlock(int, int) override                    { return false; }
		const char* GetCurrentMapName() override               { return ""; }

		void Log(const std::string& c_rstrLine) { kLog.push_back(c_rstrLine); }
		// Whole degrees absorb the error of turning angles into rounded pixels and back, so a
		// stick at 3.1 prints as "3".
		static std::string Degrees(float f) { char sz[16]; std::snprintf(sz, sizeof(sz), "%.0f", f); return sz; }

		bool     bMainCharacter = true;
		bool     bMapReady      = true;
		uint32_t dwHP           = 100;
		uint32_t dwTarget       = 0;
		int      iPage          = 0;
		std::map<uint32_t, SFakeCharacter> kCharacters;
		std::vector<std::string> kLog;
	};

	// The tests drive the real control set through OnTouchEvent and read back what the fakes
	// logged. Nothing runs by itself: time and per-frame work move on when a test says so.
	class TouchInputTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			g_dwNow = 1000;
			UI::CWindowManager::SetClock(FakeClock);
			std::remove("touch_input_test.cfg");
			// The tests save and load under a name of their own. A file left by a broken run is
			// deleted first, and TearDown restores "touch.cfg", because the name is static and
			// would carry over into other tests.
			CTouchControls::SetConfigFileName("touch_input_test.cfg");
			m_kCameras.CreateCamera(CCameraManager::DEFAULT_CAMERA);
			m_kCameras.SetCurrentCamera(CCameraManager::DEFAULT_CAMERA);
			// The eye starts about 1044 units from the target (1000 back, 300 up), the distance
			// that pinches are measured against.
			Camera().SetViewParams(SVector3{0.0f, -1000.0f, 300.0f}, SVector3{0.0f, 0.0f, 0.0f}, SVector3{0.0f, 0.0f, 1.0f});
			m_kControls.ResetLayout();
			m_kControls.SetEnabled(true);
			m_kControls.SetRipple(false);
		}

		void TearDown() override
		{
			// Switching off lets go of any finger a failed test left down, while the fakes it
			// reports to still exist.
			m_kControls.SetEnabled(false);
			m_kControls.ReleaseScriptObjects();
			// The setting outlives the fixture; one test turns it off and might stop before
			// turning it on again.
			SetMobileConfig("MENU_DAMAGE_CLOSE", 1.0f);
			CTouchControls::SetConfigFileName("touch.cfg");
			std::remove("touch_input_test.cfg");
		}

		CCamera& Camera() { return *m_kCameras.GetCurrentCamera(); }

		// The game window under everything, as in play.
		UI::CWindow* AddGameWindow()
		{
			// It fills the 800 x 600 client, so a point that no control or dialog takes falls on
			// it and counts as the world.
			UI::CWindow* pkGame = m_kUi.Add("game", 0, 0, 800, 600, "GAME");
			pkGame->UpdateRect();
			return pkGame;
		}

		void Touch(platform::EWindowEventType eType, int iFinger, float x, float y, bool bCancelled = false)
		{
			platform::SWindowEvent kEvent;
			kEvent.eType      = eType;
			kEvent.iFinger    = iFinger;
			// Events carry whole pixels while control centres may not be whole, so coordinates are
			// rounded here and expected texts must round the same way.
			kEvent.iX         = static_cast<int32_t>(std::lround(x));
			kEvent.iY         = static_cast<int32_t>(std::lround(y));
			kEvent.bCancelled = bCancelled;
			m_kControls.OnTouchEvent(kEvent);
		}
		void Down(int iFinger, float x, float y) { Touch(platform::WINDOW_EVENT_TOUCH_DOWN, iFinger, x, y); }
		void Move(int iFinger, float x, float y) { Touch(platform::WINDOW_EVENT_TOUCH_MOVE, iFinger, x, y); }
		void Up(int iFinger, float x, float y, bool bCancelled = false) { Touch(platform::WINDOW_EVENT_TOUCH_UP, iFinger, x, y, bCancelled); }
		// Wait moves the clock alone, as if no frame ran; Frame also runs the per-frame update. A
		// test picks Wait to show that a release judges the elapsed time itself.
		void Wait(uint32_t dwMs) { g_dwNow += dwMs; }
		void Frame(uint32_t dwMs) { Wait(dwMs); m_kControls.UpdateHold(); }

		// A control's centre and radius in pixels (800 x 600).
		float CX(int i) const { return m_kControls.GetControl(i).fX * 800.0f; }
		float CY(int i) const { return m_kControls.GetControl(i).fY * 600.0f; }
		// A radius is a share of the height only, so that a circle stays round on a wide screen.
		float CR(int i) const { return m_kControls.GetControl(i).fRadius * 600.0f; }
		void  Tap(int i) { Down(0, CX(i), CY(i)); Wait(50); Up(0, CX(i), CY(i)); }

		std::string Sent()   { return Join(m_kApp.kLog); }
		std::string Player() { return Join(m_kWorld.kLog); }

		// Members are destroyed from the last to the first, so the controls go before the camera,
		// the fakes and the window tree they use.
		k4test::SUiFixture     m_kUi;
		CRecordingApplication  m_kApp;
		CFakeWorld             m_kWorld;
		CCameraManager         m_kCameras;
		CTouchControls         m_kControls;
	};

	// ---- the world: taps, long taps, drags, pinches ----

	TEST_F(TouchInputTest, ATapOnTheWorldClicksALongOneRightClicksADragTurnsTheCamera)
	{
		AddGameWindow();
		struct SCase { const char* c_szName; uint32_t dwHold; float fDX; const char* c_szSent; };
		// The limits show in the numbers: 550 ms turns the click into button 3, and a move of 10
		// pixels is still a tap that clicks where the finger was lifted, at 410. A drag of 50
		// clicks nothing.
		const SCase c_akCases[] = {
			{"short tap",       100,  0.0f, "button 1 down 400,300|button 1 up 400,300"},
			{"held long",       550,  0.0f, "button 3 down 400,300|button 3 up 400,300"},
			{"drag",            100, 50.0f, ""},
			{"small wobble",    100, 10.0f, "button 1 down 410,300|button 1 up 410,300"},
		};
		for (const SCase& c_rkCase : c_akCases)
		{
			// The roll is read again for each case because the drag leaves the camera turned for
			// the cases after it.
			const float c_fRoll = Camera().GetRoll();
			Down(0, 400.0f, 300.0f);
			Wait(c_rkCase.dwHold);
			if (c_rkCase.fDX != 0.0f)
			{
				// The drag comes in two moves, 25 and then 50 pixels from the start. The first
				// already passes 14, and the full 50 must count: 50 x 0.3 is a turn of 15 degrees.
				Move(0, 400.0f + c_rkCase.fDX * 0.5f, 300.0f);
				Move(0, 400.0f + c_rkCase.fDX, 300.0f);
			}
			Up(0, 400.0f + c_rkCase.fDX, 300.0f);
			EXPECT_EQ(Sent(), c_rkCase.c_szSent) << c_rkCase.c_szName;
			if (c_rkCase.fDX > 14.0f)	// TAP_MOVE: the turn starts with the move that passes it
				EXPECT_NEAR(std::fabs(Camera().GetRoll() - c_fRoll), c_rkCase.fDX * 0.3f, 0.01f) << c_rkCase.c_szName;
			else
				EXPECT_FLOAT_EQ(Camera().GetRoll(), c_fRoll) << c_rkCase.c_szName;
			EXPECT_EQ(m_kControls.GetCameraFinger(), -1) << c_rkCase.c_szName;
			Wait(1000);
		}
		// The pointer went to each finger, in the window layer too.
		EXPECT_FALSE(m_kApp.kWarps.empty());
		EXPECT_EQ(m_kApp.kWarps.front(), "400,300");
	}

	TEST_F(TouchInputTest, ASecondFingerZoomsByTheRatioOfTheDistances)
	{
		AddGameWindow();
		const float c_fDistance = Camera().GetDistance();
		Down(0, 300.0f, 300.0f);
		// The second finger starts the pinch 200 pixels from the first; the zoom follows the ratio
		// of that distance to the present one.
		Down(1, 500.0f, 300.0f);
		EXPECT_TRUE(m_kControls.IsCameraActive());
		Move(1, 400.0f, 300.0f);		// 200 -> 100: the eye goes twice as far
		EXPECT_NEAR(Camera().GetDistance(), 2.0f * c_fDistance, 0.01f * c_fDistance);
		Move(1, 500.0f, 300.0f);		// and back
		EXPECT_NEAR(Camera().GetDistance(), c_fDistance, 0.01f * c_fDistance);
		Up(1, 500.0f, 300.0f);
		Up(0, 300.0f, 300.0f);
		EXPECT_EQ(Sent(), "");			// a pinch clicks nothing
	}

	TEST_F(TouchInputTest, FingersAboveNineAndEventsWhileDisabledAreIgnored)
	{
		AddGameWindow();
		Down(10, 400.0f, 300.0f);
		Up(10, 400.0f, 300.0f);
		m_kControls.SetEnabled(false);
		Down(0, 400.0f, 300.0f);
		Up(0, 400.0f, 300.0f);
		EXPECT_EQ(Sent(), "");
		EXPECT_EQ(m_kControls.GetCameraFinger(), -1);
	}

	TEST_F(TouchInputTest, ATouchTakenAwayByTheSystemClicksNothing)
	{
		AddGameWindow();
		Down(0, 400.0f, 300.0f);
		Up(0, 400.0f, 300.0f, true);
		// The list lies over the game window, and a point 100 below its top holds its press back.
		// Cancelling must drop that press too, or the click would come out on lifting.
		m_kUi.Add("list", 0, 0, 300, 300, "UI");
		Down(0, 100.0f, 100.0f);		// a press that waits
		Up(0, 100.0f, 100.0f, true);
		EXPECT_EQ(Sent(), "");
	}

	// ---- the joystick ----

	TEST_F(TouchInputTest, TheJoystickWalksUpAndLeftOutsideTheDeadZone)
	{
		AddGameWindow();
		const float x = CX(CTouchControls::CONTROL_JOYSTICK), y = CY(CTouchControls::CONTROL_JOYSTICK), r = CR(CTouchControls::CONTROL_JOYSTICK);
		struct SCase { const char* c_szName; float fDX, fDY; const char* c_szPlayer; };
		// Offsets are in radii from the centre. Angles grow to the left from straight up, so left
		// is 90 and right 270. The dead zone case has a length of about 0.14.
		const SCase c_akCases[] = {
			{"up",        0.0f, -0.5f, "direction on 0|move 0"},
			{"left",     -0.5f,  0.0f, "direction on 90|move 90"},
			{"down",      0.0f,  1.2f, "direction on 180|move 180"},		// beyond the rim: length 1
			{"right",     0.7f,  0.0f, "direction on 270|move 270"},
			{"dead zone", 0.1f, -0.1f, "direction off"},
		};
		for (const SCase& c_rkCase : c_akCases)
		{
			Down(0, x + c_rkCase.fDX * r, y + c_rkCase.fDY * r);
			EXPECT_EQ(Player(), c_rkCase.c_szPlayer) << c_rkCase.c_szName;
			Up(0, x + c_rkCase.fDX * r, y + c_rkCase.fDY * r);
			// Lifting ends a walk only if one was started; from the dead zone it just switches the
			// direction off.
			const bool c_bWalked = std::string(c_rkCase.c_szPlayer) != "direction off";
			EXPECT_EQ(Player(), c_bWalked ? "direction off|end walk" : "direction off") << c_rkCase.c_szName;
			// Starting from 1 shows that the call wrote both zeros itself.
			float fX = 1.0f, fY = 1.0f;
			m_kControls.__GetJoystickVector(fX, fY);
			EXPECT_EQ(fX, 0.0f);
			EXPECT_EQ(fY, 0.0f);
		}
		EXPECT_EQ(Sent(), "");
	}

	TEST_F(TouchInputTest, TheJoystickResendsOnlyPastFourDegreesOr200Ms)
	{
		AddGameWindow();
		const float x = CX(CTouchControls::CONTROL_JOYSTICK), y = CY(CTouchControls::CONTROL_JOYSTICK), r = CR(CTouchControls::CONTROL_JOYSTICK);
		// Minus on both terms because angles grow to the left and screen y grows downward. At 0.8
		// of the radius the stick is well outside the dead zone.
		auto at = [&](float fDegrees) {
			const float c_fRad = fDegrees * 3.14159265f / 180.0f;
			Move(0, x - std::sin(c_fRad) * 0.8f * r, y - std::cos(c_fRad) * 0.8f * r);
		};
		Down(0, x, y - 0.8f * r);
		EXPECT_EQ(Player(), "direction on 0|move 0");
		Wait(50);
		at(3.0f);						// within 4 degrees and 200 ms: the direction only
		EXPECT_EQ(Player(), "direction on 3");
		Wait(50);
		at(5.0f);						// past 4 degrees from the last sent (0)
		EXPECT_EQ(Player(), "direction on 5|move 5");
		// After this wait the last sent move is 150 ms old and points to 5, and 362 is the same as
		// 2, so neither limit is passed.
		Wait(150);
		at(362.0f);						// 3 degrees back across nothing (2 and 5), 150 ms on
		EXPECT_EQ(Player(), "direction on 2");
		// No finger moves here: the per-frame update renews the walk of a stick held still, 351 ms
		// after the move sent at 5 degrees.
		Frame(201);						// more than 200 ms since the last send: again
		EXPECT_EQ(Player(), "direction on 2|move 2");
		m_kControls.SetMoveLocked(true);
		EXPECT_EQ(Player(), "direction off|end walk");
		Frame(20);						// locked: the stick stays still
		EXPECT_EQ(Player(), "direction off");
		m_kControls.SetMoveLocked(false);
		// The walk ended with the lock, so lifting the finger sends no second "end walk".
		Up(0, x, y - 0.8f * r);
		EXPECT_EQ(Player(), "direction off");
	}

	TEST_F(TouchInputTest, TheJoystickLetsGoWhenTheGameEnds)
	{
		AddGameWindow();
		Down(0, CX(CTouchControls::CONTROL_JOYSTICK), CY(CTouchControls::CONTROL_JOYSTICK) - CR(CTouchControls::CONTROL_JOYSTICK) * 0.5f);
		Player();
		m_kWorld.bMapReady = false;
		Frame(16);
		EXPECT_EQ(Player(), "direction off|end walk");
		EXPECT_FALSE(m_kControls.GetFinger(0).bActive);
	}

	// ---- control actions ----

	TEST_F(TouchInputTest, ControlsSendTheirKeysAsScanCodes)
	{
		AddGameWindow();
		struct SCase { int iControl; const char* c_szSent; };
		// The fifth slot starts a new run of keys: 59 for it, 60 for the sixth and 62 for the
		// eighth, while the first slot sends 2.
		const SCase c_akCases[] = {
			{CTouchControls::CONTROL_ATTACK,   "key 57 down|key 57 up"},
			{CTouchControls::CONTROL_SLOT1,    "key 2 down|key 2 up"},
			{CTouchControls::CONTROL_SLOT1 + 4, "key 59 down|key 59 up"},
			{CTouchControls::CONTROL_SLOT8,    "key 62 down|key 62 up"},
			{CTouchControls::CONTROL_PICKUP,   "key 41 down|key 41 up"},
			{CTouchControls::CONTROL_MOUNT,    "key 29 down|key 34 down|key 34 up|key 29 up"},
			{CTouchControls::CONTROL_M_CHAT_L, "key 28 down vkey 13|key 28 up"},
			{CTouchControls::CONTROL_M_INVENTORY, "key 23 down|key 23 up"},
		};
		for (const SCase& c_rkCase : c_akCases)
		{
			Down(0, CX(c_rkCase.iControl), CY(c_rkCase.iControl));
			// Checked between press and release, since the finished key text alone would not show
			// that the control was held.
			EXPECT_TRUE(m_kControls.__IsControlHeld(c_rkCase.iControl)) << c_rkCase.iControl;
			Wait(30);
			Up(0, CX(c_rkCase.iControl), CY(c_rkCase.iControl));
			EXPECT_EQ(Sent(), c_rkCase.c_szSent) << c_rkCase.iControl;
		}
		Tap(CTouchControls::CONTROL_PAGE);
		EXPECT_EQ(Player(), "page 1");
		Tap(CTouchControls::CONTROL_ATKMODE);
		Tap(CTouchControls::CONTROL_ATKMODE);
		// Each tap toggles: the first sets function 5 for button 0, the second sets it back to 0,
		// and both say so in the chat. The texts use a one-byte encoding, hence the escapes.
		EXPECT_EQ(Player(), "mouse function 0 5|chat 1 Otomatik sald\xFDr\xFD a\xE7\xFDld\xFD.|"
		                    "mouse function 0 0|chat 1 Otomatik sald\xFDr\xFD kapand\xFD.");
		EXPECT_EQ(Sent(), "");
	}

	TEST_F(TouchInputTest, TheMountPairIsReleasedInReverseWhenTheFingerIsTakenAway)
	{
		AddGameWindow();
		Down(3, CX(CTouchControls::CONTROL_MOUNT), CY(CTouchControls::CONTROL_MOUNT));
		// No up event comes, so hiding must itself release what the press sent; otherwise both
		// keys would stay down in the game.
		m_kControls.SetHidden(true);	// hiding lets go of the controls held
		EXPECT_EQ(Sent(), "key 29 down|key 34 down|key 34 up|key 29 up");
		EXPECT_FALSE(m_kControls.GetFinger(3).bActive);
	}

	TEST_F(TouchInputTest, TheTargetControlStepsOutwardThroughTheCandidates)
	{
		AddGameWindow();
		auto add = [&](uint32_t dwVID, float fDistance, bool bEnemy, bool bDead = false, bool bPC = false, bool bAttackable = false) {
			SFakeCharacter kCharacter;
			kCharacter.kState.bEnemy      = bEnemy;
			kCharacter.kState.bDead       = bDead;
			kCharacter.kState.bPC         = bPC;
			kCharacter.kState.bTargetable = !bDead;
			kCharacter.fDistance          = fDistance;
			kCharacter.bAttackable        = bAttackable;
			m_kWorld.kCharacters[dwVID] = kCharacter;
		};
		add(2, 0.0f, true);					// the main character
		add(5, 500.0f, true);
		add(6, 200.0f, true);
		add(7, 100.0f, true, true);			// dead
		add(8, 50.0f, false, false, true);	// a player it may not attack
		add(9, 3500.0f, true);				// out of range
		// Not an enemy, but the player may attack it, so it is a candidate, unlike 8.
		add(10, 900.0f, false, false, true, true);
		// Each tap goes one step out from the current target: 6 at 200, 5 at 500, 10 at 900, then
		// round to 6. Numbers 8 and 7 are nearer but do not qualify, and 9 is too far.
		Tap(CTouchControls::CONTROL_TARGET);
		Tap(CTouchControls::CONTROL_TARGET);
		Tap(CTouchControls::CONTROL_TARGET);
		Tap(CTouchControls::CONTROL_TARGET);	// past the farthest: the nearest again
		EXPECT_EQ(Player(), "target 6|target 5|target 10|target 6");

		// Attack mode is switched on directly and its lines dropped. With it on, a new target is
		// also attacked; the step goes from 6 to 5.
		m_kControls.__PressControl(CTouchControls::CONTROL_ATKMODE, true);
		Player();
		Tap(CTouchControls::CONTROL_TARGET);
		EXPECT_EQ(Player(), "target 5|attack 5");

		m_kWorld.kCharacters.clear();
		Tap(CTouchControls::CONTROL_TARGET);
		// The first line comes at 0 ms, the second tap at 1050 and the third at 1700. The silent
		// tap must not restart the 1500 ms, or the third, 650 later, would say nothing.
		Wait(1000);
		Tap(CTouchControls::CONTROL_TARGET);	// within 1500 ms: no second line
		Wait(600);
		Tap(CTouchControls::CONTROL_TARGET);
		EXPECT_EQ(Player(), "chat 1 G\xF6r\xFC\xFE alan\xFDnda hedef yok.|chat 1 G\xF6r\xFC\xFE alan\xFDnda hedef yok.");
	}

	TEST_F(TouchInputTest, HiddenOrSuppressedControlsCannotBeHit)
	{
		AddGameWindow();
		for (int i = 0; i < 2; ++i)
		{
			if (i == 0)
				m_kControls.SetHidden(true);
			else
			{
				// Shown again first, so that suppression alone is what keeps the control from
				// being hit.
				m_kControls.SetHidden(false);
				m_kControls.SetSuppressed(true);
			}
			EXPECT_EQ(m_kControls.__HitTest(CX(CTouchControls::CONTROL_ATTACK), CY(CTouchControls::CONTROL_ATTACK), true), -1);
			Down(0, CX(CTouchControls::CONTROL_ATTACK), CY(CTouchControls::CONTROL_ATTACK));
			Wait(50);
			Up(0, CX(CTouchControls::CONTROL_ATTACK), CY(CTouchControls::CONTROL_ATTACK));
			Wait(1000);
			char szClick[96];
			const int x = int(std::lround(CX(CTouchControls::CONTROL_ATTACK))), y = int(std::lround(CY(CTouchControls::CONTROL_ATTACK)));
			std::snprintf(szClick, sizeof(szClick), "button 1 down %d,%d|button 1 up %d,%d", x, y, x, y);
			EXPECT_EQ(Sent(), szClick) << i;	// on the world instead
		}
	}

	TEST_F(TouchInputTest, ADoubleTapWhileHiddenSendsTheShowKey)
	{
		AddGameWindow();
		m_kControls.SetHidden(true);
		Down(0, 400.0f, 300.0f);
		Up(0, 400.0f, 300.0f);
		Wait(300);
		// This is 300 ms and about 11 pixels from the first tap, close enough for a double. The
		// first has already clicked, because on lifting it a second tap is not known yet; the
		// second sends the key in place of a click.
		Down(0, 410.0f, 305.0f);
		Up(0, 410.0f, 305.0f);
		EXPECT_EQ(Sent(), "button 1 down 400,300|button 1 up 400,300|key 65 down|key 65 up");
		Wait(100);
		Down(0, 400.0f, 300.0f);		// a third tap starts again
		Up(0, 400.0f, 300.0f);
		Wait(450);
		Down(0, 400.0f, 300.0f);		// too late for a double
		Up(0, 400.0f, 300.0f);
		Wait(100);
		Down(0, 500.0f, 300.0f);		// too far for a double
		Up(0, 500.0f, 300.0f);
		EXPECT_EQ(Sent(), "button 1 down 400,300|button 1 up 400,300|button 1 down 400,300|button 1 up 400,300|"
		                  "button 1 down 500,300|button 1 up 500,300");
		m_kControls.SetHidden(false);
		Down(0, 400.0f, 300.0f);
		Up(0, 400.0f, 300.0f);
		Wait(100);
		Down(0, 400.0f, 300.0f);		// shown: two clicks
		Up(0, 400.0f, 300.0f);
		EXPECT_EQ(Sent(), "button 1 down 400,300|button 1 up 400,300|button 1 down 400,300|button 1 up 400,300");
	}

	// ---- the interface: pending presses, scrolling, snapping, long presses ----

	TEST_F(TouchInputTest, APressUnderTouchScrollWaitsAndAVerticalDragScrollsInSteps)
	{
		// The list takes the wheel and the item on it returns 0, so a scroll begun on the item
		// must travel up to the list.
		UI::CWindow* pkList = m_kUi.Add("list", 100, 100, 300, 300, "UI", "{'OnMouseWheelButtonUp': 1, 'OnMouseWheelButtonDown': 1}");
		pkList->AddFlag(UI::CWindow::FLAG_TOUCH_SCROLL);
		UI::CWindow* pkButton = m_kUi.kManager.RegisterWindow(std::make_unique<UI::CButton>(k4test::NewHandler("item", "{'OnMouseWheelButtonUp': 0, 'OnMouseWheelButtonDown': 0}")), "UI");
		m_kUi.kManager.SetParent(pkButton, pkList);
		pkButton->SetSize(200, 40);
		pkButton->SetPosition(20, 20);
		pkButton->Show();
		// The item ends up at 120,120 to 320,160, so the touches at 200,140 fall on it.
		pkList->UpdateRect();
		pkButton->UpdateRect();
		k4test::TakeLog();

		Down(0, 200.0f, 140.0f);			// on the item: the press waits
		EXPECT_EQ(Sent(), "");
		Move(0, 200.0f, 150.0f);			// not yet moved (TAP_MOVE 14)
		// A step is 16 pixels and the remainder carries over: 20 leaves 4, then 30 + 4 leaves 2,
		// then -20 + 2 is -18. Without the carry the 30 would give one step.
		Move(0, 202.0f, 160.0f);			// 20 down: one step up, 4 left over
		EXPECT_EQ(m_kControls.GetFinger(0).iMode, CTouchControls::FINGER_SCROLL);
		Move(0, 202.0f, 190.0f);			// 34: two more steps, 2 left over
		Move(0, 202.0f, 170.0f);			// -18: one step down
		Up(0, 202.0f, 170.0f);
		EXPECT_EQ(Sent(), "");
		std::string strLog = k4test::TakeLog();
		std::string strWheels;
		// The searched text is 23 characters long, so what follows is "Up" or "Down". Counting the
		// list's own lines leaves out those of the item, which passes the wheel on.
		for (size_t i = 0; (i = strLog.find("list.OnMouseWheelButton", i)) != std::string::npos; i += 23)
			strWheels += strLog.substr(i + 23, strLog.compare(i + 23, 2, "Up") == 0 ? 2 : 4) + " ";
		EXPECT_EQ(strWheels, "Up Up Up Down ");

		Down(0, 200.0f, 140.0f);			// a tap: down and up at the start once lifted
		Wait(100);
		Up(0, 201.0f, 141.0f);
		EXPECT_EQ(Sent(), "button 1 down 200,140|button 1 up 200,140");

		Down(0, 200.0f, 140.0f);			// held: a right click, nothing on release
		Frame(549);
		EXPECT_EQ(Sent(), "");
		Frame(1);
		Up(0, 200.0f, 140.0f);
		EXPECT_EQ(Sent(), "button 3 down 200,140|button 3 up 200,140");

		Down(0, 200.0f, 140.0f);			// sideways: the press goes out at the start
		Move(0, 230.0f, 141.0f);
		Up(0, 230.0f, 141.0f);
		EXPECT_EQ(Sent(), "button 1 down 200,140|button 1 up 230,141");
	}

	TEST_F(TouchInputTest, APressNearTheTopOfAWindowGoesOutAtOnce)
	{
		m_kUi.Add("board", 100, 100, 300, 300, "UI")->UpdateRect();
		Down(0, 200.0f, 110.0f);			// 10 below the top (a title bar): no wait
		EXPECT_EQ(Sent(), "button 1 down 200,110");
		Up(0, 200.0f, 110.0f);
		Down(0, 200.0f, 126.0f);			// 26 below: it waits
		// Only the release of the first press has been sent; the second press comes out together
		// with its own release.
		EXPECT_EQ(Sent(), "button 1 up 200,110");
		Up(0, 200.0f, 126.0f);
		EXPECT_EQ(Sent(), "button 1 down 200,126|button 1 up 200,126");
	}

	TEST_F(TouchInputTest, ATouchNearAButtonSnapsToItsCentre)
	{
		for (const char* c_szBoard : {"board", "nosnap_board"})
		{
			// The same layout is tried twice: a name beginning with "nosnap_" must keep the touch
			// where it was.
			UI::CWindow* pkBoard = m_kUi.Add(c_szBoard, 0, 0, 400, 400, "UI");
			UI::CWindow* pkButton = m_kUi.kManager.RegisterWindow(std::make_unique<UI::CButton>(k4test::NewHandler("ok")), "UI");
			m_kUi.kManager.SetParent(pkButton, pkBoard);
			pkButton->SetSize(40, 20);
			// The button covers 100 to 140 across and 10 to 30 down, so its centre is 120,20.
			pkButton->SetPosition(100, 10);
			pkButton->Show();
			pkBoard->UpdateRect();
			pkButton->UpdateRect();
			// 8 below the button's bottom: the second ring (2 x 5.5 x 600 / 768 = 8.6) reaches it.
			Down(0, 120.0f, 38.0f);
			Up(0, 120.0f, 38.0f);
			const bool c_bSnaps = std::string(c_szBoard) == "board";
			EXPECT_EQ(Sent(), c_bSnaps ? "button 1 down 120,20|button 1 up 120,20" : "button 1 down 120,38|button 1 up 120,38") << c_szBoard;
			// The board is removed so that it does not lie with the next one;
			// DestroyPendingWindows finishes what DestroyWindow queued.
			m_kUi.kManager.DestroyWindow(pkBoard);
			m_kUi.kManager.DestroyPendingWindows();
		}
		UI::CWindow* pkBoard = m_kUi.Add("far", 0, 0, 400, 400, "UI");
		pkBoard->UpdateRect();
		Down(0, 120.0f, 38.0f);				// nothing within four rings
		Up(0, 120.0f, 38.0f);
		EXPECT_EQ(Sent(), "button 1 down 120,38|button 1 up 120,38");
	}

	TEST_F(TouchInputTest, PointsAreConvertedBetweenClientAndInterfacePixels)
	{
		// The scripts' interface at 400 x 300 on an 800 x 600 client: picking at half the point.
		m_kUi.kManager.SetScreenSize(400, 300);
		// In client pixels the board reaches 400 across. Without the conversion, x 300 would lie
		// beyond its width of 200 and miss it. The click itself goes out in client pixels.
		m_kUi.Add("board", 0, 0, 200, 100, "UI")->UpdateRect();
		Down(0, 300.0f, 20.0f);				// (150, 10) in the interface: on the board's top
		EXPECT_EQ(Sent(), "button 1 down 300,20");
		Up(0, 300.0f, 20.0f);
		EXPECT_EQ(Sent(), "button 1 up 300,20");
		EXPECT_EQ(m_kApp.kWarps.front(), "300,20");
	}

	// ---- menu mode ----

	TEST_F(TouchInputTest, AMenuTileActsOnReleaseAndALongPressPromotesIt)
	{
		AddGameWindow();
		m_kControls.__SetMenuMode(true);
		// The panel slides in over time, and its tiles' places are worked out from the clock.
		// Waiting and laying it out again puts them at rest before a centre is read.
		Wait(1000);
		m_kControls.__LayoutSidePanel();	// slid in
		const int c_iTile = CTouchControls::CONTROL_M_CHARACTER;
		Down(0, CX(c_iTile), CY(c_iTile));
		EXPECT_EQ(Sent(), "");				// nothing on the press
		Wait(100);
		Up(0, CX(c_iTile), CY(c_iTile));
		EXPECT_EQ(Sent(), "key 46 down|key 46 up");
		EXPECT_FALSE(m_kControls.IsMenuMode());	// a tile closes the menu

		m_kControls.__SetMenuMode(true);
		Wait(1000);
		m_kControls.__LayoutSidePanel();
		Down(0, CX(c_iTile), CY(c_iTile));
		// The tile is held for 600 ms and the promotion happens in the frame; the release after it
		// must not press the tile as well.
		Frame(600);
		Up(0, CX(c_iTile), CY(c_iTile));
		EXPECT_EQ(Sent(), "");				// promoted, not pressed
		EXPECT_EQ(m_kControls.GetPromoted(0), c_iTile);
		EXPECT_TRUE(m_kControls.IsMenuMode());

		Down(0, CX(c_iTile), CY(c_iTile));	// released elsewhere: nothing
		Move(0, 20.0f, 20.0f);
		Up(0, 20.0f, 20.0f);
		EXPECT_EQ(Sent(), "");
	}

	TEST_F(TouchInputTest, ATouchOutsideTheMenuPanelLeavesMenuMode)
	{
		AddGameWindow();
		m_kControls.__SetMenuMode(true);
		Wait(1000);
		m_kControls.__LayoutSidePanel();
		const float c_fLeft = m_kControls.__GetPanelLeft();
		Down(0, c_fLeft + 5.0f, 300.0f);	// on the panel, between tiles: consumed
		Up(0, c_fLeft + 5.0f, 300.0f);
		EXPECT_TRUE(m_kControls.IsMenuMode());
		EXPECT_EQ(Sent(), "");
		Down(0, 20.0f, 300.0f);				// outside: the menu closes and the touch acts on the world
		Up(0, 20.0f, 300.0f);
		EXPECT_FALSE(m_kControls.IsMenuMode());
		EXPECT_EQ(Sent(), "button 1 down 20,300|button 1 up 20,300");
	}

	TEST_F(TouchInputTest, DamageClosesTheMenuAfterItsGrace)
	{
		AddGameWindow();
		m_kControls.__SetMenuMode(true);			// the grace (3000 ms) starts
		// This frame records the starting HP of 100; a loss is seen as a fall from one frame to a
		// later one.
		Frame(10);
		m_kWorld.dwHP = 90;
		Frame(1000);
		EXPECT_TRUE(m_kControls.IsMenuMode());		// within the grace
		Frame(1000);
		Down(0, m_kControls.__GetPanelLeft() + 5.0f, 300.0f);	// a touch in menu mode starts it again
		Up(0, m_kControls.__GetPanelLeft() + 5.0f, 300.0f);
		// The touch came at 2010 ms, which is now the start of the grace. Without the restart, the
		// fall seen at 4520 would close the menu.
		Frame(2500);
		m_kWorld.dwHP = 80;
		Frame(10);
		EXPECT_TRUE(m_kControls.IsMenuMode());		// 2510 since the touch
		Frame(600);
		m_kWorld.dwHP = 70;
		Frame(10);
		EXPECT_FALSE(m_kControls.IsMenuMode());		// past the grace

		SetMobileConfig("MENU_DAMAGE_CLOSE", 0.0f);
		m_kControls.__SetMenuMode(true);
		Frame(10);
		Frame(4000);
		m_kWorld.dwHP = 10;
		Frame(10);
		EXPECT_TRUE(m_kControls.IsMenuMode());		// switched off

		SetMobileConfig("MENU_DAMAGE_CLOSE", 1.0f);
		Frame(10);
		// HP falls from 10 to 5 across the absence. If the old value were kept, that fall would
		// close the menu, as the grace is long over.
		m_kWorld.bMainCharacter = false;			// out of the game: no HP kept
		Frame(10);
		m_kWorld.bMainCharacter = true;
		m_kWorld.dwHP = 5;
		Frame(10);									// the first HP seen again: not damage
		EXPECT_TRUE(m_kControls.IsMenuMode());
	}

	// ---- the cover check ----

	TEST_F(TouchInputTest, AMovableWindowOverAControlCoversItAfterTheNextCheck)
	{
		AddGameWindow();
		const int c_iAttack = CTouchControls::CONTROL_ATTACK;
		const int x = int(CX(c_iAttack)), y = int(CY(c_iAttack));
		UI::CWindow* pkDialog = m_kUi.Add("dialog", x - 50, y - 50, 100, 100, "UI");
		pkDialog->AddFlag(UI::CWindow::FLAG_MOVABLE);
		pkDialog->UpdateRect();
		// A frame with no time passed still runs the check, since none has been made before.
		Frame(0);									// the first check
		EXPECT_TRUE(m_kControls.IsCovered(c_iAttack));
		Down(0, float(x), float(y));				// the touch goes to the window
		Up(0, float(x), float(y));
		char szClick[96];
		std::snprintf(szClick, sizeof(szClick), "button 1 down %d,%d|button 1 up %d,%d", x, y, x, y);
		EXPECT_EQ(Sent(), szClick);

		pkDialog->Hide();
		// Covers are checked at most every 50 ms: at 20 the old answer stands, at 20 + 30 it is
		// worked out again.
		Frame(20);									// within 50 ms: still covered
		EXPECT_TRUE(m_kControls.IsCovered(c_iAttack));
		Frame(30);
		EXPECT_FALSE(m_kControls.IsCovered(c_iAttack));

		Down(0, float(x), float(y));				// held, it stays uncovered under a window
		pkDialog->Show();
		// The interval has passed, so a check was due and spared the held control; its key is
		// released on lifting as usual.
		Frame(60);
		EXPECT_FALSE(m_kControls.IsCovered(c_iAttack));
		Up(0, float(x), float(y));
		EXPECT_EQ(Sent(), "key 57 down|key 57 up");
		Frame(60);
		EXPECT_TRUE(m_kControls.IsCovered(c_iAttack));

		pkDialog->RemoveFlag(UI::CWindow::FLAG_MOVABLE);	// a fixed window covers nothing
		Frame(60);
		EXPECT_FALSE(m_kControls.IsCovered(c_iAttack));
		pkDialog->SetName("cover_dialog");					// unless named so
		Frame(60);
		EXPECT_TRUE(m_kControls.IsCovered(c_iAttack));
	}

	// ---- the editor ----

	TEST_F(TouchInputTest, TheEditorDragsTheTouchedControl)
	{
		m_kControls.OpenEditor();
		const int c_iPickup = CTouchControls::CONTROL_PICKUP;
		const float x = CX(c_iPickup), y = CY(c_iPickup);
		Down(0, x, y);
		EXPECT_EQ(m_kControls.GetSelected(), c_iPickup);
		// Both points lose the same fraction when rounded, so the control moves by exactly 80 and
		// 60.
		Move(0, x - 80.0f, y + 60.0f);
		Up(0, x - 80.0f, y + 60.0f);
		EXPECT_NEAR(CX(c_iPickup), x - 80.0f, 0.01f);
		EXPECT_NEAR(CY(c_iPickup), y + 60.0f, 0.01f);
		Down(0, x - 80.0f, y + 60.0f);
		Move(0, -5000.0f, y);				// clamped to the screen
		Up(0, -5000.0f, y);
		EXPECT_EQ(m_kControls.GetControl(c_iPickup).fX, 0.0f);
		EXPECT_EQ(Sent(), "");
		// False drops the changes, so the control is back where it was before the editor opened.
		m_kControls.CloseEditor(false);
		EXPECT_NEAR(CX(c_iPickup), x, 0.01f);
	}

	// ---- menu events, the slot drop, the gear and the menu button ----

	TEST_F(TouchInputTest, MenuControlsSendTheirDefaultKeysUnlessTheHandlerTakesThem)
	{
		AddGameWindow();
		struct SCase { int iControl; const char* c_szSent; };
		// Controls with two keys hold the first around the second. An empty text means that no key
		// is sent when no handler takes the event, as for the messenger.
		const SCase c_akCases[] = {
			{CTouchControls::CONTROL_M_INVENTORY,  "key 23 down|key 23 up"},
			{CTouchControls::CONTROL_M_CHARACTER,  "key 46 down|key 46 up"},
			{CTouchControls::CONTROL_M_SKILL,      "key 47 down|key 47 up"},
			{CTouchControls::CONTROL_M_QUEST,      "key 49 down|key 49 up"},
			{CTouchControls::CONTROL_M_MAP,        "key 50 down|key 50 up"},
			{CTouchControls::CONTROL_M_CHANNEL,    "key 29 down|key 19 down|key 19 up|key 29 up"},
			{CTouchControls::CONTROL_M_SWITCHBOT,  "key 63 down|key 63 up"},
			{CTouchControls::CONTROL_M_FULLSCREEN, "key 65 down|key 65 up"},
			{CTouchControls::CONTROL_M_SEARCH,     "key 29 down|key 20 down|key 20 up|key 29 up"},
			{CTouchControls::CONTROL_M_CHATLOG,    "key 38 down|key 38 up"},
			{CTouchControls::CONTROL_M_MESSENGER,  ""},
		};
		for (const SCase& c_rkCase : c_akCases)
		{
			m_kControls.__PressControl(c_rkCase.iControl, true);
			m_kControls.__PressControl(c_rkCase.iControl, false);
			EXPECT_EQ(Sent(), c_rkCase.c_szSent) << c_rkCase.iControl;
		}

		// The handler records each name and answers 1 for just two of them, so both outcomes show
		// in one run.
		ASSERT_TRUE(k4test::Run("menu_names = []\n"
		                        "def on_menu(name):\n"
		                        "    menu_names.append(name)\n"
		                        "    return 1 if name in ('chat', 'character') else 0\n"));
		m_kControls.SetMenuHandler(k4test::MainObject("on_menu"));
		m_kControls.__PressControl(CTouchControls::CONTROL_M_CHAT_L, true);		// taken: no Enter
		m_kControls.__PressControl(CTouchControls::CONTROL_M_CHARACTER, true);
		m_kControls.__PressControl(CTouchControls::CONTROL_M_MAP, true);			// 0: the default key
		EXPECT_EQ(Sent(), "key 50 down|key 50 up");
		EXPECT_EQ(k4test::Global("menu_names"), "['chat', 'character', 'map']");

		// A menu-active mark is cleared by the press, which then leaves menu mode open.
		m_kControls.__SetMenuMode(true);
		m_kControls.SetMenuActive(CTouchControls::CONTROL_M_CHARACTER, true);
		m_kControls.__PressControl(CTouchControls::CONTROL_M_CHARACTER, true);
		EXPECT_FALSE(m_kControls.IsMenuActive(CTouchControls::CONTROL_M_CHARACTER));
		EXPECT_TRUE(m_kControls.IsMenuMode());
		m_kControls.__PressControl(CTouchControls::CONTROL_M_CHARACTER, true);
		EXPECT_FALSE(m_kControls.IsMenuMode());

		m_kControls.__PressControl(CTouchControls::CONTROL_M_TOPCOLLAPSE, true);
		EXPECT_TRUE(m_kControls.IsTopCollapsed());
		m_kControls.__PressControl(CTouchControls::CONTROL_M_TOPEXPAND, true);
		EXPECT_FALSE(m_kControls.IsTopCollapsed());
		// The collapse and expand controls are absent from the list: they act by themselves and do
		// not reach the handler.
		EXPECT_EQ(k4test::Global("menu_names"), "['chat', 'character', 'map', 'character', 'character']");
		EXPECT_EQ(Sent(), "");
	}

	TEST_F(TouchInputTest, AQuickSlotTouchedWithAnIconAttachedGoesToTheSlotDropHandler)
	{
		AddGameWindow();
		ASSERT_TRUE(k4test::Run("drops = []\ndef on_drop(slot): drops.append(slot)\n"));
		m_kControls.SetSlotDropHandler(k4test::MainObject("on_drop"));
		// Slots count from 0 for the script, so the sixth slot control arrives as 5.
		const int c_iSlot = CTouchControls::CONTROL_SLOT1 + 5;
		m_kUi.kManager.AttachIcon(1, 19, 3, 1, 1);
		Tap(c_iSlot);
		EXPECT_EQ(Sent(), "");								// nothing pressed
		EXPECT_EQ(k4test::Global("drops"), "[5]");
		m_kUi.kManager.DeattachIcon();
		Tap(c_iSlot);
		EXPECT_EQ(Sent(), "key 60 down|key 60 up");
		EXPECT_EQ(k4test::Global("drops"), "[5]");

		// A press on the interface lifted over a quick slot with an icon attached drops it there.
		UI::CWindow* pkBag = m_kUi.Add("bag", 0, 0, 200, 200, "UI");
		pkBag->UpdateRect();
		m_kUi.kManager.AttachIcon(1, 19, 3, 1, 1);
		Down(0, 50.0f, 100.0f);
		EXPECT_EQ(Sent(), "button 1 down 50,100");			// never waits while attaching
		// The finger stays an interface touch while it moves onto the slot; the drop is decided by
		// where it is lifted.
		Move(0, CX(c_iSlot), CY(c_iSlot));
		Up(0, CX(c_iSlot), CY(c_iSlot));
		EXPECT_EQ(k4test::Global("drops"), "[5, 5]");
		m_kUi.kManager.DeattachIcon();
	}

	TEST_F(TouchInputTest, TheGearOpensTheEditorOnReleaseAndTheEditorButtonsActUnderTheFinger)
	{
		AddGameWindow();
		Down(0, CX(CTouchControls::CONTROL_GEAR), CY(CTouchControls::CONTROL_GEAR));
		EXPECT_FALSE(m_kControls.IsEditing());
		Up(0, CX(CTouchControls::CONTROL_GEAR), CY(CTouchControls::CONTROL_GEAR));
		EXPECT_TRUE(m_kControls.IsEditing());

		// The rectangle is asked for rather than written down, and its middle taken, so that a
		// change of the editor's layout does not break the test.
		const CTouchControls::SRect c_kSave = CTouchControls::__GetEditorButtonRect(CTouchControls::EDITOR_SAVE);
		const float x = (c_kSave.fLeft + c_kSave.fRight) * 0.5f, y = (c_kSave.fTop + c_kSave.fBottom) * 0.5f;
		Down(0, x, y);
		EXPECT_EQ(m_kControls.GetFinger(0).iMode, CTouchControls::FINGER_EDITOR_BUTTON);
		EXPECT_EQ(m_kControls.GetFinger(0).iIndex, int(CTouchControls::EDITOR_SAVE));
		Move(0, x, 300.0f);									// slid off the button: nothing
		Up(0, x, 300.0f);
		EXPECT_TRUE(m_kControls.IsEditing());
		Down(0, x, y);
		Up(0, x, y);
		EXPECT_FALSE(m_kControls.IsEditing());
		EXPECT_EQ(Sent(), "");

		Tap(CTouchControls::CONTROL_MENU);					// the menu button toggles menu mode
		EXPECT_TRUE(m_kControls.IsMenuMode());
		m_kControls.__SetMenuMode(false);
	}

	TEST_F(TouchInputTest, SwitchingOffLetsGoOfEveryFingerWithoutAClick)
	{
		AddGameWindow();
		// One finger each on a control, the world and the joystick, so each kind of hold must be
		// undone. The world finger, lifted normally, would have clicked.
		Down(0, CX(CTouchControls::CONTROL_ATTACK), CY(CTouchControls::CONTROL_ATTACK));
		Down(1, 400.0f, 300.0f);
		Down(2, CX(CTouchControls::CONTROL_JOYSTICK), CY(CTouchControls::CONTROL_JOYSTICK) - CR(CTouchControls::CONTROL_JOYSTICK) * 0.5f);
		Player();
		m_kControls.SetEnabled(false);
		EXPECT_EQ(Sent(), "key 57 down|key 57 up");
		EXPECT_EQ(Player(), "direction off|end walk");
		for (int i = 0; i < 3; ++i)
			EXPECT_FALSE(m_kControls.GetFinger(i).bActive);
		EXPECT_EQ(m_kControls.GetCameraFinger(), -1);
	}

	TEST_F(TouchInputTest, TimesAcrossTheClocksWrapAreMeasuredAsDifferences)
	{
		AddGameWindow();
		g_dwNow = 0xFFFFFF00u;							// 256 ms before the clock wraps
		Down(0, 400.0f, 300.0f);
		// The clock reads 344 after the wrap. Unsigned subtraction still gives 600; comparing the
		// two readings directly would put the release before the press.
		Wait(600);										// held 600 ms across the wrap: a right click
		Up(0, 400.0f, 300.0f);
		EXPECT_EQ(Sent(), "button 3 down 400,300|button 3 up 400,300");

		// This is 128 ms before the wrap, so the second tap falls at 72.
		g_dwNow = 0xFFFFFF80u;
		m_kControls.SetHidden(true);
		Down(0, 400.0f, 300.0f);
		Up(0, 400.0f, 300.0f);
		Wait(200);										// the second tap 200 ms later, after the wrap
		Down(0, 400.0f, 300.0f);
		Up(0, 400.0f, 300.0f);
		EXPECT_EQ(Sent(), "button 1 down 400,300|button 1 up 400,300|key 65 down|key 65 up");
	}
}
