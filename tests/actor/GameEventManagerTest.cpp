// The game event manager: the centre kept in drawing form, and screen-waving events setting the
// script camera's shake only within the affecting range (the edge included).
#include "actor/ActorInstanceInterface.h"
#include "actor/GameEventManager.h"

#include "base/Timer.h"
#include "graphics/PythonGraphic.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
	// An actor that only stands somewhere.
	class CStandingActor : public IActorInstance
	{
	public:
		// The position is stored as given, so the tests pass it in drawing form with y already
		// negated.
		explicit CStandingActor(const SVector3& c_rkPosition) { SetPosition(c_rkPosition); }
		uint32_t GetType() const override { return ACTOR_TYPE_ID; }
		bool     TestCollision(const SMovingSphere&) override { return false; }
		uint32_t GetVirtualID() override { return 1; }
	};

	// The fields of a screen-waving motion event.
	struct SWavingEvent
	{
		// Counted in seconds, while the clock runs in milliseconds: 0.5 moves the end time from
		// 5000 to 5500.
		float fDuringTime     = 0.0f;
		int   iPower          = 0;
		int   iAffectingRange = 0;
	};

	class GameEventManagerTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			m_kTimer.SetFixedStep();
			// With the clock set to 5000, each end time can be written as a plain number: 5000
			// plus the duration in milliseconds.
			m_kTimer.AdjustTime(5000);
			// The shake is static state shared by all tests, so it is cleared here and again in
			// TearDown.
			CPythonGraphic::SetScreenShake(0, 0);
			m_kEvents.SetCenterPosition(100.0f, 200.0f, 10.0f);	// kept as (100, -200, 10)
		}
		void TearDown() override { CPythonGraphic::SetScreenShake(0, 0); }

		CTimer            m_kTimer;
		CGameEventManager m_kEvents;
	};

	TEST_F(GameEventManagerTest, CentreIsKeptWithItsYNegated)
	{
		float x = 0.0f, y = 0.0f, z = 0.0f;
		m_kEvents.GetCenterPosition(&x, &y, &z);
		EXPECT_EQ(x, 100.0f);
		EXPECT_EQ(y, -200.0f);
		EXPECT_EQ(z, 10.0f);
		// An update must leave the stored centre alone; negating y a second time would bring back
		// 200.
		m_kEvents.Update();
		m_kEvents.GetCenterPosition(&x, &y, &z);
		EXPECT_EQ(y, -200.0f);
	}

	TEST_F(GameEventManagerTest, ScreenWavingShakesOnlyWithinTheRange)
	{
		struct SCase { const char* c_szName; float x, y, z, fRange; bool bShakes; };
		// The centre is (100, -200, 10). The mirror point has y = 200 and so lies 400 units away,
		// well outside its range of 50, which shows that the event position is taken in drawing
		// form.
		const SCase c_akCases[] = {
			{"at the centre", 100.0f, -200.0f, 10.0f, 1.0f, true},
			{"inside", 130.0f, -160.0f, 10.0f, 100.0f, true},
			{"at the edge", 130.0f, -160.0f, 10.0f, 50.0f, true},	// 30, 40, 0 away: exactly 50
			{"just outside", 130.0f, -160.0f, 10.0f, 49.9f, false},
			{"far away", 5000.0f, -200.0f, 10.0f, 1000.0f, false},
			{"in game form it is the mirror point", 100.0f, 200.0f, 10.0f, 50.0f, false},
			{"a non-finite range", 100.0f, -200.0f, 10.0f, std::numeric_limits<float>::quiet_NaN(), false},
		};
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			// Zero for both values marks an untouched shake, so a case out of range can be told
			// from one that was set.
			CPythonGraphic::SetScreenShake(0, 0);
			m_kEvents.ProcessEventScreenWaving(c.x, c.y, c.z, 1.5f, 7, c.fRange);
			// A duration of 1.5 s gives 5000 + 1500 = 6500.
			EXPECT_EQ(CPythonGraphic::GetShakeEndTime(), c.bShakes ? 6500u : 0u);
			EXPECT_EQ(CPythonGraphic::GetShakePower(), c.bShakes ? 7 : 0);
		}
	}

	TEST_F(GameEventManagerTest, NegativeOrNonFiniteDurationEndsTheShakeNow)
	{
		// All three durations count as zero, so the end time is the current 5000. The power is
		// still written, which shows that the event was in range and was processed.
		for (float fDuring : {-2.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()})
		{
			CPythonGraphic::SetScreenShake(0, 0);
			m_kEvents.ProcessEventScreenWaving(100.0f, -200.0f, 10.0f, fDuring, 7, 50.0f);
			EXPECT_EQ(CPythonGraphic::GetShakeEndTime(), 5000u) << fDuring;
			EXPECT_EQ(CPythonGraphic::GetShakePower(), 7) << fDuring;
		}
	}

	TEST_F(GameEventManagerTest, ApplyScreenWavingMeasuresTheActorAgainstTheEventsRange)
	{
		struct SCase { const char* c_szName; SVector3 v3Actor; int iRange; bool bShakes; };
		// The edge cases repeat the 30, 40, 0 offset, 50 units long. The actor at 60100 is exactly
		// 60000 from the centre, and 60000 squared is 3600000000, more than a signed 32-bit
		// integer holds. In the last case the distance is just under 2000000000, within the range
		// of 2147483647.
		const SCase c_akCases[] = {
			{"range 0 on the centre", SVector3(100.0f, -200.0f, 10.0f), 0, true},
			{"range 0 one unit off", SVector3(101.0f, -200.0f, 10.0f), 0, false},
			{"on the edge", SVector3(130.0f, -160.0f, 10.0f), 50, true},
			{"a unit beyond the edge", SVector3(131.0f, -160.0f, 10.0f), 50, false},
			{"a range whose square needs 64 bits", SVector3(60100.0f, -200.0f, 10.0f), 60000, true},
			{"the largest range", SVector3(2.0e9f, -200.0f, 10.0f), std::numeric_limits<int>::max(), true},
		};
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			CPythonGraphic::SetScreenShake(0, 0);
			CStandingActor kActor(c.v3Actor);
			m_kEvents.ApplyScreenWaving(kActor, SWavingEvent{0.5f, 30, c.iRange});
			EXPECT_EQ(CPythonGraphic::GetShakeEndTime(), c.bShakes ? 5500u : 0u);
			EXPECT_EQ(CPythonGraphic::GetShakePower(), c.bShakes ? 30 : 0);
		}
	}

	TEST_F(GameEventManagerTest, AFarActorLeavesARunningShakeAlone)
	{
		CStandingActor kNear(SVector3(100.0f, -200.0f, 10.0f));
		CStandingActor kFar(SVector3(9000.0f, -200.0f, 10.0f));
		// The shake runs until 5000 + 2000 = 7000.
		m_kEvents.ApplyScreenWaving(kNear, 2.0f, 12, 100);
		ASSERT_EQ(CPythonGraphic::GetShakeEndTime(), 7000u);
		// Had this event been applied, the end would be 5500 and the power 40.
		m_kEvents.ApplyScreenWaving(kFar, 0.5f, 40, 100);
		EXPECT_EQ(CPythonGraphic::GetShakeEndTime(), 7000u);
		EXPECT_EQ(CPythonGraphic::GetShakePower(), 12);
		// A later event in range restarts it with its own values.
		m_kEvents.ApplyScreenWaving(kNear, 0.25f, 3, 100);
		// The new end, 5000 + 250, lies before the old 7000: an event in range replaces the
		// running shake even when that shortens or weakens it.
		EXPECT_EQ(CPythonGraphic::GetShakeEndTime(), 5250u);
		EXPECT_EQ(CPythonGraphic::GetShakePower(), 3);
	}
}
