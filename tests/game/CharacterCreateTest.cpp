// Creating a character: the steps in order, a race without data, dead and spawning records,
// anchored objects, the mount, speeds, the pool, the motion mode table, the reset, the main
// character's event handler and a warp's name.
#include "base/PackKeyFile.h"
#include "base/PackKeys.h"
#include "game/GameSwitches.h"
#include "game/PythonNonPlayer.h"
#include "game/PythonPlayer.h"
#include "game/PythonPlayerEventHandler.h"
#include "tests/game/CharacterHarness.h"
#include "tools/k4proto/ProtoWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace chartest;

namespace
{
	// The position of the first note that starts with the text; -1 when none does.
	int IndexOf(const std::vector<std::string>& c_rvec, const std::string& c_rstr)
	{
		// rfind with position 0 is a prefix test: the text is tried at the start of the note and
		// nowhere else. "main" therefore finds the note "main" but not "player main 7", and "hair
		// 0" does not match "step kur SetHair". An empty list gives -1.
		for (size_t i = 0; i < c_rvec.size(); ++i)
			if (c_rvec[i].rfind(c_rstr, 0) == 0)
				return int(i);
		return -1;
	}
}

TEST(CharacterCreate, TheStepsRunInOrderAndTheRememberedNameMakesTheMainCharacter)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CPythonPlayer kPlayer;
	kPlayer.SetName("hero");
	// The hair switch is on for this one spawn. It goes back to 0 before the ASSERT below, because
	// a failing ASSERT returns from the test at once and would leave the switch on for the tests
	// that follow.
	SetHairColorEnable(1);
	auto kRecord = CCharacterWorld::Record(7);
	kRecord.m_isMain = 1;
	kRecord.m_stName = "hero";
	kRecord.m_dwLevel = 12;
	CInstanceBase* pkHero = kWorld.Spawn(kRecord);
	SetHairColorEnable(0);
	ASSERT_TRUE(pkHero);
	const std::vector<std::string> c_vecNotes = kWorld.Recorder().Take(7);
	// These notes must appear in this order, but others may stand between them: each is looked up
	// in the full list and only the positions are compared.
	const std::vector<std::string> c_vecOrder = {"main", "step kur SetRace", "step kur SetArmor", "shape 0", "step kur SetHair", "hair 0",
	                                             "step kur SetWeapon", "weapon 0", "step kur Affect", "step kur TextTail", "tail attach",
	                                             "step kur Refresh", "mode 1 motion 1 loop", "step kur diger", "player main 7"};
	// Starting at -1 lets the first note sit at position 0. A missing note also gives -1, which is
	// never greater than iLast, so the same check catches both a wrong order and an absence.
	int iLast = -1;
	for (const std::string& c_rstr : c_vecOrder)
	{
		const int c_iAt = IndexOf(c_vecNotes, c_rstr);
		EXPECT_GT(c_iAt, iLast) << c_rstr << " in " << Join(c_vecNotes);
		// The maximum keeps a missing note from moving the mark back. If "shape 0" were absent
		// with iLast at 2, the mark stays 2 and the following steps are still measured from the
		// last one found.
		iLast = std::max(iLast, c_iAt);
	}
	EXPECT_TRUE(pkHero->IsMainInstance());
	EXPECT_EQ(kPlayer.GetMainCharacterIndex(), 7u);
	EXPECT_EQ(pkHero->GetLevel(), 12u);
	EXPECT_EQ(pkHero->GetName(), "hero");
}

TEST(CharacterCreate, ARaceWithoutDataFailsAfterTheMainMarkAndAppliesNothingElse)
{
	CCharacterWorld kWorld;
	auto kRecord = CCharacterWorld::Record(3, 100, 200, CActorInstance::TYPE_PC, 4321);
	kRecord.m_isMain  = 1;
	kRecord.m_dwLevel = 30;
	kRecord.m_kAffectFlags.Set(20, true);
	// Spawn frees an instance whose Create fails and returns null, which would leave nothing to
	// look at. The test therefore holds its own instance and registers it under the record's VID
	// before Create, as Spawn does.
	CInstanceBase kInstance;
	kWorld.Manager().RegisterInstance(3, &kInstance);
	EXPECT_FALSE(kInstance.Create(kRecord));
	const std::vector<std::string> c_vecNotes = kWorld.Recorder().Take(3);
	EXPECT_EQ(Join(c_vecNotes), "main,step kur SetRace,race failed 4321");
	EXPECT_TRUE(kInstance.IsMainInstance()) << "the main instance is set before the race";
	// The record carries level 30, the name "vid3" and affect 20. Finding level 0, an empty name
	// and no affect shows that Create gave up at the race, before any of them was copied.
	EXPECT_EQ(kInstance.GetLevel(), 0u);
	EXPECT_TRUE(kInstance.GetName().empty());
	EXPECT_FALSE(kInstance.IsAffect(20));
	kInstance.Destroy();
	EXPECT_EQ(kWorld.Manager().GetMainInstancePtr(), nullptr) << "the per-main state goes with the main instance";
}

