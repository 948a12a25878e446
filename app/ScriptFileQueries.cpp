/*
 * Answers script questions about loose files on disk: names matching a pattern, the size of an
 * image, and whether a file exists. Each query passes its name through the same relative path
 * check before it touches the disk.
 */
#include "app/ScriptFileQueries.h"

#include "base/ImageFile.h"
#include "platform/File.h"

#include <climits>
#include <cstdint>


std::vector<std::string> GetScriptFileList(const char* c_szPattern)
{
	std::vector<std::string> kNames;
	if (!platform::IsSafeRelativePath(c_szPattern))
		return kNames;
	std::vector<platform::SDirEntry> kEntries;
	if (!platform::ListDirectory(c_szPattern, kEntries))
		return kNames;
	kNames.reserve(kEntries.size());
	for (const platform::SDirEntry& c_rkEntry : kEntries)
		kNames.push_back(c_rkEntry.strName);
	return kNames;
}

bool GetImageInfo(const char* c_szFileName, int* piWidth, int* piHeight)
{
	if (!platform::IsSafeRelativePath(c_szFileName))
		return false;
	std::vector<uint8_t> kBytes;
	// An empty or oversized file is turned away here, before the header parser sees it.
	if (!platform::ReadWholeFile(c_szFileName, kBytes) || kBytes.empty() || kBytes.size() > INT_MAX)
		return false;
	SImageFileInfo kInfo;
	if (!GetPictureInfo(kBytes.data(), kBytes.size(), &kInfo))
		return false;
	// Either output may be null when the caller wants only one dimension.
	if (piWidth)
		*piWidth = int(kInfo.uWidth);
	if (piHeight)
		*piHeight = int(kInfo.uHeight);
	return true;
}

bool IsScriptFileOnDisk(const char* c_szFileName)
{
	return platform::IsSafeRelativePath(c_szFileName) && platform::FileExists(c_szFileName);
}
