// Widgets drawn by the application's own frame (its update, the interface render state, the
// layers with the touch controls' callback, present): trees built from C++ with every widget
// kind and button state, radial and turned images, boards covering each other, the outline
// switch and a render-target window, captured from the frame's back buffer and compared with
// their goldens; the back buffer's new size under the script viewports, and the application's
// keys under the bridge's diagnostic switches.
#include "ClientTestSupport.h"
#include "tests/graphics/ImageTestSupport.h"
#include "tests/graphics/RenderFixture.h"

#include "app/MSApplication.h"
#include "app/PythonApplication.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"
#include "graphics/Screen.h"
#include "graphics/SpecularTransform.h"
#include "graphics/StateManager.h"
#include "tools/k4model/ModelWriter.h"
#include "app/PythonBuiltinModules.h"
#include "ui/WindowManager.h"
#include "base/Profiler.h"
#include "base/TextCodePage.h"
#include "script/PythonUtils.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicBase.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicTextInstance.h"
#include "graphics/PythonGraphicModules.h"
#include "graphics/RenderTarget.h"
#include "graphics/RenderTargetManager.h"
#include "graphics/ScreenShot.h"
#include "platform/Env.h"
#include "platform/File.h"
#include "platform/FontRegistry.h"
#include "platform/Window.h"
#include "tools/k4image/ImageWriter.h"
#include "ui/Boards.h"
#include "ui/Button.h"
#include "ui/ImageWidgets.h"
#include "ui/ShapeWidgets.h"
#include "ui/TextWidgets.h"
#include "ui/UiRenderTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

	void WriteFile(const std::string& c_strName, const std::vector<uint8_t>& c_rvec)
	{
		std::filesystem::path kPath(c_strName);
		if (kPath.has_parent_path())
			std::filesystem::create_directories(kPath.parent_path());
		ASSERT_TRUE(platform::WriteFileAtomic(c_strName.c_str(), c_rvec.data(), c_rvec.size()));
	}

	template <typename T>
	T* Add(UI::CWindowManager& rkManager, int x, int y, int w, int h, const char* c_szLayer = "UI")
	{
		T* pk = static_cast<T*>(rkManager.RegisterWindow(std::make_unique<T>(nullptr), c_szLayer));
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

	// Plays the game window's part: the game's render begins with the targets' backgrounds, and a
	// window of the "GAME" layer runs it from its own render, before the interface layers draw.
	class CGameWindow : public UI::CWindow
	{
	public:
		using UI::CWindow::CWindow;
		void OnRender() override { CRenderTargetManager::Instance().RenderBackgrounds(); }
	};

	// A quad facing the camera with one material (texture "base.png"), drawn by a window of the
	// "GAME" layer in the world's perspective, the way the characters' models are.
	class CModelWindow : public UI::CWindow
	{
	public:
		using UI::CWindow::CWindow;
		CGraphicThingInstance* pkInstance = nullptr;
		void OnRender() override
		{
			CScreen kScreen;
			kScreen.SetPerspective(60.0f, 1.0f, 1.0f, 200.0f);
			kScreen.SetEyeCamera(0, 0, 30, 0, 0, 0, 0, 1, 0);
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
			STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
			STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
			if (!pkInstance)
				return;
			pkInstance->Deform();
			pkInstance->Render();
		}
	};

	K4Model::SContainer ShinyQuadModel()
	{
		K4Model::SContainer k;
		k.vecSkeletons.push_back({{K4Model::SBone{}}});
		k.vecSkeletons[0].vecBones[0].strName = "b0";
		K4Model::SMaterial kMaterial;
		kMaterial.strTexture1 = kMaterial.strMatch1 = "base.png";
		k.vecMaterials = {kMaterial};
		K4Model::SMesh m;
		m.strName = "quad";
		const float c_af[4][2] = {{-20, -20}, {20, -20}, {-20, 20}, {20, 20}};
		for (int i = 0; i < 4; ++i)
		{
			K4Model::SVertex v;
			v.afPosition[0] = c_af[i][0];
			v.afPosition[1] = c_af[i][1];
			v.afUV[0] = float(i & 1);
			v.afUV[1] = float(i >> 1);
			m.vecVertices.push_back(v);
		}
		m.vecIndices = {0, 2, 1, 1, 2, 3};
		m.vecMaterials = {0};
		m.vecBindings = {{"b0", {-20, -20, -1}, {20, 20, 1}}};
		k.vecMeshes = {m};
		k.vecModels.push_back({"quad", 0, 0, 7, {0}});
		k.bWriteAnimChunk = false;
		return k;
	}

	class AppFrame : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// Faces from Debian's folder through a fontconfig file of the test's own; pictures as
			// loose files of the working folder.
			const std::string c_strFolder = std::filesystem::current_path().string();
			const std::string c_strConfig = "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>/usr/share/fonts/truetype/liberation2</dir>\n"
				"<cachedir>" + c_strFolder + "/fontcache</cachedir>\n</fontconfig>\n";
			ASSERT_TRUE(platform::WriteFileAtomic("fonts.conf", c_strConfig.data(), c_strConfig.size()));
			ASSERT_TRUE(platform::SetEnv("FONTCONFIG_FILE", (c_strFolder + "/fonts.conf").c_str()));
			platform::ReloadFontRegistry();
			client_test::Interpreter();
			// The sphere maps the application loads at its creation: a left-to-right ramp from
			// black to white.
			SRGBAImage kRamp(64, 64);
			for (uint32_t y = 0; y < 64; ++y)
				for (uint32_t x = 0; x < 64; ++x)
					kRamp.Set(x, y, 0xFF000000u | (x * 4u) * 0x010101u);
			WriteFile("d:/vesk work/special/spheremap.jpg", WriteImage(kRamp, IMAGE_WRITE_JPEG));
			m_pkApp = std::make_unique<CPythonApplication>();
			ASSERT_TRUE(m_pkApp->Create("k4 test", 320, 240));
			SetTextCodePage(1254);
		}
		void TearDown() override
		{
			UI::SetBoardSwitches(-1, -1);
			if (!m_pkApp)
				return;
			UI::CWindowManager::Instance().ReleaseScriptObjects();
			m_pkApp->Destroy();
			m_pkApp.reset();
		}
		static void WriteVisuals(const char* c_szPrefix, uint32_t w, uint32_t h)
		{
			const struct { const char* c_szState; uint32_t dwColor; } c_akStates[] = {
				{"up", 0xFF2060C0}, {"over", 0xFF40A0FF}, {"down", 0xFF103060}, {"disable", 0xFF808080}};
			for (const auto& c : c_akStates)
				WriteFile(std::string(c_szPrefix) + c.c_szState + ".png", WriteImage(imagetest::Solid(w, h, c.dwColor), IMAGE_WRITE_PNG));
		}
		static void SetVisuals(UI::CButton* pkButton, const char* c_szPrefix)
		{
			const std::string c_str(c_szPrefix);
			EXPECT_TRUE(pkButton->SetUpVisual((c_str + "up.png").c_str()));
			EXPECT_TRUE(pkButton->SetOverVisual((c_str + "over.png").c_str()));
			EXPECT_TRUE(pkButton->SetDownVisual((c_str + "down.png").c_str()));
			EXPECT_TRUE(pkButton->SetDisableVisual((c_str + "disable.png").c_str()));
		}
		// The frame limiter decides which turns draw: turns run until one has drawn with the shot
		// asked for (the first turn draws without it, so every widget has been laid out once).
		rendertest::SRGBImage Shoot(uint32_t w, uint32_t h)
		{
			s_kShot = rendertest::SRGBImage{};
			m_pkApp->Process();
			RequestScreenShot("frame.jpg", KeepShot);
			for (int i = 0; i < 300 && s_kShot.vecRGB.empty(); ++i)
				m_pkApp->Process();
			EXPECT_FALSE(s_kShot.vecRGB.empty());
			return Cut(s_kShot, w, h);
		}

		CUldaPackManager                    m_kPacks;
		std::unique_ptr<CPythonApplication> m_pkApp;
	};
}

