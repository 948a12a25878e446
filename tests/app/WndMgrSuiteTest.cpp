// The wndMgr module in the real client: its script suite over every method, with a failure
// injected once to show that it ends the client non-zero.
#include "ClientTestSupport.h"

#include "tools/k4image/ImageWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	// Joined into the failure messages, so that a failed expectation shows both what the client
	// logged and what the run printed.
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	SRGBAImage Filled(uint32_t w, uint32_t h, uint32_t dwARGB)
	{
		SRGBAImage k(w, h);
		for (uint32_t y = 0; y < h; ++y)
			for (uint32_t x = 0; x < w; ++x)
				k.Set(x, y, dwARGB);
		return k;
	}

	// The suite as "system" in the packs with the sample faces, its images beside the client.
	int RunSuite(bool bInjectFailure)
	{
		fs::create_directories("run/home");
		// Not undone on return: the tests' later reads of syserr.txt and wndmgr-suite.txt resolve
		// inside this folder too.
		fs::current_path("run");
		EXPECT_TRUE(BuildPacks(ReadSuiteScript("wndmgr_suite.py"), {
			{"arial.ttf", ReadText("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")},
			{"tahoma.ttf", ReadText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")},
		})) << ReadText("run.out");
		fs::create_directories("ui");
		const std::vector<uint8_t> c_vecImage = WriteImage(Filled(16, 8, 0xFF20A040), IMAGE_WRITE_TGA);
		WriteText("ui/a.tga", std::string(c_vecImage.begin(), c_vecImage.end()));
		WriteText("ui/model.gr2", "not an image");
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		// The shell assignment gives the client the home folder made above; the path is absolute,
		// so it holds whatever folder the client works in.
		return RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM);
	}
}

TEST(WndMgrSuite, CallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite(false), 0) << Log();
	const std::string c_strResult = ReadText("wndmgr-suite.txt");
	// regex_match has to cover the whole text, and the leading [1-9] rejects "0 passed", so a
	// suite that ran no checks does not count as a success.
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_EQ(c_strErrors.find("wndMgr suite:"), std::string::npos) << Log();
	// These three messages must be present: a passing run includes calls with an unknown flag and
	// with windows of the wrong kind, and the client has to report them.
	EXPECT_NE(c_strErrors.find("Unknown window flag no_such_flag"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("wndMgr.AppendHighLightImage : not a slot window"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("wndMgr.ArrangeSlot : not a grid window"), std::string::npos) << Log();
}

TEST(WndMgrSuite, AFailingCheckEndsTheClientNonZero)
{
	// The same suite with the marker file: exit code 1, exactly one failed check, and the values
	// of that check in the log.
	EXPECT_EQ(RunSuite(true), 1) << Log();
	EXPECT_TRUE(std::regex_match(ReadText("wndmgr-suite.txt"), std::regex("[1-9][0-9]* passed, 1 failed\n"))) << Log();
	EXPECT_NE(ReadText("syserr.txt").find("wndMgr suite: the injected failure: got 1, expected 2"), std::string::npos) << Log();
}
