// The sample's loading screen and system menu driven by synthetic input through the client's own
// start (pack list, application object, interpreter, "system" with the whole sample): the
// selection's Start shows the loading screen until the game is ready, Escape in the game opens and
// closes the system menu, its settings are saved only when the user changes one, "Selection"
// leaves the game for the selection screen (a second Start enters the game again) and "Exit" ends
// the client with exit code 0.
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

#if defined(K4_SAMPLE_PACKS) && defined(K4_SAMPLE_LOCALE)
namespace
{
	// The menu's board is 360 x 240 in the middle of the screen; its buttons' middles on the
	// screen: the music's and the sounds' "-", the frame-rate line's switch, "Selection" and "Exit".
	const char c_szMenuPrelude[] =
		"import chr, player, systemSetting, os\n"
		"MUSIC_DOWN, SOUND_DOWN, FPS_SWITCH = (542, 326), (542, 360), (542, 394)\n"
		"SELECTION, EXIT = (512, 466), (622, 466)\n"
		"def KeepItemWindowsClosed():\n"	// the item windows the sample opens over the game would take the presses
		"\tsys.modules['inventory'].Update = lambda: None\n"
		"def part(name):\n"
		"\treturn sys.modules[name]\n"
		"def loading():\n"
		"\tl = part('loadingscreen')\n"
		"\treturn 'loading %d %r %r' % (l.IsShown(), l.mapName, l.StepText())\n"
		"def game():\n"
		"\tm = part('map')\n"
		"\tname = chr.GetNameByVID(player.GetMainCharacterIndex()) if m.opened else ''\n"
		"\treturn 'game %d %r window %d characters %d' % (m.opened, name, part('gamewindow').window is not None, len(part('characters').vids))\n"
		"def menu():\n"
		"\treturn 'menu %d' % part('systemmenu').IsOpen()\n"
		"def where():\n"
		"\tf = screens()\n"
		"\treturn 'on %s' % ('select' if f.current is f.select else 'login' if f.current is f.login else 'game')\n"
		"def settings():\n"
		"\treturn 'music %.1f sound %d fps %d saved %d' % (systemSetting.GetMusicVolume(), systemSetting.GetSoundVolume(),\n"
		"\t\tsystemSetting.GetGraphicOption('SHOW_FPS'), os.path.exists('ruvak2.cfg'))\n";
}

// Start shows the loading screen with the map's name until the game is ready; Escape opens the
// menu and closes it; "Selection" leaves the game (no map, no characters, no game window) for
// the selection, whose Enter starts the game again; "Exit" ends the client with exit code 0, and
// nothing was saved that the user did not change.
TEST(SampleSystemMenu, EscapeOpensTheMenuWhichGoesBackToTheSelectionAndOut)
{
	const std::string c_strSteps = std::string() +
		"2: 'KeepItemWindowsClosed()', "
		"4: 'screens().OpenSelection()', "
		"6: \"screens().select.Start(); note(loading())\", "
		"7: \"note(loading()); shot('loading')\", "
		"30: \"note(loading()); note(game())\", "
		"32: 'key(" + c_szEscape + ")', "
		"34: 'note(menu())', "
		"36: 'key(" + c_szEscape + ")', "
		"38: 'note(menu())', "
		"40: 'key(" + c_szEscape + ")', "
		"42: \"note(menu()); note(settings()); shot('menu')\", "
		"44: 'click(*SELECTION)', "
		"50: \"note(where()); note(game()); note(menu())\", "
		"52: \"shot('back')\", "
		"54: 'key(" + c_szEnter + ")', "
		"55: 'note(loading())', "
		"80: \"note(loading()); note(game())\", "
		"82: 'key(" + c_szEscape + ")', "
		"84: 'note(menu()); click(*EXIT)', "
		"120: \"note('still running'); app.Exit()\"";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_szMenuPrelude, true), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"),
		"loading 1 'sample_a1' 'Opening the map'\n"
		"loading 1 'sample_a1' 'Entering the game'\n"
		"shot loading 1\n"
		"loading 0 'sample_a1' ''\n"
		"game 1 'Ayla' window 1 characters 4\n"
		"menu 1\n"
		"menu 0\n"
		"menu 1\n"
		"music 1.0 sound 5 fps 1 saved 0\n"
		"shot menu 1\n"
		"on select\n"
		"game 0 '' window 0 characters 0\n"
		"menu 0\n"
		"shot back 1\n"
		"loading 1 'sample_a1' 'Entering the game'\n"
		"loading 0 'sample_a1' ''\n"
		"game 1 'Ayla' window 1 characters 4\n"
		"menu 1\n") << SampleFlowLog();
	// The client writes its settings when it ends: the menu changed none of them.
	const std::string c_strSettings = ReadText("ruvak2.cfg");
	for (const char* c_szLine : {"MUSIC_VOLUME\t\t\t\t1.000\n", "VOICE_VOLUME\t\t\t\t5\n", "SHOW_FPS\t\t\t1\n"})
		EXPECT_NE(c_strSettings.find(c_szLine), std::string::npos) << c_szLine << c_strSettings;
	EXPECT_EQ(client_test::OtherErrorLines(s_strErrors), "");
}

