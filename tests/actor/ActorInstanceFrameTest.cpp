// The sample wolf through the frame harness: an attack with an event of every type as a
// transcript, a mount fading in, the parallel clock step, the hit shake on a wrapping clock,
// clearing, the flights an actor launched, and the thing clock it rewinds.
#include "actor/ActorInstance.h"
#include "actor/FlyingInstance.h"
#include "actor/RaceMotionTable.h"
#include "model/GrannyLODController.h"
#include "tests/actor/ActorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
	// The transcript lines that mention the text, by frame.
	std::vector<std::string> LinesWith(const std::vector<std::string>& c_rvec, const std::string& c_rstr)
	{
		// Keeps only the text before the first space, so the caller gets frame tags and not whole
		// lines.
		std::vector<std::string> vec;
		for (const std::string& c_rstrLine : c_rvec)
			if (c_rstrLine.find(c_rstr) != std::string::npos)
				vec.push_back(c_rstrLine.substr(0, c_rstrLine.find(' ')));
		return vec;
	}
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which has
// to be the test itself.
#define K4_NEED_SAMPLE(world)           \
	if (!(world).HasSample())           \
		GTEST_SKIP() << "no sample data in this build";

TEST(ActorFrame, AnAttackFiresEveryEventTypeAtItsFrame)
{
	actortest::CActorWorld kWorld;
	K4_NEED_SAMPLE(kWorld);
	actortest::CRecordingWorld kSeams;
	auto pkWolf = kWorld.NewWolf(1, 0.0f, 0.0f);
	auto pkPrey = kWorld.NewWolf(2, 0.0f, -600.0f);
	ASSERT_TRUE(pkWolf && pkPrey);
	actortest::CRecordingHandler kHandler;
	actortest::CRecordingFlyHandler kFly;
	actortest::CHarness kHarness(kWorld);
	kHarness.SetWorld(&kSeams);
	kHarness.Add("wolf", *pkWolf, &kHandler, &kFly);
	kHarness.Add("prey", *pkPrey);
	// These two frames come before the attack, which is why c_iStart below is 3.
	kHarness.Run(2);
	// The aim is set before the attack starts, as the shot, the warp and the effect on the target
	// all work from it.
	pkWolf->SetFlyTarget(CFlyTarget(pkPrey.get()));
	ASSERT_TRUE(pkWolf->InterceptMotionOnce(MOTION_NORMAL_ATTACK, 0.0f));
	const std::vector<std::string> c_vecLines = kHarness.Run(90);
	const std::string c_strAll = actortest::Join(c_vecLines, "\n");
	SCOPED_TRACE(c_strAll);

	// The events fire in their order at 60 frames a second of the motion (the clock steps 16 and
	// 17 ms): the bone effect at 0.1 s, the shot at 0.5 s, hiding at 0.7 s, the warp at 0.8 s, the
	// effect on the target at 0.9 s; replacing the aiming motion tells the shooter's handler.
	const auto Frame = [&](const std::string& c_rstr) {
		// Takes the first line that matches and drops the tag's leading letter. An event that did
		// not fire gives -1, so the difference becomes -4 and the expectation fails instead of
		// throwing.
		const std::vector<std::string> c_vec = LinesWith(c_vecLines, c_rstr);
		return c_vec.empty() ? -1 : std::stoi(c_vec.front().substr(1));
	};
	const int c_iStart = 3;
	// Each difference is one or two more than the event's time in motion frames: 0.1 s is frame 6
	// and shows at 8, 0.5 s is 30 and shows at 31, 0.8 s is 48 and shows at 50.
	EXPECT_EQ(Frame("[effects 1]") - c_iStart, 8);
	EXPECT_EQ(Frame("shoot 0,flights 1") - c_iStart, 31) << "the fly event reached the shooter's handler and the arrow flies";
	EXPECT_EQ(Frame("wolf m13 fr42 t1 q0 rm1 a0.0") - c_iStart, 43) << "hidden by the hide event";
	// The sample wolf is a box model about 75 high: the prey's aiming point lies in its middle.
	EXPECT_EQ(Frame("warp (0.0 338.5 21.4 r0.0),isblock 0 338") - c_iStart, 50) << "270 units before the prey's aiming point";
	EXPECT_EQ(Frame("[effects 2]") - c_iStart, 55) << "the effect follows the target";
	// Hiding ends with the motion that asked for it: the line that first shows the new motion at
	// event frame 0 already has full alpha.
	EXPECT_EQ(Frame("wolf m1 fr0 t2 q0 rm0 a1.0 [flytarget]") - c_iStart, 61);
	// Map y has the opposite sign to the y given to NewWolf, so walking towards the prey at -600
	// ends at +338.54. The wolf also gains height, because the warp heads for the middle of the
	// prey and not for its feet.
	EXPECT_NEAR(pkWolf->GetMapPosition().x, 0.0f, 0.01f);
	EXPECT_NEAR(pkWolf->GetMapPosition().y, 338.54f, 0.01f);
	EXPECT_NEAR(pkWolf->GetMapPosition().z, 21.44f, 0.01f);
	// Back to waiting after the attack's 1.2 s, shown again.
	EXPECT_NE(c_vecLines.back().find("wolf m1 "), std::string::npos);
	EXPECT_NE(c_vecLines.back().find("rm0 a1.0"), std::string::npos);
	// The attack record outlasts the motion: the wolf is waiting again, yet the key is still that
	// of the attack.
	EXPECT_EQ(pkWolf->GetAttackEvent().dwMotionKey, MakeMotionKey(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK));
}

