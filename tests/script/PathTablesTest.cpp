/*
 * Checks the effect path tables from both sides: lookup from a path to its category, and iteration
 * over each category's range of paths. The expected counts are written out here, so a change to
 * the tables needs one here too.
 */
#include "script/PathTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(PathTables, CategoryLookupIsExact)
{
	struct SCase { const char* c_szName; uint32_t dwWant; };
	// Upper case or backslashes are enough to miss an entry. Category 0 is a real answer, so only
	// EFFECT_CATEGORY_NONE means not found.
	const SCase cases[] = {
		{"d:/vesk work/taglar/blue1.mse", 3},
		{"d:/vesk work/taglar/Blue1.mse", EFFECT_CATEGORY_NONE},
		{"d:\\vesk work\\taglar\\blue1.mse", EFFECT_CATEGORY_NONE},
		{"d:/vesk work/effect/affect/damagevalue/miss.mse", 9},
		{"d:/vesk work/pc/shaman/effect/3hosin_loop.mse", 0},
		{"d:/vesk work/effect/etc/boss6.mse", 2},
		{"d:/vesk work/effect/battlepoint/gold/6.mse", 10},
		{"d:/vesk work/effect/etc/yuksekkask1.mse", 7},
		{"", EFFECT_CATEGORY_NONE},
		{nullptr, EFFECT_CATEGORY_NONE},
	};
	for (const SCase& c : cases)
		EXPECT_EQ(GetEffectCategory(c.c_szName), c.dwWant) << (c.c_szName ? c.c_szName : "null");
}

TEST(PathTables, RangesHoldTheListedCounts)
{
	const size_t c_auWant[EFFECT_CATEGORY_COUNT] = {4, 9, 8, 12, 0, 0, 0, 2, 3, 9, 18};
	std::set<std::string> all;
	for (uint32_t c = 0; c < EFFECT_CATEGORY_COUNT; ++c)
	{
		const SEffectCategoryRange& r = GetEffectCategoryRange(c);
		EXPECT_EQ(static_cast<size_t>(r.c_pszEnd - r.c_pszBegin), c_auWant[c]) << c;
		for (const char* const* p = r.c_pszBegin; p != r.c_pszEnd; ++p)
		{
			EXPECT_EQ(std::string(*p).rfind("d:/vesk work/", 0), 0u) << *p;
			all.insert(*p);
		}
	}
	// The counts above add up to 65, so a set of that size proves that no path is listed twice,
	// even in different categories.
	EXPECT_EQ(all.size(), 65u);
	// Index 11 lies past the listed categories and gives a null start instead of reading outside
	// the table.
	EXPECT_EQ(GetEffectCategoryRange(11).c_pszBegin, nullptr);
	EXPECT_STREQ(GetInterfaceImageRoot(), "d:/vesk work/ui/");
}
