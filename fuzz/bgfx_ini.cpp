// Fuzzes the "bgfx.ini" profile reader over a text buffer. The first byte picks the section and
// key names asked for, so that lookups of unusual names are reached too.
#include "base/BgfxIni.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize > 1u << 20)
		return 0;
	static const char* const c_aszSections[] = {"bgfx", "BGFX", "", " bgfx", "other"};
	static const char* const c_aszKeys[]     = {"K4_BGFX_NOVSYNC", "k4_a", "", "=", ";"};

	const char* c_pszText = reinterpret_cast<const char*>(c_pbData);
	const uint8_t c_bPick = uSize ? c_pbData[0] : 0;
	const char*   c_szSection = c_aszSections[c_bPick % 5];
	const char*   c_szKey     = c_aszKeys[(c_bPick / 5) % 5];

	Bgfx::ReadProfileInt(c_pszText, uSize, c_szSection, c_szKey, -1);
	Bgfx::ReadProfileInt(c_pszText, uSize, "bgfx", "K4_BGFX_NOVSYNC", 0);
	// A default comes back only when nothing matches; the same text gives the same answer.
	if (Bgfx::ReadProfileInt(c_pszText, uSize, c_szSection, c_szKey, 7) !=
	        Bgfx::ReadProfileInt(c_pszText, uSize, c_szSection, c_szKey, 7))
		__builtin_trap();
	return 0;
}
