// The touch module in the real client: its script suite over the 32 methods and the tuning
// table, with a failure injected once to show that it ends the client non-zero; and the touch
// HUD drawn by the application's frame: the editor with every control as a disc and its label
// (no touch images, the control the layout file hides at 0.15), and with images from the root archive and
// the touch folder.
#include "ClientTestSupport.h"

#include "base/ImageFile.h"
#include "tools/k4image/ImagePatterns.h"
#include "tools/k4image/ImageWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	SRGBAImage Pattern(const char* c_szKind, uint32_t w, uint32_t h)
	{
		SRGBAImage k;
		MakePattern(c_szKind, w, h, &k);
		return k;
	}

	int RunSuite(bool bInjectFailure)
	{
		fs::create_directories("run/home");
		fs::current_path("run");
		EXPECT_TRUE(BuildPacks(ReadSuiteScript("touch_suite.py"))) << ReadText("run.out");
		fs::create_directories("ui");
		const std::vector<uint8_t> c_vecImage = WriteImage(Pattern("checker", 16, 16), IMAGE_WRITE_TGA);
		WriteText("ui/a.tga", std::string(c_vecImage.begin(), c_vecImage.end()));
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		return RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM);
	}

	// The editor open over an empty interface, saved as a JPEG on the third frame.
	const char c_szEditorScript[] =
		"import app\n"
		"import grp\n"
		"import touch\n"
		"import wndMgr\n"
		"app.Create('touch', 320, 240, 1)\n"
		"wndMgr.SetScreenSize(320, 240)\n"
		"touch.SetEnabled(1)\n"
		"touch.OpenEditor()\n"
		"class Handler:\n"
		"\tframes = 0\n"
		"\tdef Update(self, x, y): pass\n"
		"\tdef Render(self):\n"
		"\t\tself.frames += 1\n"
		"\t\tif self.frames == 3 and grp.SaveScreenShotToPath('shots/')[0] != 1: raise RuntimeError('no shot')\n"
		"\t\tif self.frames == 6: app.Exit()\n"
		"app.SetMouseHandler(Handler())\n"
		"app.Loop()\n";

	// The one JPEG under shots/, its top-left 320 x 240 against tests/app/golden/<name>.png
	// (K4_UPDATE_GOLDEN=1 writes the golden instead).
	::testing::AssertionResult ShotMatchesGolden(const char* c_szName, int iTolerance)
	{
		std::string strShot;
		for (const auto& c_rkEntry : fs::directory_iterator("shots"))
			if (c_rkEntry.path().extension() == ".jpg")
				strShot = c_rkEntry.path().string();
		if (strShot.empty())
			return ::testing::AssertionFailure() << "no screenshot was saved";
		return ShotRectMatchesGolden(strShot, 0, 0, 320, 240, c_szName, iTolerance);
	}

	int RunEditor(const std::vector<std::pair<std::string, std::string>>& c_rkFiles)
	{
		fs::create_directories("run/shots");
		fs::current_path("run");
		// Plain names go into the root archive, the touch folder's beside the client.
		std::vector<std::pair<std::string, std::string>> kFiles = {
			{"tahoma.ttf", ReadText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}};
		for (const auto& c_rkFile : c_rkFiles)
			if (c_rkFile.first.find('/') == std::string::npos)
				kFiles.push_back(c_rkFile);
		EXPECT_TRUE(BuildPacks(c_szEditorScript, kFiles)) << ReadText("run.out");
		for (const auto& c_rkFile : c_rkFiles)
			if (c_rkFile.first.find('/') != std::string::npos)
			{
				fs::create_directories(fs::path(c_rkFile.first).parent_path());
				WriteText(c_rkFile.first, c_rkFile.second);
			}
		WriteText("locale.cfg", "10000 1254 vesk\n");	// the labels are code page 1254
		// The layout file hides the pick-up button: the editor shows it faint.
		WriteText("touch.cfg", "version 22\npickup 0.9 0.5 0.0333 0.55 0\n");
		return RunCommand(K4_CLIENT_PROGRAM);
	}

	std::string Tga(const SRGBAImage& c_rk)
	{
		const std::vector<uint8_t> c_vec = WriteImage(c_rk, IMAGE_WRITE_TGA);
		return std::string(c_vec.begin(), c_vec.end());
	}
}

TEST(TouchSuite, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite(false), 0) << Log();
	const std::string c_strResult = ReadText("touch-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_EQ(c_strErrors.find("touch suite:"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("touch: bilinmeyen menu adi: no_such_menu"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("touch.SetCustomTile(2): gorsel yok: ui/missing.tga"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("touch.SetCustomTile(3): gorsel yok: ../ui/a.tga"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("touch.SetCustomTile(4): gorsel yok: /etc/passwd"), std::string::npos) << Log();
	EXPECT_EQ(c_strErrors.find("touch.SetCustomTile(1)"), std::string::npos) << Log();
	EXPECT_EQ(c_strErrors.find("missing7"), std::string::npos) << Log();
	EXPECT_EQ(c_strErrors.find("missing0"), std::string::npos) << Log();
}

TEST(TouchSuite, AFailingCheckEndsTheClientNonZero)
{
	EXPECT_EQ(RunSuite(true), 1) << Log();
	EXPECT_TRUE(std::regex_match(ReadText("touch-suite.txt"), std::regex("[1-9][0-9]* passed, 1 failed\n"))) << Log();
	EXPECT_NE(ReadText("syserr.txt").find("touch suite: the injected failure: got 1, expected 2"), std::string::npos) << Log();
}

TEST(TouchSuite, EditorWithoutTouchImagesInTheFrame)
{
	EXPECT_EQ(RunEditor({}), 0) << Log();
	EXPECT_TRUE(ShotMatchesGolden("touch_editor_discs", 8)) << Log();
}

TEST(TouchSuite, EditorWithImagesFromAPackInTheFrame)
{
	const std::string c_strFolder = "d:/vesk work/ui/qrv/touch/";
	EXPECT_EQ(RunEditor({{c_strFolder + "touch_hud_btn.tga", Tga(Pattern("disc", 32, 32))},
		{c_strFolder + "touch_hud_empty.tga", Tga(Pattern("checker", 32, 32))},
		{c_strFolder + "touch_hud_attack.tga", Tga(Pattern("logo", 64, 64))},
		{c_strFolder + "touch_hud_joy_base.tga", Tga(Pattern("disc", 64, 64))},
		{"touch_menu.tga", Tga(Pattern("gradient", 32, 32))},
		{"touch_gear.tga", Tga(Pattern("logo", 32, 32))}}), 0) << Log();
	EXPECT_TRUE(ShotMatchesGolden("touch_editor_images", 8)) << Log();
}
