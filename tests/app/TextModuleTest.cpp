// The grpText module in the real client: its script suite over every method, with the sample
// faces in the root archive, and a failure injected once to show that it ends the client non-zero.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	int RunSuite(const char* c_szScript, bool bInjectFailure)
	{
		fs::create_directories("run/home");
		fs::current_path("run");
		const std::string c_strScript = ReadSuiteScript(c_szScript);
		EXPECT_TRUE(BuildPacks(c_strScript, {
			{"arial.ttf", ReadText("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")},
			{"tahoma.ttf", ReadText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")},
		})) << ReadText("run.out");
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		return RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM);
	}
}

TEST(TextModule, GrpTextSuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite("grptext_suite.py", false), 0) << Log();
	const std::string c_strResult = ReadText("grptext-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	EXPECT_EQ(ReadText("syserr.txt").find("grpText suite:"), std::string::npos) << Log();
}

TEST(TextModule, AFailingCheckEndsTheClientNonZero)
{
	EXPECT_EQ(RunSuite("grptext_suite.py", true), 1) << Log();
	EXPECT_TRUE(std::regex_match(ReadText("grptext-suite.txt"), std::regex("[1-9][0-9]* passed, 1 failed\n"))) << Log();
}
