// The rendering modes interface windows set on their expanded instances, drawn on llvmpipe:
// expanded image boxes and animated boxes over a background, and a modulating box inside a board,
// whose batched parent image must not cover it.
#include "UiTestSupport.h"
#include "tests/graphics/ImageTestSupport.h"

#include "ui/Boards.h"
#include "ui/ImageWidgets.h"

#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/PythonGraphic.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace imagetest;

namespace
{
	class ImageModeRender : public CImageTest
	{
	protected:
		ImageModeRender() { m_uWidth = 128; m_uHeight = 128; }
		void SetUp() override
		{
			CImageTest::SetUp();
			k4test::DefineHandlerClass();
			m_pkManager = std::make_unique<UI::CWindowManager>();
			m_pkManager->SetClientSize(128, 128);
			WriteBytes("ui/under.png", WriteImage(Solid(128, 128, 0xFF804000), IMAGE_WRITE_PNG));	// 0.5, 0.25, 0
			WriteBytes("ui/over.png", WriteImage(Solid(24, 24, 0xFF8080FF), IMAGE_WRITE_PNG));		// 0.5, 0.5, 1
			WriteBytes("ui/white.png", WriteImage(Solid(24, 24, 0xFFFFFFFF), IMAGE_WRITE_PNG));
			k4test::TakeLog();
		}
		void TearDown() override
		{
			UI::SetBoardSwitches(-1, -1);
			m_pkManager.reset();
			CImageTest::TearDown();
		}
		template <typename T>
		T* Make(int x, int y, const char* c_szLayer)
		{
			T* pk = static_cast<T*>(m_pkManager->RegisterWindow(std::make_unique<T>(nullptr), c_szLayer));
			pk->SetPosition(x, y);
			pk->Show();
			return pk;
		}
		rendertest::SRGBImage DrawFrame()
		{
			BeginFrame(0xFF000000);
			m_kGraphic.SetInterfaceRenderState();
			m_pkManager->Update();
			m_pkManager->Render();
			return EndFrameAndCapture();
		}

		CPythonGraphic                      m_kGraphic;
		std::unique_ptr<UI::CWindowManager> m_pkManager;
	};

	::testing::AssertionResult Near(const uint8_t* c_pRGB, int r, int g, int b)
	{
		if (std::abs(c_pRGB[0] - r) <= 3 && std::abs(c_pRGB[1] - g) <= 3 && std::abs(c_pRGB[2] - b) <= 3)
			return ::testing::AssertionSuccess();
		return ::testing::AssertionFailure() << "got " << int(c_pRGB[0]) << "," << int(c_pRGB[1]) << "," << int(c_pRGB[2]) << " want " << r << ","
		                                     << g << "," << b;
	}

	// Over the background (128, 64, 0) the source (128, 128, 255) gives (192, 160, 255) in the
	// screen-like modes 1 and 2 and (64, 32, 0) modulated.
	TEST_F(ImageModeRender, ExpandedAndAnimatedBoxesDrawTheirModes)
	{
		UI::CImageBox* pkUnder = Make<UI::CImageBox>(0, 0, "UI");
		ASSERT_TRUE(pkUnder->LoadImage("ui/under.png"));
		struct SCase { int x; int iMode; int r, g, b; };
		const SCase c_akCases[] = {{4, 0, 128, 128, 255}, {32, 1, 192, 160, 255}, {60, 2, 192, 160, 255}, {88, 3, 64, 32, 0}};
		for (const SCase& c : c_akCases)
		{
			UI::CExpandedImageBox* pk = Make<UI::CExpandedImageBox>(c.x, 4, "UI");
			ASSERT_TRUE(pk->LoadImage("ui/over.png"));
			pk->SetRenderingMode(c.iMode);
			EXPECT_EQ(static_cast<CGraphicExpandedImageInstance*>(pk->GetInstance())->GetRenderingMode(), c.iMode);
		}
		// An animated box gives the mode to every frame it holds.
		UI::CAniImageBox* pkAni = Make<UI::CAniImageBox>(4, 40, "UI");
		pkAni->AppendImage("ui/over.png");
		pkAni->AppendImage("ui/white.png");
		pkAni->SetRenderingMode(CGraphicExpandedImageInstance::RENDERING_MODE_MODULATE);
		pkAni->SetDelay(200);
		pkAni->ResetFrame();
		pkAni->UpdateRect();
		UI::CAniImageBox* pkAniScreen = Make<UI::CAniImageBox>(32, 40, "UI");
		pkAniScreen->AppendImage("ui/over.png");
		pkAniScreen->SetRenderingMode(1);
		pkAniScreen->UpdateRect();

		const rendertest::SRGBImage c_kShot = DrawFrame();
		for (const SCase& c : c_akCases)
			EXPECT_TRUE(Near(c_kShot.At(uint32_t(c.x + 12), 16), c.r, c.g, c.b)) << "mode " << c.iMode;
		EXPECT_TRUE(Near(c_kShot.At(16, 52), 64, 32, 0)) << "animated, modulating";
		EXPECT_TRUE(Near(c_kShot.At(44, 52), 192, 160, 255)) << "animated, screen";
		EXPECT_TRUE(Near(c_kShot.At(100, 100), 128, 64, 0)) << "the background";
		EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "ui_expanded_modes"));
	}

	// A board (a window anchored in the world) batches its image; its modulating child draws at
	// once, after the board's image and over it, with and without the boards' depth.
	TEST_F(ImageModeRender, AModulatingChildOfABoardIsNotCoveredByTheBoardsImage)
	{
		m_pkManager->SetWorldAnchorResolver([](int32_t, int32_t, int32_t* x, int32_t* y, float* k) {
			*x = 64;
			*y = 64;
			*k = 0.5f;
		});
		UI::CImageBox* pkBoard = Make<UI::CImageBox>(0, 0, "GAME");
		ASSERT_TRUE(pkBoard->LoadImage("ui/white.png"));
		pkBoard->SetWorldAnchor(1, 0);
		UI::CExpandedImageBox* pkChild = Make<UI::CExpandedImageBox>(0, 0, "GAME");
		ASSERT_TRUE(pkChild->LoadImage("ui/over.png"));
		m_pkManager->SetParent(pkChild, pkBoard);
		pkChild->SetPosition(0, 0);
		pkChild->SetRenderingMode(CGraphicExpandedImageInstance::RENDERING_MODE_MODULATE);
		for (int iDepth : {0, 1})
		{
			UI::SetBoardSwitches(1, iDepth);
			const rendertest::SRGBImage c_kShot = DrawFrame();
			EXPECT_TRUE(Near(c_kShot.At(64, 64), 128, 128, 255)) << "depth " << iDepth;
			EXPECT_TRUE(Near(c_kShot.At(20, 20), 0, 0, 0)) << "depth " << iDepth;
		}
	}
}
