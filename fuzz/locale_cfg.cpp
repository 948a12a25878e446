// The locale files: "locale.cfg", "lastgame.cfg" and the profile text of "ruvak2client.dat".
// Any bytes load without fault, and the locale values stay within their buffers and folder.
#include "base/Locale.h"
#include "platform/File.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	const char* text = reinterpret_cast<const char*>(c_pbyData);
	ResetLocaleState();
	LoadLocaleConfigFromMemory(text, uSize);
	LoadLastGameConfigFromMemory(text, uSize);
	if (std::strlen(GetLocaleName()) > LOCALE_TEXT_MAX || std::strlen(GetLocalePath()) > LOCALE_TEXT_MAX ||
		std::strlen(GetLastServerName()) > LOCALE_TEXT_MAX || std::strncmp(GetLocalePath(), "locale/", 7) != 0 ||
		!platform::IsSafeRelativePath(GetLocalePath()))
		std::abort();

	// The key and section come from the first bytes, the profile text is the whole input.
	std::string key(text, uSize < 8 ? uSize : 8);
	key = key.c_str();
	char value[511];
	for (const char* section : {"de", "en", GetLocaleName()})
		if (ReadProfileString(text, uSize, section, key.c_str(), 510, value, sizeof(value)) && std::strlen(value) > 510)
			std::abort();
	if (ReadProfileString(text, uSize, "x", "y", 510, value, 4) && std::strlen(value) > 3)
		std::abort();
	return 0;
}
