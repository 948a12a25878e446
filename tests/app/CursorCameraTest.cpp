// The application's cursor (shapes over the real cursor table, visibility, software mode, the
// script handler's "ChangeCursor") and its camera services (the script camera commands, the
// camera-rotation button without a map, the wheel, the camera setting file).
#include "ClientTestSupport.h"

#include "app/PythonApplication.h"
#include "graphics/Camera.h"
#include "graphics/PythonGraphic.h"
#include "game/PythonPlayer.h"
#include "base/UldaPackManager.h"
#include "graphics/StateManager.h"
#include "platform/KeyCodes.h"
#include "platform/Window.h"
#include "ui/WindowManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
	// str() of a script expression in __main__; "<error>" when it raised.
	std::string Eval(const char* c_szExpression)
	{
		// The main dictionary serves as both globals and locals, so an expression sees the names
		// that RunLine defined, such as handler.
		PyObject* poDict = client_test::Interpreter().GetMainDict();
		PyObject* poValue = PyRun_String(c_szExpression, Py_eval_input, poDict, poDict);
		if (!poValue)
		{
			// The exception is dropped here; left pending, it would surface in some later,
			// unrelated Python call.
			PyErr_Clear();
			return "<error>";
		}
		// A list of numbers comes back in Python's own notation, for example "[1, 3, 1]", which is
		// the form the cases compare against.
		PyObject* poText = PyObject_Str(poValue);
		// PyUnicode_AsUTF8 returns a buffer owned by poText, so the text is copied into strOut
		// before that reference is released.
		std::string strOut = poText ? PyUnicode_AsUTF8(poText) : "<error>";
		Py_XDECREF(poText);
		Py_DECREF(poValue);
		return strOut;
	}

	// Each test gets an application of its own, while the interpreter, the camera manager and the
	// player are reached through shared accessors. Handlers are found by name in the interpreter's
	// main dictionary.
	class ApplicationServices : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// Running the definitions again for each test replaces handler, so its shapes list
			// starts empty. silent has no ChangeCursor method and stands for a handler that cannot
			// be told about shapes.
			ASSERT_TRUE(client_test::Interpreter().RunLine(
				"class CursorHandler:\n"
				"    def __init__(self): self.shapes = []\n"
				"    def ChangeCursor(self, shape): self.shapes.append(shape)\n"
				"class SilentHandler:\n"
				"    pass\n"
				"handler = CursorHandler()\n"
				"silent = SilentHandler()\n"));
			m_pkApp = std::make_unique<CPythonApplication>();
		}

		// The application goes while the window, the state manager and the pack manager still
		// exist.
		void TearDown() override { m_pkApp.reset(); }

		void UseHandler(const char* c_szName)
		{
			// PyDict_GetItemString gives a borrowed reference, so nothing is released here; the
			// main dictionary holds the object for as long as the name stays bound to it.
			m_pkApp->SetMouseHandler(PyDict_GetItemString(client_test::Interpreter().GetMainDict(), c_szName));
		}

		// The video system is started by a window of our own; the cursor table needs it.
		void CreateCursorTable()
		{
			ASSERT_TRUE(m_kWindow.Create("k4 test", 64, 64, platform::CWindow::STYLE_HIDDEN));
			ASSERT_TRUE(m_pkApp->CreateCursors());
		}

		CApplicationCamera& Control() { return m_pkApp->GetCameraControl(); }
		// Asks the manager on every call instead of keeping a pointer, because loading a camera
		// setting makes another camera the current one.
		CCamera*            Camera()  { return CCameraManager::Instance().GetCurrentCamera(); }

		CUldaPackManager                    m_kPacks;	// the disk files of the test's folder
		CStateManager                       m_kStates;	// the device's, which the camera placement uses
		platform::CWindow                   m_kWindow;
		// Declared last, so it is built after the three members above and would be destroyed
		// before them even without TearDown.
		std::unique_ptr<CPythonApplication> m_pkApp;
	};
}

