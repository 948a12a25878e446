/*
 * Turns a camera setting into text and back. Saving checks the name and the read-only mark,
 * formats the whole text in memory and then writes it in one atomic step. Loading parses a named
 * file or a block of bytes with the group text loader, and both ways share ReadSetting. The
 * integer Line entry repeats the nine values for other uses than loading.
 */
#include "app/CameraSettingFile.h"

#include "base/Debug.h"
#include "base/TextFileLoader.h"

#include "platform/File.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
	// Casting a float outside the int range is undefined in C++, so NaN and both ends are handled
	// before the cast; 12.9 gives 12 and -2.7 gives -2.
	int TruncateToInt(float fValue)
	{
		if (std::isnan(fValue))
			return 0;
		// As a float this limit rounds up to 2147483648; the next smaller float is 2147483520,
		// which fits.
		if (fValue >= 2147483647.0f)
			return 2147483647;
		if (fValue <= -2147483648.0f)
			return -2147483647 - 1;
		return static_cast<int>(fValue);
	}

	void AppendFormat(std::string& rstrOut, const char* c_szFormat, ...) K4_PRINTF(2, 3);
	// Measures with one vsnprintf pass, then prints into the grown string; the first pass uses up
	// its argument list, hence the copy.
	void AppendFormat(std::string& rstrOut, const char* c_szFormat, ...)
	{
		va_list kArgs;
		va_start(kArgs, c_szFormat);
		va_list kCopy;
		va_copy(kCopy, kArgs);
		int iLength = std::vsnprintf(nullptr, 0, c_szFormat, kCopy);
		va_end(kCopy);
		if (iLength > 0)
		{
			size_t uOld = rstrOut.size();
			// One extra byte holds the terminating zero, which the last resize cuts off again.
			rstrOut.resize(uOld + static_cast<size_t>(iLength) + 1);
			std::vsnprintf(rstrOut.data() + uOld, static_cast<size_t>(iLength) + 1, c_szFormat, kArgs);
			rstrOut.resize(uOld + static_cast<size_t>(iLength));
		}
		va_end(kArgs);
	}

	bool ReadSetting(CTextFileLoader& rkLoader, SCameraSetting* pkSetting)
	{
		rkLoader.SetTopNode();
		float afCenter[3], afCamera[3], afOffset[3];
		if (!rkLoader.GetTokenVector3("centerpos", afCenter) || !rkLoader.GetTokenVector3("camerasetting", afCamera) ||
		    !rkLoader.GetTokenVector3("cmrpos", afOffset))
			return false;
		// All three vectors have been read by now, so a failed read changes nothing; with a null
		// pkSetting the text is only checked.
		if (pkSetting)
		{
			pkSetting->fCenterX     = afCenter[0];
			pkSetting->fCenterY     = afCenter[1];
			pkSetting->fCenterZ     = afCenter[2];
			pkSetting->fDistance    = afCamera[0];
			pkSetting->fPitch       = afCamera[1];
			pkSetting->fRotation    = afCamera[2];
			pkSetting->fOffsetUp    = afOffset[0];
			pkSetting->fOffsetView  = afOffset[1];
			pkSetting->fOffsetCross = afOffset[2];
		}
		return true;
	}
}

std::string FormatCameraSettingFile(const SCameraSetting& c_rkSetting)
{
	const SCameraSetting& s = c_rkSetting;
	std::string strText;
	AppendFormat(strText, "CenterPos %f %f %f\n", s.fCenterX, s.fCenterY, s.fCenterZ);
	AppendFormat(strText, "CameraSetting %f %f %f\n", s.fDistance, s.fPitch, s.fRotation);
	AppendFormat(strText, "CmrPos %f %f %f\n", s.fOffsetUp, s.fOffsetView, s.fOffsetCross);
	AppendFormat(strText, "Line \"x;%d|y;%d|z;%d|distance;%d|pitch;%d|rot;%d|up;%d|view;%d|cross;%d\"\n",
	             TruncateToInt(s.fCenterX), TruncateToInt(s.fCenterY), TruncateToInt(s.fCenterZ),
	             TruncateToInt(s.fDistance), TruncateToInt(s.fPitch), TruncateToInt(s.fRotation),
	             TruncateToInt(s.fOffsetUp), TruncateToInt(s.fOffsetView), TruncateToInt(s.fOffsetCross));
	return strText;
}

bool SaveCameraSettingFile(const char* c_szFileName, const SCameraSetting& c_rkSetting)
{
	if (!platform::IsSafeRelativePath(c_szFileName))
	{
		TraceError("SaveCameraSetting: refused file name outside the client folder: %s", c_szFileName ? c_szFileName : "(null)");
		return false;
	}
	// A file the user made read-only keeps its contents: the write is refused, not forced.
	if (platform::IsReadOnlyFile(c_szFileName))
	{
		TraceError("SaveCameraSetting: %s is read-only; not written", c_szFileName);
		return false;
	}
	std::string strText = FormatCameraSettingFile(c_rkSetting);
	return platform::WriteFileAtomic(c_szFileName, strText.data(), strText.size());
}

bool LoadCameraSettingFile(const char* c_szFileName, SCameraSetting* pkSetting)
{
	if (!platform::IsSafeRelativePath(c_szFileName))
		return false;
	CTextFileLoader kLoader;
	return kLoader.Load(c_szFileName) && ReadSetting(kLoader, pkSetting);
}

bool LoadCameraSettingFromMemory(const char* c_szFileName, const void* c_pvData, uint32_t dwSize, SCameraSetting* pkSetting)
{
	CTextFileLoader kLoader;
	return kLoader.LoadFromMemory(c_szFileName, c_pvData, dwSize) && ReadSetting(kLoader, pkSetting);
}
