/*
 * Tests the frame timer and the server clock that follows it. Fixed steps make exact totals
 * possible, while the real-time test can only set an upper bound.
 */
#include "base/Timer.h"

#include <gtest/gtest.h>

TEST(Timer, FixedStepAlternates17And16)
{
	CTimer timer;
	timer.SetFixedStep();
	// Two steps add 17 + 16 = 33, so the totals run 17, 33, 50.
	const uint32_t c_adwTotal[]   = {17, 33, 50, 66, 83};
	const uint32_t c_adwElapsed[] = {17, 16, 17, 16, 17};
	for (int i = 0; i < 5; ++i)
	{
		timer.Advance();
		EXPECT_EQ(timer.GetMilliseconds(), c_adwTotal[i]) << i;
		EXPECT_EQ(timer.GetElapsedMillisecond(), c_adwElapsed[i]) << i;
		EXPECT_FLOAT_EQ(timer.GetSeconds(), c_adwTotal[i] / 1000.0f) << i;
	}
}

TEST(Timer, ResetRestartsGameTimeOnly)
{
	CTimer timer;
	timer.SetFixedStep();
	timer.Advance();
	timer.Advance();
	timer.ResetTime();
	EXPECT_EQ(timer.GetMilliseconds(), 0u);
	// After the reset the first step is 17 again, and the adjustment adds to it: 17 + 500 = 517.
	timer.Advance();
	EXPECT_EQ(timer.GetMilliseconds(), 17u);
	timer.AdjustTime(500);
	EXPECT_EQ(timer.GetMilliseconds(), 517u);
}

TEST(Timer, RealTimeFirstFrameHasNoElapsedTime)
{
	CTimer timer;
	EXPECT_TRUE(timer.IsRealTime());
	timer.Advance();
	EXPECT_LE(timer.GetElapsedMillisecond(), 5u);
}

TEST(ServerClock, ZeroIsIgnoredAndTimeFollowsTheTimer)
{
	CTimer timer;
	timer.SetFixedStep();
	SetServerTime(1000);
	timer.Advance();	// +17
	EXPECT_EQ(GetServerMillisecond(), 1017u);
	SetServerTime(0);
	EXPECT_EQ(GetServerMillisecond(), 1017u);
}
