/*
 * Runs a 64-bit block cipher over single blocks or, in place, over a buffer. ProcessBlocks holds
 * the loop for both directions and takes the block function as a template argument; no state
 * passes from one block to the next.
 */
#include "base/Xtea.h"

#include "base/ByteReader.h"

namespace
{
	constexpr uint32_t c_dwDelta  = 0x9E3779B9u;
	constexpr uint32_t c_dwCycles = 32;

	template <void (*TFn)(uint32_t (&)[2], const uint32_t*)>
	uint32_t ProcessBlocks(uint8_t* pbyData, uint32_t dwLength, const uint32_t* c_pdwKey)
	{
		// The caller owns dwLength rounded up to whole blocks; the words are read and written back
		// in place.
		uint32_t    dwRounded = (dwLength + 7u) & ~7u;
		// A length of 13 becomes 16: 13 + 7 is 20, and the mask clears its low three bits. Reader
		// and writer share the buffer, so both words of a block are read before either is written.
		CByteReader kIn(pbyData, dwRounded);
		CByteWriter kOut(pbyData, dwRounded);
		uint32_t    adw[2];
		while (kIn.ReadU32(&adw[0]) && kIn.ReadU32(&adw[1]))
		{
			TFn(adw, c_pdwKey);
			kOut.WriteU32(adw[0]);
			kOut.WriteU32(adw[1]);
		}
		return dwRounded;
	}
}

void XteaDecipher(uint32_t (&adwBlock)[2], const uint32_t* c_pdwKey)
{
	uint32_t v0 = adwBlock[0], v1 = adwBlock[1];
	// Starts from the sum that enciphering ends with, wrapped to 32 bits, so 32 subtractions bring
	// it back to 0.
	uint32_t dwSum = c_dwDelta * c_dwCycles;	// 0xC6EF3720
	for (uint32_t i = 0; i < c_dwCycles; ++i)
	{
		// Undoes the halves of a cycle in reverse: v1 first, while v0 still has the value v1 was
		// mixed with.
		v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (dwSum + c_pdwKey[(dwSum >> 11) & 3]);
		dwSum -= c_dwDelta;
		v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (dwSum + c_pdwKey[dwSum & 3]);
	}
	adwBlock[0] = v0;
	adwBlock[1] = v1;
}

void XteaEncipher(uint32_t (&adwBlock)[2], const uint32_t* c_pdwKey)
{
	uint32_t v0 = adwBlock[0], v1 = adwBlock[1];
	uint32_t dwSum = 0;
	for (uint32_t i = 0; i < c_dwCycles; ++i)
	{
		v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (dwSum + c_pdwKey[dwSum & 3]);
		dwSum += c_dwDelta;
		v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (dwSum + c_pdwKey[(dwSum >> 11) & 3]);
	}
	adwBlock[0] = v0;
	adwBlock[1] = v1;
}

uint32_t XteaDecipherBlocks(uint8_t* pbyData, uint32_t dwLength, const uint32_t* c_pdwKey)
{
	return ProcessBlocks<XteaDecipher>(pbyData, dwLength, c_pdwKey);
}

uint32_t XteaEncipherBlocks(uint8_t* pbyData, uint32_t dwLength, const uint32_t* c_pdwKey)
{
	return ProcessBlocks<XteaEncipher>(pbyData, dwLength, c_pdwKey);
}
