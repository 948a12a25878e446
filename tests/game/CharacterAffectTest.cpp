// Affects and appearance: the affect bits, the colour pairs, the special affects, emoticons,
// name colours on the named maps, titles, the displayed names and the pair keys.
#include "base/Timer.h"
#include "effect/EffectManager.h"
#include "effect/EffectInstance.h"
#include "net/PairKey.h"
#include "tests/game/CharacterHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace chartest;

namespace
{
	// Sets or clears one affect bit through the container, as the server's packets do.
	void Flip(CInstanceBase& rk, uint32_t dwAffect, bool isOn)
	{
		// The whole flag set is copied, changed in one bit and handed back, so the other 159 bits
		// go in as they were. A flip to the value already held hands over an equal set, which the
		// aura test below uses as "a packet that changes nothing".
		CAffectFlagContainer kFlags = rk.GetAffectFlagContainer();
		kFlags.Set(dwAffect, isOn);
		rk.SetAffectFlagContainer(kFlags);
	}

	// Exact comparison without a tolerance. It suits the colours compared here because their
	// channels are 0 or 255, which become exactly 0.0 and 1.0; values such as 32 / 255 go through
	// EXPECT_FLOAT_EQ instead.
	bool Same(const SVector4& a, const SVector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

	// Runs the callable once between the start and the end of a stderr capture and returns what it
	// wrote. Google Test allows one stderr capture at a time, so the callable must not call
	// ErrorsOf itself.
	template <typename F>
	std::string ErrorsOf(F&& f)
	{
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}
}

TEST(AffectFlagContainer, BitsAndBounds)
{
	CAffectFlagContainer kFlags;
	// Position p lies in byte p / 8 at bit p % 8, counted from the low end: 0 gives byte 0 = 0x01,
	// 9 gives byte 1 = 0x02, and 159, the last position, gives byte 19 = 0x80.
	kFlags.Set(0, true);
	kFlags.Set(9, true);
	kFlags.Set(159, true);
	EXPECT_EQ(kFlags.GetBytes()[0], 0x01);
	EXPECT_EQ(kFlags.GetBytes()[1], 0x02);
	EXPECT_EQ(kFlags.GetBytes()[19], 0x80);
	EXPECT_TRUE(kFlags.IsSet(159));
	// Both positions would fall in byte 20 (160 / 8 and 167 / 8), the first one past the twenty
	// bytes that hold 0..159. Such a position is traced and refused, and reading it answers false.
	for (uint32_t uPos : {160u, 167u})
	{
		// Starts as true so that the false expected below can only come from the call inside the
		// lambda.
		bool isSet = true;
		EXPECT_NE(ErrorsOf([&] { isSet = kFlags.IsSet(uPos); }).find("CAffectFlagContainer::IsSet(uPos=" + std::to_string(uPos) + ">160"), std::string::npos);
		EXPECT_FALSE(isSet);
		EXPECT_NE(ErrorsOf([&] { kFlags.Set(uPos, true); }).find("CAffectFlagContainer::Set(uPos=" + std::to_string(uPos) + ">160, isSet=1"), std::string::npos);
	}
	// The copy must hold its own bytes: after bit 9 is cleared in the original the two have to
	// differ, which they would not if they shared storage.
	const CAffectFlagContainer c_kCopy = kFlags;
	EXPECT_EQ(c_kCopy, kFlags);
	kFlags.Set(9, false);
	EXPECT_FALSE(kFlags.IsSet(9));
	EXPECT_NE(c_kCopy, kFlags);
}

// Alone, 49 shows type 76 and 61 shows type 88. Together they show a single effect of type 92,
// held in the slot of the one set first, with the other slot empty. Clearing either one brings
// back the survivor's plain effect in the survivor's own slot.
TEST(CharacterAffect, ColourPairsLeaveEveryClearedBitWithoutAnEffect)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	// Each sequence of (affect, on) ends with the effect types in the slots of 49 and 61.
	const struct
	{
		const char*                               c_szName;
		// Played in the order written. The order is part of the case, since {49, 61} and {61, 49}
		// end in different slots.
		std::vector<std::pair<uint32_t, bool>>    vecSteps;
		// A 0 stands for an empty slot; the checks below use it both as a type and as "no effect
		// index held".
		uint32_t                                  dwSlot49, dwSlot61;
	} c_akCases[] = {
		{"49", {{49, true}}, 76, 0},
		{"49 then 61: combined in 49's slot", {{49, true}, {61, true}}, 92, 0},
		{"61 then 49: combined in 61's slot", {{61, true}, {49, true}}, 0, 92},
		{"49, 61, clear 49: 61's plain", {{49, true}, {61, true}, {49, false}}, 0, 88},
		{"61, 49, clear 61: 49's plain", {{61, true}, {49, true}, {61, false}}, 76, 0},
		{"49, 61, clear 61: 49's plain back", {{49, true}, {61, true}, {61, false}}, 76, 0},
		{"49, 61, clear 61, clear 49: nothing", {{49, true}, {61, true}, {61, false}, {49, false}}, 0, 0},
		{"61, 49, clear 49: 61's plain back", {{61, true}, {49, true}, {49, false}}, 0, 88},
		{"61, 49, clear 49, clear 61: nothing", {{61, true}, {49, true}, {49, false}, {61, false}}, 0, 0},
	};
	// Each case gets a character of its own, VIDs 301 to 309, so no effect or note of an earlier
	// case can leak into the next.
	uint32_t dwVID = 300;
	for (const auto& c : c_akCases)
	{
		CInstanceBase* pk = kWorld.Spawn(CCharacterWorld::Record(++dwVID));
		ASSERT_TRUE(pk);
		std::vector<std::string> vecNotes;
		for (const auto& c_rkStep : c.vecSteps)
			Flip(*pk, c_rkStep.first, c_rkStep.second);
		// Taken once, after the last step, and kept: Take empties the recorder for that VID, and
		// both slot checks need the same notes.
		vecNotes = kWorld.Recorder().Take(dwVID);
		// The slot holds the index of one attached effect, not its kind, so the type is looked up
		// from the notes by that index.
		EXPECT_EQ(CCharacterWorld::TypeOf(vecNotes, pk->GetAffectEffect(49)), c.dwSlot49) << c.c_szName;
		EXPECT_EQ(CCharacterWorld::TypeOf(vecNotes, pk->GetAffectEffect(61)), c.dwSlot61) << c.c_szName;
		// The index itself is checked as well, so that an empty slot is proved by index 0 and not
		// just by the type found in the notes.
		EXPECT_EQ(pk->GetAffectEffect(49) != 0, c.dwSlot49 != 0) << c.c_szName;
		EXPECT_EQ(pk->GetAffectEffect(61) != 0, c.dwSlot61 != 0) << c.c_szName;
		// Every effect the instance holds is still attached to the actor, and no other is.
		size_t uHeld = (pk->GetAffectEffect(49) ? 1 : 0) + (pk->GetAffectEffect(61) ? 1 : 0);
		// Catches an effect that was replaced but left on the body. With 49 and then 61 one slot
		// is filled, so uHeld is 1; a plain 76 still attached beside the combined 92 would make
		// the list 2 long.
		EXPECT_EQ(pk->GetActorInstanceRef().GetAttachingEffectList().size(), uHeld) << c.c_szName;
	}
}

