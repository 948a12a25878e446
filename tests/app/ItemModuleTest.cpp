// The item and cube_renewal modules in the real client: their suites over every method of their
// tables (the item suite over the build's sample "locale" archive), the lines the methods leave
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

	int RunSuite(const std::string& c_strSuite, bool bWithLocale, bool bInjectFailure)
	{
		fs::create_directories("run/home");
		fs::current_path("run");
		EXPECT_TRUE(BuildPacks(ReadSuiteScript(c_strSuite + "_suite.py"))) << ReadText("run.out");
		if (bWithLocale)
		{
			fs::copy_file(fs::path(K4_SAMPLE_PACKS) / "locale.pck", "pack/locale.pck");
			WriteText("pack/Index", "PACK\n*\nlocale\n");
		}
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

TEST(ItemModule, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite("item", true, false), 0) << Log();
	ExpectPassed("item");
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_NE(c_strErrors.find("Cannot find item by 999"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("is no live icon instance"), std::string::npos) << Log();	// released and forged handles
	EXPECT_EQ(c_strErrors.find("LoadLocaleData"), std::string::npos) << Log();
}

TEST(ItemModule, AFailedCheckEndsTheClientNonZero)
{
	EXPECT_NE(RunSuite("item", true, true), 0);
	EXPECT_TRUE(std::regex_match(ReadText("item-suite.txt"), std::regex("[1-9][0-9]* passed, 1 failed\n"))) << Log();
}

TEST(CubeRenewalModule, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite("cube_renewal", false, false), 0) << Log();
	ExpectPassed("cube_renewal");
}
