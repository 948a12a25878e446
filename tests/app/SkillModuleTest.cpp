// The skill module in the real client: its suite over every method with per-skill files and
// icons the test writes, and a failure injected once to show that it ends the client non-zero.
#include "ClientTestSupport.h"

#include "tools/k4image/ImageWriter.h"
#include "tools/k4proto/SkillFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	std::string Bytes(const std::vector<uint8_t>& c_rvec) { return std::string(c_rvec.begin(), c_rvec.end()); }

	std::string Png(uint32_t w, uint32_t h, uint32_t dwARGB)
	{
		SRGBAImage k(w, h);
		for (uint32_t y = 0; y < h; ++y)
			for (uint32_t x = 0; x < w; ++x)
				k.Set(x, y, dwARGB);
		return Bytes(WriteImage(k, IMAGE_WRITE_PNG));
	}

	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	// The per-skill files and the icons (under the icon root) beside the client.
	int RunSuite(bool bInjectFailure)
	{
		fs::create_directories("run/skill");
		fs::current_path("run");
		const std::string c_strIcons = "d:/vesk work/ui/skill/common/support/";
		EXPECT_TRUE(BuildPacks(ReadSuiteScript("skill_suite.py"))) << ReadText("run.out");
		fs::create_directories(c_strIcons);
		WriteText(c_strIcons + "shield.png", Png(32, 32, 0xFF3080F0));
		WriteText(c_strIcons + "shield_01.png", Png(24, 24, 0xFF30F080));
		WriteText(c_strIcons + "shield_02.png", Png(24, 24, 0xFFF08030));
		WriteText(c_strIcons + "shield_03.png", Png(32, 16, 0xFFF03080));

		SSkillGroupFile kShield;
		kShield.strType = "SUPPORT";
		kShield.vecAttributes = {"TOGGLE", "STANDING_SKILL"};
		kShield.vecNeedWeapons = {"FAN"};
		kShield.strName = "Kalkan";
		kShield.strDescription = "Bir kalkan %s";
		kShield.strIconFileName = "skill/common/support/shield.png";
		kShield.vecConditions = {"Ilk", "Seviye 5"};
		kShield.vecAffects = {{"Savunma %.0f-%.0f%% %s %n", "k*5", "k*6+0.9"}, {"Hiz %.0f", "-30", ""}};
		kShield.dwCodePage = 949;
		kShield.vecGrades = {{"Kalkan P", "skill/common/support/shield_01.png"}, {"Kalkan M", "skill/common/support/shield_02.png"},
			{"Kalkan G", "skill/common/support/shield_03.png"}};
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