TEST(ActorFrame, AMountFadesInOverHalfASecond)
{
	actortest::CActorWorld kWorld;
	K4_NEED_SAMPLE(kWorld);
	CActorInstance::SMountRecord kRecord;
	// An unknown race must leave the record empty, with no half-made horse in it.
	EXPECT_FALSE(CActorInstance::Create(kRecord, 0.0f, 0.0f, 0.0f, 7777, 0));
	EXPECT_EQ(kRecord.pkHorse, nullptr);
	EXPECT_FALSE(kRecord.isMounting);
	ASSERT_TRUE(CActorInstance::Create(kRecord, 100.0f, 200.0f, 0.0f, 101, 55));
	// The record holds a plain pointer, so the test takes ownership here. Declared after the
	// world, the horse is destroyed before it.
	std::unique_ptr<CActorInstance> pkHorse(kRecord.pkHorse);
	EXPECT_TRUE(kRecord.isMounting);
	EXPECT_EQ(pkHorse->GetEventHandler(), IActorEventHandler::GetEmptyPtr());
	EXPECT_EQ(pkHorse->GetMapPosition(), SVector3(100.0f, 200.0f, 0.0f));
	EXPECT_EQ(pkHorse->GetCurrentMotionIndex(), MOTION_WAIT);
	actortest::CHarness kHarness(kWorld);
	kHarness.Add("horse", *pkHorse);
	float fLastAlpha = 0.0f;
	int iFrames = 0;
	// The cap stops the test from hanging if the fade never ends; 0.5 s is about 30 frames.
	while (pkHorse->IsAlphaFading() && iFrames < 100)
	{
		const std::string c_strLine = kHarness.Step();
		++iFrames;
		// The step that ends the fade has already put the render mode back to normal, so it must
		// not reach the blend check below.
		if (!pkHorse->IsAlphaFading())
			break;
		EXPECT_EQ(pkHorse->GetRenderMode(), uint32_t(CActorInstance::RENDER_MODE_BLEND)) << c_strLine;
		EXPECT_GE(pkHorse->GetAlpha(), fLastAlpha) << c_strLine;
		fLastAlpha = pkHorse->GetAlpha();
	}
	// The fade ends on a whole frame, so it can run over by up to 17 ms, which the tolerance of
	// 0.02 covers.
	EXPECT_NEAR(pkHorse->GetAlphaFadeElapsed(), 0.5f, 0.02f);
	EXPECT_GE(iFrames, 29);
	EXPECT_LE(iFrames, 32);
	EXPECT_EQ(pkHorse->GetAlpha(), 1.0f);
	EXPECT_EQ(pkHorse->GetRenderMode(), uint32_t(CActorInstance::RENDER_MODE_NORMAL));
}

TEST(ActorFrame, TheParallelUpdateAdvancesTheClockOnceAFrame)
{
	actortest::CActorWorld kWorld;
	K4_NEED_SAMPLE(kWorld);
	auto pkParallel = kWorld.NewWolf(1);
	auto pkSerial = kWorld.NewWolf(2);
	for (int i = 0; i < 10; ++i)
	{
		kWorld.Timer().Advance();
		// This steps the actor's clock and leaves a flag. Transform finds the flag, does not step
		// the clock again and clears it, so the next frame counts as usual.
		pkParallel->UpdateLODAndTimeParallel();
		EXPECT_TRUE(pkParallel->IsSkipNextUpdate());
		pkParallel->Transform();	// transformed serially after all: no second clock step
		EXPECT_FALSE(pkParallel->IsSkipNextUpdate());
		pkSerial->Transform();
		ASSERT_EQ(pkParallel->GetLocalTime(), pkSerial->GetLocalTime()) << i;
	}
	// Two clocks that never moved would be equal too; ten frames make about 0.167 s.
	EXPECT_GT(pkSerial->GetLocalTime(), 0.1f);
}