// One character goes through all the blocks in turn, so each starts from the bits the last one
// left: 20 and 21 are still set when the later affects are tried. Moving a block changes what the
// ones after it see.
TEST(CharacterAffect, SpecialAffects)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	auto kMain = CCharacterWorld::Record(1);
	kMain.m_isMain = 1;
	CInstanceBase* pkMain = kWorld.Spawn(kMain);
	CInstanceBase* pk     = kWorld.Spawn(CCharacterWorld::Record(2));
	ASSERT_TRUE(pkMain && pk);
	kWorld.Recorder().Clear();

	// Invisible: every effect goes, the tag goes, and no new effect comes while it lasts.
	Flip(*pk, 20, true);
	// The baseline for the empty list below: without an effect on the body beforehand, finding
	// none after the invisibility would prove nothing.
	EXPECT_NE(pk->GetAffectEffect(20), 0u);
	Flip(*pk, CInstanceBase::AFFECT_INVISIBILITY, true);
	EXPECT_TRUE(pk->GetActorInstanceRef().GetAttachingEffectList().empty());
	EXPECT_FALSE(pk->IsTextTailAttached());
	Flip(*pk, 21, true);
	EXPECT_TRUE(pk->IsAffect(21)) << "the bit stays set";
	EXPECT_EQ(pk->GetAffectEffect(21), 0u) << "no effect while invisible";
	// Just the name tag's return is checked here. Whether the effects of 20 and 21 come back with
	// it is left open by this test.
	Flip(*pk, CInstanceBase::AFFECT_INVISIBILITY, false);
	EXPECT_TRUE(pk->IsTextTailAttached());

	// Affect 15: the range factor and its own effect.
	Flip(*pk, CInstanceBase::AFFECT_GEOMGYEONG, true);
	EXPECT_FLOAT_EQ(pk->GetActorInstanceRef().GetAttackRangeFactor(), 1.5f);
	// This effect is read through GetAffect15Effect, not through the per-affect slots that
	// GetAffectEffect reads, so a check of those slots does not cover it.
	EXPECT_EQ(CCharacterWorld::TypeOf(kWorld.Recorder().Take(2), pk->GetAffect15Effect()), 24u);
	Flip(*pk, CInstanceBase::AFFECT_GEOMGYEONG, false);
	EXPECT_FLOAT_EQ(pk->GetActorInstanceRef().GetAttackRangeFactor(), 1.0f);
	EXPECT_EQ(pk->GetAffect15Effect(), 0u);

	// Transparency: another character fades out, the main one to half.
	Flip(*pk, CInstanceBase::AFFECT_EUNHYEONG, true);
	Flip(*pkMain, CInstanceBase::AFFECT_EUNHYEONG, true);
	// Asked right after the flip with no frame run in between, so the fade has to begin with the
	// flip itself.
	EXPECT_TRUE(pk->GetActorInstanceRef().IsAlphaFading());
	EXPECT_FALSE(pk->CanPickInstance()) << "a transparent player can't be picked";

	// Affects 72..84 have no effect; an affect past 160 is traced.
	Flip(*pk, 80, true);
	EXPECT_EQ(pk->GetAffectEffect(80), 0u);
	// Goes straight to SetAffect, because the flag container refuses a position past its end and
	// 170 would not get to the instance through Flip.
	EXPECT_NE(ErrorsOf([&] { pk->SetAffect(170, true); }).find("::SetAffect(eAffect:170<AFFECT_NUM:160, isVisible=1)"), std::string::npos);

	// The clear removes every affect effect.
	pk->ClearAffectEffects();
	// Walks each slot from 0 to 159, and the number in the message names the one that kept its
	// effect.
	for (uint32_t i = 0; i < CInstanceBase::AFFECT_NUM; ++i)
		EXPECT_EQ(pk->GetAffectEffect(i), 0u) << i;
}

