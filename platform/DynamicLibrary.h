#pragma once
// Shared libraries loaded while the program runs (a part that brings a large library set of its
// own, loaded when it is first used). A loaded library stays for the rest of the process: the
// toolkits such a part brings cannot be unloaded safely.
#include <string>

namespace platform
{
	// Loads the library at the path (a name without '/' is looked for as the system's loader
	// does: the program's run path, LD_LIBRARY_PATH, the system folders), its symbols resolved at
	// once and kept to itself. Null with the loader's one-line reason in *pstrWhy.
	void* LoadDynamicLibrary(const std::string& c_strPath, std::string* pstrWhy);
	// The address of an exported symbol of a loaded library; null with the reason in *pstrWhy.
	void* FindDynamicSymbol(void* pvLibrary, const char* c_szName, std::string* pstrWhy);
}
