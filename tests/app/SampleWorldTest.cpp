// The sample's world walked through by a person's hand: the client's own start runs in the test
// program against the test server's "sample_world" (the status server, the account, the game
// server), and the driver part pushes key, text and pointer events into the platform queue on the
// fixed frame clock. The walk: the login screen lists the channels with their states, the down
// arrow picks the second channel, the lines are typed and Enter logs in there; in the selection
// the "New" button opens the creation, a name is typed, a shape and the second race pressed and
// "Create" pressed; the new character is deleted through its confirmation; the arrows pick the
// first character and Enter starts it; the loading screen goes; in the game the arrow key walks, a
// press on the wolf and Space held fight it until it falls, a press on its drop once it lies still
// picks it up (the potion then in the inventory's fifth cell), a press on the smith opens his shop (the sample buys and sells; the sale ends it), then his quest dialog
// comes (the sample answers), Enter, a line and Enter say it, Escape opens the system menu whose "Selection"
// goes back through the server, and "Exit" ends the client. The server's PASS checks every packet's
// form and that every step came; the driver's notes are compared with their golden and each step's
// picture with its golden pixel by pixel. The failure variants end at the login screen with their
// line and leave the person's settings as they were; the full server's also refuses its full
// channel.
#include "ClientTestSupport.h"
#include "SampleFlowDriver.h"
#include "tests/platform/DesktopTestSupport.h"

#include "app/FrameLimiter.h"
#include "platform/Env.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace client_test;
namespace fs = std::filesystem;

#if defined(K4_SAMPLE_PACKS) && defined(K4_SAMPLE_LOCALE) && defined(K4_TESTSERVER_PROGRAM) && defined(K4_PACK_KEYS)
namespace
{
	// The one shot of that name under shots/, box-averaged 4 x 4, against tests/app/golden/<name>.png.
	// A window's rectangle (x, y, w, h) of the shot at full size instead, for the steps whose
	// game behind the window moves by the server's wall-clock packets (damage numbers, walks).
	struct SWindowRect { uint32_t x, y, w, h; };

	::testing::AssertionResult WorldShotMatchesGolden(const std::string& c_strName, int iTolerance, const SWindowRect* c_pkRect = nullptr)
	{
		std::string strShot;
		for (const auto& c_rkEntry : fs::directory_iterator("shots"))
			if (c_rkEntry.path().filename().string().rfind(c_strName + "-", 0) == 0)
				strShot = c_rkEntry.path().string();
		if (strShot.empty())
			return ::testing::AssertionFailure() << "no " << c_strName << " shot was saved";
		const std::string c_strGolden = "sample_world_" + c_strName;
		if (c_pkRect)
			return ShotRectMatchesGolden(strShot, c_pkRect->x, c_pkRect->y, c_pkRect->w, c_pkRect->h, c_strGolden.c_str(), iTolerance);
		return QuarterShotMatchesGolden(strShot, c_strGolden.c_str(), iTolerance);
	}

	// The fixed frame clock for the run, the wall clock again afterwards.
	struct SFixedClock
	{
		SFixedClock()
		{
			platform::SetEnv("K4_FIXED_FRAME_MS", "16");
			ApplyFixedFrameSwitch();
		}
		~SFixedClock()
		{
			platform::SetFixedFrameStep(0);
			platform::SetEnv("K4_FIXED_FRAME_MS", nullptr);
		}
	};

	// A line of the server's output ("NAME rest"): the rest, or "".
	std::string ServerLine(const std::string& c_strName)
	{
		const std::string c_strOut = ReadText("server.out");
		const size_t      c_uAt    = c_strOut.find(c_strName + " ");
		const size_t      c_uFrom  = c_uAt + c_strName.size() + 1;
		return c_uAt == std::string::npos ? "" : c_strOut.substr(c_uFrom, c_strOut.find('\n', c_uAt) - c_uFrom);
	}

