#pragma once
// The locale address file: a little-endian 32-bit length L and L bytes, zero-padded to whole
// 8-byte blocks and enciphered with XTEA under the build's locale address key
// (BuildLocaleAddrKey). The file holds nothing else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t
{
	LOCALE_ADDR_MAX_FILE_SIZE = 1u << 20,	// larger files are not locale address files
};

// Reads the file from disk (a relative name below the working folder) and deciphers it with the
// build's key. False for a missing file (silently), and with a "SYSERR" line for a refused name,
// a build without the key or a file that is not valid; rstrOut is written only on success.
bool LoadLocaleAddrFile(const char* c_szFileName, std::string& rstrOut);
// The same over the file's bytes and a key: the bytes are deciphered in a copy padded with
// zeros to a multiple of 16, and the length field must fit the deciphered blocks (the size
// rounded up to 8, minus the 4 bytes of the field). Empty or oversized input is refused.
bool DecipherLocaleAddr(const uint8_t* c_pbyData, size_t uSize, const uint32_t (&c_adwKey)[4], std::string& rstrOut);
// The writer side, for the tool and the tests: the file bytes of a payload.
std::vector<uint8_t> EncipherLocaleAddr(const void* c_pvPayload, uint32_t dwLength, const uint32_t (&c_adwKey)[4]);