// Death, a shape change and the game master's reveal clear every affect at once: the sword
// aura of affect 15 (its own effect and the longer reach) goes with the others, so a later
// packet that no longer carries the bit finds nothing left over.
TEST(CharacterAffect, TheClearTakesTheSwordAuraWithTheOtherAffects)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	auto kMain = CCharacterWorld::Record(1);
	kMain.m_isMain = 1;
	ASSERT_TRUE(kWorld.Spawn(kMain));
	CInstanceBase* pk = kWorld.Spawn(CCharacterWorld::Record(2));
	ASSERT_TRUE(pk);

	Flip(*pk, CInstanceBase::AFFECT_GEOMGYEONG, true);
	// Kept from before the death, because the instance gives 0 afterwards and the detach note can
	// only be found by this index.
	const uint32_t c_dwAura = pk->GetAffect15Effect();
	ASSERT_NE(c_dwAura, 0u);
	// Drops the notes of the attaching, so the ones taken after Die() tell what the death did.
	kWorld.Recorder().Clear();

	// No flag packet follows the death in this step, so the bit, the effect and the longer reach
	// all have to go within this call.
	pk->Die();
	const std::vector<std::string> c_vecNotes = kWorld.Recorder().Take(2);
	EXPECT_FALSE(pk->IsAffect(CInstanceBase::AFFECT_GEOMGYEONG));
	EXPECT_EQ(pk->GetAffect15Effect(), 0u);
	// An index of 0 only shows that the instance forgot the effect. The detach note shows that it
	// was taken off the actor, so both checks are needed.
	EXPECT_NE(std::find(c_vecNotes.begin(), c_vecNotes.end(), "detach #" + std::to_string(c_dwAura)), c_vecNotes.end())
	    << "the aura stays on the body";
	EXPECT_FLOAT_EQ(pk->GetActorInstanceRef().GetAttackRangeFactor(), 1.0f);

	// The server's next flags without the bit change nothing; with it the aura comes back once.
	Flip(*pk, CInstanceBase::AFFECT_GEOMGYEONG, false);
	EXPECT_EQ(pk->GetAffect15Effect(), 0u);
	// Also proves that the death cleared the bit and not just the effect: had the bit stayed set
	// until now, this flip would be no change to act on.
	Flip(*pk, CInstanceBase::AFFECT_GEOMGYEONG, true);
	EXPECT_NE(pk->GetAffect15Effect(), 0u);
	EXPECT_FLOAT_EQ(pk->GetActorInstanceRef().GetAttackRangeFactor(), 1.5f);
}

