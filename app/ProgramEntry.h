#pragma once
// The program's entry: the information switches of the command line, then the client's run.
#include <string>
#include <vector>

enum
{
	BUILD_REVISION = 28249,
};

// The arguments of a command line: blanks, tabs, CR and LF separate them outside double quotes;
// a quote switches quoting on and the next one off, and quotes are never copied (no escape
// character), so a lone pair of quotes is an empty argument. Returns the count.
int  SplitCommandLine(const char* c_szCommandLine, std::vector<std::string>* pkArgs);
int  GetBuildRevision();
void PrintVersionBanner();

// When "newpatch.exe" is beside the program, starts "patchupdater.exe" from there (by its
// absolute path, no shell), waits for it and answers true with the exit code in *piExitCode
// (0 when it ran, 1 when it could not be started); false when there is nothing to hand over.
bool HandOverToPatcher(const std::string& c_strProgramFolder, int* piExitCode);

// Start-up, the main script and the teardown in order; the process exit code (0 when the main
// script ran and ended normally).
int  RunApplication(const std::string& c_strCommandLine);
// The whole process: the switches (each ends the process with 0 once all are answered; a
// "--force-set-locale" without its two values ends it with 1), then RunApplication.
int  ProgramMain(int argc, const char* const* argv);
