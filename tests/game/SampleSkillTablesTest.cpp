// The sample locale's skill tables (data/locale/vesk) through the client's readers: an active
// graded skill with its damage formula rewritten by the table, a toggle, a support and a
// passive skill, their formulas and descriptions.
#include "game/GameSwitches.h"
#include "game/PythonSkill.h"
#include "base/UldaPackManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
	std::string ReadSample(const char* c_szName)
	{
		std::ifstream kIn(std::string(K4_SOURCE_DIR) + "/data/locale/vesk/" + c_szName, std::ios::binary);
		std::stringstream kText;
		kText << kIn.rdbuf();
		return kText.str();
	}
}

TEST(SampleSkillTables, LoadAndAnswer)
{
	SetVeskServiceSwitch(false);
	SetSkillEffectUpgradeEnable(0);
	CPythonSkill kSkill;
	const std::string c_strDesc = ReadSample("SkillDesc.txt"), c_strTable = ReadSample("SkillTable.txt");
	ASSERT_FALSE(c_strDesc.empty());
	testing::internal::CaptureStderr();
	ASSERT_TRUE(kSkill.RegisterSkillDescFromMemory("SkillDesc.txt", c_strDesc.data(), uint32_t(c_strDesc.size())));
	ASSERT_TRUE(kSkill.RegisterSkillTableFromMemory("SkillTable.txt", c_strTable.data(), uint32_t(c_strTable.size())));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");	// not one strange name or field
	ASSERT_EQ(kSkill.GetSkillDataMap().size(), 4u);

	const CPythonSkill::SSkillData* c_p = nullptr;
	ASSERT_TRUE(kSkill.GetSkillData(1, &c_p));
	EXPECT_EQ(c_p->byType, CPythonSkill::SKILL_TYPE_ACTIVE);
	EXPECT_EQ(c_p->GradeData[2].strName, "Uclu Kesik G");
	EXPECT_EQ(c_p->dwNeedWeapon, 9u);
	EXPECT_EQ(c_p->GradeData[2].wMotionIndex, 81);
	EXPECT_EQ(c_p->AffectDataVector[0].strAffectMinFormula, "min(10,20)+minatk* 3");
	EXPECT_EQ(c_p->GetNeedSP(0.5f), 30);
	EXPECT_EQ(c_p->GetSkillCoolTime(0.5f), 10);
	EXPECT_EQ(c_p->GetTargetRange(), 170u);
	std::string strText;
	ASSERT_TRUE(c_p->GetAffectDescription(0, 1.0f, &strText));
	EXPECT_EQ(strText, "Hasar 10-20");	// no player: attack 0

	ASSERT_TRUE(kSkill.GetSkillData(3, &c_p));
	EXPECT_TRUE(c_p->IsToggleSkill());
	EXPECT_EQ(c_p->GetContinuationSP(1.0f), 5);
	EXPECT_EQ(c_p->GetDuration(0.5f), 120);
	ASSERT_TRUE(c_p->GetAffectDescription(0, 1.0f, &strText));
	EXPECT_EQ(strText, "Saldiri hizi +25%");

	ASSERT_TRUE(kSkill.GetSkillData(94, &c_p));
	EXPECT_EQ(c_p->byType, CPythonSkill::SKILL_TYPE_SUPPORT);
	EXPECT_EQ(c_p->GetTargetRange(), 800u);
	ASSERT_TRUE(c_p->GetAffectDescription(0, 1.0f, &strText));
	EXPECT_EQ(strText, "Savunma +50");

	ASSERT_TRUE(kSkill.GetSkillData(121, &c_p));
	EXPECT_FALSE(c_p->CanUseSkill());
	EXPECT_EQ(c_p->bNoMotion, 1);
	EXPECT_EQ(c_p->byMaxLevel, 20);
	EXPECT_EQ(c_p->byLevelLimit, 1);	// the table's 10 needs a limit above 1
}

// A second locale load starts from no records: Destroy, then the same files again.
TEST(SampleSkillTables, ASecondLoadGivesTheSameRecords)
{
	CPythonSkill kSkill;
	const std::string c_strDesc = ReadSample("SkillDesc.txt"), c_strTable = ReadSample("SkillTable.txt");
	for (int i = 0; i < 2; ++i)
	{
		kSkill.Destroy();
		ASSERT_TRUE(kSkill.RegisterSkillDescFromMemory("SkillDesc.txt", c_strDesc.data(), uint32_t(c_strDesc.size())));
		ASSERT_TRUE(kSkill.RegisterSkillTableFromMemory("SkillTable.txt", c_strTable.data(), uint32_t(c_strTable.size())));
		const CPythonSkill::SSkillData* c_p = nullptr;
		ASSERT_TRUE(kSkill.GetSkillData(1, &c_p));
		EXPECT_EQ(c_p->AffectDataVector.size(), 1u) << i;	// not appended twice
		EXPECT_EQ(c_p->dwSkillAttribute, 0x4009u) << i;
	}
}
