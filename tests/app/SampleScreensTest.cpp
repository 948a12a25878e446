// The sample login and character-selection screens driven by synthetic input: the client's own
// start (pack list, application object, interpreter, "system" with the sample flow) runs in the
// test program, and a driver part pushes pointer, text and key events into the platform event
// queue at given drawn frames, as the system would. Each screen's shot is compared with its
// golden (box-averaged to a quarter of its size, so that the files stay small).
#include "ClientTestSupport.h"
#include "SampleFlowDriver.h"

#include "app/FrameLimiter.h"
#include "app/PythonApplication.h"
#include "app/PythonBuiltinModules.h"
#include "base/ImageFile.h"
#include "base/UldaPackManager.h"
#include "graphics/AsyncTextureLoader.h"
#include "platform/Env.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "script/PythonExceptionSender.h"
#include "script/PythonLauncher.h"
#include "script/PythonUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace client_test;
namespace fs = std::filesystem;

#if defined(K4_SAMPLE_PACKS)
namespace
{
	// The one shot of that name under shots/, box-averaged 4 x 4, against tests/app/golden/<name>.png;
	// K4_UPDATE_GOLDEN=1 writes the golden instead.
	::testing::AssertionResult ShotMatchesGolden(const char* c_szName, int iTolerance)
	{
		std::string strShot;
		for (const auto& c_rkEntry : fs::directory_iterator("shots"))
			if (c_rkEntry.path().filename().string().rfind(std::string(c_szName) + "-", 0) == 0)
				strShot = c_rkEntry.path().string();
		if (strShot.empty())
			return ::testing::AssertionFailure() << "no " << c_szName << " shot was saved";
		return QuarterShotMatchesGolden(strShot, c_szName, iTolerance);
	}