// The game master's reveal clears a stealthed, invisible player's affects: the stealth's fade
// is undone with its bit, so the player shows (and stays shown when the server drops the bit).
TEST(CharacterAffect, TheRevealUndoesTheStealthItClears)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	auto kMain = CCharacterWorld::Record(1);
	kMain.m_isMain = 1;
	CInstanceBase* pkMain = kWorld.Spawn(kMain);
	CInstanceBase* pk     = kWorld.Spawn(CCharacterWorld::Record(2));
	ASSERT_TRUE(pkMain && pk);
	// The reveal is made with VID 1 as the manager's main instance and as a game master. Both are
	// asserted, so that a failure further down speaks about the reveal and not about its setup.
	ASSERT_TRUE(kWorld.Manager().SetMainInstance(1));
	Flip(*pkMain, CInstanceBase::AFFECT_GAME_MASTER, true);
	ASSERT_TRUE(pkMain->IsGameMaster());

	// Two affects hide the player at once. After the reveal the test reads the bit and the alpha
	// of the stealth, and does not look at the invisibility again.
	Flip(*pk, CInstanceBase::AFFECT_EUNHYEONG, true);
	Flip(*pk, CInstanceBase::AFFECT_INVISIBILITY, true);
	CHarness kHarness(kWorld);
	kHarness.Add("stealthed", *pk);
	kHarness.Run(70);	// more than the 1 s fade
	// The body must be fully faded before the reveal; otherwise the alpha above 0.99 expected
	// later could belong to one that had never faded.
	ASSERT_LT(pk->GetActorInstanceRef().GetAlpha(), 0.01f);

	kWorld.Manager().ShowAllPlayers();
	EXPECT_FALSE(pk->IsAffect(CInstanceBase::AFFECT_EUNHYEONG));
	// The alpha changes over time, so frames are run before it is read again.
	kHarness.Run(70);
	EXPECT_GT(pk->GetActorInstanceRef().GetAlpha(), 0.99f) << "revealed but still faded out";
	// The server drops a bit that the reveal has already cleared. This must not start another
	// fade, which is why the alpha is read once more after 70 further frames.
	Flip(*pk, CInstanceBase::AFFECT_EUNHYEONG, false);
	kHarness.Run(70);
	EXPECT_GT(pk->GetActorInstanceRef().GetAlpha(), 0.99f);
}

// An emoticon asked for less than 1000 ms after the last one leaves no note at all, and the test
// has to ask again once the time is over.
TEST(CharacterAffect, EmoticonsWaitASecond)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CInstanceBase* pk = kWorld.Spawn(CCharacterWorld::Record(2));
	ASSERT_TRUE(pk);
	kWorld.Recorder().Clear();
	pk->SetEmoticon(3);
	EXPECT_EQ(With(kWorld.Recorder().Take(2), "emoticon 3").size(), 1u);
	pk->SetEmoticon(4);
	EXPECT_TRUE(With(kWorld.Recorder().Take(2), "emoticon").empty()) << "under 1000 ms after the last";
	// The 62 steps must add up to at least 1000 ms, so one timer step has to be a little over 16
	// ms; with a shorter step this count must grow.
	for (int i = 0; i < 62; ++i)
		kWorld.Actors().Timer().Advance();
	pk->SetEmoticon(4);
	EXPECT_EQ(With(kWorld.Recorder().Take(2), "emoticon 4").size(), 1u) << "the first effect had no data to live on, and a second passed";
	// Valid numbers end at 127, so 128 is the first one refused.
	EXPECT_NE(ErrorsOf([&] { pk->SetEmoticon(128); }).find("::SetEmoticon(eEmoticon:128<EMOTICON_NUM:128, isVisible=0)"), std::string::npos);
}

