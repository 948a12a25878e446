#include "game/PythonSkill.h"

CPythonSkill::CPythonSkill() = default;
CPythonSkill::~CPythonSkill() = default;

void CPythonSkill::ClearSkillData() {}
bool CPythonSkill::RegisterSkillDesc(const char*) { return false; }
bool CPythonSkill::RegisterSkillTable(const char*) { return false; }
