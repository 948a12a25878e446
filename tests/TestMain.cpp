// The test programs' entry: every run works in a fresh temporary folder of its own, because the
// client writes "syserr.txt" and its settings into the current folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
	std::string g_strWorkDir;

	void RemoveWorkDir()
	{
		if (g_strWorkDir.empty() || std::getenv("K4_KEEP_TEST_DIR"))
			return;
		std::error_code ec;
		std::filesystem::remove_all(g_strWorkDir, ec);
	}
}

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);

	std::string tmpl = (std::filesystem::temp_directory_path() / "k4test.XXXXXX").string();
	if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0)
	{
		std::perror("k4 test: cannot make a working folder");
		return 2;
	}
	g_strWorkDir = tmpl;
	std::atexit(RemoveWorkDir);
	// Headless by default: no message boxes, SDL's offscreen video, GL 3.3 core on Mesa, and
	// llvmpipe without rasteriser threads of its own (ThreadSanitizer would report them).
	setenv("K4_HEADLESS", "1", 0);
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
	setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
	setenv("ALSOFT_DRIVERS", "null", 0);
	// No test reaches the developer's desktop: notifications and the web view see no session bus
	// unless a test starts its own (tests/platform/DesktopTestSupport.h).
	setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/k4-test-bus", 1);
	return RUN_ALL_TESTS();
}
