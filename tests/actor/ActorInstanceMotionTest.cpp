// Motion control over a race the actor writer makes: keys and fallbacks, start timing, the
// queue, loop windows, held motions, dead, running and fainted actors, and event frames.
#include "actor/ActorInstance.h"
#include "actor/MotionEvent.h"
#include "actor/RaceData.h"
#include "actor/RaceMotionData.h"
#include "actor/RaceMotionTable.h"
#include "base/Timer.h"
#include "graphics/Camera.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThingInstance.h"
#include "tests/actor/ActorHarness.h"
#include "tests/actor/RaceTestSupport.h"
#include "tools/k4model/ModelWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
	constexpr uint32_t c_dwRace = 50;
	const std::string  c_strFolder = "d:/vesk work/monster/probe/";

	std::shared_ptr<NMotionEvent::SMotionEventData> FlyEvent()
	{
		auto pk = std::make_shared<NMotionEvent::SMotionEventDataFly>();
		pk->iType = NMotionEvent::MOTION_EVENT_TYPE_FLY;
		pk->dwFlyIndex = 12345;	// no such flying data: only the handler hears of the shot
		return pk;
	}

	// A race of probe motions: every animation 1 s unless given, the attack and a plain motion
	// with fly events at frames 6, 12 and 18, a skill with a loop window.
	class CMotionWorld
	{
	public:
		CMotionWorld()
		{
			// Fixed steps make the frame counts and times in these tests the same on every run.
			m_kTimer.SetFixedStep();
			__Add(MOTION_WAIT, "wait", 1.0f);
			__Add(MOTION_WALK, "walk", 1.0f);
			__Add(MOTION_RUN, "run", 1.0f);
			__Add(MOTION_DAMAGE, "damage", 0.5f);
			__Add(MOTION_DAMAGE_FLYING, "flying", 1.0f);
			__Add(MOTION_STAND_UP, "standup", 1.0f);
			__Add(MOTION_DEAD, "dead", 1.0f);
			__Add(MOTION_CHANGE_WEAPON, "instant", 0.0f);
			auto Shots = [](ActorWriter::SMotionData& r) {
				r.bEvents = true;
				for (float t : {0.1f, 0.2f, 0.3f})
					r.vecEvents.push_back({FlyEvent(), -1, t, true});
			};
			__Add(MOTION_NORMAL_ATTACK, "attack", 1.0f, Shots);
			__Add(MOTION_SPAWN, "spawn", 1.0f, Shots);
			// Three passes through the window from 0.2 to 0.5 s mean two rewinds, so the motion
			// lasts 1.0 + 2 * 0.3 = 1.6 s.
			__Add(MOTION_SKILL, "loop3", 1.0f, [](ActorWriter::SMotionData& r) { r.bLoop = true; r.iLoopCount = 3; r.fLoopStart = 0.2f; r.fLoopEnd = 0.5f; });
			__Add(MOTION_SKILL + 1, "loopever", 1.0f, [](ActorWriter::SMotionData& r) { r.bLoop = true; r.iLoopCount = -1; r.fLoopStart = 0.2f; r.fLoopEnd = 0.5f; });
			// All files are added before this call and the race registers its motions after it,
			// which is why __Add only notes index and name.
			EXPECT_TRUE(m_kWorld.Seal());
			m_kWorld.Races().CreateRace(c_dwRace);
			m_kWorld.Races().SelectRace(c_dwRace);
			CRaceData* pkRace = m_kWorld.Races().GetSelectedRaceDataPointer();
			pkRace->RegisterMotionMode(MOTION_MODE_GENERAL);
			pkRace->RegisterMotionMode(MOTION_MODE_ONEHAND_SWORD);
			for (const auto& [wIndex, c_strName] : m_vecMotions)
				EXPECT_NE(pkRace->RegisterMotionData(MOTION_MODE_GENERAL, wIndex, (c_strFolder + c_strName + ".msd").c_str()), nullptr) << c_strName;
			// The sword mode gets the attack and nothing else, so every other index has to fall
			// back. The file is the same as in the general mode; only the mode in the key tells
			// the two apart.
			pkRace->RegisterMotionData(MOTION_MODE_ONEHAND_SWORD, MOTION_NORMAL_ATTACK, (c_strFolder + "attack.msd").c_str());
		}

		~CMotionWorld()	// the test's actors are gone by now
		{
			// This body runs before the members are destroyed, so the pools go while the race
			// world still exists. Tests must declare their world before their actors, since locals
			// are destroyed in reverse order.
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
		}

		std::unique_ptr<CActorInstance> NewActor(uint32_t eType = CActorInstance::TYPE_ENEMY)
		{
			auto pk = std::make_unique<CActorInstance>();
			pk->SetActorType(eType);
			pk->SetEventHandler(IActorEventHandler::GetEmptyPtr());
			EXPECT_TRUE(pk->SetRace(c_dwRace));
			// Each test starts from a bound waiting loop, so its first motion always replaces one.
			pk->SetWaitMotion(0.0f);
			return pk;
		}

		// Steps the clock and the actor's frame: motion, then the transform (its clock advances).
		void Frame(CActorInstance& rk)
		{
			// The motion step runs before Transform moves the actor's clock, so it judges by the
			// time the previous frame left. Time gained in this frame is first seen by the next
			// one.
			m_kTimer.Advance();
			rk.MotionProcess(false);
			rk.Transform();
		}
		void Frames(CActorInstance& rk, int n)
		{
			for (int i = 0; i < n; ++i)
				Frame(rk);
		}
		// Lets the actor's clock pass the seconds without its motion step (a late update).
		void Pause(CActorInstance& rk, float fSeconds)
		{
			// Stops at the first frame at or past the end, so it can overshoot by up to 17 ms;
			// tests should leave that much room around a limit.
			const float c_fEnd = rk.GetLocalTime() + fSeconds;
			while (rk.GetLocalTime() < c_fEnd)
			{
				m_kTimer.Advance();
				rk.Transform();
			}
		}

	private:
		// The edit is a template parameter so that a lambda can be passed directly; without one,
		// the default changes nothing.
		template <typename F = void (*)(ActorWriter::SMotionData&)>
		void __Add(uint16_t wIndex, const std::string& c_strName, float fDuration, F fnEdit = [](ActorWriter::SMotionData&) {})
		{
			K4Model::SContainer kModel = K4Model::MakeTwoBoneStrip("strip.tga");
			// The animation and the motion data below each carry a duration, and both are given
			// the same one.
			for (K4Model::SAnimation& rkAnimation : kModel.vecAnimations)
				rkAnimation.fDuration = fDuration;
			const std::vector<uint8_t> c_vecBytes = K4Model::WriteContainer(kModel);
			m_kWorld.AddFile(c_strFolder + c_strName + ".msa", std::string(c_vecBytes.begin(), c_vecBytes.end()));
			ActorWriter::SMotionData kMotion;
			kMotion.strMotionFile = c_strFolder + c_strName + ".msa";
			kMotion.fDuration = fDuration;
			// Runs after the defaults are set and before the data is written, so an edit can
			// override any of them.
			fnEdit(kMotion);
			m_kWorld.AddFile(c_strFolder + c_strName + ".msd", ActorWriter::WriteMotionData(kMotion));
			m_vecMotions.emplace_back(wIndex, c_strName);
		}

		CTimer                                       m_kTimer;
		racetest::CRaceWorld                         m_kWorld;
		CCameraManager                               m_kCameras;
		std::vector<std::pair<uint16_t, std::string>> m_vecMotions;
	};
}

