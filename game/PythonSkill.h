#pragma once
// The skill data: descriptions and the skill table. Their readers are not built yet.
#include "base/Singleton.h"

class CPythonSkill : public CSingleton<CPythonSkill>
{
public:
	CPythonSkill();
	~CPythonSkill() override;

	void ClearSkillData();
	bool RegisterSkillDesc(const char* c_szFileName);  // false: no reader yet
	bool RegisterSkillTable(const char* c_szFileName);
};
