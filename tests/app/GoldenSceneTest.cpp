// The headless golden scene and the golden text page drawn by the real client, and the sample
// title screen on the sample packs: each saved with grp.SaveScreenShotToPath, the decoded JPEG
// against its golden; and the sample ring effect drawn by the game frame.
#include "ClientTestSupport.h"

#include "base/ImageFile.h"
#include "tools/k4image/ImagePatterns.h"
#include "tools/k4image/ImageWriter.h"
#include "tools/k4proto/SkillFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	void WriteImageTo(const std::string& c_strName, const SRGBAImage& c_rk, EImageWriteFormat e, bool bMips = false)
	{
		fs::create_directories(fs::path(c_strName).parent_path());
		ASSERT_TRUE(WriteImageFile(c_strName, c_rk, e, bMips)) << c_strName;
	}

	SRGBAImage Pattern(const char* c_szKind, uint32_t w, uint32_t h)
	{
		SRGBAImage k;
		MakePattern(c_szKind, w, h, &k);
		return k;
	}

	// The one JPEG under shots/, decoded (BGRA) and cut to the 320 x 240 the scripts draw in (the
	// offscreen display's back buffer is larger; the game frame's perspective covers all of it, so
	// its cut is the middle), compared with tests/app/golden/<name>.png; K4_UPDATE_GOLDEN=1 writes
	// the golden instead.
	// With fMinOverlap above 0 the pictures are compared by their lit pixels (those standing out
	// from the clear colour of the top left corner) instead: of the pixels lit in either, at least
	// that share must be lit in both (for moving parts whose time follows the frame pacing).
	::testing::AssertionResult ShotMatchesGolden(const char* c_szName, int iTolerance, bool bMiddle = false, double fMinOverlap = 0.0)
	{
		constexpr uint32_t c_uW = 320, c_uH = 240;
		std::string strShot;
		for (const auto& c_rkEntry : fs::directory_iterator("shots"))
			if (c_rkEntry.path().extension() == ".jpg")
				strShot = c_rkEntry.path().string();
		if (strShot.empty())
			return ::testing::AssertionFailure() << "no screenshot was saved";
		const std::string c_strJpeg = ReadText(strShot);
		SDecodedImage kShot;
		const char* c_szReason = nullptr;
		if (!DecodeImage(c_strJpeg.data(), uint32_t(c_strJpeg.size()), 0, &kShot, &c_szReason))
			return ::testing::AssertionFailure() << "the shot does not decode: " << c_szReason;
		if (kShot.uWidth < c_uW || kShot.uHeight < c_uH)
			return ::testing::AssertionFailure() << "the shot is " << kShot.uWidth << "x" << kShot.uHeight;
		const uint32_t c_uX = bMiddle ? (kShot.uWidth - c_uW) / 2 : 0, c_uY = bMiddle ? (kShot.uHeight - c_uH) / 2 : 0;
		std::vector<uint8_t> vecCut(size_t(c_uW) * c_uH * 4);
		for (uint32_t y = 0; y < c_uH; ++y)
			std::copy_n(kShot.vecLevels[0].begin() + std::ptrdiff_t((size_t(y + c_uY) * kShot.uWidth + c_uX) * 4), c_uW * 4,
			            vecCut.begin() + std::ptrdiff_t(size_t(y) * c_uW * 4));
		kShot.uWidth = c_uW;
		kShot.uHeight = c_uH;
		kShot.vecLevels[0] = std::move(vecCut);
		const std::string c_strGolden = std::string(K4_SOURCE_DIR) + "/tests/app/golden/" + c_szName + ".png";
		const char* c_szUpdate = std::getenv("K4_UPDATE_GOLDEN");
		if (c_szUpdate && c_szUpdate[0] == '1')
		{
			std::vector<uint8_t> vecRGBA(kShot.vecLevels[0]), vecPng;
			for (size_t i = 0; i < vecRGBA.size(); i += 4)
				std::swap(vecRGBA[i], vecRGBA[i + 2]);
			fs::create_directories(fs::path(c_strGolden).parent_path());
			EncodePicture(IMAGE_FILE_PNG, vecRGBA.data(), kShot.uWidth, kShot.uHeight, 4, 0, &vecPng);
			WriteText(c_strGolden, std::string(vecPng.begin(), vecPng.end()));
			return ::testing::AssertionSuccess();
		}
		const std::string c_strPng = ReadText(c_strGolden);
		SDecodedImage kGolden;
		if (!DecodeImage(c_strPng.data(), uint32_t(c_strPng.size()), 0, &kGolden, &c_szReason))
			return ::testing::AssertionFailure() << "no golden " << c_strGolden << " (run with K4_UPDATE_GOLDEN=1)";
		if (kGolden.uWidth != kShot.uWidth || kGolden.uHeight != kShot.uHeight)
			return ::testing::AssertionFailure() << "size " << kShot.uWidth << "x" << kShot.uHeight << " against " << kGolden.uWidth << "x"
			                                     << kGolden.uHeight;
		if (fMinOverlap > 0.0)
		{
			auto IsLit = [iTolerance](const std::vector<uint8_t>& c_rvec, size_t i) {
				return std::abs(int(c_rvec[i]) - int(c_rvec[0])) + std::abs(int(c_rvec[i + 1]) - int(c_rvec[1])) +
				           std::abs(int(c_rvec[i + 2]) - int(c_rvec[2])) > 3 * iTolerance;
			};
			size_t uBoth = 0, uEither = 0;
			for (size_t i = 0; i < kShot.vecLevels[0].size(); i += 4)
			{
				const bool c_bShot = IsLit(kShot.vecLevels[0], i);
				const bool c_bGolden = IsLit(kGolden.vecLevels[0], i);
				uBoth += c_bShot && c_bGolden;
				uEither += c_bShot || c_bGolden;
			}
			if (uEither == 0 || double(uBoth) < fMinOverlap * double(uEither))
				return ::testing::AssertionFailure() << uBoth << " of " << uEither << " lit pixels are lit in both the shot and " << c_szName;
			return ::testing::AssertionSuccess();
		}
		size_t uBad = 0;
		for (size_t i = 0; i < kShot.vecLevels[0].size(); ++i)
			if (i % 4 != 3 && std::abs(int(kShot.vecLevels[0][i]) - int(kGolden.vecLevels[0][i])) > iTolerance)
				++uBad;
		if (uBad)
			return ::testing::AssertionFailure() << uBad << " channel values differ from " << c_szName;
		return ::testing::AssertionSuccess();
	}
}