TEST(CharacterAppearance, AlignmentGradesAndTables)
{
	CCharacterWorld kWorld;
	// A bare instance is enough, as the grade follows from the alignment alone and the colour and
	// title tables are reached without an instance.
	CInstanceBase kInstance;
	const struct
	{
		int32_t  sAlignment;
		uint32_t dwGrade;
	} c_akCases[] = {{50000, 0}, {49999, 1}, {25000, 1}, {12000, 2}, {8000, 3}, {4000, 4}, {3999, 5}, {1000, 5}, {999, 6}, {0, 6}, {-1, 7},
	                 {-3999, 7}, {-4000, 8}, {-7999, 8}, {-8000, 9}, {-11999, 9}, {-12000, 10}, {-2000000000, 10}};
	// A bound belongs to the grade farther from zero on both sides: 4000 is grade 4 and 3999 grade
	// 5, while -4000 is grade 8 and -3999 grade 7. Zero counts with the positive side, as grade 6,
	// and anything from -12000 down is grade 10.
	for (const auto& c : c_akCases)
	{
		kInstance.SetAlignment(c.sAlignment);
		EXPECT_EQ(kInstance.GetAlignmentGrade(), c.dwGrade) << c.sAlignment;
	}
	// The last valid index is 67 here and 10 for the title colours below; the next one is refused
	// with false.
	EXPECT_TRUE(CInstanceBase::RegisterNameColor(67, 255, 0, 0));
	EXPECT_FALSE(CInstanceBase::RegisterNameColor(68, 255, 0, 0));
	// Channels come in as 0..255 and are kept as 0..1, with an alpha of 1.
	EXPECT_TRUE(Same(CInstanceBase::GetIndexedNameColor(67), SVector4{1.0f, 0.0f, 0.0f, 1.0f}));
	// The index is signed, so -1 is tried too. An index outside the table gives white, not an
	// error.
	for (int iIndex : {-1, 68, 1000})
		EXPECT_TRUE(Same(CInstanceBase::GetIndexedNameColor(iIndex), SVector4{1.0f, 1.0f, 1.0f, 1.0f})) << iIndex;
	EXPECT_TRUE(CInstanceBase::RegisterTitleColor(10, 0, 255, 0));
	EXPECT_FALSE(CInstanceBase::RegisterTitleColor(11, 0, 255, 0));
	CInstanceBase::RegisterTitleName(3, "first");
	CInstanceBase::RegisterTitleName(3, "second");
	EXPECT_STREQ(CInstanceBase::GetTitleName(3), "first") << "a grade keeps its first text";

	// The empire mode derives the working entries 0..14.
	CInstanceBase::RegisterNameColor(16, 1, 0, 0);
	CInstanceBase::RegisterNameColor(17, 2, 0, 0);
	CInstanceBase::RegisterNameColor(18, 3, 0, 0);
	// Each entry gets its own index as its red value, so the red of a derived entry tells which
	// one it was taken from.
	for (uint32_t i = 32; i <= 46; ++i)
		CInstanceBase::RegisterNameColor(i, i, 0, 0);
	// With the mode on, entry 0 comes from 32 and entry 5 from 37, but entry 2 comes from 18 (red
	// 3) although 34 has a colour too.
	CInstanceBase::SetEmpireNameMode(true);
	EXPECT_FLOAT_EQ(CInstanceBase::GetIndexedNameColor(0).x, 32.0f / 255.0f);
	EXPECT_FLOAT_EQ(CInstanceBase::GetIndexedNameColor(2).x, 3.0f / 255.0f);
	EXPECT_FLOAT_EQ(CInstanceBase::GetIndexedNameColor(5).x, 37.0f / 255.0f);
	// Switching back must derive the entries again: 0 now comes from 16 (red 1), where it held 32
	// / 255 a moment ago, and 14 comes from 18 (red 3).
	CInstanceBase::SetEmpireNameMode(false);
	EXPECT_FLOAT_EQ(CInstanceBase::GetIndexedNameColor(0).x, 1.0f / 255.0f);
	EXPECT_FLOAT_EQ(CInstanceBase::GetIndexedNameColor(14).x, 3.0f / 255.0f);
}

