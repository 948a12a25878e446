// The app module in the real client: the script suite over every method, and the runs that end
// the loop or the process (Exit, Abort, a nested Loop, Restart). The close request reaching the
// script handler is driven in this program.
#include "ClientTestSupport.h"

#include "platform/Window.h"
#include "actor/ActorSwitches.h"
#include "base/Locale.h"
#include "app/LocaleAddress.h"
#include "app/PythonApplication.h"
#include "actor/GameEventManager.h"
#include "app/PythonApplicationModule.h"
#include "app/PythonBuiltinModules.h"
#include "base/PackKeys.h"
#include "base/ResourceManager.h"
#include "game/GameSwitches.h"
#include "graphics/Camera.h"
#include "graphics/GraphicBase.h"
#include "social/GuildMarkManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <regex>
#include <sys/stat.h>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	std::string SuiteScript()
	{
		return ReadSuiteScript("app_suite.py");
	}

	// A 3 x 2 bitmap, 24 bits per pixel.
	std::string SmallBitmap()
	{
		auto le = [](uint32_t v, int n)
		{
			std::string s;
			for (int i = 0; i < n; ++i)
				s += static_cast<char>(i < 4 ? (v >> (8 * i)) & 0xFF : 0);
			return s;
		};
		const uint32_t c_dwPixels = 12 * 2;	// rows of 9 bytes padded to 12
		return "BM" + le(54 + c_dwPixels, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(3, 4) + le(2, 4) + le(1, 2) +
			le(24, 2) + le(0, 4) + le(c_dwPixels, 4) + le(0, 16) + std::string(c_dwPixels, '\x7f');
	}

	// The disk and pack files the suite reads; the parent folder is the test's own.
	void PrepareSuiteFolder(bool bInjectFailure)
	{
		fs::create_directories("run/listdir");
		fs::current_path("run");
		ASSERT_TRUE(BuildPacks(SuiteScript(), {{"helper.py", "HELPER_RAN = 1\n"}, {"lines.txt", "first\nsecond\nthird"}}))
			<< ReadText("run.out");
		// The build's sample "locale" archive beside the root one: the suite loads its tables.
		fs::copy_file(fs::path(K4_SAMPLE_PACKS) / "locale.pck", "pack/locale.pck");
		WriteText("pack/Index", "PACK\n*\nlocale\n");
		WriteText("bgfx.ini", "[bgfx]\nK4_SUITE_VALUE=42\n");
		WriteText("image.bmp", SmallBitmap());
		WriteText("lines.txt", "first\nsecond\nthird");
		for (const char* c_szName : {"listdir/a.txt", "listdir/b.txt", "listdir/c.dat"})
			WriteText(c_szName, "x");
		uint32_t adwKey[4] = {};
		ASSERT_TRUE(BuildLocaleAddrKey(adwKey));
		const std::string c_strAddress = "127.0.0.1:13000";
		const std::vector<uint8_t> c_kFile = EncipherLocaleAddr(c_strAddress.data(), static_cast<uint32_t>(c_strAddress.size()), adwKey);
		WriteText("locale-addr.bin", std::string(c_kFile.begin(), c_kFile.end()));
		if (bInjectFailure)
			WriteText("inject-failure.txt", "1");
		fs::remove("/tmp/app-suite-camera.txt");
	}

	std::string Log()
	{
		return ReadText("syserr.txt") + ReadText("run.out");
	}

	// The suite's run is the headless one whatever the caller's display: SDL's offscreen video,
	// where no window ever holds the input focus.
	const std::string c_strHeadlessClient = std::string("SDL_VIDEODRIVER=offscreen ") + K4_CLIENT_PROGRAM;

	// This program's interpreter with the client's built-in modules, registered once for each
	// start of it.
	CPythonLauncher& InterpreterWithModules()
	{
		static unsigned s_uRegisteredFor = 0;
		CPythonLauncher& rkLauncher = Interpreter();
		if (s_uRegisteredFor != InterpreterStarts())
		{
			RegisterBuiltinModules();
			s_uRegisteredFor = InterpreterStarts();
		}
		return rkLauncher;
	}

	// repr() of what a script expression gives in __main__, or the name of what it raised.
	std::string Call(const std::string& c_strExpression)
	{
		PyObject* poDict = InterpreterWithModules().GetMainDict();
		PyObject* poValue = PyRun_String(c_strExpression.c_str(), Py_eval_input, poDict, poDict);
		if (!poValue)
		{
			PyObject* poType = PyErr_Occurred();
			const std::string c_strRaised = std::string("raised ") + (poType ? reinterpret_cast<PyTypeObject*>(poType)->tp_name : "?");
			PyErr_Clear();
			return c_strRaised;
		}
		PyObject* poText = PyObject_Repr(poValue);
		const std::string c_strOut = poText ? PyUnicode_AsUTF8(poText) : "<no repr>";
		Py_XDECREF(poText);
		Py_DECREF(poValue);
		return c_strOut;
	}

	// Numbers as "%.10g" (-0 as 0), separated by blanks.
	std::string Numbers(std::initializer_list<double> kValues)
	{
		std::string strOut;
		for (double dValue : kValues)
		{
			char szValue[32];
			std::snprintf(szValue, sizeof(szValue), "%.10g", dValue + 0.0);
			strOut += (strOut.empty() ? "" : " ") + std::string(szValue);
		}
		return strOut;
	}

	// A main script around a handler class: creates the window, runs the loop, then the tail.
	std::string LoopScript(const std::string& c_strHandler, const std::string& c_strTail)
	{
		return "import app, dbg\n" + c_strHandler +
			"app.Create('test', 640, 480, 1)\n"
			"handler = Handler()\n"
			"app.SetMouseHandler(handler)\n"
			"app.Loop()\n" + c_strTail;
	}
}