	// The mean of every colour channel over the rectangle (x, y, w, h, full-size pixels) of the one
	// shot of that name under shots/, box-averaged to a quarter as the goldens are.
	double ShotMean(const char* c_szName, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
	{
		std::string strShot;
		for (const auto& c_rkEntry : fs::directory_iterator("shots"))
			if (c_rkEntry.path().filename().string().rfind(std::string(c_szName) + "-", 0) == 0)
				strShot = c_rkEntry.path().string();
		std::vector<uint8_t> vecSmall;
		std::string strWhy;
		if (strShot.empty() || !QuarterShot(strShot, &vecSmall, &strWhy))
		{
			ADD_FAILURE() << "no shot " << c_szName << " " << strWhy;
			return 0.0;
		}
		double dSum = 0.0;
		uint32_t uCount = 0;
		for (uint32_t v = y / 4; v < (y + h) / 4; ++v)
			for (uint32_t u = x / 4; u < (x + w) / 4; ++u, ++uCount)
				for (int c = 0; c < 3; ++c)
					dSum += vecSmall[(size_t(v) * kShotW + u) * 4 + size_t(c)];
		return uCount ? dSum / (3.0 * uCount) : 0.0;
	}

	// The login screen's edit lines: their text starts at x 468 (the ID line at y 335, the
	// password line at y 375) in fields 200 wide and 24 high; measure(text) is the width of a
	// text in their font, from a text of the graphics module.
	const char c_szLinePrelude[] =
		"import grpText\n"
		"ID_X, ID_Y = 468, 344\n"
		"def measure(text):\n"
		"\tt = grpText.Generate()\n"
		"\tgrpText.SetFontName(t, 'Arial:16')\n"
		"\tgrpText.SetText(t, text)\n"
		"\tgrpText.Update(t)\n"
		"\twidth = grpText.GetSize(t)[0]\n"
		"\tgrpText.Destroy(t)\n"
		"\treturn width\n"
		"def login():\n"
		"\treturn screens().login\n"
		"def lines():\n"
		"\tl = login()\n"
		"\treturn 'id %s password %s focus %s' % (wndMgr.GetText(l.idLine.hWnd), wndMgr.GetText(l.passwordLine.hWnd),\n"
		"\t\t'id' if wndMgr.IsFocus(l.idLine.hWnd) else 'password' if wndMgr.IsFocus(l.passwordLine.hWnd) else 'none')\n"
		"def typed(text):\n"
		"\tk4test.push('text', 0, 0, 0, text)\n";
}

// Click the ID line, type, Tab, type, Enter, pick the second character, Escape back and on
// again, and leave with the exit button: both screens' pictures, the secret password, exit 0.
TEST(SampleScreens, SyntheticInputGoesFromLoginToSelectionAndOut)
{
	const std::string c_strSteps = std::string() +
		"4: 'click(500, 344)', "
		"6: \"k4test.push('text', 0, 0, 0, 'hero')\", "
		"8: 'key(" + c_szTab + ")', "
		"10: \"k4test.push('text', 0, 0, 0, 'secret')\", "
		"12: \"note('id %s password %s on login %d' % (wndMgr.GetText(screens().login.idLine.hWnd), "
		"wndMgr.GetText(screens().login.passwordLine.hWnd), screens().current is screens().login))\", "
		"14: \"shot('login')\", "
		"20: 'key(" + c_szEnter + ")', "
		"24: \"note('after enter: %s' % ('select' if screens().current is screens().select else 'login'))\", "
		"26: 'click(254, 316)', "
		"30: \"note('selected %d' % screens().select.selected)\", "
		"32: \"shot('select')\", "
		"38: 'key(" + c_szEscape + ")', "
		"40: \"note('after escape: %s' % ('select' if screens().current is screens().select else 'login'))\", "
		"42: 'key(" + c_szEnter + ")', "
		"46: 'click(732, 516)', "
		"90: \"note('still running'); app.Exit()\"";
	EXPECT_EQ(RunSampleFlow(c_strSteps), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"),
		"id hero password secret on login 1\n"
		"shot login 1\n"
		"after enter: select\n"
		"selected 1\n"
		"shot select 1\n"
		"after escape: login\n") << SampleFlowLog();
	EXPECT_TRUE(ShotMatchesGolden("login", 8)) << SampleFlowLog();
	EXPECT_TRUE(ShotMatchesGolden("select", 8)) << SampleFlowLog();
	EXPECT_EQ(client_test::OtherErrorLines(s_strErrors), "");
}

// After a game (its chat line focused once) and the way back through the selection, Tab on the
// login screen still goes from the ID to the password: "h", Tab, "i" fill both lines, and
// Shift+Tab goes back to the ID.
TEST(SampleScreens, TabGoesBetweenTheLoginLinesAfterAGame)
{
	const SFixedFrameRun kFixedFrames;
	const std::string c_strLines = "\"note('id %s password %s' % (wndMgr.GetText(screens().login.idLine.hWnd), "
	                               "wndMgr.GetText(screens().login.passwordLine.hWnd)))\"";
	const std::string c_strSteps = std::string() +
		"4: 'click(500, 344)', "
		"6: \"k4test.push('text', 0, 0, 0, 'hero')\", "
		"8: 'key(" + c_szTab + ")', "
		"10: \"k4test.push('text', 0, 0, 0, 'secret')\", "
		"12: 'key(" + c_szEnter + ")', "
		"16: 'key(" + c_szEnter + ")', "
		"80: 'key(" + c_szEnter + ")', "	// the chat's input line, then Escape closes it
		"84: 'key(" + c_szEscape + ")', "
		"88: 'key(" + c_szEscape + ")', "	// the system menu's "Selection"
		"92: 'click(512, 466)', "
		"100: \"note('back in the selection %d' % (screens().current is screens().select))\", "
		"102: 'key(" + c_szEscape + ")', "
		"106: \"screens().login.idLine.SetText(''); screens().login.passwordLine.SetText('')\", "
		"108: \"k4test.push('text', 0, 0, 0, 'h')\", "
		"110: 'key(" + c_szTab + ")', "
		"112: \"k4test.push('text', 0, 0, 0, 'i')\", "
		"114: " + c_strLines + ", "
		"116: \"k4test.push('key', 0, 0, 42)\", "	// Shift held, then Tab
		"118: 'key(" + c_szTab + ")', "
		"120: \"k4test.push('keyup', 0, 0, 42)\", "
		"122: \"k4test.push('text', 0, 0, 0, 'j')\", "
		"124: " + c_strLines + ", "
		"126: 'app.Exit()'";
	EXPECT_EQ(RunSampleFlow(c_strSteps, "", true), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"), "back in the selection 1\nid h password i\nid hj password i\n") << SampleFlowLog();
}

// A window size of the settings ("ruvak2.cfg" WIDTH 800, HEIGHT 600): the screens are laid out
// for it, the picture is drawn at it and a press lands where its field is drawn (the password
// field's middle at that size takes the focus).
TEST(SampleScreens, TheSettingsWindowSizeIsTheScreensPictureAndPointer)
{
	fs::create_directories("run");
	WriteText("run/ruvak2.cfg", "WIDTH\t800\nHEIGHT\t600\nWINDOWED\t1\n");
	const std::string c_strSteps = std::string() +
		"4: 'click(450, 300)', "
		"6: \"k4test.push('text', 0, 0, 0, 'secret')\", "
		"8: \"note('screen %d x %d, %s' % (wndMgr.GetScreenWidth(), wndMgr.GetScreenHeight(), lines()))\", "
		"10: \"shot('login800')\", "
		"14: 'app.Exit()'";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_szLinePrelude), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"), "screen 800 x 600, id  password secret focus password\nshot login800 1\n") << SampleFlowLog();
	std::string strShot;
	for (const auto& c_rkEntry : fs::directory_iterator("shots"))
		if (c_rkEntry.path().filename().string().rfind("login800-", 0) == 0)
			strShot = c_rkEntry.path().string();
	ASSERT_FALSE(strShot.empty()) << SampleFlowLog();
	// The login board in the middle of the 800 x 600 picture (220..580 x 190..410).
	EXPECT_TRUE(ShotRectMatchesGolden(strShot, 220, 190, 360, 220, "sample_login_800", 8)) << SampleFlowLog();
}

// At another size than 1024 x 768 ("ruvak2.cfg" 800 x 600 here; the test's desktop is 1024 x 768)
// the item windows keep their places against the screen's right edge (the inventory 208 from it)
// and the refine and cube windows theirs about the middle and above the bottom: none lies off it.
TEST(SampleScreens, TheItemWindowsFollowTheScreensSize)
{
	fs::create_directories("run");
	WriteText("run/ruvak2.cfg", "WIDTH\t800\nHEIGHT\t600\nWINDOWED\t1\n");
	const std::string c_strSteps = std::string() +
		"4: 'screens().OpenSelection()', "
		"6: 'screens().select.Start()', "
		"70: \"note('%r' % [(n, wndMgr.GetWindowGlobalPosition(sys.modules['inventory'].windows[n].hWnd)) "
		"for n in ('equipment', 'inventory', 'refine', 'cube')])\", "
		"72: 'app.Exit()'";
	EXPECT_EQ(RunSampleFlow(c_strSteps, "", true), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"),
		"[('equipment', (408, 150)), ('inventory', (592, 150)), ('refine', (408, 292)), ('cube', (168, 262))]\n") << SampleFlowLog();
}

// The edit lines through the window manager's input path: a press puts the caret at the
// character under the pointer, one right of the text at the end, one low in the field by its x
// alone; each line keeps its own caret while the other has the focus (typing after Tab and Tab
// again goes where the line's caret was, not where the other line's was); Tab goes from line to
// line in the order the screen focused them and Shift+Tab back. Text typed on the selection
// reaches neither line, and the arrows step through the characters, staying at the ends.
TEST(SampleScreens, EditLinesPutTheCaretWherePressedAndKeepTheirOwn)
{
	const std::string c_strSteps = std::string() +
		"2: \"note(lines())\", "
		"4: 'click(ID_X + 32, ID_Y)', "
		"6: \"typed('hero')\", "
		"8: 'click(ID_X + measure(\"he\") + 1, ID_Y)', "	// between the e and the r
		"10: \"typed('X')\", "
		"12: \"note(lines())\", "
		"14: 'click(650, ID_Y)', "							// right of the text
		"16: \"typed('Y')\", "
		"18: 'click(ID_X + 1, ID_Y + 11)', "				// the field's lower edge, below the text's row
		"20: \"typed('Z')\", "
		"22: \"note(lines())\", "
		"24: 'key(" + c_szTab + ")', "
		"26: \"typed('secret')\", "
		"28: \"note(lines())\", "
		"30: 'key(" + c_szTab + ")', "
		"32: \"typed('W')\", "								// at the ID line's own caret, after the Z
		"34: \"note(lines())\", "
		"36: \"k4test.push('key', 0, 0, " + c_szShift + ")\", "
		"38: 'key(" + c_szTab + ")', "
		"40: \"k4test.push('keyup', 0, 0, " + c_szShift + ")\", "
		"42: \"typed('!')\", "
		"44: \"note(lines())\", "
		"46: 'key(" + c_szTab + ")', "
		"48: \"typed('V')\", "
		"50: \"note(lines())\", "
		"52: 'key(" + c_szEnter + ")', "
		"56: \"typed('abc')\", "
		"58: \"note('on %s, %s' % ('select' if screens().current is screens().select else 'login', lines()))\", "
		"60: 'key(" + c_szDown + ")', "
		"62: \"note('selected %d' % screens().select.selected)\", "
		"64: 'key(" + c_szDown + ")', 66: 'key(" + c_szDown + ")', "
		"68: \"note('selected %d' % screens().select.selected)\", "
		"70: 'key(" + c_szUp + ")', "
		"72: \"note('selected %d' % screens().select.selected)\", "
		"74: 'key(" + c_szEscape + ")', "
		"76: \"note('after escape: %s' % ('select' if screens().current is screens().select else 'login'))\", "
		"78: \"typed('U')\", "								// the ID line has the focus again, its caret kept (after the V)
		"80: \"note(lines())\", "
		"82: 'app.Exit()'";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_szLinePrelude), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"),
		"id  password  focus id\n"
		"id heXro password  focus id\n"
		"id ZheXroY password  focus id\n"
		"id ZheXroY password secret focus password\n"
		"id ZWheXroY password secret focus id\n"
		"id ZWheXroY password secret! focus password\n"
		"id ZWVheXroY password secret! focus id\n"
		"on select, id ZWVheXroY password secret! focus none\n"
		"selected 1\n"
		"selected 2\n"
		"selected 1\n"
		"after escape: login\n"
		"id ZWVUheXroY password secret! focus id\n") << SampleFlowLog();
	EXPECT_EQ(client_test::OtherErrorLines(s_strErrors), "");
}

