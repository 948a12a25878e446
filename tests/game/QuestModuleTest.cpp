// The quest module over a filled list in the test program's interpreter: the records by
// position, the icon as a live image-resource handle (the quest folder's file, the default scroll
// for an empty name and for names that would leave the folder), the clock read on a fixed clock,
// and the errors.
#include "ScriptTestEnvironment.h"
#include "tests/graphics/ImageTestSupport.h"

#include "base/Timer.h"
#include "game/PythonQuest.h"
#include "graphics/GraphicImage.h"
#include "platform/Time.h"
#include "script/PythonHandles.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
	class QuestModuleTest : public imagetest::CImageTest
	{
	protected:
		void SetUp() override
		{
			k4test::Launcher();
			imagetest::CImageTest::SetUp();
			platform::SetFixedFrameStep(1000);
			m_pkTimer = std::make_unique<CTimer>();
			imagetest::WriteBytes("d:/vesk work/ui/game/quest/questicon/kurt.tga",
				WriteImage(imagetest::Solid(8, 8, 0xFF20C040), IMAGE_WRITE_TGA));
			imagetest::WriteBytes("season1/icon/scroll_open.tga", WriteImage(imagetest::Solid(8, 8, 0xFFC0A040), IMAGE_WRITE_TGA));
			m_pkQuests = std::make_unique<CPythonQuest>();
		}
		void TearDown() override
		{
			m_pkQuests.reset();	// its icons go back before the resources
			m_pkTimer.reset();
			platform::SetFixedFrameStep(0);
			imagetest::CImageTest::TearDown();
		}
		static CPythonQuest::SQuestInstance Quest(uint32_t dwIndex, const char* c_szTitle, const char* c_szIcon, int32_t iClock)
		{
			CPythonQuest::SQuestInstance k;
			k.dwIndex = dwIndex;
			k.strTitle = c_szTitle;
			k.strIconFileName = c_szIcon;
			k.strClockName = "Sure";
			k.strCounterName = "Kurt";
			k.iClockValue = iClock;
			k.iCounterValue = 3;
			return k;
		}
		static long long Long(const char* c_szExpression)
		{
			EXPECT_TRUE(k4test::Run(std::string("value = ") + c_szExpression)) << c_szExpression;
			return std::stoll(k4test::Global("value"));
		}

		std::unique_ptr<CTimer>       m_pkTimer;
		std::unique_ptr<CPythonQuest> m_pkQuests;
	};
}

TEST_F(QuestModuleTest, RecordsAreReadByPositionWithTheirIconAsAHandle)
{
	for (int i = 0; i < 100; ++i)
		platform::AdvanceFixedFrameClock();
	m_pkQuests->BeginQuest(Quest(7, "Kurtlar", "kurt.tga", 60));
	m_pkQuests->BeginQuest(Quest(8, "Varsayilan", "", -1));
	m_pkQuests->BeginQuest(Quest(9, "Kacak", "../../kurt.tga", 5));
	ASSERT_TRUE(k4test::Run("import quest\n"
	                        "count = quest.GetQuestCount()\n"
	                        "data = quest.GetQuestData(0)\n"
	                        "index = quest.GetQuestIndex(1)\n"
	                        "last = quest.GetQuestLastTime(0)\n"
	                        "noclock = quest.GetQuestLastTime(1)\n"));
	EXPECT_EQ(k4test::Global("count"), "3");
	EXPECT_EQ(k4test::Global("index"), "8");
	EXPECT_EQ(k4test::Global("last"), "('Sure', 60)");
	EXPECT_EQ(k4test::Global("noclock"), "('Sure', 0)");
	ASSERT_TRUE(k4test::Run("title, icon, counterName, counterValue = data"));
	EXPECT_EQ(k4test::Global("title"), "Kurtlar");
	EXPECT_EQ(k4test::Global("counterName"), "Kurt");
	EXPECT_EQ(k4test::Global("counterValue"), "3");

	// The handles name image resources of the table: the quest folder's icon, and the default
	// scroll both for no name and for a name that would leave the folder.
	const uint64_t c_qwKurt    = uint64_t(Long("quest.GetQuestData(0)[1]"));
	const uint64_t c_qwDefault = uint64_t(Long("quest.GetQuestData(1)[1]"));
	EXPECT_EQ(uint64_t(Long("quest.GetQuestData(2)[1]")), c_qwDefault);
	EXPECT_EQ(uint64_t(Long("quest.GetQuestData(0)[1]")), c_qwKurt);	// the same handle again
	CGraphicImage* pkKurt = static_cast<CGraphicImage*>(ResolveScriptHandle(c_qwKurt, SCRIPT_HANDLE_IMAGE_RESOURCE));
	ASSERT_NE(pkKurt, nullptr);
	EXPECT_EQ(pkKurt, CGraphicImage::Find("d:/vesk work/ui/game/quest/questicon/kurt.tga"));
	EXPECT_EQ(ResolveScriptHandle(c_qwDefault, SCRIPT_HANDLE_IMAGE_RESOURCE), CGraphicImage::Find("season1/icon/scroll_open.tga"));
	EXPECT_EQ(ResolveScriptHandle(c_qwKurt, SCRIPT_HANDLE_IMAGE), nullptr);	// not an image instance

	// The clock ten seconds on.
	for (int i = 0; i < 10; ++i)
		platform::AdvanceFixedFrameClock();
	EXPECT_EQ(Long("quest.GetQuestLastTime(0)[1]"), 50);
	EXPECT_EQ(Long("quest.GetQuestLastTime(2)[1]"), -5);

	// Errors: a position outside the list, a mistyped or missing argument.
	ASSERT_TRUE(k4test::Run("def error(f, *args):\n"
	                        "\ttry:\n"
	                        "\t\tf(*args)\n"
	                        "\texcept Exception as e:\n"
	                        "\t\treturn type(e).__name__ + ': ' + str(e)\n"
	                        "\treturn 'none'\n"
	                        "errors = [error(quest.GetQuestData, 3), error(quest.GetQuestIndex, -1), error(quest.GetQuestLastTime, 'x'),"
	                        " error(quest.GetQuestData)]\n"));
	EXPECT_EQ(k4test::Global("errors"), "['RuntimeError: Failed to find quest by index 3', 'RuntimeError: Failed to find quest by index -1', "
	                                    "'TypeError: bad argument type for built-in operation', "
	                                    "'TypeError: bad argument type for built-in operation']");

	// Clear empties the list; Destroy also lets the icons go, and their handles go stale.
	ASSERT_TRUE(k4test::Run("quest.Clear()\ncount = quest.GetQuestCount()"));
	EXPECT_EQ(k4test::Global("count"), "0");
	EXPECT_NE(ResolveScriptHandle(c_qwKurt, SCRIPT_HANDLE_IMAGE_RESOURCE), nullptr);
	m_pkQuests->Destroy();
	EXPECT_EQ(ResolveScriptHandle(c_qwKurt, SCRIPT_HANDLE_IMAGE_RESOURCE), nullptr);
}
