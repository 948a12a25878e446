#pragma once
// The fonts installed on the machine, through the system's font configuration (fontconfig; its
// FONTCONFIG_FILE variable names another configuration, as the tests do).
#include <cstdint>
#include <string>

namespace platform
{
	struct SInstalledFont
	{
		std::string strPath;		// the font file
		int         iFaceIndex = 0;	// the face inside a collection (".ttc"), else 0
	};

	// The installed font with a family name equal to c_szFamily (UTF-8), ASCII letters compared
	// ignoring case; every family name a font lists counts. With bBold a bold face is preferred,
	// else a regular one. With dwCodePoint not 0 only fonts that hold that character count.
	// Among equals the first by path and face index is taken, so the answer is stable.
	bool FindInstalledFont(const char* c_szFamily, bool bBold, uint32_t dwCodePoint, SInstalledFont& rkOut);
	// Drops the loaded configuration; the next search reads it again (after a change of
	// FONTCONFIG_FILE).
	void ReloadFontRegistry();
	// Another user of the font library in this process (the web page's toolkit) keeps its caches
	// to its end: the library is then not shut down at exit (it would abort on their references).
	void KeepFontLibraryAtExit();
}
