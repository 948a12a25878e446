// Motion data files: the required keys, accumulation, combo input, loops, attacking data with
// hit data and hit positions, the motion events of every type with their starting frames, the
// motion types by index, the ".mss" name and its sounds, and each event's Save lines.
#include "actor/FlyingManager.h"
#include "actor/MotionEvent.h"
#include "actor/RaceMotionData.h"
#include "actor/RaceMotionTable.h"
#include "base/CRC32.h"
#include "effect/EffectManager.h"
#include "sound/SoundScript.h"
#include "tests/actor/RaceTestSupport.h"
#include "tools/k4fly/FlyWriter.h"
#include "tools/k4sound/SoundWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using racetest::CRaceWorld;
using racetest::ErrorsOf;
using namespace NMotionEvent;

namespace
{
	// The folder lies under the asset root, so files loaded from it also get a sound script name,
	// such as sound/monster/wolf/howl.mss for howl.msd.
	const std::string c_strRoot = "d:/vesk work/monster/wolf/";

	// Gives the id expected for a file name by hashing its characters without the ending zero.
	// Callers pass the name in lower case with forward slashes, the form under which loaded data
	// is kept.
	uint32_t CaseCRC(const std::string& c_rstr) { return GetCaseCRC32(c_rstr.data(), c_rstr.size()); }

	// Each test gets its own world and pack. Files have to be added first, then the pack is
	// sealed, and after that Load reads from it.
	class MotionDataTest : public testing::Test
	{
	protected:
		// The effect is put into each test's pack before the test adds its own files, so events
		// naming hit.mse have something to load.
		void SetUp() override { m_kWorld.AddEffect("d:/vesk work/effect/hit.mse"); }
		// Runs even when an ASSERT ends a test early, so the loaded objects are freed in that case
		// as well.
		void TearDown() override
		{
			for (CRaceMotionData* pk : m_vecData)
				CRaceMotionData::Delete(pk);
		}

		void Add(const std::string& c_strName, const ActorWriter::SMotionData& c_rkMotion)
		{
			m_kWorld.AddFile(c_strRoot + c_strName, ActorWriter::WriteMotionData(c_rkMotion));
		}
		// Takes the text as it stands, for files whose exact set of keys is the point of the test.
		void AddText(const std::string& c_strName, const std::string& c_strText) { m_kWorld.AddFile(c_strRoot + c_strName, c_strText); }

		// Loads a file of the sealed pack into a new motion data object (kept until the end).
		CRaceMotionData* Load(const std::string& c_strName, bool bExpect = true)
		{
			CRaceMotionData* pk = CRaceMotionData::New();
			// The object is stored before the load, so it is freed later even if the load fails.
			m_vecData.push_back(pk);
			// A failed load is an expected result in several tests, so the object is returned
			// either way and the caller can look at what it kept.
			EXPECT_EQ(pk->LoadMotionData((c_strRoot + c_strName).c_str()), bExpect) << c_strName;
			return pk;
		}

		// Has just the two keys a motion file must have; tests add to it or take one away. The
		// .msa it names is not put into the pack, so loading the data does not need the motion
		// file itself.
		static ActorWriter::SMotionData Minimal()
		{
			ActorWriter::SMotionData k;
			k.strMotionFile = c_strRoot + "wait.msa";
			k.fDuration = 1.5f;
			return k;
		}

		// Takes over the event and sets its type number apart from its class, which lets a test
		// write a type that has no class at all.
		static ActorWriter::SEvent Event(std::unique_ptr<SMotionEventData> pk, int iType, float fTime)
		{
			pk->iType = iType;
			ActorWriter::SEvent k;
			k.pkEvent = std::move(pk);
			k.fStartingTime = fTime;
			return k;
		}

		CRaceWorld                    m_kWorld;
		// Owning pointers: what Load puts here is deleted in TearDown, so tests must not delete it
		// themselves.
		std::vector<CRaceMotionData*> m_vecData;
	};
}

