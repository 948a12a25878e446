// The include rules of the floors: a table of injected files shows what the check refuses and
// what it lets through, then the check runs over every source and test file of the tree.
#include "tools/layering/LayeringCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#ifndef K4_SOURCE_DIR
#error "K4_SOURCE_DIR names the tree under test"
#endif

namespace
{
	// The files the table's includes may name.
	const std::set<std::string> c_kFakeTree = {
		"app/PythonApplication.h",
		"base/Debug.h",
		"graphics/Screen.h",
		"render_bridge/BgfxBridge.h",
		"tests/render_bridge/RawDrawStates.h",
		"platform/File.h",
		"platform/gfx/Device.h",
		"tests/app/ClientTestSupport.h",
		"tests/base/FileTestUtil.h",
		"tests/script/ScriptTestEnvironment.h",
		"tools/packwriter/PackWriter.h",
		"bench/BenchSupport.h",
	};

	struct SCase
	{
		const char*           c_szName;
		const char*           c_szPath;
		const char*           c_szText;
		std::vector<unsigned> kLines;	// the lines refused, in order
	};

	std::vector<unsigned> RefusedLines(const char* c_szPath, const char* c_szText)
	{
		std::vector<unsigned> kLines;
		auto kExists = [](const std::string& c_rstr) { return c_kFakeTree.count(c_rstr) != 0; };
		for (const SLayeringFinding& c_rk : CheckLayering(c_szPath, c_szText, kExists))
			kLines.push_back(c_rk.uLine);
		return kLines;
	}

	std::string ReadText(const std::filesystem::path& c_rkPath)
	{
		std::ifstream kIn(c_rkPath, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(kIn), std::istreambuf_iterator<char>());
	}
}