TEST(CharacterAppearance, NameColoursOnEachNamedMap)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	auto kMain = CCharacterWorld::Record(1);
	kMain.m_isMain = 1;
	CInstanceBase* pkMain = kWorld.Spawn(kMain);
	CInstanceBase* pk     = kWorld.Spawn(CCharacterWorld::Record(2));
	CInstanceBase* pkMob  = kWorld.Spawn(CCharacterWorld::Record(3, 0, 0, CActorInstance::TYPE_ENEMY, 101));
	CInstanceBase* pkNPC  = kWorld.Spawn(CCharacterWorld::Record(4, 0, 0, CActorInstance::TYPE_NPC, 101));
	ASSERT_TRUE(pkMain && pk && pkMob && pkNPC);
	// The monster and the NPC share race 101, so the different index comes from the actor type.
	EXPECT_EQ(pkMob->GetNameColorIndex(), 0);
	EXPECT_EQ(pkNPC->GetNameColorIndex(), 1);
	const struct
	{
		const char* c_szMap;
		uint8_t     byPKMode;
		// The main character differs from the others in four rows, those where another player gets
		// 54 or 55: there it keeps 2.
		int         iOther, iMain;
	} c_akCases[] = {
		{"", 0, 3, 3},
		{"", 11, 63, 63},
		{"", 9, 54, 2},
		{"", 16, 55, 2},
		{"ruvak2_pvp_arena", 5, 54, 2},
		{"ruvak2_pvp_arena", 6, 56, 56},
		{"ruvak2_pvp_arena", 7, 58, 58},
		{"ruvak2_pvp_arena", 8, 62, 62},
		{"qrv_new_imp", 20, 54, 2},
		{"qrv_new_imp", 21, 56, 56},
		{"qrv_new_imp", 22, 57, 57},
		{"qrv_new_imp", 23, 58, 58},
		{"qrv_8vs8_map", 13, 56, 56},
		{"qrv_8vs8_map", 14, 58, 58},
		{"ruvak2_map_t01", 18, 64, 64},
		{"ruvak2_map_t01", 19, 65, 65},
		{"ruvak2_map_t01x", 18, 3, 3},
	};
	for (const auto& c : c_akCases)
	{
		// The index follows the map name held at the time of the call, and the name must match in
		// full: ruvak2_map_t01x with mode 18 gives the plain 3, not 64.
		kWorld.Map().m_strMapName = c.c_szMap;
		pk->SetPKMode(c.byPKMode);
		// Both get the same mode, so a difference between the two expected columns comes from
		// being the main character.
		pkMain->SetPKMode(c.byPKMode);
		EXPECT_EQ(pk->GetNameColorIndex(), c.iOther) << c.c_szMap << " pk " << int(c.byPKMode);
		EXPECT_EQ(pkMain->GetNameColorIndex(), c.iMain) << c.c_szMap << " pk " << int(c.byPKMode) << " main";
	}
	kWorld.Map().m_strMapName.clear();
	pk->SetPKMode(0);
	pkMain->SetPKMode(0);
	CInstanceBase::InsertPVPKey(2, 1);
	EXPECT_EQ(pk->GetNameColorIndex(), 50) << "a PvP pair, in either order";
	// The PvP pair has to go before the duel checks, because 50 is also the duel's answer and a
	// pair left behind would satisfy them.
	CInstanceBase::ClearPVPKeys();
	pkMain->SetDuelMode(1);
	EXPECT_EQ(pk->GetNameColorIndex(), 3);
	// Duel mode 1 left the index at 3. Mode 2 together with the pair's duel key gives 50.
	pkMain->SetDuelMode(2);
	CInstanceBase::InsertDUELKey(1, 2);
	EXPECT_EQ(pk->GetNameColorIndex(), 50);
	// The duel key stays inserted. With the mode back at 0 it must not count any more: neither the
	// 2 nor the 49 below is the duel's 50.
	pkMain->SetDuelMode(0);
	kWorld.Map().m_isEventMap = true;
	// On the unnamed map mode 11 gave 63, so the 2 expected next shows the event map overruling
	// the mode.
	pk->SetPKMode(11);
	EXPECT_EQ(pk->GetNameColorIndex(), 2) << "an event map names everyone alike";
	kWorld.Map().m_isEventMap = false;
	pk->SetPKMode(0);
	// Bit 3 alone moves the index from 3 to 49. It stays set for the last check, where the map
	// name turns the same state into 50.
	pk->SetStateFlags(1u << 3);
	EXPECT_EQ(pk->GetNameColorIndex(), 49);
	kWorld.Map().m_strMapName = "gm_guild_build";
	EXPECT_EQ(pk->GetNameColorIndex(), 50);
}

