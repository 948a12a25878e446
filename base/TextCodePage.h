#pragma once
// The code page of game text: the locale's, set at start-up. Conversions between text of a code
// page and UTF-16, stepping through multibyte text, the default face of each code page and the
// default font resources. Main thread only.
//
// Code pages: 874, 932, 936, 949, 950, 1250 to 1258 and 65001 (UTF-8); 0 stands for 1254 (the
// conversions' "system code page") until SetTextCodePage is called. 1258 and 65001 are converted
// by our own code, the others by the system's converter.
#include <cstddef>
#include <cstdint>
#include <string>

class CResource;

constexpr uint32_t CP_UTF8_TEXT       = 65001;
constexpr uint32_t CP_SYSTEM_FALLBACK = 1254;		// what code page 0 converts as

bool        SetTextCodePage(uint32_t dwCodePage);	// false (and the face kept) when no face was found
// The start's form: the code page now, its default face chosen (as SetTextCodePage chooses it)
// at the first request for the default face, so the installed fonts are searched only then.
void        SetTextCodePageDeferred(uint32_t dwCodePage);
uint32_t    GetTextCodePage();						// 0 until SetTextCodePage
const char* GetDefaultFontName();					// the last face SetTextCodePage chose
// The table's first candidate face when it is available for the code page, else the second,
// else the current default face name. Native names are text of their code page.
std::string GetDefaultFontNameByCodePage(uint32_t dwCodePage);
uint32_t    GetCharsetByCodePage(uint32_t dwCodePage);	// the Windows character set number
void        ResetTextCodePage();					// code page 0, no default face (tests)

// The default font resources of texts without a font of their own: a regular and an italic
// name, set by the locale code; a change marks both for reloading at the next request (also
// when none is held yet).
void        SetDefaultFontResourceNames(const char* c_szRegular, const char* c_szItalic);
const char* GetDefaultFontResourceName();
const char* GetDefaultItalicFontResourceName();
bool        IsDefaultFontReloadMarked();
void        ClearDefaultFontReloadMark();
void        ResetDefaultFontResourceNames();		// the start names, not marked
CResource*  GetDefaultFontResource();				// null without a resource manager
void        ReleaseDefaultFontResources();			// before the resource manager goes

// Conversions in the manner of the Windows calls: a negative count means the text up to and
// with its terminator; a count of 0 gives 0; with no buffer (null or capacity 0) the result is
// the size needed; a result that does not fit gives 0 (nothing usable written). A bad sequence
// gives U+FFFD and the conversion goes on one byte later; a code page the system cannot convert
// gives 0. Code page 1258 writes what fits (its own pair). The flags are accepted and unused.
int MultiByteToWideByCodePage(uint32_t dwCodePage, uint32_t dwFlags, const char* c_pcText, int iCount,
	char16_t* pwOut, int iCapacity);
// Characters the code page lacks become c_szDefault ("?" when null) and set *pbUsedDefault.
int WideToMultiByteByCodePage(uint32_t dwCodePage, uint32_t dwFlags, const char16_t* c_pwText, int iCount,
	char* pcOut, int iCapacity, const char* c_szDefault, bool* pbUsedDefault);
int WideToMultiByte(uint32_t dwCodePage, const char16_t* c_pwText, int iCount, char* pcOut, int iCapacity);

// Whole-text helpers over the same conversions.
bool ConvertCodePageToWide(uint32_t dwCodePage, const char* c_pcText, size_t uSize, std::u16string& rstrOut);
bool ConvertWideToCodePage(uint32_t dwCodePage, const char16_t* c_pwText, size_t uCount, std::string& rstrOut);
bool ConvertCodePageToUtf8(uint32_t dwCodePage, const char* c_szText, std::string& rstrOut);

// Character stepping by the code page's lead bytes (932, 936, 949, 950; UTF-8 by its sequence
// rules, a bad sequence one byte); never past c_pcEnd nor before c_pcStart. At the end the end.
const char* CharNextByCodePage(uint32_t dwCodePage, const char* c_pcPosition, const char* c_pcEnd);
const char* CharPrevByCodePage(uint32_t dwCodePage, const char* c_pcStart, const char* c_pcPosition);
bool        IsLeadByteOfCodePage(uint32_t dwCodePage, uint8_t byChar);

// The position after leading white space and multibyte characters of a terminated text.
const char* LocaleString_Skip(uint32_t dwCodePage, const char* c_szText);
// The first position where a one-byte character of the text (in the text code page) equals
// chCharacter; null when there is none.
const char* FindSingleByteCharacter(const char* c_pcText, size_t uSize, char chCharacter);
