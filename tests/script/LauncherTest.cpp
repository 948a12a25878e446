// The interpreter's start, script files, the frozen table and the command line, through scripts.
#include "ScriptTestEnvironment.h"

#include "script/FrozenModules.h"
#include "script/ScriptCommandLine.h"
#include "base/Profiler.h"
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(Launcher, BuiltinTrueFalseAndMainNamespace)
{
	ASSERT_TRUE(k4test::Launcher().IsStarted());
	// Importing __main__ and finding t there shows that scripts run in the real main namespace and
	// not in a private dictionary.
	ASSERT_TRUE(k4test::Run("t, f = TRUE, FALSE\nimport __main__\nsame = __main__.t == t\n"));
	// Global answers with text, so the integer behind TRUE reads "1" while the comparison below
	// gives a Python bool, "True".
	EXPECT_EQ(k4test::Global("t"), "1");
	EXPECT_EQ(k4test::Global("f"), "0");
	EXPECT_EQ(k4test::Global("same"), "True");
}

TEST(Launcher, MemoryFilesRunAsWritten)
{
	CPythonLauncher& l = k4test::Launcher();
	struct SCase { const char* c_szName; std::string strScript; const char* c_szGlobal; const char* c_szWant; };
	// Each case sets a global of its own, so a result cannot be left over from an earlier one. In
	// the last case the script holds '\\n', a backslash and an n, so the length is 2; unescaped
	// once more it would be a newline of length 1.
	SCase cases[] = {
		{"crlf.py", "a = 1\r\nif a:\r\n    crlf = 'ok'\r\n", "crlf", "ok"},
		{"cp.py", "cp = ord('\xFD')\n", "cp", "305"},	// code page 1254 dotless i
		{"it's.py", "import sys\nquoted = sys._getframe().f_code.co_filename\n", "quoted", "it's.py"},
		{"triple.py", "triple = '''a\nb'''\n", "triple", "a\nb"},
		{"escape.py", "escape = len('\\\\n')\n", "escape", "2"},		// a backslash is compiled once, as written
	};
	for (const SCase& c : cases)
	{
		EXPECT_TRUE(l.RunMemoryFile(c.c_szName, c.strScript.size(), c.strScript.data())) << c.c_szName;
		EXPECT_EQ(k4test::Global(c.c_szGlobal), c.c_szWant) << c.c_szName;
	}
}

TEST(Launcher, RaisingScriptIsReportedWithItsTraceback)
{
	CaptureStderr();
	std::string script = "def f():\n    raise KeyError('gone')\nf()\n";
	EXPECT_FALSE(k4test::Launcher().RunMemoryFile("raiser.py", script.size(), script.data()));
	std::string err = GetCapturedStderr();
	EXPECT_NE(err.find("File \"raiser.py\", line 2, in f"), std::string::npos) << err;
	// The key appears in quotes because the text of a KeyError is the repr of its key.
	EXPECT_NE(err.find("[LOG] Traceback:\n\nError: 'gone'"), std::string::npos) << err;
	EXPECT_FALSE(PyErr_Occurred());
}

TEST(Launcher, RunFileReadsFromThePackFileSystem)
{
	k4test::WriteFile("ok.py", "fromfile = 5\n");
	k4test::WriteFile("empty.py", "");
	EXPECT_TRUE(k4test::Launcher().RunFile("ok.py"));
	EXPECT_EQ(k4test::Global("fromfile"), "5");
	// An empty file fails just like a missing one. No script ran in either case, so no traceback
	// may appear.
	CaptureStderr();
	EXPECT_FALSE(k4test::Launcher().RunFile("missing.py"));
	EXPECT_FALSE(k4test::Launcher().RunFile("empty.py"));
	EXPECT_EQ(GetCapturedStderr().find("Traceback"), std::string::npos);
}

TEST(FrozenTable, EveryModuleImportsAndNothingElseDoes)
{
	k4test::Launcher();
	std::string names;
	// The list comes from the table itself, so a module added there is tested without a change
	// here. Failures are collected, which names every broken module in one run.
	for (unsigned i = 0; i < g_uFrozenModuleCount; ++i)
		names += std::string("'") + g_akFrozenModules[i].name + "',";
	ASSERT_TRUE(k4test::Run("import importlib\nfailed = []\nfor n in [" + names + "]:\n"
		"    try:\n        importlib.import_module(n)\n    except Exception as e:\n        failed.append(n + ': ' + repr(e))\n"));
	EXPECT_EQ(k4test::Global("failed"), "[]");
	// The parts join to "bb" from the substitution, "0" from the only number between 0 and 0, and
	// the two little-endian bytes of 1.
	ASSERT_TRUE(k4test::Run("import re, collections, dataclasses, datetime, random, struct\n"
		"ok = re.sub('a', 'b', 'aa') + str(random.Random(1).randint(0, 0)) + str(struct.pack('<H', 1))\n"));
	EXPECT_EQ(k4test::Global("ok"), "bb0b'\\x01\\x00'");
	// These modules are not in the table. Only ImportError is caught, so another exception fails
	// the run.
	for (const char* c_szName : {"json", "encodings.cp1252", "typing", "importlib.abc", "_colorize"})
	{
		ASSERT_TRUE(k4test::Run(std::string("try:\n    import ") + c_szName + "\n    r = 'imported'\nexcept ImportError:\n    r = 'refused'\n"));
		EXPECT_EQ(k4test::Global("r"), "refused") << c_szName;
	}
	ASSERT_TRUE(k4test::Run("import sys\npath = len(sys.path)\n"));
	// With an empty search path an import cannot fall back to files on disk.
	EXPECT_EQ(k4test::Global("path"), "0");
}

