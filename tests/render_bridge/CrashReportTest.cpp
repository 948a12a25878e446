// The crash report: its two lines over synthetic faults (report cap, frame chain, stack scan),
// and real faults in forked children, where the report comes before the crash line and the
// child still ends by the signal.
#include "render_bridge/BgfxCrashReport.h"

#include "platform/CrashHandler.h"
#include "platform/FaultHandler.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
	// Memory of eight-byte words at chosen addresses, two modules and an executable code range.
	class CSyntheticMemory final : public platform::IFaultMemory
	{
	public:
		std::map<uint64_t, uint64_t> m_kWords;
		std::string m_strExe = "k4client", m_strLib = "libGLX_mesa.so.0";

		size_t Read(uint64_t qwAddress, void* pvOut, size_t uBytes) const override
		{
			size_t uDone = 0;
			while (uDone + 8 <= uBytes)
			{
				auto it = m_kWords.find(qwAddress + uDone);
				if (it == m_kWords.end())
					break;
				std::memcpy(static_cast<char*>(pvOut) + uDone, &it->second, 8);
				uDone += 8;
			}
			return uDone;
		}
		bool Locate(uint64_t qwAddress, const char** pc_szModule, uint64_t* pqwOffset) const override
		{
			if (qwAddress >= 0x400000 && qwAddress < 0x500000)
			{
				*pc_szModule = m_strExe.c_str();
				*pqwOffset = qwAddress - 0x400000;
				return true;
			}
			if (qwAddress >= 0x7f0000000000 && qwAddress < 0x7f0000100000)
			{
				*pc_szModule = m_strLib.c_str();
				*pqwOffset = qwAddress - 0x7f0000000000;
				return true;
			}
			return false;
		}
		bool CodeSegment(uint64_t* pqwStart, uint64_t* pqwSize, uint64_t* pqwBase) const override
		{
			*pqwStart = 0x401000;
			*pqwSize = 0x10000;
			*pqwBase = 0x400000;
			return true;
		}
	};

	std::vector<std::string> s_vecLines;
	void Collect(const char* c_pcText, size_t uBytes) { s_vecLines.emplace_back(c_pcText, uBytes); }

	platform::SFaultRecord Fault(uint64_t qwFP, uint64_t qwSP)
	{
		platform::SFaultRecord k{};
		k.iSignal = SIGSEGV;
		k.bWrite = true;
		k.qwAccess = 0x10;
		k.qwPC = 0x401234;
		k.qwFP = qwFP;
		k.qwSP = qwSP;
		k.ulThread = 4242;
		return k;
	}

	size_t Count(const std::string& c_strText, const std::string& c_strPart)
	{
		size_t n = 0;
		for (size_t u = c_strText.find(c_strPart); u != std::string::npos; u = c_strText.find(c_strPart, u + 1))
			++n;
		return n;
	}

	TEST(BridgeCrashReport, SyntheticFaults)
	{
		struct SCase
		{
			const char* c_szName;
			int         iFrames;			// frames laid out, each above the one before
			bool        bLastPointsDown;	// the last frame's saved pointer is below it: the chain ends there
			size_t      uModuleName;		// length of the library's name (long names reach the cut)
			int         iCodeValues;		// executable code addresses on the stack
			size_t      uChainEntries;		// " <- " entries expected
			bool        bChainCut;			// the chain text is cut at its limit
			int         iOffsetsSeen;
		};
		const SCase akCases[] = {
			{"no_frames", 0, false, 16, 0, 0, false, 0},
			{"chain_ends_where_the_next_frame_is_not_above", 3, true, 16, 3, 3, false, 3},
			{"chain_stops_after_eight_frames", 12, false, 16, 5, 8, false, 5},
			{"long_names_cut_the_chain_at_599", 8, false, 120, 0, 5, true, 0},
			{"at_most_fourteen_offsets", 0, false, 16, 20, 0, false, 14},
		};
		for (const SCase& c : akCases)
		{
			SCOPED_TRACE(c.c_szName);
			CSyntheticMemory kMemory;
			kMemory.m_strLib = std::string(c.uModuleName, 'm');
			const uint64_t c_qwSP = 0x7ffd00000000;
			// Frames at SP + 0x100, + 0x200, ...: saved frame pointer, then the return address in the library.
			for (int i = 0; i < c.iFrames; ++i)
			{
				const uint64_t c_qwFrame = c_qwSP + 0x100 * uint64_t(i + 1);
				const bool bLast = i == c.iFrames - 1;
				kMemory.m_kWords[c_qwFrame] = bLast && c.bLastPointsDown ? c_qwSP : (bLast ? 0 : c_qwFrame + 0x100);
				kMemory.m_kWords[c_qwFrame + 8] = 0x7f0000000000 + 0x10 * uint64_t(i + 1);
			}
			// The stack: words up to the frames, code addresses among them, then the end of the mapping.
			for (uint64_t a = c_qwSP; a < c_qwSP + 0x100 * uint64_t(c.iFrames + 1) + 0x100; a += 8)
				kMemory.m_kWords.emplace(a, 0x55);
			for (int i = 0; i < c.iCodeValues; ++i)
				kMemory.m_kWords[c_qwSP + 8 * uint64_t(i)] = 0x401000 + 0x20 * uint64_t(i);

			Bgfx::SCrashReserve kReserve;
			s_vecLines.clear();
			Bgfx::WriteCrashReport(kReserve, Fault(c.iFrames ? c_qwSP + 0x100 : 0, c_qwSP), kMemory, Collect);
			ASSERT_EQ(s_vecLines.size(), 2u);
			const std::string& c_strMain = s_vecLines[0];
			const std::string c_strHead = "[BGFX] erisim ihlali #1 kod=0x0000000b: k4client+0x1234 (yazma 0x00000010) tid=4242";
			ASSERT_EQ(c_strMain.compare(0, c_strHead.size(), c_strHead), 0) << c_strMain;
			const std::string c_strChain = c_strMain.substr(c_strHead.size());
			EXPECT_EQ(Count(c_strChain, " <- "), c.uChainEntries) << c_strChain;
			EXPECT_EQ(c_strChain.size() == 599u, c.bChainCut) << c_strChain.size();
			EXPECT_LE(c_strChain.size(), 599u);
			if (c.uChainEntries)
			{
				EXPECT_EQ(c_strChain.compare(0, 4 + c.uModuleName + 5, " <- " + kMemory.m_strLib + "+0x10"), 0) << c_strChain;
			}
			const std::string c_strScanHead = "[BGFX] erisim ihlali #1 yigin taramasi (exe ofsetleri, addr2sym ile):";
			ASSERT_EQ(s_vecLines[1].compare(0, c_strScanHead.size(), c_strScanHead), 0);
			const std::string c_strOffsets = s_vecLines[1].substr(c_strScanHead.size());
			EXPECT_EQ(int(Count(c_strOffsets, " ")), c.iOffsetsSeen) << c_strOffsets;
			if (c.iOffsetsSeen)
			{
				EXPECT_EQ(c_strOffsets.compare(0, 8, " 1000 10"), 0) << c_strOffsets;
			}
		}
	}

	TEST(BridgeCrashReport, SixReportsThenNothingAndUnknownAddressesAreBare)
	{
		CSyntheticMemory kMemory;
		Bgfx::SCrashReserve kReserve;
		s_vecLines.clear();
		platform::SFaultRecord k = Fault(0, 0);
		k.qwPC = 0x1234;
		k.bWrite = false;
		k.iSignal = SIGFPE;
		for (int i = 0; i < 7; ++i)
			Bgfx::WriteCrashReport(kReserve, k, kMemory, Collect);
		ASSERT_EQ(s_vecLines.size(), 12u);
		EXPECT_EQ(s_vecLines[0], "[BGFX] erisim ihlali #1 kod=0x00000008: 0x00001234 (okuma 0x00000010) tid=4242");
		EXPECT_EQ(s_vecLines[10].rfind("[BGFX] erisim ihlali #6 kod=", 0), 0u);
		EXPECT_EQ(s_vecLines[11], "[BGFX] erisim ihlali #6 yigin taramasi (exe ofsetleri, addr2sym ile):");
	}

	std::string ReadFile(const char* c_szPath)
	{
		std::ifstream kIn(c_szPath, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(kIn), {});
	}

	volatile uintptr_t g_uNullAddress = 0;	// read at run time: the compiler cannot drop the write
	void NullWrite()
	{
		*reinterpret_cast<volatile int*>(g_uNullAddress) = 1;
	}

	// Runs pfnBody in a child with the crash line and the report installed; its log and end.
	// The child starts this program afresh on the running case alone: a fault handler, or a
	// reporter an earlier case's device installed, must not come over with fork. In that start
	// the case runs only the body it was asked for and ends by its signal.
	std::string CrashChild(const char* c_szCase, void (*pfnBody)(), int* piSignal)
	{
		const ::testing::TestInfo* c_pkTest = ::testing::UnitTest::GetInstance()->current_test_info();
		const std::string c_strTest = std::string(c_pkTest->test_suite_name()) + "." + c_pkTest->name();
		const std::string c_strCase = c_strTest + "/" + c_szCase;
		if (const char* c_szAsked = std::getenv("K4_CRASH_CHILD_CASE"))
		{
			if (c_strCase != c_szAsked)
				return std::string();	// another case's start: only the asked one runs
			const int c_iFd = open(std::getenv("K4_CRASH_CHILD_LOG"), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			platform::InstallCrashHandler(c_iFd);
			Bgfx::InstallCrashReport();
			pfnBody();
			_exit(0);
		}
		const std::string c_strLog = (std::filesystem::current_path() / "crash.txt").string();
		std::remove(c_strLog.c_str());
		const std::string c_strFilter = "--gtest_filter=" + c_strTest;
		const pid_t c_pid = fork();
		if (c_pid == 0)
		{
			setenv("K4_CRASH_CHILD_CASE", c_strCase.c_str(), 1);
			setenv("K4_CRASH_CHILD_LOG", c_strLog.c_str(), 1);
			unsetenv("K4_TEST_FORK_CASES");
			const int c_iNull = open("/dev/null", O_WRONLY);
			dup2(c_iNull, 1);	// the child start's own case report says nothing here
			execl("/proc/self/exe", "/proc/self/exe", c_strFilter.c_str(), static_cast<char*>(nullptr));
			_exit(127);
		}
		int iStatus = 0;
		waitpid(c_pid, &iStatus, 0);
		*piSignal = WIFSIGNALED(iStatus) ? WTERMSIG(iStatus) : 0;
		return ReadFile(c_strLog.c_str());
	}

	TEST(BridgeCrashReport, MainThreadFaultIsReportedBeforeTheCrashLine)
	{
		if (!platform::IsCrashHandlerAvailable())
			GTEST_SKIP() << "the sanitizer reports crashes in this build";
		int iSignal = 0;
		const std::string c_strLog = CrashChild("main_thread_null_write", NullWrite, &iSignal);
		EXPECT_EQ(iSignal, SIGSEGV);
		const size_t c_uFirst = c_strLog.find("SYSERR: [BGFX] erisim ihlali #1 kod=0x0000000b: k4_render_bridge_tests+0x");
		const size_t c_uScan = c_strLog.find("SYSERR: [BGFX] erisim ihlali #1 yigin taramasi (exe ofsetleri, addr2sym ile): ");
		const size_t c_uCrash = c_strLog.find("SYSERR: the client crashed: SIGSEGV");
		ASSERT_NE(c_uFirst, std::string::npos) << c_strLog;
		ASSERT_NE(c_uScan, std::string::npos) << c_strLog;
		ASSERT_NE(c_uCrash, std::string::npos) << c_strLog;
		EXPECT_LT(c_uFirst, c_uScan);
		EXPECT_LT(c_uScan, c_uCrash);
		EXPECT_NE(c_strLog.find("(yazma 0x00000000) tid="), std::string::npos) << c_strLog;
		EXPECT_EQ(std::count(c_strLog.begin(), c_strLog.end(), '\n'), 3) << c_strLog;
	}

	TEST(BridgeCrashReport, OtherThreadFaultsAndAbortsOnAnyThread)
	{
		if (!platform::IsCrashHandlerAvailable())
			GTEST_SKIP() << "the sanitizer reports crashes in this build";
		struct SCase { const char* c_szName; void (*pfnBody)(); int iSignal; bool bReported; };
		const SCase akCases[] = {
			{"another_threads_access_fault_is_left_to_the_crash_line", [] { std::thread(NullWrite).join(); }, SIGSEGV, false},
			{"an_abort_on_another_thread_is_reported", [] { std::thread([] { raise(SIGABRT); }).join(); }, SIGABRT, true},
		};
		for (const SCase& c : akCases)
		{
			SCOPED_TRACE(c.c_szName);
			int iSignal = 0;
			const std::string c_strLog = CrashChild(c.c_szName, c.pfnBody, &iSignal);
			EXPECT_EQ(iSignal, c.iSignal);
			EXPECT_EQ(c_strLog.find("[BGFX]") != std::string::npos, c.bReported) << c_strLog;
			EXPECT_NE(c_strLog.find("SYSERR: the client crashed: SIG"), std::string::npos) << c_strLog;
		}
	}

	volatile int g_iDepthLimit = -1;	// never reached: the recursion runs into the stack's guard page
	int Recurse(int iDepth)
	{
		volatile char acFrame[1024];
		acFrame[0] = char(iDepth);
		if (iDepth == g_iDepthLimit)
			return 0;
		return Recurse(iDepth + 1) + acFrame[0];
	}

	TEST(BridgeCrashReport, AThreadWithAFaultStackOfItsOwnReportsItsStackOverflow)
	{
		if (!platform::IsCrashHandlerAvailable())
			GTEST_SKIP() << "the sanitizer reports crashes in this build";
		// Without a stack of its own the handler cannot run on an exhausted stack: the kernel ends
		// the process with no line at all (the translation worker gets one at its start).
		struct SCase { const char* c_szName; void (*pfnBody)(); bool bReported; };
		const SCase akCases[] = {
			{"with_its_own_stack", [] { std::thread([] { EXPECT_TRUE(platform::GiveThreadFaultStack()); Recurse(0); }).join(); }, true},
			{"without", [] { std::thread([] { Recurse(0); }).join(); }, false},
		};
		for (const SCase& c : akCases)
		{
			SCOPED_TRACE(c.c_szName);
			int iSignal = 0;
			const std::string c_strLog = CrashChild(c.c_szName, c.pfnBody, &iSignal);
			EXPECT_EQ(iSignal, SIGSEGV);
			EXPECT_EQ(c_strLog.find("SYSERR: [BGFX] erisim ihlali #1 kod=0x0000000b") != std::string::npos, c.bReported) << c_strLog;
			EXPECT_EQ(c_strLog.find("SYSERR: the client crashed: SIGSEGV") != std::string::npos, c.bReported) << c_strLog;
		}
	}

	TEST(BridgeCrashReport, AThreadTakesOneFaultStackAndGivesItBack)
	{
		if (!platform::IsCrashHandlerAvailable())
			GTEST_SKIP() << "the sanitizer reports crashes in this build";
		std::thread([] {
			EXPECT_TRUE(platform::GiveThreadFaultStack());
			EXPECT_FALSE(platform::GiveThreadFaultStack());
			platform::ReleaseThreadFaultStack();
			EXPECT_TRUE(platform::GiveThreadFaultStack());
			platform::ReleaseThreadFaultStack();
		}).join();
	}
}
