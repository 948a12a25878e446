// The sample's trade windows (data/packsrc/root/tradewindow.py) drawn by the client's own start in
// the test program, headless on the sample packs and the fixed frame clock, against the test
// server program's "sample_trade": the sample logs in and plays the NPC shop with its three tabs,
// the trade at both accepts, the storage box and the mall with a search page, and that page's
// successor by itself (the run has a frame limit); then a person's hand takes over: pushed pointer
// events go through the window manager's real input path to the storage box (a slot dropped on an
// inventory cell, a cell on a slot, a slot on another, the money buttons), the mall (a slot dropped
// on a cell), the search (a press on a result, "Kapat") and the switchbot (a cell dropped on a
// slot, presses on two slots' states). The server compares every packet the client sends (the
// buy, the sale, the offer, the accept, the search, each press's request and the way out); the
// shop and the trade window are compared with their goldens.
#include "ClientTestSupport.h"
#include "SampleFlowDriver.h"


#include <gtest/gtest.h>

#include <filesystem>

using namespace client_test;
namespace fs = std::filesystem;

#if defined(K4_SAMPLE_PACKS) && defined(K4_SAMPLE_LOCALE) && defined(K4_TESTSERVER_PROGRAM)
namespace
{
	// The presses the driver pushes once the sample's own play reaches the storage, one pointer
	// event a drawn frame (a press is a move, the button down and up; a drag the button down at one
	// place, a move and the release at another); the sample's way out begins after the last.
	const char c_szTradePresses[] =
		"EVENTS = []\n"
		"def Press(x, y, button=1):\n"
		"\tEVENTS.extend([('move', x, y, 0), ('down', x, y, button), ('up', x, y, button)])\n"
		"def Drag(a, b):\n"
		"\tEVENTS.extend([('move', a[0], a[1], 0), ('down', a[0], a[1], 1), ('move', b[0], b[1], 0), ('up', b[0], b[1], 1)])\n"
		"def Cell(x, y, cell, columns=5):\n"
		"\treturn (x + 32 * (cell % columns) + 16, y + 32 * (cell // columns) + 16)\n"
		"INVENTORY, BOX, MALL = (824, 180), (528, 518), (720, 518)\n"
		"def PlayStorage():\n"
		"\tnote('storage %r' % sorted(n for n, w in sys.modules['tradewindow'].windows.items() if w.shown))\n"
		"\tDrag(Cell(*BOX, 1), Cell(*INVENTORY, 5))\n"
		"\tDrag(Cell(*INVENTORY, 2), Cell(*BOX, 3))\n"	// the bow, two cells high: on slots 3 and 8
		"\tDrag(Cell(*BOX, 7), Cell(*BOX, 8))\n"
		"\tDrag(Cell(*MALL, 3), Cell(*INVENTORY, 6))\n"
		"\tPress(566, 676)\n"		// the box's "Yatır" and "Çek"
		"\tPress(650, 676)\n"
		"\tPress(300, 343)\n"		// the search page's first result, then "Kapat"
		"\tPress(456, 560)\n"
		"\tDrag(Cell(*INVENTORY, 2), (616, 84))\n"	// the switchbot's slot 1, then its state and slot 0's
		"\tPress(616, 108)\n"
		"\tPress(552, 108)\n"
		"\tEVENTS.append(('done', 0, 0, 0))\n"
		"def Run():\n"
		"\tSTEPS[frames + 1] = 'Run()'\n"
		"\ttrade = sys.modules.get('tradewindow')\n"
		"\tif trade and trade.PlayStorage is not PlayStorage:\n"
		"\t\ttrade.PlayStorage = PlayStorage\n"
		"\tif EVENTS:\n"
		"\t\tkind, x, y, value = EVENTS.pop(0)\n"
		"\t\tif kind == 'done':\n"
		"\t\t\tnote('pressed; search %d' % trade.windows['search'].shown)\n"
		"\t\t\ttrade.Begin('leave')\n"
		"\t\telse:\n"
		"\t\t\tk4test.push(kind, x, y, value)\n";
}