TEST(CharacterCreate, DeadAndSpawningRecords)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	struct SCase
	{
		const char* c_szName;
		uint8_t     bType;
		uint32_t    dwStateFlags;
		const char* c_szMotion;
		bool        isDead;
	} c_akCases[] = {
		{"a corpse", CActorInstance::TYPE_ENEMY, 1, "mode 1 motion 1 loop", true},
		{"a spawning monster", CActorInstance::TYPE_ENEMY, 2, "mode 1 motion 25 once", false},
		{"a spawning player loops the wait", CActorInstance::TYPE_PC, 2, "mode 1 motion 1 loop", false},
	};
	// Raised before each record, so the cases get VIDs 11, 12 and 13 and Take returns the notes of
	// one case alone.
	uint32_t dwVID = 10;
	for (const SCase& c : c_akCases)
	{
		auto kRecord = CCharacterWorld::Record(++dwVID, 0, 0, c.bType, c.bType == CActorInstance::TYPE_PC ? 1 : 101);
		// Bit 3 is added to every case to show that it is read independently of the low bits: the
		// corpse gets 1 | 8 = 9 and both spawning records get 2 | 8 = 10. Those two differ in type
		// and race, and only the monster plays motion 25 once.
		kRecord.m_dwStateFlags = c.dwStateFlags | (1u << 3);
		CInstanceBase* pk = kWorld.Spawn(kRecord);
		ASSERT_TRUE(pk) << c.c_szName;
		const std::vector<std::string> c_vecNotes = kWorld.Recorder().Take(dwVID);
		EXPECT_GE(IndexOf(c_vecNotes, c.c_szMotion), 0) << c.c_szName << ": " << Join(c_vecNotes);
		EXPECT_EQ(pk->IsDead(), c.isDead) << c.c_szName;
		EXPECT_TRUE(pk->IsKiller()) << c.c_szName << ": state flag bit 3";
	}
}

TEST(CharacterCreate, AnchoredObjectsTakeTheirHeightFromTheAffectBytesAndGetNoAffectsNorShownTag)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	kWorld.Actors().Races().RegisterRaceName(14202, "wolf");
	// The height encodes both coordinates, so a result tells which point was asked for. The
	// record's own position (10, 20) gives 10020, while the point (3, 4) held in the affect words
	// gives 3004.
	kWorld.Map().m_fnHeight = [](float fX, float fY) { return fX * 1000.0f + fY; };
	auto kRecord = CCharacterWorld::Record(5, 10, 20, CActorInstance::TYPE_NPC, 14202);
	kRecord.m_kAffectFlags.SetWord(0, 3);
	kRecord.m_kAffectFlags.SetWord(1, 4);
	CInstanceBase* pk = kWorld.Spawn(kRecord);
	ASSERT_TRUE(pk);
	SVector3 kPosition;
	pk->GetPixelPosition(&kPosition);
	// x and y stay those of the record; only the height comes from the point in the affect words,
	// 3 * 1000 + 4.
	EXPECT_EQ(kPosition, SVector3(10.0f, 20.0f, 3004.0f));
	EXPECT_FALSE(pk->IsAffect(0)) << "the bytes are a point, not affects";
	// The tag is made but never shown.
	EXPECT_TRUE(pk->IsTextTailAttached());
	kWorld.TextTails().ShowCharacterTextTail(5);
	EXPECT_TRUE(kWorld.TextTails().GetShownCharacterList().empty());

	// The control case: an ordinary NPC on the same spot takes the height under its own position,
	// 10 * 1000 + 20 = 10020.
	auto kPlain = CCharacterWorld::Record(6, 10, 20, CActorInstance::TYPE_NPC, 101);
	CInstanceBase* pkPlain = kWorld.Spawn(kPlain);
	ASSERT_TRUE(pkPlain);
	pkPlain->GetPixelPosition(&kPosition);
	EXPECT_EQ(kPosition.z, 10020.0f);
	EXPECT_TRUE(pkPlain->IsTextTailAttached());

	// One number on each side of the range, then the whole range, so that a bound moved by one in
	// either direction fails.
	for (uint32_t dwRace : {14200u, 14205u})
		EXPECT_FALSE(IsAnchoredObjectRaceNumber(dwRace)) << dwRace;
	for (uint32_t dwRace = 14201; dwRace <= 14204; ++dwRace)
		EXPECT_TRUE(IsAnchoredObjectRaceNumber(dwRace)) << dwRace;
}