TEST_F(AppFrame, WidgetsDrawnByTheApplicationsFrame)
{
	WriteVisuals("ui/", 56, 14);
	WriteFile("ui/quad.png", WriteImage(imagetest::Quadrants(24, 24), IMAGE_WRITE_PNG));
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
	const char* const c_aszCaptions[] = {"Tamam", ("\xDE" "ifre"), "\xC7\xFDk\xFD\xFE"};
	for (int i = 0; i < 3; ++i)
	{
		UI::CButton* pkButton = Add<UI::CButton>(rkManager, 8 + (i % 2) * 62, 30 + (i / 2) * 24, 0, 0);
		SetVisuals(pkButton, "ui/");
		if (i == 1)
			pkButton->Down();
		else if (i == 2)
			pkButton->Disable();
		Caption(rkManager, pkButton, c_aszCaptions[i], i == 2 ? 0xFFB0B0B0 : 0xFFFFFFFF);
	}
	UI::CImageBox* pkImage = Add<UI::CImageBox>(rkManager, 128, 88, 0, 0);
	ASSERT_TRUE(pkImage->LoadImage("ui/quad.png"));

	EXPECT_TRUE(rendertest::MatchesGolden(Shoot(160, 120), "app_frame_widgets"));
}

// The remaining kinds and states: a line, a number line ("12%" from its per-character images),
// a button over, toggle and radio buttons pushed, a drag button, a radial and a turned image, a
// mark, an animated box held at its second frame, two boards where the nearer (drawn first)
// stays on top, a render-target window showing a picture whose red band is on top and blue
// half on the left, and every window outlined by the switch.
TEST_F(AppFrame, EveryWidgetKindBoardsTargetAndOutlinesThroughTheFrame)
{
	WriteVisuals("ui/small_", 24, 12);
	WriteFile("ui/quad.png", WriteImage(imagetest::Quadrants(24, 24), IMAGE_WRITE_PNG));
	WriteFile("ui/mark.png", WriteImage(imagetest::Solid(64, 24, 0xFFFFD000), IMAGE_WRITE_PNG));
	const struct { const char* c_szName; uint32_t dwColor; } c_akFrames[] = {
		{"ui/f1.png", 0xFFFF0000}, {"ui/f2.png", 0xFF00FF00}, {"ui/f3.png", 0xFF0000FF}};
	for (const auto& c : c_akFrames)
		WriteFile(c.c_szName, WriteImage(imagetest::Solid(16, 12, c.dwColor), IMAGE_WRITE_PNG));
	const std::string c_strDigits = "d:/vesk work/ui/game/taskbar/";
	WriteFile(c_strDigits + "digits.tga", WriteImage(imagetest::Quadrants(64, 16), IMAGE_WRITE_TGA));
	const std::string c_aastrSubs[][2] = {
		{"1.sub", WriteSubImage("digits.tga", 0, 0, 6, 16, true)},
		{"2.sub", WriteSubImage("digits.tga", 6, 0, 16, 16, true)},
		{"percent.sub", WriteSubImage("digits.tga", 32, 0, 46, 16, true)}};
	for (const auto& c : c_aastrSubs)
		WriteFile(c_strDigits + c[0], std::vector<uint8_t>(c[1].begin(), c[1].end()));
	SRGBAImage kPicture(16, 16);
	for (uint32_t y = 0; y < 16; ++y)
		for (uint32_t x = 0; x < 16; ++x)
			kPicture.Set(x, y, y < 4 ? 0xFFFF0000 : (x < 8 ? 0xFF0000FF : 0xFF00FF00));
	WriteFile("ui/asym.png", WriteImage(kPicture, IMAGE_WRITE_PNG));
	UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
	rkManager.SetScreenSize(320, 240);	// the scripts' interface size: the layers boards are culled against

	Add<CGameWindow>(rkManager, 0, 0, 0, 0, "GAME");
	Add<UI::CBox>(rkManager, 4, 4, 20, 14)->SetColor(0xFFFFFFFF);
	Add<UI::CLine>(rkManager, 28, 4, 20, 14)->SetColor(0xFF00FFFF);
	UI::CNumberLine* pkNumber = rkManager.RegisterNumberLine(nullptr, "UI");
	pkNumber->SetNumber("12%");
	pkNumber->SetPosition(52, 2);
	pkNumber->Show();

	UI::CButton* pkOver = Add<UI::CButton>(rkManager, 4, 24, 0, 0);
	UI::CToggleButton* pkToggle = Add<UI::CToggleButton>(rkManager, 32, 24, 0, 0);
	UI::CRadioButton* pkRadio = Add<UI::CRadioButton>(rkManager, 60, 24, 0, 0);
	UI::CDragButton* pkDrag = Add<UI::CDragButton>(rkManager, 88, 24, 0, 0);
	pkDrag->SetRestrictMovementArea(0, 0, 320, 240);
	pkDrag->SetPosition(88, 24);
	for (UI::CButton* pk : std::initializer_list<UI::CButton*>{pkOver, pkToggle, pkRadio, pkDrag})
		SetVisuals(pk, "ui/small_");
	pkOver->Over();
	pkToggle->Down();
	pkRadio->Down();

	UI::CImageBox* pkRadial = Add<UI::CImageBox>(rkManager, 4, 42, 0, 0);
	ASSERT_TRUE(pkRadial->LoadImage("ui/quad.png"));
	pkRadial->SetPercentage(37.5f);
	UI::CExpandedImageBox* pkTurned = Add<UI::CExpandedImageBox>(rkManager, 34, 42, 0, 0);
	ASSERT_TRUE(pkTurned->LoadImage("ui/quad.png"));
	pkTurned->SetOrigin(12.0f, 12.0f);
	pkTurned->SetRotation(45.0f);
	UI::CMarkBox* pkMark = Add<UI::CMarkBox>(rkManager, 66, 42, 0, 0);
	pkMark->LoadImage("ui/mark.png");
	pkMark->SetIndex(1);
	UI::CAniImageBox* pkAni = Add<UI::CAniImageBox>(rkManager, 88, 42, 0, 0);
	for (const auto& c : c_akFrames)
		pkAni->AppendImage(c.c_szName);
	ASSERT_EQ(pkAni->GetFrameCount(), 3u);
	pkAni->UpdateRect();	// frames follow the rect at its next update

	// Boards covering each other: the nearer one (key 0.2) stays on top though drawn first.
	UI::SetBoardSwitches(1, 1);
	rkManager.SetWorldAnchorResolver([](int32_t iId, int32_t, int32_t* x, int32_t* y, float* k) {
		*x = iId == 1 ? 20 : 28;
		*y = 84;
		*k = iId == 1 ? 0.2f : 0.8f;
	});
	for (int i = 1; i <= 2; ++i)
	{
		UI::CBar* pkBoard = Add<UI::CBar>(rkManager, 0, 0, 24, 16, "GAME");
		pkBoard->SetColor(i == 1 ? 0xFFFF00FF : 0xFF00FF00);
		pkBoard->SetWorldAnchor(i, 0);
	}

	// The background is drawn into the target with the interface's projection of the whole
	// screen, so sized as the screen it fills the target.
	UI::CUiRenderTarget* pkTargetWindow = Add<UI::CUiRenderTarget>(rkManager, 112, 4, 64, 64);
	ASSERT_TRUE(pkTargetWindow->SetRenderTarget(45));
	std::shared_ptr<CRenderTarget> pkTarget = CRenderTargetManager::Instance().GetRenderTarget(45);
	ASSERT_NE(pkTarget, nullptr);
	ASSERT_TRUE(pkTarget->SetBackground("ui/asym.png", float(CGraphicBase::ms_iWidth), float(CGraphicBase::ms_iHeight)));
	pkTarget->SetVisibility(true);

	Add<UI::CWindow>(rkManager, 64, 90, 20, 20);
	rkManager.SetOutlineFlag(true);
	pkAni->SetDelay(255);
	pkAni->SetCurrentFrame(1);	// held there for the 255 updates the shot comes well within
	const rendertest::SRGBImage c_kShot = Shoot(180, 116);
	EXPECT_EQ(pkAni->GetCurrentFrame(), 1);
	EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "app_frame_widget_kinds"));
	// The target upright: red on top, blue at the bottom left, green at the bottom right.
	const auto c_fnIs = [&c_kShot](uint32_t x, uint32_t y, int iChannel) {
		const uint8_t* c_p = c_kShot.At(x, y);
		return c_p[iChannel] > 200 && c_p[(iChannel + 1) % 3] < 50 && c_p[(iChannel + 2) % 3] < 50;
	};
	EXPECT_TRUE(c_fnIs(144, 10, 0));
	EXPECT_TRUE(c_fnIs(124, 56, 2));
	EXPECT_TRUE(c_fnIs(164, 56, 1));
	// Without the switch the plain window's left edge is the background again.
	const auto c_fnEdgeLit = [](const rendertest::SRGBImage& c_rk) {
		for (uint32_t x = 63; x <= 65; ++x)
			if (const uint8_t* c_p = c_rk.At(x, 100); c_p[0] > 200 && c_p[1] > 200 && c_p[2] > 200)
				return true;
		return false;
	};
	EXPECT_TRUE(c_fnEdgeLit(c_kShot));
	rkManager.SetOutlineFlag(false);
	pkAni->SetCurrentFrame(1);
	EXPECT_FALSE(c_fnEdgeLit(Shoot(180, 116)));
}


