// The test entry's forked cases (K4_TEST_FORK_CASES=1, tests/TestMain.cpp): this program runs
// itself with a set of sample cases that exist only when K4_TEST_ENTRY_SAMPLES=1 is set, and
// checks what the entry reports for each: a pass, a failure, a skip, a crash, a case that ends
// its process early, a hang past its bound; that each case starts from the program's state at
// its start in a working folder of its own; that a case's CPU seconds count the processes it
// waited for; and that shards together run every case once.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
	int g_iCasesInThisProcess = 0;

	// A case of the samples starts from the program's state at its start and in an empty folder.
	void ExpectFreshStart()
	{
		++g_iCasesInThisProcess;
		EXPECT_EQ(1, g_iCasesInThisProcess);
		EXPECT_FALSE(std::filesystem::exists("left-by-a-case"));
		std::ofstream("left-by-a-case") << "x";
		std::ofstream("syserr.txt") << "x";
	}

	class CSample : public testing::Test
	{
	public:
		explicit CSample(void (*body)()) : m_body(body) {}
		void TestBody() override { m_body(); }

	private:
		void (*m_body)();
	};

	const struct SSample
	{
		const char* name;
		void (*body)();
	} c_akSamples[] = {
		{"Passes", [] { ExpectFreshStart(); }},
		{"PassesToo", [] { ExpectFreshStart(); }},
		{"Fails", [] { ExpectFreshStart(); ADD_FAILURE() << "the sample failure"; }},
		{"Skips", [] { ExpectFreshStart(); GTEST_SKIP() << "the sample skip"; }},
		{"Crashes", [] { ExpectFreshStart(); std::fprintf(stderr, "about to crash in %s\n", std::filesystem::current_path().c_str()); std::signal(SIGSEGV, SIG_DFL); raise(SIGSEGV); }},
		{"EndsItsProcess", [] { ExpectFreshStart(); std::_Exit(0); }},
		{"Hangs", [] { ExpectFreshStart(); for (;;) std::this_thread::sleep_for(std::chrono::hours(1)); }},
		// Half a CPU second of its own process's time (run by the next sample as a child).
		{"Spins", [] {
			 const std::clock_t end = std::clock() + CLOCKS_PER_SEC / 2;
			 while (std::clock() < end)
			 {
			 }
		 }},
		// Half a CPU second spent in a child process the case waits for, as a case's client program.
		{"SpendsCpuInAChild", [] {
			 ExpectFreshStart();
			 const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
			 EXPECT_EQ(0, std::system(("K4_TEST_ENTRY_SAMPLES=1 '" + self + "' --gtest_filter=TestEntrySample.Spins > /dev/null 2>&1").c_str()));
		 }},
	};

	[[maybe_unused]] const bool c_bSamplesRegistered = [] {
		const char* on = std::getenv("K4_TEST_ENTRY_SAMPLES");
		if (!on || std::string(on) != "1")
			return false;
		for (const SSample& s : c_akSamples)
		{
			void (*body)() = s.body;
			testing::RegisterTest("TestEntrySample", s.name, nullptr, nullptr, __FILE__, __LINE__,
			                      [body]() -> testing::Test* { return new CSample(body); });
		}
		return true;
	}();

	struct SRun
	{
		int exitCode = -1;
		std::string output;
	};

	// Runs this program's sample cases forked with the given filter and extra environment.
	SRun RunSamples(const std::string& filter, const std::string& env)
	{
		const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
		const std::string cmd = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX K4_TEST_ENTRY_SAMPLES=1 K4_TEST_FORK_CASES=1 " + env +
		                        " '" + self + "' --gtest_filter='" + filter + "' 2>&1";
		SRun run;
		FILE* p = popen(cmd.c_str(), "r");
		if (!p)
			return run;
		char buf[4096];
		size_t n;
		while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
			run.output.append(buf, n);
		const int status = pclose(p);
		run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		return run;
	}

	bool Has(const std::string& text, const std::string& part)
	{
		return text.find(part) != std::string::npos;
	}

	// The full names of the cases a run reports, passed or skipped or failed.
	std::multiset<std::string> ReportedCases(const std::string& output)
	{
		std::multiset<std::string> names;
		size_t pos = 0;
		while ((pos = output.find("k4 case ", pos)) != std::string::npos)
		{
			const size_t lineEnd = output.find('\n', pos);
			const std::string line = output.substr(pos, lineEnd - pos);
			pos = lineEnd;
			const size_t nameAt = line.find("TestEntrySample.");
			if (nameAt == std::string::npos || line.rfind("k4 case end", 0) == 0)
				continue;
			names.insert(line.substr(nameAt, line.find(' ', nameAt) - nameAt));
		}
		return names;
	}
}

