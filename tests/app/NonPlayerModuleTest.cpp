// The nonplayer module in the real client: its script suite over the sample locale's tables,
// written by the table writer with the build's keys into the root archive.
#include "ClientTestSupport.h"

#include "base/PackKeyFile.h"
#include "platform/File.h"
#include "tools/k4proto/SampleLocale.h"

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
		std::vector<uint8_t> kKeyText;
		SPackKeySet kKeys;
		std::string strError;
		EXPECT_TRUE(platform::ReadWholeFile(K4_PACK_KEYS, kKeyText));
		EXPECT_TRUE(ParsePackKeyFile(reinterpret_cast<const char*>(kKeyText.data()), kKeyText.size(), kKeys, &strError)) << strError;
		EXPECT_TRUE(ProtoWriter::WriteSampleLocale("localesrc", kKeys, &strError)) << strError;
		WipePackKeySet(kKeys);
		// The tables go to an archive "locale" of their own (the root archive holds names
		// without a folder).
		const bool c_bBuilt = BuildPacks(ReadSuiteScript("nonplayer_suite.py")) &&
		                      RunCommand(std::string(K4_PACKTOOL) + " build --keys " + K4_PACK_KEYS + " pack/locale.pck localesrc") == 0;
		EXPECT_TRUE(c_bBuilt) << ReadText("run.out");
		WriteText("pack/Index", "PACK\n*\nlocale\n");
		return c_bBuilt ? RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM) : -1;
	}
}

TEST(NonPlayerModule, SuiteCallsEveryMethodOverTheSampleTables)
{
	EXPECT_EQ(RunSuite(false), 0) << ReadText("syserr.txt") << ReadText("run.out");
	const std::string c_strResult = ReadText("nonplayer-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << ReadText("syserr.txt");
	const std::string c_strLog = ReadText("syserr.txt");
	EXPECT_EQ(c_strLog.find("nonplayer suite:"), std::string::npos) << c_strLog;
	// The item and monster steps of the locale load succeed; a missing table is only reported.
	EXPECT_EQ(c_strLog.find("LoadItemProto"), std::string::npos) << c_strLog;
	EXPECT_EQ(c_strLog.find("LoadMobProto"), std::string::npos) << c_strLog;
	EXPECT_NE(c_strLog.find("CPythonNonPlayer::LoadNonPlayerData: invalid Mob proto type locale/vesk/item_proto"), std::string::npos)
	    << c_strLog;
	// The sample holds no skill tables yet: the load stops there, after the item and monster steps.
	EXPECT_NE(c_strLog.find("LoadLocaleData - RegisterSkillDesc(locale/vesk/SkillDesc.txt) Error"), std::string::npos) << c_strLog;
}

TEST(NonPlayerModule, AFailedCheckEndsTheClientNonZero)
{
	EXPECT_NE(RunSuite(true), 0);
	const std::string c_strResult = ReadText("nonplayer-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 1 failed\n"))) << c_strResult;
}