	// The world's status server ("STATUS n") and its two channels' game ports ("CHANNELS n m"), as
	// the walk's Connect takes them: "n, (n, m)", or "" when the server has no world.
	std::string WorldPorts()
	{
		std::string strChannels = ServerLine("CHANNELS");
		const size_t c_uSpace = strChannels.find(' ');
		if (ServerLine("STATUS").empty() || c_uSpace == std::string::npos)
			return "";
		return ServerLine("STATUS") + ", (" + strChannels.replace(c_uSpace, 1, ", ") + ")";
	}

	// The person's own settings from an earlier run, in the folder the run will use: the client
	// writes its settings when it ends, and those values must come back as they were (the walk
	// changes no setting). The frame-rate line is off, the music and the sounds turned down.
	const char c_szSettingsSeed[] = "MUSIC_VOLUME\t\t\t\t0.300\nVOICE_VOLUME\t\t\t\t2\nSHOW_FPS\t\t\t0\n";

	void SeedSettings()
	{
		fs::create_directories("run");
		WriteText("run/ruvak2.cfg", c_szSettingsSeed);
	}

	// Every seeded line's key still holds its value in the file the run left (words compared).
	::testing::AssertionResult SettingsKept(const std::string& c_strWritten)
	{
		auto Words = [](const std::string& c_str) {
			std::vector<std::vector<std::string>> kLines;
			std::istringstream kIn(c_str);
			std::string strLine;
			while (std::getline(kIn, strLine))
			{
				std::istringstream kWords(strLine);
				std::vector<std::string> kLine;
				for (std::string strWord; kWords >> strWord;)
					kLine.push_back(strWord);
				if (!kLine.empty())
					kLines.push_back(kLine);
			}
			return kLines;
		};
		const auto c_kWritten = Words(c_strWritten);
		for (const auto& c_rkSeed : Words(c_szSettingsSeed))
			if (std::find(c_kWritten.begin(), c_kWritten.end(), c_rkSeed) == c_kWritten.end())
				return ::testing::AssertionFailure() << c_rkSeed[0] << " did not keep " << c_rkSeed[1] << ":\n" << c_strWritten;
		return ::testing::AssertionSuccess();
	}

	// The driver's walk: steps in order, each after the one before it, a count of frames or a
	// condition checked every frame; a step that waits too long ends the run with a note. The
	// characters' places on the screen are taken while the game frame is drawn, and the pointer is
	// moved over a character until the game picks it, as a person's hand would.
	const char c_szWalk[] =
		"import chr, player, item\n"
		"TAB, ENTER, ESCAPE, UP, DOWN, SPACE, PICK = 15, 28, 1, 200, 208, 57, 34\n"
		"SEEN = {}\n"
		"def Part(name):\n"
		"\treturn sys.modules[name]\n"
		"sys.modules['__main__'].BOARDS_PLAY_BY_THEMSELVES = True\n"	// the shop, the trade and the quest box answer by themselves
		"def Connect(address, port, statusPort=0, channelPorts=()):\n"
		"\topen('driver.txt', 'w').write(k4test.driver())\n"	// the video driver the run has
		"\tPart('login').server = (address, port)\n"
		"\tif statusPort:\n"
		"\t\tPart('login').CheckChannels(address, statusPort, channelPorts)\n"
		"\tcharacters = Part('characters')\n"
		"\tdraw = characters.RenderOverGame\n"
		"\tdef RenderOverGame():\n"
		"\t\tfor vid in (20, 21):\n"
		"\t\t\tSEEN[vid] = chr.GetProjectPosition(vid, 40) if chr.HasInstance(vid) else (-100, -100)\n"
		"\t\tdraw()\n"
		"\tcharacters.RenderOverGame = RenderOverGame\n"
		"def Names():\n"
		"\treturn [c[0] for c in screens().select.characters]\n"
		"def Notice():\n"
		"\treturn wndMgr.GetText(screens().login.notice.hWnd)\n"
		"def InGame():\n"
		"\treturn Part('gamewindow').window is not None and chr.HasInstance(20) and chr.HasInstance(21)\n"
		"def Near(vid, reach):\n"
		"\tx, y, z = player.GetMainCharacterPosition()\n"
		"\tvx, vy, vz = chr.GetPixelPosition(vid)\n"
		"\treturn ((x - vx) ** 2 + (y - vy) ** 2) ** 0.5 < reach\n"

