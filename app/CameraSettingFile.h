#pragma once
// The camera setting record and its text file: four lines
//   CenterPos x y z / CameraSetting distance pitch rotation / CmrPos up view cross /
//   Line "x;..|y;..|z;..|distance;..|pitch;..|rot;..|up;..|view;..|cross;.."
// read back with the group text loader (keys in any case; the Line entry is not read).
#include "script/AbstractApplication.h"	// SCameraSetting

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the file on disk under a temporary name, then renames it into place. False, nothing
// written, for a name that is absolute or climbs with "..", or when the file cannot be written.
bool SaveCameraSettingFile(const char* c_szFileName, const SCameraSetting& c_rkSetting);
// Reads the file through the pack manager. "centerpos", "camerasetting" and "cmrpos" must each
// hold exactly three values (text that is not a number reads as 0); otherwise false and
// *pkSetting is left as it was. Names refused as for saving give false.
bool LoadCameraSettingFile(const char* c_szFileName, SCameraSetting* pkSetting);
// The same over the file's bytes; c_szFileName names them in error lines.
bool LoadCameraSettingFromMemory(const char* c_szFileName, const void* c_pvData, uint32_t dwSize, SCameraSetting* pkSetting);
// The text SaveCameraSettingFile writes. The Line values are truncated towards zero; values
// beyond the integer range stop at its ends and NaN gives 0.
std::string FormatCameraSettingFile(const SCameraSetting& c_rkSetting);
