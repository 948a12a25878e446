// The exchange, shop, safebox and switchbot modules in the real client: each suite over every
// method in table order, and a failure injected once to show that it ends the client non-zero.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	// Returns the client's exit code, or -1 without starting it when the packs could not be built.
	int RunSuite(const std::string& c_strModule, bool bInjectFailure)
	{
		fs::create_directories("run/home");
		// The process stays in run, so the relative names the tests read afterwards are found
		// there; a second call in the same process would nest run/run.
		fs::current_path("run");
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		const bool c_bBuilt = BuildPacks(ReadSuiteScript(c_strModule + "_suite.py"));
		EXPECT_TRUE(c_bBuilt) << ReadText("run.out");
		return c_bBuilt ? RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM) : -1;
	}

	// The parameter is the module name: "shop" runs shop_suite.py, reads shop-suite.txt and looks
	// for "shop suite:" in the log.
	class CTradeSuite : public ::testing::TestWithParam<const char*>
	{
	};
}

TEST_P(CTradeSuite, CallsEveryMethodInTheClient)
{
	const std::string c_strModule = GetParam();
	EXPECT_EQ(RunSuite(c_strModule, false), 0) << Log();
	const std::string c_strResult = ReadText(c_strModule + "-suite.txt");
	// The whole file must match, and the leading [1-9] rejects "0 passed, 0 failed" from a suite
	// that checked nothing.
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	EXPECT_EQ(ReadText("syserr.txt").find(c_strModule + " suite:"), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(TradeModules, CTradeSuite, ::testing::Values("exchange", "shop", "safebox", "switchbot"));

TEST(TradeSuites, AFailedCheckEndsTheClientNonZero)
{
	// Other failures give a non-zero code too; the count of exactly 1 and the logged message below
	// tie it to the injected one.
	EXPECT_NE(RunSuite("switchbot", true), 0);
	const std::string c_strResult = ReadText("switchbot-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 1 failed\n"))) << c_strResult;
	EXPECT_NE(ReadText("syserr.txt").find("switchbot suite: the injected failure"), std::string::npos) << Log();
}