		"AROUND = [(0, 0), (0, 15), (0, -15), (15, 0), (-15, 0), (0, 30), (0, -30), (20, 20), (-20, 20)]\n"
		"HOVER = [0, (0, 0), 0]\n"
		"def Fallen(vid):\n"	// the server's target board at no HP
		"\treturn any(l.startswith('game.SetHPTargetBoard(%d, 0,' % vid) for l in Part('login').TRANSCRIPT)\n"
		// The wolf's drop is on the map once the quest's counter went up: the server sends both
		// together, the drop first. It falls for a moment, spinning, before it lies still: only
		// then does a press meet it where the pointer found it.
		"def Dropped():\n"
		"\treturn any(l.startswith('quest 7 Kurt Avi Kurt 1 ') for l in Part('login').TRANSCRIPT)\n"
		"def Pointing(vid):\n"
		"\tif HOVER[2] == vid and frames - HOVER[0] >= 2 and chr.Pick() == vid:\n"
		"\t\treturn True\n"
		"\tif HOVER[2] != vid or frames - HOVER[0] >= 2:\n"
		"\t\tdx, dy = AROUND[(frames // 2) % len(AROUND)]\n"
		"\t\tx, y = SEEN.get(vid, (-100, -100))\n"
		"\t\tHOVER[:] = [frames, (x + dx, y + dy), vid]\n"
		"\t\tk4test.push('move', x + dx, y + dy)\n"
		"\treturn False\n"
		// The drop lies where the wolf fell: the pointer goes over the ground around that place
		// until the game picks the drop (its model or its label).
		"BESIDE = [(dx, dy) for dy in range(-60, 61, 20) for dx in range(-80, 81, 20)]\n"
		"def PointingItem(vid):\n"
		"\tif HOVER[2] == vid and frames - HOVER[0] >= 2 and item.Pick() == vid:\n"
		"\t\treturn True\n"
		"\tif HOVER[2] != vid or frames - HOVER[0] >= 2:\n"
		"\t\tdx, dy = BESIDE[(frames // 2) % len(BESIDE)]\n"
		"\t\tx, y = SEEN[20]\n"
		"\t\tHOVER[:] = [frames, (x + dx, y + dy), vid]\n"
		"\t\tk4test.push('move', x + dx, y + dy)\n"
		"\treturn False\n"
		"def ItemWindows(show):\n"	// they lie over the wolf: closed but for their picture
		"\tfor name, window in Part('inventory').windows.items():\n"
		"\t\tif name in ('equipment', 'inventory'):\n"
		"\t\t\t(window.Show if show else window.Hide)()\n"
		"def Type(text):\n"
		"\tk4test.push('text', 0, 0, 0, text)\n"
		"def Run():\n"
		"\tSTEPS[frames + 1] = 'Run()'\n"
		"\tif not SEQUENCE:\n"
		"\t\treturn\n"
		"\tWAITED[0] += 1\n"
		"\twhen, action = SEQUENCE[0]\n"
		"\tif WAITED[0] > 900:\n"
		"\t\tnote('stopped waiting with %d steps left; the game window heard %r' % (len(SEQUENCE), Part('login').TRANSCRIPT[-6:]))\n"
		"\t\tif Part('map').opened:\n"
		"\t\t\tnote('main at %r, target %d' % (player.GetMainCharacterPosition(), player.GetTargetVID()))\n"
		"\t\t\tnote('wolf at %r, boards %r' % (chr.GetPixelPosition(20), [l for l in Part('login').TRANSCRIPT if 'TargetBoard' in l][-3:]))\n"

		"\t\tdel SEQUENCE[:]\n"
		"\t\tapp.Exit()\n"
		"\t\treturn\n"
		"\tif isinstance(when, int):\n"
		"\t\tif WAITED[0] < when:\n"
		"\t\t\treturn\n"
		"\telif not when():\n"
		"\t\treturn\n"
		"\tWAITED[0] = 0\n"
		"\tdel SEQUENCE[0]\n"
		"\taction()\n"
		"WAITED = [0]\n"
		"def Login(password):\n"
		"\treturn [\n"
		"\t\t(2, lambda: click(500, 344)),\n"
		"\t\t(2, lambda: Type('hero_id')),\n"
		"\t\t(2, lambda: key(TAB)),\n"
		"\t\t(2, lambda: Type(password)),\n"
		"\t\t(2, lambda: key(ENTER)),\n"
		"\t]\n";