TEST_F(ApplicationServices, CursorShapesInSystemModeFollowTheTable)
{
	// kResults matches kShapes by position, and iFinal is the shape in force after the last call.
	// c_szCalls is the handler's whole list as Python prints it.
	struct SCase
	{
		const char*       c_szName;
		std::vector<int>  kShapes;
		std::vector<bool> kResults;
		int               iFinal;
		const char*       c_szCalls;
	};
	// In the first case ATTACK (1) is persistent and TALK (3) passes over it, so asking for NORMAL
	// yields 1 again and the handler hears 1, 3, 1. In the second no passing shape came between,
	// so NORMAL really gives 0. In the last, the two refused numbers return false, never reach the
	// handler and leave SELL (10) in force.
	const SCase c_akCases[] = {
		{"a passing shape returns to the persistent one it replaced", {CURSOR_SHAPE_ATTACK, CURSOR_SHAPE_TALK, CURSOR_SHAPE_NORMAL},
			{true, true, true}, CURSOR_SHAPE_ATTACK, "[1, 3, 1]"},
		{"a persistent shape returns to NORMAL", {CURSOR_SHAPE_ATTACK, CURSOR_SHAPE_NORMAL}, {true, true}, CURSOR_SHAPE_NORMAL, "[1, 0]"},
		{"a passing shape from the start returns to NORMAL", {CURSOR_SHAPE_PICK, CURSOR_SHAPE_NORMAL}, {true, true}, CURSOR_SHAPE_NORMAL, "[5, 0]"},
		{"every table shape is taken", {CURSOR_SHAPE_HVSIZE, CURSOR_SHAPE_CAMERA_ROTATE}, {true, true}, CURSOR_SHAPE_CAMERA_ROTATE, "[14, 11]"},
		{"a shape outside the table fails and changes nothing", {CURSOR_SHAPE_SELL, CURSOR_SHAPE_COUNT, -1}, {true, false, false},
			CURSOR_SHAPE_SELL, "[10]"},
	};
	CreateCursorTable();
	UseHandler("handler");
	for (const SCase& c : c_akCases)
	{
		ASSERT_TRUE(client_test::Interpreter().RunLine("handler.shapes = []"));
		// Back to a plain NORMAL: a persistent shape first, so NORMAL is not replaced by a memory.
		m_pkApp->SetCursorShape(CURSOR_SHAPE_ATTACK);
		m_pkApp->SetCursorShape(CURSOR_SHAPE_NORMAL);
		// The two calls that restored NORMAL were reported to the handler as well; clearing the
		// list leaves only the case's own shapes to compare.
		ASSERT_TRUE(client_test::Interpreter().RunLine("handler.shapes = []"));
		std::vector<bool> kResults;
		for (int iShape : c.kShapes)
			kResults.push_back(m_pkApp->SetCursorShape(iShape));
		EXPECT_EQ(kResults, c.kResults) << c.c_szName;
		EXPECT_EQ(m_pkApp->GetCursorShape(), c.iFinal) << c.c_szName;
		EXPECT_EQ(Eval("handler.shapes"), c.c_szCalls) << c.c_szName;
	}
}

