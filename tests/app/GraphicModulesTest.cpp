// The grp, grpImage and renderTarget modules in the real client: their script suites over every method, with
// a failure injected once to show that it ends the client non-zero.
#include "ClientTestSupport.h"

#include "tools/k4image/ImageWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	std::string Script(const char* c_szName)
	{
		return ReadSuiteScript(c_szName);
	}

	std::string Bytes(const std::vector<uint8_t>& c_rvec) { return std::string(c_rvec.begin(), c_rvec.end()); }

	SRGBAImage Filled(uint32_t w, uint32_t h, uint32_t dwARGB)
	{
		SRGBAImage k(w, h);
		for (uint32_t y = 0; y < h; ++y)
			for (uint32_t x = 0; x < w; ++x)
				k.Set(x, y, dwARGB);
		return k;
	}

	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	// The suite as "system" in the packs with the sample faces (the text bars' fall-backs), its
	// images beside the client, run with its own home folder.
	int RunSuite(const char* c_szScript, bool bInjectFailure)
	{
		fs::create_directories("run/home");
		fs::current_path("run");
		EXPECT_TRUE(BuildPacks(Script(c_szScript), {
			{"arial.ttf", ReadText("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")},
			{"tahoma.ttf", ReadText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")},
		})) << ReadText("run.out");
		fs::create_directories("ui");
		fs::create_directories("shots");	// a prefix's folder is never made by the client
		WriteText("ui/a.tga", Bytes(WriteImage(Filled(16, 8, 0xFF20A040), IMAGE_WRITE_TGA)));
		WriteText("ui/b.png", Bytes(WriteImage(Filled(32, 32, 0x80FF0000), IMAGE_WRITE_PNG)));
		WriteText("ui/model.gr2", "not an image");
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		return RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM);
	}
}

TEST(GraphicModules, GrpSuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite("grp_suite.py", false), 0) << Log();
	const std::string c_strResult = ReadText("grp-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	EXPECT_EQ(ReadText("syserr.txt").find("grp suite:"), std::string::npos) << Log();
	// The refused prefixes wrote their line; the two shots were written a frame later.
	EXPECT_NE(ReadText("syserr.txt").find("grp.SaveScreenShotToPath: refused path prefix [/tmp/]"), std::string::npos) << Log();
	size_t uShots = 0;
	for (const auto& c_rkEntry : fs::directory_iterator("shots"))
		uShots += c_rkEntry.path().extension() == ".jpg";
	EXPECT_EQ(uShots, 1u);
	size_t uDocuments = 0;
	for (const auto& c_rkEntry : fs::directory_iterator("home/Documents/RUVAK2"))
		uDocuments += c_rkEntry.path().extension() == ".jpg";
	EXPECT_EQ(uDocuments, 1u);
}

TEST(GraphicModules, GrpImageSuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite("grpimage_suite.py", false), 0) << Log();
	const std::string c_strResult = ReadText("grpimage-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	EXPECT_EQ(ReadText("syserr.txt").find("grpImage suite:"), std::string::npos) << Log();
}

TEST(GraphicModules, RenderTargetSuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite("rendertarget_suite.py", false), 0) << Log();
	const std::string c_strResult = ReadText("rendertarget-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	EXPECT_EQ(ReadText("syserr.txt").find("renderTarget suite:"), std::string::npos) << Log();
}

TEST(GraphicModules, AFailingCheckEndsTheClientNonZero)
{
	EXPECT_EQ(RunSuite("grpimage_suite.py", true), 1) << Log();
	EXPECT_TRUE(std::regex_match(ReadText("grpimage-suite.txt"), std::regex("[1-9][0-9]* passed, 1 failed\n"))) << Log();
	EXPECT_NE(ReadText("syserr.txt").find("grpImage suite: the injected failure: got 1, expected 2"), std::string::npos) << Log();
}

// A script naming a model file that is not there gets the resource manager's line and an error
// it can catch; the client goes on and ends as the script says.
TEST(GraphicModules, AMissingModelFileIsAnErrorNotTheEndOfTheClient)
{
	fs::create_directories("run");
	fs::current_path("run");
	ASSERT_TRUE(BuildPacks(
		"import app\n"
		"import dbg\n"
		"import grpImage\n"
		"app.Create('missing', 320, 240, 1)\n"
		"try:\n"
		"\tgrpImage.Generate('ui/model.gr2')\n"
		"\tdbg.TraceError('missing model: no error')\n"
		"except RuntimeError as e:\n"
		"\tdbg.TraceError('missing model: %s' % e)\n"
		"dbg.TraceError('missing model: still running')\n")) << ReadText("run.out");
	EXPECT_EQ(RunCommand(K4_CLIENT_PROGRAM), 0) << Log();
	const std::string c_strLog = Log();
	EXPECT_NE(c_strLog.find("ui/model.gr2 Dosyas"), std::string::npos) << c_strLog;
	EXPECT_NE(c_strLog.find("missing model: Resource is not an image (filename: ui/model.gr2)"), std::string::npos) << c_strLog;
	EXPECT_NE(c_strLog.find("missing model: still running"), std::string::npos) << c_strLog;
}