TEST(CharacterCreate, AMountedRiderIsInHorseModeAndAMissingHorseLeavesItOnFoot)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	auto kRecord = CCharacterWorld::Record(8);
	kRecord.m_dwMountVnum = 101;
	CInstanceBase* pkRider = kWorld.Spawn(kRecord);
	ASSERT_TRUE(pkRider);
	EXPECT_TRUE(pkRider->IsMountingHorse());
	EXPECT_EQ(pkRider->GetActorInstanceRef().GetMount(), pkRider->GetHorseActor());

	auto kNoHorse = CCharacterWorld::Record(9);
	// No horse can be made from 777. Create must still succeed, leaving the note "horse failed
	// 777" and a character on foot, so a bad mount number does not cost the character itself.
	kNoHorse.m_dwMountVnum = 777;
	CInstanceBase* pkWalker = kWorld.Spawn(kNoHorse);
	ASSERT_TRUE(pkWalker);
	EXPECT_FALSE(pkWalker->IsMountingHorse());
	// Mode 1 is the unarmed mode on foot. Had the mode been chosen from the record's mount number
	// rather than from the horse actually made, it would be 9, the unarmed mounted mode in the
	// table of TheMotionModeFollowsTheWeaponAndTheMount.
	EXPECT_EQ(pkWalker->GetActorInstanceRef().GetMotionMode(), 1) << "a rider without a horse keeps a mode it has motions in";
	EXPECT_GE(IndexOf(kWorld.Recorder().Take(9), "horse failed 777"), 0);

	// A rider's name tag hangs 100 units higher than a walker's above its model.
	const CPythonTextTail::STextTail* c_pkRiderTag  = kWorld.TextTails().FindCharacterTextTail(8);
	const CPythonTextTail::STextTail* c_pkWalkerTag = kWorld.TextTails().FindCharacterTextTail(9);
	ASSERT_TRUE(c_pkRiderTag && c_pkWalkerTag);
	// The two tags are compared through their own models' heights, so the 100 units are the
	// difference of the offsets, 110 - 10, whatever the models measure.
	EXPECT_EQ(c_pkRiderTag->fHeight, pkRider->GetActorInstanceRef().GetHeight() + 110.0f);
	EXPECT_EQ(c_pkWalkerTag->fHeight, pkWalker->GetActorInstanceRef().GetHeight() + 10.0f);

	// Dismounting has to clear both sides: the instance's horse state and the mount pointer in its
	// actor.
	pkRider->DismountHorse();
	EXPECT_FALSE(pkRider->IsMountingHorse());
	EXPECT_EQ(pkRider->GetActorInstanceRef().GetMount(), nullptr);
}

TEST(CharacterCreate, SpeedsAbove1100AreZero)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	auto kRecord = CCharacterWorld::Record(4);
	// Mounted on purpose: the loop also reads the horse's move speed, which needs a horse actor to
	// exist.
	kRecord.m_dwMountVnum = 101;
	CInstanceBase* pk = kWorld.Spawn(kRecord);
	ASSERT_TRUE(pk);
	const struct
	{
		// The speed is the percentage divided by 100. 1100 is the last value accepted and gives
		// 11.0; 1101 gives 0 rather than being held at the limit. 0xFFFFFFFF is what -1 becomes in
		// an unsigned field, and it also ends at 0.
		uint32_t dwPercent;
		float    fSpeed;
	} c_akCases[] = {{100, 1.0f}, {1100, 11.0f}, {1101, 0.0f}, {0xFFFFFFFFu, 0.0f}};
	for (const auto& c : c_akCases)
	{
		pk->SetMoveSpeed(c.dwPercent);
		pk->SetAttackSpeed(c.dwPercent);
		EXPECT_FLOAT_EQ(pk->GetActorInstanceRef().GetMoveSpeed(), c.fSpeed) << c.dwPercent;
		EXPECT_FLOAT_EQ(pk->GetActorInstanceRef().GetAttackSpeed(), c.fSpeed) << c.dwPercent;
		EXPECT_FLOAT_EQ(pk->GetHorseActor()->GetMoveSpeed(), c.fSpeed) << c.dwPercent << ": the horse too";
	}
}

