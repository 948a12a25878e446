// The sample flow in the real client, as the run command starts it headless: the screens go
// through login and selection by themselves, start the game, and the map part opens the sample
// map "sample_a1"; the picture the map part saves is compared with its golden (box-averaged to a
// quarter of its size), pixel by pixel. The client runs on the fixed frame clock
// (K4_FIXED_FRAME_MS) and one effect thread, so that the water's frames, the clouds, the flakes
// and every random draw are the same in each run.
#include "ClientTestSupport.h"

#include "base/ImageFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace client_test;
namespace fs = std::filesystem;

#if defined(K4_SAMPLE_PACKS) && defined(K4_SAMPLE_LOCALE)
namespace
{
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	// The sample packs and locale in the test's folder (fnChange may change them there); the
	// client run there with the arguments.
	int RunSampleClient(const std::string& c_strArguments, const std::function<void()>& fnChange = {})
	{
		fs::create_directories("run/home");
		fs::current_path("run");
		fs::copy(K4_SAMPLE_PACKS, "pack", fs::copy_options::recursive);
		fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg");
		if (fnChange)
			fnChange();
		return RunCommand("HOME=" + fs::absolute("home").string() + " K4_EFFECT_MT=0 K4_FIXED_FRAME_MS=16 " + K4_CLIENT_PROGRAM + " " +
		                  c_strArguments);
	}

	// The one shot whose name is c_szPrefix and its time stamp, box-averaged 4 x 4 (1024 x 768 to
	// 256 x 192), against tests/app/golden/<name>.png; K4_UPDATE_GOLDEN=1 writes the golden. Every
	// channel of every pixel within iTolerance (llvmpipe draws the same bytes each run; the
	// tolerance is for other drivers).
	::testing::AssertionResult ShotMatchesGolden(const char* c_szPrefix, const char* c_szName, int iTolerance)
	{
		std::string strShot;
		for (const auto& c_rkEntry : fs::directory_iterator("."))
		{
			// The prefix and then the time stamp ("game-" is not "game-player-").
			const std::string c_strName = c_rkEntry.path().filename().string();
			const size_t c_uLength = std::strlen(c_szPrefix);
			if (c_strName.rfind(c_szPrefix, 0) == 0 && c_strName.size() > c_uLength && std::isdigit(static_cast<unsigned char>(c_strName[c_uLength])) &&
			    c_rkEntry.path().extension() == ".jpg")
				strShot = c_rkEntry.path().string();
		}
		if (strShot.empty())
			return ::testing::AssertionFailure() << "no " << c_szPrefix << " shot was saved";
		return QuarterShotMatchesGolden(strShot, c_szName, iTolerance);
	}
}

// The selection's preview shows the picked character's race (the sample player, its model in
// its own colours); the map shows the main character, the smith and two wolves with their name
// tags and shadows, the camera following the main character. The run points at the first wolf
// by itself: the game's pick takes VID 3, and the run prints it with the actor line.
namespace
{
// With bItems the run goes on to the potion the sample drops (40 frames more).
void ExpectTheSampleFlowWithCharacters(bool bItems)
{
	EXPECT_EQ(RunSampleClient(bItems ? "--frames 150" : "--frames 110"), 0) << Log();
	const std::string c_strOut = ReadText("run.out");
	EXPECT_NE(c_strOut.find("map: sample_a1 opened at (6000, 31600)"), std::string::npos) << Log();
	EXPECT_NE(c_strOut.find("characters: picked VID 3; Actor: Container - Live 4, Dead 0"), std::string::npos) << Log();
	EXPECT_NE(c_strOut.find("game screen shot: "), std::string::npos) << Log();
	EXPECT_EQ(ReadText("syserr.txt").find("did not open"), std::string::npos) << Log();
	EXPECT_EQ(client_test::OtherErrorLines(ReadText("syserr.txt")), "") << Log();
	EXPECT_TRUE(ShotMatchesGolden("select-", "select_preview", 4)) << Log();
	EXPECT_TRUE(ShotMatchesGolden("game-", "sample_map", 4)) << Log();
	// The game window's interface: the run walks by the arrow key, presses on the wolf (the target
	// line shows it) and uses the skill of the quick bar's first slot; its picture, taken while the
	// skill cools down, shows the quick bar's shade and seconds, the target line, the chat window's
	// lines, the smith's words over his head and his whisper in the whisper box.
	// A frame after the map part's picture, on its way to the wolf, the main character's arms are
	// out of the standing pose: walk, run and attack are motions of their own.
	EXPECT_NE(c_strOut.find("game walk screen shot: "), std::string::npos) << Log();
	EXPECT_TRUE(ShotMatchesGolden("game-walk-", "sample_walking_pose", 4)) << Log();
	EXPECT_NE(c_strOut.find("game player screen shot: "), std::string::npos) << Log();
	EXPECT_TRUE(ShotMatchesGolden("game-player-", "sample_player", 4)) << Log();
	if (!bItems)
		return;
	// After the item windows' picture the sample drops a potion beside the main character: mid-fall
	// it hangs over its resting place (on the fixed frame clock, the same height every run), and
	// landed it lies there with its label.
	EXPECT_NE(c_strOut.find("inventory: dropped 27001 beside the main character"), std::string::npos) << Log();
	EXPECT_TRUE(ShotMatchesGolden("game-items-fall-", "sample_item_falling", 4)) << Log();
	EXPECT_TRUE(ShotMatchesGolden("game-items-", "sample_item_landed", 4)) << Log();
}
}

