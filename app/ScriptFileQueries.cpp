#include "app/ScriptFileQueries.h"

#include "platform/File.h"

#include <climits>
#include <cstdint>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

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
	if (!platform::ReadWholeFile(c_szFileName, kBytes) || kBytes.empty() || kBytes.size() > INT_MAX)
		return false;
	int iWidth = 0, iHeight = 0, iComponents = 0;
	if (!stbi_info_from_memory(kBytes.data(), static_cast<int>(kBytes.size()), &iWidth, &iHeight, &iComponents))
		return false;
	if (piWidth)
		*piWidth = iWidth;
	if (piHeight)
		*piHeight = iHeight;
	return true;
}

bool IsScriptFileOnDisk(const char* c_szFileName)
{
	return platform::IsSafeRelativePath(c_szFileName) && platform::FileExists(c_szFileName);
}
