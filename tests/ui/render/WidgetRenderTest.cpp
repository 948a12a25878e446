// The widgets with images on llvmpipe: the buttons' visual files and flashing, the animated box's
// cycle, and a golden scene with every widget kind, each button state, a radial and a turned
// image, overlapping boards and the outline switch.
#include "UiTestSupport.h"
#include "tests/graphics/ImageTestSupport.h"

#include "ui/Boards.h"
#include "ui/Button.h"
#include "ui/ImageWidgets.h"
#include "ui/ShapeWidgets.h"

#include "graphics/GraphicMarkInstance.h"
#include "graphics/PythonGraphic.h"

#include <gtest/gtest.h>

using k4test::TakeLog;
using namespace imagetest;

namespace
{
	// The clock the window manager reads in these tests. Tests assign it directly, so a blink
	// phase does not depend on how long a frame takes. SetUp does not reset it, so a test that
	// cares about the phase sets it first.
	uint32_t g_dwNow = 0;
	uint32_t FakeClock() { return g_dwNow; }

	class WidgetRender : public CImageTest
	{
	protected:
		WidgetRender() { m_uWidth = 128; m_uHeight = 128; }
		void SetUp() override
		{
			CImageTest::SetUp();
			k4test::DefineHandlerClass();
			m_pkManager = std::make_unique<UI::CWindowManager>();
			m_pkManager->SetClientSize(128, 128);
			UI::CWindowManager::SetClock(FakeClock);
			// Each state and each frame has its own solid colour, so a widget that shows the wrong
			// file changes the picture. Only ui/none.png, used further down, is left unwritten.
			struct { const char* c_szName; uint32_t dwColor; } const c_akImages[] = {
				{"ui/up.png", 0xFF2060C0}, {"ui/over.png", 0xFF40A0FF}, {"ui/down.png", 0xFF103060}, {"ui/disable.png", 0xFF808080},
				{"ui/f1.png", 0xFFFF0000}, {"ui/f2.png", 0xFF00FF00}, {"ui/f3.png", 0xFF0000FF}};
			for (const auto& c : c_akImages)
				WriteBytes(c.c_szName, WriteImage(Solid(24, 12, c.dwColor), IMAGE_WRITE_PNG));
			WriteBytes("ui/quad.png", WriteImage(Quadrants(32, 32), IMAGE_WRITE_PNG));
			WriteBytes("ui/mark.png", WriteImage(Solid(64, 24, 0xFFFFD000), IMAGE_WRITE_PNG));
			TakeLog();
		}
		void TearDown() override
		{
			// The clock is set through a static call and outlives the manager. Clearing it here
			// keeps FakeClock from staying installed after this test.
			UI::CWindowManager::SetClock(nullptr);
			// The manager owns the registered windows, so they go with it. This comes before the
			// mark pool and the base fixture are torn down, while what the windows hold still
			// exists.
			m_pkManager.reset();
			CGraphicMarkInstance::DestroyPool();
			CImageTest::TearDown();
		}
		// Hands a new window to the manager and returns a plain pointer that the manager keeps
		// owning, valid until TearDown. With a handler name, the script calls appear in TakeLog as
		// "name.Method"; with null the window has no script object.
		template <typename T>
		T* Make(const char* c_szHandler, int x, int y, const char* c_szLayer = "UI")
		{
			PyObject* poHandler = c_szHandler ? k4test::NewHandler(c_szHandler) : nullptr;
			T* pk = static_cast<T*>(m_pkManager->RegisterWindow(std::make_unique<T>(poHandler), c_szLayer));
			pk->SetPosition(x, y);
			pk->Show();
			return pk;
		}
		UI::CButton* Button(const char* c_szName, int x, int y)
		{
			UI::CButton* pk = Make<UI::CButton>(c_szName, x, y);
			EXPECT_TRUE(pk->SetUpVisual("ui/up.png"));
			EXPECT_TRUE(pk->SetOverVisual("ui/over.png"));
			EXPECT_TRUE(pk->SetDownVisual("ui/down.png"));
			EXPECT_TRUE(pk->SetDisableVisual("ui/disable.png"));
			pk->UpdateRect();
			return pk;
		}
		// Runs one whole frame: clear to dark grey, set the interface state, update, then render.
		// Update comes before Render so that what is drawn reflects the clock value and sizes set
		// just before the call.
		rendertest::SRGBImage DrawFrame()
		{
			BeginFrame(0xFF202020);
			m_kGraphic.SetInterfaceRenderState();
			m_pkManager->Update();
			m_pkManager->Render();
			return EndFrameAndCapture();
		}