// The login button's face: lighter with the pointer over it than without, darker while it is
// pressed; a press that leaves the button before its release does not log in.
TEST(SampleScreens, ButtonsLightUpUnderThePointerAndDarkenPressed)
{
	const std::string c_strSteps = std::string() +
		"4: \"k4test.push('move', 300, 200)\", "
		"8: \"shot('up')\", "
		"10: \"k4test.push('move', 450, 446)\", "
		"14: \"shot('over')\", "
		"16: \"k4test.push('down', 450, 446, 1)\", "
		"20: \"shot('pressed')\", "
		"22: \"k4test.push('move', 300, 200)\", "
		"24: \"k4test.push('up', 300, 200, 1)\", "
		"28: \"shot('left')\", "
		"30: \"note('on %s' % ('select' if screens().current is screens().select else 'login'))\", "
		"32: 'app.Exit()'";
	EXPECT_EQ(RunSampleFlow(c_strSteps), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"), "shot up 1\nshot over 1\nshot pressed 1\nshot left 1\non login\n") << SampleFlowLog();
	// The button's face at (412, 434), 80 x 24: a part inside its rim, left of its caption.
	const double c_dUp = ShotMean("up", 416, 436, 16, 20), c_dOver = ShotMean("over", 416, 436, 16, 20);
	const double c_dPressed = ShotMean("pressed", 416, 436, 16, 20), c_dLeft = ShotMean("left", 416, 436, 16, 20);
	EXPECT_GT(c_dOver, c_dUp + 20.0) << c_dUp << " " << c_dOver;
	EXPECT_LT(c_dPressed, c_dUp - 15.0) << c_dUp << " " << c_dPressed;
	EXPECT_NEAR(c_dLeft, c_dUp, 2.0);
	EXPECT_EQ(client_test::OtherErrorLines(s_strErrors), "");
}

// The close request reaches the login screen's board, which ends the client.
TEST(SampleScreens, TheCloseRequestEndsTheClientFromTheLoginScreen)
{
	EXPECT_EQ(RunSampleFlow("4: \"k4test.push('close')\", 40: \"note('still running'); app.Exit()\""), 0) << SampleFlowLog();
	EXPECT_FALSE(Exists("screens.txt")) << ReadText("screens.txt");
	EXPECT_EQ(client_test::OtherErrorLines(s_strErrors), "");
}
#endif

#if defined(K4_SAMPLE_PACKS) && defined(K4_SAMPLE_LOCALE)
// The game window over the sample's own map, driven by pushed input: the key "2" uses the quick
// bar's second slot (the standing skill cools down), Enter opens the chat's input line, typed text and Enter
// say it (a chat line more), Escape with the line open closes it unsent, and a press of the left
// button on the wolf makes it the target (the target line's character).
TEST(SampleScreens, PushedInputReachesThePlayerAndTheChatThroughTheGameWindow)
{
	const std::string c_strSteps = std::string() +
		"2: 'KeepWolfPosition(); KeepItemWindowsClosed()', "
		"4: 'screens().OpenSelection()', "
		"6: 'screens().select.Start()', "
		"40: \"note('main %d window %d' % (player.GetMainCharacterIndex() != 0, sys.modules['gamewindow'].window is not None))\", "
		"42: 'key(" + c_szTwo + ")', "
		"46: \"note('cool time %d' % (player.GetSkillCoolTime(2)[0] > 0.0))\", "
		"48: \"LINES.append(chat.GetLineCount(0))\", "
		"50: 'key(" + c_szEnter + ")', "
		"52: \"note('typing %d' % sys.modules['chatwindow'].IsTyping())\", "
		"54: \"k4test.push('text', 0, 0, 0, 'merhaba')\", "
		"56: 'key(" + c_szEnter + ")', "
		"58: \"note('typing %d, lines +%d' % (sys.modules['chatwindow'].IsTyping(), chat.GetLineCount(0) - LINES[0]))\", "
		"60: 'key(" + c_szEnter + ")', "
		"62: \"k4test.push('text', 0, 0, 0, 'vazgec')\", "
		"64: 'key(" + c_szEscape + ")', "
		"66: \"note('typing %d, lines +%d' % (sys.modules['chatwindow'].IsTyping(), chat.GetLineCount(0) - LINES[0]))\", "
		"68: 'point(); click(*WOLF[0])', 69: 'point()', 70: 'point()', 71: 'point()', "
		"76: \"note('target %d' % player.GetTargetVID())\", "
		"80: 'app.Exit()'";
	// The first wolf's place on the screen is taken while the game's view is set (the characters'
	// part draws in it). A headless pointer never moves by itself: the steps move it there (the
	// game frame's cursor ray follows the pointer), as the system's pointer would; a ray set by the
	// script would take whatever view is set at that moment (the interface's, once the game frame
	// is drawn under the interface's windows).
	const std::string c_strPrelude =
		"import chat, chr, player\n"
		"LINES = []\n"
		"WOLF = [(-100, -100)]\n"
		"def KeepWolfPosition():\n"
		"\tcharacters = sys.modules['characters']\n"
		"\tdraw = characters.RenderOverGame\n"
		"\tdef RenderOverGame():\n"
		"\t\tWOLF[0] = chr.GetProjectPosition(3, 40) if chr.HasInstance(3) else (-100, -100)\n"
		"\t\tdraw()\n"
		"\tcharacters.RenderOverGame = RenderOverGame\n"
		"def point():\n"
		"\tk4test.push('move', *WOLF[0])\n"
		"def KeepItemWindowsClosed():\n"	// the item windows the sample opens after the map's picture would take the press
		"\tsys.modules['inventory'].Update = lambda: None\n";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_strPrelude, true), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"),
		"main 1 window 1\n"
		"cool time 1\n"
		"typing 1\n"
		"typing 0, lines +1\n"
		"typing 0, lines +1\n"
		"target 3\n") << SampleFlowLog();
	EXPECT_EQ(client_test::OtherErrorLines(s_strErrors), "");
}
#endif

