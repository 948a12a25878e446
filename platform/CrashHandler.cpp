/*
 * Writes a last error line when the process dies from one of three signals, and lets other code
 * write lines of the same form. InstallCrashHandler stores the descriptor, the local time offset
 * and a monotonic start before it registers OnCrashSignal. The handler formats its line in a stack
 * buffer with the Put helpers, writes it and raises the signal again, so the process still ends by
 * that signal.
 */
#include "platform/CrashHandler.h"

#include <csignal>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// With an address or thread sanitizer InstallCrashHandler does nothing, which leaves fault reports
// to the sanitizer.
#define K4_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define K4_SANITIZER_BUILD 1
#endif
#endif

namespace platform
{
	namespace
	{
		// Everything the handler reads is set before it is installed: no allocation, no locks,
		// no stdio in the handler, only clock_gettime and write.
		volatile int     s_iCrashFd           = -1;
		// Taken once at installation, because localtime_r must not be called from a signal
		// handler; a later change of the offset is not followed.
		volatile int64_t s_qwLocalOffsetSec   = 0;
		int64_t          s_qwMonotonicBaseMs  = 0;

		int64_t MonotonicMs()
		{
			timespec ts;
			clock_gettime(CLOCK_MONOTONIC, &ts);
			return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
		}

		// Fills a fixed width from the right with leading zeros, so 7 in two digits is 07. The
		// value must not be negative, and no terminating zero is written.
		char* PutNumber(char* p, int64_t qwValue, int iDigits)
		{
			for (int i = iDigits - 1; i >= 0; --i)
			{
				p[i] = static_cast<char>('0' + qwValue % 10);
				qwValue /= 10;
			}
			return p + iDigits;
		}

		char* PutText(char* p, const char* c_szText)
		{
			while (*c_szText)
				*p++ = *c_szText++;
			return p;
		}

		// Month and day of a count of days since 1970-01-01 (the civil calendar, integer only).
		void CivilFromDays(int64_t z, int* piMonth, int* piDay)
		{
			// Works in 400-year blocks of 146097 days, with years that begin in March so that the
			// leap day comes last. Day 0 gives c_doe 135080, c_yoe 369, c_doy 306 and c_mp 10,
			// which is January 1.
			z += 719468;
			const int64_t c_era = (z >= 0 ? z : z - 146096) / 146097;
			const int64_t c_doe = z - c_era * 146097;
			const int64_t c_yoe = (c_doe - c_doe / 1460 + c_doe / 36524 - c_doe / 146096) / 365;
			const int64_t c_doy = c_doe - (365 * c_yoe + c_yoe / 4 - c_yoe / 100);
			const int64_t c_mp  = (5 * c_doy + 2) / 153;
			*piDay   = static_cast<int>(c_doy - (153 * c_mp + 2) / 5 + 1);
			*piMonth = static_cast<int>(c_mp < 10 ? c_mp + 3 : c_mp - 9);
		}

		const char* SignalName(int iSignal)
		{
			switch (iSignal)
			{
				case SIGSEGV: return "SIGSEGV (invalid memory access)";
				case SIGABRT: return "SIGABRT (abort)";
				case SIGFPE:  return "SIGFPE (arithmetic error)";
				default:      return "unexpected signal";
			}
		}

		// "%02d%02d %02d:%02d:%05d :: " as every error line begins.
		char* PutLinePrefix(char* p)
		{
			timespec ts;
			clock_gettime(CLOCK_REALTIME, &ts);
			const int64_t c_qwLocal = static_cast<int64_t>(ts.tv_sec) + s_qwLocalOffsetSec;
			int64_t qwDays = c_qwLocal / 86400;
			int64_t qwSecs = c_qwLocal % 86400;
			// Division truncates toward zero, so a local time of -3600 first gives day 0 and -3600
			// seconds; this turns it into day -1 at 23:00.
			if (qwSecs < 0)
			{
				qwSecs += 86400;
				--qwDays;
			}
			int iMonth = 1, iDay = 1;
			CivilFromDays(qwDays, &iMonth, &iDay);
			// The last field is the milliseconds since installation within a minute, not the wall
			// clock's seconds: 61500 ms prints as 01500.
			const int64_t c_qwMs = (MonotonicMs() - s_qwMonotonicBaseMs) % 60000;
			p = PutNumber(p, iMonth, 2);
			p = PutNumber(p, iDay, 2);
			*p++ = ' ';
			p = PutNumber(p, qwSecs / 3600, 2);
			*p++ = ':';
			p = PutNumber(p, qwSecs / 60 % 60, 2);
			*p++ = ':';
			p = PutNumber(p, c_qwMs < 0 ? 0 : c_qwMs, 5);
			return PutText(p, " :: ");
		}

