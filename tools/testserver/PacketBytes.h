#pragma once
// The byte writers every fake server packet is built from: little-endian values and fixed text
// fields (cut to the field less one byte, zero-filled to its end).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fake::bytes
{
	inline void U8(std::vector<uint8_t>& r, uint8_t v)   { r.push_back(v); }
	inline void U16(std::vector<uint8_t>& r, uint16_t v) { r.push_back(uint8_t(v)); r.push_back(uint8_t(v >> 8)); }
	inline void U32(std::vector<uint8_t>& r, uint32_t v)
	{
		for (int i = 0; i < 4; ++i)
			r.push_back(uint8_t(v >> (8 * i)));
	}
	inline void I32(std::vector<uint8_t>& r, int32_t v) { U32(r, uint32_t(v)); }
	inline void F32(std::vector<uint8_t>& r, float f)
	{
		uint32_t v = 0;
		std::memcpy(&v, &f, sizeof(v));
		U32(r, v);
	}
	inline void Text(std::vector<uint8_t>& r, const std::string& s, size_t uField)
	{
		for (size_t i = 0; i < uField; ++i)
			r.push_back(i + 1 < uField && i < s.size() ? uint8_t(s[i]) : 0);
	}
}
