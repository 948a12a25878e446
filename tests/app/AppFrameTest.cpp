// Widgets drawn by the application's own frame (its update, the interface render state, the
// layers with the touch controls' callback, present): a tree built from C++ on the "UI" layer
// with shapes, an outlined text line, captioned buttons in three states and an image box,
// captured from the frame's back buffer and compared with its golden.
#include "ClientTestSupport.h"
#include "tests/graphics/ImageTestSupport.h"
#include "tests/graphics/RenderFixture.h"

#include "app/PythonApplication.h"
#include "base/TextCodePage.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicTextInstance.h"
#include "platform/Env.h"
#include "platform/File.h"
#include "platform/FontRegistry.h"
#include "render_bridge/BgfxBridge.h"
#include "tools/k4image/ImageWriter.h"
#include "ui/Button.h"
#include "ui/ImageWidgets.h"
#include "ui/ShapeWidgets.h"
#include "ui/TextWidgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
	rendertest::SRGBImage s_kShot;

	bool KeepShot(const char*, const uint8_t* c_pRGB, uint32_t uWidth, uint32_t uHeight)
	{
		s_kShot.uWidth  = uWidth;
		s_kShot.uHeight = uHeight;
		s_kShot.vecRGB.assign(c_pRGB, c_pRGB + size_t(uWidth) * uHeight * 3);
		return true;
	}

	// The top-left w x h of a shot.
	rendertest::SRGBImage Cut(const rendertest::SRGBImage& c_rk, uint32_t w, uint32_t h)
	{
		rendertest::SRGBImage k;
		k.uWidth  = w;
		k.uHeight = h;
		for (uint32_t y = 0; y < h && y < c_rk.uHeight; ++y)
			k.vecRGB.insert(k.vecRGB.end(), c_rk.At(0, y), c_rk.At(0, y) + size_t(std::min(w, c_rk.uWidth)) * 3);
		return k;
	}

	template <typename T>
	T* Add(UI::CWindowManager& rkManager, int x, int y, int w, int h)
	{
		T* pk = static_cast<T*>(rkManager.RegisterWindow(std::make_unique<T>(nullptr), "UI"));
		pk->SetSize(w, h);
		pk->SetPosition(x, y);
		pk->Show();
		return pk;
	}

	UI::CTextLine* Caption(UI::CWindowManager& rkManager, UI::CWindow* pkParent, const char* c_szText, uint32_t dwColor)
	{
		UI::CTextLine* pk = rkManager.RegisterTextLine(nullptr, "UI");
		rkManager.SetParent(pk, pkParent);
		static_cast<UI::CWindow*>(pk)->SetHorizontalAlign(UI::CWindow::HORIZONTAL_ALIGN_CENTER);
		static_cast<UI::CWindow*>(pk)->SetVerticalAlign(UI::CWindow::VERTICAL_ALIGN_CENTER);
		pk->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
		pk->SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_CENTER);
		pk->SetFontName("liberation sans:11");
		pk->SetFontColor(dwColor);
		pk->SetText(c_szText);
		pk->SetPosition(0, 0);
		pk->Show();
		return pk;
	}
}