TEST(GoldenScene, EveryFormatAndInstanceKindInTheClient)
{
	fs::create_directories("run/shots");
	fs::current_path("run");
	ASSERT_TRUE(BuildPacks(ReadText((fs::path(K4_SOURCE_DIR) / "tests/app" / "scripts" / "scene.py").string()))) << ReadText("run.out");
	const std::string c_strRoot = "d:/vesk work/ui/scene/";
	WriteImageTo(c_strRoot + "key.png", Pattern("key", 48, 32), IMAGE_WRITE_PNG);
	WriteImageTo(c_strRoot + "a.tga", Pattern("gradient", 32, 32), IMAGE_WRITE_TGA);
	WriteImageTo(c_strRoot + "a.bmp", Pattern("checker", 48, 24), IMAGE_WRITE_BMP);
	WriteImageTo(c_strRoot + "a.jpg", Pattern("gradient", 48, 32), IMAGE_WRITE_JPEG);
	WriteImageTo(c_strRoot + "dxt1.dds", Pattern("checker", 32, 32), IMAGE_WRITE_DDS_DXT1, true);
	WriteImageTo(c_strRoot + "dxt3.dds", Pattern("disc", 32, 32), IMAGE_WRITE_DDS_DXT3, true);
	WriteImageTo(c_strRoot + "dxt5.dds", Pattern("logo", 32, 32), IMAGE_WRITE_DDS_DXT5, true);
	WriteImageTo(c_strRoot + "argb.dds", Pattern("disc", 32, 32), IMAGE_WRITE_DDS_ARGB);
	WriteImageTo(c_strRoot + "etc2.dds", Pattern("gradient", 32, 32), IMAGE_WRITE_KTX_ETC2, true);
	WriteImageTo(c_strRoot + "astc.dds", Pattern("checker", 32, 32), IMAGE_WRITE_KTX_ASTC);
	std::vector<SAtlasRect> vecRects;
	WriteImageTo(c_strRoot + "atlas.png", PackAtlas({Pattern("checker", 16, 16), Pattern("logo", 32, 32)}, 64, &vecRects), IMAGE_WRITE_PNG);
	WriteText(c_strRoot + "piece.sub", WriteSubImage("atlas.png", vecRects[1].iLeft, vecRects[1].iTop, vecRects[1].iRight, vecRects[1].iBottom, true));

	EXPECT_EQ(RunCommand(K4_CLIENT_PROGRAM), 0) << Log();
	EXPECT_TRUE(ShotMatchesGolden("scene", 8)) << Log();
}

