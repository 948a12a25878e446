// The textTail module in the real client: its script suite over the 19 methods in a client with
// no character, and a failure injected once to show that it ends the client non-zero.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	int RunSuite(bool bInjectFailure)
	{
		fs::create_directories("run/home");
		fs::current_path("run");
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		const bool c_bBuilt = BuildPacks(ReadSuiteScript("texttail_suite.py"));
		EXPECT_TRUE(c_bBuilt) << ReadText("run.out");
		return c_bBuilt ? RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM) : -1;
	}
}

TEST(TextTailModule, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite(false), 0) << ReadText("syserr.txt") << ReadText("run.out");
	const std::string c_strResult = ReadText("texttail-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << ReadText("syserr.txt");
	EXPECT_EQ(ReadText("syserr.txt").find("textTail suite:"), std::string::npos) << ReadText("syserr.txt");
}

TEST(TextTailModule, AFailedCheckEndsTheClientNonZero)
{
	EXPECT_NE(RunSuite(true), 0);
	const std::string c_strResult = ReadText("texttail-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 1 failed\n"))) << c_strResult;
	EXPECT_NE(ReadText("syserr.txt").find("textTail suite: the injected failure"), std::string::npos) << ReadText("syserr.txt");
}