TEST(SampleMap, TheSampleFlowShowsTheCharactersOnTheSampleMap)
{
	ExpectTheSampleFlowWithCharacters(true);
}

// The same run without the character worker threads: every character is posed and skinned on
// the main thread, and the pictures are the same.
TEST(SampleMap, WithoutDeformThreadsThePicturesAreTheSame)
{
	fs::create_directories("run");
	{
		std::FILE* fp = std::fopen("run/bgfx.ini", "w");
		ASSERT_NE(fp, nullptr);
		std::fputs("[bgfx]\nK4_DEFORM_THREADS=0\n", fp);
		std::fclose(fp);
	}
	ExpectTheSampleFlowWithCharacters(false);
}

// The same run on the path a graphics card takes: the characters skinned by the vertex programs
// (K4_BGFX_GPU_SKIN=1 keeps them on llvmpipe), batched through skin instancing. The pictures are
// the same: a batch of characters is drawn before the draws that follow it.
TEST(SampleMap, OnTheVertexProgramsThePicturesAreTheSame)
{
	setenv("K4_BGFX_GPU_SKIN", "1", 1);
	ExpectTheSampleFlowWithCharacters(true);
	unsetenv("K4_BGFX_GPU_SKIN");
}
// The same run with "--snow": the map takes the sample's snowy environment (a textured sky) and
// it snows (the snowy run shows the weather without characters). The map part's shot waits 120
// frames after the map opened (at the 52nd), so that the flakes fill the air before the camera.
TEST(SampleMap, TheSnowyRunShowsTheTexturedSkyAndSnow)
{
	EXPECT_EQ(RunSampleClient("--frames 180 --snow"), 0) << Log();
	EXPECT_NE(ReadText("run.out").find("game screen shot: "), std::string::npos) << Log();
	EXPECT_EQ(client_test::OtherErrorLines(ReadText("syserr.txt")), "") << Log();
	EXPECT_TRUE(ShotMatchesGolden("game-", "sample_map_snow", 4)) << Log();
}

// The sample map's archive written again without the map's property file: the first map does not
// open, so there is no map; the sample says so and ends the run at once (no picture of the game).
TEST(SampleMap, AFirstMapThatDoesNotOpenEndsTheRun)
{
	const int c_iExit = RunSampleClient("--frames 150", []
	{
		const fs::path c_kSource = fs::path(K4_SAMPLE_PACKS).parent_path() / "mapsrc";
		ASSERT_TRUE(fs::is_directory(c_kSource)) << c_kSource;
		fs::copy(c_kSource, "mapsrc", fs::copy_options::recursive);
		ASSERT_TRUE(fs::remove("mapsrc/sample_a1/mapproperty.txt") || fs::remove("mapsrc/sample_a1/MapProperty.txt"));
		ASSERT_EQ(RunCommand(std::string(K4_PACKTOOL) + " build --keys " + K4_PACK_KEYS + " pack/map.pck mapsrc > pack.out 2>&1"), 0)
			<< ReadText("pack.out");
	});
	EXPECT_EQ(c_iExit, 0) << Log();
	const std::string c_strOut = ReadText("run.out");
	EXPECT_NE(c_strOut.find("map: sample_a1 did not open at (6000, 31600)"), std::string::npos) << Log();
	EXPECT_NE(ReadText("syserr.txt").find("map: sample_a1 did not open at (6000, 31600)"), std::string::npos) << Log();
	EXPECT_EQ(c_strOut.find("opened at"), std::string::npos) << Log();
	EXPECT_EQ(c_strOut.find("game screen shot: "), std::string::npos) << Log();
	EXPECT_EQ(c_strOut.find("inventory screen shot: "), std::string::npos) << Log();
}

// The sample map's archive written again from the map writer's files with a water frame taken
// out and a block's tile map naming textures the map's texture set does not hold: the map still
// opens and is drawn, each damaged part named by one line.
TEST(SampleMap, AMissingWaterFrameAndAForeignTileMapAreNamed)
{
	const int c_iExit = RunSampleClient("--frames 60", []
	{
		const fs::path c_kSource = fs::path(K4_SAMPLE_PACKS).parent_path() / "mapsrc";
		ASSERT_TRUE(fs::is_directory(c_kSource)) << c_kSource;
		fs::copy(c_kSource, "mapsrc", fs::copy_options::recursive);
		ASSERT_TRUE(fs::remove("mapsrc/d:/vesk work/special/water/07.dds"));
		{
			std::ofstream kTiles("mapsrc/sample_a1/000000/tile.raw", std::ios::binary | std::ios::trunc);
			const std::string c_strForeign(258 * 258, char(200));
			kTiles << c_strForeign;
		}
		ASSERT_EQ(RunCommand(std::string(K4_PACKTOOL) + " build --keys " + K4_PACK_KEYS + " pack/map.pck mapsrc > pack.out 2>&1"), 0)
			<< ReadText("pack.out");
	});
	EXPECT_EQ(c_iExit, 0) << Log();
	const std::string c_strLog = ReadText("syserr.txt");
	EXPECT_NE(ReadText("run.out").find("map: sample_a1 opened at (6000, 31600)"), std::string::npos) << Log();
	EXPECT_NE(c_strLog.find("special/water/07.dds is missing (1 of 30 missing)"), std::string::npos) << Log();
	EXPECT_NE(c_strLog.find("000000\\tile.raw: 66564 of 66564 tiles name a texture the texture set does not hold"), std::string::npos)
		<< Log();
}
#endif
