#include "base/CRC32.h"

#include "base/ByteReader.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define K4_CRC32_CLMUL 1
#include <immintrin.h>
#else
#define K4_CRC32_CLMUL 0
#endif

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

	// Upper-cases every byte 'a'..'z' of a word at once: the high bit of each byte lane marks a
	// byte below 0x80 whose low seven bits lie in 'a'..'z', and that lane loses its 0x20 bit.
	// The per-lane additions stay below 0x100, so no carry crosses a lane.
	inline uint64_t FoldCase8(uint64_t w)
	{
		constexpr uint64_t c_qwOnes = 0x0101010101010101ull;
		const uint64_t qwLow7  = w & (0x7F * c_qwOnes);
		const uint64_t qwFromA = qwLow7 + (0x80 - 'a') * c_qwOnes;			// >= 'a'
		const uint64_t qwPastZ = qwLow7 + (0x80 - ('z' + 1)) * c_qwOnes;	// > 'z'
		const uint64_t qwMask  = qwFromA & ~qwPastZ & ~w & (0x80 * c_qwOnes);
		return w ^ (qwMask >> 2);
	}

	// Slicing-by-8 over the register (not inverted at either end).
	template <bool FOLD>
	uint32_t CrcTables(uint32_t crc, const uint8_t* p, size_t uSize)
	{
		const auto& t = c_kTables.t;
		CByteReader kWords(p, uSize & ~size_t(7));
		uint64_t    w;
		while (kWords.ReadU64(&w))
		{
			if constexpr (FOLD)
				w = FoldCase8(w);
			uint32_t lo = static_cast<uint32_t>(w) ^ crc;
			uint32_t hi = static_cast<uint32_t>(w >> 32);
			crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
			      t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
		}
		p += kWords.Position();
		uSize -= kWords.Position();
		while (uSize--)
		{
			uint8_t b = FOLD ? FoldCase(*p++) : *p++;
			crc = (crc >> 8) ^ t[0][(crc ^ b) & 0xFF];
		}
		return crc;
	}

#if K4_CRC32_CLMUL
#define K4_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

	// Sixteen bytes, upper-cased when FOLD. Signed compares: bytes of 0x80 and above are
	// negative and never fold.
	template <bool FOLD>
	K4_CLMUL_TARGET inline __m128i Load(const uint8_t* q)
	{
		__m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
		if constexpr (FOLD)
		{
			const __m128i c_kLower = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('a' - 1)),
			                                       _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), x));
			x = _mm_xor_si128(x, _mm_and_si128(c_kLower, _mm_set1_epi8(0x20)));
		}
		return x;
	}

	// x multiplied forward by the distance in k, plus the data at that distance.
	K4_CLMUL_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i data)
	{
		return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), data);
	}

	// Carry-less multiplication folding (the reflected-domain method of Intel's "Fast CRC
	// Computation for Generic Polynomials Using PCLMULQDQ"): four 128-bit lanes are folded 64
	// bytes at a time, then into one lane, then reduced to 32 bits by Barrett reduction.
	// uSize is at least 64 and a multiple of 16. Works on the register, like CrcTables.
	template <bool FOLD>
	K4_CLMUL_TARGET uint32_t CrcClmul(uint32_t crc, const uint8_t* p, size_t uSize)
	{
		alignas(16) static const uint64_t c_aqwK1K2[2] = {0x0154442bd4ull, 0x01c6e41596ull};	// x^(4*128+32), x^(4*128-32) mod P
		alignas(16) static const uint64_t c_aqwK3K4[2] = {0x01751997d0ull, 0x00ccaa009eull};	// x^(128+32), x^(128-32) mod P
		alignas(16) static const uint64_t c_aqwK5K0[2] = {0x0163cd6124ull, 0x0000000000ull};	// x^64 mod P
		alignas(16) static const uint64_t c_aqwPoly[2] = {0x01db710641ull, 0x01f7011641ull};	// P' and mu

		__m128i x1 = _mm_xor_si128(Load<FOLD>(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
		__m128i x2 = Load<FOLD>(p + 16);
		__m128i x3 = Load<FOLD>(p + 32);
		__m128i x4 = Load<FOLD>(p + 48);
		p += 64;
		uSize -= 64;

		__m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(c_aqwK1K2));
		while (uSize >= 64)
		{
			x1 = Fold(x1, k, Load<FOLD>(p));
			x2 = Fold(x2, k, Load<FOLD>(p + 16));
			x3 = Fold(x3, k, Load<FOLD>(p + 32));
			x4 = Fold(x4, k, Load<FOLD>(p + 48));
			p += 64;
			uSize -= 64;
		}

		k  = _mm_load_si128(reinterpret_cast<const __m128i*>(c_aqwK3K4));
		x1 = Fold(x1, k, x2);
		x1 = Fold(x1, k, x3);
		x1 = Fold(x1, k, x4);
		while (uSize >= 16)
		{
			x1 = Fold(x1, k, Load<FOLD>(p));
			p += 16;
			uSize -= 16;
		}

		// 128 bits to 64.
		const __m128i c_kMask32 = _mm_setr_epi32(~0, 0, ~0, 0);
		__m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
		k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c_aqwK5K0));
		x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, c_kMask32), k, 0x00), _mm_srli_si128(x, 4));

		// Barrett reduction to 32 bits.
		k = _mm_load_si128(reinterpret_cast<const __m128i*>(c_aqwPoly));
		__m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, c_kMask32), k, 0x10);
		t = _mm_clmulepi64_si128(_mm_and_si128(t, c_kMask32), k, 0x00);
		x = _mm_xor_si128(x, t);
		return static_cast<uint32_t>(_mm_extract_epi32(x, 1));
	}

	bool HasClmul()
	{
		__builtin_cpu_init();
		return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
	}

	const bool c_bHasClmul = HasClmul();
#endif

	template <bool FOLD>
	uint32_t Crc(const void* c_pvData, size_t uSize)
	{
		const auto* p = static_cast<const uint8_t*>(c_pvData);
		uint32_t crc = 0xFFFFFFFFu;
#if K4_CRC32_CLMUL
		if (uSize >= 64 && c_bHasClmul)
		{
			const size_t c_uBlocks = uSize & ~size_t(15);
			crc = CrcClmul<FOLD>(crc, p, c_uBlocks);
			p += c_uBlocks;
			uSize -= c_uBlocks;
		}
#endif
		return ~CrcTables<FOLD>(crc, p, uSize);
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
