#pragma once
// Disk queries the scripts make about files they name. Names are relative to the working folder;
// absolute names and names with a ".." folder are refused, so a script sees only the client's
// own folders. Nothing is written, and no attribute is changed.
#include <string>
#include <vector>

// The bare names of the disk entries matching the pattern: an optional folder and a last
// component with the wildcards '*' and '?' ("*.*" is every entry), in the order the folder
// listing gives them, folders and "." and ".." included. Empty when nothing matches or the
// pattern is refused.
std::vector<std::string> GetScriptFileList(const char* c_szPattern);
// Width and height from the header of an image file (PNG, BMP, JPEG, TGA) read whole from disk,
// not from the packs. False, outputs untouched, for an unreadable, empty or unknown file.
bool GetImageInfo(const char* c_szFileName, int* piWidth, int* piHeight);
// Whether the file exists on disk (the packs are not asked).
bool IsScriptFileOnDisk(const char* c_szFileName);
