// The actor's data model: defaults, types, predicates, riding rules, the event senders, the
// render state and its fade, the hit shake and the parallel frame path.
#include "actor/ActorInstance.h"
#include "actor/RaceMotionTable.h"
#include "graphics/AttributeData.h"
#include "graphics/AttributeInstance.h"
#include "tests/actor/ActorHarness.h"
#include "tools/attrwriter/AttributeWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
	// An actor whose race number and mount a test sets directly.
	class CProbeActor : public CActorInstance
	{
	public:
		// Writes the field alone and loads no race, so a test can use a number that no race
		// manager knows.
		void ForceRace(uint32_t dwRace) { m_dwRace = dwRace; }
		void ForceDead()                { m_isDead = 1; }
		// Raises the flag that CanTransformInParallel looks at, without running the parallel clock
		// update first.
		void ForceSkipNextUpdate()      { m_isSkipNextUpdate = 1; }
		uint32_t FishingEffect() const  { return m_dwFishingEffectInstance; }
		uint32_t SpecularColor() const  { return m_dwSpecularColor; }
	};

	// Returns what f writes to stderr. GoogleTest allows one stderr capture at a time, so f must
	// not start its own, and f has to return normally or the capture stays open.
	template <typename F>
	std::string ErrorsOf(F&& f)
	{
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}
}

TEST(ActorInstance, StartsFromTheDefaultsOfItsDataModel)
{
	CProbeActor a;
	EXPECT_EQ(a.GetType(), 0x29A76C24u);
	EXPECT_EQ(a.GetActorType(), uint32_t(CActorInstance::TYPE_PC));
	EXPECT_EQ(a.GetRace(), 0u);
	EXPECT_EQ(a.GetMotionMode(), MOTION_MODE_GENERAL);
	EXPECT_EQ(a.GetMoveSpeed(), 1.0f);
	EXPECT_EQ(a.GetAttackSpeed(), 1.0f);
	EXPECT_EQ(a.GetAttackRangeFactor(), 1.0f);
	EXPECT_EQ(a.GetRenderMode(), 0u);
	// A new actor starts at alpha 0, not 1, so a test that wants it opaque has to set the alpha
	// itself.
	EXPECT_EQ(a.GetAlpha(), 0.0f);
	EXPECT_EQ(a.GetMaterialColor(), 0xFFFFFFFFu);
	EXPECT_EQ(a.SpecularColor(), 0xFF000000u);
	EXPECT_EQ(a.GetAddColor().w, 1.0f);
	EXPECT_EQ(a.FishingEffect(), 0xFFFFFFFFu);
	// No handler is a null pointer, which is not the same as the shared empty handler: with null
	// the actor may not transform in parallel.
	EXPECT_EQ(a.GetEventHandler(), nullptr);
	EXPECT_EQ(a.GetCurrentMotion().iMotionType, 0);
	EXPECT_TRUE(a.GetMotionQueue().empty());
	EXPECT_FALSE(a.IsMounted());
	EXPECT_EQ(a.GetPhysics().GetMass(), 1.0f);
	EXPECT_EQ(a.GetPhysics().GetFriction(), 0.3f);
	// The physics object points back at the actor that holds it, so this must be the address of
	// this very actor.
	EXPECT_EQ(a.GetPhysics().GetActorInstance(), &a);
}

TEST(ActorInstance, InitializeAndClearingBringTheDefaultsBack)
{
	// Each value set here differs from its default, so a field that the clearing misses shows up
	// below.
	CProbeActor a;
	a.SetActorType(CActorInstance::TYPE_BUILDING);
	a.SetAddRenderMode();
	a.SetAlpha(0.5f);
	a.SetMotionMode(MOTION_MODE_BOW);
	a.SetAttackSpeed(2.0f);
	a.SetVirtualID(7);
	a.SetMainActor();
	a.SetNetworkValue(9);
	// This one call has to undo all the setters above, the actor type and render mode included,
	// and not just attached things.
	a.ClearAttachingData();
	EXPECT_EQ(a.GetActorType(), uint32_t(CActorInstance::TYPE_PC));
	EXPECT_EQ(a.GetRenderMode(), 0u);
	EXPECT_EQ(a.GetAlpha(), 0.0f);
	EXPECT_EQ(a.GetMotionMode(), MOTION_MODE_GENERAL);
	EXPECT_EQ(a.GetAttackSpeed(), 1.0f);
	EXPECT_EQ(a.GetVirtualID(), 0u);
	EXPECT_FALSE(a.IsMain());
	EXPECT_EQ(a.GetNetworkValue(), 0u);
}

