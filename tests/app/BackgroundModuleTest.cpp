// The background module in the real client: its script suite over all 48 methods, with the
// sample map "sample_a1" from the sample map archive and an atlas of the test's own locale, and
// a failure injected once to show that it ends the client non-zero. The error lines the suite's
// refused calls write are part of the result.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

#ifdef K4_SAMPLE_PACKS
namespace
{
	// The sample map at (102400, 51200), then a one-block map over its first block: a position
	// there must find the earlier record.
	const char c_szAtlas[] = "sample_a1 102400 51200 2 2\nsmall_map 102400 51200 1 1\n";

	int RunSuite(bool bInjectFailure)
	{
		fs::create_directories("run/home");
		fs::current_path("run");
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		const bool c_bBuilt = BuildPacks(ReadSuiteScript("background_suite.py"));
		EXPECT_TRUE(c_bBuilt) << ReadText("run.out");
		// A locale of its own, whose atlas file lies on disk (the sample map archive carries the
		// sample locale's).
		WriteText("locale.cfg", "10000 1254 bgtest\n");
		fs::create_directories("locale/bgtest");
		WriteText("locale/bgtest/AtlasInfo.txt", c_szAtlas);
		for (const char* c_szArchive : {"map.pck", "property.pck"})
			fs::copy_file(std::string(K4_SAMPLE_PACKS) + "/" + c_szArchive, std::string("pack/") + c_szArchive);
		WriteText("pack/Index", "PACK\n*\nmap\n*\nproperty\n");
		return c_bBuilt ? RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM) : -1;
	}

	bool HasLine(const std::string& c_strLog, const std::string& c_strText)
	{
		return c_strLog.find(c_strText) != std::string::npos;
	}
}

TEST(BackgroundModule, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite(false), 0) << ReadText("syserr.txt") << ReadText("run.out");
	const std::string c_strResult = ReadText("background-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << ReadText("syserr.txt");
	const std::string c_strLog = ReadText("syserr.txt");
	EXPECT_FALSE(HasLine(c_strLog, "background suite:")) << c_strLog;
	// What the refused calls and the failures of the suite write.
	for (const char* c_szLine : {"ePart(6)<background.PART_NUM(6)", "background.SetSplatLimit(iSplatNum(-1)>=0)",
	                             "background.RegisterEnvironmentData(iIndex=2, szEnvironmentFileName=missing.msenv)",
	                             "background.SetShadowLevel: missing or mistyped argument", "NOT_FOUND_GLOBAL_POSITION(500, 500)",
	                             "CPythonBackground::GetFarClip m_eViewDistanceNum=0"})
		EXPECT_TRUE(HasLine(c_strLog, c_szLine)) << c_szLine << "\n" << c_strLog;
	// The software-tiling switch reaches the user settings.
	EXPECT_TRUE(HasLine(ReadText("ruvak2.cfg"), "SOFTWARE_TILING\t\t1\n")) << ReadText("ruvak2.cfg");
}

TEST(BackgroundModule, AFailedCheckEndsTheClientNonZero)
{
	EXPECT_NE(RunSuite(true), 0);
	const std::string c_strResult = ReadText("background-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 1 failed\n"))) << c_strResult << ReadText("syserr.txt");
	EXPECT_TRUE(HasLine(ReadText("syserr.txt"), "background suite: the injected failure")) << ReadText("syserr.txt");
}
#endif
