// The effect manager's categories, the visibility switches the settings set, and its statistics
// line.
#include "effect/EffectManager.h"

#include "script/PathTables.h"
#include "tests/effect/EffectTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(EffectManager, CategoryOfListedUnlistedAndWronglyCasedNames)
{
	CEffectManager kManager;
	// Categories 0 to 10 each have a list of names; 11 is the answer for a name found in none of
	// them.
	for (uint32_t dwCategory = 0; dwCategory < 11; ++dwCategory)
	{
		const SEffectCategoryRange& c_rkRange = GetEffectCategoryRange(dwCategory);
		// An empty list has no first name, so reading through its begin pointer would be invalid.
		if (c_rkRange.c_pszBegin == c_rkRange.c_pszEnd)
			continue;
		const char* c_szName = *c_rkRange.c_pszBegin;
		// The manager's method must agree with the free function of the same name.
		EXPECT_EQ(kManager.GetEffectCategory(c_szName), ::GetEffectCategory(c_szName)) << c_szName;
		EXPECT_LE(kManager.GetEffectCategory(c_szName), dwCategory) << c_szName;	// an earlier list may hold it

		std::string strUpper = c_szName;
		for (char& c : strUpper)
			c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
		// A name without lowercase letters comes out unchanged and would rightly still be found,
		// so it is left out of the check.
		if (strUpper != c_szName)
		{
			// The lookup compares exact spelling. Callers have to pass the normalised lowercase
			// name, or a listed effect counts as unlisted.
			EXPECT_EQ(kManager.GetEffectCategory(strUpper.c_str()), 11u) << strUpper;
		}
	}
	EXPECT_EQ(kManager.GetEffectCategory("d:/vesk work/effect/no such effect.mse"), 11u);
	EXPECT_EQ(kManager.GetEffectCategory(""), 11u);
	EXPECT_EQ(kManager.GetEffectCategory(nullptr), 11u);
}

TEST(EffectManager, VisibilityFlagsDecideWhichCategoriesAreHidden)
{
	using TCalls = std::vector<std::pair<int, bool>>;
	struct SCase
	{
		const char* c_szName;
		TCalls      kCalls;
		const char* c_szHidden;	// categories 0 to 11: 'h' hidden, '.' drawn
	};
	// Flags and master switch are kept apart. In the seventh case {9, false} hides all but 9, {0,
	// false} is recorded meanwhile, and {9, true} lifts the master, leaving only category 0
	// hidden. Category 11 has no flag of its own, so only the master can hide it.
	const SCase c_akCases[] = {
		{"everything drawn at start",          {},                                  "............"},
		{"a category flag hides its category", {{3, false}},                        "...h........"},
		{"category 10 has a flag too",         {{10, false}},                       "..........h."},
		{"switching back on shows it again",   {{3, false}, {3, true}},             "............"},
		{"all off leaves only damage values",  {{9, false}},                        "hhhhhhhhh.hh"},
		{"all on again restores the flags",    {{4, false}, {9, false}, {9, true}}, "....h......."},
		{"flags set while all are off count",  {{9, false}, {0, false}, {9, true}}, "h..........."},
		{"flags above 10 are ignored",         {{11, false}, {200, false}},         "............"},
		{"damage values have no flag",         {{0, false}, {8, false}},            "h.......h..."},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		ResetEffectCategoryFilter();	// the filter is the process's, not the manager's
		CEffectManager kManager;
		for (const auto& [iFlag, bOn] : c.kCalls)
			kManager.SetEffectVisibility(uint8_t(iFlag), bOn);
		std::string strHidden;
		// Builds one character per category, so a failure shows the whole pattern at once.
		for (uint32_t dwCategory = 0; dwCategory < 12; ++dwCategory)
			strHidden += kManager.IsEffectHidden(dwCategory) ? 'h' : '.';
		EXPECT_EQ(strHidden, c.c_szHidden);
	}
}

TEST(EffectManager, InfoLineListsTheEmptyPools)
{
	// Taken before the manager exists, so the expected line starts from what earlier tests left in
	// the pools.
	const effecttest::CInfoStart c_kStart;
	CEffectManager kManager;
	std::string strInfo = "old ";
	kManager.GetInfo(&strInfo);	// appended to the caller's text
	EXPECT_EQ(strInfo, "old " + c_kStart.Line(0, 0, {}));
}