TEST(ActorMotion, AMotionTheModeLacksComesFromTheGeneralMode)
{
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor();
	pk->SetMotionMode(MOTION_MODE_ONEHAND_SWORD);
	// The damage motion exists in the general mode alone, while the attack further down exists in
	// both, where the actor's own mode wins.
	ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_DAMAGE, 0.1f));
	EXPECT_EQ(GetMotionModeOfKey(pk->GetCurrentMotionKey()), MOTION_MODE_GENERAL);
	ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_NORMAL_ATTACK, 0.1f));
	EXPECT_EQ(GetMotionModeOfKey(pk->GetCurrentMotionKey()), MOTION_MODE_ONEHAND_SWORD);
	pk->SetMotionMode(MOTION_MODE_BOW);	// not registered at all: no fallback
	EXPECT_FALSE(pk->InterceptMotionOnce(MOTION_DAMAGE, 0.1f));
}

TEST(ActorMotion, SpeedSetsTheEndAndTheEventFrames)
{
	// The play time is the 1 s duration divided by the speed, and the frame count is that time at
	// 60 a second: speed 2 gives 0.5 s and 30 frames, speed 0.5 gives 2 s and 120 frames.
	struct SCase { float fSpeed; float fPlay; uint32_t dwFrames; };
	// Speeds that are not positive (the character passes 0 for the fastest attacks) play at 1.
	const SCase c_akCases[] = {{2.0f, 0.5f, 30}, {1.0f, 1.0f, 60}, {0.5f, 2.0f, 120}, {0.0f, 1.0f, 60}, {-3.0f, 1.0f, 60}};
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor();
	for (const SCase& c : c_akCases)
	{
		ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_STAND_UP, 0.1f, 0, c.fSpeed));
		const CActorInstance::SCurrentMotionNode& c_rk = pk->GetCurrentMotion();
		EXPECT_FLOAT_EQ(c_rk.fEndTime - c_rk.fStartTime, c.fPlay) << c.fSpeed;
		EXPECT_EQ(c_rk.dwFrameCount, c.dwFrames) << c.fSpeed;
		// The node stores the corrected ratio, so a 0 or -3 from the caller is not found there.
		EXPECT_GT(c_rk.fSpeedRatio, 0.0f);
	}
}

