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
// null: the local time of the program's calendar clock (the fixed frame clock's under the test
// switch, else now).
void            SetScreenShotClock(TScreenShotClock pfnClock);
SScreenShotTime GetScreenShotTime();
// "MMDD_hhmmss.jpg"; with a serial n above 0 "MMDD_hhmmss_n.jpg".
std::string     MakeScreenShotFileName(const SScreenShotTime& c_rkTime, int iSerial = 0);
// Takes the name of a new shot: c_strHead (a folder ending in its separator, or a script's
// prefix) followed by the time's name, made as an empty file with an exclusive create; a name
// that any file (of this run, another client's, ...) holds gets the next serial "_1", "_2", ....
// So no shot replaces another. False, with the path last tried, when the file cannot be made,
// the path would pass SCREENSHOT_PATH_MAX, or SCREENSHOT_SERIAL_MAX serials are taken.
bool            ClaimScreenShotPath(const std::string& c_strHead, const SScreenShotTime& c_rkTime, std::string* pstrOut);

// The documents folder followed by "RUVAK2/", made when missing; empty after the error line
// "Failed to create directory [%s]" when it cannot be made.
std::string GetScreenShotFolder();

enum { SCREENSHOT_PATH_MAX = 515, SCREENSHOT_JPEG_QUALITY = 85, SCREENSHOT_SERIAL_MAX = 9999 };
// A script's prefix: false for an absolute one, one with a ".." component, or a resulting path
// longer than SCREENSHOT_PATH_MAX characters (refused, never cut).
bool MakeScreenShotPathFromPrefix(const char* c_szPrefix, const SScreenShotTime& c_rkTime, std::string* pstrOut, int iSerial = 0);

// RGB rows, top first, as JPEG of quality 85, written under a temporary name and renamed into
// place. False after the error line "Failed to save JPEG file. (%s, %d, %d)"; the empty file
// that took the shot's name is removed then.
bool SaveJPEG(const char* c_szPath, const uint8_t* c_pRGB, uint32_t uWidth, uint32_t uHeight);

// A screenshot of the back buffer handed to pfnSave (RGB rows, top first) once the frame that is
// being drawn has been presented. Nothing when the renderer has not started or the path is null.
using TScreenShotSave = bool (*)(const char* c_szPath, const uint8_t* c_pRGB, uint32_t uWidth, uint32_t uHeight);
void RequestScreenShot(const char* c_szPath, TScreenShotSave pfnSave);
