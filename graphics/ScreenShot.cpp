/*
 * Names, reserves and writes screenshot files. A time from the replaceable clock becomes a file
 * name, which is either claimed on disk as an empty file or just joined to a checked prefix. The
 * capture itself is queued with the bridge together with a save routine; SaveJPEG is the one used
 * by SaveScreenShot, and it replaces the empty claimed file or removes it on failure.
 */
#include "graphics/ScreenShot.h"

#include "base/Debug.h"
#include "base/ImageFile.h"
#include "graphics/PythonGraphic.h"
#include "platform/File.h"
#include "platform/Time.h"
#include "platform/UserFolders.h"
#include "render_bridge/BgfxBridge.h"

#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
	SScreenShotTime LocalTimeNow()
	{
		const std::time_t c_kNow = std::time_t(platform::GetCalendarSeconds());
		std::tm           kTm = {};
		SScreenShotTime   k;
		if (localtime_r(&c_kNow, &kTm))
			k = {kTm.tm_mon + 1, kTm.tm_mday, kTm.tm_hour, kTm.tm_min, kTm.tm_sec};
		// If the conversion fails, the defaults stand: 1 January, 00:00:00.
		return k;
	}

	TScreenShotClock s_pfnClock = LocalTimeNow;
}

// The pointer is never null, so GetScreenShotTime calls it unchecked.
void SetScreenShotClock(TScreenShotClock pfnClock) { s_pfnClock = pfnClock ? pfnClock : LocalTimeNow; }

SScreenShotTime GetScreenShotTime() { return s_pfnClock(); }

std::string MakeScreenShotFileName(const SScreenShotTime& t, int iSerial)
{
	char szName[64];
	if (iSerial > 0)
		std::snprintf(szName, sizeof(szName), "%02d%02d_%02d%02d%02d_%d.jpg", t.iMonth, t.iDay, t.iHour, t.iMinute, t.iSecond, iSerial);
	else
		std::snprintf(szName, sizeof(szName), "%02d%02d_%02d%02d%02d.jpg", t.iMonth, t.iDay, t.iHour, t.iMinute, t.iSecond);
	return szName;
}

bool ClaimScreenShotPath(const std::string& c_strHead, const SScreenShotTime& c_rkTime, std::string* pstrOut)
{
	// Serial 0 is the plain name without a suffix, so one second has room for 10000 names under
	// one head.
	for (int iSerial = 0; iSerial <= SCREENSHOT_SERIAL_MAX; ++iSerial)
	{
		*pstrOut = c_strHead + MakeScreenShotFileName(c_rkTime, iSerial);
		// Checked on each pass because the suffix lengthens the name: a head of 500 characters
		// fits with the 15 of "0102_030405.jpg", but "_1" makes 517 and ends the search.
		if (pstrOut->size() > SCREENSHOT_PATH_MAX)
			return false;
		const platform::ECreateNew c_eMade = platform::CreateNewFile(pstrOut->c_str());
		if (c_eMade == platform::CREATE_NEW_MADE)
			return true;
		// Only a name already taken moves on to the next serial; another failure would repeat for
		// each of them.
		if (c_eMade == platform::CREATE_NEW_FAILED)
			return false;
	}
	return false;
}

std::string GetScreenShotFolder()
{
	const std::string c_strDocuments = platform::GetDocumentsFolder();
	const std::string c_strFolder = c_strDocuments + "/RUVAK2/";
	// Without a documents folder the path would start at the file system's root, so it is refused
	// before anything is made.
	if (c_strDocuments.empty())
	{
		TraceError("Failed to create directory [%s]\n", c_strFolder.c_str());
		return std::string();
	}
	if (!platform::IsDirectory(c_strFolder.c_str()))
	{
		platform::CreateDirectory(c_strDocuments.c_str());	// the documents folder itself may be missing
		// The second directory test accepts a folder that another process made after the first
		// test.
		if (!platform::CreateDirectory(c_strFolder.c_str()) && !platform::IsDirectory(c_strFolder.c_str()))
		{
			TraceError("Failed to create directory [%s]\n", c_strFolder.c_str());
			return std::string();
		}
	}
	return c_strFolder;
}

bool MakeScreenShotPathFromPrefix(const char* c_szPrefix, const SScreenShotTime& c_rkTime, std::string* pstrOut, int iSerial)
{
	// Null counts as an empty prefix, which skips the path check and leaves the bare file name.
	// Nothing is created here, and pstrOut is written only on success.
	const std::string c_strPrefix = c_szPrefix ? c_szPrefix : "";
	if (!c_strPrefix.empty() && !platform::IsSafeRelativePath(c_strPrefix.c_str()))
		return false;
	if (c_strPrefix.size() >= 2 && c_strPrefix[1] == ':')
		return false;	// a drive letter is an absolute prefix too
	const std::string c_strPath = c_strPrefix + MakeScreenShotFileName(c_rkTime, iSerial);
	if (c_strPath.size() > SCREENSHOT_PATH_MAX)
		return false;
	*pstrOut = c_strPath;
	return true;
}

bool SaveJPEG(const char* c_szPath, const uint8_t* c_pRGB, uint32_t uWidth, uint32_t uHeight)
{
	std::vector<uint8_t> vecJpeg;
	// The order matters: the file is written only after encoding has succeeded, so a failed encode
	// leaves the target as it was.
	if (!c_szPath || !EncodePicture(IMAGE_FILE_JPEG, c_pRGB, uWidth, uHeight, 3, SCREENSHOT_JPEG_QUALITY, &vecJpeg) ||
	    !platform::WriteFileAtomic(c_szPath, vecJpeg.data(), vecJpeg.size()))
	{
		TraceError("Failed to save JPEG file. (%s, %d, %d)", c_szPath ? c_szPath : "", int(uWidth), int(uHeight));
		// Starts at 1 so that only a size actually reported as 0 leads to removal; a file with
		// content is kept.
		uint64_t qwSize = 1;
		if (c_szPath && platform::GetFileKind(c_szPath, &qwSize) == platform::FILE_KIND_REGULAR && qwSize == 0)
			platform::RemoveFile(c_szPath);	// the name this shot took stays free
		return false;
	}
	return true;
}

bool CPythonGraphic::SaveScreenShot(const char* c_szFilePath)
{
	if (!IsBgfxTranslationActive() || !c_szFilePath)
		return false;
	// Only queues the shot: true means the request was made, and a later failure in SaveJPEG shows
	// up in the trace alone.
	Bgfx::RequestScreenShot(c_szFilePath, SaveJPEG);
	return true;
}

void RequestScreenShot(const char* c_szPath, TScreenShotSave pfnSave) { Bgfx::RequestScreenShot(c_szPath, pfnSave); }
