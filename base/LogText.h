#pragma once
// Bytes from outside (a damaged file's key or value) quoted for a log line, so that the error
// log stays text.
#include <cstddef>
#include <string>

// Printable ASCII stays, every other byte is written \xNN, and more than uMax bytes are cut with
// "..." and the whole length.
std::string QuoteOutsideText(const char* c_pcText, size_t uSize, size_t uMax = 64);
inline std::string QuoteOutsideText(const std::string& c_rstrText, size_t uMax = 64)
{
	return QuoteOutsideText(c_rstrText.data(), c_rstrText.size(), uMax);
}