TEST(ActorFrame, TheHitShakeEndsOnAWrappingClock)
{
	actortest::CActorWorld kWorld;
	K4_NEED_SAMPLE(kWorld);
	auto pk = kWorld.NewWolf(1, 50.0f, -50.0f);
	kWorld.Timer().AdjustTime(0xFFFFFFFFu - 40u);	// the millisecond clock wraps during the shake
	kWorld.Timer().Advance();
	// About 24 ms remain before the wrap, so now plus 100 overflows to an end time of about 76. A
	// plain "now < end" would call the shake finished at once.
	pk->SetShake(100);
	EXPECT_LT(pk->GetShakeEndTime(), 100u);
	int iShaken = 0, iStill = 0;
	for (int i = 0; i < 12; ++i)
	{
		kWorld.Timer().Advance();
		pk->Transform();
		const SMatrix& c_rk = pk->GetTransform();
		const bool c_isDisplaced = c_rk.m[3][0] != 50.0f || c_rk.m[3][1] != -50.0f || c_rk.m[3][2] != 0.0f;
		// Read after Transform, which ends the shake; an end time of 0 means that no shake is
		// running.
		const bool c_isShaking = pk->GetShakeEndTime() != 0;
		iShaken += c_isShaking ? 1 : 0;
		// A still frame counts only if the position is exactly the original one, so a leftover
		// offset would show. With at most 7 shaken frames of 12, at least 5 remain.
		iStill += (!c_isShaking && !c_isDisplaced) ? 1 : 0;
		for (int a = 0; a < 3; ++a)
			EXPECT_LE(std::abs(c_rk.m[3][a] - (a == 0 ? 50.0f : a == 1 ? -50.0f : 0.0f)), 9.0f);
	}
	EXPECT_GE(iShaken, 5) << "100 ms of shaking across the wrap";
	EXPECT_LE(iShaken, 7);
	EXPECT_GE(iStill, 5);
}

TEST(ActorFrame, ClearingReleasesTargetsEffectsAndTheQueue)
{
	actortest::CActorWorld kWorld;
	K4_NEED_SAMPLE(kWorld);
	auto pk = kWorld.NewWolf(1, 10.0f, 20.0f);
	kWorld.Timer().Advance();
	pk->Transform();
	// Building a target from an actor registers it with that actor, which is how clearing can
	// reach it later.
	CFlyTarget kAiming(pk.get());
	EXPECT_EQ(pk->GetFlyTargeterCount(), 1u);
	const size_t c_uEffects = kWorld.Effects().GetInstanceCount();
	pk->AttachEffectByName(CActorInstance::PART_MAIN, "root", "effect/ring.mse");
	EXPECT_EQ(kWorld.Effects().GetInstanceCount(), c_uEffects + 1);
	// Starting by index queues the motion behind the current one, so the queue has something to
	// lose.
	ASSERT_TRUE(pk->InterceptMotionOnceByIndex(MOTION_RUN, 0.1f));
	pk->ClearAttachingData();
	EXPECT_TRUE(kAiming.IsPosition()) << "an aiming target keeps the last point";
	EXPECT_EQ(pk->GetFlyTargeterCount(), 0u);
	EXPECT_EQ(kWorld.Effects().GetInstanceCount(), c_uEffects);
	EXPECT_TRUE(pk->GetAttachingEffectList().empty());
	EXPECT_TRUE(pk->GetMotionQueue().empty());
	// The wolf began as race 101 and an enemy, so both values show a real reset.
	EXPECT_EQ(pk->GetRace(), 0u);
	EXPECT_EQ(pk->GetActorType(), uint32_t(CActorInstance::TYPE_PC));
}

TEST(ActorFrame, ADestroyedActorLeavesNoFlightPointingAtIt)
{
	actortest::CActorWorld kWorld;
	K4_NEED_SAMPLE(kWorld);
	uint32_t dwID = 0;
	ASSERT_TRUE(kWorld.Flights().LoadFlyingData("d:/vesk work/effect/arrow.msf", &dwID));
	auto pkShooter = kWorld.NewWolf(1);
	auto pkTarget = kWorld.NewWolf(2, 0.0f, -500.0f);
	CFlyingInstance* pkFly = kWorld.Flights().CreateFlyInstance(dwID, SVector3(0.0f, 0.0f, 50.0f), CFlyTarget(pkTarget.get()), false);
	ASSERT_NE(pkFly, nullptr);
	pkFly->SetOwner(pkShooter.get());
	// The shooter goes first and alone, so the lost owner is checked while the target still lives.
	// The flight itself survives both actors.
	pkShooter.reset();
	EXPECT_EQ(pkFly->GetOwner(), nullptr);
	pkTarget.reset();
	EXPECT_TRUE(pkFly->GetTarget().IsPosition()) << "the target became the last point";
}

TEST(ActorFrame, SetLocalTimeMovesTheThingAndEveryPartClock)
{
	actortest::CActorWorld kWorld;
	K4_NEED_SAMPLE(kWorld);
	auto pk = kWorld.NewWolf(1);
	kWorld.Timer().Advance();
	pk->Transform();
	const float c_fBefore = pk->GetLocalTime();
	pk->SetLocalTime(2.5f);
	EXPECT_EQ(pk->GetLocalTime(), 2.5f);
	// The time before the jump becomes the previous time.
	EXPECT_EQ(pk->GetPreviousLocalTime(), c_fBefore);
	ASSERT_NE(pk->GetPart(0), nullptr);
	ASSERT_TRUE(pk->GetPart(0)->HasModelInstance());
	// The model instance keeps a clock of its own, which has to jump along with the actor's.
	EXPECT_EQ(pk->GetPart(0)->GetModelInstance()->GetClock(), 2.5f);
}
