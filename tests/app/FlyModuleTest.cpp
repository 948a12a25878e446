// The fly module in the real client: its script suite over both methods, with an arrow's flying
// data from the fly writer in the root archive, and a failure injected once to show that it ends
// the client non-zero.
#include "ClientTestSupport.h"

#include "tools/k4fly/FlyWriter.h"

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
		const bool c_bBuilt = BuildPacks(ReadSuiteScript("fly_suite.py"), {{"arrow.msf", FlyWriter::WriteFlyingData(FlyWriter::MakeArrow())}});
		EXPECT_TRUE(c_bBuilt) << ReadText("run.out");
		return c_bBuilt ? RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM) : -1;
	}
}

TEST(FlyModule, SuiteCallsBothMethodsInTheClient)
{
	EXPECT_EQ(RunSuite(false), 0) << ReadText("syserr.txt") << ReadText("run.out");
	const std::string c_strResult = ReadText("fly-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << ReadText("syserr.txt");
	EXPECT_EQ(ReadText("syserr.txt").find("fly suite:"), std::string::npos) << ReadText("syserr.txt");
	EXPECT_EQ(ReadText("syserr.txt").find("RegisterFlyingData"), std::string::npos) << ReadText("syserr.txt");
}

TEST(FlyModule, AFailedCheckEndsTheClientNonZero)
{
	EXPECT_NE(RunSuite(true), 0);
	const std::string c_strResult = ReadText("fly-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 1 failed\n"))) << c_strResult;
	EXPECT_NE(ReadText("syserr.txt").find("fly suite: the injected failure"), std::string::npos) << ReadText("syserr.txt");
}

#ifdef K4_SAMPLE_PACKS
// The sample effect archive carries an arrow's flying data under the asset root: it loads, so a
// second index cannot take the same file.
TEST(FlyModule, TheSampleArrowLoadsFromTheSampleEffectArchive)
{
	fs::create_directories("run/home");
	fs::current_path("run");
	ASSERT_TRUE(BuildPacks("import effect\n"
	                       "effect.RegisterIndexedFlyData(1, effect.INDEX_FLY_TYPE_NORMAL, 'd:/vesk work/effect/arrow.msf')\n"
	                       "effect.RegisterIndexedFlyData(2, effect.INDEX_FLY_TYPE_NORMAL, 'd:/vesk work/effect/arrow.msf')\n"))
	    << ReadText("run.out");
	fs::copy_file(std::string(K4_SAMPLE_PACKS) + "/effect.pck", "pack/effect.pck");
	WriteText("pack/Index", "PACK\n*\neffect\n");
	EXPECT_EQ(RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM), 0) << ReadText("syserr.txt") << ReadText("run.out");
	const std::string c_strLog = ReadText("syserr.txt");
	EXPECT_NE(c_strLog.find("CFlyingManager::RegisterFlyingData - Already exists flying data named [d:/vesk work/effect/arrow.msf]"),
	          std::string::npos) << c_strLog;
	EXPECT_EQ(c_strLog.find("CEffectManager::RegisterFlyingData"), std::string::npos) << c_strLog;
}
#endif
