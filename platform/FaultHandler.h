#pragma once
// The fault hook of the render bridge's crash report: a signal handler on an alternate stack that
// hands a compact record of a fault to one reporter, then lets the previous handler (the crash
// line) and the default action end the process. Handled: SIGSEGV and SIGBUS on the installing
// thread, a stack-guard fault on any thread, SIGILL, SIGFPE and SIGABRT on any thread. Not
// installed in sanitizer builds. One fault is reported at a time; a fault inside the reporter is
// not reported again.
#include <cstddef>
#include <cstdint>

namespace platform
{
	struct SFaultRecord
	{
		int           iSignal;
		bool          bWrite;			// the faulting access was a write
		uint64_t      qwAccess;			// the address accessed (0 for signals without one)
		uint64_t      qwPC, qwFP, qwSP;	// instruction, frame and stack pointers at the fault
		unsigned long ulThread;			// the kernel's thread id
	};

	// What a reporter may read of the faulted process; every call is async-signal-safe. Tests
	// give synthetic memory and modules.
	class IFaultMemory
	{
	public:
		virtual ~IFaultMemory() = default;
		virtual size_t Read(uint64_t qwAddress, void* pvOut, size_t uBytes) const = 0;	// the bytes read, from the start
		// The module holding an address: its file name without folders and the offset in it.
		virtual bool Locate(uint64_t qwAddress, const char** pc_szModule, uint64_t* pqwOffset) const = 0;
		// The executable's code [start, start + size) and its load base.
		virtual bool CodeSegment(uint64_t* pqwStart, uint64_t* pqwSize, uint64_t* pqwBase) const = 0;
	};

	// Runs in the signal handler: may only make async-signal-safe calls.
	using TFaultReporter = void (*)(const SFaultRecord& c_rkRecord, const IFaultMemory& c_rkMemory);

	// Records the loaded modules and the executable's code segment, gives the calling thread an
	// alternate signal stack and installs the handler; a second call only changes the reporter.
	// False in a sanitizer build.
	bool InstallFaultReporter(TFaultReporter pfnReporter);

	// Gives the calling thread an alternate signal stack of its own, so that a fault on it (a
	// stack-guard fault included) still reaches the handler; ReleaseThreadFaultStack takes it back
	// before the thread ends. False in a sanitizer build, without memory, or when the thread has one.
	bool GiveThreadFaultStack();
	void ReleaseThreadFaultStack();
}
