/*
 * Turns a fatal signal into one report: OnFault copies the signal and registers into a record,
 * hands it with a memory reader to the installed reporter, then restores the previous handler and
 * raises the signal again. InstallFaultReporter does the slow preparation beforehand, so that the
 * handler only looks things up in static tables, which are filled before the handler is
 * registered. An alternate stack belongs to one thread, so other threads obtain theirs through
 * GiveThreadFaultStack and must return it with ReleaseThreadFaultStack.
 */
#include "platform/FaultHandler.h"
#include "platform/CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <link.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform
{
	namespace
	{
		enum { MAX_MODULES = 256, MODULE_NAME_BYTES = 64, ALT_STACK_BYTES = 64 * 1024 };
		// A fault this close to the stack pointer is taken for the stack's guard page.
		constexpr uint64_t kStackGuardReach = 64 * 1024;

		struct SModule
		{
			uint64_t qwStart, qwEnd, qwBase;
			char     szName[MODULE_NAME_BYTES];
		};

		// Filled at install, read by the handler only.
		SModule  s_akModules[MAX_MODULES];
		int      s_iModuleCount = 0;
		// A code size of 0 means that no executable segment was found; OnModule also relies on it
		// to keep the first such segment only.
		uint64_t s_qwCodeStart = 0, s_qwCodeSize = 0, s_qwExeBase = 0;
		// 0 until the installation has run, so it doubles as the mark that the setup is done.
		long     s_lInstallThread = 0;
		std::atomic<TFaultReporter> s_pfnReporter{nullptr};
		std::atomic<bool> s_bReporting{false};
		// Indexed by signal number; only the entries named in kSignals are filled.
		struct sigaction s_akPrevious[NSIG];
		alignas(16) char s_acAltStack[ALT_STACK_BYTES];
		constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

		// Keeps what follows the last slash, cut to 63 characters plus the terminator:
		// "/usr/lib/libm.so" gives "libm.so", and a path ending in a slash gives an empty name.
		void CopyBaseName(char (&szOut)[MODULE_NAME_BYTES], const char* c_szPath)
		{
			const char* c_szBase = c_szPath;
			for (const char* p = c_szPath; *p; ++p)
				if (*p == '/')
					c_szBase = p + 1;
			size_t i = 0;
			for (; c_szBase[i] && i + 1 < sizeof(szOut); ++i)
				szOut[i] = c_szBase[i];
			szOut[i] = 0;
		}

		// Called by dl_iterate_phdr for each loaded object; a nonzero return ends the walk, so
		// modules beyond the table's size are left out. The count grows only at the end, so a
		// module dropped on the way leaves its slot to the next one.
		int OnModule(dl_phdr_info* pkInfo, size_t, void*)
		{
			if (s_iModuleCount >= MAX_MODULES)
				return 1;
			SModule& m = s_akModules[s_iModuleCount];
			// Reversed limits let the first PT_LOAD segment set both; without such a segment they
			// stay reversed and the module is dropped below.
			m.qwStart = UINT64_MAX;
			m.qwEnd = 0;
			m.qwBase = pkInfo->dlpi_addr;
			const bool bExecutable = s_iModuleCount == 0;	// the program comes first
			for (int i = 0; i < pkInfo->dlpi_phnum; ++i)
			{
				const ElfW(Phdr)& h = pkInfo->dlpi_phdr[i];
				if (h.p_type != PT_LOAD)
					continue;
				const uint64_t c_qwStart = pkInfo->dlpi_addr + h.p_vaddr;
				if (c_qwStart < m.qwStart) m.qwStart = c_qwStart;
				if (c_qwStart + h.p_memsz > m.qwEnd) m.qwEnd = c_qwStart + h.p_memsz;
				if (bExecutable && (h.p_flags & PF_X) && s_qwCodeSize == 0)
				{
					s_qwCodeStart = c_qwStart;
					s_qwCodeSize = h.p_memsz;
					s_qwExeBase = pkInfo->dlpi_addr;
				}
			}
			if (m.qwEnd <= m.qwStart)
				return 0;
			const char* c_szPath = pkInfo->dlpi_name;
			char szExe[512];
			if (bExecutable && (!c_szPath || !*c_szPath))
			{
				// readlink adds no terminator, hence the byte held back; on failure the name
				// becomes empty.
				const ssize_t n = readlink("/proc/self/exe", szExe, sizeof(szExe) - 1);
				szExe[n > 0 ? n : 0] = 0;
				c_szPath = szExe;
			}
			CopyBaseName(m.szName, c_szPath ? c_szPath : "");
			++s_iModuleCount;
			return 0;
		}

		class CProcessMemory final : public IFaultMemory
		{
		public:
			// Asking the kernel to copy makes a bad address return 0 or a short count, where a
			// plain read would fault again inside the handler.
			size_t Read(uint64_t qwAddress, void* pvOut, size_t uBytes) const override
			{
				// The kernel copies what is mapped and readable and stops at the first hole.
				iovec kLocal{pvOut, uBytes};
				iovec kRemote{reinterpret_cast<void*>(qwAddress), uBytes};
				const ssize_t n = process_vm_readv(getpid(), &kLocal, 1, &kRemote, 1, 0);
				return n > 0 ? size_t(n) : 0;
			}
			// Ranges are half-open, and the offset counts from the load base: with base
			// 0x10000000, address 0x10001234 gives 0x1234. The returned name points into the
			// static table; on false the outputs are untouched.
			bool Locate(uint64_t qwAddress, const char** pc_szModule, uint64_t* pqwOffset) const override
			{
				for (int i = 0; i < s_iModuleCount; ++i)
					if (qwAddress >= s_akModules[i].qwStart && qwAddress < s_akModules[i].qwEnd)
					{
						*pc_szModule = s_akModules[i].szName;
						*pqwOffset = qwAddress - s_akModules[i].qwBase;
						return true;
					}
				return false;
			}
			bool CodeSegment(uint64_t* pqwStart, uint64_t* pqwSize, uint64_t* pqwBase) const override
			{
				*pqwStart = s_qwCodeStart;
				*pqwSize = s_qwCodeSize;
				*pqwBase = s_qwExeBase;
				return s_qwCodeSize > 0;
			}
		};

		void FillRecord(int iSignal, const siginfo_t* c_pkInfo, const void* c_pvContext, SFaultRecord* pkOut)
		{
			*pkOut = SFaultRecord{};
			pkOut->iSignal = iSignal;
			pkOut->ulThread = static_cast<unsigned long>(syscall(SYS_gettid));
			// For these signals si_addr holds an address; SIGABRT carries none, so its qwAccess
			// stays 0.
			if (iSignal == SIGSEGV || iSignal == SIGBUS || iSignal == SIGILL || iSignal == SIGFPE)
				pkOut->qwAccess = reinterpret_cast<uint64_t>(c_pkInfo->si_addr);
			const ucontext_t* c_pkContext = static_cast<const ucontext_t*>(c_pvContext);
			if (!c_pkContext)
				return;
#if defined(__x86_64__)
			pkOut->qwPC = uint64_t(c_pkContext->uc_mcontext.gregs[REG_RIP]);
			pkOut->qwFP = uint64_t(c_pkContext->uc_mcontext.gregs[REG_RBP]);
			pkOut->qwSP = uint64_t(c_pkContext->uc_mcontext.gregs[REG_RSP]);
			pkOut->bWrite = (c_pkContext->uc_mcontext.gregs[REG_ERR] & 2) != 0;	// page-fault error code: write
#elif defined(__aarch64__)
			pkOut->qwPC = c_pkContext->uc_mcontext.pc;
			pkOut->qwFP = c_pkContext->uc_mcontext.regs[29];
			pkOut->qwSP = c_pkContext->uc_mcontext.sp;
#endif
		}

		// On a thread other than the installing one, SIGSEGV and SIGBUS count only near the stack
		// pointer. With it at 0x70001000, an access at 0x70000ff0 is 16 bytes away and is
		// reported, while a null access is far off and is not. A zero stack pointer means the
		// registers are unknown.
		bool IsHandled(const SFaultRecord& c_rkRecord)
		{
			if (c_rkRecord.iSignal != SIGSEGV && c_rkRecord.iSignal != SIGBUS)
				return true;
			if (long(c_rkRecord.ulThread) == s_lInstallThread)
				return true;
			const uint64_t c_qwDistance = c_rkRecord.qwAccess > c_rkRecord.qwSP ? c_rkRecord.qwAccess - c_rkRecord.qwSP
			                                                                     : c_rkRecord.qwSP - c_rkRecord.qwAccess;
			return c_rkRecord.qwSP != 0 && c_qwDistance < kStackGuardReach;
		}

		// The reporting flag is claimed as the last condition, so a fault that is not to be
		// reported never takes it. The reporter and the system calls may change errno, so it is
		// put back at the end.
		void OnFault(int iSignal, siginfo_t* pkInfo, void* pvContext)
		{
			const int c_iSaved = errno;
			SFaultRecord kRecord;
			FillRecord(iSignal, pkInfo, pvContext, &kRecord);
			const TFaultReporter c_pfnReporter = s_pfnReporter.load();
			// One report at a time: another thread's fault meanwhile, or a fault in the report,
			// goes on to the previous handler unreported.
			if (c_pfnReporter && IsHandled(kRecord) && !s_bReporting.exchange(true))
			{
				static const CProcessMemory s_kMemory;
				c_pfnReporter(kRecord, s_kMemory);
				s_bReporting.store(false);
			}
			// The previous handler comes back; the signal, blocked while this handler runs, is
			// delivered to it when this one returns (the crash line, then the default action).
			sigaction(iSignal, &s_akPrevious[iSignal], nullptr);
			raise(iSignal);
			errno = c_iSaved;
		}
	}

	bool InstallFaultReporter(TFaultReporter pfnReporter)
	{
		if (!IsCrashHandlerAvailable())
			return false;
		// The exchange comes first, so each call replaces the reporter even when the setup is
		// skipped.
		const bool c_bFirst = s_pfnReporter.exchange(pfnReporter) == nullptr && s_lInstallThread == 0;
		if (!c_bFirst)
			return true;
		s_lInstallThread = long(syscall(SYS_gettid));
		dl_iterate_phdr(OnModule, nullptr);
		stack_t kStack{};
		kStack.ss_sp = s_acAltStack;
		kStack.ss_size = sizeof(s_acAltStack);
		std::memset(s_acAltStack, 0, sizeof(s_acAltStack));	// committed now, not at the fault
		sigaltstack(&kStack, nullptr);
		struct sigaction kAction{};
		kAction.sa_sigaction = OnFault;
		// Only the delivered signal is blocked meanwhile; a different one can still nest, and
		// s_bReporting keeps it from starting a second report.
		sigemptyset(&kAction.sa_mask);
		// Without SA_ONSTACK an overflowed stack would have no room for the handler's frame.
		kAction.sa_flags = SA_SIGINFO | SA_ONSTACK;
		// Comes last, because from here on a fault reads the thread id, the module table and the
		// saved actions.
		for (int iSignal : kSignals)
			sigaction(iSignal, &kAction, &s_akPrevious[iSignal]);
		return true;
	}

	namespace
	{
		thread_local char* t_pcFaultStack = nullptr;
	}

	bool GiveThreadFaultStack()
	{
		if (!IsCrashHandlerAvailable() || t_pcFaultStack)
			return false;
		char* pcStack = new (std::nothrow) char[ALT_STACK_BYTES];
		if (!pcStack)
			return false;
		std::memset(pcStack, 0, ALT_STACK_BYTES);	// committed now, not at the fault
		stack_t kStack{};
		kStack.ss_sp = pcStack;
		kStack.ss_size = ALT_STACK_BYTES;
		if (sigaltstack(&kStack, nullptr) != 0)
		{
			delete[] pcStack;
			return false;
		}
		// Stored only once the kernel has accepted the stack, so a non-null pointer means
		// registered and owned by this thread.
		t_pcFaultStack = pcStack;
		return true;
	}

	void ReleaseThreadFaultStack()
	{
		if (!t_pcFaultStack)
			return;
		// The kernel must let go of the stack before its memory is freed, or a later signal would
		// run on freed memory.
		stack_t kStack{};
		kStack.ss_flags = SS_DISABLE;
		sigaltstack(&kStack, nullptr);
		delete[] t_pcFaultStack;
		t_pcFaultStack = nullptr;
	}
}
