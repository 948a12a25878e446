#pragma once
// Item and skill icons as the interface sees them: the icon image of an item number and of a
// skill at a grade, and an item's type. The item and skill subsystems implement it; until they
// do, the client's empty world has no icons (null).
#include "base/Singleton.h"

#include <cstdint>

class CGraphicImage;

class IAbstractIconSource : public TAbstractSingleton<IAbstractIconSource>
{
public:
	enum { ITEM_TYPE_WEAPON = 1 };

	IAbstractIconSource()           = default;
	~IAbstractIconSource() override = default;

	virtual CGraphicImage* GetItemIcon(uint32_t dwVnum)                                 = 0;	// null: unknown item
	virtual bool           GetItemType(uint32_t dwVnum, int* piType, int* piSubType)    = 0;	// false: unknown
	// The grade's icon for grades 0 to 2, the grade-less icon otherwise; null for an unknown skill.
	virtual CGraphicImage* GetSkillIcon(uint32_t dwSkillIndex, int iGrade)              = 0;
};
