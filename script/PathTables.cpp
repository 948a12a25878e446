/*
 * Holds the fixed lists of effect file names, grouped by category number, and answers in both
 * directions: from a category to its range of names, and from a name to its category. One array of
 * ranges drives both: the forward query indexes it, and the reverse query fills a hash map from it
 * on first use. Names and ranges are constant data, so the pointers handed out stay valid for the
 * whole run.
 */
#include "script/PathTables.h"

#include <string>
#include <unordered_map>

namespace
{
// A macro, because the compiler joins adjacent string literals only; a constant could not be put
// in front of the names this way.
#define K4_ROOT "d:/vesk work/"
	const char* const c_aszBuff[] = {
		K4_ROOT "pc/shaman/effect/3hosin_loop.mse", K4_ROOT "pc/shaman/effect/boho_loop.mse",
		K4_ROOT "pc/shaman/effect/6gicheon_hand.mse", K4_ROOT "pc/shaman/effect/jeungryeok_hand.mse"};
	const char* const c_aszSkill[] = {
		K4_ROOT "pc/shaman/effect/10kwaesok_loop.mse", K4_ROOT "pc/sura/effect/gwigeom_loop.mse",
		K4_ROOT "pc/sura/effect/fear_loop.mse", K4_ROOT "pc/sura/effect/jumagap_loop.mse",
		K4_ROOT "pc/sura/effect/muyeong_loop.mse", K4_ROOT "pc/sura/effect/heuksin_loop.mse",
		K4_ROOT "pc/warrior/effect/gyeokgongjang_loop.mse", K4_ROOT "pc/warrior/effect/geom_sword_loop.mse",
		K4_ROOT "pc/assassin/effect/gyeonggong_loop.mse"};
	const char* const c_aszStar[] = {
		K4_ROOT "effect/etc/dragonbone.mse", K4_ROOT "effect/etc/dragonbone2.mse", K4_ROOT "effect/etc/boss1.mse",
		K4_ROOT "effect/etc/boss2.mse", K4_ROOT "effect/etc/boss3.mse", K4_ROOT "effect/etc/boss4.mse",
		K4_ROOT "effect/etc/boss5.mse", K4_ROOT "effect/etc/boss6.mse"};
	const char* const c_aszAttack[] = {
		K4_ROOT "taglar/green.mse", K4_ROOT "taglar/green1.mse", K4_ROOT "taglar/green2.mse",
		K4_ROOT "taglar/red.mse", K4_ROOT "taglar/red1.mse", K4_ROOT "taglar/red2.mse",
		K4_ROOT "taglar/purple.mse", K4_ROOT "taglar/purple1.mse", K4_ROOT "taglar/purple2.mse",
		K4_ROOT "taglar/blue.mse", K4_ROOT "taglar/blue1.mse", K4_ROOT "taglar/blue2.mse"};
	const char* const c_aszHelmet[] = {K4_ROOT "effect/etc/yuksekkask.mse", K4_ROOT "effect/etc/yuksekkask1.mse"};
	const char* const c_aszFlag[] = {
		K4_ROOT "effect/etc/empire/empire_a.mse", K4_ROOT "effect/etc/empire/empire_b.mse",
		K4_ROOT "effect/etc/empire/empire_c.mse"};
	const char* const c_aszAll[] = {
		K4_ROOT "effect/affect/damagevalue/damage.mse", K4_ROOT "effect/affect/damagevalue/critical.mse",
		K4_ROOT "effect/affect/damagevalue/damage_1.mse", K4_ROOT "effect/affect/damagevalue/miss.mse",
		K4_ROOT "effect/affect/damagevalue/nontarget.mse", K4_ROOT "effect/affect/damagevalue/poison.mse",
		K4_ROOT "effect/affect/damagevalue/target.mse", K4_ROOT "effect/affect/damagevalue/target_miss.mse",
		K4_ROOT "effect/affect/damagevalue/poison_new.mse"};
#define K4_RANK(r) K4_ROOT "effect/battlepoint/" r "/1.mse", K4_ROOT "effect/battlepoint/" r "/2.mse", \
	K4_ROOT "effect/battlepoint/" r "/3.mse", K4_ROOT "effect/battlepoint/" r "/4.mse", \
	K4_ROOT "effect/battlepoint/" r "/5.mse", K4_ROOT "effect/battlepoint/" r "/6.mse"
	const char* const c_aszRank[] = {K4_RANK("bronze"), K4_RANK("silver"), K4_RANK("gold")};
#undef K4_RANK

	// N is deduced from the array, so the end pointer follows when a list grows or shrinks:
	// c_aszHelmet gives a range of two names.
	template <size_t N>
	constexpr SEffectCategoryRange Range(const char* const (&a)[N]) { return {a, a + N}; }
	constexpr SEffectCategoryRange c_kEmpty = {nullptr, nullptr};

	// The position here is the category number: buffs are 0, attack is 3, 4 to 6 have no names,
	// helmet is 7 and rank is 10. Moving an entry renumbers the category for both queries.
	const SEffectCategoryRange c_akCategories[EFFECT_CATEGORY_COUNT] = {
		Range(c_aszBuff), Range(c_aszSkill), Range(c_aszStar), Range(c_aszAttack), c_kEmpty, c_kEmpty, c_kEmpty,
		Range(c_aszHelmet), Range(c_aszFlag), Range(c_aszAll), Range(c_aszRank)};

	const char c_szInterfaceImageRoot[] = K4_ROOT "ui/";
#undef K4_ROOT
}

const SEffectCategoryRange& GetEffectCategoryRange(uint32_t dwCategory)
{
	// The argument is unsigned, so one test is enough: 11 and above get c_kEmpty, whose two null
	// pointers are equal and end a loop before its first step.
	return dwCategory < EFFECT_CATEGORY_COUNT ? c_akCategories[dwCategory] : c_kEmpty;
}

uint32_t GetEffectCategory(const char* c_szFileName)
{
	// The static's initialiser runs once, on the first call; after that the map is only read.
	static const std::unordered_map<std::string, uint32_t> s_kMap = [] {
		std::unordered_map<std::string, uint32_t> m;
		for (uint32_t c = 0; c < EFFECT_CATEGORY_COUNT; ++c)
			for (const char* const* p = c_akCategories[c].c_pszBegin; p != c_akCategories[c].c_pszEnd; ++p)
				m.emplace(*p, c);	// a name listed twice keeps its first category
		return m;
	}();
	// Tested before the lookup, because building a std::string from null is undefined.
	if (!c_szFileName)
		return EFFECT_CATEGORY_NONE;
	// With the root in front, "effect/etc/boss1.mse" is found under category 2; without the root
	// it is not found and gives 11.
	auto it = s_kMap.find(c_szFileName);
	return it == s_kMap.end() ? static_cast<uint32_t>(EFFECT_CATEGORY_NONE) : it->second;
}

const char* GetInterfaceImageRoot()
{
	return c_szInterfaceImageRoot;
}