// Each broken file differs from the minimal one in a single point, so a failing load can be put
// down to that point.
TEST_F(MotionDataTest, MinimalFileAndRequiredKeys)
{
	Add("min.msd", Minimal());
	ActorWriter::SMotionData kNoName = Minimal();
	kNoName.strMotionFile.clear();
	Add("noname.msd", kNoName);
	ActorWriter::SMotionData kNoDuration = Minimal();
	kNoDuration.bDuration = false;
	Add("noduration.msd", kNoDuration);
	ActorWriter::SMotionData kTwo = Minimal();
	// An accumulation needs exactly x, y and z. Two values fail the whole load, and the error
	// names the size found.
	kTwo.vecAccumulation = {1.0f, 2.0f};
	Add("acc2.msd", kTwo);
	ActorWriter::SMotionData kThree = Minimal();
	kThree.vecAccumulation = {1.0f, -2.5f, 3.0f};
	Add("acc3.msd", kThree);
	ASSERT_TRUE(m_kWorld.Seal());

	CRaceMotionData* pk = Load("min.msd");
	EXPECT_EQ(pk->GetMotionFileName(), c_strRoot + "wait.msa");
	EXPECT_FLOAT_EQ(pk->GetMotionDuration(), 1.5f);
	EXPECT_FALSE(pk->IsLoopMotion());
	EXPECT_FALSE(pk->IsComboInputTimeData());
	EXPECT_FALSE(pk->isAttackingMotionData());
	EXPECT_FALSE(pk->IsAccumulationMotion());
	EXPECT_TRUE(pk->GetMotionEvents().empty());
	// Without a loop group the count is 0, which differs from the -1 of a loop group that gives no
	// count.
	EXPECT_EQ(pk->GetLoopCount(), 0);
	Load("noname.msd", false);
	Load("noduration.msd", false);
	Load("missing.msd", false);
	EXPECT_NE(ErrorsOf([&] { Load("acc2.msd", false); }).find("CRaceMotioNData::LoadMotionData : syntax error on accumulation, vector size 2"),
	          std::string::npos);
	pk = Load("acc3.msd");
	EXPECT_TRUE(pk->IsAccumulationMotion());
	EXPECT_FLOAT_EQ(pk->GetAccumulationPosition().y, -2.5f);
}

