// The miniMap module in the real client: its script suite over every method, without a map.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

TEST(MiniMapModule, SuiteCallsEveryMethodInTheClient)
{
	// Both folders are made before the working directory moves into run, so the later relative
	// paths, "home" included, are inside it.
	fs::create_directories("run/home");
	fs::current_path("run");
	ASSERT_TRUE(BuildPacks(ReadSuiteScript("minimap_suite.py"))) << ReadText("run.out");
	// HOME points at the test's own folder, keeping the client away from the user's real one.
	EXPECT_EQ(RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM), 0) << ReadText("syserr.txt") << ReadText("run.out");
	const std::string c_strResult = ReadText("minimap-suite.txt");
	// The leading [1-9] rejects a run in which nothing passed.
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << ReadText("syserr.txt");
	EXPECT_EQ(ReadText("syserr.txt").find("miniMap suite:"), std::string::npos) << ReadText("syserr.txt");
	// Without a map, this error is expected.
	EXPECT_NE(ReadText("syserr.txt").find("CPythonMiniMap::Instance().LoadAtlas() Failed"), std::string::npos) << ReadText("syserr.txt");
	EXPECT_NE(ReadText("syserr.txt").find("miniMap.AddWayPoint: wrong or missing argument"), std::string::npos) << ReadText("syserr.txt");
}