TEST(CharacterCreate, ThePoolHandsBackTheLastReleasedInstance)
{
	CCharacterWorld kWorld;
	// The pool is static and outlives a single test, so it is emptied first; otherwise the exact
	// counts below would depend on what ran before.
	CInstanceBase::DestroyAll();
	CInstanceBase* pkA = CInstanceBase::New();
	CInstanceBase* pkB = CInstanceBase::New();
	EXPECT_NE(pkA, pkB);
	EXPECT_EQ(CInstanceBase::GetAllCount(), 2u);
	CInstanceBase::Delete(pkA);
	CInstanceBase::Delete(pkB);
	EXPECT_EQ(CInstanceBase::GetPoolSize(), 2u);
	// A was released first and B second, so the last in is the first out. A stays behind, which is
	// the "Pool - 1" in the text below.
	EXPECT_EQ(CInstanceBase::New(), pkB);
	// The update and render counts are zeroed first so that the whole info string can be compared
	// exactly.
	CInstanceBase::ResetPerFrameCount();
	std::string strInfo;
	CInstanceBase::GetInfo(&strInfo);
	EXPECT_EQ(strInfo, "Inst - UC 0, RC 0 Pool - 1 ");
	// At this point B is in use and A lies in the pool. Both counts must fall to 0, so DestroyAll
	// takes instances that were never given back, and neither pointer may be used after it.
	CInstanceBase::DestroyAll();
	EXPECT_EQ(CInstanceBase::GetAllCount(), 0u);
	EXPECT_EQ(CInstanceBase::GetPoolSize(), 0u);
}

TEST(CharacterCreate, TheMotionModeFollowsTheWeaponAndTheMount)
{
	// For the ordinary weapons the mounted mode is the foot mode plus 8, as 2 and 10 for the
	// sword. The rod breaks that pattern with 8 and 9, and a polymorphed character or the wedding
	// dress keeps one mode in both columns. The pick has the sword's type and subtype, so its
	// number 29105 has to be checked before them. Type 28 items map by subtype onto the plain
	// weapons' modes: 9 to the sword's, 14 to the fan's.
	const struct
	{
		const char* c_szName;
		bool        isPoly;
		uint32_t    dwShape, dwWeapon, dwType, dwSubType;
		uint16_t    wFoot, wHorse;
	} c_akCases[] = {
		{"polymorphed", true, 0, 0, 1, 0, 1, 1},
		{"wedding dress", false, 201, 0, 1, 0, 16, 16},
		{"pick", false, 0, 29105, 1, 0, 1, 9},
		{"rod", false, 0, 1000, 13, 0, 8, 9},
		{"sword", false, 0, 10, 1, 0, 2, 10},
		{"costume sword", false, 0, 10, 28, 9, 2, 10},
		{"dagger", false, 0, 1000, 1, 1, 4, 12},
		{"bow", false, 0, 2000, 1, 2, 5, 13},
		{"two-handed", false, 0, 3000, 1, 3, 3, 11},
		{"bell", false, 0, 5000, 1, 4, 7, 15},
		{"fan", false, 0, 7000, 1, 5, 6, 14},
		{"costume fan", false, 0, 7000, 28, 14, 6, 14},
		{"no weapon", false, 0, 0, 255, 255, 1, 9},
	};
	// SelectMotionMode is static and works from its arguments alone, so no world or sample data is
	// set up here.
	for (const auto& c : c_akCases)
	{
		EXPECT_EQ(CInstanceBase::SelectMotionMode(c.isPoly, c.dwShape, c.dwWeapon, c.dwType, c.dwSubType, false), c.wFoot) << c.c_szName;
		EXPECT_EQ(CInstanceBase::SelectMotionMode(c.isPoly, c.dwShape, c.dwWeapon, c.dwType, c.dwSubType, true), c.wHorse) << c.c_szName << " mounted";
	}
}

