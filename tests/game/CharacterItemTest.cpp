// The item glows of the parts: the refine threshold, the weapon tables, the set and costume
// effects, their display categories, and one set of glows per slot however often a part changes.
#include "actor/RaceData.h"
#include "game/GameSwitches.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "tests/game/CharacterHarness.h"
#include "tools/k4proto/ProtoWriter.h"

#include <gtest/gtest.h>

using namespace chartest;

namespace
{
	// Keeps the armour specular switch on for its lifetime and empties the item manager at its
	// end. The tests declare it after the character world, so it is destroyed first, while the
	// spawned instances still exist.
	class CItemWorld
	{
	public:
		CItemWorld() { SetArmorSpecularEnable(1); }
		~CItemWorld()
		{
			SetArmorSpecularEnable(0);
			m_kItems.Destroy();
		}
		void Add(uint32_t dwVnum, uint8_t bType, uint8_t bSubType, uint8_t bBonus, int32_t lShape = 0)
		{
			// The names do not matter here; what the glows depend on is the number, the type, the
			// sub type and the refine bonus. The shape goes into value 3.
			SItemTable kItem          = ProtoWriter::MakeItem(dwVnum, "item", "item", bType, bSubType);
			kItem.bRefineEffectBonus = bBonus;
			kItem.alValues[3]        = lShape;
			m_kItems.FindOrCreateItemData(dwVnum)->SetRecord(kItem);
		}
		CItemManager m_kItems;
	};

	// The effect types of the notes' attachments that the instance still holds.
	std::vector<uint32_t> TypesOf(const std::vector<std::string>& c_rvecNotes, const std::vector<uint32_t>& c_rvecIDs)
	{
		// Ids of 0 are empty slots and are left out; the order is kept, so the comparison with the
		// expected list is order-sensitive. An id that no note mentions comes out as type 0 and
		// makes that comparison fail.
		std::vector<uint32_t> vec;
		for (uint32_t dwID : c_rvecIDs)
			if (dwID)
				vec.push_back(CCharacterWorld::TypeOf(c_rvecNotes, dwID));
		return vec;
	}
}

TEST(CharacterItem, WeaponGlowsNeedRefineTenAndFollowTheSubTypeTables)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CItemWorld kItems;
	// The last digit of the number is the refine level, and the bonus adds to it: 19 with bonus 0
	// gives 9 and no glow, 19 with bonus 1 and 18 with bonus 2 both give 10 and glow 335, 29 with
	// bonus 3 gives 12 and 337. Special numbers such as 708 have glows of their own, and daggers
	// have a second one.
	const struct
	{
		const char* c_szName;
		uint32_t    dwVnum;
		uint8_t     bSubType, bBonus;
		uint32_t    dwPrimary, dwSecondary;
	} c_akCases[] = {
		{"sword +9 without bonus", 19, 0, 0, 0, 0},
		{"sword +9 with bonus 1: k = 7", 19, 0, 1, 335, 0},
		{"sword +8 with bonus 2", 18, 0, 2, 335, 0},
		{"sword +9 with bonus 3", 29, 0, 3, 337, 0},
		{"special sword 708", 708, 0, 3, 364, 0},
		{"dagger +9 bonus 1", 1009, 1, 1, 344, 347},
		{"special dagger 738", 738, 1, 3, 367, 376},
		{"bow +9 bonus 1", 2009, 2, 1, 338, 0},
		{"special bow 729", 729, 2, 1, 374, 0},
		{"bell +9 bonus 1", 5009, 4, 1, 344, 0},
		{"fan special 757", 757, 5, 3, 369, 0},
		{"fan +9 bonus 1", 7009, 5, 1, 341, 0},
	};
	// A VID of its own for each row keeps the notes of one weapon apart from those of the next.
	uint32_t dwVID = 500;
	for (const auto& c : c_akCases)
	{
		kItems.Add(c.dwVnum, ITEM_TYPE_WEAPON, c.bSubType, c.bBonus);
		CInstanceBase* pk = kWorld.Spawn(CCharacterWorld::Record(++dwVID));
		ASSERT_TRUE(pk);
		pk->SetWeapon(c.dwVnum);
		// Taken after SetWeapon, since the notes are the only link from an attached id back to its
		// effect type; taking them also empties them.
		const std::vector<std::string> c_vecNotes = kWorld.Recorder().Take(dwVID);
		EXPECT_EQ(CCharacterWorld::TypeOf(c_vecNotes, pk->GetWeaponRefineEffect(0)), c.dwPrimary) << c.c_szName;
		EXPECT_EQ(CCharacterWorld::TypeOf(c_vecNotes, pk->GetWeaponRefineEffect(1)), c.dwSecondary) << c.c_szName;
		kItems.m_kItems.Destroy();
	}
	// 334 and 484 lie just outside the effect numbers the tables here expect (335 to 483) and
	// belong to no category, which is 0.
	EXPECT_EQ(CInstanceBase::GetGlowCategory(335), 4u);
	EXPECT_EQ(CInstanceBase::GetGlowCategory(353), 5u);
	EXPECT_EQ(CInstanceBase::GetGlowCategory(362), 5u);
	EXPECT_EQ(CInstanceBase::GetGlowCategory(395), 6u);
	EXPECT_EQ(CInstanceBase::GetGlowCategory(334), 0u);
	EXPECT_EQ(CInstanceBase::GetGlowCategory(484), 0u);
}

