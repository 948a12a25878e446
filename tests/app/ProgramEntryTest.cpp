// The program's entry: the command-line rules, the information switches, the patcher hand-off,
// the tidying of old files, the crash line and the client's headless start on packs.
#include "ClientTestSupport.h"

#include "app/ObsoleteFiles.h"
#include "app/ProgramEntry.h"
#include "platform/CrashHandler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace client_test;
namespace fs = std::filesystem;

TEST(ProgramEntry, SplitCommandLineRules)
{
	struct SCase { const char* c_szName; const char* c_szLine; std::vector<std::string> kArgs; };
	const SCase c_akCases[] =
	{
		{"empty",                  "",                        {}},
		{"separators only",        " \t\r\n ",                {}},
		{"runs of separators",     "a  \t b\r\nc",            {"a", "b", "c"}},
		{"quoted blanks",          "\"my name\" x",           {"my name", "x"}},
		{"lone quotes are empty",  "a \"\" b",                {"a", "", "b"}},
		{"quotes inside a word",   "a\"b c\"d",               {"ab cd"}},
		{"unclosed quote runs on", "x \"a b",                 {"x", "a b"}},
		{"no escape character",    "a\\\"b c\\\"",            {"a\\b c\\"}},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		std::vector<std::string> kArgs;
		EXPECT_EQ(SplitCommandLine(c_rkCase.c_szLine, &kArgs), static_cast<int>(c_rkCase.kArgs.size())) << c_rkCase.c_szName;
		EXPECT_EQ(kArgs, c_rkCase.kArgs) << c_rkCase.c_szName;
	}
}

// Every information switch ends the process before the client starts: no error log is opened.
TEST(ProgramEntry, InformationSwitches)
{
	struct SCase
	{
		const char* c_szName;
		const char* c_szArgs;
		bool        bExitZero;
		const char* c_szOutput;		// expected in the program's output, or null
		bool        bLocaleFile;
		bool        bVersionFile;
	};
	const SCase c_akCases[] =
	{
		{"locale and revision",            "--locale --perforce-revision", true,  nullptr, true,  true},
		{"timestamp prefix counts",        "/timestampXYZ",               true,  "BINARY DISTRIBUTE VERSION", false, false},
		{"force-set-locale one value",     "--force-set-locale tr",       false, "Invalid arguments", false, false},
		{"force-set-locale last",          "--locale --force-set-locale", false, "Invalid arguments", true,  false},
		{"force-set-locale then locale",   "--force-set-locale '\"my name\"' locale/tr --locale", true, nullptr, true, false},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		SCOPED_TRACE(c_rkCase.c_szName);
		fs::remove_all("bin");
		fs::remove("locale.txt");
		fs::remove("run.out");
		const std::string c_strProgram = PlaceProgram("bin");
		const int c_iExit = RunCommand(c_strProgram + " " + c_rkCase.c_szArgs);
		EXPECT_EQ(c_iExit == 0, c_rkCase.bExitZero) << c_iExit << ReadText("run.out");
		if (c_rkCase.c_szOutput)
		{
			EXPECT_NE(ReadText("run.out").find(c_rkCase.c_szOutput), std::string::npos) << ReadText("run.out");
		}
		EXPECT_EQ(Exists("locale.txt"), c_rkCase.bLocaleFile);
		if (c_rkCase.bLocaleFile)
		{
			EXPECT_EQ(ReadText("locale.txt").rfind("service[", 0), 0u) << ReadText("locale.txt");
		}
		EXPECT_EQ(Exists(c_strProgram + ".version"), c_rkCase.bVersionFile);
		if (c_rkCase.bVersionFile)
		{
			EXPECT_EQ(ReadText(c_strProgram + ".version"), "r28249\n");
		}
		EXPECT_FALSE(Exists("syserr.txt"));
	}
}

TEST(ProgramEntry, NewPatchHandsOverToThePatcherBesideTheProgram)
{
	const std::string c_strProgram = PlaceProgram("bin");
	WriteText("bin/newpatch.exe", "");
	WriteText("bin/patchupdater.exe", "#!/bin/sh\necho \"$0\" > patcher-ran.txt\n");
	fs::permissions("bin/patchupdater.exe", fs::perms::owner_all);
	fs::create_directories("pack");
	WriteText("pack/Index", "not a pack list\n");

	EXPECT_EQ(RunCommand(c_strProgram), 0) << ReadText("run.out");
	// Started by its absolute path, in the working folder; nothing of the client ran.
	EXPECT_EQ(ReadText("patcher-ran.txt"), fs::absolute("bin/patchupdater.exe").string() + "\n");
	EXPECT_FALSE(Exists("syserr.txt"));

	// Without the patcher beside it the hand-off still ends the run, with a failure.
	fs::remove("bin/patchupdater.exe");
	EXPECT_NE(RunCommand(c_strProgram), 0);
}

