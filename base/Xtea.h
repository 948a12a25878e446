#pragma once
// XTEA as published: 64-bit blocks as two little-endian 32-bit words, a 128-bit key as four
// little-endian 32-bit words, 32 cycles, delta 0x9E3779B9. Compressed-object blocks use it.
#include <cstddef>
#include <cstdint>

void     XteaDecipher(uint32_t (&adwBlock)[2], const uint32_t* c_pdwKey);
void     XteaEncipher(uint32_t (&adwBlock)[2], const uint32_t* c_pdwKey);
// In place over dwLength rounded up to a multiple of 8 (the caller owns that many bytes);
// returns the rounded length.
uint32_t XteaDecipherBlocks(uint8_t* pbyData, uint32_t dwLength, const uint32_t* c_pdwKey);
uint32_t XteaEncipherBlocks(uint8_t* pbyData, uint32_t dwLength, const uint32_t* c_pdwKey);
