#pragma once
// The game's own single-byte code page (Windows 1254, Turkish) and its mapping to Unicode.
#include <cstdint>
#include <string>

uint16_t    Cp1254ToUnicode(uint8_t byChar);			// an unassigned byte: its C1 control
std::string Cp1254ToUtf8(const char* c_szText);			// whole text
