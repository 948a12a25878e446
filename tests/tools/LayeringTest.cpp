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
		"social/PythonGuild.h",
		"stream/PythonNetworkStream.h",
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

	// One row of a table: an injected file given as a path and a text, and the refusals it must
	// cause. The pointers are set from string literals, so the rows own no text.
	struct SCase
	{
		const char*           c_szName;
		const char*           c_szPath;
		const char*           c_szText;
		// Line numbers count from 1, and blank lines count too. An empty list means that the check
		// must let the whole text through.
		std::vector<unsigned> kLines;	// the lines refused, in order
	};

	// Runs the include check on a file that exists only as these two strings and keeps just the
	// line of each finding. The path matters as much as the text, because the same include can be
	// right in one folder and refused in another.
	std::vector<unsigned> RefusedLines(const char* c_szPath, const char* c_szText)
	{
		std::vector<unsigned> kLines;
		// The fixed set answers in place of the disk, so the result does not depend on which files
		// the real tree holds at the moment.
		auto kExists = [](const std::string& c_rstr) { return c_kFakeTree.count(c_rstr) != 0; };
		for (const SLayeringFinding& c_rk : CheckLayering(c_szPath, c_szText, kExists))
			kLines.push_back(c_rk.uLine);
		return kLines;
	}

	std::string ReadText(const std::filesystem::path& c_rkPath)
	{
		// Binary mode hands over the bytes as they are stored, without line-end translation. A
		// file that cannot be opened yields an empty string rather than an error.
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
		 "#include \"tools/packwriter/PackWriter.h\"\n", {}},
		{"TestIncludesAHigherFloor", "tests/graphics/ScreenTest.cpp", "#include \"app/PythonApplication.h\"\n", {1}},
		{"TestIncludesHigherTestSupport", "tests/base/DebugTest.cpp", "#include \"tests/app/ClientTestSupport.h\"\n", {1}},
		{"TestSupportOnTheSearchPath", "tests/app/LocaleTest.cpp", "#include \"ScriptTestEnvironment.h\"\n", {}},
		{"HigherTestSupportOnTheSearchPath", "tests/base/DebugTest.cpp", "#include \"ClientTestSupport.h\"\n", {1}},
		{"TheGameStreamStandsBetweenSocialAndTheApplication", "stream/PythonNetworkStream.cpp",
		 "#include \"stream/PythonNetworkStream.h\"\n#include \"social/PythonGuild.h\"\n#include \"app/PythonApplication.h\"\n", {3}},
		{"TheApplicationIncludesTheGameStream", "app/PythonApplication.cpp", "#include \"stream/PythonNetworkStream.h\"\n", {}},
		{"SocialIncludesTheGameStream", "social/PythonGuild.cpp", "#include \"stream/PythonNetworkStream.h\"\n", {1}},
		{"FilesOutsideTheFloorsAreNotChecked", "tools/k4pack/Main.cpp",
		 "#include \"app/PythonApplication.h\"\n", {}},
	};
	for (const SCase& c_rk : c_akCases)
	{
		// All rows share the one expectation below, so a failure message would not tell them apart
		// without the row's name.
		SCOPED_TRACE(c_rk.c_szName);
		// The whole lists are compared, so a missed line, an extra line and a wrong order all
		// fail. EXPECT rather than ASSERT lets the remaining rows run after a failure.
		EXPECT_EQ(RefusedLines(c_rk.c_szPath, c_rk.c_szText), c_rk.kLines);
	}
}

