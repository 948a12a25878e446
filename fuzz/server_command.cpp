// The server's text commands over arbitrary text: the tokeniser with its quote rule, then the
// command interpreter without a script window or characters (every token a command reads must
// be there). The first byte chooses the separators of a second, direct SplitLine run.
#include "stream/PythonNetworkStream.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize < 1)
		return 0;
	static const char* const sc_aszSeparators[] = {" ", " \t", ",", "\"", ""};
	const std::string c_strText(reinterpret_cast<const char*>(c_pbData + 1), uSize - 1);
	std::vector<std::string> kTokens;
	SplitLine(c_strText.c_str(), kTokens, sc_aszSeparators[c_pbData[0] % 5]);
	size_t uTotal = 0;
	for (const std::string& c_rstr : kTokens)
		uTotal += c_rstr.size();
	if (uTotal > c_strText.size())
		__builtin_trap();

	// "quit" posts the quit event; without a window queue that does nothing.
	CPythonNetworkStream kStream;
	kStream.ServerCommand(c_strText.c_str());
	return 0;
}