TEST_F(ApplicationServices, CursorShapesWithoutATableOrInSoftwareMode)
{
	// CreateCursorTable is left out on purpose: the first half needs an application that has no
	// table.
	UseHandler("handler");
	// Before the cursor table exists the system cursor mode takes no shape.
	EXPECT_FALSE(m_pkApp->SetCursorShape(CURSOR_SHAPE_NORMAL));
	EXPECT_FALSE(m_pkApp->SetCursorShape(CURSOR_SHAPE_ATTACK));
	// A refused shape is not reported to the handler either.
	EXPECT_EQ(Eval("handler.shapes"), "[]");

	// The software cursor takes every number and tells the handler.
	m_pkApp->SetCursorMode(1);
	// ATTACK (1) is persistent; 14, 99 and -5 pass over it one after another without taking its
	// place in the memory, so the closing NORMAL arrives as 1.
	std::vector<bool> kResults;
	for (int iShape : std::vector<int>{CURSOR_SHAPE_ATTACK, CURSOR_SHAPE_HVSIZE, 99, -5, CURSOR_SHAPE_NORMAL})
		kResults.push_back(m_pkApp->SetCursorShape(iShape));
	// Even 99 and -5 are accepted here, although a number outside the table is refused in system
	// mode.
	EXPECT_EQ(kResults, std::vector<bool>(5, true));
	// NORMAL after passing shapes gives the last persistent shape they replaced.
	EXPECT_EQ(Eval("handler.shapes"), "[1, 14, 99, -5, 1]");
	EXPECT_EQ(m_pkApp->GetCursorShape(), CURSOR_SHAPE_ATTACK);

	// A handler without the method, or none, does not change the answer.
	UseHandler("silent");
	// The answer tells whether the shape was taken, not whether a handler heard of it.
	EXPECT_TRUE(m_pkApp->SetCursorShape(CURSOR_SHAPE_TALK));
	m_pkApp->SetMouseHandler(nullptr);
	EXPECT_TRUE(m_pkApp->SetCursorShape(CURSOR_SHAPE_TARGET));
	EXPECT_EQ(m_pkApp->GetCursorShape(), CURSOR_SHAPE_TARGET);
}

TEST_F(ApplicationServices, SystemCursorIsShownOnlyWhenVisibleInSystemMode)
{
	// The steps run on one application and each starts from the state the one before left, so rows
	// cannot be reordered or removed on their own. iVisibleFlag is the wanted visibility and
	// bShown is what the system cursor really does.
	struct SStep
	{
		const char* c_szName;
		int         iVisible;	// -1: no visibility call
		bool        bForCamera;
		int         iMode;		// -1: no mode call
		bool        bShown;
		int         iVisibleFlag;
		bool        bLiar;
	};
	// The flag and the shown state part in software mode: "shown flag kept" sets the flag to 1
	// while the system cursor stays hidden, and the switch back to mode 0 then shows it without
	// another visibility call. Hiding is no counter: after two hides a single show is enough. In
	// every row the liar flag follows bForCamera of the latest visibility call.
	const SStep c_akSteps[] = {
		{"at start",                          -1, false, -1, true,  1, false},
		{"hidden for the camera",              0, true,  -1, false, 0, true},
		{"hidden twice needs one show",        0, false, -1, false, 0, false},
		{"one show is enough",                 1, false, -1, true,  1, false},
		{"an unknown mode changes nothing",   -1, false,  7, true,  1, false},
		{"the software cursor hides it",      -1, false,  1, false, 1, false},
		{"visibility in software mode",        0, true,  -1, false, 0, true},
		{"shown flag kept in software mode",   1, false, -1, false, 1, false},
		{"back to the system cursor",         -1, false,  0, true,  1, false},
		{"a second software switch",          -1, false,  1, false, 1, false},
		{"a second system switch",            -1, false,  0, true,  1, false},
	};
	for (const SStep& c : c_akSteps)
	{
		// A -1 skips the call altogether, so a row can check that the other setting alone has the
		// effect. No row makes both calls.
		if (c.iVisible >= 0)
			m_pkApp->SetCursorVisible(c.iVisible, c.bForCamera);
		if (c.iMode >= 0)
			m_pkApp->SetCursorMode(c.iMode);
		EXPECT_EQ(m_pkApp->IsSystemCursorShown(), c.bShown) << c.c_szName;
		EXPECT_EQ(m_pkApp->IsCursorVisible(), c.iVisibleFlag) << c.c_szName;
		EXPECT_EQ(m_pkApp->IsLiarCursorOn(), c.bLiar) << c.c_szName;
	}
}

