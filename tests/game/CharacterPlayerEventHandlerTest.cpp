// The player's actor event handler: the pacing of wait and move states, the move interval from
// the round trip, hits that target their victim and queue pushed victims for the sync request,
// the bow shot's handler that keeps VIDs, states that are not finite, and the hits of the
// characters' frame that reach it.
#include "tests/game/PlayerTestSupport.h"

#include "base/Timer.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace playertest;

namespace
{
	IActorEventHandler::SState State(float fX, float fY)
	{
		IActorEventHandler::SState k;
		k.fX = fX;
		k.fY = fY;
		k.fRotation = 90.0f;
		return k;
	}

	// The millisecond clock stands still but where the test moves it on by 110 ms (the fixed
	// frame clock), so "within 100 ms" holds however long the machine keeps the test waiting.
	struct SWaitClock
	{
		SWaitClock()
		{
			platform::SetFixedFrameStep(110);
			SetTimerBase();
		}
		~SWaitClock()
		{
			platform::SetFixedFrameStep(0);
			SetTimerBase();
		}
		SWaitClock(const SWaitClock&)            = delete;
		SWaitClock& operator=(const SWaitClock&) = delete;
	};

	void PastTheWaitInterval() { platform::AdvanceFixedFrameClock(); }
}

TEST(PlayerEventHandler, WaitStatesNeedAMoveOfOneUnitAndAreSentAtMostEvery100ms)
{
	const SWaitClock kClock;
	CPlayerWorld kWorld;
	CPythonPlayerEventHandler& rk = CPythonPlayerEventHandler::GetSingleton();
	rk.OnSyncing(State(100.0f, 100.0f));
	rk.OnWaiting(State(100.0f, 100.0f));
	EXPECT_TRUE(kWorld.m_kStream.Take().empty()) << "standing still";
	PastTheWaitInterval();
	rk.OnWaiting(State(100.5f, 100.0f));
	EXPECT_TRUE(kWorld.m_kStream.Take().empty()) << "half a unit";
	PastTheWaitInterval();
	rk.OnWaiting(State(101.0f, 100.0f));
	rk.OnWaiting(State(150.0f, 100.0f));
	EXPECT_EQ(kWorld.m_kStream.Take(), std::vector<std::string>{"State 101 100 0 90 0 0"}) << "one, never two within 100 ms";
}

TEST(PlayerEventHandler, TheMoveIntervalFollowsTheRoundTrip)
{
	const std::pair<uint32_t, uint32_t> c_akCases[] = {{0, 150}, {10, 65}, {25, 65}, {60, 100}, {110, 150}, {200, 150}};
	CPlayerWorld kWorld;
	CPythonPlayerEventHandler& rk = CPythonPlayerEventHandler::GetSingleton();
	for (const auto& c : c_akCases)
	{
		rk.Reset();
		kWorld.m_kStream.m_dwRoundTrip = c.first;
		EXPECT_EQ(rk.__GetMoveSendInterval(), c.second) << c.first;
		kWorld.m_kStream.m_dwRoundTrip = 1;
		EXPECT_EQ(rk.__GetMoveSendInterval(), c.second) << "read at most once a second";
	}
	rk.Reset();
	rk.OnMoveStart(State(5.0f, 6.0f));
	rk.OnMoving(State(7.0f, 6.0f));
	rk.OnStop(State(8.0f, 6.0f));
	rk.OnWarp(State(9.0f, 6.0f));
	rk.OnAttack(State(9.0f, 6.0f), 3);
	rk.OnUseSkill(State(9.0f, 6.0f), 5, 2);
	EXPECT_EQ(kWorld.m_kStream.Take(), (std::vector<std::string>{"State 5 6 0 90 1 0", "State 8 6 0 90 0 0", "State 9 6 0 90 0 0",
	                                                                "State 9 6 0 90 3 3", "State 9 6 0 90 133 2"}))
	    << "a move state right after the start waits for the interval";
}

TEST(PlayerEventHandler, StatesThatAreNotFiniteSendNothing)
{
	CPlayerWorld kWorld;
	CPythonPlayerEventHandler& rk = CPythonPlayerEventHandler::GetSingleton();
	const float c_fNaN = std::nanf(""), c_fInf = INFINITY;
	IActorEventHandler::SState kRotation = State(1.0f, 1.0f);
	kRotation.fRotation = c_fNaN;
	for (const IActorEventHandler::SState& c_rk : {State(c_fNaN, 1.0f), State(1.0f, c_fInf), kRotation})
	{
		rk.OnStop(c_rk);
		rk.OnMoveStart(c_rk);
		rk.OnAttack(c_rk, 1);
	}
	EXPECT_TRUE(kWorld.m_kStream.Take().empty());
}

