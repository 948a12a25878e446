/*
 * Starts child programs, waits for them and reads back this process's own arguments. A process id
 * from SpawnProgram goes to one of the two wait methods, which reaps the child, so an id is good
 * for one wait. Both waits go on when a signal interrupts them and give -1 for a child that a
 * signal ended.
 */
#include "platform/Spawn.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform
{
	int SpawnProgram(const std::string& c_strPath, const std::vector<std::string>& c_rkArgs, int* piError)
	{
		// The array borrows the strings of c_rkArgs and must end with a null pointer; posix_spawn
		// wants char* but does not write through it.
		std::vector<char*> kArgv;
		kArgv.reserve(c_rkArgs.size() + 1);
		for (const std::string& c_rstrArg : c_rkArgs)
			kArgv.push_back(const_cast<char*>(c_rstrArg.c_str()));
		kArgv.push_back(nullptr);

		pid_t pid = -1;
		const int c_iError = posix_spawn(&pid, c_strPath.c_str(), nullptr, nullptr, kArgv.data(), environ);
		if (piError)
			*piError = c_iError;
		return c_iError == 0 ? static_cast<int>(pid) : -1;
	}

	int WaitProgram(int iProcessId)
	{
		int iStatus = 0;
		pid_t r;
		do
			r = waitpid(static_cast<pid_t>(iProcessId), &iStatus, 0);
		while (r < 0 && errno == EINTR);
		if (r < 0 || !WIFEXITED(iStatus))
			return -1;
		return WEXITSTATUS(iStatus);
	}

	int WaitProgramPeakMemory(int iProcessId, uint64_t* pqwPeakResidentBytes)
	{
		*pqwPeakResidentBytes = 0;
		int           iStatus = 0;
		struct rusage kUsage  = {};
		pid_t         r;
		do
			r = wait4(static_cast<pid_t>(iProcessId), &iStatus, 0, &kUsage);
		while (r < 0 && errno == EINTR);
		if (r < 0)
			return -1;
		*pqwPeakResidentBytes = uint64_t(kUsage.ru_maxrss > 0 ? kUsage.ru_maxrss : 0) * 1024u;	// kilobytes on Linux
		return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
	}

	// Exit code 3 gives 3; a program ended by SIGKILL (9) gives 137, as a shell reports it.
	int ExitCodeOfCommandStatus(int iStatus)
	{
		if (iStatus == -1)
			return -1;
		if (WIFEXITED(iStatus))
			return WEXITSTATUS(iStatus);
		return WIFSIGNALED(iStatus) ? 128 + WTERMSIG(iStatus) : -1;
	}

	bool GetOwnArguments(std::vector<std::string>& rkOut)
	{
		rkOut.clear();
		// The file reports no size: read it to its end.
		std::vector<uint8_t> kData;
		const int c_iFd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
		if (c_iFd < 0)
			return false;
		uint8_t abyBuffer[4096];
		for (;;)
		{
			const ssize_t c_iRead = read(c_iFd, abyBuffer, sizeof(abyBuffer));
			if (c_iRead < 0 && errno == EINTR)
				continue;
			if (c_iRead <= 0)
				break;
			kData.insert(kData.end(), abyBuffer, abyBuffer + c_iRead);
		}
		close(c_iFd);
		if (kData.empty())
			return false;
		std::string strArg;
		for (uint8_t byChar : kData)
		{
			if (byChar == 0)
			{
				// A zero byte ends an argument, so "a\0\0b\0" gives "a", "" and "b": empty
				// arguments are kept.
				rkOut.push_back(strArg);
				strArg.clear();
			}
			else
				strArg.push_back(static_cast<char>(byChar));
		}
		if (!strArg.empty())
			rkOut.push_back(strArg);
		return !rkOut.empty();
	}

	void ExitProcessNow(int iCode)
	{
		// _exit skips the flushing that exit would do, so buffered output would be lost.
		std::fflush(stdout);
		std::fflush(stderr);
		_exit(iCode);
	}
}
