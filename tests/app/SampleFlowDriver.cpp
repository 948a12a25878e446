#include "SampleFlowDriver.h"

#include "ClientTestSupport.h"

#include "app/FrameLimiter.h"
#include "app/PythonApplication.h"
#include "ui/WindowManager.h"
#include "app/PythonBuiltinModules.h"
#include "base/ImageFile.h"
#include "base/Profiler.h"
#include "base/Random.h"
#include "base/UldaPackManager.h"
#include "game/PythonItem.h"
#include "graphics/AsyncTextureLoader.h"
#include "platform/FrameLockstep.h"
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

namespace fs = std::filesystem;

#if defined(K4_SAMPLE_PACKS)
using namespace client_test;

namespace
{
	// k4test.push(kind, x, y, button, scan code, finger or wheel steps, text): one event into the platform queue.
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
		else if (c_strKind == "wheel")
		{
			kEvent.eType  = platform::WINDOW_EVENT_MOUSE_WHEEL;
			kEvent.iWheel = ai[2];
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

	// k4test.driver(): the name of the video driver the window runs on, "" without one.
	PyObject* VideoDriver(PyObject*, PyObject*) { return K4Py_BuildValue("s", platform::GetVideoDriverName()); }

	// k4test.landed(vid): 1 once the ground item of that VID lies where its fall ended (it stands
	// still under the pointer from then on), 0 while it falls or when there is none.
	PyObject* ItemLanded(PyObject*, PyObject* poArgs)
	{
		int iVID = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iVID))
			return K4Py_BadArgument();
		const CPythonItem::SGroundItemInstance* c_pkItem =
			CPythonItem::IsInstance() ? CPythonItem::Instance().FindItem(uint32_t(iVID)) : nullptr;
		return K4Py_BuildValue("i", c_pkItem && c_pkItem->bAnimEnded ? 1 : 0);
	}

	// k4test.zonecalls(name): the calls the profiler's table holds for the zone (counted since the
	// table was last emptied), 0 when it has none.
	PyObject* ZoneCalls(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return K4Py_BadArgument();
		uint32_t dwCalls = 0;
		for (uint32_t i = 0; i < GetProfileZoneCount(); ++i)
			if (std::strcmp(GetProfileZones()[i].c_szName, c_szName) == 0)
				dwCalls += GetProfileZones()[i].dwCalls;
		return K4Py_BuildValue("i", int(dwCalls));
	}

	PyMethodDef s_akTestMethods[] = {
		{"push", PushEvent, METH_VARARGS, nullptr},
		{"zonecalls", ZoneCalls, METH_VARARGS, nullptr},
		{"driver", VideoDriver, METH_VARARGS, nullptr},
		{"landed", ItemLanded, METH_VARARGS, nullptr},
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
}

namespace client_test
{
	std::string s_strErrors;
	std::string SampleFlowLog() { return s_strErrors + ReadText("run.out"); }

	// The entry's steps in this program: returns the exit code the client would give.
	// With bWholeSample the run has every sample archive and the sample's locale (the map, the
	// characters and the game tables), else those of the screens.
	int RunSampleFlow(const std::string& c_strSteps, const std::string& c_strPrelude, bool bWholeSample)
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
		// A run over part of the sample lists only the archives it has (a listed archive that is
		// not there gets a line).
		if (!bWholeSample)
			WriteText("pack/Index", "PACK\n*\netc\n*\nsound\n*\nui\n*\nmodel\n*\neffect\n");
#if defined(K4_SAMPLE_LOCALE)
		if (bWholeSample)
		{
			for (const char* c_szArchive : {"map.pck", "property.pck", "pc.pck", "monster.pck", "locale.pck"})
				fs::copy_file(std::string(K4_SAMPLE_PACKS) + "/" + c_szArchive, std::string("pack/") + c_szArchive,
				              fs::copy_options::overwrite_existing);
			fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg", fs::copy_options::overwrite_existing);
		}
#endif

		// A test server started after the fixed clock was set keeps in step with this run's frames.
		if (!platform::IsFrameLockstepOn())
			ApplyFrameLockstepSwitch();
		bool bResult = false, bCreateFailed = true;
		testing::internal::CaptureStderr();
		{
			auto pkPacks = std::make_unique<CUldaPackManager>();
			EXPECT_TRUE(ReadPackIndexFile("pack"));
			// The run starts its own interpreter, as the program does, and ends it: the shared
			// one of the other cases goes first and starts again on their next use.
			ReleaseInterpreter();
			// The random numbers start where they start in a fresh process: every run draws the
			// same ones, whatever an earlier run in this process drew.
			SetRandomSeed(1);
			std::srand(1);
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
		// The run's frames are over: a test server in step with them goes on by its own clock.
		platform::CloseFrameLockstep();
		s_strErrors = testing::internal::GetCapturedStderr();
		return bResult && !bCreateFailed ? 0 : 1;
	}

	SFixedFrameRun::SFixedFrameRun()
	{
		platform::SetEnv("K4_FIXED_FRAME_MS", "16");
		platform::SetEnv("K4_EFFECT_MT", "0");
		ApplyFixedFrameSwitch();
	}

	SFixedFrameRun::~SFixedFrameRun()
	{
		platform::SetFixedFrameStep(0);
		platform::SetEnv("K4_FIXED_FRAME_MS", nullptr);
		platform::SetEnv("K4_EFFECT_MT", nullptr);
	}
}
#endif