TEST(CharacterCreate, WeaponsTheShapeRefusesBecomeBareHands)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CInstanceBase* pk = kWorld.Spawn(CCharacterWorld::Record(2));
	ASSERT_TRUE(pk);
	// The return value does not say whether this weapon was taken, only the weapon part does.
	// False comes back for the shape that carries no weapon at all, at the end of this test.
	EXPECT_TRUE(pk->SetWeapon(50201)) << "refused, yet still true";
	EXPECT_EQ(pk->GetPart(CActorInstance::PART_WEAPON), 0u);
	EXPECT_TRUE(pk->SetWeapon(10));
	EXPECT_EQ(pk->GetPart(CActorInstance::PART_WEAPON), 10u);
	// Shape 201 turns the rule round: 50203 is now accepted and the sword 10, accepted a moment
	// ago, is refused.
	pk->SetShape(201);
	EXPECT_TRUE(pk->SetWeapon(50203));
	EXPECT_EQ(pk->GetPart(CActorInstance::PART_WEAPON), 50203u);
	EXPECT_TRUE(pk->SetWeapon(10));
	// The part held 50203 just before, so the 0 shows that a refused weapon clears the hand
	// instead of leaving the former one in it.
	EXPECT_EQ(pk->GetPart(CActorInstance::PART_WEAPON), 0u);
	pk->SetShape(101);
	EXPECT_FALSE(pk->SetWeapon(10)) << "a weaponless shape";
	EXPECT_FALSE(pk->ChangeShape(101)) << "the same shape changes nothing";
}

TEST(CharacterCreate, DestroyReturnsEveryMemberToItsStart)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	auto kRecord = CCharacterWorld::Record(12);
	// Each value differs from its start, as a check after Destroy would otherwise pass even if the
	// member were never reset.
	kRecord.m_dwCvi = 7;
	kRecord.m_byPKMode = 4;
	kRecord.m_sAlignment = -500;
	kRecord.m_isMain = 1;
	kRecord.m_kAffectFlags.Set(20, true);
	CInstanceBase* pk = kWorld.Spawn(kRecord);
	ASSERT_TRUE(pk);
	// The record cannot bring a keyed effect or a queued command, so both are added after the
	// spawn to give Destroy something to clear.
	pk->AttachKeyedEffect(CInstanceBase::EFFECT_TARGET);
	pk->PushCommand(0, SVector3(0, 0, 0), 0.0f, CInstanceBase::COMMAND_WAIT, 0);
	// Destroy resets the object without freeing it. The world still owns it, which is why pk can
	// be read below.
	pk->Destroy();
	EXPECT_TRUE(pk->GetName().empty());
	// These two start at 1, not 0, so a reset that simply zeroed every member would be wrong. The
	// sync flag below starts at 1 as well.
	EXPECT_EQ(pk->GetCvi(), 1);
	EXPECT_EQ(pk->GetHvi(), 1);
	EXPECT_EQ(pk->GetPKMode(), 0);
	EXPECT_EQ(pk->GetAlignment(), 0);
	EXPECT_EQ(pk->GetKeyedEffectCount(), 0u);
	EXPECT_EQ(pk->GetAffectEffect(20), 0u);
	EXPECT_FALSE(pk->IsAffect(20));
	EXPECT_EQ(pk->GetCommandQueueSize(), 0u);
	EXPECT_EQ(pk->GetSyncFlag(), 1u);
	EXPECT_FALSE(pk->IsTextTailAttached());
	EXPECT_TRUE(pk->GetActorInstanceRef().GetAttachingEffectList().empty());
	EXPECT_EQ(kWorld.Manager().GetMainInstancePtr(), nullptr);
}

TEST(CharacterCreate, TheMaterialColourFollowsTheMountChainOnceEach)
{
	CActorInstance kRider, kHorse;
	kRider.SetMount(&kHorse);
	// The top byte of the argument is 00, yet the result is FFFF0000: the actor's own alpha is
	// kept and only the colour bytes are replaced.
	kRider.SetMaterialColor(0x00FF0000u);
	EXPECT_EQ(kRider.GetMaterialColor(), 0xFFFF0000u) << "the alpha byte stays";
	EXPECT_EQ(kHorse.GetMaterialColor(), 0xFFFF0000u) << "the horse takes the colour too";
	// Two actors that were given each other as mounts: each is coloured once and the call ends.
	kHorse.SetMount(&kRider);
	// The mounts now form a ring, rider to horse to rider. Following them without noting who was
	// already coloured would never end.
	kRider.SetMaterialColor(0x000000FFu);
	EXPECT_EQ(kRider.GetMaterialColor(), 0xFF0000FFu);
	EXPECT_EQ(kHorse.GetMaterialColor(), 0xFF0000FFu);
	// Locals are destroyed in reverse order, the horse before the rider. Undoing both links first
	// means neither actor points at one that is already gone.
	kHorse.SetMount(nullptr);
	kRider.SetMount(nullptr);
}

