#pragma once
// The client's locale: the name that picks the locale folder inside the packs, the code page of
// game text, the locale stream key the login reads, the locale texts of "ruvak2client.dat", the
// language-conversion tables, the default font names and the cool-time font. The values are
// fixed at start from "locale.cfg" and "lastgame.cfg"; the command line and the scripts may
// force another locale later. Main thread only.
#include <cstddef>
#include <cstdint>

#include "base/TextCodePage.h"

class CResource;

enum
{
	LOCALE_TEXT_MAX          = 255,		// characters of the name, path and last server name
	LOCALE_CONVERT_TABLE_SIZE = 4752,	// bytes of one language-conversion table
	LOCALE_CONVERT_SLOT_COUNT = 3,		// slots 1 to 3
	LOCALE_STREAM_KEY_LENGTH = 16,
};

// Files of the current folder. Missing files change nothing; a line that does not hold a value
// keeps its previous value. A name whose "locale/%s" path would not fit, or is not a safe
// relative path, is refused with an error line.
void LoadLocaleConfig(const char* c_szFileName);		// "locale.cfg": "%d %d %s" (number, code page, name)
void LoadLastGameConfig(const char* c_szFileName);		// "lastgame.cfg": the first word
void LoadLocaleConfigFromMemory(const char* c_pcText, size_t uSize);
void LoadLastGameConfigFromMemory(const char* c_pcText, size_t uSize);

const char* GetLocaleName();
const char* GetLocalePath();
uint32_t    GetDefaultCodePage();
int32_t     GetLocaleNumber();
const char* GetLocaleServiceName();		// "EUROPE"
bool        IsLocaleEurope();				// the service is "EUROPE", any letter case
const char* GetLastServerName();
bool        IsVeskLocale();				// the service "VESK" or the locale "vesk", any letter case
bool        IsVeskService();			// the same test

// Forces a locale (command line "--force-set-locale", app.ForceSetLocale). The path is stored as
// given. Refused (false, error line, nothing changed) for an empty, absolute or ".." name or
// path and for one longer than LOCALE_TEXT_MAX. Sets the server tag; "vesk" selects the test
// stream key, "we_korea" the standard one.
bool SetLocale(const char* c_szName, const char* c_szPath);

// The stream key of the login: 16 digits or lower-case letters. The standard and the test key
// are settings (build defaults K4_LOCALE_STREAM_KEY and K4_LOCALE_TEST_KEY); a key that is not
// 16 such characters is refused. None of them is ever logged.
const char* GetLocaleStreamKey();
bool        SetLocaleStreamKeySettings(const char* c_szStandardKey, const char* c_szTestKey);
void        ResetLocaleState();			// every value back to its start value (tests)

// The locale text of a key: the locale folder's section of "ruvak2client.dat" (the locale path
// without a leading "locale/"), then the section "en", then the key itself. The text stays valid
// until the next look-up with the same id.
const char* GetLocaleText(int iId, const char* c_szKey);
// The value of a key in private-profile text (sections in brackets, "key=value" lines; names
// in any letter case; at most uMaxLength characters). False when the section or key is missing.
bool ReadProfileString(const char* c_pcText, size_t uSize, const char* c_szSection, const char* c_szKey,
	size_t uMaxLength, char* szOut, size_t uOutSize);

// The language-conversion tables of the game stream, held here until the stream takes them:
// slot 1 to 3, the first LOCALE_CONVERT_TABLE_SIZE bytes of a file from the packs.
bool           LoadLocaleConvertTable(int iSlot, const char* c_szFileName);
const uint8_t* GetLocaleConvertTable(int iSlot);	// null for an empty slot or one outside 1..3

// The default font resource names of game text (kept with the default fonts, base/TextCodePage):
// the face followed by ".fnt", and the italic name with "i" before ".fnt" when the face holds a
// size (":"). A change marks both default fonts for reloading.
bool        SetDefaultFontName(const char* c_szFace);	// false for an empty or over-long face
// The cool-time number font: the default face at size 13, remade when the default font name
// changed; null when the resource manager cannot make it. The reference is held here.
CResource*  GetCoolTimeFont();
void        ReleaseCoolTimeFont();

// The keyboard layout's code page: text input arrives as UTF-8 here, so the answer is 0.
uint32_t GetKeyboardCodePage();
uint32_t GetCachedKeyboardCodePage();
