/*
 * Builds one text from the arguments, so that prog, -w and my file give -w "my file"; a null
 * pointer ends the list early.
 */
#include "platform/CommandLine.h"

namespace platform
{
	std::string JoinCommandLine(int argc, const char* const* argv)
	{
		std::string out;
		for (int i = 1; i < argc; ++i)
		{
			if (!argv || !argv[i])
				break;
			std::string arg = argv[i];
			if (!out.empty())
				out += ' ';
			if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
				out += '"' + arg + '"';
			else
				out += arg;
		}
		return out;
	}
}