// The interface drawn smaller than the client (160 x 120 in the full-screen client): the frame's
// hyperlink hit test takes the pointer in UI pixels, so a link at UI (80, 60) is found under the
// client point that stands for UI (85, 63).
TEST_F(AppFrame, AScaledInterfaceFindsTheHyperlinkUnderThePointer)
{
	UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
	m_pkApp->ProcessMouseMove(0, 0);	// the manager learns the client size
	SScreenRect kClient;
	m_pkApp->GetClientRect(&kClient);
	const int32_t c_iWidth = kClient.iRight - kClient.iLeft, c_iHeight = kClient.iBottom - kClient.iTop;
	ASSERT_GT(c_iWidth, 160);
	ASSERT_GT(c_iHeight, 120);
	rkManager.SetScreenSize(160, 120);
	UI::CTextLine* pkLine = rkManager.RegisterTextLine(nullptr, "UI");
	pkLine->SetFontName("liberation sans:11");
	pkLine->SetFontColor(0xFFFFFFFF);
	pkLine->SetText("|Hkurt|hKurtlar|h");
	pkLine->SetPosition(80, 60);
	pkLine->Show();
	m_pkApp->ProcessMouseMove((85 * c_iWidth + 159) / 160, (63 * c_iHeight + 119) / 120);
	int32_t iX = 0, iY = 0;
	rkManager.GetMousePosition(iX, iY);
	ASSERT_EQ(iX, 85);
	ASSERT_EQ(iY, 63);
	char szLink[32] = {};
	for (int i = 0; i < 60 && GetHyperlinkText(szLink, sizeof(szLink)) == 0; ++i)
	{
		m_pkApp->UpdateGame();
		m_pkApp->Process();
	}
	EXPECT_EQ(GetHyperlinkText(szLink, sizeof(szLink)), 4);
	EXPECT_STREQ(szLink, "kurt");
}


