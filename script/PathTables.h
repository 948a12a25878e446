#pragma once
// Asset names fixed in the program: the effect files of each effect visibility category and the
// root folder of the interface images. Constant for the whole run.
#include <cstdint>

enum { EFFECT_CATEGORY_COUNT = 11, EFFECT_CATEGORY_NONE = 11 };

struct SEffectCategoryRange
{
	const char* const* c_pszBegin;
	const char* const* c_pszEnd;
};

const SEffectCategoryRange& GetEffectCategoryRange(uint32_t dwCategory);	// an empty range past 10
// Exact, case-sensitive lookup of the whole name; EFFECT_CATEGORY_NONE when it is in no list.
uint32_t    GetEffectCategory(const char* c_szFileName);
const char* GetInterfaceImageRoot();	// "d:/vesk work/ui/"