// The first file fills the optional groups together; the others each vary one point, such as the
// hit count, a type key or a loop time.
TEST_F(MotionDataTest, ComboLoopAndAttackingGroups)
{
	ActorWriter::SMotionData k = Minimal();
	k.bComboInput = true;
	k.afComboInput[0] = 0.1f;
	k.afComboInput[1] = 0.2f;
	k.afComboInput[2] = 0.3f;
	k.bLoop = true;	// no MotionLoopCount
	k.fLoopStart = 0.25f;
	k.fLoopEnd = 0.75f;
	k.iLoopCancel = 1;
	k.bAttacking = true;
	k.kAttacking.kAttack.iHittingType = 2;
	k.kAttacking.kAttack.fExternalForce = 30.0f;
	k.kAttacking.iMotionType = 4;
	// Without a hit count, the group's own keys describe one hit, and the container still ends up
	// with one entry. With a count, as in hits.msd, each hit is an entry of its own.
	k.kAttacking.bHitCount = false;	// one hit data from the group's own keys
	ActorWriter::SHit kHit;
	kHit.fStart = 0.1f;
	kHit.fEnd = 0.4f;
	kHit.strBone = "tip";
	kHit.fWeaponLength = 12.0f;
	// Two entries at time 0.2 (the later wins), one at 0.3, and three values of an incomplete tail.
	kHit.vecHitPosition = {0.2f, 1, 2, 3, 4, 5, 6, 0.3f, 0, 0, 0, 0, 0, 0, 0.2f, 10, 20, 30, 40, 50, 60, 0.9f, 1, 1};
	k.kAttacking.vecHits = {kHit};
	Add("attack.msd", k);
	ActorWriter::SMotionData kCount = Minimal();
	kCount.bLoop = true;
	kCount.iLoopCount = 3;
	kCount.bAttacking = true;
	kCount.kAttacking.kAttack.iHittingType = 1;
	kCount.kAttacking.vecHits = {kHit, kHit};
	Add("hits.msd", kCount);
	// Copied from the valid two-hit file, so the count of 3 is the sole difference between the
	// load that works and the one that fails.
	ActorWriter::SMotionData kBeyond = kCount;
	kBeyond.kAttacking.iHitCountOverride = 3;
	Add("hits_beyond.msd", kBeyond);
	// There is neither a motion type nor an AttackingType key here, and the load fails. The next
	// file adds AttackingType 8 and loads, with the 8 stored as the motion type.
	AddText("no_type.msd", "MotionFileName \"a.msa\"\nMotionDuration 1\nGroup AttackingData\n{\n HittingType 1\n StiffenTime 0\n InvisibleTime 0\n ExternalForce 0\n AttackingStartTime 0\n AttackingEndTime 1\n}\n");
	AddText("attackingtype.msd", "MotionFileName \"a.msa\"\nMotionDuration 1\nGroup AttackingData\n{\n HittingType 1\n StiffenTime 0\n InvisibleTime 0\n ExternalForce 0\n AttackingType 8\n AttackingStartTime 0\n AttackingEndTime 1\n}\n");
	// A loop group needs its end time as well as its start time; with the start alone the load
	// fails.
	AddText("loop_no_end.msd", "MotionFileName \"a.msa\"\nMotionDuration 1\nGroup LoopData\n{\n LoopStartTime 0\n}\n");
	ASSERT_TRUE(m_kWorld.Seal());

	CRaceMotionData* pk = Load("attack.msd");
	EXPECT_TRUE(pk->IsComboInputTimeData());
	// The direct input time is the second of the three combo times: 0.1, 0.2, 0.3.
	EXPECT_FLOAT_EQ(pk->GetDirectInputTime(), 0.2f);
	EXPECT_TRUE(pk->IsLoopMotion());
	// A loop with no count is stored as -1, so code reading the count has to expect a negative
	// value.
	EXPECT_EQ(pk->GetLoopCount(), -1);
	EXPECT_EQ(pk->IsCancelEnableSkill(), 1);
	EXPECT_FLOAT_EQ(pk->GetLoopEndTime(), 0.75f);
	ASSERT_TRUE(pk->isAttackingMotionData());
	const NRaceData::SMotionAttackData& c_rkAttack = pk->GetMotionAttackDataReference();
	EXPECT_EQ(c_rkAttack.iHittingType, 2);
	EXPECT_EQ(c_rkAttack.iMotionType, 4);
	EXPECT_FLOAT_EQ(c_rkAttack.fExternalForce, 30.0f);
	ASSERT_EQ(c_rkAttack.HitDataContainer.size(), 1u);
	const NRaceData::SHitData& c_rkHit = c_rkAttack.HitDataContainer[0];
	EXPECT_EQ(c_rkHit.strBoneName, "tip");
	EXPECT_FLOAT_EQ(c_rkHit.fWeaponLength, 12.0f);
	// The 24 values make three entries of seven (a time and six coordinates) and three left over,
	// which are dropped. Times 0.2, 0.3 and 0.2 give two keys.
	ASSERT_EQ(c_rkHit.mapHitPosition.size(), 2u);
	// The map is keyed by float and compared exactly, so 0.2 has to come back from the text as the
	// very same float. The later entry 10 to 60 replaced 1 to 6.
	const auto& c_rkAt = c_rkHit.mapHitPosition.at(0.2f);
	EXPECT_FLOAT_EQ(c_rkAt.first.x, 40.0f);		// values 5-7 first
	EXPECT_FLOAT_EQ(c_rkAt.second.z, 30.0f);	// then values 2-4

	pk = Load("hits.msd");
	EXPECT_EQ(pk->GetLoopCount(), 3);
	EXPECT_EQ(pk->GetMotionAttackDataReference().HitDataContainer.size(), 2u);
	// A hit count above the hits written: the load fails and the hits that are there are kept.
	EXPECT_EQ(Load("hits_beyond.msd", false)->GetMotionAttackDataReference().HitDataContainer.size(), 2u);
	Load("no_type.msd", false);
	EXPECT_EQ(Load("attackingtype.msd")->GetMotionAttackDataReference().iMotionType, 8);
	Load("loop_no_end.msd", false);
}