	// The whole walk against "sample_world".
	const char c_szWorldSequence[] =
		"SEQUENCE = [\n"
		"\t(2, lambda: key(ENTER)),\n"	// both lines empty: the login screen says so
		"\t(2, lambda: note('empty: ' + Notice())),\n"
		"\t(lambda: len(Part('login').channelStates) == 2, lambda: note('channels: ' + ', '.join(Part('login').ChannelLines()))),\n"
		"\t(2, lambda: key(DOWN)),\n"	// the second channel, the login's
		"\t(2, lambda: note('picked ' + Part('login').PickedChannelName())),\n"
		"\t(4, lambda: shot('login')),\n"
		"] + Login('secret') + [\n"
		"\t(lambda: screens().current is screens().select and len(Names()) == 2, lambda: note('selection: ' + ', '.join(Names()))),\n"
		"\t(30, lambda: shot('select')),\n"
		"\t(2, lambda: click(282, 516)),\n"	// New
		"\t(4, lambda: Type('Tilki')),\n"
		"\t(2, lambda: click(460, 400)),\n"	// the second shape
		"\t(2, lambda: click(564, 364)),\n"	// the second race
		"\t(2, lambda: click(442, 476)),\n"	// Create
		"\t(lambda: 'Tilki' in Names(), lambda: note('created: ' + ', '.join(Names()) + ' (race %d)' % "
		"[c[2] for c in screens().select.characters if c[0] == 'Tilki'][0])),\n"
		"\t(4, lambda: click(372, 516)),\n"	// Delete, the created one picked
		"\t(4, lambda: note('asked: ' + wndMgr.GetText(screens().select.dialog.windows[1].hWnd))),\n"
		"\t(1, lambda: click(442, 412)),\n"	// Yes
		"\t(lambda: 'Tilki' not in Names(), lambda: note('deleted: ' + ', '.join(Names()))),\n"
		"\t(4, lambda: key(DOWN)),\n"
		"\t(2, lambda: key(UP)),\n"
		"\t(2, lambda: note('picked ' + Names()[screens().select.selected])),\n"
		"\t(1, lambda: key(ENTER)),\n"
		"\t(lambda: Part('loadingscreen').IsShown(), lambda: shot('loading')),\n"
		"\t(InGame, lambda: note('in the game as ' + player.GetName())),\n"
		"\t(60, lambda: (note('gauges %r' % Part('quickbar').GetGauges()), note('character: ' + ', '.join('%s %s' % row for row in "
		"Part('characterwindow').Rows() if row[1] is not None)), shot('game'))),\n"
		// Q with no quest box open: the quest list alone, with the quest the server sent; Q hides it.
		"\t(1, lambda: key(16)),\n"
		"\t(2, lambda: note('quest list alone: %r, %d texts drawn' % (Part('questwindow').QuestListLines(), "
		"sum(w.used for w in Part('quests').listAlone)))),\n"
		"\t(1, lambda: key(16)),\n"
		"\t(2, lambda: note('quest list alone %d' % len(Part('quests').listAlone))),\n"
		"\t(1, lambda: ItemWindows(False)),\n"
		"\t(1, lambda: k4test.push('key', 0, 0, UP)),\n"
		"\t(16, lambda: k4test.push('keyup', 0, 0, UP)),\n"
		"\t(10, lambda: None),\n"
		"\t(lambda: Pointing(20), lambda: click(*HOVER[1])),\n"
		"\t(lambda: player.GetTargetVID() == 20, lambda: note('target 20')),\n"
		"\t(lambda: Near(20, 200.0), lambda: k4test.push('key', 0, 0, SPACE)),\n"	// held until the wolf falls
		"\t(lambda: Fallen(20), lambda: k4test.push('keyup', 0, 0, SPACE)),\n"
		"\t(1, lambda: note('the wolf fell')),\n"
		"\t(Dropped, lambda: None),\n"
		"\t(lambda: k4test.landed(500), lambda: None),\n"
		"\t(lambda: PointingItem(500), lambda: click(*HOVER[1])),\n"
		"\t(lambda: player.GetItemIndex(4) == 27001, lambda: note('picked up %d into cell 4' % player.GetItemIndex(4))),\n"
		"\t(10, lambda: ItemWindows(True)),\n"
		"\t(2, lambda: shot('inventory')),\n"
		"\t(2, lambda: ItemWindows(False)),\n"
		"\t(lambda: Pointing(21), lambda: click(*HOVER[1])),\n"
		"\t(lambda: 'shop' in Part('tradewindow').windows, lambda: note('the shop')),\n"
		"\t(6, lambda: shot('shop')),\n"
		"\t(lambda: bool(Part('quests').boxes), lambda: note('the dialog')),\n"
		"\t(24, lambda: shot('dialog')),\n"
		"\t(40, lambda: key(ENTER)),\n"
		"\t(2, lambda: Type('Merhaba')),\n"
		"\t(2, lambda: key(ENTER)),\n"
		"\t(lambda: 'game.EndExchange' in Part('login').TRANSCRIPT, lambda: note('the trade ended')),\n"
		"\t(10, lambda: key(ESCAPE)),\n"
		"\t(4, lambda: click(512, 466)),\n"	// the system menu's Selection
		"\t(lambda: screens().current is screens().select, lambda: note('selection again: ' + ', '.join(Names()))),\n"
		"\t(30, lambda: shot('back')),\n"	// the selection again, its preview model faded in
		// A second entry: the server loads the chosen character again and plays the world's opening
		// (the fallen wolf is back); then the way back once more and out.
		"\t(2, lambda: note('picked ' + Names()[screens().select.selected])),\n"
		"\t(2, lambda: key(ENTER)),\n"
		"\t(lambda: screens().current is not screens().select and InGame(), lambda: note('in the game again as ' + player.GetName())),\n"
		"\t(90, lambda: key(ESCAPE)),\n"	// past the opening's whisper (900 ms of frames)
		"\t(4, lambda: click(512, 466)),\n"
		"\t(lambda: screens().current is screens().select, lambda: note('selection again: ' + ', '.join(Names()))),\n"
		"\t(4, lambda: click(732, 516)),\n"	// Exit
		"]\n";
}

