// The test programs' entry: every run works in a fresh temporary folder of its own, because the
// client writes "syserr.txt" and its settings into the current folder.
//
// With K4_TEST_FORK_CASES=1 one start of the program runs all its selected cases (the gtest
// filter and gtest's sharding variables choose them), each in a child process of its own forked
// from here before any case has run: every case still begins from the program's state at its
// start, in a fresh working folder, as when each case is a program start of its own, but the
// start itself (costly under the sanitizers) is paid once. Each child is bounded
// (K4_TEST_CASE_TIMEOUT seconds, 300 by default) and killed with its process group when over;
// the output of a case is shown when it fails and a line each when it passes; the summary names
// every failed case, and the exit code is 1 when any failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
	std::string g_strWorkDir;

	void RemoveWorkDir()
	{
		if (g_strWorkDir.empty() || std::getenv("K4_KEEP_TEST_DIR"))
			return;
		std::error_code ec;
		std::filesystem::remove_all(g_strWorkDir, ec);
	}

	std::string MakeWorkDir()
	{
		std::string tmpl = (std::filesystem::temp_directory_path() / "k4test.XXXXXX").string();
		if (!mkdtemp(tmpl.data()))
		{
			std::perror("k4 test: cannot make a working folder");
			return {};
		}
		return tmpl;
	}

	bool EnterWorkDir(const std::string& dir)
	{
		if (dir.empty() || chdir(dir.c_str()) != 0)
		{
			std::perror("k4 test: cannot enter its working folder");
			return false;
		}
		g_strWorkDir = dir;
		std::atexit(RemoveWorkDir);
		return true;
	}

	bool WriteAll(int fd, const char* p, size_t n)
	{
		while (n > 0)
		{
			const ssize_t w = write(fd, p, n);
			if (w < 0 && errno == EINTR)
				continue;
			if (w <= 0)
				return false;
			p += w;
			n -= static_cast<size_t>(w);
		}
		return true;
	}

	// In the listing child: once gtest has applied the filter and the sharding, writes the full
	// name of every selected case, a line each, and ends the process before anything runs.
	class CCaseLister : public testing::EmptyTestEventListener
	{
	public:
		explicit CCaseLister(int fd) : m_fd(fd) {}

		void OnTestProgramStart(const testing::UnitTest& unit) override
		{
			std::string out;
			for (int i = 0; i < unit.total_test_suite_count(); ++i)
			{
				const testing::TestSuite* suite = unit.GetTestSuite(i);
				for (int j = 0; j < suite->total_test_count(); ++j)
				{
					const testing::TestInfo* info = suite->GetTestInfo(j);
					if (info->should_run())
						out += std::string(info->test_suite_name()) + "." + info->name() + "\n";
				}
			}
			_exit(WriteAll(m_fd, out.data(), out.size()) ? 0 : 1);
		}

	private:
		int m_fd;
	};

	// Without a child per case: each case still works in a fresh folder of its own (a folder of
	// the program's working folder, removed after the case), so that no case reads what another,
	// or its own earlier repetition, left there.
	class CCaseFolder : public testing::EmptyTestEventListener
	{
	public:
		void OnTestStart(const testing::TestInfo&) override
		{
			m_strDir = g_strWorkDir + "/case." + std::to_string(++m_uCount);
			std::error_code ec;
			std::filesystem::create_directories(m_strDir, ec);
			if (ec || chdir(m_strDir.c_str()) != 0)
				std::perror("k4 test: cannot enter the case's working folder");
		}
		void OnTestEnd(const testing::TestInfo&) override
		{
			if (chdir(g_strWorkDir.c_str()) != 0)
				std::perror("k4 test: cannot go back to the working folder");
			if (std::getenv("K4_KEEP_TEST_DIR"))
				return;
			std::error_code ec;
			std::filesystem::remove_all(m_strDir, ec);
		}

	private:
		std::string m_strDir;
		unsigned    m_uCount = 0;
	};

	// In a case's child: tells the parent how the case ended (P passed, S skipped, F failed).
	class CCaseResult : public testing::EmptyTestEventListener
	{
	public:
		explicit CCaseResult(int fd) : m_fd(fd) {}

		void OnTestEnd(const testing::TestInfo& info) override
		{
			const testing::TestResult* r = info.result();
			const char c = r->Skipped() ? 'S' : (r->Passed() ? 'P' : 'F');
			WriteAll(m_fd, &c, 1);
		}

	private:
		int m_fd;
	};

	int CountThreads()
	{
		int n = 0;
		std::error_code ec;
		for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
			++n;
		return n;
	}

	// Reads everything from fd until its end.
	std::string ReadAll(int fd)
	{
		std::string s;
		char buf[4096];
		for (;;)
		{
			const ssize_t n = read(fd, buf, sizeof(buf));
			if (n < 0 && errno == EINTR)
				continue;
			if (n <= 0)
				return s;
			s.append(buf, static_cast<size_t>(n));
		}
	}

	// Waits until the child pid has ended, at most deadline_s seconds (SIGCHLD is blocked in this
	// process, so its arrival is waited for without a handler). The child is left unreaped, so
	// that its process group cannot be another's yet. Returns false when over time.
	bool WaitChild(pid_t pid, double deadline_s)
	{
		const auto start = std::chrono::steady_clock::now();
		sigset_t chld;
		sigemptyset(&chld);
		sigaddset(&chld, SIGCHLD);
		for (;;)
		{
			siginfo_t info;
			info.si_pid = 0;
			const int w = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
			if (w == 0 && info.si_pid == pid)
				return true;
			if (w < 0 && errno != EINTR)
				return true;
			const double left = deadline_s - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			if (left <= 0)
				return false;
			const double step = std::min(left, 1.0);
			timespec ts;
			ts.tv_sec = static_cast<time_t>(step);
			ts.tv_nsec = static_cast<long>((step - static_cast<double>(ts.tv_sec)) * 1e9);
			sigtimedwait(&chld, nullptr, &ts);
		}
	}

	void CopyFileTo(const std::string& path, FILE* out)
	{
		FILE* in = std::fopen(path.c_str(), "rb");
		if (!in)
			return;
		char buf[8192];
		size_t n;
		while ((n = std::fread(buf, 1, sizeof(buf), in)) > 0)
			std::fwrite(buf, 1, n, out);
		std::fclose(in);
		std::fflush(out);
	}

	// The selected cases' full names, from a child that lists them (false on any fault).
	bool ListSelectedCases(std::vector<std::string>& cases)
	{
		int fds[2];
		if (pipe2(fds, O_CLOEXEC) != 0)
			return false;
		std::fflush(nullptr);
		const pid_t pid = fork();
		if (pid < 0)
			return false;
		if (pid == 0)
		{
			close(fds[0]);
			testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
			delete listeners.Release(listeners.default_result_printer());
			listeners.Append(new CCaseLister(fds[1]));
			const int ran = RUN_ALL_TESTS();
			_exit(ran == 0 ? 1 : 2); // the lister ends the process before any case runs
		}
		close(fds[1]);
		const std::string list = ReadAll(fds[0]);
		close(fds[0]);
		int status = 0;
		while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
		{
		}
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
			return false;
		size_t pos = 0;
		while (pos < list.size())
		{
			const size_t end = list.find('\n', pos);
			if (end == std::string::npos)
				return false;
			cases.push_back(list.substr(pos, end - pos));
			pos = end + 1;
		}
		return true;
	}

	// Runs the selected cases a child each. Returns -1 in a child (which goes on to run its one
	// case like a program start of its own), else the program's exit code.
	int RunCasesForked(const char* program)
	{
		const int threads = CountThreads();
		if (threads != 1)
		{
			std::fprintf(stderr, "k4 test: %s runs %d threads before its first case; a forked child would keep only one of them: run its cases a program start each\n",
			             program, threads);
			return 2;
		}
		double bound_s = 300;
		if (const char* t = std::getenv("K4_TEST_CASE_TIMEOUT"))
		{
			char* end = nullptr;
			const double v = std::strtod(t, &end);
			if (end != t && *end == '\0' && v > 0 && v <= 86400)
				bound_s = v;
		}

		// SIGCHLD stays blocked here so that WaitChild can wait for it; children unblock it.
		sigset_t chld, old;
		sigemptyset(&chld);
		sigaddset(&chld, SIGCHLD);
		sigprocmask(SIG_BLOCK, &chld, &old);

		std::vector<std::string> cases;
		if (!ListSelectedCases(cases))
		{
			std::fprintf(stderr, "k4 test: %s: cannot list its cases\n", program);
			return 2;
		}

		// The children's output goes to one file, shown when its case fails.
		std::string logdir = (std::filesystem::temp_directory_path() / "k4cases.XXXXXX").string();
		if (!mkdtemp(logdir.data()))
		{
			std::perror("k4 test: cannot make a folder for the cases' output");
			return 2;
		}
		const std::string logpath = logdir + "/case.log";
		const pid_t parent = getpid();

		int passed = 0, skipped = 0;
		std::vector<std::string> failed;
		for (const std::string& name : cases)
		{
			// The case's working folder, made here so that it goes even when the case crashes.
			const std::string workdir = MakeWorkDir();
			if (workdir.empty())
				return 2;
			int rfd[2];
			const int logfd = open(logpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
			if (logfd < 0 || pipe2(rfd, O_CLOEXEC) != 0)
			{
				std::perror("k4 test: cannot set up a case");
				return 2;
			}
			std::fflush(nullptr);
			const auto start = std::chrono::steady_clock::now();
			const pid_t pid = fork();
			if (pid < 0)
			{
				std::perror("k4 test: fork");
				return 2;
			}
			if (pid == 0)
			{
				// A process group of its own, so that a hang is ended with what it started; and
				// ended with this process should ctest end it.
				setpgid(0, 0);
				prctl(PR_SET_PDEATHSIG, SIGKILL);
				if (getppid() != parent)
					_exit(1);
				sigprocmask(SIG_SETMASK, &old, nullptr);
				close(rfd[0]);
				dup2(logfd, STDOUT_FILENO);
				dup2(logfd, STDERR_FILENO);
				close(logfd);
				unsetenv("GTEST_TOTAL_SHARDS");
				unsetenv("GTEST_SHARD_INDEX");
				unsetenv("K4_TEST_FORK_CASES");
				GTEST_FLAG_SET(filter, name);
				testing::UnitTest::GetInstance()->listeners().Append(new CCaseResult(rfd[1]));
				g_strWorkDir = workdir;
				return -1;
			}
			close(logfd);
			close(rfd[1]);
			const bool ended = WaitChild(pid, bound_s);
			// The case's process group goes with it: a hang with what it started, and any helper a
			// case left behind.
			kill(-pid, SIGKILL);
			if (!ended)
				kill(pid, SIGKILL);
			// Its CPU seconds (user and system) with those of the processes it waited for: the
			// client program, a helper.
			int    status = 0;
			rusage usage{};
			while (wait4(pid, &status, 0, &usage) < 0)
			{
				if (errno != EINTR)
				{
					status = -1;
					break;
				}
			}
			const std::string result = ReadAll(rfd[0]);
			close(rfd[0]);
			if (!std::getenv("K4_KEEP_TEST_DIR"))
			{
				std::error_code ec;
				std::filesystem::remove_all(workdir, ec);
			}
			const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			const double cpu  = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
			                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

			std::string why;
			if (!ended)
				why = "hang: killed after " + std::to_string(static_cast<int>(bound_s)) + " s";
			else if (status == -1)
				why = "lost the child";
			else if (WIFSIGNALED(status))
				why = std::string("ended by signal ") + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
			else if (result.find('F') != std::string::npos)
				why = "failed";
			else if (WEXITSTATUS(status) != 0)
				why = "exit code " + std::to_string(WEXITSTATUS(status)) + (result.empty() ? "" : " after the case ended");
			else if (result != "P" && result != "S")
				why = result.empty() ? "its process ended before its case did" : "more than one case ran";

			if (why.empty())
			{
				const bool skip = result == "S";
				(skip ? skipped : passed)++;
				std::printf("k4 case %s %s (%.1f s, %.1f CPU s)\n", skip ? "SKIPPED" : "PASSED ", name.c_str(), secs, cpu);
			}
			else
			{
				failed.push_back(name + " (" + why + ")");
				std::printf("k4 case FAILED  %s (%s, %.1f s, %.1f CPU s); its output:\n", name.c_str(), why.c_str(), secs, cpu);
				std::fflush(stdout);
				CopyFileTo(logpath, stdout);
				std::printf("k4 case end of the output of %s\n", name.c_str());
			}
			std::fflush(stdout);
		}
		std::error_code ec;
		std::filesystem::remove_all(logdir, ec);

		std::printf("k4 test: %s: %zu cases, a process each: %d passed, %d skipped, %zu failed\n",
		            program, cases.size(), passed, skipped, failed.size());
		for (const std::string& f : failed)
			std::printf("k4 test: FAILED %s\n", f.c_str());
		std::fflush(stdout);
		return failed.empty() ? 0 : 1;
	}
}

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);

	// Headless by default: no message boxes, SDL's offscreen video, GL 3.3 core on Mesa, and
	// llvmpipe without rasteriser threads of its own (ThreadSanitizer would report them).
	setenv("K4_HEADLESS", "1", 0);
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
	setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
	setenv("ALSOFT_DRIVERS", "null", 0);
	// No test reaches the developer's desktop: notifications and the web view see no session bus
	// unless a test starts its own (tests/platform/DesktopTestSupport.h).
	setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/k4-test-bus", 1);

	const char* fork_cases = std::getenv("K4_TEST_FORK_CASES");
	const bool  c_bForkCases = fork_cases && std::strcmp(fork_cases, "1") == 0;	// read before a child unsets it
	if (c_bForkCases && !GTEST_FLAG_GET(list_tests))
	{
		const int code = RunCasesForked(argc > 0 ? std::filesystem::path(argv[0]).filename().c_str() : "test program");
		if (code >= 0)
			return code;
		// A case's child: its one case runs below, as in a program start of its own.
	}

	if (!EnterWorkDir(g_strWorkDir.empty() ? MakeWorkDir() : g_strWorkDir))
		return 2;
	if (!c_bForkCases)
		testing::UnitTest::GetInstance()->listeners().Append(new CCaseFolder);
	return RUN_ALL_TESTS();
}
