// The settings file reader: any bytes load without fault, and what the writer makes of the
// result reads back to the same text after one round (the decimal volume settles after one).
#include "app/PythonSystem.h"
#include "platform/Display.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	static CPythonSystem* s_pkSystem = []
	{
		platform::SDisplayOverride none;	// no desktop: the window keeps the size asked for
		platform::SetDisplayOverride(&none);
		return new CPythonSystem;
	}();

	s_pkSystem->SetDefaultConfig();
	s_pkSystem->LoadConfigText(reinterpret_cast<const char*>(c_pbyData), uSize);
	std::string first = s_pkSystem->MakeConfigText();

	s_pkSystem->SetDefaultConfig();
	s_pkSystem->LoadConfigText(first.data(), first.size());
	std::string second = s_pkSystem->MakeConfigText();

	s_pkSystem->SetDefaultConfig();
	s_pkSystem->LoadConfigText(second.data(), second.size());
	if (s_pkSystem->MakeConfigText() != second)
	{
		std::fprintf(stderr, "settings text does not read back:\n%s\n", second.c_str());
		std::abort();
	}
	return 0;
}
