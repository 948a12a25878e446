#pragma once
// The include rules of the floors. The source folders, from the ground up, are the floors: a
// file of a floor includes only its own floor and lower ones, and only platform/ includes
// operating-system headers. A test under tests/<folder>/ stands on its folder's floor: it may
// include that folder and lower ones, the test support of its own or of a lower test folder and
// the writer tools (tools/). Above graphics/, files and their tests reach the render bridge
// through graphics/ alone: they include neither render_bridge/ nor its test support. The floors
// do not bind the other files (tools, benchmarks, fuzz targets), but no file of tools/, bench/,
// fuzz/ or tests/ includes an operating-system header either, except the platform layer's tests
// and a few tests named in LayeringCheck.cpp that must make the condition they test (a crashing
// child, a named pipe).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One include the rules refuse.
struct SLayeringFinding
{
	std::string strFile;	// root-relative, "/" between folders
	unsigned    uLine;		// from 1
	std::string strInclude;	// as written, with its quotes or brackets
	std::string strWhy;
};

int GetLayeringFloorCount();
// The floor of a top-level folder name ("base" is 1), -1 when the folder is not a floor.
int GetLayeringFloor(std::string_view c_kFolder);
std::string_view GetLayeringFloorName(int iFloor);	// empty outside 0 .. GetLayeringFloorCount() - 1

// Answers whether a root-relative path names a file of the tree.
using TLayeringFileExists = std::function<bool(const std::string&)>;

// Checks the include directives of one file. c_kPath is root-relative. An include names a
// project file when it is found as the compiler finds it: a quoted name beside the including
// file, then from the root (angle brackets from the root only); for a test, also in the test
// folders, whose support files the test programs put on their search path. Names found nowhere
// are system or library headers.
std::vector<SLayeringFinding> CheckLayering(std::string_view c_kPath, std::string_view c_kText,
                                            const TLayeringFileExists& c_rkExists);

std::string FormatLayeringFinding(const SLayeringFinding& c_rkFinding);	// "file:line: #include <x>: why"

// The GL rule: only the rendering layer's back end (platform/gfx/GfxRendererGL* and the GL
// header platform/gfx/GfxGL.h) calls GL. Any other file of the tree (products, tests, tools,
// benchmarks, fuzz targets) is refused, with the line, for each call of a gl… or glad… function
// and each include of a GL header or loader (GL/, GLES…/, glad/, EGL/, KHR/, the back end's
// headers). Comments and string literals are not code. A short allow-list names the files that
// use GL on purpose (a raw-GL baseline), each with its reason; strInclude holds what was
// refused, as written ("#include <glad/gl.h>", "glBindTexture(").
bool IsGLBackEndFile(std::string_view c_kPath);
std::string_view GetGLAllowance(std::string_view c_kPath);	// the reason a file may call GL, empty when it may not
std::vector<SLayeringFinding> CheckGLConfinement(std::string_view c_kPath, std::string_view c_kText);
std::string FormatGLFinding(const SLayeringFinding& c_rkFinding);	// "file:line: glX(: why"