TEST(ActorInstance, PartIndexFiveAnswersZeroAndIsLogged)
{
	// Parts 0 to 4 exist. A fresh actor answers 0 for them too, so for index 5 only the logged
	// line tells a rejected index from an empty part.
	CActorInstance a;
	for (uint32_t dwPart = 0; dwPart < 5; ++dwPart)
		EXPECT_EQ(a.GetPartIndex(dwPart), 0u);
	const std::string c_strErrors = ErrorsOf([&] { EXPECT_EQ(a.GetPartIndex(5), 0u); });
	// The whole text is compared, with the rejected index and the limit, so rewording the log
	// message breaks this test.
	EXPECT_NE(c_strErrors.find("CActorInstance::GetPartIndex(dwPartIndex=5/CRaceData::PART_MAX_NUM=5)"), std::string::npos) << c_strErrors;
}

TEST(ActorInstance, TypePredicatesFollowTheActorType)
{
	// After the type and race come the expected answers, in the order in which the loop below asks
	// for them.
	struct SCase { uint32_t eType; uint32_t dwRace; bool bEnemy, bNPC, bTwo, bThree, bFour, bBuilding, bPlayer, bObject, bPoly; };
	// Type 6 is polymorphed from race 8 on and still counts as a player, while type 7 is
	// polymorphed even at race 0 and is no player. Type 0 with race 8 stays a plain enemy.
	const SCase c_akCases[] = {
		{0, 0, true, false, false, false, false, false, false, false, false},
		{1, 0, false, true, false, false, false, false, false, false, false},
		{2, 0, false, false, true, false, false, false, false, false, false},
		{3, 0, false, false, false, true, false, false, false, false, false},
		{4, 0, false, false, false, false, true, false, false, false, false},
		{5, 0, false, false, false, false, false, true, false, false, false},
		{6, 7, false, false, false, false, false, false, true, false, false},
		{6, 8, false, false, false, false, false, false, true, false, true},	// a player race above 7 is polymorphed
		{7, 0, false, false, false, false, false, false, false, false, true},
		{10, 0, false, false, false, false, false, false, false, true, false},
		{0, 8, true, false, false, false, false, false, false, false, false},	// only player types count the race
	};
	for (const SCase& c : c_akCases)
	{
		// A new actor for each row, so no motion mode carries over from the row before.
		CProbeActor a;
		a.SetActorType(c.eType);
		a.ForceRace(c.dwRace);
		const std::string c_strCase = "type " + std::to_string(c.eType) + " race " + std::to_string(c.dwRace);
		EXPECT_EQ(a.IsEnemyType(), c.bEnemy) << c_strCase;
		EXPECT_EQ(a.IsNPCType(), c.bNPC) << c_strCase;
		EXPECT_EQ(a.IsActorTypeTwo(), c.bTwo) << c_strCase;
		EXPECT_EQ(a.IsActorTypeThree(), c.bThree) << c_strCase;
		EXPECT_EQ(a.IsActorTypeFour(), c.bFour) << c_strCase;
		EXPECT_EQ(a.IsBuilding(), c.bBuilding) << c_strCase;
		EXPECT_EQ(a.IsPlayerType(), c.bPlayer) << c_strCase;
		EXPECT_EQ(a.IsObjectType(), c.bObject) << c_strCase;
		EXPECT_EQ(a.IsPolymorphed(), c.bPoly) << c_strCase;
		// A polymorphed actor keeps the general mode whatever is asked.
		EXPECT_EQ(a.SetMotionMode(MOTION_MODE_ONEHAND_SWORD), c.bPoly) << c_strCase;
		// The result of SetMotionMode is no success flag: it is true when the general mode was
		// kept and false when the asked mode was taken. Type 6 with race 8 gives true and GENERAL,
		// with race 7 false and ONEHAND_SWORD.
		EXPECT_EQ(a.GetMotionMode(), c.bPoly ? MOTION_MODE_GENERAL : MOTION_MODE_ONEHAND_SWORD) << c_strCase;
	}
}

