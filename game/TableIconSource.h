#pragma once
// The interface's icons from the game tables: an item's icon and kind from the item table, a
// skill's icon at a grade from the skill records. Publishes itself as the interface's icon source
// while it lives.
#include "ui/AbstractIconSource.h"

class CTableIconSource : public IAbstractIconSource
{
public:
	CTableIconSource()           = default;
	~CTableIconSource() override = default;

	// The item's icon image, loaded on first use (a missing file is tried again on the next call);
	// null for an item the table does not know (ranges included) or one without an icon name.
	CGraphicImage* GetItemIcon(uint32_t dwVnum) override;
	bool           GetItemType(uint32_t dwVnum, int* piType, int* piSubType) override;	// false: unknown item
	// Grades 0 to 2 give the grade's icon, any other grade the record's own icon (which graded
	// skills do not have: then the first grade's).
	CGraphicImage* GetSkillIcon(uint32_t dwSkillIndex, int iGrade) override;
};