TEST(ActorMotion, AQueuedMotionStartsAtItsOwnStartTimeEvenWhenTheUpdateIsLate)
{
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor();
	kWorld.Frames(*pk, 3);
	ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_DAMAGE, 0.1f));	// 0.5 s
	ASSERT_TRUE(pk->InterceptMotionOnceByIndex(MOTION_STAND_UP, 0.1f));
	// The queued motion starts its blend time before the current one ends: 0.5 s less 0.1 s puts
	// it 0.4 s after the damage motion began.
	const float c_fStart = pk->GetCurrentMotion().fEndTime - 0.1f;
	ASSERT_EQ(pk->GetMotionQueue().size(), 1u);
	EXPECT_FLOAT_EQ(pk->GetMotionQueue().front().fStartTime, c_fStart);
	kWorld.Frame(*pk);
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_DAMAGE) << "not yet its time";
	// 0.6 s carries the clock past both the queued start and the end of the damage motion, so the
	// next motion step is about 0.2 s late.
	kWorld.Pause(*pk, 0.6f);
	kWorld.Frame(*pk);
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_STAND_UP);
	// The start is the planned time and not the clock's, so the end is not pushed back and
	// lateness does not add up along a queue.
	EXPECT_FLOAT_EQ(pk->GetCurrentMotion().fStartTime, c_fStart);
	EXPECT_FLOAT_EQ(pk->GetCurrentMotion().fEndTime, c_fStart + 1.0f);
	EXPECT_TRUE(pk->GetMotionQueue().empty());
}

TEST(ActorMotion, LoopWindowsRewindByTheirLoopCount)
{
	// For the endless loop the expected number is only where the test stops counting.
	struct SCase { uint16_t wMotion; int iExpectedRewinds; bool bEnds; };
	const SCase c_akCases[] = {{MOTION_SKILL, 2, true}, {MOTION_SKILL + 1, 20, false}};
	for (const SCase& c : c_akCases)
	{
		CMotionWorld kWorld;
		auto pk = kWorld.NewActor();
		ASSERT_TRUE(pk->InterceptMotionOnce(c.wMotion, 0.0f));
		int iRewinds = 0;
		bool bEnded = false;
		// 600 frames are about 10 s. The endless loop rewinds first at 0.5 s and then every 0.3 s,
		// so its 20th rewind comes at about 6.2 s, well inside the limit.
		for (int i = 0; i < 600 && !bEnded; ++i)
		{
			const float c_fBefore = pk->GetLocalTime();
			kWorld.Frame(*pk);
			// A normal frame gains 16 or 17 ms, so a gain under 10 ms means the clock was set
			// back. The index check leaves out a frame in which the motion itself changed.
			if (pk->GetLocalTime() < c_fBefore + 0.01f && pk->GetCurrentMotionIndex() == c.wMotion)
				++iRewinds;
			bEnded = pk->GetCurrentMotionIndex() != c.wMotion;
			if (!c.bEnds && iRewinds == c.iExpectedRewinds)
				break;
		}
		EXPECT_EQ(iRewinds, c.iExpectedRewinds) << c.wMotion;
		EXPECT_EQ(bEnded, c.bEnds) << c.wMotion;
		if (c.bEnds)
		{
			EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_WAIT);
		}
	}
}

