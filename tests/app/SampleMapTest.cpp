// The sample flow in the real client, as the run command starts it headless: the screens go
// through login and selection by themselves, start the game, and the map part opens the sample
// map "sample_a1"; the picture the map part saves is compared with its golden (box-averaged to a
// quarter of its size, compared over cells of 8 x 8 of that). The water's frames, the clouds and
// the flakes follow the clock, which the frame pacing moves on by a varying amount.
#include "ClientTestSupport.h"

#include "base/ImageFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace client_test;
namespace fs = std::filesystem;

#if defined(K4_SAMPLE_PACKS) && defined(K4_SAMPLE_LOCALE)
namespace
{
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	// The sample packs and locale in the test's folder; the client run there with the arguments.
	int RunSampleClient(const std::string& c_strArguments)
	{
		fs::create_directories("run/home");
		fs::current_path("run");
		fs::copy(K4_SAMPLE_PACKS, "pack", fs::copy_options::recursive);
		fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg");
		return RunCommand("HOME=" + fs::absolute("home").string() + " K4_EFFECT_MT=0 " K4_CLIENT_PROGRAM " " + c_strArguments);
	}

	// The one shot whose name starts with c_szPrefix, box-averaged 4 x 4 (1024 x 768 to
	// 256 x 192), against tests/app/golden/<name>.png; K4_UPDATE_GOLDEN=1 writes the golden. At
	// most fMaxBadShare of the cells' channel values may differ by more than the tolerance.
	::testing::AssertionResult ShotMatchesGolden(const char* c_szPrefix, const char* c_szName, int iTolerance, double fMaxBadShare)
	{
		std::string strShot;
		for (const auto& c_rkEntry : fs::directory_iterator("."))
			if (c_rkEntry.path().filename().string().rfind(c_szPrefix, 0) == 0 && c_rkEntry.path().extension() == ".jpg")
				strShot = c_rkEntry.path().string();
		if (strShot.empty())
			return ::testing::AssertionFailure() << "no " << c_szPrefix << " shot was saved";
		std::vector<uint8_t> vecSmall, vecGolden;
		std::string strWhy;
		bool bWritten = false;
		if (!QuarterShot(strShot, &vecSmall, &strWhy) || !GoldenOf(c_szName, vecSmall, &vecGolden, &bWritten, &strWhy))
			return ::testing::AssertionFailure() << strWhy;
		if (bWritten)
			return ::testing::AssertionSuccess();
		constexpr uint32_t c_uW = kShotW, c_uH = kShotH;
		// The water's frames and the clouds move the fine pattern from run to run: the two are
		// compared over cells of 8 x 8 of the quarter-size pictures.
		constexpr uint32_t c_uCell = 8, c_uCellsX = c_uW / c_uCell, c_uCellsY = c_uH / c_uCell;
		auto Cell = [&](const std::vector<uint8_t>& c_rvec, uint32_t cx, uint32_t cy, uint32_t c) {
			uint32_t uSum = 0;
			for (uint32_t y = 0; y < c_uCell; ++y)
				for (uint32_t x = 0; x < c_uCell; ++x)
					uSum += c_rvec[(size_t(cy * c_uCell + y) * c_uW + cx * c_uCell + x) * 4 + c];
			return int(uSum / (c_uCell * c_uCell));
		};
		size_t uBad = 0;
		for (uint32_t cy = 0; cy < c_uCellsY; ++cy)
			for (uint32_t cx = 0; cx < c_uCellsX; ++cx)
				for (uint32_t c = 0; c < 3; ++c)
					if (std::abs(Cell(vecSmall, cx, cy, c) - Cell(vecGolden, cx, cy, c)) > iTolerance)
						++uBad;
		if (double(uBad) > fMaxBadShare * double(size_t(c_uCellsX) * c_uCellsY * 3))
			return ::testing::AssertionFailure() << uBad << " cell values differ from " << c_szName;
		return ::testing::AssertionSuccess();
	}
}

TEST(SampleMap, TheSampleFlowOpensTheSampleMapInTheGameFrame)
{
	EXPECT_EQ(RunSampleClient("--frames 48"), 0) << Log();
	const std::string c_strOut = ReadText("run.out");
	EXPECT_NE(c_strOut.find("map: sample_a1 opened at (6000, 31600)"), std::string::npos) << Log();
	EXPECT_NE(c_strOut.find("game screen shot: "), std::string::npos) << Log();
	EXPECT_EQ(ReadText("syserr.txt").find("did not open"), std::string::npos) << Log();
	EXPECT_EQ(client_test::OtherErrorLines(ReadText("syserr.txt")), "") << Log();
	EXPECT_TRUE(ShotMatchesGolden("game-", "sample_map", 28, 0.05)) << Log();
}
// The same run with "--snow": the map takes the sample's snowy environment (a textured sky) and
// it snows. The flakes fall with the clock, so a larger share of values may differ.
TEST(SampleMap, TheSnowyRunShowsTheTexturedSkyAndSnow)
{
	EXPECT_EQ(RunSampleClient("--frames 48 --snow"), 0) << Log();
	EXPECT_NE(ReadText("run.out").find("game screen shot: "), std::string::npos) << Log();
	EXPECT_EQ(client_test::OtherErrorLines(ReadText("syserr.txt")), "") << Log();
	EXPECT_TRUE(ShotMatchesGolden("game-", "sample_map_snow", 28, 0.05)) << Log();
}
#endif
