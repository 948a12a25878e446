/*
 * Keeps the client's frames in step with a partner over one local socket: ConnectFrameLockstep
 * opens it, and each StepFrameLockstep sends the frame's time and blocks until an answer, a
 * failure, a stop or the bound. SendAll and RecvAll try the socket first, wait in WaitReady when
 * it would block, and report an EMove that the step turns into a reason text. A reason closes the
 * socket, so later steps return at once until the next successful connect. The socket and the
 * bound are shared as atomics, and an invalid handle is what "off" means.
 */
#include "platform/FrameLockstep.h"

#include "platform/File.h"
#include "platform/Socket.h"
#include "platform/StopSignals.h"
#include "platform/Time.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>

namespace platform
{
	namespace
	{
		std::atomic<TSocket>  s_hLockstep{INVALID_SOCKET_HANDLE};
		std::atomic<uint32_t> s_dwWaitMs{FRAME_LOCKSTEP_WAIT_DEFAULT_MS};

		// A wait of the wall clock (the frame clock stands still while it waits): the real
		// milliseconds since the wait began.
		struct SWallWait
		{
			uint64_t qwStart = QueryPerformanceCounter();
			// Multiplying by 1000 before the division keeps the precision: at 1,000,000 ticks a
			// second, 2,500 ticks give 2 ms, where dividing first would give 0.
			uint64_t ElapsedMs() const { return (QueryPerformanceCounter() - qwStart) * 1000 / QueryPerformanceFrequency(); }
		};

		enum EMove
		{
			MOVE_DONE,
			MOVE_CLOSED,	// the partner closed the socket
			MOVE_FAILED,	// the socket failed
			MOVE_LATE,		// the bound passed first
			MOVE_STOPPED,	// a stop was asked for meanwhile
		};

		// Waits in slices, so that a stop request or the bound ends the wait; true when the
		// socket is ready for the direction asked.
		EMove WaitReady(TSocket hSocket, bool bWrite, const SWallWait& c_rkWait, uint32_t dwBoundMs)
		{
			for (;;)
			{
				// The stop is looked at before the bound, so it is the reason reported when both
				// have come.
				if (GetStopSignal() != 0)
					return MOVE_STOPPED;
				const uint64_t c_qwElapsed = c_rkWait.ElapsedMs();
				if (c_qwElapsed >= dwBoundMs)
					return MOVE_LATE;
				// A bound of 250 ms is polled as about 100, 100 and 50 ms: a stop is noticed after
				// about one slice at most, and the last slice is cut to what is left.
				const int c_iSlice = int(std::min<uint64_t>(dwBoundMs - c_qwElapsed, 100));
				bool bReadable = false, bWritable = false;
				if (!PollSocket(hSocket, c_iSlice, bReadable, bWritable))
					return MOVE_FAILED;
				if (bWrite ? bWritable : bReadable)
					return MOVE_DONE;
			}
		}

		// Part of the data may go out in one call; the pointer and size then move on, so the rest
		// follows and no byte is sent twice.
		EMove SendAll(TSocket hSocket, const uint8_t* c_pbyData, int iSize, const SWallWait& c_rkWait, uint32_t dwBoundMs)
		{
			while (iSize > 0)
			{
				const int c_iSent = SendSocket(hSocket, c_pbyData, iSize);
				if (c_iSent == SOCKET_WOULD_BLOCK)
				{
					const EMove c_eMove = WaitReady(hSocket, true, c_rkWait, dwBoundMs);
					if (c_eMove != MOVE_DONE)
						return c_eMove;
					continue;
				}
				// errno is read straight after the failed send, before another call can change it,
				// to tell a partner that left from other failures.
				if (c_iSent <= 0)
					return errno == EPIPE || errno == ECONNRESET ? MOVE_CLOSED : MOVE_FAILED;
				c_pbyData += c_iSent;
				iSize -= c_iSent;
			}
			return MOVE_DONE;
		}

		// Adds to *piGot, which the caller sets to 0, so after a failure it still tells how many
		// bytes came. Only the missing bytes are asked for: after 1 of 4 it reads at most 3, and
		// surplus bytes stay in the socket for the step's own check.
		EMove RecvAll(TSocket hSocket, uint8_t* pbyData, int iSize, const SWallWait& c_rkWait, uint32_t dwBoundMs, int* piGot)
		{
			while (*piGot < iSize)
			{
				const int c_iGot = RecvSocket(hSocket, pbyData + *piGot, iSize - *piGot);
				if (c_iGot == SOCKET_WOULD_BLOCK)
				{
					const EMove c_eMove = WaitReady(hSocket, false, c_rkWait, dwBoundMs);
					if (c_eMove != MOVE_DONE)
						return c_eMove;
					continue;
				}
				if (c_iGot == 0)
					return MOVE_CLOSED;
				if (c_iGot < 0)
					return MOVE_FAILED;
				*piGot += c_iGot;
			}
			return MOVE_DONE;
		}

		// The folder a socket path lies in ("." for a bare name).
		std::string FolderOf(const std::string& c_strPath)
		{
			const size_t c_uSlash = c_strPath.find_last_of('/');
			if (c_uSlash == std::string::npos)
				return ".";
			// "/run/k/sock" gives "/run/k"; "/sock" needs its own case, as the text before its
			// slash is empty.
			return c_uSlash == 0 ? "/" : c_strPath.substr(0, c_uSlash);
		}

		// Ends the lockstep with a line saying why; the frames run free from here.
		void EndLockstep(uint32_t dwNowMs, const char* c_szWhy)
		{
			CloseFrameLockstep();
			std::fprintf(stderr, "SYSERR: frame lockstep ended at the frame of %u ms: %s; the frames run free from here\n",
			             unsigned(dwNowMs), c_szWhy);
			std::fflush(stderr);
		}
	}

