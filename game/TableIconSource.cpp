/*
 * Answers icon and item-kind requests by looking the number up in the item manager or the skill
 * records on each call, keeping nothing itself.
 */
#include "game/TableIconSource.h"

#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonSkill.h"

namespace
{
	// Null covers both a missing item manager and an unknown vnum, so callers need a single test.
	CItemData* FindItem(uint32_t dwVnum)
	{
		CItemData* pkItem = nullptr;
		if (!CItemManager::IsInstance() || !CItemManager::Instance().GetItemDataPointer(dwVnum, &pkItem))
			return nullptr;
		return pkItem;
	}
}

CGraphicImage* CTableIconSource::GetItemIcon(uint32_t dwVnum)
{
	CItemData* pkItem = FindItem(dwVnum);
	return pkItem ? pkItem->GetIconImage() : nullptr;
}

bool CTableIconSource::GetItemType(uint32_t dwVnum, int* piType, int* piSubType)
{
	const CItemData* c_pkItem = FindItem(dwVnum);
	if (!c_pkItem)
		return false;
	// Either output may be null when the caller wants only the other.
	if (piType)
		*piType = c_pkItem->GetType();
	if (piSubType)
		*piSubType = c_pkItem->GetSubType();
	return true;
}

CGraphicImage* CTableIconSource::GetSkillIcon(uint32_t dwSkillIndex, int iGrade)
{
	const CPythonSkill::SSkillData* c_pk = nullptr;
	if (!CPythonSkill::IsInstance() || !CPythonSkill::Instance().GetSkillData(dwSkillIndex, &c_pk))
		return nullptr;
	// Keeps grades such as -1 or 3 away from the array index.
	if (iGrade >= 0 && iGrade < CPythonSkill::SKILL_GRADE_COUNT)
		return c_pk->GradeData[iGrade].pImage;
	return c_pk->pImage ? c_pk->pImage : c_pk->GradeData[0].pImage;
}
