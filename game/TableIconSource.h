#pragma once
// The interface's icons from the game tables: skill icons from the skill records by grade. Item
// icons and types answer none until the item table answers them here. Publishes itself as the
// interface's icon source while it lives.
#include "ui/AbstractIconSource.h"

class CSkillIconSource : public IAbstractIconSource
{
public:
	CSkillIconSource()           = default;
	~CSkillIconSource() override = default;

	CGraphicImage* GetItemIcon(uint32_t dwVnum) override;
	bool           GetItemType(uint32_t dwVnum, int* piType, int* piSubType) override;
	// Grades 0 to 2 give the grade's icon, any other grade the record's own icon (which graded
	// skills do not have: then the first grade's).
	CGraphicImage* GetSkillIcon(uint32_t dwSkillIndex, int iGrade) override;
};