TEST(ActorMotion, ADeadActorTakesOnlyFallingAndDeadMotions)
{
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor();
	// Die starts the dead motion itself; nothing else in the test asks for it.
	pk->Die();
	EXPECT_TRUE(pk->IsDead());
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_DEAD);
	EXPECT_FALSE(pk->InterceptMotionLoop(MOTION_WAIT, 0.1f));
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_DEAD);
	// The last two are accepted while the actor stays dead, so the refusal above depends on the
	// motion asked for.
	EXPECT_TRUE(pk->InterceptMotionOnce(MOTION_DAMAGE_FLYING, 0.1f));
	EXPECT_TRUE(pk->InterceptMotionOnce(MOTION_DEAD, 0.1f));
}

TEST(ActorMotion, ARunningActorIgnoresDamageUnlessItIsTheMainActor)
{
	CMotionWorld kWorld;
	auto pkOther = kWorld.NewActor();
	actortest::CRecordingHandler kHandler;
	pkOther->SetEventHandler(&kHandler);
	pkOther->SetLoopMotion(MOTION_RUN, 0.1f);
	EXPECT_EQ(kHandler.Take(), (std::vector<std::string>{"movestart (0.0 0.0 0.0 r0.0)"}));
	// A refused motion must leave no trace: the run goes on and the handler hears no stop.
	EXPECT_FALSE(pkOther->InterceptMotionOnce(MOTION_DAMAGE, 0.1f));
	EXPECT_EQ(pkOther->GetCurrentMotionIndex(), MOTION_RUN);
	EXPECT_TRUE(kHandler.Take().empty());

	auto pkMain = kWorld.NewActor();
	pkMain->SetMainActor();
	pkMain->SetEventHandler(&kHandler);
	pkMain->SetLoopMotion(MOTION_RUN, 0.1f);
	// Discards the start of the run, so the next Take holds only what the damage motion caused.
	kHandler.Take();
	EXPECT_TRUE(pkMain->InterceptMotionOnce(MOTION_DAMAGE, 0.1f));
	EXPECT_EQ(kHandler.Take(), (std::vector<std::string>{"stop (0.0 0.0 0.0 r0.0)"}));
}

TEST(ActorMotion, HeldMotionsKeepTheirLastPoseAndOthersReturnToWaiting)
{
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor();
	// The motion is played without Die, so the actor is not dead and can still take the stand-up
	// below.
	ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_DEAD, 0.0f));
	const float c_fEnd = pk->GetCurrentMotion().fEndTime;
	kWorld.Pause(*pk, 1.05f);
	kWorld.Frame(*pk);
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_DEAD);
	// The pose is held by moving the end 3 s further out, so the motion stays bound and nothing
	// follows it.
	EXPECT_FLOAT_EQ(pk->GetCurrentMotion().fEndTime, c_fEnd + 3.0f);

	ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_STAND_UP, 0.0f));
	kWorld.Pause(*pk, 1.05f);
	kWorld.Frame(*pk);
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_WAIT);
	EXPECT_EQ(pk->GetCurrentMotion().iMotionType, int(CActorInstance::MOTION_PLAY_LOOP));
}

