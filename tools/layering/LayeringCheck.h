#pragma once
// The include rules of the floors. The source folders, from the ground up, are the floors: a
// file of a floor includes only its own floor and lower ones, and only platform/ includes
// operating-system headers. A test under tests/<folder>/ stands on its folder's floor: it may
// include that folder and lower ones, the test support of its own or of a lower test folder,
// the writer tools (tools/) and system headers. Above graphics/, files and their tests reach the
// render bridge through graphics/ alone: they include neither render_bridge/ nor its test
// support. Other files (tools, benchmarks, fuzz targets) are not checked.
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