// A shiny material (specular mode 1, strength 0.5, sphere map 0) over a dark red texture: the
// sphere map the application loaded at its creation is added, weighted by the strength, and it
// slides by the specular speed of every drawn frame.
TEST_F(AppFrame, ShinyModelsAddTheApplicationsSphereMapMovingAtTheSpecularSpeed)
{
	WriteFile("base.png", WriteImage(imagetest::Solid(4, 4, 0xFF800000), IMAGE_WRITE_PNG));
	WriteFile("quad.gr2", K4Model::WriteContainer(ShinyQuadModel()));
	CGraphicThing* pkThing = GetGraphicThingOrEmpty("quad.gr2");
	ASSERT_NE(pkThing, nullptr);
	pkThing->AddRef();
	CGraphicThingInstance* pkInstance = CGraphicThingInstance::New();
	pkInstance->ReserveModelThing(1);
	pkInstance->ReserveModelInstance(1);
	pkInstance->RegisterModelThing(0, pkThing);
	ASSERT_TRUE(pkInstance->SetModelInstance(0, 0, 0));
	pkInstance->UpdateTransform();
	SMaterialData kShiny;
	kShiny.pImage = CGraphicImage::Find("base.png");
	kShiny.iSpecularMode = 1;
	kShiny.fSpecularPower = 0.5f;
	pkInstance->SetMaterialData(0, "base.png", kShiny);

	UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
	rkManager.SetScreenSize(320, 240);
	CModelWindow* pkWindow = Add<CModelWindow>(rkManager, 0, 0, 0, 0, "GAME");
	pkWindow->pkInstance = pkInstance;

	// At rest the shine stays where it is; the red texture shows through it and no channel of
	// the sphere map's grey is lost.
	m_pkApp->SetSpecularSpeed(0.0f);
	const rendertest::SRGBImage c_kStill = Shoot(320, 240);
	const rendertest::SRGBImage c_kStillAgain = Shoot(320, 240);
	const uint8_t* c_pStill = c_kStill.At(160, 120);
	EXPECT_EQ(std::vector<uint8_t>(c_pStill, c_pStill + 3), std::vector<uint8_t>(c_kStillAgain.At(160, 120), c_kStillAgain.At(160, 120) + 3));
	int aiShine[3];
	for (int i = 0; i < 3; ++i)
		aiShine[i] = int(c_pStill[i]) - (i == 0 ? 0x80 : 0);
	EXPECT_GT(aiShine[1], 8) << "the sphere map is added";
	EXPECT_NEAR(aiShine[0], aiShine[1], 6) << "added, not blended over the texture";
	EXPECT_NEAR(aiShine[2], aiShine[1], 6);

	// Moving, the shine slides over the quad: the next shots differ at the same point.
	const float c_fOffset = GetSphereMapMatrix().m[3][0];
	m_pkApp->SetSpecularSpeed(0.1f);
	const rendertest::SRGBImage c_kMoved = Shoot(320, 240);
	EXPECT_GT(GetSphereMapMatrix().m[3][0], c_fOffset);
	EXPECT_EQ(GetSphereMapMatrix().m[3][1], GetSphereMapMatrix().m[3][0]);
	int iMost = 0;
	for (uint32_t x = 100; x < 220; x += 10)
		iMost = std::max(iMost, std::abs(int(c_kMoved.At(x, 120)[1]) - int(c_kStill.At(x, 120)[1])));
	EXPECT_GT(iMost, 12);

	pkWindow->pkInstance = nullptr;
	CGraphicThingInstance::Delete(pkInstance);
	pkThing->Release();
}

