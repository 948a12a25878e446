/*
 * Holds one filter for the whole process: the setters write it, and two independent queries tell
 * whether an effect is hidden by its category or culled by its distance. There is no lock, so a
 * setter must not run beside a query.
 */
#include "effect/EffectCategory.h"

#include "script/PathTables.h"

#include <array>

namespace
{
	struct SFilter
	{
		bool                 bAllOn = true;
		std::array<bool, 11> abHidden{};
		bool                 bCulling = false;
		float                fCenterX = 0.0f, fCenterY = 0.0f, fRangeSq = 0.0f;
	};
	SFilter s_kFilter;

	// Also the bounds check for abHidden, whose last index is 10.
	bool IsFilteredCategory(uint32_t dwCategory)	// 0..8 and 10
	{
		return dwCategory <= 10 && dwCategory != EFFECT_CATEGORY_DAMAGE;
	}
}

uint8_t GetEffectCategoryByFileName(const char* c_szFileName)
{
	return uint8_t(::GetEffectCategory(c_szFileName));
}

void SetEffectCategoryVisible(uint32_t dwOption, bool bShow)
{
	if (dwOption == EFFECT_CATEGORY_OPTION_ALL)
		s_kFilter.bAllOn = bShow;
	else if (IsFilteredCategory(dwOption))
		s_kFilter.abHidden[dwOption] = !bShow;
}

bool IsEffectCategoryHidden(uint32_t dwCategory)
{
	// With the master switch off, unlisted effects (11) vanish too, though no option of their own
	// can hide them.
	if (!s_kFilter.bAllOn)
		return dwCategory != EFFECT_CATEGORY_DAMAGE;
	return IsFilteredCategory(dwCategory) && s_kFilter.abHidden[dwCategory];
}

void SetEffectRangeCulling(float x, float y, float fRange)
{
	s_kFilter.fCenterX = x;
	s_kFilter.fCenterY = y;
	// Squaring loses the sign, so a negative range has to be caught here.
	s_kFilter.bCulling = fRange > 0.0f;
	s_kFilter.fRangeSq = fRange * fRange;
}

bool IsEffectRangeCulled(uint32_t dwCategory, bool bRangeCulledFlag, float x, float y)
{
	if (!s_kFilter.bCulling || dwCategory == EFFECT_CATEGORY_DAMAGE)
		return false;
	if (dwCategory > 10 && !bRangeCulledFlag)
		return false;
	const float c_fDx = x - s_kFilter.fCenterX, c_fDy = y - s_kFilter.fCenterY;
	// Strictly beyond: with range 100, an offset of (60, 80) gives 10000 against 10000 and is
	// kept.
	return c_fDx * c_fDx + c_fDy * c_fDy > s_kFilter.fRangeSq;
}

void ResetEffectCategoryFilter()
{
	s_kFilter = SFilter();
}
