// The test server's "quest" scenario against the client over a real loopback connection, with
// the sample's quest box and quest part (data/packsrc/root/questwindow.py, quests.py) as the GAME
// window's scripts: the dialogs open and run, the box answers, and the scenario passes when every
// answer and pong arrived byte for byte and nothing else was sent.
#include "GameStreamTestSupport.h"

#include "stream/PythonNetworkStream.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "game/PythonEventManager.h"
#include "game/PythonPlayer.h"
#include "game/PythonQuest.h"
#include "net/SecureChannel.h"
#include "platform/Time.h"
#include "tools/testserver/Scenario.h"
#include "tests/net/TrustedServer.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
	std::string SourceText(const char* c_szPath)
	{
		std::ifstream kFile(std::filesystem::path(K4_SOURCE_DIR) / c_szPath, std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(kFile)), std::istreambuf_iterator<char>());
	}

	// The sample's modules loaded as the sample's main script loads them, in a run with a frame
	// limit (where the quest box answers by itself), and a GAME window that notes every call and
	// hands it to the quest part.
	const char c_szGameWindow[] = R"(
import sys
__COMMAND_LINE__ = '--frames 1000'
def load_sample(name, text):
    module = type(sys)(name)
    sys.modules[name] = module
    exec(compile(text, name + '.py', 'exec'), module.__dict__)
    return module
load_sample('questwindow', questwindow_text)
quests = load_sample('quests', quests_text)
game_calls = []
class Game:
    def __getattr__(self, attr):
        if attr.startswith('__'):
            raise AttributeError(attr)
        def call(*args):
            game_calls.append('%s%r' % (attr, args))
            quests.OnGameCall(attr, args)
        return call
game = Game()
quests.Open()
)";
}

TEST(GameQuestScenario, TheClientPassesTheQuestScenario)
{
	CPythonPlayer        kPlayer;
	CTimer               kTimer;
	CUldaPackManager     kPacks;	// loose files of this test's folder
	CPythonEventManager  kEvents;
	CPythonQuest         kQuests;
	CPythonNetworkStream kStream;
	{
		std::ofstream kCinema("questcinema.txt", std::ios::binary);
		kCinema << SourceText("data/packsrc/root/questcinema.txt");
	}
	PyObject* poMain = k4test::Launcher().GetMainDict();
	PyObject* poWindowText = PyUnicode_FromString(SourceText("data/packsrc/root/questwindow.py").c_str());
	PyObject* poQuestsText = PyUnicode_FromString(SourceText("data/packsrc/root/quests.py").c_str());
	PyDict_SetItemString(poMain, "questwindow_text", poWindowText);
	PyDict_SetItemString(poMain, "quests_text", poQuestsText);
	Py_XDECREF(poWindowText);
	Py_XDECREF(poQuestsText);
	ASSERT_TRUE(k4test::Run(c_szGameWindow));
	kStream.SetRecvBufferSize(256 * 1024);
	kStream.SetSendBufferSize(65536);
	kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, PyDict_GetItemString(poMain, "game"));
	PyObject* poUpdate = PyObject_GetAttrString(PyDict_GetItemString(poMain, "quests"), "Update");
	ASSERT_NE(poUpdate, nullptr);

	const k4test::SScenarioRun c_kRun = k4test::PlayScenario(kStream, "quest.scenario", [&]
	{
		kTimer.Advance();
		PyObject* poResult = PyObject_CallNoArgs(poUpdate);
		if (!poResult)
			PyErr_Print();
		Py_XDECREF(poResult);
	}, {20000, 0, true});
	const std::string& c_strErrors = c_kRun.strErrors;
	Py_DECREF(poUpdate);
	EXPECT_TRUE(c_kRun.bFinished) << c_kRun.strState << "\n" << c_strErrors;
	EXPECT_EQ(kStream.GetPhaseName(), "Game");

	// The quest list after every flag bit, the end of 9 and the broken update of 8.
	ASSERT_EQ(kQuests.GetQuestCount(), 2u);
	const CPythonQuest::SQuestInstance* c_pkWolf = kQuests.GetQuestInstanceByPosition(0);
	EXPECT_EQ(c_pkWolf->dwIndex, 7u);
	EXPECT_EQ(c_pkWolf->strTitle, "Kurt Avi II");
	EXPECT_EQ(c_pkWolf->strClockName, "Sure");
	EXPECT_EQ(c_pkWolf->iClockValue, 300);
	EXPECT_EQ(c_pkWolf->strCounterName, "Kurtlar");
	EXPECT_EQ(c_pkWolf->iCounterValue, 3);
	EXPECT_EQ(c_pkWolf->strIconFileName, "kurt.tga");
	EXPECT_EQ(kQuests.GetQuestInstanceByPosition(1)->strIconFileName, "demirci.tga");
	EXPECT_EQ(kQuests.GetQuestInstanceByPosition(1)->strTitle, "Demirci");

	// Three dialogs opened (the second through its pack file), the broken ones none; the calls of
	// the prompts, the polls and the campaigns in their order.
	ASSERT_TRUE(k4test::Run("opened = [c for c in game_calls if c.startswith('OpenQuestWindow')]\n"
	                        "others = '|'.join(c for c in game_calls if not c.startswith(('OpenQuestWindow', 'RefreshQuest', 'SetApplicationText', 'RefreshStatus')))\n"
	                        "refreshes = len([c for c in game_calls if c.startswith('RefreshQuest')])\n"
	                        "opened_count = len(opened)"));
	EXPECT_EQ(k4test::Global("opened_count"), "3");
	EXPECT_EQ(k4test::Global("refreshes"), "10") << "every quest packet that read whole";
	EXPECT_EQ(k4test::Global("others"),
	          "BINARY_OnQuestConfirm('Emin misin?', 1, 1234)|AskBindSms(5, 3, 4)|BINARY_OnDiceConfirm('zar', 6, 3, 4)|BINARY_OnDiceTime('zar', 1, 2)|"
	          "BINARY_SANAL_OPEN(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)|"
	          "BINARY_SANAL_OPEN2('a', 1, 'b', 2, 'c', 3, 'd', 4)|BINARY_SANAL_OPEN3('e', 5, 'f', 6, 'g', 7, 'h', 8)|"
	          "BINARY_SANAL_OPEN4('i', 9, 'j', 10, 'k', 11, 'l', 12)|PointSms()|"
	          "BinaryToPy_PollStart('Hangisi?', 5, ['Kurt', 'Ayi'])|BinaryToPy_PollEnd([10, 20],)|BinaryToPy_PollEnd([],)|"
	          "BinaryToPy_PollAdminOpen()|BinaryToPy_CampaignAdminOpen()|"
	          "BinaryToPy_CampaignShow('Bayram', 'Iki kat', 'Tecrube', [('Kurt', 'x2')])|BinaryToPy_SetAdminLevel(3,)|"
	          "BinaryToPy_SetAdminLevel(0,)");
	EXPECT_NE(c_strErrors.find(" !! PARSING ERROR - Syntax Error : QUESTION a;1|b;2"), std::string::npos) << c_strErrors;
	EXPECT_NE(c_strErrors.find(" !! PARSING ERROR - Buffer Overflow : 1031, "), std::string::npos) << c_strErrors;

	ASSERT_TRUE(k4test::Run("quests.Close()"));
	kStream.ResetScriptObjects();
	kEvents.Destroy();
}
