#pragma once
// String and path helpers shared by every subsystem. All work byte by byte, without a locale:
// lower-casing changes only 'A'..'Z'; "\" and "/" both separate folders.
#include <cstddef>
#include <string>

void        StringToLower(std::string& rstr);			// in place
void        StringToLower(char* szText);				// in place, up to the terminator; nothing for null
void        StringToLowerSlash(std::string& rstr);		// in place; "\" becomes "/", the rest lower-cased
void        StringToLowerSlash(char* szText);
// rstrOut = c_szText with "\" turned into "/" and every other byte lower-cased.
void        NormalizeFileName(const char* c_szText, std::string& rstrOut);
// Appends to rstrOut the characters after the last '.' of the final path component; nothing when
// that component has no '.', or the '.' is the last character.
void        GetFileExtension(const char* c_szText, size_t uLength, std::string& rstrOut);
// rstrOut = c_szText up to and including its last "/" or "\"; empty when it has none.
void        GetPathDirectory(const char* c_szText, std::string& rstrOut);
// GetPathDirectory into one function-static string: each call overwrites the previous result.
// Main thread only.
const char* GetPathDirectoryStatic(const char* c_szText);
std::string GetExecutablePath();						// full path of the running program, empty on failure
// Creates one folder: true when it was created, false when it exists already or cannot be made.
bool        CreateDirectoryIfMissing(const char* c_szPath);
// Creates every folder on the way to the last separator of c_szPath (the last component, a file
// name, is not created): "mark/10/x.tga" makes "mark" and "mark/10". A "d:" drive prefix is
// kept as written and never counts as a folder to create. Refuses (false, nothing created)
// absolute paths and paths with a ".." component; true otherwise, also for null or empty paths.
bool        MakeDirectories(const char* c_szPath);
bool        IsGlobalFileName(const char* c_szText);		// true when the text contains ':'
int         GetProcessorCount();						// logical processors, at least 1
// The value raised to iMin, then lowered to iMax; when iMax < iMin, the larger of iMin and iValue.
int         Clamp(int iMin, int iValue, int iMax);
