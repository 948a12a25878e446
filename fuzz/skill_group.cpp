// Fuzzes a per-skill group file: the keys, lists and code-page keys read into a new record.
#include "game/GameSwitches.h"
#include "game/PythonSkill.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize > 1u << 16)
		return 0;
	SetDefaultCodePageSwitch(uSize & 1 ? 1254 : 949);
	CPythonSkill kSkill;
	const bool c_bRegistered = kSkill.RegisterSkillFromMemory(7, "skill.txt", c_pbData, uint32_t(uSize));
	const CPythonSkill::SSkillData* c_pk = nullptr;
	if (c_bRegistered != kSkill.GetSkillData(7, &c_pk))
		__builtin_trap();	// a record exactly when the file was taken
	if (c_pk)
	{
		std::string strText;
		for (uint32_t i = 0; i <= c_pk->AffectDataVector.size(); ++i)
			c_pk->GetAffectDescription(i, 1.0f, &strText);
		c_pk->GetSkillCoolTime(1.0f);
	}
	// A second file for the same index changes nothing.
	if (c_bRegistered && (!kSkill.RegisterSkillFromMemory(7, "other.txt", "type active\n", 12) || kSkill.GetSkillDataMap().size() != 1))
		__builtin_trap();
	return 0;
}
