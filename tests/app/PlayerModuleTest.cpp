// The player module in the real client: its suite over every method of the table, over the
// sample "monster" and "locale" archives the build writes (the wolf the suite builds the main
// character and an enemy from, the item table of the item questions), the lines the methods leave
// in the error log, and a failure injected once to show that it ends the client non-zero.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	int RunSuite(bool bInjectFailure)
	{
		fs::create_directories("run/home");
		fs::current_path("run");
		EXPECT_TRUE(BuildPacks(ReadSuiteScript("player_suite.py"))) << ReadText("run.out");
		fs::copy_file(fs::path(K4_SAMPLE_PACKS) / "monster.pck", "pack/monster.pck");
		fs::copy_file(fs::path(K4_SAMPLE_PACKS) / "locale.pck", "pack/locale.pck");
		WriteText("pack/Index", "PACK\n*\nmonster\n*\nlocale\n");
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		return RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM);
	}
}

TEST(PlayerModule, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite(false), 0) << Log();
	const std::string c_strResult = ReadText("player-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_EQ(c_strErrors.find("player suite:"), std::string::npos) << Log();
	// The refused point types and the refused effect slot said so.
	EXPECT_NE(c_strErrors.find("CPythonPlayer::SetStatus - Set Status Type Error"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("CPythonPlayer::SetItemData(window_type : 1, dwSlotIndex=5, itemIndex=11) - Failed to item data"),
	          std::string::npos) << Log();
}

TEST(PlayerModule, AFailedCheckEndsTheClientNonZero)
{
	EXPECT_NE(RunSuite(true), 0);
	EXPECT_TRUE(std::regex_match(ReadText("player-suite.txt"), std::regex("[1-9][0-9]* passed, 1 failed\n"))) << Log();
}