TEST(CommandLine, ScriptVisibleRules)
{
	std::string secret = EncodeCommandLineValue("pass\xFDword");
	EXPECT_EQ(DecodeCommandLineValue(secret), "pass\xFDword");
	struct SCase { std::string strIn; std::string strWant; };
	// The encoded value is decoded only as the last of exactly three words after which nothing
	// follows, and repeated blanks collapse then; with a fourth word it stays encoded. "-ncs"
	// turns into "-cs" with three words behind it but stays with one.
	SCase cases[] = {
		{"-cs abc", "-cs abc"},
		{"-cs user " + secret, "-cs user pass\xFDword"},
		{"-cs  user   " + secret, "-cs user pass\xFDword"},
		{"-cs user " + secret + " more", "-cs user " + secret + " more"},
		{"-ncs a b c", "-cs a b c"},
		{"-ncs a", "-ncs a"},
		{"x \"a b\" \\\\", "x \"a b\" \\\\"},
		{"", ""},
	};
	for (const SCase& c : cases)
		EXPECT_EQ(MakeScriptCommandLine(c.strIn), c.strWant) << c.strIn;
	const char* c_aszArgv[] = {"ruvak2", "-cs", "a b", "", "x\\y\"z"};
	// Quotes are put around an argument with a blank and around an empty one. A backslash or a
	// quote inside a word does not cause quoting and passes unchanged.
	EXPECT_EQ(platform::JoinCommandLine(5, c_aszArgv), "-cs \"a b\" \"\" x\\y\"z");	// the program name is left out
	EXPECT_EQ(platform::JoinCommandLine(1, c_aszArgv), "");
	// Splitting keeps the quotes as part of the word, so joining the words again loses nothing.
	EXPECT_EQ(SplitCommandLine("a \"b c\" d"), (std::vector<std::string>{"a", "\"b c\"", "d"}));
	// Text that cannot be decoded gives an empty string, and the 400 characters below come back
	// cut to the maximum.
	EXPECT_EQ(DecodeCommandLineValue("!!!"), "");
	EXPECT_EQ(DecodeCommandLineValue(EncodeCommandLineValue(std::string(400, 'z'))).size(), size_t(COMMAND_LINE_VALUE_MAX));
}

TEST(RunMain, CommandLineReachesScriptsAndMissingSystemFails)
{
	k4test::Launcher();
	CaptureStderr();
	// No registering function is given and no system script can be found, so the run fails without
	// an exception. The command line is already set by then, as the globals below show.
	EXPECT_FALSE(RunMain("-ncs a \"b'c\" d\\e", nullptr));
	std::string err = GetCapturedStderr();
	EXPECT_NE(err.find("SYSERR: RunMain Error"), std::string::npos) << err;
	EXPECT_EQ(err.find("Traceback"), std::string::npos) << err;
	EXPECT_EQ(k4test::Global("__COMMAND_LINE__"), "-cs a \"b'c\" d\\e");
	EXPECT_EQ(k4test::Global("__DEBUG__"), "0");
}

TEST(RunMain, RegistersThroughTheGivenFunctionBeforeSystemRuns)
{
	k4test::Launcher();
	k4test::WriteFile("system", "import dbg, pack, profiler\nran = 'yes'\n");
	static int s_iRegistered;
	// The static keeps its value when the test is repeated in one process, so it is reset apart
	// from its declaration. It is static because the lambda must not capture.
	s_iRegistered = 0;
	EXPECT_TRUE(RunMain("", [] { ++s_iRegistered; }));
	EXPECT_EQ(s_iRegistered, 1);
	EXPECT_EQ(k4test::Global("ran"), "yes");
}

TEST(Launcher, RunFileAndHandlerCallsAreProfilerZones)
{
	k4test::WriteFile("zone.py", "class Z:\n    def Tick(self): pass\nzobj = Z()\n");
	SetProfilerEnabled(true, true);
	SetCpuStepMeasurement(true);
	// Clearing after measurement is switched on leaves only the zones of the calls below.
	ClearProfileZones();
	EXPECT_TRUE(k4test::Launcher().RunFile("zone.py"));
	PyObject* z = PyDict_GetItemString(k4test::Launcher().GetMainDict(), "zobj");
	EXPECT_TRUE(PyCallMethod(z, "Tick", nullptr));
	EXPECT_FALSE(PyCallMethod(z, "Absent", nullptr));
	// Recording stops before the zones are read, and later tests start with it off.
	SetCpuStepMeasurement(false);
	SetProfilerEnabled(false, false);
	std::string names;
	for (uint32_t i = 0; i < GetProfileZoneCount(); ++i)
		names += std::string(GetProfileZones()[i].c_szName) + ";";
	// The zones stand in the order of the calls: the file, then the lookup and a zone named after
	// the class Z, then one for the method that was not found.
	EXPECT_NE(names.find("Py::RunFile;PyCall::arama;Z;PyCall::bulunamadi;"), std::string::npos) << names;
	ClearProfileZones();
}
