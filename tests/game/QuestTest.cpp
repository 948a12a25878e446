// The quest list: insertion order, the holder operations the quest-info packet drives (begin,
// update by flag, end), the clock over whole game seconds on a fixed clock, and the icon names
// that may not leave the quest icon folder.
#include "base/Timer.h"
#include "game/PythonQuest.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
	using SQuestInstance = CPythonQuest::SQuestInstance;

	// Game seconds that move one whole second per step, from 0.
	class QuestTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			platform::SetFixedFrameStep(1000);
			m_pkTimer = std::make_unique<CTimer>();
		}
		void TearDown() override
		{
			m_pkTimer.reset();
			platform::SetFixedFrameStep(0);
		}
		void Seconds(int iCount)
		{
			for (int i = 0; i < iCount; ++i)
				platform::AdvanceFixedFrameClock();
		}
		std::vector<uint32_t> Order() const
		{
			std::vector<uint32_t> vec;
			for (size_t i = 0; i < m_kQuests.GetQuestCount(); ++i)
				vec.push_back(m_kQuests.GetQuestInstanceByPosition(i)->dwIndex);
			return vec;
		}
		static SQuestInstance Quest(uint32_t dwIndex, const char* c_szTitle, int32_t iClock = -1)
		{
			SQuestInstance k;
			k.dwIndex = dwIndex;
			k.strTitle = c_szTitle;
			k.iClockValue = iClock;
			return k;
		}

		std::unique_ptr<CTimer> m_pkTimer;
		CPythonQuest            m_kQuests;
	};
}

TEST_F(QuestTest, TheClockCountsWholeGameSecondsFromItsStart)
{
	Seconds(100);
	m_kQuests.BeginQuest(Quest(1, "Kurtlar", 60));
	EXPECT_EQ(m_kQuests.GetQuestInstanceByPosition(0)->iStartTime, 100);
	Seconds(10);
	EXPECT_EQ(m_kQuests.GetQuestLastTime(0), 50);
	Seconds(60);
	EXPECT_EQ(m_kQuests.GetQuestLastTime(0), -10);	// over: negative, not clamped

	// A counter change keeps the start; a clock value restarts it.
	SQuestInstance kCounter;
	kCounter.dwIndex = 1;
	kCounter.iCounterValue = 4;
	m_kQuests.UpdateQuest(kCounter, CPythonQuest::QUEST_FIELD_COUNTER_VALUE);
	EXPECT_EQ(m_kQuests.GetQuestLastTime(0), -10);
	EXPECT_EQ(m_kQuests.GetQuestInstanceByPosition(0)->iCounterValue, 4);
	EXPECT_EQ(m_kQuests.GetQuestInstanceByPosition(0)->strTitle, "Kurtlar");
	SQuestInstance kClock;
	kClock.dwIndex = 1;
	kClock.iClockValue = 30;
	m_kQuests.UpdateQuest(kClock, CPythonQuest::QUEST_FIELD_CLOCK_VALUE);
	EXPECT_EQ(m_kQuests.GetQuestLastTime(0), 30);
	EXPECT_EQ(m_kQuests.GetQuestInstanceByPosition(0)->iCounterValue, 4);

	// No clock: 0 whatever the time.
	m_kQuests.BeginQuest(Quest(2, "Saatsiz", -1));
	Seconds(5);
	EXPECT_EQ(m_kQuests.GetQuestLastTime(1), 0);
	EXPECT_EQ(m_kQuests.GetQuestLastTime(2), 0);	// no such position
}

TEST_F(QuestTest, RecordsKeepTheirOrderAndAReAddedOneGoesLast)
{
	m_kQuests.BeginQuest(Quest(7, "a"));
	m_kQuests.BeginQuest(Quest(8, "b"));
	m_kQuests.BeginQuest(Quest(9, "c"));
	EXPECT_EQ(Order(), (std::vector<uint32_t>{7, 8, 9}));
	m_kQuests.BeginQuest(Quest(7, "a2"));
	EXPECT_EQ(Order(), (std::vector<uint32_t>{8, 9, 7}));
	EXPECT_EQ(m_kQuests.GetQuestInstanceByPosition(2)->strTitle, "a2");

	// An update keeps the place and sets only non-empty texts; one for a missing index makes it.
	SQuestInstance kUpdate;
	kUpdate.dwIndex = 8;
	kUpdate.strClockName = "Sure";
	m_kQuests.UpdateQuest(kUpdate, 0);
	EXPECT_EQ(Order(), (std::vector<uint32_t>{8, 9, 7}));
	EXPECT_EQ(m_kQuests.GetQuestInstanceByPosition(0)->strTitle, "b");
	EXPECT_EQ(m_kQuests.GetQuestInstanceByPosition(0)->strClockName, "Sure");
	kUpdate.dwIndex = 20;
	kUpdate.strIconFileName = "quest_1.tga";
	m_kQuests.UpdateQuest(kUpdate, 0);
	EXPECT_EQ(Order(), (std::vector<uint32_t>{8, 9, 7, 20}));
	EXPECT_EQ(m_kQuests.GetQuestInstanceByPosition(3)->strIconFileName, "quest_1.tga");
	EXPECT_EQ(m_kQuests.GetQuestInstanceByPosition(3)->iClockValue, 0);

	// End: the ones behind move up; an unknown index changes nothing.
	m_kQuests.EndQuest(9);
	m_kQuests.EndQuest(1234);
	EXPECT_EQ(Order(), (std::vector<uint32_t>{8, 7, 20}));
	EXPECT_TRUE(m_kQuests.IsQuest(20));
	EXPECT_FALSE(m_kQuests.IsQuest(9));
	EXPECT_EQ(m_kQuests.GetQuestInstancePtr(9), nullptr);
	m_kQuests.SetQuestTitle(9, "x");	// nothing to set
	EXPECT_EQ(m_kQuests.GetQuestCount(), 3u);
	m_kQuests.MakeQuest(8);
	EXPECT_EQ(Order(), (std::vector<uint32_t>{7, 20, 8}));
	EXPECT_EQ(m_kQuests.GetQuestInstanceByPosition(2)->strTitle, "");
	m_kQuests.Clear();
	EXPECT_EQ(m_kQuests.GetQuestCount(), 0u);
	EXPECT_EQ(m_kQuests.GetQuestInstanceByPosition(0), nullptr);
}

TEST(QuestIcon, NamesThatWouldLeaveTheIconFolderGiveTheDefaultScroll)
{
	const struct { const char* c_szName; const char* c_szResource; } c_akCases[] =
	{
		{"", "season1/icon/scroll_open.tga"},
		{"scroll_1.tga", "d:/vesk work/ui/game/quest/questicon/scroll_1.tga"},
		{"../../../etc/passwd", "season1/icon/scroll_open.tga"},
		{"sub/icon.tga", "season1/icon/scroll_open.tga"},
		{"sub\\icon.tga", "season1/icon/scroll_open.tga"},
		{"a..tga", "season1/icon/scroll_open.tga"},
		{"/abs.tga", "season1/icon/scroll_open.tga"},
	};
	for (const auto& c_rk : c_akCases)
		EXPECT_EQ(CPythonQuest::GetIconResourceName(c_rk.c_szName), c_rk.c_szResource) << c_rk.c_szName;
}
