// Time-event tables: reading pairs from a script key (bad numbers become 0) and evaluating at a time.
#include "effect/TimeEvent.h"

#include "base/TextFileLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
	// Loads the text as an in-memory script and reads one table from its top node. False means
	// either that the text did not load or that the key is missing, so the callers' texts must be
	// well formed for a false to prove a missing key.
	bool ReadTable(const std::string& c_rstrText, TTimeEventTableFloat* pkTable)
	{
		CTextFileLoader kLoader;
		if (!kLoader.LoadFromMemory("table.txt", c_rstrText.data(), uint32_t(c_rstrText.size())))
			return false;
		kLoader.SetTopNode();
		return ReadTimeEventTable(kLoader, "timeeventalpha", pkTable);
	}
}

TEST(TimeEvent, ReadsPairsAndTurnsBadNumbersIntoZero)
{
	TTimeEventTableFloat kTable;
	// Nine values make four pairs and a leftover 7. "0.5x" keeps its leading number, while "nan",
	// "inf", "-inf", "abc" and 1e40, which is too large for a float, each become 0.
	ASSERT_TRUE(ReadTable("List TimeEventAlpha\n{\n0 0.5x\nnan inf\n-inf 1e40\nabc 0.25\n7\n}\n", &kTable));
	ASSERT_EQ(kTable.size(), 4u);	// the odd last value is dropped
	const float c_afExpected[4][2] = {{0, 0.5f}, {0, 0}, {0, 0}, {0, 0.25f}};
	for (size_t i = 0; i < 4; ++i)
	{
		EXPECT_EQ(kTable[i].m_fTime, c_afExpected[i][0]) << i;
		EXPECT_EQ(kTable[i].m_Value, c_afExpected[i][1]) << i;
	}

	// An empty list counts as found, and it clears the four pairs left from the read above.
	EXPECT_TRUE(ReadTable("List TimeEventAlpha\n{\n}\n", &kTable));
	EXPECT_TRUE(kTable.empty());
	kTable.push_back({1, 1});
	EXPECT_FALSE(ReadTable("Other 1\n", &kTable));
	EXPECT_EQ(kTable.size(), 1u);	// a missing key leaves the table
}

TEST(TimeEvent, EvaluatesAtTheEdgesExactTimesAndBetween)
{
	// Two points share time 1, which makes a jump from 1 to 5. Time 1.5 lies halfway between the
	// later of them and (2, 3), so it gives 4.
	const TTimeEventTableFloat c_kTable = {{0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 5.0f}, {2.0f, 3.0f}};
	struct SCase { const char* c_szName; float fTime; float fExpected; };
	const SCase c_akCases[] = {
		{"before the first", -1.0f, 0.0f},
		{"at the first", 0.0f, 0.0f},
		{"between", 0.25f, 0.25f},
		{"an exact time takes the first of its run", 1.0f, 1.0f},
		{"after a run interpolates from its last", 1.5f, 4.0f},
		{"at the last", 2.0f, 3.0f},
		{"after the last", 9.0f, 3.0f},
		{"not a number gives the first", std::numeric_limits<float>::quiet_NaN(), 0.0f},
	};
	for (const SCase& c : c_akCases)
		EXPECT_FLOAT_EQ(EvaluateTimeEvent(c_kTable, c.fTime), c.fExpected) << c.c_szName;

	EXPECT_EQ(EvaluateTimeEvent({}, 1.0f), 0.0f);
	EXPECT_EQ(EvaluateTimeEvent({{5.0f, 7.0f}}, 0.0f), 7.0f);
	EXPECT_EQ(EvaluateTimeEvent({{5.0f, 7.0f}}, std::numeric_limits<float>::quiet_NaN()), 7.0f);
}
