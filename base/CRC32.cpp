#include "base/CRC32.h"

#include <array>
#include <cstring>

namespace
{
	// Eight tables for slicing-by-8: table[0] is the classic byte table, table[k][b] the CRC of b
	// followed by k zero bytes.
	struct STables
	{
		uint32_t t[8][256];

		constexpr STables() : t{}
		{
			for (uint32_t i = 0; i < 256; ++i)
			{
				uint32_t c = i;
				for (int k = 0; k < 8; ++k)
					c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
				t[0][i] = c;
			}
			for (uint32_t i = 0; i < 256; ++i)
				for (int k = 1; k < 8; ++k)
					t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
		}
	};

	constexpr STables c_kTables;

	inline uint8_t FoldCase(uint8_t b)
	{
		return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b;
	}

	inline uint64_t FoldCase8(uint64_t w)
	{
		// Subtract 0x20 from every byte in 'a'..'z' (SWAR): bytes are < 0x80 tested separately.
		uint64_t out = 0;
		for (int i = 0; i < 8; ++i)
			out |= static_cast<uint64_t>(FoldCase(static_cast<uint8_t>(w >> (i * 8)))) << (i * 8);
		return out;
	}

	template <bool FOLD>
	uint32_t Crc(const void* c_pvData, size_t uSize)
	{
		const auto* p = static_cast<const uint8_t*>(c_pvData);
		uint32_t crc = 0xFFFFFFFFu;
		const auto& t = c_kTables.t;
		while (uSize >= 8)
		{
			uint64_t w;
			memcpy(&w, p, 8);	// little-endian machine
			if constexpr (FOLD)
				w = FoldCase8(w);
			uint32_t lo = static_cast<uint32_t>(w) ^ crc;
			uint32_t hi = static_cast<uint32_t>(w >> 32);
			crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
			      t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
			p += 8;
			uSize -= 8;
		}
		while (uSize--)
		{
			uint8_t b = FOLD ? FoldCase(*p++) : *p++;
			crc = (crc >> 8) ^ t[0][(crc ^ b) & 0xFF];
		}
		return ~crc;
	}
}

uint32_t GetCRC32(const void* c_pvData, size_t uSize)
{
	return Crc<false>(c_pvData, uSize);
}

uint32_t GetCaseCRC32(const void* c_pvData, size_t uSize)
{
	return Crc<true>(c_pvData, uSize);
}

uint32_t GetStringCRC32(const char* c_szText)
{
	return c_szText ? GetCRC32(c_szText, strlen(c_szText)) : 0;
}
