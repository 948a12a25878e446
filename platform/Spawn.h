#pragma once
// Starting other programs: by absolute path, with an argument list, never through a shell.
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
	// Starts c_strPath with the arguments (argv[0] included) and the inherited environment and
	// working folder. Returns the process id, or -1 when the program could not be started (the
	// system's error in *piError when given).
	int  SpawnProgram(const std::string& c_strPath, const std::vector<std::string>& c_rkArgs, int* piError = nullptr);
	int  WaitProgram(int iProcessId);				// the exit code; -1 when it did not exit normally
	// The same, with the program's peak resident set in bytes (the kernel's count; 0 when unknown).
	int  WaitProgramPeakMemory(int iProcessId, uint64_t* pqwPeakResidentBytes);
	// The exit code in a status as std::system returns it: the program's own code, 128 plus the
	// signal when a signal ended it, -1 when no command ran.
	int  ExitCodeOfCommandStatus(int iStatus);
	bool GetOwnArguments(std::vector<std::string>& rkOut);	// this process's argv, argv[0] included
	[[noreturn]] void ExitProcessNow(int iCode);	// flushes the standard streams, ends without teardown
}
