#include "game/SkillIconSource.h"

#include "game/PythonSkill.h"

CGraphicImage* CSkillIconSource::GetItemIcon(uint32_t)
{
	return nullptr;
}

bool CSkillIconSource::GetItemType(uint32_t, int*, int*)
{
	return false;
}

CGraphicImage* CSkillIconSource::GetSkillIcon(uint32_t dwSkillIndex, int iGrade)
{
	const CPythonSkill::SSkillData* c_pk = nullptr;
	if (!CPythonSkill::IsInstance() || !CPythonSkill::Instance().GetSkillData(dwSkillIndex, &c_pk))
		return nullptr;
	if (iGrade >= 0 && iGrade < CPythonSkill::SKILL_GRADE_COUNT)
		return c_pk->GradeData[iGrade].pImage;
	return c_pk->pImage ? c_pk->pImage : c_pk->GradeData[0].pImage;
}
