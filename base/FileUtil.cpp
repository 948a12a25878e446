#include "base/FileUtil.h"
#include "base/CRC32.h"
#include "base/Debug.h"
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

ESmallFileRead ReadSmallFile(const char* c_szFileName, std::vector<uint8_t>& rkOut)
{
	rkOut.clear();
	if (!c_szFileName)
		return SMALL_FILE_UNREADABLE;
	uint64_t qwSize = 0;
	switch (platform::GetFileKind(c_szFileName, &qwSize))
	{
		case platform::FILE_KIND_MISSING:
			return SMALL_FILE_UNREADABLE;
		case platform::FILE_KIND_REGULAR:
			break;
		default:
			TraceError("%s is not a regular file: ignored", c_szFileName);
			return SMALL_FILE_REFUSED;
	}
	if (qwSize > SMALL_FILE_MAX_SIZE)
	{
		TraceError("%s is larger than %u bytes: ignored", c_szFileName, static_cast<unsigned>(SMALL_FILE_MAX_SIZE));
		return SMALL_FILE_REFUSED;
	}
	if (platform::ReadWholeFile(c_szFileName, rkOut, SMALL_FILE_MAX_SIZE))
		return SMALL_FILE_READ;
	// Replaced between the look and the read.
	if (platform::GetLastErrorCode() == platform::GetFileTooLargeErrorCode())
	{
		TraceError("%s is larger than %u bytes: ignored", c_szFileName, static_cast<unsigned>(SMALL_FILE_MAX_SIZE));
		return SMALL_FILE_REFUSED;
	}
	return SMALL_FILE_UNREADABLE;
}
