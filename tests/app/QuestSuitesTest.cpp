// The event and quest modules in the real client: their suites over every method on the fixed
// frame clock, with the sample face in the root archive and a dialog file beside the client.
#include "ClientTestSupport.h"

#include "base/ImageFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	std::string Log() { return ReadText("syserr.txt") + ReadText("run.out"); }

	int RunSuite(const char* c_szSuite)
	{
		fs::create_directories("run/quest");
		fs::current_path("run");
		EXPECT_TRUE(BuildPacks(ReadSuiteScript(c_szSuite),
			{{"arial.ttf", ReadText("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")}})) << ReadText("run.out");
		WriteText("quest/dialog.txt", "[DELAY value;0]Dosya[WAIT]");
		return RunCommand(std::string("K4_FIXED_FRAME_MS=16 ") + K4_CLIENT_PROGRAM);
	}

	// The top left 320 x 240 of a saved JPEG (the scripts draw there; the offscreen back buffer
	// is larger) against tests/app/golden/<name>.png, every channel within the tolerance;
	// K4_UPDATE_GOLDEN=1 writes the golden instead.
	::testing::AssertionResult ShotMatchesGolden(const std::string& c_strShot, const char* c_szName, int iTolerance)
	{
		return ShotRectMatchesGolden(c_strShot, 0, 0, 320, 240, c_szName, iTolerance);
	}

	// The sample quest box over a dialog of the root archive reached through RUN_CINEMA: a shot
	// on a fixed frame (the same revealed prefix every run on the fixed clock), one when the
	// script first waits (its NEXT button), and the answers' question after the player goes on.
	const char c_szDialogSystem[] =
		"import app\n"
		"import event\n"
		"import grp\n"
		"app.Create('quest dialog', 320, 240, 1)\n"
		"app.RunPythonFile('questwindow.py')\n"
		"event.SetTextStyle('arial:12', 16)\n"
		"index = event.RegisterEventSetFromString('[RUN_CINEMA value;questdialog.txt]')\n"
		"if index < 0: raise RuntimeError('no dialog')\n"
		"box = QuestWindow(index, 10, 10, 300, 150, b'Kurt Avi')\n"
		"def shot(name):\n"
		"\tif grp.SaveScreenShotToPath('shots/' + name + '_')[0] != 1: raise RuntimeError('no shot')\n"
		"class Handler:\n"
		"\tframes = 0\n"
		"\twaits = 0\n"
		"\tend = 0\n"
		"\tdef Update(self, x, y):\n"
		"\t\tbox.Update()\n"
		"\tdef Render(self):\n"
		"\t\tbox.Render()\n"
		"\t\tself.frames += 1\n"
		"\t\tif self.frames == 30: shot('mid')\n"
		"\t\tif box.IsWaiting() and self.frames > 30:\n"
		"\t\t\tself.waits += 1\n"
		"\t\t\tif self.waits == 2: shot('wait')\n"
		"\t\t\tif self.waits == 5: box.Next()\n"
		"\t\t\tif self.waits == 8 and box.answers: print('answers: %r' % box.answers); self.end = self.frames + 3\n"
		"\t\tif self.end and self.frames == self.end: app.Exit()\n"
		"\t\tif self.frames > 2000: raise RuntimeError('the dialog never waited')\n"
		"app.SetMouseHandler(Handler())\n"
		"app.Loop()\n"
		"app.SetMouseHandler(None)\n"
		"box.Close()\n";

	std::string ShotNamed(const char* c_szPrefix)
	{
		for (const auto& c_rkEntry : fs::directory_iterator("shots"))
			if (c_rkEntry.path().filename().string().rfind(c_szPrefix, 0) == 0 && c_rkEntry.path().extension() == ".jpg")
				return c_rkEntry.path().string();
		return "";
	}
}

TEST(QuestSuites, TheEventSuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite("event_suite.py"), 0) << Log();
	const std::string c_strResult = ReadText("event-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_EQ(c_strErrors.find("event suite:"), std::string::npos) << Log();
	// The refusals said so.
	EXPECT_NE(c_strErrors.find(" !! PARSING ERROR - Syntax Error : QUESTION a;1"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find(" !! PARSING ERROR - Buffer Overflow : 1024, "), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("CPythonEventManager::SetEventHandler m_EventSetVector[iIndex=99]==NULL"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("CPythonEventManager::SetRestrictedCount m_EventSetVector[iIndex=99]==NULL"), std::string::npos) << Log();
	EXPECT_NE(c_strErrors.find("CPythonEventManager::SetLeftTimeString - \"%s\" is not a format of one number"), std::string::npos) << Log();
}

TEST(QuestSuites, TheQuestSuiteCallsEveryMethodInTheClient)
{
	EXPECT_EQ(RunSuite("quest_suite.py"), 0) << Log();
	const std::string c_strResult = ReadText("quest-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	EXPECT_EQ(ReadText("syserr.txt").find("quest suite:"), std::string::npos) << Log();
}

TEST(QuestSuites, TheSampleQuestBoxDrawsItsDialogMidTextAndAtItsWait)
{
	fs::create_directories("run/shots");
	fs::current_path("run");
	const fs::path c_kRoot = fs::path(K4_SOURCE_DIR) / "data/packsrc/root";
	ASSERT_TRUE(BuildPacks(c_szDialogSystem,
		{{"questwindow.py", ReadText((c_kRoot / "questwindow.py").string())},
		 {"questdialog.txt", ReadText((c_kRoot / "questdialog.txt").string())},
		 {"arial.ttf", ReadText("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")}})) << ReadText("run.out");
	EXPECT_EQ(RunCommand(std::string("K4_FIXED_FRAME_MS=16 ") + K4_CLIENT_PROGRAM), 0) << Log();
	EXPECT_NE(ReadText("run.out").find("answers: ['Evet', 'Hayir']"), std::string::npos) << Log();
	const std::string c_strMid = ShotNamed("mid_"), c_strWait = ShotNamed("wait_");
	ASSERT_FALSE(c_strMid.empty()) << Log();
	ASSERT_FALSE(c_strWait.empty()) << Log();
	EXPECT_TRUE(ShotMatchesGolden(c_strMid, "quest_dialog_mid", 8)) << Log();
	EXPECT_TRUE(ShotMatchesGolden(c_strWait, "quest_dialog_wait", 8)) << Log();
}
