#include "base/FileUtil.h"
#include "base/CRC32.h"
#include "base/MappedFile.h"

uint32_t GetFileSizeOfPath(const char* c_szFileName)
{
	platform::SFile* pkFile = platform::OpenFile(c_szFileName, false);
	if (!pkFile)
		return 0;
	uint32_t dwSize = static_cast<uint32_t>(platform::GetFileSize(pkFile));
	platform::CloseFile(pkFile);
	return dwSize;
}

uint32_t GetFileCRC32(const char* c_szFileName)
{
	platform::SFile* pkFile = platform::OpenFile(c_szFileName, false);
	if (!pkFile)
		return 0;
	uint32_t dwCRC = GetFileCRC32FromHandle(pkFile);
	platform::CloseFile(pkFile);
	return dwCRC;
}

uint32_t GetFileCRC32FromHandle(platform::SFile* pkFile)
{
	const uint64_t c_uSize = platform::GetFileSize(pkFile);
	if (c_uSize == 0 || c_uSize > SIZE_MAX)
		return 0;
	platform::SMapping* pkMapping = platform::CreateFileMapping(pkFile, c_uSize);
	if (!pkMapping)
		return 0;

	void*       pvBase    = nullptr;
	size_t      uLength   = 0;
	const void* c_pvBytes = MapFileView(pkMapping, 0, static_cast<size_t>(c_uSize), &pvBase, &uLength);
	uint32_t    dwCRC     = 0;
	if (c_pvBytes)
	{
		dwCRC = GetCRC32(c_pvBytes, static_cast<size_t>(c_uSize));
		platform::UnmapView(pvBase, uLength);
	}
	platform::CloseFileMapping(pkMapping);
	return dwCRC;
}
