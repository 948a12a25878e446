#pragma once
#include <cstddef>

// The crash line: on SIGSEGV, SIGABRT and SIGFPE one "SYSERR" line goes to the error log, then
// the signal takes its default action (the process ends as it would have). Files are left as
// they are, so the start-up crash guard stays in place. Not installed in sanitizer builds, whose
// own reports are more useful.
namespace platform
{
	bool IsCrashHandlerAvailable();			// false in a sanitizer build
	// Writes crash lines to the open descriptor iFd (the error log). Call once, after the log is
	// open; the local-time offset of the line prefix is taken now.
	void InstallCrashHandler(int iFd);
	int  GetStandardErrorDescriptor();		// the descriptor standard error writes to
	// One error line (prefix, "SYSERR: ", the text, a line end) to the crash descriptor, or to
	// standard error before InstallCrashHandler; async-signal-safe.
	void WriteCrashLine(const char* c_pcText, size_t uBytes);
}