// The menu's settings: each press changes its setting at once and saves the settings file; the
// frame-rate line goes with SHOW_FPS off.
TEST(SampleSystemMenu, TheMenusSettingsApplyAndAreSavedWhenChanged)
{
	const std::string c_strSteps = std::string() +
		"2: 'KeepItemWindowsClosed()', "
		"4: 'screens().OpenSelection()', "
		"6: 'screens().select.Start()', "
		"30: 'key(" + c_szEscape + ")', "
		"32: 'note(settings())', "
		"34: 'click(*MUSIC_DOWN)', "
		"40: 'note(settings())', "
		"42: 'click(*SOUND_DOWN)', "
		"48: 'note(settings())', "
		"50: 'click(*FPS_SWITCH)', "
		"56: \"note(settings()); note('fps line %r' % part('framerate').line)\", "
		"58: \"note(' | '.join([l for l in open('ruvak2.cfg').read().splitlines() if l.split()[:1] in (['MUSIC_VOLUME'], ['VOICE_VOLUME'], ['SHOW_FPS'])]))\", "
		"60: 'click(*EXIT)', "
		"100: \"note('still running'); app.Exit()\"";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_szMenuPrelude, true), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"),
		"music 1.0 sound 5 fps 1 saved 0\n"
		"music 0.9 sound 5 fps 1 saved 1\n"
		"music 0.9 sound 4 fps 1 saved 1\n"
		"music 0.9 sound 4 fps 0 saved 1\n"
		"fps line ''\n"
		"MUSIC_VOLUME\t\t\t\t0.900 | VOICE_VOLUME\t\t\t\t4 | SHOW_FPS\t\t\t0\n") << SampleFlowLog();
	EXPECT_EQ(client_test::OtherErrorLines(s_strErrors), "");
}

// The menu's graphics settings (its "..." button): the display's resolution, the window mode and
// the texture quality of the systemSetting module, each saved at once; Escape brings the menu
// back.
TEST(SampleSystemMenu, TheGraphicsSettingsAreTheSystemSettingsAndAreSaved)
{
	const std::string c_strSteps = std::string() +
		"2: 'KeepItemWindowsClosed()', "
		"4: 'screens().OpenSelection()', "
		"6: 'screens().select.Start()', "
		"30: 'key(" + c_szEscape + ")', "
		"32: 'click(542, 428)', "
		"36: 'note(graphics())', "
		"38: 'click(602, 360)', "	// the window mode's "Change"
		"42: 'click(642, 394)', "	// the textures' ">"
		"46: \"note(graphics()); note(' | '.join([l for l in open('ruvak2.cfg').read().splitlines() if l.split()[:1] in (['WINDOWED'], ['TEX_QUALITY'])]))\", "
		"48: 'key(" + c_szEscape + ")', "
		"52: \"note(menu() + ', graphics %d' % part('systemmenu').menu.graphics.IsShown())\", "
		"54: 'click(*EXIT)', "
		"100: \"note('still running'); app.Exit()\"";
	const std::string c_strPrelude = std::string(c_szMenuPrelude) +
		"def graphics():\n"
		"\tg = part('systemmenu').menu.graphics\n"
		"\treturn 'graphics %d: %s, %s, %s' % (g.IsShown(), wndMgr.GetText(g.resolution.hWnd), wndMgr.GetText(g.window.hWnd), wndMgr.GetText(g.quality.hWnd))\n";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_strPrelude, true), 0) << SampleFlowLog();
	const std::string c_strNotes = ReadText("screens.txt");
	EXPECT_EQ(c_strNotes.substr(0, c_strNotes.find('\n') + 1), "graphics 1: 1024 x 768, Full screen, High\n") << c_strNotes << SampleFlowLog();
	EXPECT_NE(c_strNotes.find("graphics 1: 1024 x 768, Window, Medium\n"), std::string::npos) << c_strNotes;
	EXPECT_NE(c_strNotes.find("menu 1, graphics 0\n"), std::string::npos) << c_strNotes;
	const std::string c_strSettings = ReadText("ruvak2.cfg");
	for (const char* c_szKey : {"WINDOWED", "TEX_QUALITY"})
		EXPECT_NE(c_strSettings.find(c_szKey), std::string::npos) << c_szKey << "\n" << c_strSettings;
	EXPECT_EQ(client_test::OtherErrorLines(s_strErrors), "");
}
#endif
// Back to the selection and into the game again: the game's frame (the world and the name tags)
// stays under the system menu, whose board was made in the first game. The second game's picture
// with the menu open against its golden: the world through the board, no tag over it ("Ayla" and
// "Kurt" stood over its Sound line when the second game made a new frame window over the board).
TEST(SampleSystemMenu, InALaterGameTheNameTagsStayUnderTheMenu)
{
	const SFixedFrameRun kFixedFrames;
	const std::string c_strSteps = std::string() +
		"2: 'KeepItemWindowsClosed()', "
		"4: 'screens().OpenSelection()', "
		"6: \"screens().select.Start()\", "
		"40: 'key(" + c_szEscape + ")', "
		"46: 'click(*SELECTION)', "
		"54: 'key(" + c_szEnter + ")', "
		"90: 'key(" + c_szEscape + ")', "
		"94: \"note(menu()); shot('second')\", "
		"96: 'app.Exit()'";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_szMenuPrelude, true), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"), "menu 1\nshot second 1\n") << SampleFlowLog();
	const std::string c_strShot = ShotNamed("second");
	ASSERT_FALSE(c_strShot.empty()) << SampleFlowLog();
	EXPECT_TRUE(QuarterShotMatchesGolden(c_strShot, "sample_menu_later_game", 8)) << SampleFlowLog();
}
