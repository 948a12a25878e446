#pragma once
// The skill data: descriptions and the skill table. They are not read: every load fails.
#include "base/Singleton.h"

class CPythonSkill : public CSingleton<CPythonSkill>
{
public:
	CPythonSkill();
	~CPythonSkill() override;

	void ClearSkillData();
	bool RegisterSkillDesc(const char* c_szFileName);  // false: not read
	bool RegisterSkillTable(const char* c_szFileName);
};
