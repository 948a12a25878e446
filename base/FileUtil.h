#pragma once
// File questions answered by name or by open handle.
#include "platform/File.h"

#include <cstdint>

uint32_t GetFileSizeOfPath(const char* c_szFileName);	// low 32 bits; 0 when it cannot be opened
uint32_t GetFileCRC32(const char* c_szFileName);			// 0 when it cannot be opened or is empty
uint32_t GetFileCRC32FromHandle(platform::SFile* pkFile);	// CRC-32 of the whole file; 0 when it cannot be mapped
