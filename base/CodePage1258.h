#pragma once
// Vietnamese, Windows code page 1258, converted by our own tables: a base letter and a following
// tone-mark byte become one precomposed character, and back.
#include <cstddef>
#include <cstdint>

// A negative count means the text up to and with its terminator; 0 or less gives 0. Characters
// are written while capacity remains; with no buffer (null or capacity 0) only counted. Returns
// the characters (bytes) written or counted.
int MultiByteToWide1258(const char* c_pcText, int iCount, char16_t* pwOut, int iCapacity);
int WideToMultiByte1258(const char16_t* c_pwText, int iCount, char* pcOut, int iCapacity);