// TEX_QUALITY in "ruvak2.cfg" is the texture quality from the device's creation on: at 2 a large
// block-compressed texture of the world keeps its levels from 256 on, one of 512 from 256 on,
// while a texture of 256, and the interface's, keep every level; every image keeps its size.
TEST(AppTextureQuality, TheSettingDropsTheLargestLevelsOfBigTexturesFromTheStart)
{
	client_test::Interpreter();
	CUldaPackManager kPacks;
	ASSERT_TRUE(platform::WriteFileAtomic("ruvak2.cfg", "TEX_QUALITY 2\n", 14));
	auto pkApp = std::make_unique<CPythonApplication>();
	ASSERT_TRUE(pkApp->Create("k4 test", 320, 240));
	const struct
	{
		const char* c_szName;
		uint32_t    uSide;
	} c_akFiles[] = {
		{"d:/vesk work/tex/big.dds", 1024}, {"d:/vesk work/tex/mid.dds", 512}, {"d:/vesk work/tex/ref.dds", 256},
		{"d:/vesk work/ui/big.dds", 1024},
	};
	std::vector<uint32_t> vecDevice;
	std::vector<CGraphicImage*> vecImages;
	for (const auto& c : c_akFiles)
	{
		WriteFile(c.c_szName, WriteImage(imagetest::Quadrants(c.uSide, c.uSide), IMAGE_WRITE_DDS_DXT1, true));
		CGraphicImage* pkImage = CGraphicImage::Find(c.c_szName);
		ASSERT_NE(pkImage, nullptr) << c.c_szName;
		pkImage->AddRef();
		vecImages.push_back(pkImage);
		EXPECT_FALSE(pkImage->IsEmpty()) << c.c_szName;
		EXPECT_EQ(pkImage->GetWidth(), int(c.uSide)) << "the image keeps its size: " << c.c_szName;
		vecDevice.push_back(pkImage->GetTexturePointer()->GetDeviceWidth());
	}
	EXPECT_EQ(vecDevice, (std::vector<uint32_t>{256, 256, 256, 1024})) << "1024 and 512 from their 256 level on; the interface's whole";
	for (CGraphicImage* pk : vecImages)
		pk->Release();
	pkApp->Destroy();
}

