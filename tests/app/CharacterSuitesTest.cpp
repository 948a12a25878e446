// The chr and chrmgr modules in the real client: their script suites over every method, over the
// sample "monster" and "locale" archives the build writes (the wolf the suites build races and
// characters from, the items the crowd tool dresses them in), the lines the methods leave in the error log, and a failure injected once each to show
// that it ends the client non-zero.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	size_t Count(const std::string& c_strText, const std::string& c_strWhat)
	{
		size_t uCount = 0;
		for (size_t u = c_strText.find(c_strWhat); u != std::string::npos; u = c_strText.find(c_strWhat, u + 1))
			++uCount;
		return uCount;
	}

	// The suite in the root archive and the sample monster and locale archives beside it.
	int RunSuite(const char* c_szSuite, bool bInjectFailure)
	{
		fs::create_directories("run/home");
		fs::current_path("run");
		EXPECT_TRUE(BuildPacks(ReadSuiteScript(c_szSuite))) << ReadText("run.out");
		fs::copy_file(fs::path(K4_SAMPLE_PACKS) / "monster.pck", "pack/monster.pck");
		fs::copy_file(fs::path(K4_SAMPLE_PACKS) / "locale.pck", "pack/locale.pck");
		WriteText("pack/Index", "PACK\n*\nmonster\n*\nlocale\n");
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		return RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM);
	}

	const std::regex c_kAllPassed("[1-9][0-9]* passed, 0 failed\n");
	const std::regex c_kOneFailed("[1-9][0-9]* passed, 1 failed\n");
}

TEST(CharacterManagerModule, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite("chrmgr_suite.py", false), 0) << Log();
	const std::string c_strResult = ReadText("chrmgr-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, c_kAllPassed)) << c_strResult << Log();
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_EQ(c_strErrors.find("chrmgr suite:"), std::string::npos) << Log();
	// A race file that does not load is reported under its full name, as given or under the path.
	EXPECT_NE(c_strErrors.find("Failed to load race data : d:/vesk work/monster/wolf/yok.msm"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("Failed to load race data : yok.msm"), std::string::npos) << Log();
	// A race name with a source name is looked for under its own name in the source's folder.
	EXPECT_NE(c_strErrors.find("RACE[102] LOAD MSMFILE[d:/vesk work/monster/wolf/kurt.msm] ERROR"), std::string::npos) << Log();
}

TEST(CharacterManagerModule, AFailedCheckEndsTheClientNonZero)
{
	EXPECT_NE(RunSuite("chrmgr_suite.py", true), 0);
	EXPECT_TRUE(std::regex_match(ReadText("chrmgr-suite.txt"), c_kOneFailed)) << Log();
	EXPECT_NE(ReadText("syserr.txt").find("chrmgr suite: the injected failure"), std::string::npos) << Log();
}

TEST(CharacterModule, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite("chr_suite.py", false), 0) << Log();
	const std::string c_strResult = ReadText("chr-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, c_kAllPassed)) << c_strResult << Log();
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_EQ(c_strErrors.find("chr suite:"), std::string::npos) << Log();
	// The crowd lists of a race are built once, however often it is asked; race 8 builds none.
	EXPECT_EQ(Count(c_strErrors, "[stres] irk 0 gorunum listesi: govde 0, silah 0, kostum saci 0"), 1u) << Log();
	EXPECT_EQ(Count(c_strErrors, "[stres] irk 1 gorunum listesi: govde 2, silah 3, kostum saci 0"), 1u) << Log();
	EXPECT_EQ(c_strErrors.find("[stres] irk 8 "), std::string::npos) << Log();
	EXPECT_EQ(c_strErrors.find("[stres] irk 4294967295 "), std::string::npos) << Log();
}

TEST(CharacterModule, AFailedCheckEndsTheClientNonZero)
{
	EXPECT_NE(RunSuite("chr_suite.py", true), 0);
	EXPECT_TRUE(std::regex_match(ReadText("chr-suite.txt"), c_kOneFailed)) << Log();
	EXPECT_NE(ReadText("syserr.txt").find("chr suite: the injected failure"), std::string::npos) << Log();
}
