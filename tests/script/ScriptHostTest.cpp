// The headless host as a program: exit codes and the error log of a run.
#include "platform/Spawn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
	void Write(const char* c_szName, const std::string& strText)
	{
		// Binary mode keeps code page bytes and newlines exact. The temporary stream closes at the
		// end of the statement, so the file is complete before a host starts.
		std::ofstream(c_szName, std::ios::binary) << strText;
	}

	std::string Read(const char* c_szName)
	{
		// A file that cannot be opened reads as empty text, so the searches in the tests then fail
		// with an empty log.
		std::ifstream in(c_szName, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}

	int RunCommand(const std::string& strCommand)
	{
		// std::system returns a wait status, not an exit code, hence the conversion. Output is
		// appended, so host.out gathers that of all commands run in the directory.
		return platform::ExitCodeOfCommandStatus(std::system((strCommand + " < /dev/null >> host.out 2>&1").c_str()));
	}

	int RunHost(const std::string& strArgs)
	{
		return RunCommand(std::string(K4_SCRIPTHOST) + " " + strArgs);
	}
}

TEST(ScriptHost, ScriptThatEndsNormallyExitsZero)
{
	Write("system", "import dbg, pack, profiler\ndbg.TraceError('line ' + __COMMAND_LINE__ + ' ' + pack.Get('notes.txt').decode('cp1254'))\n");
	Write("notes.txt", "not\xFD");
	EXPECT_EQ(RunHost("-ncs a \"b c\""), 0);
	std::string log = Read("syserr.txt");
	// The shell strips the quotes, and the host puts them back around the argument with the blank.
	// The byte FD is decoded by the script and is FD again in the log.
	EXPECT_NE(log.find("SYSERR: line -cs a \"b c\" not\xFD\n"), std::string::npos) << log;
}

TEST(ScriptHost, RaisingSystemScriptFailsWithTracebackInTheLog)
{
	Write("system", "import dbg\ndbg.TraceError('before')\nraise RuntimeError('stop here')\n");
	EXPECT_EQ(RunHost(""), 1);
	std::string log = Read("syserr.txt");
	EXPECT_NE(log.find("SYSERR: before"), std::string::npos) << log;
	EXPECT_NE(log.find("File \"system\", line 3"), std::string::npos) << log;
	EXPECT_NE(log.find("Error: stop here"), std::string::npos) << log;
	// The traceback has to be logged before the general failure line, so that the cause is read
	// first.
	EXPECT_LT(log.find("Error: stop here"), log.find("SYSERR: RunMain Error")) << log;
}

TEST(ScriptHost, PauseWaitsForEnterBeforeTheScript)
{
	Write("system", "import dbg\ndbg.TraceError('after pause ' + __COMMAND_LINE__)\n");
	EXPECT_EQ(RunCommand("echo | " + std::string(K4_SCRIPTHOST) + " --pause-before-create-window x"), 0);
	EXPECT_NE(Read("host.out").find("press Enter"), std::string::npos);
	// The pause option is not removed from the command line that the script sees.
	EXPECT_NE(Read("syserr.txt").find("SYSERR: after pause --pause-before-create-window x"), std::string::npos);
}

TEST(ScriptHost, MissingSystemFails)
{
	// No system script is written here, so one left in the working directory would be run instead.
	EXPECT_EQ(RunHost(""), 1);
	EXPECT_NE(Read("syserr.txt").find("SYSERR: RunMain Error"), std::string::npos);
}

#ifdef K4_PACKTOOL
// The packs are built by the pack tool with keys of the test's own; no loose file is left.
TEST(ScriptHost, RunsSystemFromTheRootArchive)
{
	std::filesystem::create_directories("src/root");
	std::filesystem::create_directories("src/data");
	std::filesystem::create_directories("pack");
	// The script ends with an exception while its profiler zone is still open, which must not keep
	// the host from logging the error and exiting.
	Write("src/root/system",
		"import dbg, pack, profiler\n"
		"profiler.Push('x')\n"
		"dbg.TraceError('read ' + pack.Get('d:/vesk work/data/notes.txt').decode('cp1254'))\n"
		"raise ValueError('from the pack')\n");
	Write("src/data/notes.txt", "pack\xFD text");
	Write("pack.list", "src/data/notes.txt\td:/vesk work/data/notes.txt\tze\n");
	std::string tool = K4_PACKTOOL;
	// The key file comes first because both builds read it. ASSERT stops the test at the first
	// failed tool step and shows the tool's output.
	ASSERT_EQ(RunCommand(tool + " keygen keys.txt"), 0) << Read("host.out");
	ASSERT_EQ(RunCommand(tool + " build --keys keys.txt pack/root.pck src/root"), 0) << Read("host.out");
	ASSERT_EQ(RunCommand(tool + " build --keys keys.txt pack/data.pck --list pack.list"), 0) << Read("host.out");
	Write("pack/Index", "PACK\nd:/vesk work/data/\ndata\n");
	std::filesystem::remove_all("src");

	// Exit code 1 is expected because the script raises on purpose. The log lines below prove that
	// it was read from the root pack and reached the data pack.
	EXPECT_EQ(RunHost("--pack-keys keys.txt"), 1);
	std::string log = Read("syserr.txt");
	EXPECT_NE(log.find("SYSERR: read pack\xFD text"), std::string::npos) << log;
	EXPECT_NE(log.find("ValueError: from the pack"), std::string::npos) << log;
	EXPECT_NE(log.find("SYSERR: RunMain Error"), std::string::npos) << log;

	// Without the keys the packs do not verify: nothing runs, and the run fails.
	EXPECT_NE(RunHost(""), 0);
}
#endif