// K4_CPU_STEPS, as a user sets it (the environment or "bgfx.ini"), reaches the script calls'
// step timing when the device is created; without it a call is one zone of its caller's and
// no step of its own is timed.
TEST(AppCpuSteps, TheSwitchTimesTheScriptCallsStepsOnlyWhenOn)
{
	client_test::Interpreter();
	CUldaPackManager kPacks;
	const struct
	{
		const char* c_szName;
		const char* c_szEnv;
		const char* c_szIni;
		bool        bTimed;
	} c_akCases[] = {
		{"off, the default", nullptr, nullptr, false},
		{"on in the environment", "1", nullptr, true},
		{"on in bgfx.ini", nullptr, "[bgfx]\nK4_CPU_STEPS=1\n", true},
	};
	PyObject* poDict = client_test::Interpreter().GetMainDict();
	PyObject* poRun = PyRun_String("class StepZone:\n\tdef Tick(self): pass\nstep_zone = StepZone()\n", Py_file_input, poDict, poDict);
	ASSERT_NE(poRun, nullptr);
	Py_DECREF(poRun);
	PyObject* poObject = PyDict_GetItemString(poDict, "step_zone");
	for (const auto& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		if (c.c_szEnv)
		{
			ASSERT_TRUE(platform::SetEnv("K4_CPU_STEPS", c.c_szEnv));
		}
		if (c.c_szIni)
		{
			ASSERT_TRUE(platform::WriteFileAtomic("bgfx.ini", c.c_szIni, std::strlen(c.c_szIni)));
		}
		auto pkApp = std::make_unique<CPythonApplication>();
		ASSERT_TRUE(pkApp->Create("k4 test", 320, 240));
		ClearProfileZones();
		EXPECT_TRUE(PyCallMethod(poObject, "Tick", nullptr));
		EXPECT_FALSE(PyCallMethod(poObject, "Absent", nullptr));
		std::string strNames;
		for (uint32_t i = 0; i < GetProfileZoneCount(); ++i)
			strNames += std::string(GetProfileZones()[i].c_szName) + ";";
		EXPECT_EQ(strNames.find("PyCall::arama;StepZone;PyCall::bulunamadi;") != std::string::npos, c.bTimed) << strNames;
		pkApp->Destroy();
		pkApp.reset();
		ClearProfileZones();
		platform::SetEnv("K4_CPU_STEPS", nullptr);
		platform::RemoveFile("bgfx.ini");
	}
}