TEST_F(ApplicationServices, CameraCommandsSetTheirValues)
{
	// The order matters, since the cases fill this by position: the three plain values first, then
	// the three movie targets.
	struct SValues { float fRotation, fPitch, fZoom, fMovieRotation, fMoviePitch, fMovieZoom; };
	struct SCase
	{
		const char*                     c_szName;
		bool                            bSpecial;
		bool                            bScrollLock;
		bool                            bLocked;
		// Takes the application as an argument because a new one is built for each case, after
		// this table was made.
		std::function<void(CPythonApplication&)> fnCommand;
		SValues                         kExpected;
	};
	// Plain commands move by 1.5, or by 0.05 around a zoom factor of 1. A zoom factor of 0 means
	// no zoom command was taken, as in the locked cases, while "zoom stop" sets 1.0. Movie
	// commands reach the movie targets only with both the special mode and Scroll Lock, and with
	// the sign turned: zoom 1 gives -10, rotate 1 gives -9, pitch -1 gives 9. With either one
	// missing they act as the plain command, so movie zoom 1 gives 1.05.
	const SCase c_akCases[] = {
		{"rotate right", false, false, false, [](CPythonApplication& a) { a.RotateCamera(1); }, {1.5f, 0, 0, 0, 0, 0}},
		{"rotate left",  false, false, false, [](CPythonApplication& a) { a.RotateCamera(-1); }, {-1.5f, 0, 0, 0, 0, 0}},
		{"pitch down",   false, false, false, [](CPythonApplication& a) { a.PitchCamera(-1); }, {0, -1.5f, 0, 0, 0, 0}},
		{"zoom in",      false, false, false, [](CPythonApplication& a) { a.ZoomCamera(1); }, {0, 0, 1.05f, 0, 0, 0}},
		{"zoom stop",    false, false, false, [](CPythonApplication& a) { a.ZoomCamera(0); }, {0, 0, 1.0f, 0, 0, 0}},
		{"locked: rotate ignored", false, false, true, [](CPythonApplication& a) { a.RotateCamera(1); }, {0, 0, 0, 0, 0, 0}},
		{"locked: zoom ignored",   false, false, true, [](CPythonApplication& a) { a.ZoomCamera(1); }, {0, 0, 0, 0, 0, 0}},
		{"locked: movie zoom ignored", true, true, true, [](CPythonApplication& a) { a.MovieZoomCamera(1); }, {0, 0, 0, 0, 0, 0}},
		{"movie zoom, special mode with Scroll Lock", true, true, false, [](CPythonApplication& a) { a.MovieZoomCamera(1); }, {0, 0, 0, 0, 0, -10.0f}},
		{"movie zoom, special mode without Scroll Lock", true, false, false, [](CPythonApplication& a) { a.MovieZoomCamera(1); }, {0, 0, 1.05f, 0, 0, 0}},
		{"movie zoom, Scroll Lock without special mode", false, true, false, [](CPythonApplication& a) { a.MovieZoomCamera(1); }, {0, 0, 1.05f, 0, 0, 0}},
		{"movie rotate, special mode with Scroll Lock", true, true, false, [](CPythonApplication& a) { a.MovieRotateCamera(1); }, {0, 0, 0, -9.0f, 0, 0}},
		{"movie pitch, special mode with Scroll Lock", true, true, false, [](CPythonApplication& a) { a.MoviePitchCamera(-1); }, {0, 0, 0, 0, 9.0f, 0}},
		{"movie pitch, plain", false, false, false, [](CPythonApplication& a) { a.MoviePitchCamera(-1); }, {0, -1.5f, 0, 0, 0, 0}},
	};
	for (const SCase& c : c_akCases)
	{
		// Released first, because a plain assignment would construct the new application while the
		// old one still lived.
		m_pkApp.reset();
		m_pkApp = std::make_unique<CPythonApplication>();
		const bool c_bScrollLock = c.bScrollLock;
		// Replaces the keyboard query, so each case decides the Scroll Lock state itself. The flag
		// is captured by value and does not depend on the loop variable.
		Control().SetScrollLockQuery([c_bScrollLock]() { return c_bScrollLock; });
		if (c.bSpecial)
			m_pkApp->EnableSpecialCameraMode();
		// Nothing in the loop unlocks the camera again; the unlocked cases that follow rely on a
		// new application starting with an unlocked one.
		if (c.bLocked)
			Camera()->Lock();
		c.fnCommand(*m_pkApp);
		const CApplicationCamera& k = Control();
		EXPECT_NEAR(k.GetRotationVelocity(), c.kExpected.fRotation, 1e-4) << c.c_szName;
		EXPECT_NEAR(k.GetPitchVelocity(), c.kExpected.fPitch, 1e-4) << c.c_szName;
		EXPECT_NEAR(k.GetZoomFactor(), c.kExpected.fZoom, 1e-4) << c.c_szName;
		EXPECT_NEAR(k.GetMovieRotationTarget(), c.kExpected.fMovieRotation, 1e-4) << c.c_szName;
		EXPECT_NEAR(k.GetMoviePitchTarget(), c.kExpected.fMoviePitch, 1e-4) << c.c_szName;
		EXPECT_NEAR(k.GetMovieZoomTarget(), c.kExpected.fMovieZoom, 1e-4) << c.c_szName;
	}
}