// Saves each loaded event and compares the text with that of the event it was written from, so a
// key lost or changed on the way through the file shows up.
TEST_F(MotionDataTest, EventsOfEveryTypeLoadWhatTheyWrote)
{
	ActorWriter::SMotionData k = Minimal();
	k.bEvents = true;
	// The arrow file is not in the pack, yet the load is expected to succeed: a fly event whose
	// flying data cannot be found does not fail the motion.
	k.vecEvents = ActorWriter::MakeOneEventOfEachType("d:/vesk work/effect/hit.mse", "d:/vesk work/effect/arrow.msf");
	Add("events.msd", k);
	ASSERT_TRUE(m_kWorld.Seal());
	CRaceMotionData* pk = Load("events.msd");
	const CRaceMotionData::TMotionEventVector& c_rk = pk->GetMotionEvents();
	ASSERT_EQ(c_rk.size(), 9u);
	// Type 3 is left out of the run. The static casts further down rely on this order: entry 0 is
	// the effect, entry 2 the attack and entry 4 the fly event.
	const int c_aiTypes[] = {1, 2, 4, 5, 6, 7, 8, 9, 10};
	for (size_t i = 0; i < 9; ++i)
	{
		EXPECT_EQ(c_rk[i]->iType, c_aiTypes[i]);
		// Each event's Save writes back exactly what the file's writer saved for it.
		EXPECT_EQ(ActorWriter::SaveEvent(*c_rk[i], 2), ActorWriter::SaveEvent(*k.vecEvents[i].pkEvent, 2)) << i;
	}
	EXPECT_TRUE(pk->HasAttackEvent());
	const auto* pkEffect = static_cast<const SMotionEventDataEffect*>(c_rk[0].get());
	EXPECT_EQ(pkEffect->dwEffectIndex, CaseCRC("d:/vesk work/effect/hit.mse"));
	EXPECT_EQ(c_rk[0]->iStartingFrame, 6);	// 0.1 s
	const auto* pkFly = static_cast<const SMotionEventDataFly*>(c_rk[4].get());
	EXPECT_EQ(pkFly->dwFlyIndex, CaseCRC("d:/vesk work/effect/arrow.msf"));
	const auto* pkAttack = static_cast<const SMotionEventDataAttack*>(c_rk[2].get());
	ASSERT_EQ(pkAttack->CollisionData.SphereDataVector.size(), 1u);
	EXPECT_FLOAT_EQ(pkAttack->CollisionData.SphereDataVector[0].m_fRadius, 40.0f);
	EXPECT_EQ(pkAttack->iEnableHitProcess, 1);
}

// Covers which faults fail the load and what stays in the event list afterwards; the list is not
// emptied on failure.
TEST_F(MotionDataTest, EventTypesCountsAndIncompleteEvents)
{
	// The count override stands for the number written into the file, with -1 leaving the true
	// one. bLoads is the expected result and uEvents the number of events left in the list.
	struct SCase { const char* c_szName; int iType; int iCountOverride; bool bStartingTime; bool bLoads; size_t uEvents; };
	// An unknown type adds no event, while a known type without its starting time fails the load
	// but stays in the list. A count of 2 and one of 2000000000 must both stop at the first
	// missing event, so the count cannot be used to size the list.
	const SCase c_akCases[] = {
		{"type3.msd", 3, -1, true, false, 0},		// no class for type 3
		{"type11.msd", 11, -1, true, false, 0},
		{"type7.msd", 7, -1, true, true, 1},		// no keys of its own
		{"count.msd", 7, 2, true, false, 1},		// a count beyond the events: the events there are kept
		{"hugecount.msd", 7, 2000000000, true, false, 1},
		{"notime.msd", 8, -1, false, false, 1},	// startingtime is required
	};
	for (const SCase& c : c_akCases)
	{
		ActorWriter::SMotionData k = Minimal();
		k.bEvents = true;
		k.iEventCountOverride = c.iCountOverride;
		// A warp event writes no keys of its own, so the file holds little more than the type
		// number and the time, whichever type is tested.
		ActorWriter::SEvent kEvent = Event(std::make_unique<SMotionEventDataWarp>(), c.iType, 0.5f);
		kEvent.bStartingTime = c.bStartingTime;
		k.vecEvents.push_back(std::move(kEvent));
		Add(c.c_szName, k);
	}
	// An effect event without its bone name stays in the list with what it read.
	AddText("partial.msd", "MotionFileName \"a.msa\"\nMotionDuration 1\nGroup MotionEventData\n{\n MotionEventDataCount 1\n Group Event00\n {\n"
	                       "  MotionEventType 1\n  StartingTime 0.5\n  AttachingEnable 1\n  EffectFileName \"x.mse\"\n }\n}\n");
	// Without the count key the group is taken as empty: the load succeeds and the event written
	// there is not read.
	AddText("nocount.msd", "MotionFileName \"a.msa\"\nMotionDuration 1\nGroup MotionEventData\n{\n Group Event00\n {\n  MotionEventType 7\n  StartingTime 0\n }\n}\n");
	ASSERT_TRUE(m_kWorld.Seal());
	for (const SCase& c : c_akCases)
	{
		CRaceMotionData* pk = Load(c.c_szName, c.bLoads);
		EXPECT_EQ(pk->GetMotionEvents().size(), c.uEvents) << c.c_szName;
	}
	// An event that breaks off inside its own keys does not fail the motion, unlike one that lacks
	// its starting time.
	CRaceMotionData* pk = Load("partial.msd");
	ASSERT_EQ(pk->GetMotionEvents().size(), 1u);
	const auto* pkEffect = static_cast<const SMotionEventDataEffect*>(pk->GetMotionEvents()[0].get());
	EXPECT_EQ(pkEffect->iAttachingEnable, 1);
	// The file does give "x.mse", but the bone name is read before it, so the name stays empty.
	// AttachingEnable comes earlier and was stored.
	EXPECT_EQ(pkEffect->strEffectFileName, "");	// read stopped at the missing bone name
	EXPECT_EQ(pkEffect->iStartingFrame, 29);
	EXPECT_TRUE(Load("nocount.msd")->GetMotionEvents().empty());
}

