#pragma once
// Conversions between a named character set of the system's converter and UTF-16. Each call is
// independent; converters are opened once per character set and thread.
#include <cstddef>
#include <string>

namespace platform
{
	// Multibyte text of c_szCharset (an iconv name such as "CP949") to UTF-16. An invalid or
	// incomplete sequence gives U+FFFD and the conversion goes on one byte later. False when the
	// character set is unknown.
	bool DecodeCharset(const char* c_szCharset, const char* c_pcText, size_t uSize, std::u16string& rstrOut);
	// UTF-16 to c_szCharset. A character the set lacks (an unpaired surrogate too) becomes
	// c_szDefault and sets *pbUsedDefault (when given). False when the character set is unknown.
	bool EncodeCharset(const char* c_szCharset, const char16_t* c_pwText, size_t uCount, const char* c_szDefault,
		std::string& rstrOut, bool* pbUsedDefault);
}
