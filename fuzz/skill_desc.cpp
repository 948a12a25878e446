// Fuzzes the skill tables: the input is read as "SkillDesc.txt", and again as "SkillTable.txt"
// over the records it made; every record's formulas and descriptions are then evaluated.
#include "game/PythonSkill.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize > 1u << 16)
		return 0;
	CPythonSkill kSkill;
	kSkill.RegisterSkillDescFromMemory("SkillDesc.txt", c_pbData, uint32_t(uSize));
	kSkill.RegisterSkillTableFromMemory("SkillTable.txt", c_pbData, uint32_t(uSize));
	std::string strText;
	for (const auto& c_rkPair : kSkill.GetSkillDataMap())
	{
		const CPythonSkill::SSkillData& c_rk = c_rkPair.second;
		if (c_rk.dwSkillIndex != c_rkPair.first)
			__builtin_trap();
		for (int iGrade = -2; iGrade <= 5; ++iGrade)
			c_rk.GetSkillMotionIndex(iGrade);
		c_rk.GetSkillCoolTime(0.5f);
		c_rk.GetNeedSP(1.0f);
		c_rk.GetDuration(0.25f);
		c_rk.GetTargetCount(1.0f);
		for (uint32_t i = 0; i < c_rk.AffectDataVector.size() + 1; ++i)
			if (c_rk.GetAffectDescription(i, 0.5f, &strText) && strText.size() > 64)
				__builtin_trap();
	}
	kSkill.Destroy();
	return 0;
}