TEST(TestEntry, ReportsEachForkedCaseAndFailsTheRunOnAnyFault)
{
	struct SCase
	{
		const char* filter;
		int exitCode;
		std::vector<std::string> lines;
	} const table[] = {
		{"TestEntrySample.Passes:TestEntrySample.PassesToo", 0,
		 {"k4 case PASSED  TestEntrySample.Passes (", "k4 case PASSED  TestEntrySample.PassesToo (", ": 2 cases, a process each: 2 passed, 0 skipped, 0 failed"}},
		{"TestEntrySample.Skips", 0, {"k4 case SKIPPED TestEntrySample.Skips (", "1 cases, a process each: 0 passed, 1 skipped, 0 failed"}},
		{"TestEntrySample.Passes:TestEntrySample.Fails", 1,
		 {"k4 case FAILED  TestEntrySample.Fails (failed, ", "the sample failure", "k4 case end of the output of TestEntrySample.Fails",
		  "2 cases, a process each: 1 passed, 0 skipped, 1 failed", "k4 test: FAILED TestEntrySample.Fails (failed)"}},
		{"TestEntrySample.Crashes:TestEntrySample.PassesToo", 1,
		 {"k4 case FAILED  TestEntrySample.Crashes (ended by signal 11", "about to crash", "k4 case PASSED  TestEntrySample.PassesToo (",
		  "k4 test: FAILED TestEntrySample.Crashes (ended by signal 11"}},
		{"TestEntrySample.EndsItsProcess", 1, {"k4 test: FAILED TestEntrySample.EndsItsProcess (its process ended before its case did)"}},
		{"NoSuchCase.*", 0, {"0 cases, a process each: 0 passed, 0 skipped, 0 failed"}},
	};
	for (const SCase& c : table)
	{
		SCOPED_TRACE(c.filter);
		const SRun run = RunSamples(c.filter, "");
		EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
		for (const std::string& line : c.lines)
			EXPECT_TRUE(Has(run.output, line)) << "missing \"" << line << "\" in:\n" << run.output;
		// A crashed case's working folder is gone with it.
		const size_t at = run.output.find("about to crash in ");
		if (at != std::string::npos)
		{
			const size_t from = at + std::strlen("about to crash in ");
			const std::string dir = run.output.substr(from, run.output.find('\n', from) - from);
			EXPECT_NE(std::string::npos, dir.find("k4test.")) << dir;
			EXPECT_FALSE(std::filesystem::exists(dir)) << dir;
		}
	}
}

TEST(TestEntry, EndsACaseThatHangsPastItsBoundAndGoesOn)
{
	const SRun run = RunSamples("TestEntrySample.Hangs:TestEntrySample.Passes", "K4_TEST_CASE_TIMEOUT=1");
	EXPECT_EQ(1, run.exitCode) << run.output;
	EXPECT_TRUE(Has(run.output, "k4 test: FAILED TestEntrySample.Hangs (hang: killed after 1 s)")) << run.output;
	EXPECT_TRUE(Has(run.output, "[ RUN      ] TestEntrySample.Hangs")) << run.output;
	EXPECT_TRUE(Has(run.output, "k4 case PASSED  TestEntrySample.Passes (")) << run.output;
}

// A case's line gives its CPU seconds with those of the processes it waited for (the client
// program runs as such a child in many cases).
TEST(TestEntry, CountsTheCpuOfWhatACaseWaitedFor)
{
	const SRun run = RunSamples("TestEntrySample.SpendsCpuInAChild", "");
	EXPECT_EQ(0, run.exitCode) << run.output;
	const std::string head = "k4 case PASSED  TestEntrySample.SpendsCpuInAChild (";
	const size_t at = run.output.find(head);
	ASSERT_NE(std::string::npos, at) << run.output;
	const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
	const size_t comma = line.find(" s, ");
	ASSERT_NE(std::string::npos, comma) << line;
	ASSERT_NE(std::string::npos, line.find(" CPU s)", comma)) << line;
	const double cpu = std::strtod(line.c_str() + comma + 4, nullptr);
	EXPECT_GE(cpu, 0.5) << line;
	EXPECT_LT(cpu, 5.0) << line;
}

TEST(TestEntry, ShardsTogetherRunEveryCaseOnce)
{
	const std::string filter = "TestEntrySample.*-TestEntrySample.Hangs:TestEntrySample.Fails:TestEntrySample.Crashes:TestEntrySample.EndsItsProcess:TestEntrySample.SpendsCpuInAChild:TestEntrySample.Spins";
	const std::multiset<std::string> all = ReportedCases(RunSamples(filter, "").output);
	ASSERT_EQ(3u, all.size());
	std::multiset<std::string> sharded;
	for (int i = 0; i < 3; ++i)
	{
		const SRun run = RunSamples(filter, "GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=" + std::to_string(i));
		EXPECT_EQ(0, run.exitCode) << run.output;
		const std::multiset<std::string> shard = ReportedCases(run.output);
		EXPECT_LT(shard.size(), all.size()) << run.output;
		sharded.insert(shard.begin(), shard.end());
	}
	EXPECT_EQ(all, sharded);
}