TEST(ActorMotion, AFaintedActorKeepsPostponingItsStandUp)
{
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor();
	ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_DAMAGE_FLYING, 0.0f));
	// With no blend time the stand-up is due exactly when the fall ends, 1 s after it began.
	ASSERT_TRUE(pk->InterceptMotionOnceByIndex(MOTION_STAND_UP, 0.0f));
	pk->SetFaint(true);
	const float c_fStart = pk->GetMotionQueue().front().fStartTime;
	kWorld.Pause(*pk, 1.1f);
	kWorld.Frame(*pk);
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_DAMAGE_FLYING);
	ASSERT_EQ(pk->GetMotionQueue().size(), 1u);
	// The due entry stays in the queue and moves 1 s later, from 1.0 to 2.0 s after the fall
	// began.
	EXPECT_FLOAT_EQ(pk->GetMotionQueue().front().fStartTime, c_fStart + 1.0f);
	// The clock is only about 1.1 s into the fall, so the entry must not be moved a second time.
	kWorld.Frame(*pk);
	EXPECT_FLOAT_EQ(pk->GetMotionQueue().front().fStartTime, c_fStart + 1.0f) << "not due again yet";
	pk->SetFaint(false);
	// This brings the clock to about 2.1 s, past the postponed start at 2.0 s.
	kWorld.Pause(*pk, 1.0f);
	kWorld.Frame(*pk);
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_STAND_UP);
}

TEST(ActorMotion, AnAttackingMotionCatchesUpEveryEventFrameAPlainOneStepsOne)
{
	// The pause of 0.4 s covers 24 event frames, so the shots at 6, 12 and 18 are all overdue. The
	// attack works through them in one motion step; the plain motion moves from frame 0 to 1 and
	// reaches none.
	struct SCase { uint16_t wMotion; size_t uShotsAfterPause; };
	const SCase c_akCases[] = {{MOTION_NORMAL_ATTACK, 3}, {MOTION_SPAWN, 0}};
	for (const SCase& c : c_akCases)
	{
		CMotionWorld kWorld;
		auto pk = kWorld.NewActor();
		actortest::CRecordingFlyHandler kFly;
		pk->SetFlyEventHandler(&kFly);
		pk->SetFlyTarget(CFlyTarget(SVector3(100.0f, 0.0f, 0.0f)));
		ASSERT_TRUE(pk->InterceptMotionOnce(c.wMotion, 0.0f));
		// Drops whatever the start of the motion reported, leaving only the shots to count.
		kFly.Take();
		kWorld.Pause(*pk, 0.4f);
		kWorld.Frame(*pk);
		EXPECT_EQ(kFly.Take().size(), c.uShotsAfterPause) << c.wMotion;
		if (c.wMotion == MOTION_SPAWN)
		{
			EXPECT_EQ(pk->GetCurrentMotion().dwcurFrame, 1u);
		}
	}
}

TEST(ActorMotion, ReplacingAMotionThatAimsTellsTheFlyHandler)
{
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor();
	actortest::CRecordingFlyHandler kFly;
	pk->SetFlyEventHandler(&kFly);
	ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_DAMAGE, 0.0f));
	EXPECT_TRUE(kFly.Take().empty()) << "the wait loop aims at nothing";
	ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_NORMAL_ATTACK, 0.0f));
	// No frame has run since the attack started, so no shot was fired: the call depends on the
	// motion being replaced and not on what it has done.
	ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_DAMAGE, 0.0f));
	EXPECT_EQ(kFly.Take(), (std::vector<std::string>{"flytarget"}));
}

TEST(ActorMotion, AWaitLoopQueuesAFreshVariantAtItsEnd)
{
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor();
	kWorld.Frames(*pk, 2);	// the wait loop of SetLoopMotion has no end: once the clock runs a queued wait follows
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_WAIT);
	EXPECT_GT(pk->GetCurrentMotion().fEndTime, 0.0f);
	const float c_fEnd = pk->GetCurrentMotion().fEndTime;
	kWorld.Pause(*pk, 1.05f);
	kWorld.Frame(*pk);
	// The index is the waiting one before and after, so only the later end time shows that a new
	// motion took over.
	EXPECT_GT(pk->GetCurrentMotion().fEndTime, c_fEnd);
}

TEST(ActorMotion, AMainActorOverstayingItsSkillIsCutBackToWaiting)
{
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor();
	pk->SetMainActor();
	ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_SKILL, 0.0f));
	// Set after the start, because it changes the motion now playing, whose data asked for three
	// passes.
	pk->SetMotionLoopCount(-1);	// never ends by itself
	kWorld.Pause(*pk, 1.6f);
	// Only this frame is captured, so errors from the setup cannot satisfy the search.
	const std::string c_strErrors = racetest::ErrorsOf([&] { kWorld.Frame(*pk); });
	EXPECT_NE(c_strErrors.find("SKILL_STUCK mot=50 type=1"), std::string::npos) << c_strErrors;
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_WAIT);
}

