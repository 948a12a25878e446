// Where the tests find the source tree, the build tree and the programs under test. The compile
// line names each path, as K4_BUILD_PATH(NAME); its value lives in the one source the build
// writes per tree (generated/TestPaths.cpp). The compile lines of the tests then hold no
// absolute path, so an object compiled in one clone is the object of another, and a compiler
// cache shared between clones in different folders hits.
#pragma once

namespace k4test
{
	// The value of the build path c_szName; ends the program with a message when this tree has
	// no such path (a test used a name its CMake target does not define).
	const char*	BuildPath(const char* c_szName);
}

#define K4_BUILD_PATH(name) ::k4test::BuildPath(#name)