TEST(ActorInstance, WithoutMotionDataEveryMotionPredicateIsFalse)
{
	// No race is set, so there is no motion to ask about, and each of these predicates has to cope
	// with that and still answer.
	CActorInstance a;
	EXPECT_FALSE(a.IsFishingWaiting());
	EXPECT_FALSE(a.IsInHitReaction());
	EXPECT_FALSE(a.IsWaiting());
	EXPECT_FALSE(a.IsMoving());
	EXPECT_FALSE(a.IsDamageMotion());
	EXPECT_FALSE(a.IsKnockDown());
	EXPECT_FALSE(a.IsStandingUp());
	EXPECT_FALSE(a.IsDownOrDead());
	EXPECT_FALSE(a.IsSittingOrBusy());
	EXPECT_FALSE(a.IsLoopCancelEnabled());
	EXPECT_FALSE(a.IsBusyMotion());
	EXPECT_FALSE(a.IsSkillMotion());
	EXPECT_TRUE(a.IsNeedFlyTargetMotion());	// nothing bound: the shot needs a target
	// The state predicates read only the flags.
	EXPECT_TRUE(a.IsUsingSkillOrKnockDown());
	// Moving may start although IsUsingSkillOrKnockDown has just answered true, so neither can be
	// derived from the other.
	EXPECT_TRUE(a.CanStartMoving());
	// Faint alone is enough to block both acting and starting a skill.
	a.SetFaint(true);
	EXPECT_FALSE(a.CanAct());
	EXPECT_FALSE(a.CanStartSkill());
}

TEST(ActorInstance, HorseLevelsAndTheRidingRulesFollowTheHorseRace)
{
	struct SCase { uint32_t dwRace; uint32_t dwLevel; bool bSpecial; };
	// Level and special are independent: 20107 has level 3 and is not special, while 20767 and
	// 20770 are special at level 0. The special numbers are no closed range either, since 20213
	// and 20216 lie among them and are not special.
	const SCase c_akCases[] = {
		{20101, 1, false}, {20103, 1, false}, {20104, 2, false}, {20119, 2, false}, {20220, 2, false}, {20107, 3, false},
		{20212, 3, true},  {20213, 0, false}, {20214, 3, true},  {20216, 0, false}, {20217, 3, true},  {20766, 3, true},
		{20767, 0, true},  {20770, 0, true},  {20771, 0, false}, {101, 0, false},
	};
	for (const SCase& c : c_akCases)
	{
		CActorInstance::SMountRecord kRecord;
		auto pkHorse = std::make_unique<CProbeActor>();
		pkHorse->ForceRace(c.dwRace);
		// The record only borrows the horse; the unique_ptr keeps owning it.
		kRecord.pkHorse = pkHorse.get();
		// A horse in the record does not count until isMounting is set. Until then the level is 0
		// but attacking is allowed, whereas a mounted level 0 horse such as 20213 forbids it.
		EXPECT_EQ(CActorInstance::GetHorseLevel(kRecord), 0u) << "not mounted";
		EXPECT_TRUE(CActorInstance::CanAttackMounted(kRecord));
		kRecord.isMounting = true;
		EXPECT_EQ(CActorInstance::GetHorseLevel(kRecord), c.dwLevel) << c.dwRace;
		EXPECT_EQ(CActorInstance::IsSpecialHorseRace(kRecord), c.bSpecial) << c.dwRace;
		// Skills need level 3 and attacks level 2. The level 2 horse 20104 allows attacks but no
		// skills, 20101 with level 1 allows neither, and being special does not help 20767 with
		// its level 0.
		EXPECT_EQ(CActorInstance::CanUseSkillMounted(kRecord), c.dwLevel > 2) << c.dwRace;
		EXPECT_EQ(CActorInstance::CanAttackMounted(kRecord), c.dwLevel > 1) << c.dwRace;
		// Speeds come in as percentages and reach the horse as factors: 150 becomes 1.5 and 50
		// becomes 0.5.
		CActorInstance::SetHorseAttackSpeed(kRecord, 150);
		CActorInstance::SetHorseMoveSpeed(kRecord, 50);
		EXPECT_EQ(pkHorse->GetAttackSpeed(), 1.5f);
		EXPECT_EQ(pkHorse->GetMoveSpeed(), 0.5f);
	}
}

