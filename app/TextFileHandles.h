#pragma once
// The text files scripts open with app.OpenTextFile: each is a CMemoryTextFileLoader named by a
// handle of the script handle table (SCRIPT_HANDLE_TEXT_FILE), owned by the scripts until they
// close it. Main thread only.
#include <cstdint>
#include <string>

// Reads the file through the pack manager and returns the handle of its lines. A file that
// cannot be read, and a name that is absolute or climbs with "..", give a handle with no lines;
// 0 only when no handle can be made.
uint64_t OpenScriptTextFile(const char* c_szFileName);
// Destroys the loader; false (nothing done) for 0 and for handles that are not live text files.
bool     CloseScriptTextFile(uint64_t qwHandle);
// 0 for a handle that is not a live text file.
uint32_t GetScriptTextFileLineCount(uint64_t qwHandle);
// "" for such a handle, and for an index that is negative or not below the line count.
const std::string& GetScriptTextFileLine(uint64_t qwHandle, int64_t iIndex);