#if defined(K4_SAMPLE_PACKS) && defined(K4_SAMPLE_LOCALE)
// The selection's keys over the whole sample: the down arrow picks the second character and
// Enter starts the game with it. In the game the frame-rate line shows in the top left corner
// once the first second has been counted (SHOW_FPS is on when "ruvak2.cfg" does not say), and
// goes when the setting is switched off. The run is on the fixed frame clock, so that the scene
// beside the line stands still between the two pictures.
TEST(SampleScreens, EnterStartsThePickedCharacterAndTheGameShowsItsFrameRate)
{
	struct SWallClockAgain
	{
		SWallClockAgain() { platform::SetFixedFrameStep(16); }
		~SWallClockAgain() { platform::SetFixedFrameStep(0); }
	} kFixedClock;
	const std::string c_strSteps = std::string() +
		"2: 'KeepItemWindowsClosed()', "
		"4: 'click(500, 344)', "
		"6: \"k4test.push('text', 0, 0, 0, 'hero')\", "
		"8: 'key(" + c_szTab + ")', "
		"10: \"k4test.push('text', 0, 0, 0, 'secret')\", "
		"12: 'key(" + c_szEnter + ")', "
		"16: 'key(" + c_szDown + ")', "
		"18: 'key(" + c_szEnter + ")', "
		"22: \"note('game %d, main %s' % (sys.modules['map'].opened, chr.GetNameByVID(player.GetMainCharacterIndex())))\", "
		"24: 'exec(WAIT_FOR_RATE)'";
	// The rate comes a second after the start: the check comes again each frame until then.
	const std::string c_strPrelude =
		"import chr, player, systemSetting\n"
		"def KeepItemWindowsClosed():\n"	// the item windows the sample opens over the game
		"\tsys.modules['inventory'].Update = lambda: None\n"
		"def Later(step, text):\n"
		"\tSTEPS[frames + step] = text\n"
		"WAIT_FOR_RATE = \"\"\"\n"
		"line = sys.modules['framerate'].line\n"
		"if not line and frames < 3000:\n"
		"\tLater(1, STEPS[frames])\n"
		"else:\n"
		"\tnote('line %s' % ('FPS n / n' if line.startswith('FPS ') else repr(line)))\n"
		"\tLater(2, \\\"shot('rate')\\\")\n"
		"\tLater(4, \\\"systemSetting.SetGraphicOption('SHOW_FPS', 0)\\\")\n"
		"\tLater(6, \\\"note('then %r' % sys.modules['framerate'].line); shot('norate')\\\")\n"
		"\tLater(10, 'app.Exit()')\n"
		"\"\"\"\n";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_strPrelude, true), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"), "game 1, main Baran\nline FPS n / n\nshot rate 1\nthen ''\nshot norate 1\n") << SampleFlowLog();
	// The line's corner (8, 8), 112 x 18, changed; a piece of the sky beside it hardly did.
	std::vector<uint8_t> vecRate, vecNoRate;
	std::string strWhy;
	auto Shot = [](const char* c_szName) {
		for (const auto& c_rkEntry : fs::directory_iterator("shots"))
			if (c_rkEntry.path().filename().string().rfind(std::string(c_szName) + "-", 0) == 0)
				return c_rkEntry.path().string();
		return std::string();
	};
	ASSERT_TRUE(QuarterShot(Shot("rate"), &vecRate, &strWhy)) << strWhy;
	ASSERT_TRUE(QuarterShot(Shot("norate"), &vecNoRate, &strWhy)) << strWhy;
	auto Changed = [&](uint32_t u0, uint32_t v0, uint32_t u1, uint32_t v1) {
		int iChanged = 0;
		for (uint32_t v = v0; v < v1; ++v)
			for (uint32_t u = u0; u < u1; ++u)
			{
				int iMost = 0;
				for (size_t c = 0; c < 3; ++c)
				{
					const size_t i = (size_t(v) * kShotW + u) * 4 + c;
					iMost = std::max(iMost, std::abs(int(vecRate[i]) - int(vecNoRate[i])));
				}
				iChanged += iMost > 24;
			}
		return iChanged;
	};
	EXPECT_GT(Changed(2, 2, 30, 6), 28);	// of 112
	EXPECT_LT(Changed(40, 2, 68, 6), 12);
	EXPECT_EQ(client_test::OtherErrorLines(s_strErrors), "");
}
#endif