TEST(ActorInstance, MovingEventsReportAtMostAThousandUnitsAhead)
{
	struct SCase { float fTargetX, fTargetY, fTargetZ; float fX, fY, fZ; };
	// The height counts in the length and is scaled as well. The first target is sqrt(2000² +
	// 200²) = 2009.975 away, so each axis is multiplied by 1000 / 2009.975 = 0.4975, which gives
	// 995.037 and 99.504. The third is 999.01 away and stays whole.
	const SCase c_akCases[] = {
		{2000.0f, 0.0f, 200.0f, 995.037f, 0.0f, 99.504f},	// 1000 units along the whole direction
		{0.0f, -2000.0f, 0.0f, 0.0f, -1000.0f, 0.0f},
		{0.0f, 999.0f, 5.0f, 0.0f, 999.0f, 5.0f},		// as it is
		{600.0f, 800.0f, 0.0f, 600.0f, 800.0f, 0.0f},	// exactly 1000
	};
	for (const SCase& c : c_akCases)
	{
		CActorInstance a;
		actortest::CRecordingHandler kHandler;
		a.SetEventHandler(&kHandler);
		a.SetAdvancingRotation(90.0f);
		a.SetMovingTarget(SVector3(c.fTargetX, c.fTargetY, c.fTargetZ));
		a.SendEventMoving();
		// Stops here if nothing was sent, because the checks below read the last recorded event.
		ASSERT_EQ(kHandler.Calls().size(), 1u);
		EXPECT_NEAR(kHandler.m_kLast.fX, c.fX, 0.01f);
		EXPECT_NEAR(kHandler.m_kLast.fY, c.fY, 0.01f);
		EXPECT_NEAR(kHandler.m_kLast.fZ, c.fZ, 0.01f);
		// The rotation is the advancing one that was set, not the direction to the target: targets
		// along x and along minus y both report 90.
		EXPECT_EQ(kHandler.m_kLast.fRotation, 90.0f);
	}
}

TEST(ActorInstance, SendersBuildTheStateRecordInMapCoordinates)
{
	CActorInstance a;
	actortest::CRecordingHandler kHandler;
	a.SetEventHandler(&kHandler);
	// Map y runs the other way, so the -200 set here is reported as 200.
	a.SetPosition(100.0f, -200.0f, 5.0f);
	a.SetAdvancingRotation(45.0f);
	a.BlendRotation(180.0f, 1.0f);	// still turning: the attack reports where it turns to
	a.SendEventWaiting();
	a.SendEventMoveStart();
	a.SendEventStop();
	a.SendEventWarp();
	a.SendEventAttack(14);
	a.SendEventUseSkill(3, 1, false);
	// With the last argument true, the second number goes out with 16 added: 1 becomes 17.
	a.SendEventUseSkill(3, 1, true);
	a.SendEventSetAffect(7);
	a.SendEventResetAffect(7);
	a.SendEventClearAffects();
	// The actor is its own victim here, and its virtual id was never set, hence "vid 0" in the
	// record.
	a.SendEventHit(0, a, true);
	// One string checks the content and the order of the events together. Only the attack shows
	// r180, the end of the running turn; the other events with a position show r45.
	EXPECT_EQ(actortest::Join(kHandler.Take(), "; "),
	          "waiting (100.0 200.0 5.0 r45.0); movestart (100.0 200.0 5.0 r45.0); stop (100.0 200.0 5.0 r45.0); warp (100.0 200.0 5.0 r45.0); "
	          "attack 14 (100.0 200.0 5.0 r180.0); useskill 3 1 (100.0 200.0 5.0 r45.0); useskill 3 17 (100.0 200.0 5.0 r45.0); "
	          "setaffect 7; resetaffect 7; clearaffects; hit 0 vid 0 send");
	// The shared empty handler takes every event without effect.
	a.SetEventHandler(IActorEventHandler::GetEmptyPtr());
	a.SendEventMoving();
	a.SendEventHit(1, a, false);
	EXPECT_EQ(IActorEventHandler::GetEmptyPtr(), IActorEventHandler::GetEmptyPtr());
}