// renderTarget.SetBackground scales the picture to the screen size the script created the
// application with, not to the back buffer's ("ruvak2.cfg"'s window size, 1024 x 768 here).
TEST_F(AppFrame, ARenderTargetsBackgroundFillsTheApplicationsScreen)
{
	WriteFile("ui/back.png", WriteImage(imagetest::Solid(16, 8, 0xFF3060C0), IMAGE_WRITE_PNG));
	UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
	UI::CUiRenderTarget* pkTargetWindow = Add<UI::CUiRenderTarget>(rkManager, 0, 0, 64, 64);
	ASSERT_TRUE(pkTargetWindow->SetRenderTarget(46));
	ASSERT_NE(CGraphicBase::ms_iWidth, 320) << "the back buffer is the settings' size";
	initrenderTarget();
	PyObject* poDict = client_test::Interpreter().GetMainDict();
	PyObject* poRun = PyRun_String("import renderTarget\nrenderTarget.SetBackground(46, 'ui/back.png')\n", Py_file_input, poDict, poDict);
	ASSERT_NE(poRun, nullptr);
	Py_DECREF(poRun);
	std::shared_ptr<CRenderTarget> pkTarget = CRenderTargetManager::Instance().GetRenderTarget(46);
	ASSERT_NE(pkTarget, nullptr);
	ASSERT_NE(pkTarget->GetBackground(), nullptr);
	EXPECT_FLOAT_EQ(pkTarget->GetBackground()->GetScaleX(), 320.0f / 16.0f);
	EXPECT_FLOAT_EQ(pkTarget->GetBackground()->GetScaleY(), 240.0f / 8.0f);
}