TEST(ProgramEntry, ObsoleteFilesGoOnlyFromTheGivenFolder)
{
	auto make = [](const std::string& c_strPath)
	{
		if (fs::path(c_strPath).has_parent_path())
			fs::create_directories(fs::path(c_strPath).parent_path());
		WriteText(c_strPath, "x");
	};
	// The program folder, with old files, a linked folder and files that are not in the lists.
	make("prog/pack/root.pck");
	make("prog/pack/old.eix");
	make("prog/pack/old.epk");
	make("prog/pack/keep.pck");
	make("prog/granny2.dll");
	make("prog/patch.ver");
	make("prog/keep.dll");
	make("prog/lib/a.pyc");
	make("prog/lib/b.pyc");
	make("prog/miles/mss32.asi");
	make("prog/miles/keep.flt");
	make("prog/locales/en.pak");
	make("outside/important.pak");
	make("outside/python27.dll");
	fs::create_directory_symlink(fs::absolute("outside"), "prog/pack/linked.epk");
	fs::create_symlink(fs::absolute("outside/python27.dll"), "prog/python27.dll");
	// The working folder looks like an installation too: it is not touched.
	make("pack/root.pck");
	make("granny2.dll");
	make("lib/a.pyc");

	RemoveObsoletePackFiles("prog/pack");
	RemoveObsoleteClientFiles("prog");

	struct SEntry { const char* c_szPath; bool bKept; };
	const SEntry c_akEntries[] =
	{
		{"prog/pack/root.pck", true}, {"prog/pack/old.eix", false}, {"prog/pack/old.epk", false},
		{"prog/pack/keep.pck", true}, {"prog/pack/linked.epk", false}, {"prog/granny2.dll", false},
		{"prog/patch.ver", false}, {"prog/keep.dll", true}, {"prog/python27.dll", false},
		{"prog/lib", false}, {"prog/miles/mss32.asi", false}, {"prog/miles/keep.flt", true},
		{"prog/locales", false}, {"outside/important.pak", true}, {"outside/python27.dll", true},
		{"pack/root.pck", true}, {"granny2.dll", true}, {"lib/a.pyc", true},
	};
	for (const SEntry& c_rkEntry : c_akEntries)
		EXPECT_EQ(Exists(c_rkEntry.c_szPath), c_rkEntry.bKept) << c_rkEntry.c_szPath;
}

TEST(ProgramEntry, NothingIsTidiedWithoutTheRootArchive)
{
	WriteText("granny2.dll", "x");
	fs::create_directories("pack");
	WriteText("pack/old.eix", "x");
	RemoveObsoletePackFiles("pack");
	RemoveObsoleteClientFiles(".");
	EXPECT_TRUE(Exists("granny2.dll"));
	EXPECT_TRUE(Exists("pack/old.eix"));
}

