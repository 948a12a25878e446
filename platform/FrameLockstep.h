#pragma once
// The frame lockstep, a test switch for a client on the fixed frame clock and the test server it
// talks to. The test names a local socket in K4_FRAME_LOCKSTEP, in a folder only this user may
// enter (mode 0700); the test server listens there and the client connects at start-up. At each
// frame the client sends its frame clock's time (4 bytes, little-endian) and waits, blocked in
// the kernel, until the server sends the same 4 bytes back: by then the server has taken what the
// client sent before that frame and sent what is due by that time, so each frame's network step
// reads the same packets in every run, however busy the machine. The wait is bounded on the wall
// clock: a partner that does not answer a frame in time, answers wrongly, sends more or closes
// ends the lockstep with a "SYSERR" line, and the frames run free. Without the variable, nothing
// of this runs.
#include <cstdint>
#include <string>

namespace platform
{
	enum
	{
		FRAME_LOCKSTEP_MESSAGE_BYTES   = 4,
		FRAME_LOCKSTEP_WAIT_DEFAULT_MS = 60000,	// a frame's answer, generous for a busy machine
	};

	// The folder of a socket path ("." for a bare name): it must be a private folder.
	std::string GetFrameLockstepFolder(const std::string& c_strPath);
	// Connects to the server's socket at the path, each frame's answer awaited at most dwWaitMs of
	// the wall clock (0: the default); false (and frames run free) when the path's folder is not
	// private or nothing listens, with the reason in *pstrWhy when given.
	bool ConnectFrameLockstep(const std::string& c_strPath, uint32_t dwWaitMs = 0, std::string* pstrWhy = nullptr);
	bool IsFrameLockstepOn();
	// The client's side of one frame (AdvanceFixedFrameClock calls it): sends the time and waits
	// for its answer, at most the bound, and no longer once a stop signal came. Any other answer
	// than the frame's own ends the lockstep with its line.
	void StepFrameLockstep(uint32_t dwNowMs);
	void CloseFrameLockstep();

	void     EncodeFrameLockstepTime(uint32_t dwNowMs, uint8_t (&abyOut)[FRAME_LOCKSTEP_MESSAGE_BYTES]);
	uint32_t DecodeFrameLockstepTime(const uint8_t* c_pbyIn);
}
