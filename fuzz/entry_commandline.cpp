// The program entry's command-line splitter over arbitrary text: it never copies a quote, never
// makes more arguments than one per two characters (a lone pair of quotes is the shortest), and
// an argument with no quote or separator in it comes back as it was.
#include "app/ProgramEntry.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	std::string strLine(reinterpret_cast<const char*>(pbyData), uSize);
	strLine.resize(strLine.find('\0') == std::string::npos ? strLine.size() : strLine.find('\0'));

	std::vector<std::string> kArgs;
	const int iCount = SplitCommandLine(strLine.c_str(), &kArgs);
	if (iCount != static_cast<int>(kArgs.size()) || kArgs.size() > (strLine.size() + 1) / 2)
		std::abort();
	for (const std::string& c_rstrArg : kArgs)
		if (c_rstrArg.find('"') != std::string::npos)
			std::abort();

	if (!strLine.empty() && strLine.find_first_of("\" \t\r\n") == std::string::npos &&
		(kArgs.size() != 1 || kArgs[0] != strLine))
		std::abort();
	return 0;
}
