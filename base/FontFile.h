#pragma once
// Finding and reading the file of a font face: the mounted packs first ("pack:" paths), then
// the fonts installed on the machine. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The file of a face: the lower-cased face name with ".ttf", ".ttc" or ".otf" in the packs, else
// an installed font of that family (FindInstalledFontFile, not bold). *piFaceIndex (when given)
// gets the face inside a collection; 0 for pack files.
bool ResolveFontFacePath(const char* c_szFaceName, std::string& rstrPath, int* piFaceIndex = nullptr);
// An installed font whose family names hold the face name (UTF-8), ignoring letter case; with
// bBold a bold face of the family is preferred.
bool FindInstalledFontFile(const char* c_szFaceName, bool bBold, std::string& rstrPath, int* piFaceIndex = nullptr);
// The bytes of a font file, read once per path (a relative one within its folder) and kept for
// the whole run; null when it cannot be read (nothing is kept then). Paths from ResolveFontFacePath.
const std::vector<uint8_t>* LoadFontFileBytes(const char* c_szPath);

// A face held in memory under a name of its own, for fuzzing the font readers without files:
// ResolveFontFacePath answers a path of its own for that name (letter case ignored) and
// LoadFontFileBytes the bytes, until the next call replaces them (no face opened from the old
// bytes may be alive then). An empty name removes it.
void SetMemoryFontFace(const char* c_szFaceName, const uint8_t* c_pbyData, size_t uSize);

// Whether the face is there for text of a code page: a pack holds its file, or an installed
// family of that name holds the code page's letters. c_szFaceName is text of that code page.
bool IsFontFaceAvailable(const char* c_szFaceName, uint32_t dwCodePage);