TEST_F(ApplicationServices, CameraSpeedScalesTheStepsAndTheDragSpeed)
{
	// The speed is a percentage: 200 doubles the rotation and pitch step from 1.5 to 3.0, the zoom
	// step from 0.05 to 0.1 and the drag speed from 0.3 to 0.6.
	m_pkApp->SetCameraSpeed(200);
	EXPECT_FLOAT_EQ(Control().GetRotationStep(), 3.0f);
	EXPECT_FLOAT_EQ(Control().GetPitchStep(), 3.0f);
	EXPECT_FLOAT_EQ(Control().GetZoomStep(), 0.1f);
	EXPECT_FLOAT_EQ(Camera()->GetCameraSpeed(), 0.6f);
	m_pkApp->RotateCamera(1);
	m_pkApp->ZoomCamera(-1);
	EXPECT_FLOAT_EQ(Control().GetRotationVelocity(), 3.0f);
	// One step out from the neutral factor: 1 - 0.1 = 0.9.
	EXPECT_FLOAT_EQ(Control().GetZoomFactor(), 0.9f);

	// The speed is no moving command: a locked camera takes it too.
	Camera()->Lock();
	m_pkApp->SetCameraSpeed(50);
	// The percentage applies to the base step and not to the current one: 1.5 x 0.5 = 0.75, where
	// halving the earlier 3.0 would give 1.5.
	EXPECT_FLOAT_EQ(Control().GetRotationStep(), 0.75f);
	EXPECT_FLOAT_EQ(Camera()->GetCameraSpeed(), 0.15f);
}

TEST_F(ApplicationServices, MovieResetOnlyInTheSpecialMode)
{
	// Scroll Lock counts as held throughout, so the special mode is the only condition that
	// changes between the two resets.
	Control().SetScrollLockQuery([]() { return true; });
	Control().SetMovieTargets(1.0f, 2.0f, 3.0f);
	m_pkApp->MovieResetCamera();
	EXPECT_FLOAT_EQ(Control().GetMoviePitchTarget(), 2.0f) << "without the special mode nothing is reset";

	m_pkApp->EnableSpecialCameraMode();
	m_pkApp->UpdateCamera();	// the targets grow the offsets
	float fUp = 0, fView = 0, fCross = 0;
	Control().GetOffsets(&fUp, &fView, &fCross);
	// After a single update the view offset equals the pitch target of 2.0, which gives the second
	// reset an offset to clear.
	EXPECT_FLOAT_EQ(fView, 2.0f);
	m_pkApp->MovieResetCamera();
	Control().GetOffsets(&fUp, &fView, &fCross);
	// Three targets and three offsets are compared as one list, so a failure prints all six values
	// together.
	EXPECT_EQ(std::vector<float>({Control().GetMovieZoomTarget(), Control().GetMoviePitchTarget(),
		Control().GetMovieRotationTarget(), fUp, fView, fCross}), std::vector<float>(6, 0.0f));
	// The reset clears the values but does not leave the special mode.
	EXPECT_TRUE(Control().IsSpecialCameraMode());
}