// A main record gets the player's event handler at creation whatever the camera mode, before its
// race is loaded; other records keep the empty one.
TEST(CharacterCreate, AMainRecordGetsThePlayersHandlerInBothCameraModes)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	const CActorInstance::IEventHandler* c_pkPlayers = &CPythonPlayerEventHandler::GetSingleton();
	for (const bool c_bCameraMode : {false, true})
	{
		CPythonPlayer kPlayer;
		kPlayer.SetCameraMode(c_bCameraMode);
		auto kMain = CCharacterWorld::Record(7);
		kMain.m_isMain = 1;
		CInstanceBase* pkMain = kWorld.Spawn(kMain);
		ASSERT_TRUE(pkMain);
		EXPECT_EQ(pkMain->GetActorInstanceRef().GetEventHandler(), c_pkPlayers) << "camera mode " << c_bCameraMode;
		CInstanceBase* pkOther = kWorld.Spawn(CCharacterWorld::Record(8));
		ASSERT_TRUE(pkOther);
		EXPECT_EQ(pkOther->GetActorInstanceRef().GetEventHandler(), CActorInstance::IEventHandler::GetEmptyPtr());

		// Race 4321 has no data, so Create fails at the race step. A handler found on this
		// instance can only have been set before that step.
		auto kFailing = CCharacterWorld::Record(9, 0, 0, CActorInstance::TYPE_PC, 4321);
		kFailing.m_isMain = 1;
		CInstanceBase kInstance;
		kWorld.Manager().RegisterInstance(9, &kInstance);
		EXPECT_FALSE(kInstance.Create(kFailing));
		EXPECT_EQ(kInstance.GetActorInstanceRef().GetEventHandler(), c_pkPlayers) << "installed before the race";
		kInstance.Destroy();
		// The next pass registers VIDs 7, 8 and 9 again, so the manager is emptied here, while
		// kInstance and kPlayer still live.
		kWorld.Manager().Destroy();
	}
}

// A warp (actor type 3) shows its race's name from the monster table, cut before the first blank
// unless the name starts with one; a race the table lacks shows the record's name. The table is
// a file of the table writer's, loaded as the client loads it.
TEST(CharacterCreate, AWarpTakesItsNameFromTheMonsterTableOrElseFromTheRecord)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	ASSERT_TRUE(InitSodiumOnce());
	SPackKeySet kKeys;
	ASSERT_TRUE(GeneratePackKeySet(kKeys));
	uint32_t adwMobKey[4] = {};
	ProtoWriter::MobTableKey(kKeys, adwMobKey);

	struct SCase
	{
		const char* c_szTableName;	// race 101's name in the table
		uint32_t    dwRace;
		const char* c_szName;		// the warp's name
	};
	// "Kurt Lideri" has its first blank at position 4 and is cut to "Kurt". " Usta Kapi" has it at
	// position 0, where the same cut would leave an empty name.
	const SCase c_akCases[] = {
		{"Kurt Lideri", 101, "Kurt"},
		{"Kapi", 101, "Kapi"},
		{" Usta Kapi", 101, " Usta Kapi"},	// a name starting with a blank is taken whole
		{"Kurt Lideri", 1, "Kayit"},		// race 1 is not in the table: the record's name
	};
	uint32_t dwVID = 30;
	for (const SCase& c : c_akCases)
	{
		std::string strProto, strError;
		// Each pass writes the file anew with race 101 as its single row, so nothing of the former
		// case's name remains.
		ASSERT_TRUE(ProtoWriter::MobProtoBytes({ProtoWriter::MakeMob(101, c.c_szTableName, 2, 0, 1, 0, 0)}, adwMobKey, &strProto));
		ASSERT_TRUE(ProtoWriter::WriteFile("warp_mob_proto", strProto, &strError)) << strError;
		// The test's keys for the table only: the sample's packs are read with the build's.
		CPythonNonPlayer kMobs;
		SetPackKeySource(&kKeys);
		const bool c_bLoaded = kMobs.LoadNonPlayerData("warp_mob_proto");
		// Put back before the result is checked, since a failing ASSERT leaves the function and
		// kKeys is a local the key source would still point to.
		SetPackKeySource(nullptr);
		ASSERT_TRUE(c_bLoaded);
		auto kWarp = CCharacterWorld::Record(++dwVID, 0, 0, CActorInstance::TYPE_WARP, c.dwRace);
		kWarp.m_stName = "Kayit";
		CInstanceBase* pkWarp = kWorld.Spawn(kWarp);
		ASSERT_TRUE(pkWarp) << c.c_szTableName;
		EXPECT_EQ(pkWarp->GetName(), c.c_szName) << c.c_szTableName << " race " << c.dwRace;
		// The same race 101, which the table does know, with another type: the name can differ
		// from the warp's only because of the type.
		auto kPC = CCharacterWorld::Record(++dwVID, 0, 0, CActorInstance::TYPE_PC, 101);
		kPC.m_stName = "Kayit";
		CInstanceBase* pkPC = kWorld.Spawn(kPC);
		ASSERT_TRUE(pkPC);
		EXPECT_EQ(pkPC->GetName(), "Kayit") << "only a warp takes the table's name";
	}
	kWorld.Manager().Destroy();
	WipePackKeySet(kKeys);
}

