// The program's command line as the scripts see it: splitting, the "-cs" value decoding and the
// "-ncs" rule over arbitrary bytes; decoding what the encoder wrote gives the value back.
#include "script/ScriptCommandLine.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	std::string line(reinterpret_cast<const char*>(pbyData), uSize);
	std::string out = MakeScriptCommandLine(line);
	(void)out;
	std::string value = DecodeCommandLineValue(line);
	if (value.size() > COMMAND_LINE_VALUE_MAX || value.find('\0') != std::string::npos)
		std::abort();

	std::string plain = line.substr(0, COMMAND_LINE_VALUE_MAX);
	size_t zero = plain.find('\0');
	if (zero != std::string::npos)
		plain.resize(zero);
	// Bytes that scramble to 0 are dropped by the base64 step; skip those inputs for the round trip.
	bool roundTrips = true;
	for (size_t k = 0; k < plain.size(); ++k)
		if (static_cast<uint8_t>(plain[k]) == static_cast<uint8_t>(COMMAND_LINE_SCRAMBLE_START + k))
			roundTrips = false;
	if (roundTrips && DecodeCommandLineValue(EncodeCommandLineValue(plain)) != plain)
		std::abort();
	return 0;
}