namespace
{
	// The whole walk against "sample_world" and its checks: the server's PASS, the driver's notes
	// against their golden, nothing written to the settings and, with bPictures, each step's
	// picture against its golden.
	void WalkThroughTheWorld(bool bPictures)
	{
		// The server keeps in step with the walk's frames (CLoginFlowServer, the frame lockstep):
		// the game picture's second wolf and the words the server sends in the first second land
		// in the same frames however fast the frames come.
		client_test::CLoginFlowServer kServer("sample_world", client_test::CLoginFlowServer::ADDRESS_OWN);
		ASSERT_FALSE(kServer.GamePort().empty()) << ReadText("server.out");
		const std::string c_strWorld = WorldPorts();
		ASSERT_FALSE(c_strWorld.empty()) << ReadText("server.out");
		SFixedClock kClock;
		SeedSettings();
		const std::string c_strSteps = "2: \"Connect('" + kServer.Address() + "', " + kServer.GamePort() + ", " + c_strWorld + ")\", 4: 'Run()'";
		EXPECT_EQ(RunSampleFlow(c_strSteps, std::string(c_szWalk) + c_szWorldSequence, true), 0) << SampleFlowLog();
		const int c_iServer = kServer.Wait();
		const std::string c_strServer = ReadText("../server.out");
		EXPECT_EQ(c_iServer, 0) << c_strServer;
		EXPECT_NE(c_strServer.find("\nPASS\n"), std::string::npos) << c_strServer << SampleFlowLog();
		// The login went to the picked channel's game server.
		EXPECT_NE(c_strServer.find("\ngame link on channel 2\n"), std::string::npos) << c_strServer;
		// The driver's notes of the walk.
		const std::string c_strGolden = std::string(K4_SOURCE_DIR) + "/tests/app/golden/sample_world_walk.txt";
		std::string strUpdate;
		if (platform::GetEnv("K4_UPDATE_GOLDEN", strUpdate) && strUpdate == "1")
			WriteText(c_strGolden, ReadText("screens.txt"));
		EXPECT_EQ(ReadText("screens.txt"), ReadText(c_strGolden)) << SampleFlowLog();
		// Nothing the person did changed a setting.
		EXPECT_TRUE(SettingsKept(ReadText("ruvak2.cfg")));
		// The walk writes no error line: the wolf's sounds are in the sample, both entries and the
		// ways back get only the packets of their phase.
		EXPECT_EQ(OtherErrorLines(s_strErrors), "") << s_strErrors;
		if (!bPictures)
			return;
		// The screens and the game before the fight whole; then the inventory window, the smith's shop
		// and the quest box.
		for (const char* c_szStep : {"login", "select", "loading", "game", "back"})
			EXPECT_TRUE(WorldShotMatchesGolden(c_szStep, 8)) << c_szStep << "\n" << SampleFlowLog();
		// The shots are JPEG pictures, whose blocks of 16 pixels share their colours: the shop's
		// rectangle keeps to whole blocks (its title bar's top rows and its bottom edge left out),
		// so the game beside the board, which the server's packets move, does not reach it.
		const SWindowRect c_kInventory{816, 150, 176, 326}, c_kShop{16, 48, 176, 352}, c_kDialog{44, 436, 412, 168};
		EXPECT_TRUE(WorldShotMatchesGolden("inventory", 8, &c_kInventory)) << SampleFlowLog();
		EXPECT_TRUE(WorldShotMatchesGolden("shop", 8, &c_kShop)) << SampleFlowLog();
		// The quest box is drawn translucent over the game, which the server's packets move.
		EXPECT_TRUE(WorldShotMatchesGolden("dialog", 16, &c_kDialog)) << SampleFlowLog();
	}
}