TEST(AppModule, SuiteCallsEveryMethodInTheClient)
{
	PrepareSuiteFolder(false);
	EXPECT_EQ(RunCommand(c_strHeadlessClient), 0) << Log();
	const std::string c_strResult = ReadText("app-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << Log();
	EXPECT_EQ(ReadText("syserr.txt").find("app suite:"), std::string::npos) << Log();
	// The sample's locale tables load without a line; a locale folder without tables stops at the
	// first table that must load.
	EXPECT_EQ(ReadText("syserr.txt").find("LoadLocaleData - LoadItemList(locale/vesk"), std::string::npos) << Log();
	EXPECT_EQ(ReadText("syserr.txt").find("LoadLocaleData - RegisterSkill"), std::string::npos) << Log();
	EXPECT_NE(ReadText("syserr.txt").find("LoadLocaleData - LoadItemProto(locale/tr/item_proto) Error"), std::string::npos) << Log();
	EXPECT_EQ(ReadText("syserr.txt").find("LoadMobProto"), std::string::npos);
	// The headless page: a clean failure naming its cause.
	EXPECT_NE(ReadText("syserr.txt").find("WebBrowser: the web page cannot be shown: the game window is not an X11 window (video driver offscreen)"),
	          std::string::npos) << Log();
	EXPECT_NE(ReadText("syserr.txt").find("CREATE_WEBBROWSER_ERROR:"), std::string::npos);
	// Camera settings go only where the client's folders are.
	EXPECT_TRUE(Exists("camera.txt"));
	EXPECT_FALSE(Exists("../escape.txt"));
	EXPECT_FALSE(Exists("/tmp/app-suite-camera.txt"));
	// The loop ran the game passes with the timing asked for by a name that is not the exact one.
	EXPECT_FALSE(Exists("perf_game_update.txt"));
	EXPECT_FALSE(Exists("perf_game_render.txt"));
}

TEST(AppModule, AFailingCheckEndsTheClientNonZero)
{
	PrepareSuiteFolder(true);
	EXPECT_EQ(RunCommand(c_strHeadlessClient), 1) << Log();
	const std::string c_strResult = ReadText("app-suite.txt");
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 1 failed\n"))) << c_strResult;
	EXPECT_NE(ReadText("syserr.txt").find("app suite: the injected failure: got 1, expected 2"), std::string::npos) << Log();
}

// app.Exit ends the loop after the frame that called it; the script goes on, and a second Loop
// runs until the next Exit.
TEST(AppModule, ExitEndsTheLoopAfterItsFrame)
{
	ASSERT_TRUE(BuildPacks(LoopScript(
		"class Handler:\n"
		"\tdef __init__(self):\n"
		"\t\tself.updates = 0\n"
		"\tdef Update(self, x, y):\n"
		"\t\tself.updates += 1\n"
		"\t\tif self.updates in (3, 5, 2000):\n"
		"\t\t\tapp.Exit()\n"
		"\tdef Render(self):\n"
		"\t\tpass\n",
		"first = handler.updates\n"
		"app.Loop()\n"
		"open('after-loop.txt', 'w').write('%d %d' % (first, handler.updates))\n"))) << ReadText("run.out");
	EXPECT_EQ(RunCommand(K4_CLIENT_PROGRAM), 0) << Log();
	EXPECT_EQ(ReadText("after-loop.txt"), "3 5");
}

TEST(AppModule, AbortWritesTheScriptStackAndEndsTheLoop)
{
	ASSERT_TRUE(BuildPacks(LoopScript(
		"def abort_here():\n"
		"\tapp.Abort()\n"
		"class Handler:\n"
		"\tdef __init__(self):\n"
		"\t\tself.updates = 0\n"
		"\tdef Update(self, x, y):\n"
		"\t\tself.updates += 1\n"
		"\t\tif self.updates == 3:\n"
		"\t\t\tabort_here()\n"
		"\t\tif self.updates == 2000:\n"
		"\t\t\tapp.Exit()\n"
		"\tdef Render(self):\n"
		"\t\tpass\n",
		"open('after-loop.txt', 'w').write('%d' % handler.updates)\n"))) << ReadText("run.out");
	// The script runs on to its end, and the process then ends with a failure code.
	EXPECT_EQ(RunCommand(K4_CLIENT_PROGRAM), 1) << Log();
	EXPECT_EQ(ReadText("after-loop.txt"), "3");
	const std::string c_strLog = ReadText("syserr.txt");
	const size_t c_uSeparator = c_strLog.find(" :: SYSERR: " + std::string(108, '=') + "\n");
	const size_t c_uHeading   = c_strLog.find(" :: SYSERR: Abort!!!!\n");
	const size_t c_uInner     = c_strLog.find(" :: SYSERR: filename=system, name=abort_here, line=3\n");
	const size_t c_uHandler   = c_strLog.find(" :: SYSERR: filename=system, name=Update, line=10\n");
	ASSERT_NE(c_uSeparator, std::string::npos) << c_strLog;
	ASSERT_NE(c_uHeading, std::string::npos) << c_strLog;
	ASSERT_NE(c_uInner, std::string::npos) << c_strLog;
	ASSERT_NE(c_uHandler, std::string::npos) << c_strLog;
	EXPECT_LT(c_uSeparator, c_uHeading);
	EXPECT_LT(c_uHeading, c_uInner);
	EXPECT_LT(c_uInner, c_uHandler);
}

// A Loop inside a handler's Update runs frames of its own; Exit ends that inner loop only (one
// quit ends one loop), and the outer loop goes on until the next Exit.
TEST(AppModule, NestedLoopEndsOnlyTheInnerLoop)
{
	ASSERT_TRUE(BuildPacks(LoopScript(
		"events = []\n"
		"class Handler:\n"
		"\tdef __init__(self):\n"
		"\t\tself.updates = 0\n"
		"\t\tself.depth = 0\n"
		"\tdef Update(self, x, y):\n"
		"\t\tself.updates += 1\n"
		"\t\tif self.updates == 2000:\n"
		"\t\t\tdbg.TraceError('the loops ran on')\n"
		"\t\t\tapp.Exit()\n"
		"\t\tif self.depth == 0 and self.updates == 3:\n"
		"\t\t\tself.depth = 1\n"
		"\t\t\tevents.append('inner start')\n"
		"\t\t\tapp.Loop()\n"
		"\t\t\tevents.append('inner end %d' % self.updates)\n"
		"\t\t\tself.depth = 0\n"
		"\t\telif self.depth == 1 and self.updates == 6:\n"
		"\t\t\tapp.Exit()\n"
		"\t\telif self.depth == 0 and self.updates == 9:\n"
		"\t\t\tevents.append('outer exit')\n"
		"\t\t\tapp.Exit()\n"
		"\tdef Render(self):\n"
		"\t\tpass\n",
		"events.append('outer end %d' % handler.updates)\n"
		"open('events.txt', 'w').write(', '.join(events))\n"))) << ReadText("run.out");
	EXPECT_EQ(RunCommand(K4_CLIENT_PROGRAM), 0) << Log();
	EXPECT_EQ(ReadText("events.txt"), "inner start, inner end 6, outer exit, outer end 9");
}

// The first client starts a second one and ends with 0; the second, seeing the marker, sends
// the command line it was given through a named pipe in its working folder, which the test
// reads (for at most a minute) once the first has ended.
TEST(AppModule, RestartStartsTheClientAgainWithTheSameArguments)
{
	ASSERT_TRUE(BuildPacks(
		"import app\n"
		"if app.IsFileExist('restart-marker.txt'):\n"
		"\trecord = open('relaunch.fifo', 'w')\n"
		"\trecord.write(__COMMAND_LINE__)\n"
		"\trecord.close()\n"
		"else:\n"
		"\topen('restart-marker.txt', 'w').write(__COMMAND_LINE__)\n"
		"\tapp.Restart()\n"
		"\traise RuntimeError('app.Restart returned')\n")) << ReadText("run.out");
	ASSERT_EQ(mkfifo("relaunch.fifo", 0600), 0);
	EXPECT_EQ(RunCommand(std::string(K4_CLIENT_PROGRAM) + " --frames 5 \"two words\""), 0) << Log();
	EXPECT_EQ(ReadText("restart-marker.txt"), "--frames 5 \"two words\"");
	EXPECT_EQ(RunCommand("timeout 60 sh -c 'cat relaunch.fifo > relaunch.txt'"), 0);
	EXPECT_EQ(ReadText("relaunch.txt"), ReadText("restart-marker.txt")) << Log();
	// A planned relaunch is not a crash: the new client keeps its graphics settings.
	EXPECT_EQ(ReadText("syserr.txt").find("Grafik ayarlari"), std::string::npos) << Log();
}

// The window's close request goes to the script handler's "OnPressExitKey", each time it comes.
TEST(AppModule, CloseRequestReachesTheScriptHandler)
{
	CPythonLauncher& rkLauncher = Interpreter();
	ASSERT_TRUE(rkLauncher.RunLine(
		"class CloseHandler:\n"
		"\tdef __init__(self):\n"
		"\t\tself.calls = 0\n"
		"\tdef OnPressExitKey(self):\n"
		"\t\tself.calls += 1\n"
		"closeHandler = CloseHandler()\n"));
	PyObject* poHandler = PyDict_GetItemString(rkLauncher.GetMainDict(), "closeHandler");
	ASSERT_NE(poHandler, nullptr);

	auto pkApp = std::make_unique<CPythonApplication>();
	pkApp->SetMouseHandler(poHandler);
	platform::SWindowEvent kClose;
	kClose.eType = platform::WINDOW_EVENT_CLOSE_REQUESTED;
	CMSApplication& rkWindow = *pkApp;
	rkWindow.OnInputEvent(kClose);
	rkWindow.OnInputEvent(kClose);

	PyObject* poCalls = PyObject_GetAttrString(poHandler, "calls");
	ASSERT_NE(poCalls, nullptr);
	EXPECT_EQ(PyLong_AsLong(poCalls), 2);
	Py_DECREF(poCalls);
	pkApp->SetMouseHandler(nullptr);
	pkApp->Destroy();
}

// The values the suite's setters store where no built script module reads them back: each setter
// called as a script calls it answers None and reaches the value it names, and the same call with
// a bad argument answers None and changes nothing. Each case then puts the value back.
TEST(AppModule, SettersReachTheirValuesAndBadArgumentsChangeNothing)
{
	// The application's settings and crash guard stay in a folder of this test's own.
	const fs::path c_kFolder = fs::current_path();
	fs::create_directories("setters");
	fs::current_path("setters");
	auto pkApp = std::make_unique<CPythonApplication>();
	CPythonApplication& rkApp = *pkApp;
	ASSERT_TRUE(InterpreterWithModules().RunLine("class SuiteHandler:\n\tpass\nsuiteHandler = SuiteHandler()\n"));

	struct SCase
	{
		const char* c_szSet;
		const char* c_szBad;		// null for a method without arguments
		const char* c_szExpected;	// what fnRead gives after c_szSet
		const char* c_szRestore;
		std::function<std::string()> fnRead;
	};
	auto center = [&rkApp]()
	{
		float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
		rkApp.GetCameraControl().GetStoredCenter(&fX, &fY, &fZ);
		return Numbers({fX, fY, fZ});
	};
	const SCase c_akCases[] =
	{
		{"app.SetHairColorEnable(1)", "app.SetHairColorEnable('1')", "1", "app.SetHairColorEnable(0)",
			[] { return Numbers({double(IsHairColorEnable())}); }},
		{"app.SetArmorSpecularEnable(1)", "app.SetArmorSpecularEnable()", "1", "app.SetArmorSpecularEnable(0)",
			[] { return Numbers({double(IsArmorSpecularEnable())}); }},
		{"app.SetWeaponSpecularEnable(0)", "app.SetWeaponSpecularEnable(None)", "0", "app.SetWeaponSpecularEnable(1)",
			[] { return Numbers({double(IsWeaponSpecularEnable())}); }},
		{"app.SetSkillEffectUpgradeEnable(1)", "app.SetSkillEffectUpgradeEnable()", "1", "app.SetSkillEffectUpgradeEnable(0)",
			[] { return Numbers({double(IsSkillEffectUpgradeEnable())}); }},
		{"app.SetTwoHandedWeaponAttSpeedDecreaseValue(7)", "app.SetTwoHandedWeaponAttSpeedDecreaseValue()", "7",
			"app.SetTwoHandedWeaponAttSpeedDecreaseValue(0)", [] { return Numbers({double(GetTwoHandedWeaponAttSpeedDecreaseValue())}); }},
		{"app.SetTextTailLivingTime(2.5)", "app.SetTextTailLivingTime('2.5')", "2500", "app.SetTextTailLivingTime(5.0)",
			[] { return Numbers({double(GetTextTailLivingTime())}); }},
		{"app.SetTextTailLivingTime(1e30)", "app.SetTextTailLivingTime()", "2147483647", "app.SetTextTailLivingTime(5.0)",
			[] { return Numbers({double(GetTextTailLivingTime())}); }},
		{"app.SetCameraMaxDistance(3000.0)", "app.SetCameraMaxDistance()", "3000", "app.SetCameraMaxDistance(2500.0)",
			[] { return Numbers({GetCameraMaxDistance()}); }},
		{"app.SetMaxLODMode(7)", "app.SetMaxLODMode()", "1", "app.SetMaxLODMode(0)",
			[] { return Numbers({double(CGraphicBase::ms_bForceLastLOD)}); }},
		{"app.SetServerTag('Suite')", "app.SetServerTag(5)", "suite", "app.SetServerTag('')",
			[] { return std::string(GetServerTag()); }},
		{"app.SetDefaultFontName('Suite:14')", "app.SetDefaultFontName(5)", "Suite:14.fnt Suite:14i.fnt",
			"app.SetDefaultFontName(b'\\xb1\\xbc\\xb8\\xb2\\xc3\\xbc:12')",
			[] { return std::string(GetDefaultFontResourceName()) + " " + GetDefaultItalicFontResourceName(); }},
		{"app.SetGuildSymbolPath('symbol')", "app.SetGuildSymbolPath(5)", "mark/symbol/", "app.SetGuildSymbolPath('10')",
			[] { return GetGuildSymbolPath(); }},
		{"app.SetGuildMarkPath('mark/10.tga')", "app.SetGuildMarkPath()", "mark/10", "app.SetGuildMarkPath('')",
			[] { return CGuildMarkManager::Instance().GetMarkImageName(); }},
		{"app.SetTitle('app suite')", "app.SetTitle(5)", "app suite", "app.SetTitle('')",
			[&rkApp] { return rkApp.GetTitle(); }},
		{"app.SetMinFog(20000.0)", "app.SetMinFog()", "20000", "app.SetMinFog(25600.0)",
			[&rkApp] { return Numbers({rkApp.GetDefaultFarDistance()}); }},
		{"app.SetSightRange(5000)", "app.SetSightRange('5000')", "5000", "app.SetSightRange(-1)",
			[&rkApp] { return Numbers({double(rkApp.GetSightRange())}); }},
		{"app.SetSpecularSpeed(0.25)", "app.SetSpecularSpeed()", "0.25", "app.SetSpecularSpeed(0.007)",
			[&rkApp] { return Numbers({rkApp.GetSpecularSpeed()}); }},
		{"app.testSetSpecularColor(1.0, 0.5, 0.25)", "app.testSetSpecularColor(0.0, 0.0)", "1 0.5 0.25 1",
			"app.testSetSpecularColor(1.0, 1.0, 1.0)",
			[] { float afColor[4] = {}; GetScriptSpecularColor(afColor); return Numbers({afColor[0], afColor[1], afColor[2], afColor[3]}); }},
		{"app.SetSoftwareCursor()", nullptr, "0", "app.SetHardwareCursor()",
			[&rkApp] { return Numbers({double(rkApp.IsSystemCursorShown())}); }},
		{"app.SetCenterPosition(1.0, 2.0, 3.0)", "app.SetCenterPosition(1.0, 2.0)", "1 2 3", "app.SetCenterPosition(0.0, 0.0, 0.0)", center},
		// Without a map the global position is the local one, at height 0.
		{"app.SetGlobalCenterPosition(100, 200)", "app.SetGlobalCenterPosition(100)", "100 -200 0",
			"app.SetCenterPosition(0.0, 0.0, 0.0)", center},
		{"eventMgr.Update(1.0, 2.0, 3.0)", "eventMgr.Update(1.0)", "1 -2 3", "eventMgr.Update(0.0, 0.0, 0.0)",
			[] { float fX = 0.0f, fY = 0.0f, fZ = 0.0f; CGameEventManager::Instance().GetCenterPosition(&fX, &fY, &fZ); return Numbers({fX, fY, fZ}); }},
		{"app.SetMouseHandler(suiteHandler)", "app.SetMouseHandler()", "SuiteHandler", "app.SetMouseHandler(None)",
			[&rkApp] { PyObject* po = rkApp.GetMouseHandler(); return std::string(po ? Py_TYPE(po)->tp_name : "none"); }},
	};
	ASSERT_TRUE(InterpreterWithModules().RunLine("import app, eventMgr\n"));
	for (const SCase& c_rkCase : c_akCases)
	{
		SCOPED_TRACE(c_rkCase.c_szSet);
		const std::string c_strBefore = c_rkCase.fnRead();
		ASSERT_NE(c_strBefore, c_rkCase.c_szExpected);
		EXPECT_EQ(Call(c_rkCase.c_szSet), "None");
		EXPECT_EQ(c_rkCase.fnRead(), c_rkCase.c_szExpected);
		if (c_rkCase.c_szBad)
		{
			EXPECT_EQ(Call(c_rkCase.c_szBad), "None") << c_rkCase.c_szBad;
			EXPECT_EQ(c_rkCase.fnRead(), c_rkCase.c_szExpected) << c_rkCase.c_szBad;
		}
		EXPECT_EQ(Call(c_rkCase.c_szRestore), "None");
		EXPECT_EQ(c_rkCase.fnRead(), c_strBefore) << c_rkCase.c_szRestore;
	}

	// A bad app.Create answers None, as every other bad call does, and makes no device.
	for (const char* c_szBad : {"app.Create('suite', 800)", "app.Create()", "app.Create(5, 800, 600, 1)", "app.Create('suite', 800, 600)"})
	{
		EXPECT_EQ(Call(c_szBad), "None") << c_szBad;
		EXPECT_FALSE(rkApp.IsDeviceCreated()) << c_szBad;
	}
	pkApp->Destroy();
	pkApp.reset();
	fs::current_path(c_kFolder);
}