TEST(ScrollLock, OffWithoutAKeyboard)
{
	// Nothing can press the key in a test: the query answers for a keyboard that never toggled it.
	EXPECT_FALSE(platform::IsScrollLockOn());
}

TEST_F(ApplicationServices, SetCameraPlacesAroundTheTargetUnlessLocked)
{
	CPythonGraphic::Instance().SetPositionCamera(100.0f, -200.0f, 30.0f, 1500.0f, 20.0f, 45.0f);
	// A copy taken before the move, to show that the camera turns around the same point.
	const SVector3 c_kTarget = Camera()->GetTarget();
	// The first value is the distance and the last the target height; both are read back below.
	m_pkApp->SetCamera(800.0f, 30.0f, 90.0f, 150.0f);
	float fDistance = 0, fPitch = 0, fRotation = 0, fTargetZ = 0;
	ASSERT_TRUE(GetCurrentCameraValues(&fDistance, &fPitch, &fRotation, &fTargetZ));
	EXPECT_NEAR(fDistance, 800.0f, 0.05f);
	EXPECT_NEAR(Camera()->GetTarget().x, c_kTarget.x, 0.05f);
	EXPECT_NEAR(Camera()->GetTarget().y, c_kTarget.y, 0.05f);
	EXPECT_NEAR(Camera()->GetTarget().z, c_kTarget.z, 0.05f);
	EXPECT_FLOAT_EQ(Camera()->GetTargetHeight(), 150.0f);

	Camera()->Lock();
	// A locked camera takes none of it: the distance stays 800 instead of 2000 and the target
	// height 150 instead of 50.
	m_pkApp->SetCamera(2000.0f, 10.0f, 0.0f, 50.0f);
	ASSERT_TRUE(GetCurrentCameraValues(&fDistance, &fPitch, &fRotation, &fTargetZ));
	EXPECT_NEAR(fDistance, 800.0f, 0.05f);
	EXPECT_FLOAT_EQ(Camera()->GetTargetHeight(), 150.0f);
}

TEST_F(ApplicationServices, GlobalCentreWithoutAMapKeepsThePosition)
{
	m_pkApp->SetGlobalCenterPosition(12800, 25600);
	// z starts at 1, so reading 0 afterwards proves that the call wrote it.
	float x = 0, y = 0, z = 1;
	m_pkApp->GetCenterPosition(&x, &y, &z);
	EXPECT_FLOAT_EQ(x, 12800.0f);
	EXPECT_FLOAT_EQ(y, 25600.0f);
	EXPECT_FLOAT_EQ(z, 0.0f);
	// Without a main character the player stands at the centre.
	float px = 0, py = 0, pz = 1;
	CPythonPlayer::Instance().GetMainCharacterPosition(&px, &py, &pz);
	EXPECT_FLOAT_EQ(px, 12800.0f);
	EXPECT_FLOAT_EQ(py, 25600.0f);
	EXPECT_FLOAT_EQ(pz, 0.0f);
}

