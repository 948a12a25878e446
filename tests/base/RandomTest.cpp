#include "base/Random.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

TEST(ParkMiller, MinimalStandardSequence)
{
	// The generator's published check: from seed 1 the 10000th value is 1043618065.
	SetRandomSeed(1);
	EXPECT_EQ(ParkMillerRandom(), 16807);
	EXPECT_EQ(ParkMillerRandom(), 282475249);
	SetRandomSeed(1);
	int32_t iValue = 0;
	for (int i = 0; i < 10000; ++i)
		iValue = ParkMillerRandom();
	EXPECT_EQ(iValue, 1043618065);
}

TEST(ParkMiller, StatesOutsideTheCycleStickAtTheModulus)
{
	for (int32_t iSeed : {0, 2147483647})
	{
		SetRandomSeed(iSeed);
		for (int i = 0; i < 5; ++i)
			EXPECT_EQ(ParkMillerRandom(), 2147483647) << "seed " << iSeed;
	}
}

TEST(ParkMiller, NegativeSeedStillGivesPositiveValues)
{
	SetRandomSeed(-123456789);
	for (int i = 0; i < 1000; ++i)
		ASSERT_GT(ParkMillerRandom(), 0);
}

TEST(ParkMiller, ConcurrentStepsLoseNoStep)
{
	// Four threads draw 10000 values each; together they must be exactly the first 40000 values
	// of the sequence, each once.
	constexpr int c_iThreads = 4, c_iDraws = 10000;
	SetRandomSeed(42);
	std::set<int32_t> kExpected;
	for (int i = 0; i < c_iThreads * c_iDraws; ++i)
		kExpected.insert(ParkMillerRandom());
	int32_t iLast = ParkMillerRandom();

	SetRandomSeed(42);
	std::vector<std::vector<int32_t>> kDrawn(c_iThreads);
	std::vector<std::thread> kThreads;
	for (int t = 0; t < c_iThreads; ++t)
		kThreads.emplace_back([&kDrawn, t] {
			for (int i = 0; i < c_iDraws; ++i)
				kDrawn[t].push_back(ParkMillerRandom());
		});
	for (std::thread& rkThread : kThreads)
		rkThread.join();
	std::set<int32_t> kGot;
	for (const auto& c_rkList : kDrawn)
		kGot.insert(c_rkList.begin(), c_rkList.end());
	EXPECT_EQ(kGot, kExpected);
	EXPECT_EQ(ParkMillerRandom(), iLast);
}

TEST(RandomRange, StaysWithinBothEnds)
{
	SetRandomSeed(7);
	for (int i = 0; i < 100; ++i)
		ASSERT_EQ(RandomRange(4, 4), 4u);
	bool abSeen[6] = {};
	for (int i = 0; i < 2000; ++i)
	{
		uint32_t dwValue = RandomRange(10, 15);
		ASSERT_GE(dwValue, 10u);
		ASSERT_LE(dwValue, 15u);
		abSeen[dwValue - 10] = true;
	}
	for (bool bSeen : abSeen)
		EXPECT_TRUE(bSeen);
	// The rule itself: low + value mod span.
	SetRandomSeed(1);
	EXPECT_EQ(RandomRange(100, 199), 100u + 16807u % 100u);
	// The whole unsigned range does not divide by zero.
	SetRandomSeed(1);
	EXPECT_EQ(RandomRange(0, 0xFFFFFFFFu), 16807u);
}

TEST(RandomFloatRange, NeverReachesTheUpperBound)
{
	SetRandomSeed(1);
	EXPECT_FLOAT_EQ(RandomFloatRange(0.0f, 2.0f), 16807.0f / 2147483648.0f * 2.0f);
	// From this seed the next value is 2147483646, which rounds to 2^31 in single precision:
	// computed there, the result would be exactly the upper bound.
	SetRandomSeed(739806647);
	float fValue = RandomFloatRange(1.0f, 2.0f);
	EXPECT_GE(fValue, 1.0f);
	EXPECT_LT(fValue, 2.0f);
	SetRandomSeed(739806647);
	EXPECT_EQ(ParkMillerRandom(), 2147483646);
	for (int i = 0; i < 10000; ++i)
	{
		float f = RandomFloatRange(-3.0f, 5.0f);
		ASSERT_GE(f, -3.0f);
		ASSERT_LT(f, 5.0f);
	}
}
