// Fuzzes "SkillTable.txt" over a fixed set of records: indices 1, 34 and 151 (the rewriting
// and its exceptions) with one affect each, and any other line refused.
#include "game/PythonSkill.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize > 1u << 16)
		return 0;
	static const std::string c_strDesc =
		"1\tWARRIOR\tA\t\t\tD\t\t\t\t\t\t\ta\t1\t1\t\t\t%.0f-%.0f\tk\tk\t\t\t\t\t\t\t\t0\n"
		"34\tSUPPORT\tB\t\t\tD\t\t\t\t\t\t\tb\t\t\t\t\t%.0f\tk\t\t\t\t\t\t\t\t\t0\n"
		"151\tPASSIVE\tC\t\t\tD\t\t\t\t\t\t\tc\t2\t4\t\t\t%.0f\tk\t\t\t\t\t\t\t\t\t0\n";
	CPythonSkill kSkill;
	if (!kSkill.RegisterSkillDescFromMemory("SkillDesc.txt", c_strDesc.data(), uint32_t(c_strDesc.size())))
		__builtin_trap();
	if (!kSkill.RegisterSkillTableFromMemory("SkillTable.txt", c_pbData, uint32_t(uSize)))
		__builtin_trap();	// only a missing file fails
	if (kSkill.GetSkillDataMap().size() != 3)
		__builtin_trap();	// the table never adds records
	std::string strText;
	for (const auto& c_rkPair : kSkill.GetSkillDataMap())
	{
		c_rkPair.second.GetContinuationSP(1.0f);
		c_rkPair.second.GetMotionLoopCount(1.0f);
		c_rkPair.second.GetAffectDescription(0, 2.0f, &strText);
	}
	return 0;
}
