#pragma once
// File questions answered by name or by open handle.
#include "platform/File.h"

#include <cstdint>
#include <vector>

uint32_t GetFileSizeOfPath(const char* c_szFileName);	// low 32 bits; 0 when it cannot be opened
uint32_t GetFileCRC32(const char* c_szFileName);			// 0 when it cannot be opened or is empty
uint32_t GetFileCRC32FromHandle(platform::SFile* pkFile);	// CRC-32 of the whole file; 0 when it cannot be read (a line)

// Settings and marker files are read whole, so each is held to a size a real one never reaches.
constexpr uint64_t SMALL_FILE_MAX_SIZE = 1u << 20;

enum ESmallFileRead
{
	SMALL_FILE_READ,		// rkOut holds the whole file
	SMALL_FILE_UNREADABLE,	// missing, or it could not be opened or read
	SMALL_FILE_REFUSED,		// larger than SMALL_FILE_MAX_SIZE or not a regular file: an error line was written
};
// Reads a settings or marker file whole; rkOut is empty unless the result is SMALL_FILE_READ.
ESmallFileRead ReadSmallFile(const char* c_szFileName, std::vector<uint8_t>& rkOut);