		CPythonGraphic                      m_kGraphic;
		std::unique_ptr<UI::CWindowManager> m_pkManager;
	};

	TEST_F(WidgetRender, ButtonVisualsComeFromTheirImagesAndMissingFilesChangeNothing)
	{
		UI::CButton* pkButton = Button("b", 0, 0);
		// The resource's normalised names.
		EXPECT_STREQ(pkButton->GetUpVisualFileName(), "ui\\up.png");
		EXPECT_STREQ(pkButton->GetOverVisualFileName(), "ui\\over.png");
		EXPECT_STREQ(pkButton->GetDownVisualFileName(), "ui\\down.png");
		EXPECT_EQ(pkButton->GetWidth(), 24);
		EXPECT_EQ(pkButton->GetCurrentVisualIndex(), 0);
		// The missing file is expected to be reported, so stderr is captured and dropped to keep
		// the test output readable. The refused call must leave both the file name and the current
		// visual as they were.
		testing::internal::CaptureStderr();
		EXPECT_FALSE(pkButton->SetUpVisual("ui/none.png"));
		testing::internal::GetCapturedStderr();
		EXPECT_STREQ(pkButton->GetUpVisualFileName(), "ui\\up.png");
		EXPECT_EQ(pkButton->GetCurrentVisualIndex(), 0);
		// A button without any visual answers with an empty string rather than a null pointer, so
		// callers can compare the name directly.
		UI::CButton* pkEmpty = Make<UI::CButton>(nullptr, 0, 0);
		EXPECT_STREQ(pkEmpty->GetUpVisualFileName(), "");
		pkButton->Disable();
		EXPECT_EQ(pkButton->GetCurrentVisualIndex(), 3);
	}

	TEST_F(WidgetRender, FlashingButtonsBlinkOnlyWhileThePointerIsElsewhere)
	{
		UI::CButton* pkButton = Button("flash", 0, 0);
		pkButton->Flash();
		// The button covers 24 by 12 pixels from the corner, so (100, 100) is outside it. The log
		// is emptied next, so that only calls made by the frames below are counted.
		m_pkManager->HandleMouseMove(100, 100);
		TakeLog();
		// The times sit on both sides of each switch: 0 and 499 draw, 500 and 999 do not, 1000
		// draws again. That gives three OnRender calls for five frames.
		for (uint32_t dwNow : {0u, 499u, 500u, 999u, 1000u})
		{
			g_dwNow = dwNow;
			DrawFrame();
		}
		EXPECT_EQ(TakeLog(), "flash.OnRender|flash.OnRender|flash.OnRender");	// not in 500..999
		m_pkManager->HandleMouseMove(5, 5);
		TakeLog();
		// 700 lies in the hidden half of the blink, yet the pointer at (5, 5) is over the button,
		// so it is drawn.
		g_dwNow = 700;
		DrawFrame();
		EXPECT_EQ(TakeLog(), "flash.OnRender");
	}

