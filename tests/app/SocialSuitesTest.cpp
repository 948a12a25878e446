// The messenger and guild modules in the real client: their suites over every method of their
// tables, the lines the methods leave in the error log, and a failure injected once to show that
// it ends the client non-zero.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	int RunSuite(const std::string& c_strSuite, bool bInjectFailure)
	{
		fs::create_directories("run/home");
		fs::current_path("run");
		EXPECT_TRUE(BuildPacks(ReadSuiteScript(c_strSuite + "_suite.py"))) << ReadText("run.out");
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		return RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM);
	}

	void ExpectPassed(const std::string& c_strSuite)
	{
		const std::string c_strResult = ReadText(c_strSuite + "-suite.txt");
		EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
		EXPECT_EQ(ReadText("syserr.txt").find(c_strSuite + " suite:"), std::string::npos) << Log();
	}
}

TEST(MessengerModule, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite("messenger", false), 0) << Log();
	ExpectPassed("messenger");
	EXPECT_NE(ReadText("syserr.txt").find("CPythonMessenger::RemoveFriend: a name of 25 characters (at most 24) skipped"),
	          std::string::npos) << Log();
}

TEST(MessengerModule, AFailedCheckEndsTheClientNonZero)
{
	EXPECT_NE(RunSuite("messenger", true), 0);
	EXPECT_TRUE(std::regex_match(ReadText("messenger-suite.txt"), std::regex("[1-9][0-9]* passed, 1 failed\n"))) << Log();
}

TEST(GuildModule, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite("guild", false), 0) << Log();
	ExpectPassed("guild");
}