TEST_F(ApplicationServices, CameraRotationButtonWithoutAMapOnlyDrags)
{
	// The shape set further down is asserted to succeed, which in system mode needs the cursor
	// table.
	CreateCursorTable();
	UI::CWindowManager::Instance().HandleMouseMove(300, 200);
	CPythonPlayer& rkPlayer = CPythonPlayer::Instance();

	rkPlayer.OnCameraRotationButton(1);
	EXPECT_TRUE(Camera()->IsDragging());
	EXPECT_EQ(m_pkApp->GetCursorShape(), CURSOR_SHAPE_NORMAL) << "no map: the cursor stays";
	EXPECT_FALSE(m_pkApp->IsLiarCursorOn());
	EXPECT_TRUE(m_pkApp->IsSystemCursorShown());
	rkPlayer.OnCameraRotationButton(0);
	EXPECT_FALSE(Camera()->IsDragging());

	// The reset needs no map: the drag ends and the normal cursor comes back.
	ASSERT_TRUE(m_pkApp->SetCursorShape(CURSOR_SHAPE_TALK));
	// Hides the cursor as a camera turn would, so the reset has a changed shape, a hidden cursor
	// and a set liar flag to undo.
	m_pkApp->SetCursorVisible(0, true);
	rkPlayer.OnCameraRotationButton(1);
	// Called without a release of the button, so the reset alone must end the drag.
	rkPlayer.ResetCameraRotation();
	EXPECT_FALSE(Camera()->IsDragging());
	EXPECT_EQ(m_pkApp->GetCursorShape(), CURSOR_SHAPE_NORMAL);
	EXPECT_FALSE(m_pkApp->IsLiarCursorOn());
	EXPECT_TRUE(m_pkApp->IsSystemCursorShown());

	// A locked camera does not start to drag.
	Camera()->Lock();
	rkPlayer.OnCameraRotationButton(1);
	// Unlocked before the check, which also shows that a press refused under the lock is not taken
	// up afterwards.
	Camera()->Unlock();
	EXPECT_FALSE(Camera()->IsDragging());
}

TEST_F(ApplicationServices, WheelReachesTheCameraUnlessLocked)
{
	platform::SWindowEvent kWheel;
	kWheel.eType  = platform::WINDOW_EVENT_MOUSE_WHEEL;
	kWheel.iWheel = 1;	// one step away from the user
	CMSApplication& rkWindow = *m_pkApp;
	const float c_fDistance = Camera()->GetDistance();

	rkWindow.OnInputEvent(kWheel);
	// One wheel step becomes a zoom velocity, the step's delta times the camera speed, and does
	// not change the distance directly.
	EXPECT_FLOAT_EQ(Camera()->GetZoomVelocity(), static_cast<float>(CInputKeyboard::WHEEL_DELTA_PER_STEP) * Camera()->GetCameraSpeed());
	// Without a map the frame's camera step leaves the camera as it is.
	m_pkApp->UpdateCurrentCamera();
	EXPECT_FLOAT_EQ(Camera()->GetDistance(), c_fDistance);
	// The velocity is not used up either, so it is still there after the frame's step.
	EXPECT_FLOAT_EQ(Camera()->GetZoomVelocity(), static_cast<float>(CInputKeyboard::WHEEL_DELTA_PER_STEP) * Camera()->GetCameraSpeed());

	// Clears what the first wheel step left; otherwise the 0 expected below could not show that
	// the locked camera ignored the second.
	Camera()->SetZoomVelocity(0.0f);
	Camera()->Lock();
	kWheel.iWheel = -1;
	rkWindow.OnInputEvent(kWheel);
	EXPECT_FLOAT_EQ(Camera()->GetZoomVelocity(), 0.0f);
}