		void WriteAll(int iFd, const char* c_pcText, size_t uBytes)
		{
			while (uBytes > 0)
			{
				// A short write continues with the remaining bytes; an error ends the output, as
				// there is nowhere left to report it.
				const ssize_t r = write(iFd, c_pcText, uBytes);
				if (r <= 0)
					return;
				c_pcText += r;
				uBytes -= static_cast<size_t>(r);
			}
		}

		void OnCrashSignal(int iSignal)
		{
			const int c_iFd = s_iCrashFd;
			if (c_iFd >= 0)
			{
				// The Put helpers check no bounds. The longest line takes 20 + 28 + 31 + 1 = 80
				// bytes, so longer texts have to be counted against this size.
				char szLine[160];
				char* p = PutLinePrefix(szLine);
				p = PutText(p, "SYSERR: the client crashed: ");
				p = PutText(p, SignalName(iSignal));
				*p++ = '\n';
				WriteAll(c_iFd, szLine, static_cast<size_t>(p - szLine));
			}
			// The handler was reset on entry (SA_RESETHAND): the default action ends the process.
			raise(iSignal);
		}
	}

	bool IsCrashHandlerAvailable()
	{
#ifdef K4_SANITIZER_BUILD
		return false;
#else
		return true;
#endif
	}

	void WriteCrashLine(const char* c_pcText, size_t uBytes)
	{
		// Works without an installed handler too: the line then goes to standard error, with its
		// time in UTC because the offset is still 0.
		const int c_iFd = s_iCrashFd >= 0 ? s_iCrashFd : STDERR_FILENO;
		// Prefix and "SYSERR: " in one write with the text's first part; long texts follow as they are.
		char szHead[512];
		char* p = PutLinePrefix(szHead);
		p = PutText(p, "SYSERR: ");
		// One byte is kept for the newline, which leaves 512 - 28 - 1 = 483 for text. A text of
		// 483 bytes goes out in one piece, one of 484 in three.
		const size_t c_uRoom = sizeof(szHead) - static_cast<size_t>(p - szHead) - 1;
		const size_t c_uFirst = uBytes < c_uRoom ? uBytes : c_uRoom;
		for (size_t i = 0; i < c_uFirst; ++i)
			*p++ = c_pcText[i];
		if (c_uFirst == uBytes)
			*p++ = '\n';
		WriteAll(c_iFd, szHead, static_cast<size_t>(p - szHead));
		if (c_uFirst < uBytes)
		{
			WriteAll(c_iFd, c_pcText + c_uFirst, uBytes - c_uFirst);
			WriteAll(c_iFd, "\n", 1);
		}
	}

	int GetStandardErrorDescriptor()
	{
		return STDERR_FILENO;
	}

	void InstallCrashHandler(int iFd)
	{
		if (!IsCrashHandlerAvailable() || iFd < 0)
			return;
		const time_t c_tNow = time(nullptr);
		tm kLocal;
		localtime_r(&c_tNow, &kLocal);
		s_qwLocalOffsetSec  = kLocal.tm_gmtoff;
		s_qwMonotonicBaseMs = MonotonicMs();
		s_iCrashFd          = iFd;

		struct sigaction kAction = {};
		kAction.sa_handler = OnCrashSignal;
		sigemptyset(&kAction.sa_mask);
		// SA_NODEFER leaves the signal unblocked inside the handler, so the raise at its end takes
		// effect at once.
		kAction.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;	// a thread's own fault stack when it has one
		for (int iSignal : {SIGSEGV, SIGABRT, SIGFPE})
			sigaction(iSignal, &kAction, nullptr);
	}
}
