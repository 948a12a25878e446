#pragma once
// The stop requests the system sends (SIGINT from Ctrl+C, SIGTERM, SIGHUP when the terminal
// goes): the first one is handed to
// the program on a thread of its own, never inside the signal, and the program is then given a
// grace time to end by itself; past it, the process ends at once with 128 + the signal number.
#include <cstdint>

namespace platform
{
	using FStopSignal = void (*)(int iSignal);

	// pfnRequest asks the program to stop; pfnOverdue writes why the process ends now. Both run
	// on the watcher thread. False when the handlers cannot be installed.
	bool InstallStopSignals(FStopSignal pfnRequest, FStopSignal pfnOverdue, uint32_t dwGraceMs);
	int  GetStopSignal();	// the signal that asked for the stop, 0 while none has
}
