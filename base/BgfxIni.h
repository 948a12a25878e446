#pragma once
// The engine switch file "bgfx.ini": integers in the section "bgfx", read again on every call
// (callers read their switches once and keep them) until ReadIniFilesOnce. A missing file,
// section or key gives the caller's default; a file over 1 MiB or not a regular file counts as
// missing, with an error line.
#include <cstddef>
#include <cstdint>

namespace Bgfx
{
	// The integer of a key in an ini file; a relative name is taken from the working folder.
	int32_t ReadIniInt(const char* c_szFileName, const char* c_szSection, const char* c_szKey, int32_t iDefault);
	int32_t ReadIntSetting(const char* c_szKey);	// "bgfx.ini", section "bgfx", default 0
	// On when the environment variable of that name is at most 7 characters starting with '1',
	// otherwise when the ini value is exactly 1.
	bool    ReadFlagSetting(const char* c_szKey);
	// From now on each ini file is read at its first use only (the client calls it at start).
	void    ReadIniFilesOnce();

	// The profile reader over ini text: sections and keys in any letter case, the first matching
	// key wins, lines starting with ';' are comments, white space around names and values is
	// trimmed, CR LF or LF end lines. The value's leading decimal digits (after an optional
	// minus) make the number; the default when the key is missing or its value is empty.
	int32_t ReadProfileInt(const char* c_pszText, size_t uSize, const char* c_szSection, const char* c_szKey, int32_t iDefault);
}