TEST(CharacterAppearance, RoleNamesOnTheSpecialMaps)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	// Two race numbers get the same race name, so only the number can tell the two NPCs apart when
	// their role names are chosen.
	kWorld.Actors().Races().RegisterRaceName(20078, "wolf");
	kWorld.Actors().Races().RegisterRaceName(20088, "wolf");
	auto kMain = CCharacterWorld::Record(1);
	kMain.m_isMain = 1;
	CInstanceBase* pkMain   = kWorld.Spawn(kMain);
	CInstanceBase* pkOther  = kWorld.Spawn(CCharacterWorld::Record(2));
	CInstanceBase* pkArena  = kWorld.Spawn(CCharacterWorld::Record(3, 0, 0, CActorInstance::TYPE_NPC, 20088));
	CInstanceBase* pkReferee = kWorld.Spawn(CCharacterWorld::Record(4, 0, 0, CActorInstance::TYPE_NPC, 20078));
	ASSERT_TRUE(pkMain && pkOther && pkArena && pkReferee);
	const struct
	{
		const char*    c_szMap;
		CInstanceBase* pk;
		// The names are single-byte text with hex escapes. One literal is split after \xFC because
		// the "e" that follows is a hex digit and would be read as part of the escape.
		const char*    c_szName;
	} c_akCases[] = {
		{"", pkOther, "vid2"},
		{"qrv_new_imp", pkOther, "D\xDC\xDEMAN"},
		{"qrv_new_imp", pkMain, "vid1"},
		{"ruvak2_pvp_arena", pkOther, "D\xDC\xDEMAN"},
		{"ruvak2_pvp_arena", pkArena, "Arena Y\xF6neticisi"},
		{"ruvak2_map_duel2", pkReferee, "D\xFC" "ello Y\xF6neticisi"},
		{"ruvak2_map_t01", pkReferee, "Turnuva Y\xF6neticisi"},
		{"ruvak2_map_t01", pkArena, "vid3"},
	};
	for (const auto& c : c_akCases)
	{
		// The name depends on map and race together: 20088 has a role name in the arena but is
		// plain "vid3" on ruvak2_map_t01, where 20078 has one. The main character keeps its own
		// name on a map that renames the other player.
		kWorld.Map().m_strMapName = c.c_szMap;
		EXPECT_EQ(c.pk->GetNameString(), c.c_szName) << c.c_szMap;
	}
}

TEST(PairKey, TheSmallerIdComesFirst)
{
	// h = 0; h = h * 16777619 ^ byte over the eight bytes 01 00 00 00 02 00 00 00.
	uint32_t dwExpected = 0;
	// The bytes are both ids in little-endian order, the smaller first. The product comes before
	// the XOR and wraps at 32 bits: after byte 1 the value is 1, and after the next byte, 0, it is
	// 16777619.
	for (uint8_t by : {1, 0, 0, 0, 2, 0, 0, 0})
		dwExpected = (dwExpected * 16777619u) ^ by;
	EXPECT_EQ(HashPairKey(1, 2), dwExpected);
	EXPECT_EQ(HashPairKey(2, 1), dwExpected);
	EXPECT_NE(HashPairKey(1, 3), dwExpected);
	// Both pairs consist of one byte 1, one byte 2 and six zeros, in different places. A hash that
	// merely added the bytes up would give 3 for both, so this pins that the position counts.
	EXPECT_NE(HashPairKey(0x100, 0x200), HashPairKey(0x200, 0x10000));
}