// Half a second gives frame 29 and one second gives 59, one less than time * 60, while 0.1 s gives
// exactly 6. A plain rounded product would break these cases.
TEST(MotionEventFrames, StartingTimesToFrames)
{
	struct SCase { float fTime; int iFrame; };
	const float c_fInf = std::numeric_limits<float>::infinity();
	// Times that make no usable frame all get the same marker: negative, infinite, not a number or
	// too large. 40000000 s at about 60 frames a second is 2.4 thousand million, beyond a 32-bit
	// int.
	const SCase c_akCases[] = {
		{0.0f, 0}, {0.5f, 29}, {0.1f, 6}, {1.0f, 59}, {2.0f, 119},
		{-0.01f, NEVER_STARTING_FRAME}, {-1e30f, NEVER_STARTING_FRAME}, {c_fInf, NEVER_STARTING_FRAME},
		{-c_fInf, NEVER_STARTING_FRAME}, {std::nanf(""), NEVER_STARTING_FRAME}, {1e30f, NEVER_STARTING_FRAME},
		{40000000.0f, NEVER_STARTING_FRAME},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(StartingFrameOfTime(c.fTime), c.iFrame) << c.fTime;
}

// Compares whole texts, so spacing, key order, quotes and the six decimals are all part of what is
// checked.
TEST(MotionEventSave, LinesAsTheToolsWriteThem)
{
	auto pkEffect = std::make_unique<SMotionEventDataEffect>();
	pkEffect->iIndependentFlag = 1;
	pkEffect->iAttachingEnable = 1;
	pkEffect->strAttachingBoneName = "Bip01";
	pkEffect->iFollowingEnable = 0;
	pkEffect->strEffectFileName = "d:/vesk work/effect/hit.mse";
	pkEffect->v3EffectPosition = SVector3(1.0f, -2.5f, 0.0f);
	// The second argument is the indent level, four spaces for each step. The empty first line is
	// indented too.
	EXPECT_EQ(ActorWriter::SaveEvent(*pkEffect, 1),
	          "    \n"
	          "    IndependentFlag      1\n"
	          "    AttachingEnable      1\n"
	          "    AttachingBoneName    \"Bip01\"\n"
	          "    FollowingEnable      0\n"
	          "    EffectFileName       \"d:/vesk work/effect/hit.mse\"\n"
	          "    EffectPosition       1.000000 -2.500000 0.000000\n");

	auto pkWave = std::make_unique<SMotionEventDataScreenWaving>();
	pkWave->fDuringTime = 0.25f;
	pkWave->iPower = 30;
	pkWave->iAffectingRange = 500;
	EXPECT_EQ(ActorWriter::SaveEvent(*pkWave, 0),
	          "\n"
	          "DuringTime           0.250000\n"
	          "Power                30\n"
	          "AffectingRange       500\n");

	auto pkTarget = std::make_unique<SMotionEventDataEffectToTarget>();
	pkTarget->strEffectFileName = "a.mse";
	pkTarget->v3EffectPosition = SVector3(0.0f, 0.0f, 50.0f);
	pkTarget->iFollowingEnable = 1;
	pkTarget->iFishingEffectFlag = 2;
	EXPECT_EQ(ActorWriter::SaveEvent(*pkTarget, 0),
	          "\n"
	          "EffectFileName       \"a.mse\"\n"
	          "EffectPosition       0.000000 0.000000 50.000000\n"
	          "FollowingEnable      1\n"
	          "FishingEffectFlag    2\n");

	auto pkFly = std::make_unique<SMotionEventDataFly>();
	pkFly->iAttachingEnable = 0;
	pkFly->strAttachingBoneName = "tip";
	pkFly->strFlyFileName = "arrow.msf";
	pkFly->v3FlyPosition = SVector3(1.0f, 2.0f, 3.0f);
	// The last two fly keys place their values three columns further left than the other keys. The
	// text is matched exactly, so lining them up would fail here.
	EXPECT_EQ(ActorWriter::SaveEvent(*pkFly, 0),
	          "\n"
	          "AttachingEnable      0\n"
	          "AttachingBoneName    \"tip\"\n"
	          "FlyFileName       \"arrow.msf\"\n"
	          "FlyPosition       1.000000 2.000000 3.000000\n");

	auto pkSound = std::make_unique<SMotionEventDataSound>();
	pkSound->strSoundFileName = "sound/a.wav";
	EXPECT_EQ(ActorWriter::SaveEvent(*pkSound, 0), "\nSoundFileName        \"sound/a.wav\"\n");

	auto pkAttack = std::make_unique<SMotionEventDataAttack>();
	pkAttack->fDuringTime = 0.5f;
	pkAttack->iEnableHitProcess = 1;
	// The fields are not in the order of the written lines: the struct has invisible 0.3 before
	// stiffen 0.1, while the text puts StiffenTime first.
	pkAttack->AttackData = {0, 1, 0.3f, 50.0f, 0.1f, 2};	// attack, hitting, invisible, force, stiffen, limit
	pkAttack->CollisionData.iCollisionType = 2;
	CSphereCollisionInstance kSphere;
	kSphere.m_fRadius = 40.0f;
	kSphere.m_v3Center = SVector3(0.0f, -50.0f, 60.0f);
	// Two spheres show that each gets a group of its own, numbered from 00 with two digits, and
	// that the count is written before them.
	pkAttack->CollisionData.SphereDataVector = {kSphere, kSphere};
	// An attack event writes its own two keys first and the empty line after them, whereas the
	// other events here start with the empty line.
	EXPECT_EQ(ActorWriter::SaveEvent(*pkAttack, 0),
	          "DuringTime           0.500000\n"
	          "EnableHitProcess     1\n"
	          "\n"
	          "AttackType           0\n"
	          "HittingType          1\n"
	          "StiffenTime          0.100000\n"
	          "InvisibleTime        0.300000\n"
	          "ExternalForce        50.000000\n"
	          "HitLimitCount        2\n"
	          "CollisionType        2\n"
	          "\n"
	          "SphereDataCount      2\n"
	          "Group SphereData00\n"
	          "{\n"
	          "    Radius           40.000000\n"
	          "    Position         0.000000 -50.000000 60.000000\n"
	          "}\n"
	          "Group SphereData01\n"
	          "{\n"
	          "    Radius           40.000000\n"
	          "    Position         0.000000 -50.000000 60.000000\n"
	          "}\n");

	// Events without keys write nothing at all, not even an empty line, whatever the indent.
	SMotionEventDataCharacterShow kShow;
	SMotionEventDataCharacterHide kHide;
	SMotionEventDataWarp kWarp;
	EXPECT_EQ(ActorWriter::SaveEvent(kShow, 3), "");
	EXPECT_EQ(ActorWriter::SaveEvent(kHide, 3), "");
	EXPECT_EQ(ActorWriter::SaveEvent(kWarp, 3), "");
}

// The type is worked out when the index is set. In these cases attack, combo and skill count as
// attacking motions and the rest do not.
TEST(MotionDataNames, MotionTypesByIndex)
{
	struct SCase { uint32_t dwIndex; uint32_t dwType; bool bAttacking; };
	using M = CRaceMotionData;
	const SCase c_akCases[] = {
		{0, M::MOTION_TYPE_NONE, false}, {1, M::MOTION_TYPE_WAIT, false}, {22, M::MOTION_TYPE_WAIT, false},
		{32, M::MOTION_TYPE_WAIT, false}, {3, M::MOTION_TYPE_MOVE, false}, {13, M::MOTION_TYPE_ATTACK, true},
		{14, M::MOTION_TYPE_COMBO, true}, {21, M::MOTION_TYPE_COMBO, true}, {8, M::MOTION_TYPE_DAMAGE, false},
		{9, M::MOTION_TYPE_KNOCKDOWN, false}, {12, M::MOTION_TYPE_DIE, false}, {50, M::MOTION_TYPE_SKILL, true},
		{305, M::MOTION_TYPE_SKILL, true}, {10, M::MOTION_TYPE_STANDUP, false}, {4, M::MOTION_TYPE_EVENT, false},
		{25, M::MOTION_TYPE_EVENT, false}, {38, M::MOTION_TYPE_EVENT, false}, {331, M::MOTION_TYPE_EVENT, false},
		{351, M::MOTION_TYPE_EVENT, false}, {26, M::MOTION_TYPE_FISHING, false},
	};
	for (const SCase& c : c_akCases)
	{
		// A new object for each case, because an index without a type leaves the old type in place
		// and could hide a failure.
		CRaceMotionData k;
		k.SetName(c.dwIndex);
		EXPECT_EQ(k.GetType(), c.dwType) << c.dwIndex;
		EXPECT_EQ(k.IsAttackingMotion(), c.bAttacking) << c.dwIndex;
	}
	CRaceMotionData k;
	k.SetName(13);
	// Index 40 has no type: an error is reported and the index is stored, but the object keeps the
	// attack type it got from 13.
	EXPECT_NE(ErrorsOf([&] { k.SetName(40); }).find("CRaceMotionData::SetName - UNKNOWN NAME 40"), std::string::npos);
	EXPECT_EQ(k.GetMotionIndex(), 40u);
	EXPECT_EQ(k.GetType(), uint32_t(M::MOTION_TYPE_ATTACK));	// the type stays
}

// The asset root is replaced by "sound/" and the last extension by ".mss", so a.b.msd becomes
// a.b.mss.
TEST_F(MotionDataTest, SoundScriptNamesAndSounds)
{
	struct SCase { const char* c_szData; const char* c_szSound; };
	// The root is matched whatever its case and slashes, but the rest is copied unchanged, so back
	// slashes after it stay. A name that is empty before its extension, or that does not start
	// with the root, gives an empty result.
	const SCase c_akCases[] = {
		{"d:/vesk work/monster/wolf/wait.msd", "sound/monster/wolf/wait.mss"},
		{"D:\\Vesk Work\\monster\\wolf\\wait.msd", "sound/monster\\wolf\\wait.mss"},
		{"D:/VESK WORK/npc/a.b.msd", "sound/npc/a.b.mss"},
		{"monster/wolf/wait.msd", ""},			// long, but not under the asset root
		{"#d:/vesk work/pc/run.msd", ""},
		{"d:/vesk work/.msd", ""},
		{"short.msd", ""},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(GetSoundScriptFileName(c.c_szData), c.c_szSound) << c.c_szData;

	Add("howl.msd", Minimal());
	Add("quiet.msd", Minimal());
	// The script has to lie at exactly the name derived from howl.msd, as the motion file does not
	// mention it.
	m_kWorld.AddFile("sound/monster/wolf/howl.mss", SoundWriter::WriteSoundScript({{0.5f, "sound/howl.wav"}, {1.0f, "sound/b.wav"}}));
	ASSERT_TRUE(m_kWorld.Seal());
	CRaceMotionData* pk = Load("howl.msd");
	EXPECT_EQ(pk->GetSoundScriptFileName(), "sound/monster/wolf/howl.mss");
	ASSERT_EQ(pk->GetSoundInstances().size(), 2u);
	// Sound times turn into frames as event times do: 0.5 s is frame 29.
	EXPECT_EQ(pk->GetSoundInstances()[0].iFrame, 29);
	EXPECT_EQ(pk->GetSoundInstances()[1].strSoundFileName, "sound/b.wav");
	EXPECT_TRUE(Load("quiet.msd")->GetSoundInstances().empty());	// no sound script: still loads
}

// Destroy resets what was loaded, and the motion index with it, but the two file names can still
// be read afterwards.
TEST_F(MotionDataTest, DestroyKeepsTheFileNames)
{
	ActorWriter::SMotionData k = Minimal();
	k.bLoop = true;
	k.bEvents = true;
	k.vecEvents.push_back(Event(std::make_unique<SMotionEventDataAttack>(), 4, 0.0f));
	Add("destroy.msd", k);
	ASSERT_TRUE(m_kWorld.Seal());
	CRaceMotionData* pk = Load("destroy.msd");
	// Gives the object an index other than 0, so that the 0 after Destroy shows a reset and not a
	// value that was never set.
	pk->SetName(13);
	EXPECT_TRUE(pk->HasAttackEvent());
	pk->Destroy();
	EXPECT_TRUE(pk->GetMotionEvents().empty());
	EXPECT_FALSE(pk->IsLoopMotion());
	EXPECT_FALSE(pk->HasAttackEvent());
	EXPECT_EQ(pk->GetMotionIndex(), 0u);
	EXPECT_EQ(pk->GetMotionFileName(), c_strRoot + "wait.msa");
	EXPECT_EQ(pk->GetSoundScriptFileName(), "sound/monster/wolf/destroy.mss");
}

TEST_F(MotionDataTest, FlyEventsLoadTheirFlyingDataOnce)
{
	// Created before the loads, since the fly events register their flying data with this manager
	// while the motion file is read.
	CFlyingManager kFlies;
	m_kWorld.AddFile("d:/vesk work/effect/arrow.msf", FlyWriter::WriteFlyingData(FlyWriter::MakeArrow()));
	// Two motion files naming the same arrow, as happens when several motions shoot the same
	// thing.
	for (const char* c_szName : {"fly1.msd", "fly2.msd"})
	{
		ActorWriter::SMotionData k = Minimal();
		k.bEvents = true;
		k.vecEvents = ActorWriter::MakeOneEventOfEachType("d:/vesk work/effect/hit.mse", "d:/vesk work/effect/arrow.msf");
		Add(c_szName, k);
	}
	ASSERT_TRUE(m_kWorld.Seal());
	// Errors are collected over both loads, because a double registration would be reported by the
	// second.
	const std::string c_strErrors = ErrorsOf([&] {
		Load("fly1.msd");
		Load("fly2.msd");	// the same file again: no second load, no error
	});
	EXPECT_EQ(c_strErrors.find("RegisterFlyingData"), std::string::npos) << c_strErrors;
	// Shows that the arrow really was loaded; the missing error text alone would also fit a
	// manager that was never asked.
	EXPECT_EQ(kFlies.GetFlyingDataCount(), 1u);
}

// Names written with back slashes and capitals: the Effect, EffectToTarget and Fly events key by
// the normalised name, as the effect and flying managers keep the data they load.
TEST_F(MotionDataTest, EventIdsOfABackSlashedNameFindTheLoadedData)
{
	CFlyingManager kFlies;
	m_kWorld.AddFile("d:/vesk work/effect/arrow.msf", FlyWriter::WriteFlyingData(FlyWriter::MakeArrow()));
	ActorWriter::SMotionData k = Minimal();
	k.bEvents   = true;
	// The pack holds these files in lower case with forward slashes, so both the loading and the
	// ids depend on the names being normalised first.
	k.vecEvents = ActorWriter::MakeOneEventOfEachType("D:\\Vesk Work\\Effect\\Hit.mse", "d:\\vesk work\\effect\\arrow.msf");
	Add("slashes.msd", k);
	ASSERT_TRUE(m_kWorld.Seal());
	const CRaceMotionData* pk = Load("slashes.msd");
	int iChecked = 0;
	for (const auto& c_rkEvent : pk->GetMotionEvents())
	{
		CEffectData* pkData = nullptr;
		if (const auto* c_pkEffect = dynamic_cast<const SMotionEventDataEffect*>(c_rkEvent.get()))
		{
			// The lookup finds the data only if the event hashed the same form of the name as the
			// manager did.
			EXPECT_TRUE(CEffectManager::Instance().GetEffectData(c_pkEffect->dwEffectIndex, &pkData)) << "Effect";
			++iChecked;
		}
		else if (const auto* c_pkToTarget = dynamic_cast<const SMotionEventDataEffectToTarget*>(c_rkEvent.get()))
		{
			EXPECT_TRUE(CEffectManager::Instance().GetEffectData(c_pkToTarget->dwEffectIndex, &pkData)) << "EffectToTarget";
			++iChecked;
		}
		else if (const auto* c_pkFly = dynamic_cast<const SMotionEventDataFly*>(c_rkEvent.get()))
		{
			EXPECT_NE(kFlies.GetFlyingData(c_pkFly->dwFlyIndex), nullptr) << "Fly";
			++iChecked;
		}
	}
	// Of the nine events three carry a file id. Without this count the loop would also pass if
	// none of the casts matched.
	EXPECT_EQ(iChecked, 3);
}