TEST(CharacterItem, ArmourAndCostumeEffects)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CItemWorld kItems;
	// The first and third rows share number and bonus (9 + 1 = 10) and differ only in the sub
	// type, so the empty result of the helmet comes from the sub type alone.
	const struct
	{
		const char*           c_szName;
		uint32_t              dwVnum;
		uint8_t               bType, bSubType, bBonus;
		std::vector<uint32_t> vecItemEffects;
		uint32_t              dwRefine;
	} c_akCases[] = {
		{"set armour +9 bonus 1", 12019, ITEM_TYPE_ARMOR, 0, 1, {353, 354}, 350},
		{"armour 11305", 11305, ITEM_TYPE_ARMOR, 0, 0, {362}, 0},
		{"a helmet has no body effects", 12019, ITEM_TYPE_ARMOR, 1, 1, {}, 0},
		{"costume 49013 alone", 49013, ITEM_TYPE_COSTUME, 0, 0, {395}, 0},
		{"costume 49001 shares 49000's", 49001, ITEM_TYPE_COSTUME, 0, 0, {391}, 0},
		{"costume 49167", 49167, ITEM_TYPE_COSTUME, 0, 0, {483}, 0},
		{"costume 47103", 47103, ITEM_TYPE_COSTUME, 0, 0, {384}, 0},
		{"costume 47002", 47002, ITEM_TYPE_COSTUME, 0, 0, {358}, 0},
		{"costume 43000", 43000, ITEM_TYPE_COSTUME, 0, 0, {360}, 0},
	};
	uint32_t dwVID = 600;
	for (const auto& c : c_akCases)
	{
		kItems.Add(c.dwVnum, c.bType, c.bSubType, c.bBonus, 3);
		CInstanceBase* pk = kWorld.Spawn(CCharacterWorld::Record(++dwVID));
		ASSERT_TRUE(pk);
		pk->SetArmor(c.dwVnum);
		const std::vector<std::string> c_vecNotes = kWorld.Recorder().Take(dwVID);
		EXPECT_EQ(TypesOf(c_vecNotes, pk->GetItemEffects()), c.vecItemEffects) << c.c_szName;
		EXPECT_EQ(CCharacterWorld::TypeOf(c_vecNotes, pk->GetArmorRefineEffect()), c.dwRefine) << c.c_szName;
		// The whole "or" is the condition of the choice, so a row expects shape 3 if its sub type
		// is 0 or it is armour; the helmet qualifies by its type.
		EXPECT_EQ(pk->GetShape(), c.bSubType == 0 || c.bType == ITEM_TYPE_ARMOR ? 3u : 0u) << c.c_szName << ": value 3 is the shape";
		kItems.m_kItems.Destroy();
	}
}

