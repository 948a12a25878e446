/*
 * Turns the first stop signal into ordinary calls on a watcher thread. The handler stores the
 * signal number and posts a semaphore; the detached watcher wakes, calls pfnRequest, sleeps
 * through the grace time, calls pfnOverdue and ends the process. Later signals change nothing.
 */
#include "platform/StopSignals.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <semaphore.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace platform
{
	namespace
	{
		std::atomic<int> s_iStopSignal{0};
		sem_t            s_kStopPosted;

		// Only what is safe inside a signal: note the first signal and wake the watcher.
		void OnStopSignal(int iSignal)
		{
			// The signal may land between a failed call and the check of its errno, so the handler
			// puts errno back.
			const int c_iSavedErrno = errno;
			int iNone = 0;
			if (s_iStopSignal.compare_exchange_strong(iNone, iSignal))
				sem_post(&s_kStopPosted);
			errno = c_iSavedErrno;
		}

		void WatchStopSignals(FStopSignal pfnRequest, FStopSignal pfnOverdue, uint32_t dwGraceMs)
		{
			while (sem_wait(&s_kStopPosted) != 0 && errno == EINTR)
				;
			const int c_iSignal = s_iStopSignal.load();
			if (pfnRequest)
				pfnRequest(c_iSignal);
			std::this_thread::sleep_for(std::chrono::milliseconds(dwGraceMs));
			if (pfnOverdue)
				pfnOverdue(c_iSignal);
			std::fflush(stdout);
			std::fflush(stderr);
			_exit(128 + c_iSignal);
		}
	}

	bool InstallStopSignals(FStopSignal pfnRequest, FStopSignal pfnOverdue, uint32_t dwGraceMs)
	{
		static bool s_bInstalled = false;
		if (s_bInstalled)
			return true;
		// The video system would otherwise take these signals for a quit event of its own.
		SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
		// The semaphore must exist before the first handler does; a post made before the watcher
		// runs stays counted and is not lost.
		if (sem_init(&s_kStopPosted, 0, 0) != 0)
			return false;
		struct sigaction kAction = {};
		kAction.sa_handler = OnStopSignal;
		sigemptyset(&kAction.sa_mask);
		kAction.sa_flags = SA_RESTART;
		for (const int c_iSignal : {SIGINT, SIGTERM, SIGHUP})
			if (sigaction(c_iSignal, &kAction, nullptr) != 0)
				return false;
		std::thread(WatchStopSignals, pfnRequest, pfnOverdue, dwGraceMs).detach();
		s_bInstalled = true;
		return true;
	}

	int GetStopSignal()
	{
		return s_iStopSignal.load();
	}
}