TEST(PlayerEventHandler, HitsTargetTheVictimAndQueuePushedOnes)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayerEventHandler& rk = CPythonPlayerEventHandler::GetSingleton();
	ASSERT_TRUE(kWorld.SpawnMain());
	CInstanceBase* pkWolf = kWorld.SpawnWolf(7, 200, 0);
	ASSERT_TRUE(pkWolf);
	kWorld.m_kStream.Take();

	rk.OnHit(4, pkWolf->GetActorInstanceRef(), false);
	EXPECT_EQ(kWorld.m_kPlayer.GetTargetVID(), 7u) << "without the send flag the victim is still the target";
	EXPECT_EQ(kWorld.m_kStream.Take(), std::vector<std::string>{"Target 7"});
	rk.OnHit(4, pkWolf->GetActorInstanceRef(), true);
	EXPECT_EQ(kWorld.m_kStream.Take(), std::vector<std::string>{"Attack 4 7"});
	EXPECT_TRUE(rk.GetSyncQueue().empty()) << "not pushed";

	CActorInstance& rkActor = pkWolf->GetActorInstanceRef();
	rkActor.SetPushTarget(rkActor.GetPositionVectorRef() + SVector3(300.0f, 0.0f, 0.0f), 0.5f);
	ASSERT_TRUE(rkActor.IsPushed());
	rk.OnHit(4, rkActor, false);
	ASSERT_EQ(rk.GetSyncQueue().size(), 1u);
	const auto& c_rkElement = rk.GetSyncQueue()[0];
	EXPECT_EQ(c_rkElement.dwVID, 7u);
	EXPECT_EQ(c_rkElement.lStartX, int32_t(rkActor.GetMapPosition().x));
	EXPECT_EQ(c_rkElement.lDestX, int32_t(rkActor.GetPushEndMapPosition().x));
	kWorld.m_kPlayer.Update();
	EXPECT_TRUE(rk.GetSyncQueue().empty()) << "the update flushes it";
	const std::vector<std::string> c_vecSent = kWorld.m_kStream.Take();
	ASSERT_EQ(c_vecSent.size(), 1u);
	EXPECT_EQ(c_vecSent[0].rfind("SyncPosition 7:", 0), 0u) << c_vecSent[0];
}

TEST(PlayerEventHandler, TheBowHandlerKeepsVIDsAndResolvesThemAtEachUse)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CInstanceBase* pkMain = kWorld.SpawnMain();
	CInstanceBase* pkWolf = kWorld.SpawnWolf(7, 200, 0);
	ASSERT_TRUE(pkMain && pkWolf);
	auto& rkBow = CPythonPlayerEventHandler::GetSingleton().GetNormalBowAttackFlyEventHandler(pkMain, pkWolf);
	EXPECT_EQ(rkBow.GetMainVID(), 1u);
	EXPECT_EQ(rkBow.GetTargetVID(), 7u);
	kWorld.m_kStream.Take();
	rkBow.OnSetFlyTarget();
	rkBow.OnShoot(2);
	EXPECT_EQ(kWorld.m_kStream.Take(), (std::vector<std::string>{"FlyTarget 7", "Shoot 2"}));
	// The target leaves: the kept VID finds nothing and nothing is sent.
	kWorld.m_kCharacters.Manager().UnregisterInstance(7);
	rkBow.OnSetFlyTarget();
	EXPECT_TRUE(kWorld.m_kStream.Take().empty());
	rkBow.SetTarget(nullptr);
	EXPECT_EQ(rkBow.GetTargetVID(), 0u);
}

TEST(PlayerEventHandler, MillisecondTimesCompareBySignedDifferenceAcrossTheWrap)
{
	struct SCase
	{
		uint32_t dwNow, dwTime;
		bool     bReached;
	};
	const SCase c_akCases[] = {
		{100, 100, true}, {101, 100, true}, {99, 100, false},
		{5, 0xFFFFFFF0u, true},			// the clock wrapped past the time
		{0xFFFFFFF0u, 5, false},		// the time lies just past the wrap
		{0x7FFFFFFFu, 0, true},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(IsTimeReached(c.dwNow, c.dwTime), c.bReached) << c.dwNow << " " << c.dwTime;
}

// The characters' frame tests the main character's swing against the others: its normal attack,
// turned to a wolf within the motion's reach, strikes it, and the hit goes out as an attack on it
// (the victim becomes the target too); a wolf beyond the reach, a player (no fight with him) and
// a main character that does not swing send no attack.
TEST(PlayerEventHandler, TheCharactersFrameSendsTheMainCharactersHitsOnAttackableVictims)
{
	struct SCase
	{
		const char* c_szName;
		bool        isWolf;
		int32_t     lX;
		bool        isSwinging;
		bool        isHit;
	};
	const SCase c_akCases[] = {
		{"a wolf in reach", true, 80, true, true},
		{"a wolf beyond the reach", true, 400, true, false},
		{"a player in reach", false, 80, true, false},
		{"no swing", true, 80, false, false},
	};
	for (const SCase& c : c_akCases)
	{
		CPlayerWorld kWorld;
		K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
		CInstanceBase* pkMain  = kWorld.SpawnMain();
		CInstanceBase* pkOther = c.isWolf ? kWorld.SpawnWolf(7, c.lX, 0) : kWorld.SpawnPlayer(7, c.lX, 0);
		ASSERT_TRUE(pkMain && pkOther) << c.c_szName;
		CPythonCharacterManager& rkManager = kWorld.m_kCharacters.Manager();
		rkManager.UpdateAll();
		pkMain->LookAt(*pkOther);
		if (c.isSwinging)
			pkMain->AttackToward(pkMain->GetRotation());
		kWorld.m_kStream.Take();
		std::vector<std::string> vecAttacks;
		for (int i = 0; i < 90; ++i)	// one and a half seconds: past the end of the motion
		{
			kWorld.m_kCharacters.Actors().Timer().Advance();
			rkManager.UpdateAll();
			for (const std::string& c_rstr : kWorld.m_kStream.Take())
				if (c_rstr.rfind("Attack ", 0) == 0)
					vecAttacks.push_back(c_rstr);
		}
		EXPECT_EQ(vecAttacks, c.isHit ? std::vector<std::string>{"Attack 0 7"} : std::vector<std::string>{}) << c.c_szName;
		EXPECT_EQ(kWorld.m_kPlayer.GetTargetVID(), c.isHit ? 7u : 0u) << c.c_szName;
	}
}
