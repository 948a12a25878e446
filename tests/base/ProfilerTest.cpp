/*
 * Checks how profiler steps are gathered into one row per zone name address, and when they also
 * reach the slow-frame table. Steps come in directly through ProfAccumulateStep or from a
 * ProfileScope that ends. The tables keep their content between tests, so the fixture empties them
 * before each one.
 */
#include "base/Profiler.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{
	struct SProfilerFixture : testing::Test
	{
		void SetUp() override    { ClearProfileZones(); ClearSlowFrameSteps(); SetProfilerEnabled(true, true); }
		void TearDown() override { SetProfilerEnabled(false, false); SetSlowFrameThresholdMs(0); ClearProfileZones(); }
	};
}

TEST_F(SProfilerFixture, ZonesAreRowsByNameAddress)
{
	static const char a[] = "Pack::Get";
	static const char b[] = "Pack::Get";	// equal text, another object: another row
	ProfAccumulateStep(a, 5);
	ProfAccumulateStep(a, 7);
	ProfAccumulateStep(b, 1);
	ASSERT_EQ(GetProfileZoneCount(), 2u);
	EXPECT_EQ(GetProfileZones()[0].qwTicks, 12u);
	EXPECT_EQ(GetProfileZones()[0].dwCalls, 2u);
	EXPECT_EQ(GetProfileZones()[1].c_szName, b);
}

TEST_F(SProfilerFixture, FullTableDropsNewNamesOnly)
{
	// Static because a row keeps the address of its name, and the rows outlive this function until
	// TearDown clears them.
	static std::string names[PROFILE_TABLE_ROWS + 1];
	for (int i = 0; i <= PROFILE_TABLE_ROWS; ++i)
	{
		names[i] = "z" + std::to_string(i);
		ProfAccumulateStep(names[i].c_str(), 1);
	}
	EXPECT_EQ(GetProfileZoneCount(), static_cast<uint32_t>(PROFILE_TABLE_ROWS));
	ProfAccumulateStep(names[0].c_str(), 1);
	EXPECT_EQ(GetProfileZones()[0].dwCalls, 2u);
}

TEST_F(SProfilerFixture, ScopeRecordsOnlyWhereTheProfilerIsOn)
{
	static const char zone[] = "Net::Recv";
	{
		// The inner block ends the scope, and so records it, before the rows are counted.
		ProfileScope scope(zone);
	}
	std::thread([] { ProfileScope scope(zone); }).join();	// a worker's own flag is off
	ASSERT_EQ(GetProfileZoneCount(), 1u);
	EXPECT_EQ(GetProfileZones()[0].dwCalls, 1u);
}

TEST_F(SProfilerFixture, SlowFrameTableFilledOnlyWithAThreshold)
{
	static const char zone[] = "UI::Update";
	ProfAccumulateStep(zone, 3);
	EXPECT_EQ(GetSlowFrameStepCount(), 0u);
	SetSlowFrameThresholdMs(40);
	ProfAccumulateStep(zone, 3);
	EXPECT_EQ(GetSlowFrameStepCount(), 1u);
}
