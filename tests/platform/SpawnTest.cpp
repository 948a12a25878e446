// The exit code read from a command's status: its own code, or 128 plus the signal that ended it;
// a started program's exit code and peak resident set.
#include "platform/Spawn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
	TEST(Spawn, ExitCodeOfCommandStatus)
	{
		struct SCase { const char* c_szCommand; int iCode; } const c_akCases[] = {
			{"true", 0},
			{"exit 3", 3},
			{"exit 255", 255},
			{"kill -TERM $$", 128 + 15},
			{"kill -KILL $$", 128 + 9},
		};
		for (const SCase& c_rk : c_akCases)
		{
			SCOPED_TRACE(c_rk.c_szCommand);
			EXPECT_EQ(platform::ExitCodeOfCommandStatus(std::system(c_rk.c_szCommand)), c_rk.iCode);
		}
		EXPECT_EQ(platform::ExitCodeOfCommandStatus(-1), -1);	// std::system could not start a shell
	}

	// The peak resident set is the child's own: a child that touches 64 MiB reports at least that,
	// a bare shell far less; a signal gives -1; a process that is no child gives -1 and 0 bytes.
	// A spawned child starts as a copy of this process, so its peak counts what this process had
	// grown to: the readings are taken from a fresh copy of the program that runs this case alone.
	void CheckPeakMemoryReadings()
	{
		uint64_t qwSmall = 0, qwLarge = 0;
		const int c_iSmall = platform::SpawnProgram("/bin/sh", {"sh", "-c", "exit 4"});
		ASSERT_GT(c_iSmall, 0);
		EXPECT_EQ(platform::WaitProgramPeakMemory(c_iSmall, &qwSmall), 4);
		EXPECT_GT(qwSmall, 0u);
		EXPECT_LT(qwSmall, uint64_t(32) << 20);
		// The shell becomes a Python that writes 64 MiB of its own.
		const int c_iLarge = platform::SpawnProgram("/bin/sh", {"sh", "-c", "exec /usr/bin/python3.11 -c \"b = b'x' * (64 << 20)\""});
		ASSERT_GT(c_iLarge, 0);
		EXPECT_EQ(platform::WaitProgramPeakMemory(c_iLarge, &qwLarge), 0);
		EXPECT_GE(qwLarge, uint64_t(64) << 20);
		EXPECT_LT(qwSmall, qwLarge);
		const int c_iKilled = platform::SpawnProgram("/bin/sh", {"sh", "-c", "kill -KILL $$"});
		ASSERT_GT(c_iKilled, 0);
		uint64_t qwKilled = 0;
		EXPECT_EQ(platform::WaitProgramPeakMemory(c_iKilled, &qwKilled), -1);
		uint64_t qwNone = 1;	// waited for already: no child of that number
		EXPECT_EQ(platform::WaitProgramPeakMemory(c_iKilled, &qwNone), -1);
		EXPECT_EQ(qwNone, 0u);
	}

	TEST(Spawn, WaitProgramPeakMemoryGivesTheChildsExitAndPeak)
	{
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		EXPECT_EXIT(
			{
				CheckPeakMemoryReadings();
				std::fflush(stdout);
				std::fflush(stderr);
				std::_Exit(testing::Test::HasFailure() ? 1 : 0);
			},
			testing::ExitedWithCode(0), "");
	}
}