TEST(CharacterItem, PartChangesLeaveOneSetOfGlowsPerSlot)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CItemWorld kItems;
	kItems.Add(19, ITEM_TYPE_WEAPON, 1, 1);		// a glowing dagger: two refine glows
	kItems.Add(29, ITEM_TYPE_WEAPON, 0, 1);
	kItems.Add(12019, ITEM_TYPE_ARMOR, 0, 1, 3);	// set effects and a refine glow
	kItems.Add(12029, ITEM_TYPE_ARMOR, 0, 1, 4);
	CInstanceBase* pk = kWorld.Spawn(CCharacterWorld::Record(700));
	ASSERT_TRUE(pk);
	// Counted before the first item, so effects the instance has from its creation do not disturb
	// the sums below.
	const size_t c_uStart = pk->GetActorInstanceRef().GetAttachingEffectList().size();
	// Three rounds, so that a glow left behind by one change would pile up. A round ends with
	// dagger 19 and armour 12019, the state the counts below describe.
	for (int i = 0; i < 3; ++i)
	{
		pk->SetWeapon(19);
		pk->SetWeapon(29);
		pk->SetWeapon(19);
		pk->SetArmor(12019);
		pk->SetArmor(12029);
		EXPECT_TRUE(pk->ChangeShape(12019));
	}
	EXPECT_EQ(pk->GetActorInstanceRef().GetAttachingEffectList().size(), c_uStart + 2 + 3) << "two weapon glows, two set effects and the armour glow";
	EXPECT_EQ(pk->GetItemEffects().size(), 2u);
	pk->SetWeapon(0);
	pk->SetArmor(0);
	EXPECT_EQ(pk->GetActorInstanceRef().GetAttachingEffectList().size(), c_uStart) << "without the items no glow stays";
}

// The left-hand glow (the mounted fan's second one): nothing for an effect number without an id,
// without a left-hand bone or past the table; otherwise one attached record on that bone.
TEST(CharacterItem, TheLeftWeaponGlowNeedsAnIdAndABone)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CInstanceBase* pk = kWorld.Spawn(CCharacterWorld::Record(600));
	ASSERT_TRUE(pk);
	CRaceData* pkRace = nullptr;
	ASSERT_TRUE(kWorld.Actors().Races().GetRaceDataPointer(1, &pkRace));
	// Asked before the bone is registered. The bone is then added to the shared race data after
	// the instance was spawned, so it has to be looked up at the time of the call.
	EXPECT_EQ(pk->AttachLeftWeaponEffect(341), 0u) << "the race names no left-hand bone";
	pkRace->RegisterAttachingBoneName(CActorInstance::PART_WEAPON_LEFT, "root");
	CInstanceBase::SetRegisteredEffect(342, "", 0);
	const struct
	{
		const char* c_szName;
		uint32_t    dwType;
		bool        bAttached;
	} c_akCases[] = {
		{"a registered glow", 341, true},
		{"a number without an id", 342, false},
		{"past the table", CInstanceBase::EFFECT_NUM, false},
	};
	for (const auto& c : c_akCases)
	{
		// Counted anew for each row, because the glow attached by the first row stays on the
		// instance.
		const size_t   c_uBefore = pk->GetActorInstanceRef().GetAttachingEffectList().size();
		const uint32_t c_dwID    = pk->AttachLeftWeaponEffect(c.dwType);
		EXPECT_EQ(c_dwID != 0, c.bAttached) << c.c_szName;
		EXPECT_EQ(pk->GetActorInstanceRef().GetAttachingEffectList().size(), c_uBefore + (c.bAttached ? 1 : 0)) << c.c_szName;
	}
}
