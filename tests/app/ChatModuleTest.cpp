// The chat module in the real client: its suite over the 50 methods and 16 constants, with
// DejaVu Sans as "tahoma.ttf" (the chat's "Tahoma" faces) in the root archive, and a failure
// injected once to show that it ends the client non-zero.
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
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		const bool c_bBuilt = BuildPacks(ReadSuiteScript("chat_suite.py"),
			{{"tahoma.ttf", ReadText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}});
		EXPECT_TRUE(c_bBuilt) << ReadText("run.out");
		return c_bBuilt ? RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM) : -1;
	}
}

TEST(ChatModule, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite(false), 0) << Log();
	const std::string c_strResult = ReadText("chat-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	EXPECT_EQ(ReadText("syserr.txt").find("chat suite:"), std::string::npos) << Log();
}

TEST(ChatModule, AFailedCheckEndsTheClientNonZero)
{
	EXPECT_NE(RunSuite(true), 0);
	const std::string c_strResult = ReadText("chat-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 1 failed\n"))) << c_strResult;
	EXPECT_NE(ReadText("syserr.txt").find("chat suite: the injected failure"), std::string::npos) << Log();
}
