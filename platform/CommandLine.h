#pragma once
// The program's command line as one text, the way the client's scripts and switches see it:
// the arguments after the program name joined with single blanks; an argument that is empty or
// holds a blank or a tab is put in double quotes.
#include <string>

namespace platform
{
	std::string JoinCommandLine(int argc, const char* const* argv);	// argv[0] (the program) is left out
}