TEST(SampleTradeWindows, TheShopTradeStorageAndSearchFollowTheTestServer)
{
	const SFixedFrameRun kFixedFrames;
	CLoginFlowServer kServer("sample_trade", CLoginFlowServer::ADDRESS_OWN);
	ASSERT_FALSE(kServer.GamePort().empty()) << ReadText("server.out");
	// The run as the client program would make it with that command line: the driver part, loaded
	// first, gives it to the main script before the other parts read it; the parts' printed lines
	// go to "run.out", as the program's would.
	const std::string c_strPrelude = "sys.modules['__main__'].__COMMAND_LINE__ = '--frames 1500 --test-server " + kServer.Address() + " " +
	                                 kServer.GamePort() + "'\nsys.stdout = open('run.out', 'a')\n" + c_szTradePresses;
	EXPECT_EQ(RunSampleFlow("2: 'Run()'", c_strPrelude, true), 0) << SampleFlowLog();
	const int         c_iServer   = kServer.Wait();
	const std::string c_strServer = ReadText("../server.out");
	const std::string c_strLog    = SampleFlowLog();
	EXPECT_EQ(c_iServer, 0) << c_strServer;
	EXPECT_NE(c_strServer.find("\nPASS\n"), std::string::npos) << c_strServer << c_strLog;
	EXPECT_EQ(ReadText("screens.txt"), "storage ['mall', 'safebox', 'search', 'switchbot']\npressed; search 0\n") << c_strLog;
	for (const char* c_szLine : {"trade: buying slot 5 and selling cell 3", "trade: offering cell 2, 1000 Yang and 2 cheques",
	                             "trade: accepting the trade", "trade: asking for a search",
	                             "item windows: taking safebox slot 1 out into cell 5", "trade: putting cell 2 into the storage slot 3",
	                             "trade: moving the storage slot 7 to 8", "item windows: taking mall slot 3 out into cell 6",
	                             "trade: putting 1000 Yang into the storage", "trade: taking 1000 Yang out of the storage",
	                             "trade: buying the search's result 0", "trade: closing the search",
	                             "trade: moving cell 2 into the switchbot's slot 1", "trade: starting the switchbot's slot 1",
	                             "trade: stopping the switchbot's slot 0", "trade: leaving the game"})
		EXPECT_NE(c_strLog.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strLog;
	EXPECT_EQ(OtherErrorLines(s_strErrors), "") << s_strErrors;
	for (const char* c_szPrefix : {"trade-storage-", "trade-search-"})
		EXPECT_FALSE(SavedShotNamed(c_szPrefix).empty()) << c_szPrefix << "\n" << c_strLog;
	// The shop window (16, 40, 176 x 364) on its first tab, the trade window (208, 40, 296 x 244).
	const std::string c_strShop = SavedShotNamed("trade-shop-");
	ASSERT_FALSE(c_strShop.empty()) << c_strLog;
	EXPECT_TRUE(ShotRectMatchesGolden(c_strShop, 16, 40, 176, 364, "sample_trade_shop", 8)) << c_strLog;
	const std::string c_strTrade = SavedShotNamed("trade-exchange-");
	ASSERT_FALSE(c_strTrade.empty()) << c_strLog;
	EXPECT_TRUE(ShotRectMatchesGolden(c_strTrade, 208, 40, 296, 244, "sample_trade_exchange", 8)) << c_strLog;
}

// A trade another player asks for, as a person meets it (no frame limit: nothing plays by itself)
// against "sample_trade_escape": the request is a question first; "Evet" shows the trade; Escape
// leaves it by the exit packet and the server's end closes it; the next Escape opens the system
// menu, whose "Exit" leaves ("/quit"). The server compares every packet; the notes are the
// transcript of what the person saw.
TEST(SampleTradeWindows, ATradeAskedForIsAQuestionAndEscapeLeavesItThroughTheServer)
{
	const SFixedFrameRun kFixedFrames;
	CLoginFlowServer kServer("sample_trade_escape", CLoginFlowServer::ADDRESS_OWN);
	ASSERT_FALSE(kServer.GamePort().empty()) << ReadText("server.out");
	const std::string c_strPrelude = "sys.modules['__main__'].__COMMAND_LINE__ = '--test-server " + kServer.Address() + " " +
	                                 kServer.GamePort() + "'\nsys.stdout = open('run.out', 'a')\n"
		"def part(name):\n"
		"\treturn sys.modules[name]\n"
		"def Shown():\n"
		"\tboards = part('tradewindow').windows\n"
		"\treturn 'shown %s, menu %d' % (sorted(n for n, w in boards.items() if w.shown), part('systemmenu').IsOpen())\n"
		// Every text line's text as the window manager gets it: a str with a letter outside ASCII
		// would be drawn as its UTF-8 bytes read in the code page.
		"LABELS = []\n"
		"setText = wndMgr.SetText\n"
		"def RecordedSetText(hWnd, text):\n"
		"\tLABELS.append(text)\n"
		"\treturn setText(hWnd, text)\n"
		"wndMgr.SetText = RecordedSetText\n"
		"def Labels():\n"
		"\toutside = [t for t in LABELS if isinstance(t, str) and any(ord(c) > 127 for c in t)]\n"
		"\treturn 'labels outside the code page %r, converted Hayir %d' % (outside, b'Hay\\xfdr' in LABELS)\n"
		"def Login():\n"
		"\tlogin = screens().login\n"
		"\tlogin.idLine.SetText('hero_id')\n"
		"\tlogin.passwordLine.SetText('secret')\n"
		"\tlogin.Accept()\n"
		"SEQUENCE = [\n"
		"\t(2, Login),\n"
		"\t(lambda: screens().current is screens().select and screens().select.characters, lambda: screens().select.Start()),\n"
		"\t(lambda: 'question' in part('tradewindow').windows, lambda: (note('asked: ' + Shown()), note(Labels()))),\n"
		"\t(4, lambda: click(452, 378)),\n"		// "Evet"
		"\t(4, lambda: note('yes: ' + Shown())),\n"
		"\t(1, lambda: key(" + std::string(c_szEscape) + ")),\n"
		"\t(lambda: not part('tradewindow').windows['trade'].shown, lambda: note('escape: ' + Shown())),\n"
		"\t(4, lambda: key(" + std::string(c_szEscape) + ")),\n"
		"\t(4, lambda: note('escape again: ' + Shown())),\n"
		"\t(2, lambda: click(622, 466)),\n"		// the system menu's "Exit"
		"]\n"
		"WAITED = [0]\n"
		"def Run():\n"
		"\tSTEPS[frames + 1] = 'Run()'\n"
		"\tif not SEQUENCE:\n"
		"\t\treturn\n"
		"\tWAITED[0] += 1\n"
		"\tif WAITED[0] > 900:\n"
		"\t\tnote('stopped waiting with %d steps left' % len(SEQUENCE))\n"
		"\t\tdel SEQUENCE[:]\n"
		"\t\tapp.Exit()\n"
		"\t\treturn\n"
		"\twhen, action = SEQUENCE[0]\n"
		"\tif (WAITED[0] < when) if isinstance(when, int) else not when():\n"
		"\t\treturn\n"
		"\tWAITED[0] = 0\n"
		"\tdel SEQUENCE[0]\n"
		"\taction()\n";
	EXPECT_EQ(RunSampleFlow("2: 'Run()'", c_strPrelude, true), 0) << SampleFlowLog();
	const int         c_iServer   = kServer.Wait();
	const std::string c_strServer = ReadText("../server.out");
	EXPECT_EQ(c_iServer, 0) << c_strServer;
	EXPECT_NE(c_strServer.find("\nPASS\n"), std::string::npos) << c_strServer << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"),
		"asked: shown ['question'], menu 0\n"
		"labels outside the code page [], converted Hayir 1\n"
		"yes: shown ['trade'], menu 0\n"
		"escape: shown [], menu 0\n"
		"escape again: shown [], menu 1\n") << SampleFlowLog();
	const std::string c_strLog = SampleFlowLog();
	for (const char* c_szLine : {"trade: Tuccar asks for a trade", "Escape on Ticaret: it stays until the server's answer", "trade: leaving the trade"})
		EXPECT_NE(c_strLog.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strLog;
}
#endif