// Outside the floors' own folders the floors do not bind, but the operating system is still
// reached through platform/ only: the platform layer's tests and the named tests that make their
// own conditions are the exceptions.
TEST(LayeringCheck, ToolsTestsBenchmarksAndFuzzTargetsLeaveSystemHeadersToPlatform)
{
	const SCase c_akCases[] = {
		{"ToolWithSocketHeaders", "tools/testserver/PresenceTestEndpoint.cpp",
		 "#include \"platform/File.h\"\n#include <poll.h>\n#include <sys/socket.h>\n#include <unistd.h>\n", {2, 3, 4}},
		{"ToolWithStandardHeaders", "tools/k4pack/Main.cpp", "#include <cstdio>\n#include <filesystem>\n#include <csignal>\n", {}},
		{"BenchmarkWithThreadHeader", "bench/culling.cpp", "#include \"bench/BenchSupport.h\"\n#include <pthread.h>\n", {2}},
		{"FuzzTargetWithSystemHeader", "fuzz/area_text.cpp", "#include <sys/mman.h>\n", {1}},
		{"TestOfAFloor", "tests/graphics/ScreenTest.cpp", "#include \"graphics/Screen.h\"\n#include <sys/wait.h>\n", {2}},
		{"TestOfTheTools", "tests/tools/LayeringTest.cpp", "#include <unistd.h>\n", {1}},
		{"TestOfThePlatformLayer", "tests/platform/WindowTest.cpp", "#include <SDL2/SDL.h>\n#include <unistd.h>\n", {}},
		{"TestProgramEntry", "tests/TestMain.cpp", "#include <unistd.h>\n", {}},
		{"TestWithACrashingChild", "tests/render_bridge/CrashReportTest.cpp",
		 "#include <fcntl.h>\n#include <sys/wait.h>\n#include <unistd.h>\n", {}},
		{"TestWithANamedPipe", "tests/base/UldaPackManagerTest.cpp", "#include <sys/stat.h>\n", {}},
		{"ExceptionsNameFilesNotFolders", "tests/app/LocaleTest.cpp", "#include <sys/stat.h>\n", {1}},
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
	// The spelling of the include must not matter: quotes, angle brackets and a relative path are
	// all refused above graphics/. The bridge's test support under tests/render_bridge/ counts as
	// the bridge itself, so a test of model/ may not include it while a test of graphics/ may.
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
	// RefusedLines drops all but the line number, so the check is called directly here to get at
	// the message.
	auto kExists = [](const std::string& c_rstr) { return c_kFakeTree.count(c_rstr) != 0; };
	std::vector<SLayeringFinding> kFindings = CheckLayering("tests/world/TerrainTest.cpp", "\n#include \"render_bridge/BgfxBridge.h\"\n", kExists);
	// ASSERT stops the test here when the count is wrong; reading element 0 of an empty vector
	// would be undefined.
	ASSERT_EQ(kFindings.size(), 1u);
	EXPECT_EQ(FormatLayeringFinding(kFindings[0]),
	          "tests/world/TerrainTest.cpp:2: #include \"render_bridge/BgfxBridge.h\": render_bridge/ is reached through graphics/ from world/ (the floor of this test)");
}

// The same rule over the tree's tools, benchmarks, fuzz targets and the test files outside the
// floors' test folders (those are walked with their floors below).
TEST(LayeringCheck, TreeKeepsSystemHeadersInPlatform)
{
	namespace fs = std::filesystem;
	const fs::path c_kRoot = K4_SOURCE_DIR;
	// Here the disk decides whether an include names a file of the tree. A folder of that name
	// does not count.
	auto kExists = [&c_kRoot](const std::string& c_rstr) { return fs::is_regular_file(c_kRoot / c_rstr); };
	// The extensions include the dot and are compared with case, so a file without an extension,
	// or one ending in ".CPP", is passed over.
	const std::set<std::string> c_kExtensions = {".h", ".hpp", ".inl", ".c", ".cc", ".cpp"};

	// A folder is entered only after one of its files went through the check, so a folder without
	// source files is missing from the set.
	std::set<std::string> kFoldersSeen;
	// The number expected after the walk is the length of this list; the two must change together.
	// A folder that does not exist makes the iterator throw, which also fails the test.
	for (const char* c_szFolder : {"tools", "bench", "fuzz", "tests"})
	{
		for (const fs::directory_entry& c_rkEntry : fs::recursive_directory_iterator(c_kRoot / c_szFolder))
		{
			if (!c_rkEntry.is_regular_file() || !c_kExtensions.count(c_rkEntry.path().extension().string()))
				continue;
			const fs::path c_kRelative = c_rkEntry.path().lexically_relative(c_kRoot);
			// Skips a path of at least three parts that starts with tests/ and a floor's name,
			// such as tests/graphics/ScreenTest.cpp. tests/TestMain.cpp has only two parts and
			// stays in the walk. The comparisons with end() must come before the second part is
			// read, as a shorter path has none.
			if (c_kRelative.begin()->string() == "tests" && std::next(c_kRelative.begin()) != c_kRelative.end() &&
			    std::next(std::next(c_kRelative.begin())) != c_kRelative.end() &&
			    GetLayeringFloor(std::next(c_kRelative.begin())->string()) >= 0)
				continue;
			// The check gets the path relative to the root and with forward slashes, the form the
			// tables above use. ADD_FAILURE does not stop the walk, so one run lists all findings.
			for (const SLayeringFinding& c_rk : CheckLayering(c_kRelative.generic_string(), ReadText(c_rkEntry.path()), kExists))
				ADD_FAILURE() << FormatLayeringFinding(c_rk);
			kFoldersSeen.insert(c_szFolder);
		}
	}
	EXPECT_EQ(kFoldersSeen.size(), 4u);	// a wrong root cannot pass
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

// Walks the product folder and the test folder of each floor and checks every source file in them
// against the real tree. Together with the walk over tools, benchmarks, fuzz targets and the other
// tests it covers the include rules for the whole tree.
TEST(LayeringCheck, TreeKeepsItsFloors)
{
	namespace fs = std::filesystem;
	const fs::path c_kRoot = K4_SOURCE_DIR;
	auto kExists = [&c_kRoot](const std::string& c_rstr) { return fs::is_regular_file(c_kRoot / c_rstr); };
	const std::set<std::string> c_kExtensions = {".h", ".hpp", ".inl", ".c", ".cc", ".cpp"};

	std::set<std::string> kFloorsSeen;
	size_t uFiles = 0;
	// The floors come from the checker itself, so a floor added there is walked here without a
	// change to this test.
	for (int iFloor = 0; iFloor < GetLayeringFloorCount(); ++iFloor)
	{
		std::string strFloor(GetLayeringFloorName(iFloor));
		for (const fs::path& c_rkFolder : {c_kRoot / strFloor, c_kRoot / "tests" / strFloor})
		{
			// A floor may lack one of its two folders, and the recursive iterator would throw on a
			// missing one.
			if (!fs::is_directory(c_rkFolder))
				continue;
			for (const fs::directory_entry& c_rkEntry : fs::recursive_directory_iterator(c_rkFolder))
			{
				if (!c_rkEntry.is_regular_file() || !c_kExtensions.count(c_rkEntry.path().extension().string()))
					continue;
				std::string strPath = c_rkEntry.path().lexically_relative(c_kRoot).generic_string();
				for (const SLayeringFinding& c_rk : CheckLayering(strPath, ReadText(c_rkEntry.path()), kExists))
					ADD_FAILURE() << FormatLayeringFinding(c_rk);
				// Either folder marks the floor as seen; a floor for which neither holds a source
				// file makes the count below fall short.
				kFloorsSeen.insert(strFloor);
				++uFiles;
			}
		}
	}
	// Every floor holds code, so an empty walk (a wrong root) cannot pass.
	EXPECT_EQ(kFloorsSeen.size(), size_t(GetLayeringFloorCount()));
	// A lower bound, not a count to keep up to date: it catches a walk that reaches each floor but
	// only a small part of the files.
	EXPECT_GT(uFiles, 300u);
}

// ---- the GL rule: only the rendering layer's GL back end calls GL ---------------------------------
namespace
{
	// The counterpart of RefusedLines for the GL rule. This check takes no lookup of existing
	// files; it judges by the path and the text alone.
	std::vector<unsigned> GLRefusedLines(const char* c_szPath, const char* c_szText)
	{
		std::vector<unsigned> kLines;
		for (const SLayeringFinding& c_rk : CheckGLConfinement(c_szPath, c_szText))
			kLines.push_back(c_rk.uLine);
		return kLines;
	}
}

// Covers who may use GL and what counts as a use. Within platform/gfx/ the front end is refused
// even the back end's own header, and a test of the layer may include the bgfx header but not call
// GL. Of the two benchmarks only the named one may.
TEST(LayeringCheck, RefusesGLOutsideTheBackEnd)
{
	const SCase c_akCases[] = {
		{"CallInAGraphicsFile", "graphics/Screen.cpp", "void F()\n{\n\tglBindTexture(GL_TEXTURE_2D, 0);\n}\n", {3}},
		{"HeadersAndLoaderOutsideTheLayer", "platform/Window.cpp",
		 "#include <glad/gl.h>\n#include <GL/gl.h>\n#include \"platform/gfx/GfxGL.h\"\nbool b = gladLoadGL(pfn);\n"
		 "#include <GLES3/gl3.h>\n#include <EGL/egl.h>\n#include <SDL.h>\n", {1, 2, 3, 4, 5, 6}},
		{"FrontEndOfTheLayer", "platform/gfx/GfxDevice.cpp",
		 "#include \"GfxRendererGL.h\"\n#include \"GfxRenderer.h\"\nvoid F() { glFlush(); }\n", {1, 3}},
		{"BackEndFile", "platform/gfx/GfxRendererGLFrame.cpp",
		 "#include \"platform/gfx/GfxRendererGL.h\"\n#include \"platform/gfx/GfxGL.h\"\n\tglDrawArrays(GL_TRIANGLES, 0, 3);\n", {}},
		{"BackEndGLHeader", "platform/gfx/GfxGL.h", "#include <glad/gl.h>\n", {}},
		{"TestOfTheLayer", "tests/platform/gfx/GfxDrawTest.cpp", "#include \"platform/gfx/bgfx.h\"\n\tglFinish();\n", {2}},
		{"Tool", "tools/k4image/Main.cpp", "#include <GL/glext.h>\n", {1}},
		{"AllowedRawGLBaseline", "bench/gfx_layer.cpp", "#include \"platform/gfx/GfxGL.h\"\n\tglFinish();\n", {}},
		{"OtherBenchmark", "bench/culling.cpp", "\tglFinish();\n", {1}},
		{"CallInAMacro", "graphics/Screen.cpp", "#define K4_FLUSH() glFlush()\n", {1}},
		{"NotCalls", "graphics/Screen.cpp",
		 "// glBindTexture(x);\n/* glFlush(); */\nconst char* c_sz = \"glFlush();\";\nconst char* c_szRaw = R\"(v = glFoo(1);)\";\n"
		 "m_kGL.glFlush();\npk->glFlush();\nSDL_GL_SwapWindow(w);\nint iglFoo(3);\ngl_Position = glx(1) + gladder(2);\n"
		 "char c = '\"'; glFinish();\nint n = 1'000; glFinish();\n/*\nglFlush();\n*/ glFlush ();\n",
		 {10, 11, 14}},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SCOPED_TRACE(c_rk.c_szName);
		EXPECT_EQ(GLRefusedLines(c_rk.c_szPath, c_rk.c_szText), c_rk.kLines);
	}
}

TEST(LayeringCheck, GLFindingNamesFileLineAndCall)
{
	std::vector<SLayeringFinding> kFindings =
		CheckGLConfinement("render_bridge/BgfxBridge.cpp", "#include <glad/gl.h>\n\n\tglUseProgram(0);\n");
	ASSERT_EQ(kFindings.size(), 2u);
	EXPECT_EQ(FormatGLFinding(kFindings[0]), "render_bridge/BgfxBridge.cpp:1: #include <glad/gl.h>: a GL header outside the rendering "
	                                         "layer's GL back end (platform/gfx/GfxRendererGL*)");
	EXPECT_EQ(FormatGLFinding(kFindings[1]), "render_bridge/BgfxBridge.cpp:3: glUseProgram(: a GL call outside the rendering "
	                                         "layer's GL back end (platform/gfx/GfxRendererGL*)");
	// Ties the exception to this exact path: the benchmark that passes in the table above must
	// have a non-empty allowance.
	EXPECT_FALSE(GetGLAllowance("bench/gfx_layer.cpp").empty());
}

TEST(LayeringCheck, TreeKeepsGLInTheBackEnd)
{
	namespace fs = std::filesystem;
	const fs::path c_kRoot = K4_SOURCE_DIR;
	const std::set<std::string> c_kExtensions = {".h", ".hpp", ".inl", ".c", ".cc", ".cpp"};
	// Both counters guard against a walk that finds nothing to refuse because it saw nothing.
	size_t uFiles = 0, uBackEnd = 0;
	// This iterator does not descend; it only picks the top folders. Files lying directly in the
	// root are left out by the folder test below.
	for (const fs::directory_entry& c_rkTop : fs::directory_iterator(c_kRoot))
	{
		// Every folder of the sources; build trees and hidden folders are not sources.
		const std::string strTop = c_rkTop.path().filename().string();
		// rfind with position 0 tests for a prefix, so "build" and "build-debug" are both skipped,
		// as is any other top folder whose name starts that way.
		if (!c_rkTop.is_directory() || strTop.rfind("build", 0) == 0 || strTop[0] == '.')
			continue;
		for (const fs::directory_entry& c_rkEntry : fs::recursive_directory_iterator(c_rkTop.path()))
		{
			if (!c_rkEntry.is_regular_file() || !c_kExtensions.count(c_rkEntry.path().extension().string()))
				continue;
			std::string strPath = c_rkEntry.path().lexically_relative(c_kRoot).generic_string();
			for (const SLayeringFinding& c_rk : CheckGLConfinement(strPath, ReadText(c_rkEntry.path())))
				ADD_FAILURE() << FormatGLFinding(c_rk);
			// Counts the files that the rule itself takes for the back end. If they were moved or
			// renamed so that the rule no longer knew them, the count would drop below the bound.
			uBackEnd += IsGLBackEndFile(strPath) ? 1 : 0;
			++uFiles;
		}
	}
	// The back end is where the rule says it is, and the walk saw the tree.
	EXPECT_GE(uBackEnd, 3u);
	EXPECT_GT(uFiles, 300u);
}
