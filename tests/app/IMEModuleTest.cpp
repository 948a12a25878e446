// The ime module in the real client: its script suite over every method, with a failure injected
// once to show that it ends the client non-zero.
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
		EXPECT_TRUE(BuildPacks(ReadSuiteScript("ime_suite.py")))
			<< ReadText("run.out");
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		return RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM);
	}
}

TEST(IMEModule, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite(false), 0) << Log();
	const std::string c_strResult = ReadText("ime-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	EXPECT_EQ(ReadText("syserr.txt").find("ime suite:"), std::string::npos) << Log();
}

TEST(IMEModule, AFailedCheckEndsTheClientWithAnError)
{
	EXPECT_EQ(RunSuite(true), 1) << Log();
	EXPECT_TRUE(std::regex_match(ReadText("ime-suite.txt"), std::regex("[1-9][0-9]* passed, 1 failed\n"))) << Log();
	EXPECT_NE(ReadText("syserr.txt").find("ime suite: the injected failure: got 1, expected 2"), std::string::npos) << Log();
}
