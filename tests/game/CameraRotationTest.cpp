// The player's camera-rotation button: the drag of the current camera from the mouse position
// and the cursor changes it asks of the application, as a transcript of the application's calls.
#include "platform/CursorImages.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "graphics/Camera.h"
#include "ui/WindowManager.h"
#include "tests/script/ApplicationStub.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
	// The application's cursor and map as the player sees them, each cursor call written down.
	class CCursorTranscript : public k4test::CApplicationStub
	{
	public:
		CCursorTranscript(std::string& rstrCalls, bool bMapReady, int iCursorMode)
			: m_rstrCalls(rstrCalls), m_bMapReady(bMapReady), m_iCursorMode(iCursorMode) {}

		bool SetCursorShape(int iShape) override { m_rstrCalls += "shape " + std::to_string(iShape) + ";"; return true; }
		void SetCursorVisible(int iVisible, bool bForCamera) override
		{
			m_rstrCalls += "visible " + std::to_string(iVisible) + (bForCamera ? " camera;" : ";");
		}
		int  GetCursorMode() override { return m_iCursorMode; }
		bool IsMapReady() override    { return m_bMapReady; }

	private:
		std::string& m_rstrCalls;
		bool         m_bMapReady;
		int          m_iCursorMode;
	};

	class CameraRotation : public testing::Test
	{
	protected:
		void Install(bool bMapReady, int iCursorMode)
		{
			m_pkApplication = std::make_unique<CCursorTranscript>(m_strCalls, bMapReady, iCursorMode);
		}

		CCamera* Camera() { return m_kCameras.GetCurrentCamera(); }

		CCameraManager          m_kCameras;
		UI::CWindowManager      m_kWindows;
		CPythonCharacterManager m_kCharacters;
		CPythonPlayer           m_kPlayer;
		std::string             m_strCalls;
		std::unique_ptr<CCursorTranscript> m_pkApplication;
	};

	enum EAction { PRESS, RELEASE, RESET, OTHER_STATE };
}

TEST_F(CameraRotation, CursorTranscripts)
{
	struct SCase
	{
		const char*          c_szName;
		bool                 bMapReady;
		int                  iCursorMode;
		std::vector<EAction> kActions;
		const char*          c_szCalls;
		bool                 bDragging;
	};
	const SCase c_akCases[] = {
		{"press with a map, system cursor", true, 0, {PRESS}, "shape 11;visible 0 camera;", true},
		{"press and release with a map", true, 0, {PRESS, RELEASE}, "shape 11;visible 0 camera;shape 0;visible 1;", false},
		{"software cursor: shapes only", true, 1, {PRESS, RELEASE}, "shape 11;shape 0;", false},
		{"without a map only the drag", false, 0, {PRESS}, "", true},
		{"without a map the release ends it", false, 0, {PRESS, RELEASE}, "", false},
		{"reset without a map", false, 0, {PRESS, RESET}, "shape 0;visible 1;", false},
		{"reset in software mode", true, 1, {RESET}, "shape 0;", false},
		{"other states do nothing", true, 0, {OTHER_STATE}, "", false},
	};
	for (const SCase& c : c_akCases)
	{
		Install(c.bMapReady, c.iCursorMode);
		m_strCalls.clear();
		for (EAction eAction : c.kActions)
		{
			switch (eAction)
			{
				case PRESS:       m_kPlayer.OnCameraRotationButton(1); break;
				case RELEASE:     m_kPlayer.OnCameraRotationButton(0); break;
				case RESET:       m_kPlayer.ResetCameraRotation(); break;
				case OTHER_STATE: m_kPlayer.OnCameraRotationButton(2); break;
			}
		}
		EXPECT_EQ(m_strCalls, c.c_szCalls) << c.c_szName;
		EXPECT_EQ(Camera()->IsDragging(), c.bDragging) << c.c_szName;
		Camera()->EndDrag();
	}
}

TEST_F(CameraRotation, DragStartsAtTheMousePosition)
{
	Install(true, 0);
	m_kWindows.SetClientSize(800, 600);	// pointer positions scale from the client size
	m_kWindows.HandleMouseMove(400, 300);
	m_kPlayer.OnCameraRotationButton(1);
	int iAnchorX = 0, iAnchorY = 0;
	// At the press position the drag has not turned; 10 pixels to the side it has.
	ASSERT_TRUE(Camera()->ProcessDragInput(400, 300, &iAnchorX, &iAnchorY));
	EXPECT_EQ(Camera()->GetRollVelocity(), 0.0f);
	ASSERT_TRUE(Camera()->ProcessDragInput(410, 300, &iAnchorX, &iAnchorY));
	EXPECT_NE(Camera()->GetRollVelocity(), 0.0f);
	EXPECT_TRUE(Camera()->EndDrag()) << "a drag of 1 or more was a turn, not a click";
}

// The interface drawn at 800 x 600 in a 1920 x 1080 window: the press takes the pointer in the
// client pixels the drag is fed, so a drag that has not moved turns nothing.
TEST_F(CameraRotation, DragStartsWhereThePointerIsInClientPixels)
{
	Install(true, 0);
	m_kWindows.SetScreenSize(800, 600);
	m_kWindows.SetClientSize(1920, 1080);
	m_kWindows.HandleMouseMove(960, 540);
	int32_t iUiX = 0, iUiY = 0;
	m_kWindows.GetMousePosition(iUiX, iUiY);
	ASSERT_EQ(iUiX, 400);
	ASSERT_EQ(iUiY, 300);
	m_kPlayer.OnCameraRotationButton(1);
	int iAnchorX = 0, iAnchorY = 0;
	ASSERT_TRUE(Camera()->ProcessDragInput(960, 540, &iAnchorX, &iAnchorY));
	EXPECT_EQ(Camera()->GetRollVelocity(), 0.0f) << "no jump at the first move";
	EXPECT_EQ(Camera()->GetPitchVelocity(), 0.0f);
	EXPECT_EQ(iAnchorX, 960);
	EXPECT_EQ(iAnchorY, 540);
	EXPECT_FALSE(Camera()->EndDrag()) << "a press and release in place is a click";
}

TEST_F(CameraRotation, NoCameraNoApplicationNothing)
{
	// Without an application: no cursor changes, no map, the drag still works.
	m_kPlayer.OnCameraRotationButton(1);
	EXPECT_TRUE(Camera()->IsDragging());
	m_kPlayer.ResetCameraRotation();
	EXPECT_FALSE(Camera()->IsDragging());

	Install(true, 0);
	m_kCameras.SetCurrentCamera(99);	// no such camera: none is current
	m_kPlayer.OnCameraRotationButton(1);
	m_kPlayer.OnCameraRotationButton(0);
	EXPECT_EQ(m_strCalls, "");
	m_kPlayer.ResetCameraRotation();
	EXPECT_EQ(m_strCalls, "shape 0;visible 1;");
}