// A child crashes on purpose after installing the handler: one crash line, then the signal's
// own end; the crash guard stays.
TEST(ProgramEntry, CrashWritesOneLineAndEndsWithTheSignal)
{
	if (!platform::IsCrashHandlerAvailable())
		GTEST_SKIP() << "the sanitizer reports crashes in this build";
	for (int iSignal : {SIGSEGV, SIGABRT, SIGFPE})
	{
		SCOPED_TRACE(iSignal);
		WriteText("grafik_kontrol.tmp", "1");
		const pid_t c_pid = fork();
		ASSERT_GE(c_pid, 0);
		if (c_pid == 0)
		{
			const int c_iFd = open("crash.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
			platform::InstallCrashHandler(c_iFd);
			raise(iSignal);
			_exit(0);
		}
		int iStatus = 0;
		ASSERT_EQ(waitpid(c_pid, &iStatus, 0), c_pid);
		ASSERT_TRUE(WIFSIGNALED(iStatus));
		EXPECT_EQ(WTERMSIG(iStatus), iSignal);
		const std::string c_strLog = ReadText("crash.txt");
		EXPECT_EQ(std::count(c_strLog.begin(), c_strLog.end(), '\n'), 1) << c_strLog;
		EXPECT_NE(c_strLog.find(" :: SYSERR: the client crashed: SIG"), std::string::npos) << c_strLog;
		EXPECT_TRUE(Exists("grafik_kontrol.tmp"));
	}
}

// The main script writes down what it sees at each step of the run, and the interpreter's end
// writes the list: the settings and the crash guard are read before the script runs; the guard
// goes after 60 drawn frames; after the script returns, the interface handler is released, then
// the interpreter ends, and only then are the settings saved.
TEST(ProgramEntry, HeadlessStartRunsFramesAndShutsDownInOrder)
{
	// The handler ends the loop after 70 drawn frames (past the crash guard's 60); a run that
	// draws nothing stops after 2000 updates and says so.
	ASSERT_TRUE(BuildPacks(
		"import app, atexit, dbg, systemSetting\n"
		"steps = []\n"
		"def read(name):\n"
		"\ttry:\n"
		"\t\treturn open(name).read()\n"
		"\texcept OSError:\n"
		"\t\treturn None\n"
		"def settings():\n"
		"\treturn 'settings not saved yet' if read('ruvak2.cfg') == 'WIDTH 640\\nHEIGHT 480\\n' else 'settings saved'\n"
		"steps.append('script starts: width %d, crash guard %r' % (systemSetting.GetWidth(), read('grafik_kontrol.tmp')))\n"
		"class Handler:\n"
		"\tdef __init__(self):\n"
		"\t\tself.updates = 0\n"
		"\t\tself.renders = 0\n"
		"\t\tself.guard = True\n"
		"\tdef Update(self, x, y):\n"
		"\t\tself.updates += 1\n"
		"\t\tif self.updates == 2000:\n"
		"\t\t\tdbg.TraceError('no frame was drawn')\n"
		"\t\t\tapp.Exit()\n"
		"\tdef Render(self):\n"
		"\t\tself.renders += 1\n"
		"\t\tif self.guard and read('grafik_kontrol.tmp') is None:\n"
		"\t\t\tself.guard = False\n"
		"\t\t\tsteps.append('crash guard gone at drawn frame %d' % self.renders)\n"
		"\t\tif self.renders == 70:\n"
		"\t\t\tapp.Exit()\n"
		"\tdef OnPressExitKey(self):\n"
		"\t\tapp.Exit()\n"
		"class InterfaceHandler:\n"
		"\tdef __del__(self):\n"
		"\t\tsteps.append('interface handler released, ' + settings())\n"
		"def end():\n"
		"\tsteps.append('interpreter ends, ' + settings())\n"
		"\topen('steps.txt', 'w').write('\\n'.join(steps) + '\\n')\n"
		"atexit.register(end)\n"
		"app.Create('test', 800, 600, 1)\n"
		"handler = Handler()\n"
		"app.SetMouseHandler(handler)\n"
		"app.Loop()\n"
		"steps.append('loop ends: %d drawn frames, %s' % (handler.renders, 'more updates' if handler.updates >= 70 else 'too few updates'))\n"
		"systemSetting.SetInterfaceHandler(InterfaceHandler())\n"
		"steps.append('script ends, ' + settings())\n")) << ReadText("run.out");
	WriteText("ruvak2.cfg", "WIDTH 640\nHEIGHT 480\n");

	EXPECT_EQ(RunCommand(K4_CLIENT_PROGRAM), 0) << ReadText("run.out") << ReadText("syserr.txt");
	EXPECT_EQ(ReadText("steps.txt"),
		"script starts: width 640, crash guard '0\\n'\n"
		"crash guard gone at drawn frame 61\n"
		"loop ends: 70 drawn frames, more updates\n"
		"script ends, settings not saved yet\n"
		"interface handler released, settings not saved yet\n"
		"interpreter ends, settings not saved yet\n") << ReadText("syserr.txt");
	EXPECT_EQ(client_test::OtherErrorLines(ReadText("syserr.txt")), "");
	EXPECT_FALSE(Exists("grafik_kontrol.tmp"));
	// Saved last, with the size read at the start; the released handler wrote no window status.
	EXPECT_EQ(ReadText("ruvak2.cfg").rfind("WIDTH\t\t\t\t\t\t640\nHEIGHT\t\t\t\t\t\t480\n", 0), 0u) << ReadText("ruvak2.cfg");
	EXPECT_FALSE(Exists("interface.cfg"));
}

// The sample flow from its sources with recording parts in place of the sample's own: the title
// opens the parts in their order, hands every frame to each of them and closes them in reverse.
TEST(ProgramEntry, SampleFlowHandsEachFrameToItsParts)
{
	const std::string c_strRoot = std::string(K4_SOURCE_DIR) + "/data/packsrc/root/";
	std::vector<std::pair<std::string, std::string>> kFiles = {{"title.py", ReadText(c_strRoot + "title.py")}};
	const std::vector<std::string> c_vecParts = {"races", "screens", "login", "map", "music", "effects", "characters", "quests",
		"inventory", "gamewindow", "quickbar", "targetline", "chatwindow", "guildwindow", "whisperwindow", "characterwindow",
		"skillwindow", "systemmenu", "framerate", "loadingscreen", "worldrun"};
	for (const std::string& c_strPart : c_vecParts)
	{
		ASSERT_TRUE(Exists(c_strRoot + c_strPart + ".py")) << c_strPart;
		kFiles.push_back({c_strPart + ".py",
			"updated = False\n"
			"def record(step):\n"
			"\topen('parts.txt', 'a').write('" + c_strPart + " ' + step + '\\n')\n"
			"def Open():\n\trecord('Open')\n"
			"def Update():\n"
			"\tglobal updated\n"
			"\tif not updated:\n"
			"\t\trecord('Update')\n"
			"\tupdated = True\n"
			"def Render():\n\trecord('Render')\n"
			"def Close():\n\trecord('Close')\n"});
	}
	ASSERT_TRUE(BuildPacks(ReadText(c_strRoot + "system"), kFiles)) << ReadText("run.out");
	fs::create_directories("etc");
	WriteText("etc/info.txt", "flow");	// the sample's own is in its archive "etc"

	EXPECT_EQ(RunCommand(std::string(K4_CLIENT_PROGRAM) + " --frames 2"), 0) << ReadText("run.out") << ReadText("syserr.txt");
	// Open, the first Update, two frames' Render in the parts' order; Close in reverse.
	std::string strExpected;
	for (const char* c_szStep : {"Open", "Update", "Render", "Render"})
		for (const std::string& c_strPart : c_vecParts)
			strExpected += c_strPart + " " + c_szStep + "\n";
	for (auto it = c_vecParts.rbegin(); it != c_vecParts.rend(); ++it)
		strExpected += *it + " Close\n";
	EXPECT_EQ(ReadText("parts.txt"), strExpected) << ReadText("syserr.txt");
	EXPECT_EQ(client_test::OtherErrorLines(ReadText("syserr.txt")), "");
}

#ifdef K4_SAMPLE_PACKS
// The bundled sample data as scripts/run.sh runs it without a display: its packs and its
// locale (code page 1254, whose faces the root archive carries).
TEST(ProgramEntry, SampleDataRunsHeadlessForTheGivenFrames)
{
	fs::copy(K4_SAMPLE_PACKS, "pack", fs::copy_options::recursive);
	fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg");
	EXPECT_EQ(RunCommand(std::string(K4_CLIENT_PROGRAM) + " --frames 80"), 0) << ReadText("run.out") << ReadText("syserr.txt");
	EXPECT_EQ(client_test::OtherErrorLines(ReadText("syserr.txt")), "");
	EXPECT_FALSE(Exists("grafik_kontrol.tmp"));
	EXPECT_EQ(RunCommand(std::string(K4_CLIENT_PROGRAM) + " --locale"), 0);
	EXPECT_NE(ReadText("locale.txt").find("code_page[1254]"), std::string::npos) << ReadText("locale.txt");
}
#endif

TEST(ProgramEntry, FailuresExitNonZero)
{
	struct SCase { const char* c_szName; const char* c_szIndex; const char* c_szSystem; const char* c_szLog; };
	const SCase c_akCases[] =
	{
		{"broken pack list", "this is not a pack list\n", "import app\n", "Pack Initialization failed. Check syserr.txt file.."},
		{"raising main script", "PACK\n", "raise ValueError('stop')\n", "ValueError: stop"},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		SCOPED_TRACE(c_rkCase.c_szName);
		fs::remove_all("pack");
		fs::remove("syserr.txt");
		fs::remove("run.out");
		ASSERT_TRUE(BuildPacks(c_rkCase.c_szSystem));
		WriteText("pack/Index", c_rkCase.c_szIndex);
		EXPECT_NE(RunCommand(K4_CLIENT_PROGRAM), 0);
		const std::string c_strOutput = ReadText("syserr.txt") + ReadText("run.out");
		EXPECT_NE(c_strOutput.find(c_rkCase.c_szLog), std::string::npos) << c_strOutput;
	}
}
