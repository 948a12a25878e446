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
// a process that no longer runs, regular files no writer holds): "ruvak2.cfg", "touch.cfg",
// "interface.cfg" and "grafik_kontrol.tmp" of the working folder, the guild mark images
// ("NAME_N.tga") in "mark" and the guild symbols ("N.jpg") in its folders, and the screen shots
// ("MMDD_hhmmss.jpg", "MMDD_hhmmss_N.jpg") in c_strScreenShotFolder (none when empty). Any other
// name is another program's and stays. The start calls it once its packs are found. How many went.
int RemoveStaleSaveFiles(const std::string& c_strScreenShotFolder);