	TEST_F(WidgetRender, AnimatedBoxShowsEachFrameForTheDelay)
	{
		UI::CAniImageBox* pkBox = Make<UI::CAniImageBox>("ani", 0, 0);
		// The fourth file does not exist and adds no frame, so the cycle below runs over three
		// images.
		for (const char* c_szName : {"ui/f1.png", "ui/f2.png", "ui/f3.png", "ui/none.png"})
		{
			testing::internal::CaptureStderr();
			pkBox->AppendImage(c_szName);
			testing::internal::GetCapturedStderr();
		}
		ASSERT_EQ(pkBox->GetFrameCount(), 3u);
		pkBox->SetDelay(4);
		pkBox->ResetFrame();
		std::string strFrames;
		for (int i = 1; i <= 24; ++i)
		{
			// With a delay of 4, updates 1 to 3 stay on frame 0, the 4th moves to frame 1, the 8th
			// to frame 2 and the 12th back to 0. OnEndFrame comes with that wrap. Reading the log
			// at 12 and 24 empties it, so a call at any other update would show as an extra entry.
			pkBox->OnUpdate();
			strFrames += char('0' + pkBox->GetCurrentFrame());
			if (i == 12 || i == 24)
			{
				EXPECT_EQ(TakeLog(), "ani.OnEndFrame") << i;
			}
		}
		EXPECT_EQ(strFrames, "000111122220000111122220");
		EXPECT_EQ(TakeLog(), "");
	}

	TEST_F(WidgetRender, GoldenEveryWidgetKind)
	{
		UI::CBox* pkBox = Make<UI::CBox>(nullptr, 4, 4);
		pkBox->SetSize(20, 14);
		pkBox->SetColor(0xFFFFFFFF);
		UI::CBar* pkBar = Make<UI::CBar>(nullptr, 28, 4);
		pkBar->SetSize(20, 14);
		pkBar->SetColor(0xFFE0A000);
		UI::CLine* pkLine = Make<UI::CLine>(nullptr, 52, 4);
		pkLine->SetSize(20, 14);
		pkLine->SetColor(0xFF00FFFF);
		UI::CBar3D* pkBar3D = Make<UI::CBar3D>(nullptr, 76, 4);
		pkBar3D->SetSize(20, 14);
		// The sizes were set after registration, so each rect is brought up to date by hand before
		// the frame.
		for (UI::CWindow* pk : std::initializer_list<UI::CWindow*>{pkBox, pkBar, pkLine, pkBar3D})
			pk->UpdateRect();

		UI::CButton* pkUp = Button("up", 4, 24);
		UI::CButton* pkOver = Button("over", 32, 24);
		pkOver->Over();
		UI::CButton* pkDown = Button("down", 60, 24);
		pkDown->Down();
		UI::CButton* pkDisabled = Button("disabled", 88, 24);
		pkDisabled->Disable();
		(void)pkUp;

		UI::CImageBox* pkImage = Make<UI::CImageBox>(nullptr, 4, 42);
		ASSERT_TRUE(pkImage->LoadImage("ui/quad.png"));
		UI::CImageBox* pkRadial = Make<UI::CImageBox>(nullptr, 40, 42);
		ASSERT_TRUE(pkRadial->LoadImage("ui/quad.png"));
		pkRadial->SetPercentage(37.5f);
		UI::CExpandedImageBox* pkTurned = Make<UI::CExpandedImageBox>(nullptr, 76, 42);
		ASSERT_TRUE(pkTurned->LoadImage("ui/quad.png"));
		// The image is 32 by 32, so (16, 16) is its middle and the 45 degree turn keeps it
		// centred.
		pkTurned->SetOrigin(16.0f, 16.0f);
		pkTurned->SetRotation(45.0f);
		UI::CMarkBox* pkMark = Make<UI::CMarkBox>(nullptr, 112, 42);
		pkMark->LoadImage("ui/mark.png");
		pkMark->SetIndex(1);
		UI::CAniImageBox* pkAni = Make<UI::CAniImageBox>(nullptr, 4, 80);
		pkAni->AppendImage("ui/f2.png");
		pkAni->UpdateRect();	// frames follow the rect at its next update

		// Two boards covering each other: the nearer one (key 0.2) stays on top though drawn first.
		UI::SetBoardSwitches(1, 1);
		// Stands in for the projection of world anchors: id 1 lands at x 70 and id 2 at x 78. The
		// boards are 24 wide, so they share a strip 16 pixels wide, where the golden image shows
		// which one is on top.
		m_pkManager->SetWorldAnchorResolver([](int32_t iId, int32_t, int32_t* x, int32_t* y, float* k) {
			*x = iId == 1 ? 70 : 78;
			*y = 100;
			*k = iId == 1 ? 0.2f : 0.8f;
		});
		for (int i = 1; i <= 2; ++i)
		{
			UI::CBar* pkBoard = Make<UI::CBar>(nullptr, 0, 0, "GAME");
			pkBoard->SetSize(24, 16);
			pkBoard->SetColor(i == 1 ? 0xFFFF00FF : 0xFF00FF00);
			pkBoard->SetWorldAnchor(i, 0);
		}

		UI::CWindow* pkOutlined = Make<UI::CWindow>(nullptr, 100, 80);
		pkOutlined->SetSize(20, 20);
		m_pkManager->SetOutlineFlag(true);
		// The outline flag is on for this one frame. The board switches are not part of the
		// manager and would survive it, so they are put back before the comparison.
		const rendertest::SRGBImage c_kShot = DrawFrame();
		m_pkManager->SetOutlineFlag(false);
		UI::SetBoardSwitches(-1, -1);
		EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "ui_widgets"));
	}
}

