// The sample's loading screen and system menu driven by synthetic input through the client's own
// start (pack list, application object, interpreter, "system" with the whole sample): the
// selection's Start shows the loading screen until the game is ready, Escape in the game opens and
// closes the system menu, its settings are saved only when the user changes one, "Selection"
// leaves the game for the selection screen (a second Start enters the game again) and "Exit" ends
// the client with exit code 0.
#include "ClientTestSupport.h"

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
	// k4test.push(kind, x, y, button, scan code or finger, text): one event into the platform queue.
	PyObject* PushEvent(PyObject*, PyObject* poArgs)
	{
		const char* c_szKind = nullptr;
		int         ai[3] = {};
		const char* c_szText = "";
		if (!__GetTupleStringArgument(poArgs, 0, &c_szKind))
			return K4Py_BadArgument();
		for (int i = 0; i < 3; ++i)
			__GetTupleIntArgument(poArgs, 1 + i, &ai[i]);
		__GetTupleStringArgument(poArgs, 4, &c_szText);
		platform::SWindowEvent kEvent;
		kEvent.iX = ai[0];
		kEvent.iY = ai[1];
		const std::string c_strKind = c_szKind;
		if (c_strKind == "move")
		{
			// The frame polls the pointer from the window system, which a headless one never
			// moves: the pointer is placed in the application as that poll would.
			if (CPythonApplication* pkApp = CPythonApplication::InstancePtr())
			{
				static_cast<CMSWindow&>(*pkApp).GetPlatformWindow().SetCursorPosition(ai[0], ai[1]);
				pkApp->ProcessMouseMove(ai[0], ai[1]);
			}
			kEvent.eType = platform::WINDOW_EVENT_MOUSE_MOVE;
		}
		else if (c_strKind == "down" || c_strKind == "up")
		{
			kEvent.eType    = c_strKind == "down" ? platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN : platform::WINDOW_EVENT_MOUSE_BUTTON_UP;
			kEvent.dwButton = uint32_t(ai[2]);
		}
		else if (c_strKind == "key" || c_strKind == "keyup")
		{
			kEvent.eType      = c_strKind == "key" ? platform::WINDOW_EVENT_KEY_DOWN : platform::WINDOW_EVENT_KEY_UP;
			kEvent.byScanCode = uint8_t(ai[2]);
		}
		else if (c_strKind == "text")
		{
			kEvent.eType = platform::WINDOW_EVENT_TEXT_INPUT;
			std::strncpy(kEvent.szText, c_szText, sizeof(kEvent.szText) - 1);
		}
		else if (c_strKind == "fdown" || c_strKind == "fmove" || c_strKind == "fup")
		{
			// A finger (its system id the third value) at client pixels.
			kEvent.eType = c_strKind == "fdown" ? platform::WINDOW_EVENT_TOUCH_DOWN
			             : c_strKind == "fup"   ? platform::WINDOW_EVENT_TOUCH_UP : platform::WINDOW_EVENT_TOUCH_MOVE;
			kEvent.llSystemFinger = ai[2];
		}
		else if (c_strKind == "close")
			kEvent.eType = platform::WINDOW_EVENT_CLOSE_REQUESTED;
		else
			return K4Py_BadArgument();
		return K4Py_BuildValue("i", platform::PushWindowEvent(kEvent) ? 1 : 0);
	}

	PyMethodDef s_akTestMethods[] = {
		{"push", PushEvent, METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	void RegisterModulesWithDriver()
	{
		RegisterBuiltinModules();
		K4Py_InitModule("k4test", s_akTestMethods);
	}

	// The sample flow with a driver part first: at each drawn frame of its table it pushes the
	// events, and it notes what the screens hold into "screens.txt".
	std::string DriverPart(const std::string& c_strSteps, const std::string& c_strPrelude = "")
	{
		return
			"import sys, app, k4test, grp, wndMgr\n" + c_strPrelude +
			"frames = 0\n"
			"notes = []\n"
			"def screens():\n"
			"\treturn sys.modules['screens'].flow\n"
			"clicks = []\n"
			"def click(x, y):\n"
			"\tk4test.push('move', x, y)\n"
			"\tclicks.append((x, y))\n"
			"def key(code):\n"
			"\tk4test.push('key', 0, 0, code)\n"
			"\tk4test.push('keyup', 0, 0, code)\n"
			"def note(text):\n"
			"\tnotes.append(text)\n"
			"\topen('screens.txt', 'w').write('\\n'.join(notes) + '\\n')\n"
			"def shot(name):\n"
			"\tok, path = grp.SaveScreenShotToPath('shots/' + name + '-')\n"
			"\tnote('shot %s %d' % (name, ok))\n"
			"STEPS = {" + c_strSteps + "}\n"
			"def Render():\n"
			"\tglobal frames\n"
			"\tframes += 1\n"
			"\tif clicks:\n"	// the press a frame after the move, the release a frame later
			"\t\tx, y = clicks[0][0], clicks[0][1]\n"
			"\t\tif len(clicks[0]) == 2:\n"
			"\t\t\tk4test.push('down', x, y, 1)\n"
			"\t\t\tclicks[0] = (x, y, 1)\n"
			"\t\telse:\n"
			"\t\t\tk4test.push('up', x, y, 1)\n"
			"\t\t\tdel clicks[0]\n"
			"\tif frames in STEPS:\n"
			"\t\ttry:\n"
			"\t\t\texec(STEPS[frames])\n"
			"\t\texcept Exception as e:\n"	// a broken step ends the run instead of hanging it
			"\t\t\tnote('step %d failed: %r' % (frames, e))\n"
			"\t\t\tapp.Exit()\n";
	}


	std::string s_strErrors;	// the standard error of the last run
	std::string Log() { return s_strErrors + ReadText("run.out"); }

	// The entry's steps in this program: returns the exit code the client would give.
	// With bWholeSample the run has every sample archive and the sample's locale (the map, the
	// characters and the game tables), else those of the screens.
	int RunSampleFlow(const std::string& c_strSteps, const std::string& c_strPrelude = "", bool bWholeSample = false)
	{
		fs::create_directories("run/shots");
		fs::current_path("run");
		const std::string c_strRoot = std::string(K4_SOURCE_DIR) + "/data/packsrc/root/";
		std::string strSystem = ReadText(c_strRoot + "system");
		const std::string c_strParts = "PARTS = (\"screens\",";
		const size_t c_uAt = strSystem.find(c_strParts);
		EXPECT_NE(c_uAt, std::string::npos);
		strSystem.replace(c_uAt, c_strParts.size(), "PARTS = (\"driver\", \"screens\",");
		std::vector<std::pair<std::string, std::string>> kFiles = {
			{"driver.py", DriverPart(c_strSteps, c_strPrelude)},
			{"arial.ttf", ReadText("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")},
			{"tahoma.ttf", ReadText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")},
		};
		for (const auto& c_rkEntry : fs::directory_iterator(c_strRoot))
			if (c_rkEntry.path().filename() != "system")
				kFiles.push_back({c_rkEntry.path().filename().string(), ReadText(c_rkEntry.path().string())});
		EXPECT_TRUE(BuildPacks(strSystem, kFiles)) << ReadText("run.out");
		for (const char* c_szArchive : {"etc.pck", "ui.pck", "sound.pck", "model.pck", "effect.pck", "Index"})
			fs::copy_file(std::string(K4_SAMPLE_PACKS) + "/" + c_szArchive, std::string("pack/") + c_szArchive,
			              fs::copy_options::overwrite_existing);
#if defined(K4_SAMPLE_LOCALE)
		if (bWholeSample)
		{
			for (const char* c_szArchive : {"map.pck", "property.pck", "pc.pck", "monster.pck", "locale.pck"})
				fs::copy_file(std::string(K4_SAMPLE_PACKS) + "/" + c_szArchive, std::string("pack/") + c_szArchive,
				              fs::copy_options::overwrite_existing);
			fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg", fs::copy_options::overwrite_existing);
		}
#endif

		bool bResult = false, bCreateFailed = true;
		testing::internal::CaptureStderr();
		{
			auto pkPacks = std::make_unique<CUldaPackManager>();
			EXPECT_TRUE(ReadPackIndexFile("pack"));
			auto pkApp      = std::make_unique<CPythonApplication>();
			auto pkLauncher = std::make_unique<CPythonLauncher>();
			auto pkSender   = std::make_unique<CPythonExceptionSender>();
			SetExceptionSender(pkSender.get());
			if (pkLauncher->Create("ulda.python"))
				bResult = RunMain("", RegisterModulesWithDriver);
			UI::CWindowManager::Instance().ReleaseScriptObjects();
			FinalizeScriptInterpreter();
			SetExceptionSender(nullptr);
			pkSender.reset();
			pkLauncher.reset();
			pkApp->Destroy();
			bCreateFailed = pkApp->HasCreateFailed();
			pkApp.reset();
			CAsyncTextureLoader::Get().Shutdown();
		}
		s_strErrors = testing::internal::GetCapturedStderr();
		return bResult && !bCreateFailed ? 0 : 1;
	}

	const char c_szEnter[] = "28", c_szEscape[] = "1";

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
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_szMenuPrelude, true), 0) << Log();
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
		"menu 1\n") << Log();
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
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_szMenuPrelude, true), 0) << Log();
	EXPECT_EQ(ReadText("screens.txt"),
		"music 1.0 sound 5 fps 1 saved 0\n"
		"music 0.9 sound 5 fps 1 saved 1\n"
		"music 0.9 sound 4 fps 1 saved 1\n"
		"music 0.9 sound 4 fps 0 saved 1\n"
		"fps line ''\n"
		"MUSIC_VOLUME\t\t\t\t0.900 | VOICE_VOLUME\t\t\t\t4 | SHOW_FPS\t\t\t0\n") << Log();
	EXPECT_EQ(client_test::OtherErrorLines(s_strErrors), "");
}
#endif
