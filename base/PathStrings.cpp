/*
 * Normalises and splits path text, creates folders, and passes process and file system queries on
 * to the platform layer. The lower-casing functions share the small character helpers below, and
 * IsSeparator gives the splitting functions and MakeDirectories one notion of a separator.
 */
#include "base/PathStrings.h"
#include "platform/File.h"
#include "platform/Time.h"

#include <cstring>

namespace
{
	inline char ToLowerAscii(char c)
	{
		return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
	}

	inline char ToLowerSlash(char c)
	{
		return c == '\\' ? '/' : ToLowerAscii(c);
	}

	inline bool IsSeparator(char c)
	{
		return c == '/' || c == '\\';
	}
}

void StringToLower(std::string& rstr)
{
	for (char& c : rstr)
		c = ToLowerAscii(c);
}

void StringToLower(char* szText)
{
	if (!szText)
		return;
	for (; *szText; ++szText)
		*szText = ToLowerAscii(*szText);
}

void StringToLowerSlash(std::string& rstr)
{
	for (char& c : rstr)
		c = ToLowerSlash(c);
}

void StringToLowerSlash(char* szText)
{
	if (!szText)
		return;
	for (; *szText; ++szText)
		*szText = ToLowerSlash(*szText);
}

void NormalizeFileName(const char* c_szText, std::string& rstrOut)
{
	// c_szText must not point into rstrOut, as this clear would empty it before the copy.
	rstrOut.clear();
	if (!c_szText)
		return;
	rstrOut.assign(c_szText);
	StringToLowerSlash(rstrOut);
}

void GetFileExtension(const char* c_szText, size_t uLength, std::string& rstrOut)
{
	if (!c_szText)
		return;
	// Scans backwards, so "a.b/c.tar.gz" gives "gz", while "a.b/c" meets the separator first and
	// gives nothing.
	for (size_t i = uLength; i > 0; --i)
	{
		char c = c_szText[i - 1];
		if (IsSeparator(c))
			return;
		if (c == '.')
		{
			if (i < uLength)
				rstrOut.append(c_szText + i, uLength - i);
			return;
		}
	}
}

void GetPathDirectory(const char* c_szText, std::string& rstrOut)
{
	rstrOut.clear();
	if (!c_szText)
		return;
	// Length of the part to keep, separator included: 8 for "mark/10/x.tga", giving "mark/10/".
	size_t uEnd = 0;
	for (size_t i = 0; c_szText[i]; ++i)
		if (IsSeparator(c_szText[i]))
			uEnd = i + 1;
	rstrOut.assign(c_szText, uEnd);
}

const char* GetPathDirectoryStatic(const char* c_szText)
{
	static std::string s_strDirectory;
	GetPathDirectory(c_szText, s_strDirectory);
	return s_strDirectory.c_str();
}

std::string GetExecutablePath()
{
	return platform::GetExecutablePath();
}

bool CreateDirectoryIfMissing(const char* c_szPath)
{
	return platform::CreateDirectory(c_szPath);
}

bool MakeDirectories(const char* c_szPath)
{
	if (!c_szPath || !*c_szPath)
		return true;
	// Paths come from data and scripts: they stay below the client's folder.
	if (!platform::IsSafeRelativePath(c_szPath))
		return false;

	size_t uLength = strlen(c_szPath);
	size_t uStart  = (uLength > 2 && c_szPath[1] == ':') ? 3 : 0;
	std::string strPart;
	strPart.reserve(uLength);
	for (size_t i = uStart; i < uLength; ++i)
	{
		if (!IsSeparator(c_szPath[i]))
			continue;
		if (i == 0 || IsSeparator(c_szPath[i - 1]))
			continue;	// "a//b": the empty component names no new folder
		// Each prefix is created before the longer one that needs it: "mark" at i = 4, then
		// "mark/10" at i = 7. The result is not tested, since false can also mean that the folder
		// exists; true from MakeDirectories therefore does not prove that the folders are there.
		strPart.assign(c_szPath, i);
		CreateDirectoryIfMissing(strPart.c_str());
	}
	return true;
}

bool IsGlobalFileName(const char* c_szText)
{
	return c_szText && strchr(c_szText, ':') != nullptr;
}

int GetProcessorCount()
{
	return platform::GetProcessorCount();
}

int Clamp(int iMin, int iValue, int iMax)
{
	// Crossed limits let iMin win: Clamp(5, 9, 3) gives 9 and Clamp(5, 2, 3) gives 5. Without this
	// case the first would return 3, below iMin.
	if (iMax < iMin)
		return iValue > iMin ? iValue : iMin;
	if (iValue < iMin)
		return iMin;
	if (iValue > iMax)
		return iMax;
	return iValue;
}
