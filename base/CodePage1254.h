#pragma once
// The game's own single-byte code page (Windows 1254, Turkish) and its mapping to Unicode.
#include <cstdint>
#include <string>

uint16_t    Cp1254ToUnicode(uint8_t byChar);			// U+FFFD for the five unassigned bytes
std::string Cp1254ToUtf8(const char* c_szText);			// whole text