TEST(SampleWorld, APersonWalksThroughTheWholeWorldOfTheTestServer)
{
	WalkThroughTheWorld(true);
}

// With a display: the same walk on a virtual display the test starts (Xvfb on a free display
// number) through SDL's X11 driver. The display's server is ended by its guard on every path the
// test takes; the pictures are the same flow's through another driver and are not compared.
TEST(SampleWorld, WithADisplayTheSameWalkPasses)
{
	if (!desktop_test::ProgramExists("/usr/bin/Xvfb"))
		GTEST_SKIP() << "Xvfb is not installed";
	struct SDriverSwitch
	{
		std::string strHeadless;
		bool        bHeadless = platform::GetEnv("K4_HEADLESS", strHeadless);
		SDriverSwitch()
		{
			platform::SetEnv("SDL_VIDEODRIVER", "x11");
			platform::SetEnv("K4_HEADLESS", nullptr);
		}
		~SDriverSwitch()
		{
			platform::SetEnv("SDL_VIDEODRIVER", "offscreen");
			if (bHeadless)
				platform::SetEnv("K4_HEADLESS", strHeadless.c_str());
		}
	} kDriver;
	desktop_test::CVirtualDisplay kDisplay;
	ASSERT_TRUE(kDisplay.Start()) << "Xvfb did not start";
	WalkThroughTheWorld(false);
	EXPECT_EQ(ReadText("driver.txt"), "x11") << "the walk ran on another video driver";
}

