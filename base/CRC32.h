#pragma once
// CRC-32 of IEEE 802.3 (the CRC of zlib and PNG): the key of every name lookup.
#include <cstddef>
#include <cstdint>

uint32_t GetCRC32(const void* c_pvData, size_t uSize);		// 0 for no bytes
uint32_t GetCaseCRC32(const void* c_pvData, size_t uSize);	// 'a'..'z' folded to upper case first
uint32_t GetStringCRC32(const char* c_szText);				// of the text without its terminator