// The window grown to 480 x 360: the back buffer takes the new size, and the script viewports are
// fractions of it.
TEST_F(AppFrame, AScriptViewportIsAFractionOfTheResizedBackBuffer)
{
	RegisterBuiltinModules();
	m_pkApp->Process();
	CGraphicDevice::ResizeBackBuffer(480, 360);	// as the window's size change does
	EXPECT_EQ(CGraphicBase::ms_iBackBufferWidth, 480);
	EXPECT_EQ(CGraphicBase::ms_iBackBufferHeight, 360);
	ASSERT_TRUE(client_test::Interpreter().RunLine("import grp\ngrp.SetViewport(0.5, 0.5, 0.5, 0.5)\n"));
	EXPECT_EQ(CGraphicBase::ms_kViewport.iX, 240);
	EXPECT_EQ(CGraphicBase::ms_kViewport.iY, 180);
	EXPECT_EQ(CGraphicBase::ms_kViewport.iWidth, 240);
	EXPECT_EQ(CGraphicBase::ms_kViewport.iHeight, 180);
	ASSERT_TRUE(client_test::Interpreter().RunLine("grp.RestoreViewport()\n"));
}

// With K4_DIAG_KEYS=1 the application's keys reach the bridge's diagnostic switches: Ctrl+Shift+1
// turns the alpha test off at the next frame and on again at the next press. The offscreen window
// never gets the input focus, so the test stands in for the foreground check alone.
TEST_F(AppFrame, CtrlShiftKeysOfTheApplicationToggleTheDiagnosticSwitches)
{
	ASSERT_TRUE(rendertest::BridgeHasKeyReader());	// the application installed its reader
	EXPECT_EQ(rendertest::BridgeReaderForeground(), m_pkApp->IsActiveWindow());
	rendertest::PretendDiagnosticKeys(true);
	// The frame limiter decides which turns draw: turns run until a frame has begun after the key.
	auto Key = [&](platform::EWindowEventType eType, uint8_t byScanCode) {
		platform::SWindowEvent kEvent;
		kEvent.eType = eType;
		kEvent.byScanCode = byScanCode;
		ASSERT_TRUE(platform::PushWindowEvent(kEvent));
		while (CMSApplication::PeekAnyMessage())
			m_pkApp->PumpOneMessage();
		const uint32_t uFrame = CGraphicDevice::GetFrameCounter();
		for (int i = 0; i < 300 && CGraphicDevice::GetFrameCounter() == uFrame; ++i)
			m_pkApp->Process();
		EXPECT_NE(CGraphicDevice::GetFrameCounter(), uFrame);
	};
	Key(platform::WINDOW_EVENT_KEY_DOWN, 29);	// Ctrl
	Key(platform::WINDOW_EVENT_KEY_DOWN, 42);	// Shift
	EXPECT_FALSE(Bgfx::IsDiagnosticSwitchOn(Bgfx::DIAG_ALPHA_TEST_OFF));
	Key(platform::WINDOW_EVENT_KEY_DOWN, 2);	// 1
	EXPECT_TRUE(Bgfx::IsDiagnosticSwitchOn(Bgfx::DIAG_ALPHA_TEST_OFF));
	Key(platform::WINDOW_EVENT_KEY_UP, 2);
	EXPECT_TRUE(Bgfx::IsDiagnosticSwitchOn(Bgfx::DIAG_ALPHA_TEST_OFF));
	Key(platform::WINDOW_EVENT_KEY_DOWN, 2);
	EXPECT_FALSE(Bgfx::IsDiagnosticSwitchOn(Bgfx::DIAG_ALPHA_TEST_OFF));
	Key(platform::WINDOW_EVENT_KEY_UP, 2);
	Key(platform::WINDOW_EVENT_KEY_UP, 42);
	Key(platform::WINDOW_EVENT_KEY_UP, 29);
	rendertest::PretendDiagnosticKeys(false);
}