// A slot window of the window manager showing a skill's icon and its three grade icons, the
// image handles taken from skill.GetIconImage and skill.GetIconImageNew; the per-skill file and
// the icons beside the client.
TEST(GoldenScene, SkillIconsInASlotWindow)
{
	fs::create_directories("run/shots");
	fs::current_path("run");
	ASSERT_TRUE(BuildPacks(ReadText((fs::path(K4_SOURCE_DIR) / "tests/app" / "scripts" / "skill_slot.py").string()))) << ReadText("run.out");
	const std::string c_strIcons = "d:/vesk work/ui/skill/common/support/";
	WriteImageTo(c_strIcons + "shield.png", Pattern("logo", 32, 32), IMAGE_WRITE_PNG);
	WriteImageTo(c_strIcons + "shield_01.png", Pattern("disc", 32, 32), IMAGE_WRITE_PNG);
	WriteImageTo(c_strIcons + "shield_02.png", Pattern("checker", 32, 32), IMAGE_WRITE_PNG);
	WriteImageTo(c_strIcons + "shield_03.png", Pattern("gradient", 32, 32), IMAGE_WRITE_PNG);
	SSkillGroupFile kShield;
	kShield.strType = "support";
	kShield.strName = "Kalkan";
	kShield.strIconFileName = "skill/common/support/shield.png";
	kShield.dwCodePage = 949;
	kShield.vecGrades = {{"P", "skill/common/support/shield_01.png"}, {"M", "skill/common/support/shield_02.png"},
		{"G", "skill/common/support/shield_03.png"}};
	ASSERT_TRUE(WriteSkillFile("skill/shield.txt", WriteSkillGroupFile(kShield)));
	EXPECT_EQ(RunCommand(K4_CLIENT_PROGRAM), 0) << Log();
	EXPECT_TRUE(ShotMatchesGolden("skill_slot", 8)) << Log();
}

