// The skill module in the real client: its suite over every method, over the sample locale
// archive the build writes (its skill tables and icons) and per-skill files the test writes, and
// a failure injected once to show that it ends the client non-zero.
#include "ClientTestSupport.h"

#include "tools/k4proto/SkillFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	// The suite in the root archive, the build's sample "locale" archive beside it (the tables
	// under "locale/vesk/", the skill icons under the icon root), and the per-skill files beside
	// the client.
	int RunSuite(bool bInjectFailure)
	{
		fs::create_directories("run/skill");
		fs::current_path("run");
		EXPECT_TRUE(BuildPacks(ReadSuiteScript("skill_suite.py"))) << ReadText("run.out");
		fs::copy_file(fs::path(K4_SAMPLE_PACKS) / "locale.pck", "pack/locale.pck");
		WriteText("pack/Index", "PACK\n*\nlocale\n");

		SSkillGroupFile kShield;
		kShield.strType = "SUPPORT";
		kShield.vecAttributes = {"TOGGLE", "STANDING_SKILL"};
		kShield.vecNeedWeapons = {"FAN"};
		kShield.strName = "Kalkan";
		kShield.strDescription = "Bir kalkan %s";
		kShield.strIconFileName = "skill/common/support/kalkan.png";
		kShield.vecConditions = {"Ilk", "Seviye 5"};
		kShield.dwCodePage = 949;
		kShield.strCoolTimeFormula = "20-k*10";
		kShield.strNeedSPFormula = "k*40";
		kShield.strContinuationSPFormula = "k*4";
		kShield.iRange = 300;
		kShield.iMaxLevel = 20;
		kShield.iLevelUpPoint = 2;
		kShield.iMotionIndex = 70;
		kShield.iMotionIndexForMe = 71;
		EXPECT_TRUE(WriteSkillFile("skill/shield.txt", WriteSkillGroupFile(kShield)));

		SSkillGroupFile kPassive;
		kPassive.strType = "passive";
		kPassive.vecAttributes = {"PASSIVE", "CANNOT_LEVEL_UP", "USE_HP"};
		kPassive.strName = "Pasif";
		kPassive.strIconFileName = "skill/passive/none.png";
		EXPECT_TRUE(WriteSkillFile("skill/passive.txt", WriteSkillGroupFile(kPassive)));

		SSkillGroupFile kNoType = kPassive;
		kNoType.strType.clear();
		EXPECT_TRUE(WriteSkillFile("skill/notype.txt", WriteSkillGroupFile(kNoType)));

		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		return RunCommand(K4_CLIENT_PROGRAM);
	}
}

TEST(SkillModule, SuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite(false), 0) << Log();
	const std::string c_strResult = ReadText("skill-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_EQ(c_strErrors.find("skill suite:"), std::string::npos) << Log();
	// The refused deletes freed nothing and said so; the missing file and key were reported.
	EXPECT_NE(c_strErrors.find("skill.DeleteIconInstance - not an icon instance [0]"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("CPythonSkill::RegisterSkill(dwSkillIndex=52, c_szFileName=skill/missing.txt) - Failed to find file"),
		std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("CPythonSkill::RegisterSkill(dwSkillIndex=53, c_szFileName=skill/notype.txt) - Failed to find key [type]"),
		std::string::npos) << Log();
}

TEST(SkillModule, AFailingCheckEndsTheClientNonZero)
{
	EXPECT_EQ(RunSuite(true), 1) << Log();
	EXPECT_TRUE(std::regex_match(ReadText("skill-suite.txt"), std::regex("[1-9][0-9]* passed, 1 failed\n"))) << Log();
}