TEST(AppFrame, WidgetsDrawnByTheApplicationsFrame)
{
	// Faces from Debian's folder through a fontconfig file of the test's own; pictures as loose
	// files of the working folder.
	const std::string c_strFolder = std::filesystem::current_path().string();
	const std::string c_strConfig = "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>/usr/share/fonts/truetype/liberation2</dir>\n"
		"<cachedir>" + c_strFolder + "/fontcache</cachedir>\n</fontconfig>\n";
	ASSERT_TRUE(platform::WriteFileAtomic("fonts.conf", c_strConfig.data(), c_strConfig.size()));
	ASSERT_TRUE(platform::SetEnv("FONTCONFIG_FILE", (c_strFolder + "/fonts.conf").c_str()));
	platform::ReloadFontRegistry();
	std::filesystem::create_directories("ui");
	struct { const char* c_szName; uint32_t dwColor; } const c_akImages[] = {
		{"ui/up.png", 0xFF2060C0}, {"ui/over.png", 0xFF40A0FF}, {"ui/down.png", 0xFF103060}, {"ui/disable.png", 0xFF808080}};
	for (const auto& c : c_akImages)
	{
		const std::vector<uint8_t> c_vec = WriteImage(imagetest::Solid(56, 14, c.dwColor), IMAGE_WRITE_PNG);
		ASSERT_TRUE(platform::WriteFileAtomic(c.c_szName, c_vec.data(), c_vec.size()));
	}
	const std::vector<uint8_t> c_vecQuad = WriteImage(imagetest::Quadrants(24, 24), IMAGE_WRITE_PNG);
	ASSERT_TRUE(platform::WriteFileAtomic("ui/quad.png", c_vecQuad.data(), c_vecQuad.size()));

	client_test::Interpreter();
	CUldaPackManager kPacks;
	auto pkApp = std::make_unique<CPythonApplication>();
	struct SEnd
	{
		std::unique_ptr<CPythonApplication>& rpkApp;
		~SEnd()
		{
			UI::CWindowManager::Instance().ReleaseScriptObjects();
			rpkApp->Destroy();
			rpkApp.reset();
		}
	} kEnd{pkApp};
	ASSERT_TRUE(pkApp->Create("k4 test", 320, 240));
	SetTextCodePage(1254);
	UI::CWindowManager& rkManager = UI::CWindowManager::Instance();

	Add<UI::CBar>(rkManager, 0, 0, 160, 120)->SetColor(0xFF203040);
	Add<UI::CBox>(rkManager, 2, 2, 156, 116)->SetColor(0xFFFFD000);
	Add<UI::CBar3D>(rkManager, 8, 88, 40, 24);
	UI::CTextLine* pkTitle = rkManager.RegisterTextLine(nullptr, "UI");
	pkTitle->SetFontName("liberation sans:14");
	pkTitle->SetFontColor(0xFFF0D070);
	pkTitle->SetOutline(true);
	pkTitle->SetText("Ba\xFEl\xFDk |cFF80FF80ye\xFEil|r");	// code page 1254 bytes
	pkTitle->SetPosition(8, 6);
	pkTitle->Show();
	const char* const c_aszCaptions[] = {"Tamam", "\xDE" "ifre", "\xC7\xFDk\xFD\xFE"};
	for (int i = 0; i < 3; ++i)
	{
		UI::CButton* pkButton = Add<UI::CButton>(rkManager, 8 + (i % 2) * 62, 30 + (i / 2) * 24, 0, 0);
		ASSERT_TRUE(pkButton->SetUpVisual("ui/up.png"));
		ASSERT_TRUE(pkButton->SetOverVisual("ui/over.png"));
		ASSERT_TRUE(pkButton->SetDownVisual("ui/down.png"));
		ASSERT_TRUE(pkButton->SetDisableVisual("ui/disable.png"));
		if (i == 1)
			pkButton->Down();
		else if (i == 2)
			pkButton->Disable();
		Caption(rkManager, pkButton, c_aszCaptions[i], i == 2 ? 0xFFB0B0B0 : 0xFFFFFFFF);
	}
	UI::CImageBox* pkImage = Add<UI::CImageBox>(rkManager, 128, 88, 0, 0);
	ASSERT_TRUE(pkImage->LoadImage("ui/quad.png"));

	// The frame limiter decides which turns draw: turns run until one has drawn with the shot
	// asked for (the first turn draws without it, so every widget has been laid out once).
	s_kShot = rendertest::SRGBImage{};
	pkApp->Process();
	Bgfx::RequestScreenShot("frame.jpg", KeepShot);
	for (int i = 0; i < 300 && s_kShot.vecRGB.empty(); ++i)
		pkApp->Process();
	ASSERT_FALSE(s_kShot.vecRGB.empty());
	EXPECT_TRUE(rendertest::MatchesGolden(Cut(s_kShot, 160, 120), "app_frame_widgets"));
}