TEST(ActorMotion, APolymorphedActorPlaysAtASpeedScaledToTheDuration)
{
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor(CActorInstance::TYPE_POLY);
	ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_DAMAGE, 0.1f));	// 0.5 s: speed 0.5 / 1.1
	const CActorInstance::SCurrentMotionNode& c_rk = pk->GetCurrentMotion();
	// The speed is the duration over 1.1, so the play time is 1.1 s whatever the length: 0.5 /
	// (0.5 / 1.1) = 1.1.
	EXPECT_FLOAT_EQ(c_rk.fSpeedRatio, 0.5f / 1.1f);
	EXPECT_FLOAT_EQ(c_rk.fEndTime - c_rk.fStartTime, 1.1f);
	EXPECT_EQ(GetMotionSubIndexOfKey(c_rk.dwMotionKey), 0u);
}

TEST(ActorMotion, PredicatesFollowTheBoundMotion)
{
	struct SCase { uint16_t wMotion; bool bWaiting, bMoving, bDamage, bDown, bStanding, bDownOrDead, bSkill, bBusy, bIdleOrMoving, bHitReaction; };
	const SCase c_akCases[] = {
		{MOTION_WAIT, true, false, false, false, false, false, false, false, true, false},
		{MOTION_DAMAGE, false, false, true, false, false, false, false, false, false, true},
		{MOTION_DAMAGE_FLYING, false, false, false, true, false, true, false, false, false, true},
		{MOTION_STAND_UP, false, false, false, false, true, false, false, false, false, false},
		{MOTION_DEAD, false, false, false, false, false, true, false, false, false, true},
		{MOTION_NORMAL_ATTACK, false, false, false, false, false, false, false, true, false, false},
		{MOTION_SKILL, false, false, false, false, false, false, true, true, false, false},
		{MOTION_RUN, false, true, false, false, false, false, false, false, true, false},	// last: running refuses damage
	};
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor();
	for (const SCase& c : c_akCases)
	{
		// One actor goes through all the rows, so each motion must be one that the row before it
		// lets in.
		ASSERT_TRUE(pk->InterceptMotionOnce(c.wMotion, 0.0f)) << c.wMotion;
		EXPECT_EQ(pk->IsWaiting(), c.bWaiting) << c.wMotion;
		EXPECT_EQ(pk->IsMoving(), c.bMoving) << c.wMotion;
		EXPECT_EQ(pk->IsDamageMotion(), c.bDamage) << c.wMotion;
		EXPECT_EQ(pk->IsKnockDown(), c.bDown) << c.wMotion;
		EXPECT_EQ(pk->IsStandingUp(), c.bStanding) << c.wMotion;
		EXPECT_EQ(pk->IsDownOrDead(), c.bDownOrDead) << c.wMotion;
		EXPECT_EQ(pk->IsSkillMotion(), c.bSkill) << c.wMotion;
		EXPECT_EQ(pk->IsBusyMotion(), c.bBusy) << c.wMotion;
		EXPECT_EQ(pk->IsIdleOrMoving(), c.bIdleOrMoving) << c.wMotion;
		EXPECT_EQ(pk->IsInHitReaction(), c.bHitReaction) << c.wMotion;
		EXPECT_FALSE(pk->IsLoopCancelEnabled());
		// Among these motions only a skill bars the next skill; the attack counts as busy and
		// still allows one.
		EXPECT_EQ(pk->CanStartSkill(), !c.bSkill) << c.wMotion;
	}
	// The actor is still running from the last row, where IsIdleOrMoving was true, so the stun
	// alone turns it false.
	pk->SetStun(true);
	EXPECT_TRUE(pk->IsUnableToMove());
	EXPECT_FALSE(pk->IsIdleOrMoving());
}

