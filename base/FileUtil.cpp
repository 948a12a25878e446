/*
 * Answers questions about a file's size, CRC-32 and whole content. GetFileSizeOfPath and
 * GetFileCRC32 open and close a handle of their own, while GetFileCRC32FromHandle leaves the
 * caller's open; both CRC calls share one reader. ReadSmallFile looks at kind and size first, then
 * reads.
 */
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

namespace
{
	// Reads the whole file into memory, never through a mapping: a file another program cuts
	// while its CRC is taken fails this read (with a line) instead of ending the client on the
	// lost pages.
	uint32_t CrcOfOpenFile(platform::SFile* pkFile, const char* c_szFileName)
	{
		const uint64_t c_uSize = platform::GetFileSize(pkFile);
		// An empty file gives 0 just like a failed read. A size above SIZE_MAX, possible where
		// size_t has 32 bits, is turned away before the cast could cut it.
		if (c_uSize == 0 || c_uSize > SIZE_MAX)
			return 0;
		std::vector<uint8_t> kBytes(static_cast<size_t>(c_uSize));
		if (!platform::ReadFileAt(pkFile, 0, kBytes.data(), kBytes.size()))
		{
			TraceError("GetFileCRC32 - %s: %llu bytes could not be read (error %d)", c_szFileName,
			           static_cast<unsigned long long>(c_uSize), platform::GetLastErrorCode());
			return 0;
		}
		return GetCRC32(kBytes.data(), kBytes.size());
	}
}

uint32_t GetFileCRC32(const char* c_szFileName)
{
	platform::SFile* pkFile = platform::OpenFile(c_szFileName, false);
	if (!pkFile)
		return 0;
	uint32_t dwCRC = CrcOfOpenFile(pkFile, c_szFileName);
	platform::CloseFile(pkFile);
	return dwCRC;
}

uint32_t GetFileCRC32FromHandle(platform::SFile* pkFile)
{
	return CrcOfOpenFile(pkFile, "(open file)");
}

ESmallFileRead ReadSmallFile(const char* c_szFileName, std::vector<uint8_t>& rkOut)
{
	rkOut.clear();
	if (!c_szFileName)
		return SMALL_FILE_UNREADABLE;
	uint64_t qwSize = 0;
	// A missing file stays quiet, since no error line is written for it; only the refusals below
	// write one.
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
	// Exactly 1048576 bytes still pass, one more is refused.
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
