// The exit code read from a command's status: its own code, or 128 plus the signal that ended it.
#include "platform/Spawn.h"

#include <gtest/gtest.h>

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
}