TEST(ActorMotion, ARiderStartsItsMountsMotionOfTheSameIndexInTheMountsMode)
{
	CMotionWorld kWorld;
	auto pkRider = kWorld.NewActor();
	auto pkMount = kWorld.NewActor();
	pkRider->SetMount(pkMount.get());
	pkRider->SetMotionMode(MOTION_MODE_ONEHAND_SWORD);
	ASSERT_TRUE(pkRider->InterceptMotionOnce(MOTION_NORMAL_ATTACK, 0.1f));
	EXPECT_EQ(pkRider->GetCurrentMotionKey(), MakeMotionKey(MOTION_MODE_ONEHAND_SWORD, MOTION_NORMAL_ATTACK));
	const CActorInstance::SCurrentMotionNode& c_rkMount = pkMount->GetCurrentMotion();
	// The rider's key has the sword mode and the mount's the general one: only the index is passed
	// on, and the mount looks it up in its own mode.
	EXPECT_EQ(c_rkMount.dwMotionKey, MakeMotionKey(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK));
	EXPECT_EQ(c_rkMount.iMotionType, int(CActorInstance::MOTION_PLAY_ONCE));
	// The mount counts event frames for its own motion, here 1 s at 60 a second.
	EXPECT_EQ(c_rkMount.dwFrameCount, 60u);
	EXPECT_EQ(c_rkMount.dwcurFrame, 0u);
	ASSERT_NE(pkMount->GetCurrentMotionData(), nullptr);
	ASSERT_TRUE(pkRider->InterceptMotionLoop(MOTION_WAIT, 0.1f));
	EXPECT_EQ(pkMount->GetCurrentMotion().iMotionType, int(CActorInstance::MOTION_PLAY_LOOP));
	EXPECT_EQ(GetMotionIndexOfKey(pkMount->GetCurrentMotionKey()), MOTION_WAIT);
	// The mount was declared last and is destroyed first, so the rider has to let go of it before
	// that.
	pkRider->SetMount(nullptr);
}

TEST(ActorMotion, WalkRunAndSpeedChangesSwitchTheMovingLoop)
{
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor();
	// The actor is waiting and no mode has been set, so this also shows that running is the
	// default.
	pk->RestartMovingLoop();
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_RUN);
	pk->SetMoveSpeed(2.0f);	// a new speed restarts the running loop at it
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_RUN);
	EXPECT_EQ(pk->GetCurrentMotion().fSpeedRatio, 2.0f);
	pk->SetRunMode();	// already running: nothing changes
	EXPECT_EQ(pk->GetCurrentMotion().fSpeedRatio, 2.0f);
	pk->SetWalkMode();	// running becomes walking at once, at the moving speed
	EXPECT_TRUE(pk->IsWalkMode());
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_WALK);
	EXPECT_EQ(pk->GetCurrentMotion().fSpeedRatio, 2.0f);
	pk->SetRunMode();
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_RUN) << "and back";
	pk->SetWalkMode();
	// Waiting in between ends the walking loop, so the walk that follows has to come from the
	// stored mode.
	pk->SetWaitMotion(0.1f);
	pk->RestartMovingLoop();
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_WALK) << "a new walk in walking mode";
	pk->SetRunMode();
	pk->SetWaitMotion(0.1f);
	pk->SetMoveSpeed(3.0f);	// not moving: only stored
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_WAIT);
	EXPECT_EQ(pk->GetMoveSpeed(), 3.0f);
}

TEST(ActorMotion, AMotionOfNoDurationEndsAtOnceWithoutFrames)
{
	CMotionWorld kWorld;
	auto pk = kWorld.NewActor();
	// Speed 0 is included because zero duration and zero speed together must still give an end
	// equal to the start.
	for (float fSpeed : {1.0f, 0.0f})
	{
		ASSERT_TRUE(pk->InterceptMotionOnce(MOTION_CHANGE_WEAPON, 0.0f, 0, fSpeed));
		const CActorInstance::SCurrentMotionNode& c_rk = pk->GetCurrentMotion();
		EXPECT_EQ(c_rk.fEndTime, c_rk.fStartTime) << fSpeed;
		EXPECT_EQ(c_rk.dwFrameCount, 0u) << fSpeed;
	}
	// The first motion step sees the clock still at the start time, which is also the end; by the
	// second the clock has moved past it. The test accepts the change in either.
	kWorld.Frames(*pk, 2);
	EXPECT_EQ(pk->GetCurrentMotionIndex(), MOTION_WAIT);
}
