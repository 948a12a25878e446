/*
 * Runs helper programs for desktop tests as child processes whose standard input and output are
 * pipes held by the test. The private D-Bus daemon and the virtual X display are both built on
 * that child: each starts its server, waits for the line it prints once it is listening, and only
 * then sets the environment variable through which clients find it. Those variables belong to the
 * whole test process, so stopping a server unsets its variable again. A one-shot helper runs a
 * program and collects its output in the same way.
 */
#include "tests/platform/DesktopTestSupport.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace desktop_test
{
	CChild::~CChild() { Stop(); }

	// True means the fork worked, not that the program ran: a failed execv shows up later as end
	// of output and exit code 127. An object holds one child at a time, so a second call is
	// refused until the first has been reaped.
	bool CChild::Start(const std::vector<std::string>& c_rkArgs)
	{
		if (c_rkArgs.empty() || m_iPid > 0)
			return false;
		int aiIn[2] = {-1, -1};
		int aiOut[2] = {-1, -1};
		// Close-on-exec keeps these ends out of children started later; an inherited write end
		// would hold back the end-of-file that readers and children wait for.
		if (pipe2(aiIn, O_CLOEXEC) != 0)
			return false;
		if (pipe2(aiOut, O_CLOEXEC) != 0)
		{
			close(aiIn[0]);
			close(aiIn[1]);
			return false;
		}
		// The pointers borrow from c_rkArgs, and the list is built before the fork so that the
		// child need not allocate.
		std::vector<char*> kArgv;
		for (const std::string& c_rstrArg : c_rkArgs)
			kArgv.push_back(const_cast<char*>(c_rstrArg.c_str()));
		kArgv.push_back(nullptr);
		const pid_t c_iPid = fork();
		if (c_iPid == 0)
		{
			// A test that dies must not leave its bus or display behind: they hold the test's
			// output, which the test runner reads to its end.
			prctl(PR_SET_PDEATHSIG, SIGTERM);
			// dup2 clears close-on-exec on the copy, so just descriptors 0 and 1 of the pipes
			// survive execv.
			dup2(aiIn[0], 0);
			dup2(aiOut[1], 1);
			execv(kArgv[0], kArgv.data());
			// _exit skips the exit handlers and stdio buffers copied from the test, which would
			// otherwise run or be flushed twice.
			_exit(127);
		}
		// The parent must drop the child's ends, or its own copy of the write end would keep
		// read() from ever reporting end-of-file.
		close(aiIn[0]);
		close(aiOut[1]);
		if (c_iPid < 0)
		{
			close(aiIn[1]);
			close(aiOut[0]);
			return false;
		}
		m_iPid = c_iPid;
		m_iIn  = aiIn[1];
		m_iOut = aiOut[0];
		m_strBuffer.clear();
		return true;
	}

	bool CChild::ReadLine(std::string& rstrLine, int iTimeoutMs)
	{
		// One deadline covers the whole call, so interrupted polls and partial lines don't extend
		// it.
		const auto c_kEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
		for (;;)
		{
			// The buffer is searched before the pipe. If one read brings "ab\ncd", this call
			// returns "ab" and "cd" stays for the next, even once the pipe is closed.
			const size_t c_uEnd = m_strBuffer.find('\n');
			if (c_uEnd != std::string::npos)
			{
				rstrLine = m_strBuffer.substr(0, c_uEnd);
				m_strBuffer.erase(0, c_uEnd + 1);
				return true;
			}
			if (m_iOut < 0)
				return false;
			const int c_iLeft = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(c_kEnd - std::chrono::steady_clock::now()).count());
			if (c_iLeft <= 0)
				return false;
			pollfd kPoll = {m_iOut, POLLIN, 0};
			const int c_iReady = poll(&kPoll, 1, c_iLeft);
			if (c_iReady < 0 && errno == EINTR)
				continue;
			if (c_iReady <= 0)
				return false;
			char acBuffer[4096];
			const ssize_t c_iRead = read(m_iOut, acBuffer, sizeof(acBuffer));
			if (c_iRead <= 0)
			{
				close(m_iOut);
				m_iOut = -1;
				// At end of output, a last line without a newline is still delivered once.
				if (!m_strBuffer.empty())
				{
					rstrLine = m_strBuffer;
					m_strBuffer.clear();
					return true;
				}
				return false;
			}
			m_strBuffer.append(acBuffer, static_cast<size_t>(c_iRead));
		}
	}

	// Lines that don't match are dropped, and the timeout applies anew to each line read.
	bool CChild::WaitForLine(const std::string& c_strPrefix, std::string* pstrLine, int iTimeoutMs)
	{
		std::string strLine;
		while (ReadLine(strLine, iTimeoutMs))
			if (strLine.compare(0, c_strPrefix.size(), c_strPrefix) == 0)
			{
				if (pstrLine)
					*pstrLine = strLine;
				return true;
			}
		return false;
	}

	bool CChild::WriteLine(const std::string& c_strLine)
	{
		if (m_iIn < 0)
			return false;
		const std::string c_strOut = c_strLine + "\n";
		return write(m_iIn, c_strOut.data(), c_strOut.size()) == static_cast<ssize_t>(c_strOut.size());
	}

	void CChild::CloseInput()
	{
		if (m_iIn >= 0)
			close(m_iIn);
		m_iIn = -1;
	}

	// Gives the exit code, or -1 if a signal ended the child or none was left to reap.
	int CChild::Stop()
	{
		CloseInput();
		int iCode = -1;
		if (m_iPid > 0)
		{
			int iStatus = 0;
			// A second to end on its own once its input is closed, then SIGTERM.
			bool bEnded = false;
			for (int i = 0; i < 100 && !bEnded; ++i)
			{
				bEnded = waitpid(m_iPid, &iStatus, WNOHANG) == m_iPid;
				if (!bEnded)
					std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
			if (!bEnded)
			{
				kill(m_iPid, SIGTERM);
				waitpid(m_iPid, &iStatus, 0);
			}
			iCode = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
			m_iPid = -1;
		}
		if (m_iOut >= 0)
			close(m_iOut);
		m_iOut = -1;
		return iCode;
	}

	// Polls every 10 ms, so 250 gives 25 tries. On a timeout the child keeps running and remains
	// for Stop() to reap.
	int CChild::WaitForExit(int iTimeoutMs)
	{
		if (m_iPid <= 0)
			return -1;
		int iStatus = 0;
		for (int i = 0; i < iTimeoutMs / 10; ++i)
		{
			if (waitpid(m_iPid, &iStatus, WNOHANG) == m_iPid)
			{
				m_iPid = -1;
				return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return -1;
	}

	bool CPrivateBus::Start()
	{
		// mkdtemp writes the chosen name over the X's, so this has to be a writable array.
		char szFolder[] = "/tmp/k4bus.XXXXXX";
		if (!mkdtemp(szFolder))
			return false;
		m_strConfig = std::string(szFolder) + "/session.conf";
		FILE* fp = std::fopen(m_strConfig.c_str(), "w");
		if (!fp)
			return false;
		std::fprintf(fp, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
		                 "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
		                 "<busconfig><type>session</type><listen>unix:dir=%s</listen><auth>EXTERNAL</auth>"
		                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
		                 "<allow own=\"*\"/></policy></busconfig>\n", szFolder);
		std::fclose(fp);
		// The daemon stays in front (--nofork) so that its id is the one this test ends.
		if (!m_kDaemon.Start({"/usr/bin/dbus-daemon", "--config-file=" + m_strConfig, "--nofork", "--print-address=1"}))
			return false;
		if (!m_kDaemon.ReadLine(m_strAddress) || m_strAddress.empty())
		{
			m_kDaemon.Stop();
			return false;
		}
		setenv("DBUS_SESSION_BUS_ADDRESS", m_strAddress.c_str(), 1);
		return true;
	}

	void CPrivateBus::Stop()
	{
		if (!m_kDaemon.IsRunning())
			return;
		// Signalled first because closing its input doesn't end the daemon, and Stop() would wait
		// out its full second.
		kill(m_kDaemon.GetPid(), SIGTERM);
		m_kDaemon.Stop();
		unsetenv("DBUS_SESSION_BUS_ADDRESS");
		if (!m_strConfig.empty())
		{
			// rmdir takes only an empty folder, so the configuration file goes first.
			const std::string c_strFolder = m_strConfig.substr(0, m_strConfig.rfind('/'));
			std::remove(m_strConfig.c_str());
			rmdir(c_strFolder.c_str());	// the bus's socket is abstract or gone with the daemon
		}
	}

	bool CVirtualDisplay::Start(int iWidth, int iHeight)
	{
		for (int iNumber = 90; iNumber < 200; ++iNumber)
		{
			// Taking the lock file ourselves reserves the number; Xvfb is then told to use it.
			const std::string c_strLock = "/tmp/.X" + std::to_string(iNumber) + "-lock";
			struct stat kStat;
			const std::string c_strSocket = "/tmp/.X11-unix/X" + std::to_string(iNumber);
			if (stat(c_strSocket.c_str(), &kStat) == 0)
				continue;
			const int c_iLock = open(c_strLock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
			if (c_iLock < 0)
				continue;
			close(c_iLock);
			// Xvfb creates this lock itself and would refuse the number if ours were still there.
			std::remove(c_strLock.c_str());
			m_strName = ":" + std::to_string(iNumber);
			const std::string c_strScreen = std::to_string(iWidth) + "x" + std::to_string(iHeight) + "x24";
			// -displayfd tells when the server listens; a lost race for the number ends Xvfb.
			if (!m_kServer.Start({"/usr/bin/Xvfb", m_strName, "-screen", "0", c_strScreen, "-nolisten", "tcp", "-displayfd", "1"}))
				return false;
			std::string strLine;
			// Xvfb prints its display number when ready, such as "93" for ":93". If it ends early,
			// no line comes and the next number is tried.
			if (m_kServer.ReadLine(strLine) && strLine == std::to_string(iNumber))
			{
				setenv("DISPLAY", m_strName.c_str(), 1);
				return true;
			}
			m_kServer.Stop();
		}
		return false;
	}

	void CVirtualDisplay::Stop()
	{
		if (!m_kServer.IsRunning())
			return;
		kill(m_kServer.GetPid(), SIGTERM);
		m_kServer.Stop();
		unsetenv("DISPLAY");
	}

	bool RunForOutput(const std::vector<std::string>& c_rkArgs, std::string& rstrOut, int* piExit)
	{
		CChild kChild;
		if (!kChild.Start(c_rkArgs))
			return false;
		// A program that reads its input sees the end at once instead of waiting.
		kChild.CloseInput();
		rstrOut.clear();
		std::string strLine;
		while (kChild.ReadLine(strLine))
			rstrOut += strLine + "\n";
		const int c_iExit = kChild.Stop();
		if (piExit)
			*piExit = c_iExit;
		return true;
	}

	bool ProgramExists(const char* c_szPath)
	{
		return access(c_szPath, X_OK) == 0;
	}
}