#if defined(K4_SAMPLE_PACKS)
// With a test server named the typed lines log in there: a server that cannot be reached brings
// the login screen back with its line (the account link's "OnConnectFailure"), and the lines
// stay for another try. Nothing listens on 127.0.0.2:13000 (the test servers' fixed port is 12142).
TEST(SampleScreens, ALoginThatCannotConnectStaysOnTheLoginScreenWithALine)
{
	const std::string c_strSteps = std::string() +
		"2: \"sys.modules['login'].server = ('127.0.0.2', 13000)\", "
		"4: 'click(500, 344)', "
		"6: \"k4test.push('text', 0, 0, 0, 'hero_id')\", "
		"8: 'key(" + c_szTab + ")', "
		"10: \"k4test.push('text', 0, 0, 0, 'secret')\", "
		"12: 'key(" + c_szEnter + ")', "
		"14: 'exec(WAIT_FOR_NOTICE)'";
	// The refused connection may take a few seconds: the check comes again each frame until then.
	const std::string c_strWait =
		"WAIT_FOR_NOTICE = \"\"\"\n"
		"if wndMgr.GetText(screens().login.notice.hWnd) == 'Connecting...' and frames < 3000:\n"
		"\tSTEPS[frames + 1] = STEPS[frames]\n"
		"else:\n"
		"\tnote('then: %s, %s, id %s' % ('select' if screens().current is screens().select else 'login',\n"
		"\t\twndMgr.GetText(screens().login.notice.hWnd), wndMgr.GetText(screens().login.idLine.hWnd)))\n"
		"\tapp.Exit()\n"
		"\"\"\"\n";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_strWait), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"), "then: login, Cannot connect to the server., id hero_id\n") << SampleFlowLog();
}
#endif