TEST_F(ApplicationServices, CameraSettingFileRoundTrip)
{
	CPythonGraphic::Instance().SetPositionCamera(0.0f, 0.0f, 0.0f, 1800.0f, 25.0f, 60.0f);
	m_pkApp->SetCenterPosition(1200.0f, 3400.0f, 50.0f);
	SCameraSetting kSaved;
	// Read before the load, which switches cameras, so there is something to compare the restored
	// view with.
	m_pkApp->GetCameraSetting(&kSaved);
	m_pkApp->SaveCameraSetting("camera.txt");
	ASSERT_TRUE(std::filesystem::exists("camera.txt"));

	ASSERT_TRUE(m_pkApp->LoadCameraSetting("camera.txt"));
	EXPECT_EQ(m_pkApp->GetCameraControl().GetCameraMode(), CApplicationCamera::CAMERA_MODE_EVENT);
	// From here on Camera() returns the event camera, so the target checks below look at the
	// camera that was loaded.
	EXPECT_EQ(CCameraManager::Instance().GetCurrentCameraNum(), CApplicationCamera::CAMERA_EVENT);
	// The event camera stands where the record puts it.
	SCameraSetting kNow;
	m_pkApp->GetCameraSetting(&kNow);
	EXPECT_NEAR(kNow.fDistance, kSaved.fDistance, 0.05f);
	EXPECT_NEAR(kNow.fPitch, kSaved.fPitch, 0.05f);
	EXPECT_NEAR(kNow.fRotation, kSaved.fRotation, 0.05f);
	EXPECT_NEAR(Camera()->GetTarget().x, kSaved.fCenterX, 0.05f);
	EXPECT_NEAR(Camera()->GetTarget().y, kSaved.fCenterY, 0.05f);
	EXPECT_NEAR(Camera()->GetTarget().z, kSaved.fCenterZ, 0.05f);
}

TEST_F(ApplicationServices, CameraSettingFilesRefused)
{
	struct SCase { const char* c_szName; const char* c_szText; };
	// Each text breaks one rule of a record with three lines of three numbers: a value too few,
	// the CmrPos line absent, a value too many, or nothing at all.
	const SCase c_akCases[] = {
		{"two camera values",   "CenterPos 1 2 3\nCameraSetting 1000 20\nCmrPos 0 0 0\n"},
		{"no offset line",      "CenterPos 1 2 3\nCameraSetting 1000 20 30\n"},
		{"four centre values",  "CenterPos 1 2 3 4\nCameraSetting 1000 20 30\nCmrPos 0 0 0\n"},
		{"empty",               ""},
	};
	for (const SCase& c : c_akCases)
	{
		client_test::WriteText("camera.txt", c.c_szText);
		EXPECT_FALSE(m_pkApp->LoadCameraSetting("camera.txt")) << c.c_szName;
		// A refused file must leave both the mode and the current camera alone; checking them in
		// every round also keeps one case from affecting the next.
		EXPECT_EQ(m_pkApp->GetCameraControl().GetCameraMode(), CApplicationCamera::CAMERA_MODE_NORMAL) << c.c_szName;
		EXPECT_EQ(CCameraManager::Instance().GetCurrentCameraNum(), CApplicationCamera::CAMERA_GAME) << c.c_szName;
	}
	EXPECT_FALSE(m_pkApp->LoadCameraSetting("missing.txt"));

	// Names outside the client's folder are neither written nor read.
	std::filesystem::create_directories("inner");
	// Both names lead to the same place: inner/.. is the working folder again and the next .. its
	// parent, so one existence check serves both. The inner folder is created first, so that the
	// second path could really be resolved.
	for (const char* c_szName : {"../camera_out.txt", "inner/../../camera_out.txt"})
	{
		m_pkApp->SaveCameraSetting(c_szName);
		EXPECT_FALSE(std::filesystem::exists("../camera_out.txt")) << c_szName;
		EXPECT_FALSE(m_pkApp->LoadCameraSetting(c_szName)) << c_szName;
	}
	// This path lies inside the working folder, so it is refused for being absolute and not for
	// where it points.
	const std::string c_strAbsolute = std::filesystem::absolute("absolute.txt").string();
	m_pkApp->SaveCameraSetting(c_strAbsolute.c_str());
	EXPECT_FALSE(std::filesystem::exists(c_strAbsolute));
}