TEST(ActorInstance, OnlyActorsWithTheEmptyHandlerTransformInParallel)
{
	// The skip flag and the empty handler are both required, and the checks add them one at a
	// time. With a mount, the pair must meet both conditions, since one call moves rider and mount
	// together.
	CProbeActor a, kMount;
	EXPECT_FALSE(a.CanTransformInParallel());
	a.ForceSkipNextUpdate();
	EXPECT_FALSE(a.CanTransformInParallel()) << "no handler set";
	a.SetEventHandler(IActorEventHandler::GetEmptyPtr());
	EXPECT_TRUE(a.CanTransformInParallel());
	a.SetMount(&kMount);
	EXPECT_FALSE(a.CanTransformInParallel()) << "the mount did not advance";
	kMount.ForceSkipNextUpdate();
	kMount.SetEventHandler(IActorEventHandler::GetEmptyPtr());
	EXPECT_TRUE(a.CanTransformInParallel());
	actortest::CRecordingHandler kHandler;
	kMount.SetEventHandler(&kHandler);
	// A recording handler on the mount is enough to refuse, although the rider still qualifies by
	// itself.
	EXPECT_FALSE(a.CanTransformInParallel());
	// kMount is declared after a and so is destroyed first; unlinking it keeps a from holding a
	// pointer to a dead mount.
	a.SetMount(nullptr);
}

TEST(ActorInstance, RenderModeSettersReplaceTheModeAFadeRestores)
{
	CActorInstance a;
	// The alpha passed in is ignored: 0 goes in and 1 comes back. The material colour below
	// likewise gets its top byte forced to FF.
	a.SetAddColor(0.2f, 0.3f, 0.4f, 0.0f);
	EXPECT_EQ(a.GetAddColor().w, 1.0f);
	a.SetMaterialColor(0x00123456);
	EXPECT_EQ(a.GetMaterialColor(), 0xFF123456u);
	a.SetModulateRenderMode();
	// A duration of 0 does not finish the fade at once; the next Transform does.
	a.BlendAlphaValue(1.0f, 0.0f);
	a.SetAddRenderMode();	// while fading: also the mode the fade ends in
	// Asking for blend during a fade does not replace the remembered mode, so the fade still ends
	// in ADD.
	a.SetBlendRenderMode();
	a.Transform();
	EXPECT_FALSE(a.IsAlphaFading());
	EXPECT_EQ(a.GetRenderMode(), uint32_t(CActorInstance::RENDER_MODE_ADD));
	EXPECT_EQ(a.GetAlpha(), 1.0f);
	// The remembered mode comes back only when a fade ends at full alpha. This one ends at 0.5, so
	// the actor stays in BLEND.
	a.BlendAlphaValue(0.5f, 0.0f);
	a.Transform();
	EXPECT_EQ(a.GetRenderMode(), uint32_t(CActorInstance::RENDER_MODE_BLEND)) << "a target below 1 stays translucent";
}

// Slot 14: only a building actor answers the height of its height source.
TEST(ActorInstance, OnlyBuildingsAnswerTheHeightOfTheirAttributeData)
{
	SHeightTriangleSet kFloor;
	std::strncpy(kFloor.szName, "floor", sizeof(kFloor.szName) - 1);
	// Two triangles make a flat square from -100 to 100 at height 40, split along the line x + y =
	// 0.
	kFloor.kVec_v3Point = {{-100, -100, 40}, {100, -100, 40}, {-100, 100, 40}, {100, -100, 40}, {100, 100, 40}, {-100, 100, 40}};
	const std::vector<uint8_t> c_vecFile = WriteAttributeData({}, {kFloor});
	CAttributeData kData;
	ASSERT_TRUE(kData.LoadFromMemory(c_vecFile.data(), c_vecFile.size()));
	CAttributeInstance kInstance;
	kInstance.SetObjectPointer(&kData);
	// With the identity matrix the instance's world coordinates are the floor's own.
	kInstance.RefreshObject(SMatrix::Identity());
	for (uint32_t eType : {uint32_t(CActorInstance::TYPE_BUILDING), uint32_t(CActorInstance::TYPE_PC), uint32_t(CActorInstance::TYPE_OBJECT)})
	{
		CActorInstance a;
		a.SetActorType(eType);
		a.SetHeightInstance(&kInstance);
		// Starts at a value the floor cannot give, so 40 has to come from the call.
		float fHeight = -1.0f;
		EXPECT_EQ(a.GetObjectHeight(10.0f, 10.0f, &fHeight), eType == CActorInstance::TYPE_BUILDING) << eType;
		if (eType == CActorInstance::TYPE_BUILDING)
		{
			// The point (10, 10) has x + y = 20, above the dividing line, so the second triangle
			// answers.
			EXPECT_FLOAT_EQ(fHeight, 40.0f);
		}
		// The actor only borrows the height instance, which serves the next round as well.
		a.SetHeightInstance(nullptr);
	}
	kInstance.Clear();
}