// The failure variants: a refused password, a full server, a server that drops the link in the
// game. Each ends at the login screen with its line; closing the window then ends the client with
// exit code 0, the person's settings as they were.
TEST(SampleWorld, TheFailureVariantsEndAtTheLoginScreenWithTheirLine)
{
	struct SCase { const char* c_szScenario; const char* c_szPassword; const char* c_szSequence; const char* c_szNotes; };
	const char c_szNoticeThenClose[] =
		"\t(lambda: Notice() not in ('', 'Connecting...') and screens().current is screens().login, lambda: note('login screen: ' + Notice())),\n"
		"\t(4, lambda: k4test.push('close', 0, 0)),\n"
		"]\n";
	const std::string c_strRefused = std::string("SEQUENCE = Login(PASSWORD) + [\n") + c_szNoticeThenClose;
	// The full server's world lists its channels, the second full: a press picks it and the login
	// screen refuses it with its line; a press on the first and Enter log in there.
	const std::string c_strFull = std::string("SEQUENCE = [\n"
		"\t(lambda: len(Part('login').channelStates) == 2, lambda: note('channels: ' + ', '.join(Part('login').ChannelLines()))),\n"
		"\t(2, lambda: click(360, 230)),\n"
		"] + Login(PASSWORD) + [\n"
		"\t(lambda: Notice() != '', lambda: note('login screen: ' + Notice())),\n"
		"\t(2, lambda: click(420, 206)),\n"	// the first channel's name
		"\t(2, lambda: note('picked ' + Part('login').PickedChannelName())),\n"
		"\t(2, lambda: key(ENTER)),\n") + c_szNoticeThenClose;
	// The dropped link's trade question goes with the game: no trade window is left to press.
	const std::string c_strDrop = std::string("SEQUENCE = Login(PASSWORD) + [\n"
		"\t(lambda: screens().current is screens().select, lambda: key(ENTER)),\n"
		"\t(InGame, lambda: note('in the game')),\n"
		"\t(lambda: Part('tradewindow').windows, lambda: note('asked for a trade')),\n"
		"\t(2, lambda: k4test.push('key', 0, 0, UP)),\n"
		"\t(10, lambda: k4test.push('keyup', 0, 0, UP)),\n"
		"\t(lambda: Notice() not in ('', 'Connecting...') and screens().current is screens().login, lambda: note('login screen: ' + Notice())),\n"
		"\t(1, lambda: note('trade windows %r' % sorted(Part('tradewindow').windows))),\n"
		"\t(4, lambda: k4test.push('close', 0, 0)),\n"
		"]\n");
	const SCase c_akCases[] = {
		{"sample_world_password", "wrong", c_strRefused.c_str(), "login screen: The password is wrong.\n"},
		{"sample_world_full", "secret", c_strFull.c_str(),
		 "channels: Channel 1   normal, Channel 2   full\nlogin screen: Channel 2 is full. Pick another channel.\npicked Channel 1\n"
		 "login screen: The server is full. Try again later.\n"},
		{"sample_world_drop", "secret", c_strDrop.c_str(),
		 "in the game\nasked for a trade\nlogin screen: The connection to the server was closed.\ntrade windows []\n"},
	};
	for (const SCase& c_rk : c_akCases)
	{
		std::error_code kError;
		fs::remove_all("run", kError);
		client_test::CLoginFlowServer kServer(c_rk.c_szScenario, client_test::CLoginFlowServer::ADDRESS_OWN);
		ASSERT_FALSE(kServer.GamePort().empty()) << ReadText("server.out");
		SeedSettings();
		{
			SFixedClock kClock;
			const std::string c_strWorld = WorldPorts();	// the full server's, the others have none
			const std::string c_strSteps = "2: \"Connect('" + kServer.Address() + "', " + kServer.GamePort() +
			                               (c_strWorld.empty() ? "" : ", " + c_strWorld) + ")\", 4: 'Run()'";
			EXPECT_EQ(RunSampleFlow(c_strSteps, std::string(c_szWalk) + "PASSWORD = '" + c_rk.c_szPassword + "'\n" + c_rk.c_szSequence, true), 0)
				<< c_rk.c_szScenario << SampleFlowLog();
		}
		EXPECT_EQ(ReadText("screens.txt"), c_rk.c_szNotes) << c_rk.c_szScenario << SampleFlowLog();
		EXPECT_TRUE(SettingsKept(ReadText("ruvak2.cfg"))) << c_rk.c_szScenario;
		fs::current_path("..");
		kServer.Wait();
		EXPECT_NE(ReadText("server.out").find("\nPASS\n"), std::string::npos) << c_rk.c_szScenario << ReadText("server.out");
	}
}
#endif