	void EncodeFrameLockstepTime(uint32_t dwNowMs, uint8_t (&abyOut)[FRAME_LOCKSTEP_MESSAGE_BYTES])
	{
		// Shifts fix the byte order whatever the machine's own: 1000 (0x3E8) becomes E8 03 00 00.
		for (int i = 0; i < FRAME_LOCKSTEP_MESSAGE_BYTES; ++i)
			abyOut[i] = uint8_t(dwNowMs >> (8 * i));
	}

	uint32_t DecodeFrameLockstepTime(const uint8_t* c_pbyIn)
	{
		uint32_t dwNow = 0;
		// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
		// be shifted into the sign bit.
		for (int i = 0; i < FRAME_LOCKSTEP_MESSAGE_BYTES; ++i)
			dwNow |= uint32_t(c_pbyIn[i]) << (8 * i);
		return dwNow;
	}

	std::string GetFrameLockstepFolder(const std::string& c_strPath) { return FolderOf(c_strPath); }

	bool ConnectFrameLockstep(const std::string& c_strPath, uint32_t dwWaitMs, std::string* pstrWhy)
	{
		// An earlier lockstep ends first, so a failure below leaves the lockstep off.
		CloseFrameLockstep();
		if (!IsPrivateFolder(FolderOf(c_strPath).c_str()))
		{
			if (pstrWhy)
				*pstrWhy = "its folder " + FolderOf(c_strPath) + " is not a private folder of this user (mode 0700)";
			return false;
		}
		const TSocket c_hSocket = ConnectLocalSocket(c_strPath);
		if (c_hSocket == INVALID_SOCKET_HANDLE)
		{
			if (pstrWhy)
				*pstrWhy = "nothing listens there";
			return false;
		}
		// The bound is stored before the socket, and a step loads them the other way round, so a
		// step that sees this socket also sees its bound.
		s_dwWaitMs.store(dwWaitMs == 0 ? uint32_t(FRAME_LOCKSTEP_WAIT_DEFAULT_MS) : dwWaitMs);
		s_hLockstep.store(c_hSocket);
		return true;
	}

	bool IsFrameLockstepOn() { return s_hLockstep.load() != INVALID_SOCKET_HANDLE; }

	void StepFrameLockstep(uint32_t dwNowMs)
	{
		const TSocket c_hSocket = s_hLockstep.load();
		if (c_hSocket == INVALID_SOCKET_HANDLE)
			return;
		const uint32_t  c_dwBound = s_dwWaitMs.load();
		// One clock covers both directions: with a bound of 1000 ms, a send that took 200 ms
		// leaves 800 ms for the answer.
		const SWallWait c_kWait;
		uint8_t abyMessage[FRAME_LOCKSTEP_MESSAGE_BYTES];
		EncodeFrameLockstepTime(dwNowMs, abyMessage);
		// The extra byte is room for the read that looks for surplus data; decoding uses only the
		// first four.
		uint8_t abyAnswer[FRAME_LOCKSTEP_MESSAGE_BYTES + 1] = {};
		int     iGot = 0;
		EMove   eMove = SendAll(c_hSocket, abyMessage, FRAME_LOCKSTEP_MESSAGE_BYTES, c_kWait, c_dwBound);
		if (eMove == MOVE_DONE)
			eMove = RecvAll(c_hSocket, abyAnswer, FRAME_LOCKSTEP_MESSAGE_BYTES, c_kWait, c_dwBound, &iGot);
		// An empty text means the frame went well; whatever is written here ends the lockstep
		// below.
		char szWhy[128] = {};
		switch (eMove)
		{
		case MOVE_DONE:
			break;
		case MOVE_CLOSED:
			std::snprintf(szWhy, sizeof(szWhy), "the partner closed the socket (%d of %d bytes of the answer came)", iGot,
			              int(FRAME_LOCKSTEP_MESSAGE_BYTES));
			break;
		case MOVE_FAILED:
			std::snprintf(szWhy, sizeof(szWhy), "the socket failed (%d of %d bytes of the answer came)", iGot,
			              int(FRAME_LOCKSTEP_MESSAGE_BYTES));
			break;
		case MOVE_LATE:
			std::snprintf(szWhy, sizeof(szWhy), "no whole answer within %u ms (%d of %d bytes came)", unsigned(c_dwBound), iGot,
			              int(FRAME_LOCKSTEP_MESSAGE_BYTES));
			break;
		case MOVE_STOPPED:
			std::snprintf(szWhy, sizeof(szWhy), "a stop was asked for while the answer was awaited");
			break;
		}
		// A whole answer must also carry this frame's time and have nothing behind it. If the
		// partner closed right after a right answer, the extra read gives 0 and the frame still
		// counts; the closed socket is left to the next step.
		if (eMove == MOVE_DONE)
		{
			const uint32_t c_dwAnswer = DecodeFrameLockstepTime(abyAnswer);
			if (c_dwAnswer != dwNowMs)
				std::snprintf(szWhy, sizeof(szWhy), "the partner answered %u for it", unsigned(c_dwAnswer));
			// The partner answers a frame once and then waits: more bytes are no partner's.
			else if (RecvSocket(c_hSocket, abyAnswer + FRAME_LOCKSTEP_MESSAGE_BYTES, 1) > 0)
				std::snprintf(szWhy, sizeof(szWhy), "the partner sent more than its answer");
		}
		if (szWhy[0])
			EndLockstep(dwNowMs, szWhy);
	}

	void CloseFrameLockstep()
	{
		// The swap hands the socket to one caller only, so a second close cannot close the same
		// handle again.
		const TSocket c_hSocket = s_hLockstep.exchange(INVALID_SOCKET_HANDLE);
		CloseSocket(c_hSocket);
	}
}