// Stealth on another character and the display limit each hide the attached effects for a
// reason of their own: an effect shows only when neither holds, one attached while either holds
// starts hidden, and a stealthed character that fades out starts from its own alpha.
TEST(CharacterAffect, StealthAndTheDisplayLimitHideTheEffectsEachForItsOwnReason)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	const uint32_t  c_dwLevelUp = 11;	// the level-up aura, a ring of the sample's
	CEffectManager& rkEffects = kWorld.Actors().Effects();
	uint32_t dwRing = 0;
	ASSERT_TRUE(rkEffects.RegisterEffectWithID("effect/ring.mse", &dwRing));
	// Ties the effect type to a loaded effect, so that attaching it makes a real instance whose
	// hidden state can be read from the manager.
	CInstanceBase::SetRegisteredEffect(c_dwLevelUp, "", dwRing);
	auto kMain = CCharacterWorld::Record(1);
	kMain.m_isMain = 1;
	CInstanceBase* pkMain = kWorld.Spawn(kMain);
	CInstanceBase* pk     = kWorld.Spawn(CCharacterWorld::Record(2));
	ASSERT_TRUE(pkMain && pk);
	// Answers false for a missing instance as well, so "not hidden" means "shown" only for an
	// effect known to exist; hence the check for null before the first use.
	auto Hidden = [&rkEffects](uint32_t dwIndex) {
		const CEffectInstance* c_pk = rkEffects.GetInstance(dwIndex);
		return c_pk && c_pk->IsHidden();
	};
	const uint32_t c_dwAura = pk->AttachSpecialEffect(c_dwLevelUp);
	ASSERT_NE(rkEffects.GetInstance(c_dwAura), nullptr);
	EXPECT_FALSE(Hidden(c_dwAura));

	Flip(*pk, CInstanceBase::AFFECT_EUNHYEONG, true);
	EXPECT_TRUE(Hidden(c_dwAura));
	// On and off again while stealthed: if both reasons shared a single flag, the "off" would show
	// the aura here.
	pk->SetHiddenByDisplayLimit(true);
	pk->SetHiddenByDisplayLimit(false);
	EXPECT_TRUE(Hidden(c_dwAura)) << "back in the display range, still stealthed";
	const uint32_t c_dwWhileStealthed = pk->AttachSpecialEffect(c_dwLevelUp);
	EXPECT_TRUE(Hidden(c_dwWhileStealthed)) << "attached while stealthed";

	// The limit is set before the stealth is taken away, so at no moment are both reasons gone and
	// the effects must stay hidden throughout.
	pk->SetHiddenByDisplayLimit(true);
	Flip(*pk, CInstanceBase::AFFECT_EUNHYEONG, false);
	EXPECT_TRUE(Hidden(c_dwAura)) << "stealth ends while the limit hides the body";
	EXPECT_TRUE(Hidden(c_dwWhileStealthed));
	const uint32_t c_dwWhileLimited = pk->AttachSpecialEffect(c_dwLevelUp);
	EXPECT_TRUE(Hidden(c_dwWhileLimited)) << "attached while the limit hides the body";
	// The last reason goes, and all three effects must show, whichever reason held when each was
	// attached.
	pk->SetHiddenByDisplayLimit(false);
	for (uint32_t dwIndex : {c_dwAura, c_dwWhileStealthed, c_dwWhileLimited})
		EXPECT_FALSE(Hidden(dwIndex)) << "no reason left: #" << dwIndex;

	// The main character's stealth shows it at half alpha with its effects.
	const uint32_t c_dwMainAura = pkMain->AttachSpecialEffect(c_dwLevelUp);
	Flip(*pkMain, CInstanceBase::AFFECT_EUNHYEONG, true);
	EXPECT_FALSE(Hidden(c_dwMainAura));

	// Stealthed and faded, the character leaves the view: the fade-out starts from its alpha.
	Flip(*pk, CInstanceBase::AFFECT_REVIVE_HIDDEN, true);
	// AFFECT_EUNHYEONG was cleared above, so the fade in these frames comes from
	// AFFECT_REVIVE_HIDDEN.
	CHarness kHarness(kWorld);
	kHarness.Add("stealthed", *pk);
	kHarness.Run(70);	// more than the 1 s fade
	ASSERT_LT(pk->GetActorInstanceRef().GetAlpha(), 0.01f);
	// The instance outlives this call for the length of its fade, so the pointer is still read
	// below. No frame runs in between: a fade that started from full alpha would show here at
	// once.
	kWorld.Manager().DeleteInstanceByFade(2);
	EXPECT_LT(pk->GetActorInstanceRef().GetAlpha(), 0.01f) << "no flash of the whole body";
}