#include "graphics/RenderTargetManager.h"
#include "ui/UiRenderTarget.h"

namespace
{
	// A picture whose top band is red, bottom-left blue and bottom-right green, drawn into a
	// target that a window binds (creating it) and shows: red stays on top, blue on the left.
	TEST_F(WidgetRender, RenderTargetWindowShowsItsTargetUpright)
	{
		CRenderTargetManager kTargets;
		SRGBAImage kPicture(16, 16);
		for (uint32_t y = 0; y < 16; ++y)
			for (uint32_t x = 0; x < 16; ++x)
				kPicture.Set(x, y, y < 4 ? 0xFFFF0000 : (x < 8 ? 0xFF0000FF : 0xFF00FF00));
		WriteBytes("ui/asym.png", WriteImage(kPicture, IMAGE_WRITE_PNG));
		UI::CUiRenderTarget* pkWindow = Make<UI::CUiRenderTarget>("rt", 16, 16);
		pkWindow->SetSize(96, 96);
		// The target must not exist yet; otherwise the next step would not show that binding a
		// window creates it.
		ASSERT_EQ(kTargets.GetRenderTarget(44), nullptr);
		ASSERT_TRUE(pkWindow->SetRenderTarget(int8_t(300 & 0xFF)));	// the low 8 bits: 44
		EXPECT_EQ(pkWindow->GetRenderTargetNumber(), 44);
		std::shared_ptr<CRenderTarget> pkTarget = kTargets.GetRenderTarget(44);
		ASSERT_NE(pkTarget, nullptr);
		ASSERT_TRUE(pkTarget->SetBackground("ui/asym.png", 96, 96));
		pkTarget->SetVisibility(true);

		BeginFrame(0xFF202020);
		// The target's own picture is drawn first, because the window only shows what the target
		// already holds when the manager renders.
		kTargets.RenderBackgrounds();
		m_kGraphic.SetInterfaceRenderState();
		m_pkManager->Render();
		const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
		EXPECT_EQ(TakeLog(), "");	// the script's "OnRender" is not called for this class
		// The 16 pixel picture fills 96 pixels, a factor of 6, and the window starts at (16, 16).
		// Screen (40, 20) is picture pixel (4, 0), in the red band; (30, 60) is (2, 7), in the
		// blue part. Channel 0 is red and channel 2 blue, so a flipped or mirrored target fails
		// here.
		const uint8_t* c_pTop = c_kShot.At(40, 20);
		const uint8_t* c_pBottomLeft = c_kShot.At(30, 60);
		EXPECT_GT(c_pTop[0], 200);
		EXPECT_LT(c_pTop[2], 50);
		EXPECT_GT(c_pBottomLeft[2], 200);
		EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "ui_render_target_window"));
	}
}