// The monster table's colour tints a monster: render mode 3 (the body times the colour), the
// colour's bytes blue, green, red, alpha held in the add colour. The sample wolf's ff8080c0 is a
// blue-grey tint, not a wash towards white. A player of a tinted race keeps the normal mode.
TEST(CharacterCreate, TheMonsterTableColourModulatesTheMonster)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	ASSERT_TRUE(InitSodiumOnce());
	SPackKeySet kKeys;
	ASSERT_TRUE(GeneratePackKeySet(kKeys));
	uint32_t adwMobKey[4] = {};
	ProtoWriter::MobTableKey(kKeys, adwMobKey);
	std::string strProto, strError;
	// One row for race 101, with 0xFF8080C0 as its colour: alpha FF, red 80, green 80, blue C0.
	ASSERT_TRUE(ProtoWriter::MobProtoBytes({ProtoWriter::MakeMob(101, "Kurt", 0, 0, 1, 0, 0xFF8080C0u)}, adwMobKey, &strProto));
	ASSERT_TRUE(ProtoWriter::WriteFile("tint_mob_proto", strProto, &strError)) << strError;
	CPythonNonPlayer kMobs;
	SetPackKeySource(&kKeys);
	const bool c_bLoaded = kMobs.LoadNonPlayerData("tint_mob_proto");
	SetPackKeySource(nullptr);
	ASSERT_TRUE(c_bLoaded);

	CInstanceBase* pkWolf = kWorld.Spawn(CCharacterWorld::Record(40, 0, 0, CActorInstance::TYPE_ENEMY, 101));
	ASSERT_TRUE(pkWolf);
	const CActorInstance& c_rkWolf = pkWolf->GetActorInstanceRef();
	EXPECT_EQ(c_rkWolf.GetRenderMode(), uint32_t(CActorInstance::RENDER_MODE_MODULATE));
	EXPECT_NEAR(c_rkWolf.GetAddColor().x, 128.0f / 255.0f, 1e-5f);
	EXPECT_NEAR(c_rkWolf.GetAddColor().y, 128.0f / 255.0f, 1e-5f);
	// Red and green are both 0x80, so this is the component that proves the byte order: 0xC0 = 192
	// belongs in z. With red and blue exchanged, x would be about 0.753 instead of 0.502.
	EXPECT_NEAR(c_rkWolf.GetAddColor().z, 192.0f / 255.0f, 1e-5f);

	// The race is the wolf's own, so the table has a colour for it; the type alone keeps the
	// player in the normal mode.
	CInstanceBase* pkPlayer = kWorld.Spawn(CCharacterWorld::Record(41, 0, 0, CActorInstance::TYPE_PC, 101));
	ASSERT_TRUE(pkPlayer);
	EXPECT_EQ(pkPlayer->GetActorInstanceRef().GetRenderMode(), uint32_t(CActorInstance::RENDER_MODE_NORMAL));
	kWorld.Manager().Destroy();
	WipePackKeySet(kKeys);
}