#if defined(K4_SAMPLE_PACKS) && defined(K4_SAMPLE_LOCALE) && defined(K4_TESTSERVER_PROGRAM) && defined(K4_PACK_KEYS)
// A person plays the test server's "sample_player" through the sample screens, on the fixed frame
// clock: the typed lines log in, the Start button starts the server's character, the arrow key
// walks it (it moves from where it stood), the touch stick walks it, a press on the wolf (the
// pointer moved over it until the game picks it) walks to it and targets it, Space beside it
// attacks, the touch button of quick slot 1 uses the melee skill on it (the button shows the
// skill's cool time: the golden), Space again attacks once the picture is taken, and a press on the
// smith walks to him and clicks him. The server checks each of those packets (the attack's state
// and its hit on the wolf among them), passes over the state packets the input makes between them, sends
// the packets that must change nothing and ends the client after its last pong: PASS.
TEST(SampleScreens, APersonPlaysThePlayerScenarioOfTheTestServerByKeysMouseAndTouch)
{
	client_test::CLoginFlowServer kServer("sample_player", client_test::CLoginFlowServer::ADDRESS_OWN);
	ASSERT_FALSE(kServer.GamePort().empty()) << ReadText("server.out");
	struct SWallClockAgain
	{
		~SWallClockAgain()
		{
			platform::SetFixedFrameStep(0);
			platform::SetEnv("K4_FIXED_FRAME_MS", nullptr);
		}
	} kWallClockAgain;
	platform::SetEnv("K4_FIXED_FRAME_MS", "16");
	ASSERT_EQ(ApplyFixedFrameSwitch(), 16u);

	const std::string c_strSteps = std::string() +
		"2: \"sys.modules['login'].server = ('" + kServer.Address() + "', " + kServer.GamePort() + "); KeepPositions()\", "
		"4: 'click(500, 344)', "
		"6: \"k4test.push('text', 0, 0, 0, 'hero_id')\", "
		"8: 'key(" + c_szTab + ")', "
		"10: \"k4test.push('text', 0, 0, 0, 'secret')\", "
		"12: 'key(" + c_szEnter + ")', "
		"14: 'Run()'";
	// The steps in order, each after the one before it: a count of frames, or a condition checked
	// every frame. The game's cursor ray follows the pointer the pushed moves put in the window
	// manager; the characters' places on the screen are taken while the game frame is drawn.
	const std::string c_strPrelude =
		"import chr, player, touch\n"
		"UP, SPACE = 200, 57\n"
		"JOYSTICK = (192, 614)\n"			// the touch stick's and quick slot 1's centres on 1024 x 768
		"SLOT1 = (891, 502)\n"
		"SEEN = {}\n"
		"START = [None]\n"
		"def KeepPositions():\n"
		"\tsys.modules['inventory'].OnGameCall = lambda method, args: None\n"	// its windows would cover the touch buttons
		"\tcharacters = sys.modules['characters']\n"
		"\tdraw = characters.RenderOverGame\n"
		"\tdef RenderOverGame():\n"
		"\t\tfor vid in (20, 21):\n"
		"\t\t\tSEEN[vid] = chr.GetProjectPosition(vid, 40) if chr.HasInstance(vid) else (-100, -100)\n"
		"\t\tdraw()\n"
		"\tcharacters.RenderOverGame = RenderOverGame\n"
		"def InGame():\n"
		"\treturn sys.modules['gamewindow'].window is not None and chr.HasInstance(20) and chr.HasInstance(21) and \\\n"
		"\t\tplayer.GetLocalQuickSlot(0)[0] == player.SLOT_TYPE_SKILL and player.GetItemIndex(player.EQUIPMENT_SLOT_START + 4) == 10\n"
		"def Moved():\n"
		"\tx, y, z = player.GetMainCharacterPosition()\n"
		"\treturn ((x - START[0][0]) ** 2 + (y - START[0][1]) ** 2) ** 0.5\n"
		"def Near(vid):\n"
		"\tx, y, z = player.GetMainCharacterPosition()\n"
		"\tvx, vy, vz = chr.GetPixelPosition(vid)\n"
		"\treturn ((x - vx) ** 2 + (y - vy) ** 2) ** 0.5 < 150.0\n"
		"def Enter():\n"
		"\ttouch.SetEnabled(1)\n"
		"\tSTART[0] = player.GetMainCharacterPosition()\n"
		"\tnote('in game')\n"
		"AROUND = [(0, 0), (0, 15), (0, -15), (15, 0), (-15, 0), (0, 30), (0, -30), (0, 45), (0, -45), (20, 20), (-20, 20)]\n"
		"HOVER = [0, (0, 0), 0]\n"
		"def Pointing(vid):\n"			// the pointer moved over the character until the game picks it
		"\tif HOVER[2] == vid and frames - HOVER[0] >= 2 and chr.Pick() == vid:\n"
		"\t\treturn True\n"
		"\tif HOVER[2] != vid or frames - HOVER[0] >= 2:\n"
		"\t\tdx, dy = AROUND[(frames // 2) % len(AROUND)]\n"
		"\t\tx, y = SEEN[vid]\n"
		"\t\tHOVER[:] = [frames, (x + dx, y + dy), vid]\n"
		"\t\tk4test.push('move', x + dx, y + dy)\n"
		"\treturn False\n"
		"def PressOn(vid):\n"
		"\tclick(*HOVER[1])\n"
		"def Tap(x, y):\n"
		"\tk4test.push('fdown', x, y, 5)\n"
		"\tk4test.push('fup', x, y, 5)\n"
		"SEQUENCE = [\n"
		"\t(lambda: screens().current is screens().select, lambda: click(552, 516)),\n"
		"\t(InGame, Enter),\n"
		"\t(10, lambda: k4test.push('key', 0, 0, UP)),\n"
		"\t(20, lambda: k4test.push('keyup', 0, 0, UP)),\n"
		"\t(10, lambda: note('walked by the key %d' % (Moved() > 50.0))),\n"
		"\t(1, lambda: START.__setitem__(0, player.GetMainCharacterPosition())),\n"
		"\t(1, lambda: k4test.push('fdown', JOYSTICK[0], JOYSTICK[1], 7)),\n"
		"\t(1, lambda: k4test.push('fmove', JOYSTICK[0], JOYSTICK[1] - 50, 7)),\n"
		"\t(20, lambda: k4test.push('fup', JOYSTICK[0], JOYSTICK[1] - 50, 7)),\n"
		"\t(10, lambda: note('walked by the stick %d' % (Moved() > 50.0))),\n"
		"\t(lambda: Pointing(20), lambda: PressOn(20)),\n"
		"\t(lambda: player.GetTargetVID() == 20, lambda: note('target 20')),\n"
		"\t(lambda: Near(20), lambda: k4test.push('key', 0, 0, SPACE)),\n"
		"\t(40, lambda: k4test.push('keyup', 0, 0, SPACE)),\n"
		"\t(20, lambda: Tap(*SLOT1)),\n"
		"\t(lambda: player.GetSkillCoolTime(1)[0] > 0.0, lambda: note('skill cools down')),\n"
		"\t(30, lambda: shot('touch')),\n"
		"\t(2, lambda: k4test.push('key', 0, 0, SPACE)),\n"
		"\t(20, lambda: k4test.push('keyup', 0, 0, SPACE)),\n"
		"\t(lambda: Pointing(21), lambda: PressOn(21)),\n"	// the server ends the run after the click
		"]\n"
		"WAITED = [0]\n"
		"def Run():\n"
		"\tSTEPS[frames + 1] = 'Run()'\n"
		"\tif frames > 1500:\n"
		"\t\tnote('stopped waiting with %d steps left; the game window heard %r' % (len(SEQUENCE), sys.modules['gamewindow'].NOTES[-6:]))\n"
		"\t\tapp.Exit()\n"
		"\t\treturn\n"
		"\tif not SEQUENCE:\n"
		"\t\treturn\n"
		"\twhen, action = SEQUENCE[0]\n"
		"\tif isinstance(when, int):\n"
		"\t\tWAITED[0] += 1\n"
		"\t\tif WAITED[0] < when:\n"
		"\t\t\treturn\n"
		"\telif not when():\n"
		"\t\treturn\n"
		"\tWAITED[0] = 0\n"
		"\tdel SEQUENCE[0]\n"
		"\taction()\n";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_strPrelude, true), 0) << SampleFlowLog();
	const int c_iServer = kServer.Wait();
	const std::string c_strServer = ReadText("../server.out");
	EXPECT_EQ(c_iServer, 0) << c_strServer;
	EXPECT_NE(c_strServer.find("\nPASS\n"), std::string::npos) << c_strServer << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"),
		"in game\n"
		"walked by the key 1\n"
		"walked by the stick 1\n"
		"target 20\n"
		"skill cools down\n"
		"shot touch 1\n") << SampleFlowLog();
	// Quick slot 1's touch button (at 891, 502 with a radius of 41) mid cool time.
	std::string strShot;
	for (const auto& c_rkEntry : fs::directory_iterator("shots"))
		if (c_rkEntry.path().filename().string().rfind("touch-", 0) == 0)
			strShot = c_rkEntry.path().string();
	ASSERT_FALSE(strShot.empty()) << SampleFlowLog();
	EXPECT_TRUE(ShotRectMatchesGolden(strShot, 844, 455, 94, 94, "sample_touch_quick_slot", 8)) << SampleFlowLog();
	// The world is drawn under the touch controls and the windows: around the button and over the
	// screen, the frame's clear colour (0x202838) shows almost nowhere.
	std::vector<uint8_t> vecSmall;
	std::string strWhy;
	ASSERT_TRUE(QuarterShot(strShot, &vecSmall, &strWhy)) << strWhy;
	const auto IsClear = [&](uint32_t x, uint32_t y) {
		const uint8_t* p = &vecSmall[(size_t(y) * kShotW + x) * 4];
		return std::abs(p[0] - 0x38) <= 6 && std::abs(p[1] - 0x28) <= 6 && std::abs(p[2] - 0x20) <= 6;
	};
	for (const auto& c_rkCorner : {std::pair<uint32_t, uint32_t>{211, 114}, {234, 114}, {211, 136}, {234, 136}})
		EXPECT_FALSE(IsClear(c_rkCorner.first, c_rkCorner.second)) << "beside quick slot 1's button at " << c_rkCorner.first * 4 << ", "
		                                                           << c_rkCorner.second * 4;
	size_t uClear = 0;
	for (uint32_t y = 0; y < kShotH; ++y)
		for (uint32_t x = 0; x < kShotW; ++x)
			uClear += IsClear(x, y) ? 1 : 0;
	EXPECT_LT(uClear, size_t(kShotW) * kShotH / 20) << "of " << kShotW * kShotH << " pixels";
	// The packets that change nothing are refused with their lines, and the client ran on.
	EXPECT_NE(s_strErrors.find("Failed to item data"), std::string::npos) << s_strErrors;
}
#endif
