#pragma once
// Screenshots: the file name from the local date and time, the product folder in the user's
// documents, and the JPEG save routine the bridge calls with the captured back buffer.
#include <cstdint>
#include <string>

struct SScreenShotTime
{
	int iMonth = 1, iDay = 1, iHour = 0, iMinute = 0, iSecond = 0;	// month 1 to 12
};

using TScreenShotClock = SScreenShotTime (*)();
void            SetScreenShotClock(TScreenShotClock pfnClock);	// null: the local time now
SScreenShotTime GetScreenShotTime();
// "MMDD_hhmmss.jpg"; with a serial n above 0 "MMDD_hhmmss_n.jpg".
std::string     MakeScreenShotFileName(const SScreenShotTime& c_rkTime, int iSerial = 0);
// The serial of a shot taken now at that time: 0 for the first of its second in this run, then 1,
// 2, ... for the further shots of the same second, so that no shot replaces an earlier one.
int             NextScreenShotSerial(const SScreenShotTime& c_rkTime);

// The documents folder followed by "RUVAK2/", made when missing; empty after the error line
// "Failed to create directory [%s]" when it cannot be made.
std::string GetScreenShotFolder();

enum { SCREENSHOT_PATH_MAX = 515, SCREENSHOT_JPEG_QUALITY = 85 };
// A script's prefix: false for an absolute one, one with a ".." component, or a resulting path
// longer than SCREENSHOT_PATH_MAX characters (refused, never cut).
bool MakeScreenShotPathFromPrefix(const char* c_szPrefix, const SScreenShotTime& c_rkTime, std::string* pstrOut, int iSerial = 0);

// RGB rows, top first, as JPEG of quality 85, written under a temporary name and renamed into
// place. False after the error line "Failed to save JPEG file. (%s, %d, %d)".
bool SaveJPEG(const char* c_szPath, const uint8_t* c_pRGB, uint32_t uWidth, uint32_t uHeight);

// A screenshot of the back buffer handed to pfnSave (RGB rows, top first) once the frame that is
// being drawn has been presented. Nothing when the renderer has not started or the path is null.
using TScreenShotSave = bool (*)(const char* c_szPath, const uint8_t* c_pRGB, uint32_t uWidth, uint32_t uHeight);
void RequestScreenShot(const char* c_szPath, TScreenShotSave pfnSave);
