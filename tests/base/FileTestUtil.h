#pragma once
// Fixture writers shared by the file and loader tests (every test runs in a fresh folder).
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline void WriteTestFile(const std::string& c_rstrName, const std::string& c_rstrBytes)
{
	std::ofstream kOut(c_rstrName, std::ios::binary | std::ios::trunc);
	kOut.write(c_rstrBytes.data(), static_cast<std::streamsize>(c_rstrBytes.size()));
}

// Bytes whose value tells their offset, so a view at any offset can be checked.
inline std::string MakePatternBytes(size_t uSize)
{
	std::string s(uSize, '\0');
	for (size_t i = 0; i < uSize; ++i)
		s[i] = static_cast<char>((i * 7u + i / 251u) & 0xFF);
	return s;
}
