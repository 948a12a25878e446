#pragma once
// The tidying of files left by older installations, done at start-up in the program's own
// folder only. Links are never followed (a matching link is removed itself), only the matched
// files go, and a folder is removed only when that leaves it empty. Every failure is ignored.
#include <string>

// "miles/svside_client.flt" below c_strProgramFolder, when it is a file.
void RemoveStaleMilesFilter(const std::string& c_strProgramFolder);
// In c_strPackFolder, only when it holds "root.pck": the archives and indexes of the old
// formats ("*.eix", "*.epk", "*.rdch", "cshybridcrypt_.dat" and the old per-edition indexes).
void RemoveObsoletePackFiles(const std::string& c_strPackFolder);
// In c_strProgramFolder, only when it holds "pack/root.pck": the libraries and files of older
// installations, and the old script, sound and browser files of "lib", "miles" and "locales".
void RemoveObsoleteClientFiles(const std::string& c_strProgramFolder);
// Whether the folder holds an entry whose name matches the mask ('*' and '?').
bool FileExistsByPattern(const std::string& c_strFolder, const char* c_szMask);
// The temporary files of the client's own saves that an ended run left behind ("NAME.tmpPID" of
// a process that no longer runs): the settings, camera, touch layout and interface files of the
// working folder, the guild marks in "mark" and its folders, and the screen shots in
// c_strScreenShotFolder (none when empty). How many went.
int RemoveStaleSaveFiles(const std::string& c_strScreenShotFolder);
