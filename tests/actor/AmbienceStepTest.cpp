// The "STEP" ambience routine over a recording sound seam: plays only inside the range, restarts
// when the next play time has passed, forgets its time on leaving, plays only the first name, and
// measures any distance without overflow.
#include "actor/AmbienceStep.h"
#include "base/Random.h"
#include "effect/EffectClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
	// Turns each call into one text line, with the coordinates cut to whole numbers, so a test can
	// compare plays as strings. Each play returns a new voice number, which shows whether the
	// routine stored the latest one.
	class CRecordingPlayer : public IAmbienceSoundPlayer
	{
	public:
		int PlayAmbienceSound3D(float fx, float fy, float fz, const char* c_szFileName, int iPlayCount) override
		{
			m_vecPlays.push_back(std::string(c_szFileName) + " " + std::to_string(int(fx)) + " " + std::to_string(int(fy)) + " " +
			                     std::to_string(int(fz)) + " x" + std::to_string(iPlayCount));
			return m_iNextVoice++;
		}

		std::vector<std::string> m_vecPlays;
		// Starting at 5 keeps a returned voice apart from the -1 that stands for no sound: the
		// first play gives 5, the second 6.
		int                      m_iNextVoice = 5;
	};

	class AmbienceStepTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// The clock reads these members through pointers, so a test moves time by assigning
			// m_fNow. TearDown has to take the pointers back before the fixture is gone.
			SetEffectTestClock(&m_fNow, &m_fElapsed);
			// A fixed seed makes the random part of the interval the same on each run.
			SetRandomSeed(77);
			m_kAmbience.fx = 100.0f;
			m_kAmbience.fy = 200.0f;
			m_kAmbience.fz = 0.0f;
			m_kAmbience.iRange = 500;
			// With the variation below, a play at 10 sets the next time between 10 + 3 = 13 and 10
			// + 3 + 1 = 14.
			m_kAmbience.fPlayInterval = 3.0f;
			m_kAmbience.fPlayIntervalVariation = 1.0f;
			m_kAmbience.AmbienceSoundVector = {"sound/ambience/bird1.wav", "sound/ambience/bird2.wav"};
		}
		void TearDown() override { SetEffectTestClock(nullptr, nullptr); }

		// The time is set before the call because the routine reads the clock while it runs. fx
		// and fy are the listener's place; the sound stays at (100, 200, 0).
		void At(float fNow, float fx, float fy) { m_fNow = fNow; PlayAmbienceStep(m_kAmbience, fx, fy, 0.0f, &m_kPlayer); }

		float               m_fNow = 10.0f, m_fElapsed = 0.016f;
		SAmbienceStepFields m_kAmbience;
		CRecordingPlayer    m_kPlayer;
	};
}

TEST_F(AmbienceStepTest, RepeatsInsideTheRangeAfterTheIntervalWithOnlyTheFirstName)
{
	// The listener is 50 units from the sound, well inside 500. The recorded line must show the
	// sound's own place, not the listener's 250.
	At(10.0f, 100.0f, 250.0f);
	ASSERT_EQ(m_kPlayer.m_vecPlays, (std::vector<std::string>{"sound/ambience/bird1.wav 100 200 0 x1"}));
	EXPECT_EQ(m_kAmbience.iPlaySoundIndex, 5);
	EXPECT_GE(m_kAmbience.fNextPlayTime, 13.0f);
	EXPECT_LE(m_kAmbience.fNextPlayTime, 14.0f);
	// Copied, because the second play writes a new time into the field.
	const float c_fNext = m_kAmbience.fNextPlayTime;
	At(c_fNext, 100.0f, 250.0f);	// not later than the next play time yet
	EXPECT_EQ(m_kPlayer.m_vecPlays.size(), 1u);
	At(c_fNext + 0.001f, 100.0f, 250.0f);
	ASSERT_EQ(m_kPlayer.m_vecPlays.size(), 2u);
	EXPECT_EQ(m_kPlayer.m_vecPlays[1], "sound/ambience/bird1.wav 100 200 0 x1");
	EXPECT_EQ(m_kAmbience.iPlaySoundIndex, 6);
}

TEST_F(AmbienceStepTest, LeavingTheRangeForgetsTheTimeSoComingBackPlaysAtOnce)
{
	At(10.0f, 100.0f, 250.0f);
	ASSERT_EQ(m_kPlayer.m_vecPlays.size(), 1u);
	At(10.5f, 100.0f, 700.0f);	// exactly the range away: outside
	EXPECT_EQ(m_kAmbience.iPlaySoundIndex, -1);
	EXPECT_EQ(m_kAmbience.fNextPlayTime, 0.0f);
	// At 11 the old next play time, 13 at the earliest, has not come yet, so a second play proves
	// that leaving cleared it.
	At(11.0f, 100.0f, 699.5f);	// 499.5 truncates to 499: inside
	EXPECT_EQ(m_kPlayer.m_vecPlays.size(), 2u);
}

TEST_F(AmbienceStepTest, AnEmptySoundListNeverPlaysNorMovesItsTime)
{
	m_kAmbience.AmbienceSoundVector.clear();
	// A time that has already passed at both calls: only the empty list can hold the sound back,
	// and a changed value would show that the routine rescheduled.
	m_kAmbience.fNextPlayTime = 4.0f;
	At(10.0f, 100.0f, 250.0f);
	At(20.0f, 100.0f, 250.0f);
	EXPECT_TRUE(m_kPlayer.m_vecPlays.empty());
	EXPECT_EQ(m_kAmbience.fNextPlayTime, 4.0f);
	EXPECT_EQ(m_kAmbience.iPlaySoundIndex, -1);
}

TEST_F(AmbienceStepTest, DistancesBeyondAnyIntegerAndNonNumbersAreOutOfRange)
{
	struct SCase { const char* c_szName; float fx, fy; int iRange; bool bPlays; };
	const float c_fNaN = std::numeric_limits<float>::quiet_NaN();
	// The sound lies at y 200, so 3.0e9 is beyond the largest int, 2147483647, while 2.0e9 is
	// still below it and plays. Squaring 3.0e38 would exceed what a float holds. In the last row
	// the listener stands on the sound, and even distance 0 is not below -1.
	const SCase c_akCases[] = {
		{"far beyond 2^31 units", 100.0f, 3.0e38f, 500, false},
		{"a listener that is no number", c_fNaN, 250.0f, 500, false},
		{"the largest range, far away", 100.0f, 3.0e9f, std::numeric_limits<int>::max(), false},
		{"the largest range, near", 100.0f, 2.0e9f, std::numeric_limits<int>::max(), true},
		{"a negative range", 100.0f, 200.0f, -1, false},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		m_kPlayer.m_vecPlays.clear();
		m_kAmbience.iRange        = c.iRange;
		// Without this reset, a time left by an earlier row that played could silence a later one
		// and hide the range decision.
		m_kAmbience.fNextPlayTime = 0.0f;
		At(10.0f, c.fx, c.fy);
		EXPECT_EQ(m_kPlayer.m_vecPlays.size(), c.bPlays ? 1u : 0u);
	}
}