TEST(LayeringCheck, RefusesUpwardIncludesAndSystemHeadersOutsidePlatform)
{
	const SCase c_akCases[] = {
		{"DownwardIncludes", "graphics/Screen.cpp",
		 "#include \"graphics/Screen.h\"\n#include \"base/Debug.h\"\n#include \"platform/File.h\"\n#include <string>\n", {}},
		{"UpwardInclude", "base/Debug.cpp",
		 "#include \"base/Debug.h\"\n\n#include \"app/PythonApplication.h\"\n", {3}},
		{"UpwardIncludeInAngleBrackets", "base/Debug.cpp", "#include <app/PythonApplication.h>\n", {1}},
		{"UpwardIncludeByRelativePath", "graphics/Screen.cpp", "#include \"../app/PythonApplication.h\"\n", {1}},
		{"RelativePathClimbingOutOfTheRoot", "base/Debug.cpp", "#include \"../../app/PythonApplication.h\"\n", {}},
		{"IncludeBesideTheFile", "platform/gfx/Context.cpp", "#include \"Device.h\"\n", {}},
		{"SpacedDirective", "base/Debug.cpp", "  #  include   \"graphics/Screen.h\"\n", {1}},
		{"CommentedIncludeIsNoDirective", "base/Debug.cpp", "// #include \"app/PythonApplication.h\"\n", {}},
		{"SystemHeaders", "graphics/Screen.cpp",
		 "#include <SDL2/SDL.h>\n#include <cstdio>\n#include <GL/gl.h>\n#include <glad/gl.h>\n#include <EGL/egl.h>\n"
		 "#include <unistd.h>\n#include <sys/mman.h>\n#include <pthread.h>\n#include <dlfcn.h>\n#include <poll.h>\n"
		 "#include <signal.h>\n#include <fcntl.h>\n#include <link.h>\n#include <malloc.h>\n#include <cpuid.h>\n"
		 "#include <iconv.h>\n#include <netinet/in.h>\n#include <arpa/inet.h>\n#include <netdb.h>\n#include <sys/socket.h>\n"
		 "#include \"SDL.h\"\n#include <immintrin.h>\n#include <csignal>\n",
		 {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
		{"SystemHeadersInPlatform", "platform/Window.cpp", "#include <SDL2/SDL.h>\n#include <unistd.h>\n", {}},
		{"SystemHeaderInAnApplicationFile", "app/PythonApplication.cpp", "#include <sys/socket.h>\n", {1}},
		{"ProductIncludesTestSupport", "base/Debug.cpp", "#include \"tests/base/FileTestUtil.h\"\n", {1}},
		{"ProductIncludesATool", "base/Debug.cpp", "#include \"tools/packwriter/PackWriter.h\"\n", {1}},
		{"ProductIncludesABenchmark", "base/Debug.cpp", "#include \"bench/BenchSupport.h\"\n", {1}},
		{"TestOfItsFloorAndLower", "tests/graphics/ScreenTest.cpp",
		 "#include \"graphics/Screen.h\"\n#include \"base/Debug.h\"\n#include \"tests/base/FileTestUtil.h\"\n"
		 "#include \"tools/packwriter/PackWriter.h\"\n#include <unistd.h>\n#include <sys/wait.h>\n", {}},
		{"TestIncludesAHigherFloor", "tests/graphics/ScreenTest.cpp", "#include \"app/PythonApplication.h\"\n", {1}},
		{"TestIncludesHigherTestSupport", "tests/base/DebugTest.cpp", "#include \"tests/app/ClientTestSupport.h\"\n", {1}},
		{"TestSupportOnTheSearchPath", "tests/app/LocaleTest.cpp", "#include \"ScriptTestEnvironment.h\"\n", {}},
		{"HigherTestSupportOnTheSearchPath", "tests/base/DebugTest.cpp", "#include \"ClientTestSupport.h\"\n", {1}},
		{"FilesOutsideTheFloorsAreNotChecked", "tools/k4pack/Main.cpp",
		 "#include \"app/PythonApplication.h\"\n#include <unistd.h>\n", {}},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SCOPED_TRACE(c_rk.c_szName);
		EXPECT_EQ(RefusedLines(c_rk.c_szPath, c_rk.c_szText), c_rk.kLines);
	}
}

// Above graphics/ the render bridge is reached through graphics/ alone, in products and tests;
// graphics/ and the floors below it, and files outside the floors, may include it.
TEST(LayeringCheck, RefusesTheRenderBridgeAboveGraphics)
{
	const SCase c_akCases[] = {
		{"GraphicsIncludesTheBridge", "graphics/Screen.cpp", "#include \"graphics/Screen.h\"\n#include \"render_bridge/BgfxBridge.h\"\n", {}},
		{"BridgeIncludesItself", "render_bridge/BgfxFrame.cpp", "#include \"render_bridge/BgfxBridge.h\"\n", {}},
		{"UiIncludesTheBridge", "ui/Window.cpp", "#include \"graphics/Screen.h\"\n#include \"render_bridge/BgfxBridge.h\"\n", {2}},
		{"WorldIncludesTheBridgeInAngleBrackets", "world/Terrain.cpp", "#include <render_bridge/BgfxBridge.h>\n", {1}},
		{"AppIncludesTheBridgeByRelativePath", "app/PythonApplication.cpp", "#include \"../render_bridge/BgfxBridge.h\"\n", {1}},
		{"EffectTestIncludesTheBridge", "tests/effect/EffectTest.cpp", "#include \"render_bridge/BgfxBridge.h\"\n", {1}},
		{"ModelTestIncludesBridgeTestSupport", "tests/model/ModelTest.cpp", "#include \"tests/render_bridge/RawDrawStates.h\"\n", {1}},
		{"GraphicsTestIncludesTheBridge", "tests/graphics/ScreenTest.cpp",
		 "#include \"render_bridge/BgfxBridge.h\"\n#include \"tests/render_bridge/RawDrawStates.h\"\n", {}},
		{"BenchmarksAreNotChecked", "bench/bridge_translate.cpp", "#include \"render_bridge/BgfxBridge.h\"\n", {}},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SCOPED_TRACE(c_rk.c_szName);
		EXPECT_EQ(RefusedLines(c_rk.c_szPath, c_rk.c_szText), c_rk.kLines);
	}
	auto kExists = [](const std::string& c_rstr) { return c_kFakeTree.count(c_rstr) != 0; };
	std::vector<SLayeringFinding> kFindings = CheckLayering("tests/world/TerrainTest.cpp", "\n#include \"render_bridge/BgfxBridge.h\"\n", kExists);
	ASSERT_EQ(kFindings.size(), 1u);
	EXPECT_EQ(FormatLayeringFinding(kFindings[0]),
	          "tests/world/TerrainTest.cpp:2: #include \"render_bridge/BgfxBridge.h\": render_bridge/ is reached through graphics/ from world/ (the floor of this test)");
}

TEST(LayeringCheck, FindingNamesFileLineAndFloors)
{
	auto kExists = [](const std::string& c_rstr) { return c_kFakeTree.count(c_rstr) != 0; };
	std::vector<SLayeringFinding> kFindings =
		CheckLayering("ui/Window.cpp", "#include \"base/Debug.h\"\n#include \"app/PythonApplication.h\"\n#include <poll.h>\n", kExists);
	ASSERT_EQ(kFindings.size(), 2u);
	EXPECT_EQ(FormatLayeringFinding(kFindings[0]),
	          "ui/Window.cpp:2: #include \"app/PythonApplication.h\": app/ is a higher floor than ui/");
	EXPECT_EQ(FormatLayeringFinding(kFindings[1]),
	          "ui/Window.cpp:3: #include <poll.h>: an operating-system header outside platform/");
}

TEST(LayeringCheck, TreeKeepsItsFloors)
{
	namespace fs = std::filesystem;
	const fs::path c_kRoot = K4_SOURCE_DIR;
	auto kExists = [&c_kRoot](const std::string& c_rstr) { return fs::is_regular_file(c_kRoot / c_rstr); };
	const std::set<std::string> c_kExtensions = {".h", ".hpp", ".inl", ".c", ".cc", ".cpp"};

	std::set<std::string> kFloorsSeen;
	size_t uFiles = 0;
	for (int iFloor = 0; iFloor < GetLayeringFloorCount(); ++iFloor)
	{
		std::string strFloor(GetLayeringFloorName(iFloor));
		for (const fs::path& c_rkFolder : {c_kRoot / strFloor, c_kRoot / "tests" / strFloor})
		{
			if (!fs::is_directory(c_rkFolder))
				continue;
			for (const fs::directory_entry& c_rkEntry : fs::recursive_directory_iterator(c_rkFolder))
			{
				if (!c_rkEntry.is_regular_file() || !c_kExtensions.count(c_rkEntry.path().extension().string()))
					continue;
				std::string strPath = c_rkEntry.path().lexically_relative(c_kRoot).generic_string();
				for (const SLayeringFinding& c_rk : CheckLayering(strPath, ReadText(c_rkEntry.path()), kExists))
					ADD_FAILURE() << FormatLayeringFinding(c_rk);
				kFloorsSeen.insert(strFloor);
				++uFiles;
			}
		}
	}
	// Every floor holds code, so an empty walk (a wrong root) cannot pass.
	EXPECT_EQ(kFloorsSeen.size(), size_t(GetLayeringFloorCount()));
	EXPECT_GT(uFiles, 300u);
}
