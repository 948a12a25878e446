#pragma once
// The crash report: two error lines per fault (where it happened with the frame chain, and the
// executable's code addresses found on the stack), written from the fault handler before the
// normal crash handling runs. Everything runs in a signal handler: no allocation, no locks, no
// stdio; the line buffer is set aside at install.
#include "platform/FaultHandler.h"

#include <atomic>
#include <cstddef>

namespace Bgfx
{
	enum { CRASH_REPORT_LIMIT = 6, CRASH_CHAIN_CHARS = 599, CRASH_CHAIN_FRAMES = 8, CRASH_STACK_SLOTS = 4096, CRASH_STACK_VALUES = 14 };

	// Where a report writes: one line at a time, without its line end.
	using TCrashLineSink = void (*)(const char* c_pcText, size_t uBytes);

	struct SCrashReserve
	{
		std::atomic<long> lReports{0};
		char     acLine[1024];
		char     acChain[CRASH_CHAIN_CHARS + 1];
		uint64_t aqwSlots[64];
	};

	// Writes the report of one fault through pfnSink; after CRASH_REPORT_LIMIT reports, nothing.
	void WriteCrashReport(SCrashReserve& rkReserve, const platform::SFaultRecord& c_rkRecord, const platform::IFaultMemory& c_rkMemory,
	                      TCrashLineSink pfnSink);
	// Bgfx::Init: the handler reports into the error log; nothing in sanitizer builds.
	bool InstallCrashReport();
}