// The text page under code page 1254, with Liberation Sans as "arial.ttf", DejaVu Sans (its
// Arabic forms) as "tahoma.ttf" and WenQuanYi Micro Hei (Hangul) as "gulimche.ttc", the face
// code page 949 chooses, in the root archive; the emoji and flag pictures beside the client.
TEST(GoldenScene, TextPageInTheClient)
{
	fs::create_directories("run/shots");
	fs::current_path("run");
	ASSERT_TRUE(BuildPacks(ReadText((fs::path(K4_SOURCE_DIR) / "tests/app" / "scripts" / "text_page.py").string()),
		{{"arial.ttf", ReadText("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")},
		 {"tahoma.ttf", ReadText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")},
		 {"gulimche.ttc", ReadText("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc")}})) << ReadText("run.out");
	WriteText("locale.cfg", "10000 1254 vesk\n");
	const std::string c_strEmoji = "d:/vesk work/ui/emoji/";
	std::vector<SAtlasRect> vecRects;
	WriteImageTo(c_strEmoji + "atlas.png", PackAtlas({Pattern("checker", 16, 16), Pattern("logo", 32, 32)}, 64, &vecRects), IMAGE_WRITE_PNG);
	WriteText(c_strEmoji + "smile.sub", WriteSubImage("atlas.png", vecRects[1].iLeft, vecRects[1].iTop, vecRects[1].iRight, vecRects[1].iBottom, true));
	WriteImageTo(c_strEmoji + "check.png", Pattern("disc", 24, 24), IMAGE_WRITE_PNG);
	WriteImageTo("d:/vesk work/ui/flag/tr.tga", Pattern("gradient", 18, 12), IMAGE_WRITE_TGA);
	EXPECT_EQ(RunCommand(K4_CLIENT_PROGRAM), 0) << Log();
	EXPECT_TRUE(ShotMatchesGolden("text_page", 8)) << Log();
}

// The alignments under text code page 1256 (a left-aligned text ends at its x), with DejaVu Sans
// as "tahoma.ttf" in the root archive.
TEST(GoldenScene, TextPageUnderCodePage1256InTheClient)
{
	fs::create_directories("run/shots");
	fs::current_path("run");
	ASSERT_TRUE(BuildPacks(ReadText((fs::path(K4_SOURCE_DIR) / "tests/app" / "scripts" / "text_page_1256.py").string()),
		{{"tahoma.ttf", ReadText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}})) << ReadText("run.out");
	WriteText("locale.cfg", "10000 1256 vesk\n");
	EXPECT_EQ(RunCommand(K4_CLIENT_PROGRAM), 0) << Log();
	EXPECT_TRUE(ShotMatchesGolden("text_page_1256", 8)) << Log();
}

// The chat page on the fixed frame clock (16 ms frames, so the VIEW fades and the feed are the
// same every run), with DejaVu Sans as "tahoma.ttf" and Liberation Sans as "arial.ttf" in the
// root archive; a reaction emoji beside the client.
TEST(GoldenScene, ChatPageInTheClient)
{
	fs::create_directories("run/shots");
	fs::current_path("run");
	ASSERT_TRUE(BuildPacks(ReadText((fs::path(K4_SOURCE_DIR) / "tests/app" / "scripts" / "chat_page.py").string()),
		{{"arial.ttf", ReadText("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")},
		 {"tahoma.ttf", ReadText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}})) << ReadText("run.out");
	WriteText("locale.cfg", "10000 1254 vesk\n");
	std::vector<SAtlasRect> vecRects;
	const std::string c_strEmoji = "d:/vesk work/ui/emoji/";
	WriteImageTo(c_strEmoji + "12/atlas.png", PackAtlas({Pattern("checker", 16, 16), Pattern("logo", 32, 32)}, 64, &vecRects), IMAGE_WRITE_PNG);
	WriteText(c_strEmoji + "12/smile.sub", WriteSubImage("atlas.png", vecRects[1].iLeft, vecRects[1].iTop, vecRects[1].iRight, vecRects[1].iBottom, true));
	EXPECT_EQ(RunCommand("K4_FIXED_FRAME_MS=16 " + std::string(K4_CLIENT_PROGRAM)), 0) << Log();
	EXPECT_TRUE(ShotMatchesGolden("chat_page", 8)) << Log();
}

#ifdef K4_SAMPLE_PACKS
TEST(GoldenScene, SampleTitleScreenOnTheSamplePacks)
{
	fs::create_directories("run/shots");
	fs::current_path("run");
	fs::create_directories("pack");
	for (const char* c_szArchive : {"etc.pck", "ui.pck", "Index"})
		fs::copy_file(std::string(K4_SAMPLE_PACKS) + "/" + c_szArchive, std::string("pack/") + c_szArchive);
	// The root archive: the sample's own title module and faces beside a main script that shows
	// it, under the sample's locale (its texts are code page 1254).
	fs::create_directories("src/root");
	fs::copy_file(std::string(K4_SOURCE_DIR) + "/data/packsrc/root/titlescreen.py", "src/root/titlescreen.py");
	fs::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "src/root/arial.ttf");
	fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg");
	WriteText("src/root/system",
		"import app\n"
		"app.Create('title', 320, 240, 1)\n"
		"app.RunPythonFile('titlescreen.py')\n"
		"screen = TitleScreen(320, 240)\n"
		"class Handler:\n"
		"\tframes = 0\n"
		"\tdef Update(self, x, y): pass\n"
		"\tdef Render(self):\n"
		"\t\tscreen.Render()\n"
		"\t\tself.frames += 1\n"
		"\t\tif self.frames == 3 and not screen.SaveShot('shots/'): raise RuntimeError('no shot')\n"
		"\t\tif self.frames == 6: app.Exit()\n"
		"app.SetMouseHandler(Handler())\n"
		"app.Loop()\n"
		"screen.Destroy()\n");
	ASSERT_EQ(RunCommand(std::string(K4_PACKTOOL) + " build --keys " + K4_PACK_KEYS + " pack/root.pck src/root"), 0) << ReadText("run.out");
	EXPECT_EQ(RunCommand(K4_CLIENT_PROGRAM), 0) << Log();
	EXPECT_NE(ReadText("run.out").find("title screen shot: shots/"), std::string::npos) << Log();
	EXPECT_TRUE(ShotMatchesGolden("title_screen", 8)) << Log();
}
// The sample ring of the "effect" archive, made by the sample's own effects part and drawn by
// the game frame (app.RenderGame) with no map: the culling pass must take the camera set by
// app.SetCamera, not the identity transforms the interface drawing leaves. One update thread
// keeps the sparks' random draws in one order, the fixed frame clock their time.
TEST(GoldenScene, SampleRingEffectInTheGameFrame)
{
	fs::create_directories("run/shots");
	fs::current_path("run");
	fs::create_directories("pack");
	for (const char* c_szArchive : {"effect.pck", "Index"})
		fs::copy_file(std::string(K4_SAMPLE_PACKS) + "/" + c_szArchive, std::string("pack/") + c_szArchive);
	fs::create_directories("src/root");
	fs::copy_file(std::string(K4_SOURCE_DIR) + "/data/packsrc/root/effects.py", "src/root/effects.py");
	WriteText("src/root/system",
		"import app\n"
		"import effect\n"
		"import grp\n"
		"app.Create('ring', 320, 240, 1)\n"
		"app.SetCamera(1200.0, 30.0, 0.0, 0.0)\n"
		"app.RunPythonFile('effects.py')\n"
		"Open()\n"
		"if not ringIndex: raise RuntimeError('no ring')\n"
		"class Handler:\n"
		"\tframes = 0\n"
		"\tdef Update(self, x, y): pass\n"
		"\tdef Render(self):\n"
		"\t\tRender()\n"
		"\t\tself.frames += 1\n"
		"\t\tif self.frames == 4 and grp.SaveScreenShotToPath('shots/')[0] != 1: raise RuntimeError('no shot')\n"
		"\t\tif self.frames == 6: app.Exit()\n"
		"app.SetMouseHandler(Handler())\n"
		"app.Loop()\n"
		"Close()\n");
	ASSERT_EQ(RunCommand(std::string(K4_PACKTOOL) + " build --keys " + K4_PACK_KEYS + " pack/root.pck src/root"), 0) << ReadText("run.out");
	EXPECT_EQ(RunCommand(std::string("K4_EFFECT_MT=0 K4_FIXED_FRAME_MS=16 ") + K4_CLIENT_PROGRAM), 0) << Log();
	EXPECT_EQ(Log().find("could not be created"), std::string::npos) << Log();
	// On the fixed frame clock the sparks and the ring's turn are the same in every run.
	EXPECT_TRUE(ShotMatchesGolden("sample_ring", 8, true)) << Log();
}
#endif
